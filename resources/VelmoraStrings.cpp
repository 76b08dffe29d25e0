// The program's string table: id -> text. Built into the resource module that
// the program loads at start-up; code reads it through QzLoadString and
// QzString::LoadResourceString. Ids are named in QzStringIds.h; entries may
// come in any order, but an id appears once.
#include "resources/QzResourceTable.h"
#include "resources/QzStringIds.h"

namespace {

constexpr QzStringEntry kStrings[] = {
    {kIdsApplicationName, "Velmora Pixenta"},
    {kIdsResourceModuleFile, VP_RESOURCE_MODULE_FILE},

    {kIdsCannotOpenFile, "The file %s cannot be opened."},
    {kIdsDiskFullDetail, "The disk may be full."},
    {kIdsAppTitle, "Velmora Pixenta"},
    {kIdsSaveFailed, "The file could not be saved."},
    {kIdsAskToSave, "Save changes to %1?"},

    {kIdsAbbreviationMark, "\u2026"},

    {kIdsDiskFullOrUnwritable, "The disk is full, or the file cannot be written."},
    {kIdsNoSpillFileReserve,
     "There is not enough free disk space for the picture memory. Free some space and start the "
     "program again."},

    {kIdsKindJpeg, "JPEG Images (*.jpg)"},
    {kIdsKindTiff, "TIFF Images (*.tif)"},
    {kIdsKindBmp, "BMP Images (*.bmp)"},
    {kIdsKindExifJpeg, "Exif JPEG Images (*.jpg)"},
    {kIdsKindExifTiff, "Exif TIFF Images (*.tif)"},
    {kIdsKindJfifTemplate, "JFIF Template Images (*.jpg)"},
    {kIdsKindQuickTime, "QuickTime Movies (*.mov)"},

    {kIdsAccessDeniedHint, "The file may be read-only, or you may not be allowed to change it."},
};

constexpr QzResourceTable kTable = {kQzResourceTableVersion, sizeof(kStrings) / sizeof(kStrings[0]),
                                    kStrings};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QzResourceTable* QzResourceTableOf() {
    return &kTable;
}
