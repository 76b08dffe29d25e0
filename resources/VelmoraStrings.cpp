// The program's string table: id -> text. Built into the resource module that
// the program loads at start-up; code reads it through QzLoadString and
// QzString::LoadResourceString. Ids are named in QzStringIds.h; entries may
// come in any order, but an id appears once.
#include "resources/QzResourceTable.h"
#include "resources/QzStringIds.h"

namespace {

// Supplies the program's texts as a constant array of id and text pairs, handed out with its
// length by one exported function. Placeholders come in two styles, and each text must keep the
// one its caller fills in: %s and %d are printf marks, whose number, order and type must match the
// arguments, while %1 is a numbered insert. Long texts are split into adjacent literals that the
// compiler joins, so the space at the break must stay inside the quotes. VP_RESOURCE_MODULE_FILE
// is a macro and must expand to a string. Different ids may share a text, as "Flash" shows.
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

    {kIdsAccessDeniedHint, "The file may be read-only, or you may not be allowed to change it."},

    {kIdsFolderServerType, "Folders"},
    {kIdsCameraServerType, "Camera"},
    {kIdsIndexPictureCount, "%d pictures"},
    {kIdsIndexFileMissing, "The picture cannot be reached. Check that %s is available."},
    {kIdsIndexOpening, "Opening %s"},
    {kIdsIndexDeleteAsk, "Delete the %d selected pictures?"},
    {kIdsIndexDeleting, "Deleting %s"},
    {kIdsIndexKilobytesFormat, "%d KB"},
    {kIdsIndexPixelSizeFormat, "%d x %d"},
    {kIdsIndexNumberFormat, "%d"},
    {kIdsIndexNotProtected, "No"},
    {kIdsIndexProtected, "Yes"},
    {kIdsDeleteReadOnly, "%1 is read-only. Do you want to delete it anyway?"},
    {kIdsCatalogFull,
     "The folder holds more pictures than a catalog can show; only the first %d are shown."},
    {kIdsPropColourFull, "Full Colour"},
    {kIdsPropFlashOn, "Flash"},
    {kIdsPropMacroOn, "Macro"},
    {kIdsPropModeSequence, "Continuous"},
    {kIdsPropModeSequence2, "Sequence"},
    {kIdsPropModePanorama, "Panorama"},
    {kIdsPropTypeExifJpeg, "Exif JPEG"},
    {kIdsPropTypeExifTiff, "Exif TIFF"},
    {kIdsPropTypeBitmap, "Bitmap"},
    {kIdsPropTypeJpeg, "JPEG"},
    {kIdsPropCameraFlashOff, "No Flash"},
    {kIdsPropTypeTiff, "TIFF"},
    {kIdsPropCameraFlashOn, "Flash"},
    {kIdsPropCameraMacro, "Macro"},
    {kIdsPropCameraMacroFar, "Infinity"},
    {kIdsCameraPictureProtected, "%1 is protected and cannot be erased."},
    {kIdsPropQualityFine, "Fine"},
    {kIdsPropQualityNormal, "Normal"},
    {kIdsPropQualityEconomy, "Economy"},
    {kIdsPropQualityHigh, "High"},
    {kIdsPropQualityHighest, "Highest"},
    {kIdsPropColourGrey, "Greyscale"},
    {kIdsPropColour16, "16 Colours"},
    {kIdsPropColourIndexed, "256 Colours"},
    {kIdsPropColourBilevel, "Black and White"},
    {kIdsPropColourHigh, "Thousands of Colours"},
    {kIdsPropNone, "Off"},
    {kIdsPropTypeMovie, "QuickTime Movie"},
};

// The count divides the bytes of the whole array by those of one pair, so 1600 / 16 would give
// 100, and a new line in kStrings needs no change here. A search must stop at this count, because
// no closing entry marks the end, and it cannot assume that the ids rise from one pair to the
// next. As a constant expression the table needs no start-up code of its own, so it can be read
// before the module's other objects are constructed.
constexpr QzResourceTable kTable = {kQzResourceTableVersion, sizeof(kStrings) / sizeof(kStrings[0]),
                                    kStrings};

}  // namespace

// The array and the table have internal linkage, so other code reaches them through this function
// alone. Its unmangled C name and default visibility let a loader find it by name in the built
// module; the name and the return type are thus a contract with whoever looks it up, and the
// compiler cannot check that the two sides agree.
extern "C" __attribute__((visibility("default"))) const QzResourceTable* QzResourceTableOf() {
    // The table has static storage, so the address is the same on each call and must not be freed.
    // Text pointers taken from it go stale if the module is unloaded.
    return &kTable;
}
