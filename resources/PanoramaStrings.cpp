// The panorama library's resource module: its own texts, loaded by the
// library from the install folder when the program starts.
#include "panorama/PanoramaStringIds.h"
#include "resources/QzResourceTable.h"

namespace {

constexpr QzStringEntry kPanoStrings[] = {
    {kIdsPanoStitchErrorCaption, "Stitch error"},
    {kIdsPanoImageCreateError, "Image create error"},
    {kIdsPanoImageWriteError, "Image write error"},
    {kIdsPanoMemoryAllocError, "Memory alloc error"},
    {kIdsPanoInputAreaError, "Input image area error"},
    {kIdsPanoImageReadError, "Image read error"},
    {kIdsPanoOtherStitchError, "Other stitch error"},
    {kIdsPanoCaption360, "Panorama 360"},
    {kIdsPanoCannotClose360,
     "Cannot create the panorama 360 image.\nPlease press Start button to try again."},
};

constexpr QzResourceTable kPanoTable = {
    kQzResourceTableVersion, sizeof(kPanoStrings) / sizeof(kPanoStrings[0]), kPanoStrings};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QzResourceTable* QzResourceTableOf() {
    return &kPanoTable;
}
