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
    {kIdsSavingFile, "Saving %1"},
    {kIdsFileDialogTitle, "Select File"},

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

    {kIdsCameraConnectionLost,
     "The connection to the camera was lost. Check the cable and that "
     "the camera is switched on, then connect again."},
    {kIdsCameraClockReset,
     "The camera's clock was more than a day off. It has been set to this computer's time."},
    {kIdsCameraNotMakers, "The camera connected is not a Velmora camera."},
    {kIdsCameraNoMemoryCard, "There is no memory card in the camera."},
    {kIdsCameraBatteryLow, "The camera's battery is low. Replace it or use the power adapter."},
    {kIdsCameraNoRoomForUpload, "There is not enough free memory in the camera for the picture."},
    {kIdsCameraPictureUnsuitable, "This picture cannot be sent to the camera connected."},

    {kIdsPickFolderTitle, "Choose a folder:"},
    {kIdsPickFolderKindTitle, "Choose the folder for the converted pictures and their kind:"},
    {kIdsPickFolderKindCaption, "Convert Pictures"},
    {kIdsPickFolderKindLabel, "Save as:"},
    {kIdsPickFolderFilesLabel, "Show files:"},

    {kIdsFilterTif, "TIFF Files (*.tif)"},
    {kIdsFilterPcx, "PCX Files (*.pcx;*.pcc)"},
    {kIdsFilterBmp, "Windows Bitmaps (*.bmp)"},
    {kIdsFilterPct, "PICT Files (*.pct)"},
    {kIdsFilterGif, "GIF Files (*.gif)"},
    {kIdsFilterJpg, "JPEG Files (*.jpg)"},
    {kIdsFilterPcd, "Photo CD Files (*.pcd)"},
    {kIdsFilterPsd, "Photoshop Files (*.psd)"},
    {kIdsFilterEps, "EPS Files (*.eps)"},
    {kIdsFilterAvi, "AVI Movies (*.avi)"},
    {kIdsFilterWav, "Sound Files (*.wav)"},
    {kIdsFilterFpx, "FlashPix Files (*.fpx)"},
    {kIdsFilterAllPictures, "All Pictures"},
    {kIdsFilterAllTypes, "All Files of These Types"},
    {kIdsNewCatalogTitle, "Choose the folder whose pictures the new catalog shows:"},

    {kIdsDeleteForGood,
     "%1 cannot be moved to the trash. Do you want to delete it for good? It cannot be brought "
     "back."},

    {kIdsDuplicateFileCaption, "File Already Exists"},
    {kIdsDuplicateFileText, "The file %s already exists. Do you want to replace it?"},
    {kIdsDuplicateOverwrite, "&Replace"},
    {kIdsDuplicateOverwriteAll, "Replace &All"},
    {kIdsDuplicateOtherFolder, "&Other Folder..."},
    {kIdsDuplicateSkip, "&Skip"},
    {kIdsDuplicateStop, "S&top"},

    {kIdsRootLocation, "Computer"},

    {kIdsDiskDetailsDefault, "Name@Size@Type@Modified@Dimensions@"},
    {kIdsCameraDetailsDefault, "Name@Size@Date Taken@Quality@Protected@"},
    {kIdsColumnFileName, "Name"},
    {kIdsColumnFileType, "Type"},
    {kIdsColumnColours, "Colours"},
    {kIdsColumnPixelSize, "Dimensions"},
    {kIdsColumnFolder, "Folder"},
    {kIdsColumnSize, "Size"},
    {kIdsColumnModified, "Modified"},
    {kIdsColumnShotDate, "Date Taken"},
    {kIdsColumnQuality, "Quality"},
    {kIdsColumnFlash, "Flash"},
    {kIdsColumnMacro, "Macro"},
    {kIdsColumnPanorama, "Panorama"},
    {kIdsColumnSequence, "Sequence"},
    {kIdsColumnCameraId, "Camera ID"},
    {kIdsColumnMaker, "Maker"},
    {kIdsColumnProtection, "Protected"},
    {kIdsColumnComment, "Comment"},
    {kIdsColumnThumbnail, "Thumbnail"},

    {kIdsMailUnavailable,
     "No mail program can be started. Install one, and the desktop's xdg-utils, to send "
     "pictures by mail."},
    {kIdsMailAttachmentFailed, "A picture or sound file to be attached cannot be read."},
    {kIdsMailFailed, "The pictures could not be sent by mail."},

    {kIdsAccessDeniedHint, "The file may be read-only, or you may not be allowed to change it."},

    {kIdsFolderServerType, "VelmoraDiskServer"},
    {kIdsCameraServerType, "VelmoraCameraServer"},
    {kIdsFileSizeKB, "%d KB"},
    {kIdsPixelSize, "%d x %d pixels"},
    {kIdsColorOther, "Full colour"},
    {kIdsTypeExif, "Exif JPEG"},
    {kIdsTypeExifTiff, "Exif TIFF"},
    {kIdsTypeOther, "Picture"},
    {kIdsTypeJpeg, "JPEG"},
    {kIdsTypeTiff, "TIFF"},
    {kIdsColorGray, "Greyscale"},
    {kIdsColor16, "16 colours"},
    {kIdsColorIndexed, "256 colours"},
    {kIdsColorBilevel, "Black and white"},
    {kIdsColorType6, "Full colour with transparency"},
    {kIdsHelpFile, "velmora-pixenta-help.html"},
    {kIdsPictureCount, "%d pictures"},
};

constexpr QzResourceTable kTable = {kQzResourceTableVersion, sizeof(kStrings) / sizeof(kStrings[0]),
                                    kStrings};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QzResourceTable* QzResourceTableOf() {
    return &kTable;
}
