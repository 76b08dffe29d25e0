// Ids of the texts in the resource module's string table (VelmoraStrings.cpp).
// Code names a text by one of these, never by a bare number.
#pragma once

// Program
constexpr unsigned kIdsApplicationName = 2;
constexpr unsigned kIdsResourceModuleFile = 3;  // also the program's own string 3

// Drawing
constexpr unsigned kIdsAbbreviationMark = 144;  // ends a text shortened to fit

// Application and documents
constexpr unsigned kIdsCannotOpenFile = 1184;   // %s: a file the shell named cannot be read
constexpr unsigned kIdsDiskFullDetail = 1185;   // follows the save failure when the disk is full
constexpr unsigned kIdsAppTitle = 57344;        // the application's window title
constexpr unsigned kIdsSaveFailed = 61493;      // a document could not be saved
constexpr unsigned kIdsSavingFile = 910;        // %1: the path being written
constexpr unsigned kIdsFileDialogTitle = 9101;  // the open and save dialogs' title
constexpr unsigned kIdsAskToSave = 61699;       // %1: the document's title

// Error messages (QzShowErrorMessage)
constexpr unsigned kIdsDiskFullOrUnwritable = 266;
constexpr unsigned kIdsNoSpillFileReserve = 6001;  // no room on disk for the picture memory

// Descriptions of the document-file kinds
constexpr unsigned kIdsKindJpeg = 35000;
constexpr unsigned kIdsKindTiff = 35001;
constexpr unsigned kIdsKindBmp = 35002;
constexpr unsigned kIdsKindExifJpeg = 35003;
constexpr unsigned kIdsKindExifTiff = 35004;
constexpr unsigned kIdsKindJfifTemplate = 35005;
constexpr unsigned kIdsKindQuickTime = 35006;

// Camera messages (QzCameraMessageId and the camera object's clock check)
constexpr unsigned kIdsCameraConnectionLost = 16011;
constexpr unsigned kIdsCameraClockReset = 61473;
constexpr unsigned kIdsCameraNotMakers = 61474;
constexpr unsigned kIdsCameraNoMemoryCard = 61475;
constexpr unsigned kIdsCameraBatteryLow = 61476;
constexpr unsigned kIdsCameraNoRoomForUpload = 61489;
constexpr unsigned kIdsCameraPictureUnsuitable = 61492;

// File errors
constexpr unsigned kIdsAccessDeniedHint = 61523;  // follows the system's access-denied text

// Folder pickers
constexpr unsigned kIdsPickFolderTitle = 33557;        // title of the destination-folder picker
constexpr unsigned kIdsPickFolderKindTitle = 61469;    // title of the convert picker
constexpr unsigned kIdsPickFolderKindCaption = 61470;  // its window caption
constexpr unsigned kIdsPickFolderKindLabel = 61471;    // label of its list of kinds
constexpr unsigned kIdsPickFolderFilesLabel = 61478;   // label of the list of file types

// File types of the new-catalog folder picker
constexpr unsigned kIdsFilterTif = 8016;
constexpr unsigned kIdsFilterPcx = 8017;
constexpr unsigned kIdsFilterBmp = 8018;
constexpr unsigned kIdsFilterPct = 8019;
constexpr unsigned kIdsFilterGif = 8020;
constexpr unsigned kIdsFilterJpg = 8021;
constexpr unsigned kIdsFilterPcd = 8023;
constexpr unsigned kIdsFilterPsd = 8027;
constexpr unsigned kIdsFilterEps = 8029;
constexpr unsigned kIdsFilterAvi = 8030;
constexpr unsigned kIdsFilterWav = 8031;
constexpr unsigned kIdsFilterFpx = 8032;
constexpr unsigned kIdsFilterAllPictures = 8035;
constexpr unsigned kIdsFilterAllTypes = 8036;
constexpr unsigned kIdsNewCatalogTitle = 8037;  // what the new-catalog picker asks

// File operations
constexpr unsigned kIdsDeleteForGood = 1880;  // %1: the path

// Duplicate-file dialog
constexpr unsigned kIdsDuplicateFileCaption = 903;
constexpr unsigned kIdsDuplicateFileText = 1876;  // one %s: the file's path
constexpr unsigned kIdsDuplicateOverwrite = 1877;
constexpr unsigned kIdsDuplicateOverwriteAll = 1139;
constexpr unsigned kIdsDuplicateOtherFolder = 1875;
constexpr unsigned kIdsDuplicateSkip = 1878;
constexpr unsigned kIdsDuplicateStop = 1879;

// The folder tree's root: the location shown when the root is selected. A
// stored last folder of this text means "no folder".
constexpr unsigned kIdsRootLocation = 61472;

// Index table columns: the default column lists ('@' after each name) and the
// name of each column as the lists and the options pages spell it.
constexpr unsigned kIdsDiskDetailsDefault = 714;
constexpr unsigned kIdsCameraDetailsDefault = 715;
constexpr unsigned kIdsColumnFileName = 33528;
constexpr unsigned kIdsColumnFileType = 33529;
constexpr unsigned kIdsColumnColours = 33530;
constexpr unsigned kIdsColumnPixelSize = 33531;
constexpr unsigned kIdsColumnFolder = 33532;
constexpr unsigned kIdsColumnSize = 33533;
constexpr unsigned kIdsColumnModified = 33534;
constexpr unsigned kIdsColumnShotDate = 33535;
constexpr unsigned kIdsColumnQuality = 33536;
constexpr unsigned kIdsColumnFlash = 33537;
constexpr unsigned kIdsColumnMacro = 33538;
constexpr unsigned kIdsColumnPanorama = 33539;
constexpr unsigned kIdsColumnSequence = 33540;
constexpr unsigned kIdsColumnCameraId = 33541;
constexpr unsigned kIdsColumnMaker = 33542;
constexpr unsigned kIdsColumnProtection = 33543;
constexpr unsigned kIdsColumnComment = 33544;
constexpr unsigned kIdsColumnThumbnail = 61461;

// Mail
constexpr unsigned kIdsMailUnavailable = 15020;       // no mail program can be started
constexpr unsigned kIdsMailAttachmentFailed = 15021;  // an attachment cannot be read
constexpr unsigned kIdsMailFailed = 15024;            // any other failure

// Application shell
constexpr unsigned kIdsStatusPane = 44;         // the status bar's second pane
constexpr unsigned kIdsFolderServerType = 609;  // the folder catalog server's type name
constexpr unsigned kIdsCameraServerType = 610;  // the camera catalog server's type name
constexpr unsigned kIdsFileSizeKB = 628;        // %d: kilobytes
constexpr unsigned kIdsPixelSize = 629;         // %d, %d: width and height
constexpr unsigned kIdsColorOther = 8001;
constexpr unsigned kIdsTypeExif = 8008;
constexpr unsigned kIdsTypeExifTiff = 8009;
constexpr unsigned kIdsTypeOther = 8033;
constexpr unsigned kIdsTypeJpeg = 8040;
constexpr unsigned kIdsTypeTiff = 8042;
constexpr unsigned kIdsColorGray = 8058;
constexpr unsigned kIdsColor16 = 8059;
constexpr unsigned kIdsColorIndexed = 8060;
constexpr unsigned kIdsColorBilevel = 8061;
constexpr unsigned kIdsColorType6 = 8062;
constexpr unsigned kIdsHelpFile = 61498;      // the help file's name in the program folder
constexpr unsigned kIdsPictureCount = 61499;  // %d: pictures in the index in front
