// Ids of the texts in the resource module's string table (VelmoraStrings.cpp).
// Code names a text by one of these, never by a bare number.
#pragma once

// Program
constexpr unsigned kIdsApplicationName = 2;
constexpr unsigned kIdsResourceModuleFile = 3;  // also the program's own string 3

// Drawing
constexpr unsigned kIdsAbbreviationMark = 144;  // ends a text shortened to fit

// Application and documents
constexpr unsigned kIdsCannotOpenFile = 1184;  // %s: a file the shell named cannot be read
constexpr unsigned kIdsDiskFullDetail = 1185;  // follows the save failure when the disk is full
constexpr unsigned kIdsAppTitle = 57344;       // the application's window title
constexpr unsigned kIdsSaveFailed = 61493;     // a document could not be saved
constexpr unsigned kIdsAskToSave = 61699;      // %1: the document's title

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
constexpr unsigned kIdsPickFolderFilesLabel = 61472;   // label of the list of file types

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

// Index windows
constexpr unsigned kIdsIndexPictureCount = 61499;   // %d: the pictures of the catalog
constexpr unsigned kIdsIndexFileMissing = 688;      // %s: the folder that cannot be reached
constexpr unsigned kIdsIndexOpening = 33553;        // %s: the file being opened
constexpr unsigned kIdsIndexDeleteAsk = 61463;      // %d: the selected pictures
constexpr unsigned kIdsIndexDeleting = 61488;       // %s: the picture being deleted
constexpr unsigned kIdsIndexKilobytesFormat = 628;  // %d: kilobytes
constexpr unsigned kIdsIndexPixelSizeFormat = 629;  // %d, %d: width and height
constexpr unsigned kIdsIndexNumberFormat = 61460;   // %d
constexpr unsigned kIdsIndexNotProtected = 61480;
constexpr unsigned kIdsIndexProtected = 61481;

// Catalog servers
constexpr unsigned kIdsFolderServerType = 609;  // the folder server's type text
constexpr unsigned kIdsCameraServerType = 610;  // the camera server's type text
constexpr unsigned kIdsDeleteReadOnly = 8038;   // %1: the file's name
constexpr unsigned kIdsCatalogFull = 8090;      // %d: the most pictures a catalog holds
// Texts of the catalogs' property table
constexpr unsigned kIdsPropColourFull = 8001;
constexpr unsigned kIdsPropFlashOn = 8002;
constexpr unsigned kIdsPropMacroOn = 8003;
constexpr unsigned kIdsPropModeSequence = 8004;
constexpr unsigned kIdsPropModeSequence2 = 8005;
constexpr unsigned kIdsPropModePanorama = 8006;
constexpr unsigned kIdsPropTypeExifJpeg = 8008;
constexpr unsigned kIdsPropTypeExifTiff = 8009;
constexpr unsigned kIdsPropTypeBitmap = 8033;
constexpr unsigned kIdsPropTypeJpeg = 8040;
constexpr unsigned kIdsPropCameraFlashOff = 8041;
constexpr unsigned kIdsPropTypeTiff = 8042;
constexpr unsigned kIdsPropCameraFlashOn = 8043;
constexpr unsigned kIdsPropCameraMacro = 8046;
constexpr unsigned kIdsPropCameraMacroFar = 8047;
constexpr unsigned kIdsCameraPictureProtected = 8049;  // %1: the picture's name
constexpr unsigned kIdsPropQualityFine = 8050;
constexpr unsigned kIdsPropQualityNormal = 8051;
constexpr unsigned kIdsPropQualityEconomy = 8053;
constexpr unsigned kIdsPropQualityHigh = 8054;
constexpr unsigned kIdsPropQualityHighest = 8055;
constexpr unsigned kIdsPropColourGrey = 8058;
constexpr unsigned kIdsPropColour16 = 8059;
constexpr unsigned kIdsPropColourIndexed = 8060;
constexpr unsigned kIdsPropColourBilevel = 8061;
constexpr unsigned kIdsPropColourHigh = 8062;
constexpr unsigned kIdsPropNone = 8069;
constexpr unsigned kIdsPropTypeMovie = 8070;
