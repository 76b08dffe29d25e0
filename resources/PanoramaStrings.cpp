// The panorama library's resource module: its own texts, loaded by the
// library from the install folder when the program starts.
#include "panorama/PanoramaStringIds.h"
#include "resources/QzResourceTable.h"

namespace {

// Each text stands under its own id, and the stitch and distortion errors repeat some wordings
// under separate ids, so one can change without the other. The placeholders are part of the
// contract with the code that fills them in: the stitch title has three %d and the inside-position
// message one %s, and an edit must keep their number, types and order.
constexpr QzStringEntry kPanoStrings[] = {
    {kIdsPanoStitchErrorCaption, "Stitch error"},
    {kIdsPanoImageCreateError, "Image create error"},
    {kIdsPanoImageWriteError, "Image write error"},
    {kIdsPanoMemoryAllocError, "Memory alloc error"},
    {kIdsPanoInputAreaError, "Input image area error"},
    {kIdsPanoImageReadError, "Image read error"},
    {kIdsPanoOtherStitchError, "Other stitch error"},
    {kIdsPanoMoveInside,
     "Unable to stitch images with the indicated position.\nPlease move alignment indicators to a "
     "inside position and try again.\n(%s)"},
    {kIdsPanoMoveElsewhere,
     "Unable to stitch images with the indicated position.\nPlease move alignment indicators to a "
     "different position and try again."},
    {kIdsPanoStitchTitle, "Stitch - %d / %d (%d)"},
    {kIdsPanoRedLeft, "Red indicator in the left side"},
    {kIdsPanoBlueLeft, "Blue indicator in the left side"},
    {kIdsPanoRedRight, "Red indicator in the right side"},
    {kIdsPanoBlueRight, "Blue indicator in the right side"},
    {kIdsPanoDistortionCaption, "Distortion error"},
    {kIdsPanoDistortionCreateError, "Image create error"},
    {kIdsPanoDistortionWriteError, "Image write error"},
    {kIdsPanoDistortionMemoryError, "Memory alloc error"},
    {kIdsPanoDistortionReadError, "Image read error"},
    {kIdsPanoCaption360, "Panorama 360"},
    {kIdsPanoCannotClose360,
     "Cannot create the panorama 360 image.\nPlease press Start button to try again."},
};

// The count comes from the array itself, so an added entry needs no change here.
constexpr QzResourceTable kPanoTable = {
    kQzResourceTableVersion, sizeof(kPanoStrings) / sizeof(kPanoStrings[0]), kPanoStrings};

}  // namespace

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// name in the loaded module.
extern "C" __attribute__((visibility("default"))) const QzResourceTable* QzResourceTableOf() {
    // The table is static: the caller must not free it, and the pointer holds only while the
    // module stays loaded.
    return &kPanoTable;
}
