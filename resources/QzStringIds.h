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
// Why a file cannot be opened: one sentence each, after kIdsCannotOpenFile.
constexpr unsigned kIdsUnreadableNoAccess = 65930;
constexpr unsigned kIdsUnreadableEmpty = 65931;
constexpr unsigned kIdsUnreadableNotPicture = 65932;
constexpr unsigned kIdsUnreadableColours = 65933;
constexpr unsigned kIdsUnreadableRefused = 65934;
constexpr unsigned kIdsUnreadableReaderSays = 65935;  // %1: the reader's own words
constexpr unsigned kIdsUnreadableMark = 65936;        // written in an unreadable file's cell
constexpr unsigned kIdsDiskFullDetail = 1185;   // follows the save failure when the disk is full
constexpr unsigned kIdsAppTitle = 57344;        // the application's window title
constexpr unsigned kIdsSaveFailed = 61493;      // a document could not be saved
constexpr unsigned kIdsSavingFile = 910;        // %1: the path being written
constexpr unsigned kIdsFileDialogTitle = 9101;  // the open and save dialogs' title

// Image views
constexpr unsigned kIdsPrintingPicture = 34022;  // %1: the document's title
constexpr unsigned kIdsPrintingDone = 33556;
constexpr unsigned kIdsNoDefaultPrinter = 33561;  // printing with no printer set up
constexpr unsigned kIdsPrintPageNumber = 33555;   // %d: the number in a printed page's footer
constexpr unsigned kIdsAskToSave = 61699;         // %1: the document's title

// Error messages (QzShowErrorMessage)
constexpr unsigned kIdsDiskFullOrUnwritable = 266;
constexpr unsigned kIdsNoSpillFileReserve = 6001;     // no room on disk for the picture memory
constexpr unsigned kIdsSpillFolderNotPrivate = 6002;  // %1: the picture memory's folder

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
constexpr unsigned kIdsDuplicateFileCaption = 90300;  // the caption of dialog 903
constexpr unsigned kIdsDuplicateFileText = 1876;      // one %s: the file's path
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
constexpr unsigned kIdsIndexOpenStopped = 34040;    // %1 of %2 pictures opened before Cancel
constexpr unsigned kIdsIndexDeleteStopped = 34041;  // %1 of %2 pictures deleted before Cancel
constexpr unsigned kIdsIndexReadingFolder = 61560;  // %s: the folder being read
constexpr unsigned kIdsIndexFilesRead = 61561;      // %d: the files looked at so far
constexpr unsigned kIdsIndexKilobytesFormat = 628;  // %d: kilobytes
constexpr unsigned kIdsIndexPixelSizeFormat = 629;  // %d, %d: width and height
constexpr unsigned kIdsIndexNumberFormat = 61460;   // %d
constexpr unsigned kIdsIndexNotProtected = 61480;
constexpr unsigned kIdsIndexProtected = 61481;
// The same texts for a count of one, where English says it otherwise.
constexpr unsigned kIdsIndexOnePicture = 61620;    // "1 picture"
constexpr unsigned kIdsIndexDeleteOneAsk = 61621;  // the one selected picture
constexpr unsigned kIdsIndexOneFileRead = 61622;   // one file looked at so far

// The text of a count: the text for one where there is one, else the text
// of manyId (which takes the count as its %d).
constexpr unsigned QzCountTextId(unsigned manyId, long count) {
    constexpr unsigned kForOne[][2] = {{kIdsIndexPictureCount, kIdsIndexOnePicture},
                                       {kIdsIndexDeleteAsk, kIdsIndexDeleteOneAsk},
                                       {kIdsIndexFilesRead, kIdsIndexOneFileRead}};
    if (count == 1)
        for (const auto& pair : kForOne)
            if (pair[0] == manyId) return pair[1];
    return manyId;
}

// Catalog servers
constexpr unsigned kIdsFolderServerType = 609;  // the folder server's type text
constexpr unsigned kIdsCameraServerType = 610;  // the camera server's type text
constexpr unsigned kIdsDeleteReadOnly = 8038;   // %1: the file's name or the sound clip's path
constexpr unsigned kIdsDeleteReadOnlySound = kIdsDeleteReadOnly;
constexpr unsigned kIdsCatalogFull = 8090;         // %d: the most pictures a catalog holds
constexpr unsigned kIdsPropTypeUnreadable = 8091;  // the type of a file no kind reads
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
// Index table headings, by column type.
constexpr unsigned kIdsTableHeadName = 619;
constexpr unsigned kIdsTableHeadFolder = 620;
constexpr unsigned kIdsTableHeadSize = 621;
constexpr unsigned kIdsTableHeadModified = 622;
constexpr unsigned kIdsTableHeadType = 623;
constexpr unsigned kIdsTableHeadColours = 624;
constexpr unsigned kIdsTableHeadPixelSize = 625;
constexpr unsigned kIdsTableHeadShotDate = 626;
constexpr unsigned kIdsTableHeadComment = 627;
constexpr unsigned kIdsTableHeadQuality = 61451;
constexpr unsigned kIdsTableHeadFlash = 61452;
constexpr unsigned kIdsTableHeadMacro = 61453;
constexpr unsigned kIdsTableHeadPanorama = 61454;
constexpr unsigned kIdsTableHeadSequence = 61455;
constexpr unsigned kIdsTableHeadCameraId = 61456;
constexpr unsigned kIdsTableHeadMaker = 61457;
constexpr unsigned kIdsTableHeadProtection = 61458;
constexpr unsigned kIdsTableHeadThumbnail = 61462;

// Mail
constexpr unsigned kIdsMailUnavailable = 15020;       // no mail program can be started
constexpr unsigned kIdsMailAttachmentFailed = 15021;  // an attachment cannot be read
constexpr unsigned kIdsMailFailed = 15024;            // any other failure
// Picture property texts (FormatPropertyText)
constexpr unsigned kIdsPropUnknown = 7256;      // a value the program has no wording for
constexpr unsigned kIdsCompressionNone = 7101;  // Compression 1 .. 6 are 7101 .. 7106
constexpr unsigned kIdsCompressionPackBits = 7107;
constexpr unsigned kIdsOrientationTopLeft = 7112;   // Orientation 1 .. 8 are 7112 .. 7119
constexpr unsigned kIdsResolutionUnitNone = 7123;   // ResolutionUnit 1 .. 3 are 7123 .. 7125
constexpr unsigned kIdsPictureModeNormal = 7301;    // maker-note picture mode 0 .. 3: 7301 .. 7304
constexpr unsigned kIdsMakerQualityEconomy = 7306;  // maker-note quality 1 .. 3: 7306 .. 7308
constexpr unsigned kIdsMakerMacroOff = 7310;        // maker-note macro 0, 1: 7310, 7311
constexpr unsigned kIdsMakerColourModeColour = 7313;  // maker-note 0x0203 0, 1: 7313, 7314
constexpr unsigned kIdsMeteringUnknown = 7218;        // MeteringMode 0 .. 6: 7218 .. 7224
constexpr unsigned kIdsLightUnknown = 7228;           // LightSource 0 .. 3: 7228 .. 7231
constexpr unsigned kIdsLightStandardA = 7232;         // LightSource 17 .. 22: 7232 .. 7237
constexpr unsigned kIdsFlashNotFired = 7241;          // Flash 0, 1: 7241, 7242
constexpr unsigned kIdsColorSpaceSrgb = 7248;
constexpr unsigned kIdsColorSpaceUncalibrated = 7249;
constexpr unsigned kIdsFileSourceCamera = 7255;
constexpr unsigned kIdsFNumberFormat = 61515;          // one double: the f-number
constexpr unsigned kIdsFocalLength35mmFormat = 61516;  // one double: millimetres in 35 mm terms
// Movies and sound
constexpr unsigned kIdsWaveWriteFailed = 47;         // a WAVE file could not be written
constexpr unsigned kIdsMovieCreateFailed = 48;       // a movie could not be made
constexpr unsigned kIdsNoWaveInput = 49;             // no sound input device
constexpr unsigned kIdsMakingMovie = 83;             // progress text of a movie from pictures
constexpr unsigned kIdsMakingVRMovie = 87;           // progress text of a VR movie's tiles
constexpr unsigned kIdsMovieFilter = 34;             // file types of a movie to write
constexpr unsigned kIdsMovieSoundFilter = 46;        // file types of a movie's background sound
constexpr unsigned kIdsReplaceReadOnlyWave = 34029;  // %s: a read-only WAVE file to replace

// Application shell
constexpr unsigned kIdsStatusPane = 44;  // the status bar's second pane
constexpr unsigned kIdsFileSizeKB = kIdsIndexKilobytesFormat;
constexpr unsigned kIdsPixelSize = kIdsIndexPixelSizeFormat;
// The picture window shares the property texts of the catalogs.
constexpr unsigned kIdsColorOther = kIdsPropColourFull;
constexpr unsigned kIdsTypeExif = kIdsPropTypeExifJpeg;
constexpr unsigned kIdsTypeExifTiff = kIdsPropTypeExifTiff;
constexpr unsigned kIdsTypeOther = kIdsPropTypeBitmap;
constexpr unsigned kIdsTypeJpeg = kIdsPropTypeJpeg;
constexpr unsigned kIdsTypeTiff = kIdsPropTypeTiff;
constexpr unsigned kIdsColorGray = kIdsPropColourGrey;
constexpr unsigned kIdsColor16 = kIdsPropColour16;
constexpr unsigned kIdsColorIndexed = kIdsPropColourIndexed;
constexpr unsigned kIdsColorBilevel = kIdsPropColourBilevel;
constexpr unsigned kIdsColorType6 = kIdsPropColourHigh;
constexpr unsigned kIdsHelpFile = 61498;      // the help's first page, in the program folder
constexpr unsigned kIdsHelpMissing = 34043;   // %1: the help page that is not there
constexpr unsigned kIdsHelpNotShown = 34044;  // %1: the help page no viewer would show
constexpr unsigned kIdsPictureCount = kIdsIndexPictureCount;
constexpr unsigned kIdsRecordNotStopped = 53;   // the recording could not be stopped
constexpr unsigned kIdsWaveExists = 86;         // the clip exists: replace it?
constexpr unsigned kIdsRecordNotStarted = 91;   // the recording could not start
constexpr unsigned kIdsSoundFilter = 40;        // file types of the background sounds
constexpr unsigned kIdsSoundNameColumn = 42;    // the sound list's file-name column
constexpr unsigned kIdsSoundFolderColumn = 43;  // the sound list's folder column
constexpr unsigned kIdsNotASoundFile = 55;      // %s: a file that is not a sound the list takes
constexpr unsigned kIdsTooManySounds = 85;      // the sound list is full
// Tooltips of the player and recorder buttons: the string of the button's id
constexpr unsigned kIdsTipPlay = 1421;
constexpr unsigned kIdsTipStop = 1422;
constexpr unsigned kIdsTipPause = 1423;
constexpr unsigned kIdsTipRecord = 1424;
constexpr unsigned kIdsTipStepForward = 1425;
constexpr unsigned kIdsTipStepBack = 1426;
constexpr unsigned kIdsTipExport = 1427;

// Options sheet
constexpr unsigned kIdsOptionsCaption = 902;
constexpr unsigned kIdsOptionsDisplayPage = 862;
constexpr unsigned kIdsOptionsDetailsPage = 863;
constexpr unsigned kIdsOptionsDownloadPage = 864;
constexpr unsigned kIdsOptionsWallpaperPage = 865;
constexpr unsigned kIdsOptionsSlideShowPage = 866;
constexpr unsigned kIdsOptionsJpegPage = 867;
constexpr unsigned kIdsOptionsWandPage = 895;
constexpr unsigned kIdsOptionsRecordPage = 946;
constexpr unsigned kIdsOptionsAutomatic = 70;  // the port and speed lists' first item
constexpr unsigned kIdsOptionsPort1 = 71;      // serial ports 1 .. 4 are 71 .. 74
constexpr unsigned kIdsOptionsSpeed1 = 77;     // speed codes 1 .. 6 are 77 .. 82
constexpr unsigned kIdsOptionsPortUsb = 90;
constexpr unsigned kIdsOptionsMono = 38;
constexpr unsigned kIdsOptionsStereo = 39;
constexpr unsigned kIdsOptionsHertz = 93;     // follows a sample rate
constexpr unsigned kIdsOptionsDataRate = 94;  // follows the data rate in kilobytes a second
constexpr unsigned kIdsTransitionWipeDown = 702;
constexpr unsigned kIdsTransitionWipeUp = 703;
constexpr unsigned kIdsTransitionWipeLeft = 704;
constexpr unsigned kIdsTransitionWipeRight = 705;
constexpr unsigned kIdsTransitionHorzBlinds = 706;
constexpr unsigned kIdsTransitionVertBlinds = 707;
constexpr unsigned kIdsTransitionRandomBlocks = 712;
constexpr unsigned kIdsTransitionRandom = 713;
constexpr unsigned kIdsIntegerRange = 61713;  // %1, %2: the lowest and highest number allowed
constexpr unsigned kIdsEnterInteger = 61712;  // a field holds something other than a whole number
constexpr unsigned kIdsEnterNumber = 61715;   // a field holds something other than a number
constexpr unsigned kIdsNumberRange = 61716;   // %1, %2: the lowest and highest number allowed

// Workspace drops
constexpr unsigned kIdsOpenManyFiles = 61714;  // %1: the files below the dropped folders
// Lens correction asked of a picture that is not full colour
constexpr unsigned kIdsLensNeedsColour = 61519;
// The filters' names, as the Recent Filters list shows them
constexpr unsigned kIdsFilterBrightness = 33501;
constexpr unsigned kIdsFilterContrast = 33502;
constexpr unsigned kIdsFilterGamma = 33504;
constexpr unsigned kIdsFilterColorBalance = 33505;
constexpr unsigned kIdsFilterResize = 33506;
constexpr unsigned kIdsFilterRotate90Left = 33507;
constexpr unsigned kIdsFilterRotate90Right = 33508;
constexpr unsigned kIdsFilterRotate180 = 33509;
constexpr unsigned kIdsFilterFlipVertical = 33510;
constexpr unsigned kIdsFilterFlipHorizontal = 33511;
constexpr unsigned kIdsFilterBlur = 33512;
constexpr unsigned kIdsFilterSharpen = 33513;
constexpr unsigned kIdsFilterModeBilevel = 33514;
constexpr unsigned kIdsFilterModeGray = 33515;
constexpr unsigned kIdsFilterModePaletteSystem = 33516;
constexpr unsigned kIdsFilterModePaletteCustom = 33517;
constexpr unsigned kIdsFilterModeRGB = 33518;
constexpr unsigned kIdsFilterModePaletteFixed16 = 33519;
constexpr unsigned kIdsFilterLensDistortion = 33523;
constexpr unsigned kIdsFilterCrop = 33525;
constexpr unsigned kIdsFilterOutline = 33527;
constexpr unsigned kIdsFilterSepia = 33545;
constexpr unsigned kIdsFilterEmboss = 33546;
constexpr unsigned kIdsFilterAutoHighShadow = 33554;
// The progress texts of the filters while they run
constexpr unsigned kIdsFilteringBlur = 34000;
constexpr unsigned kIdsFilteringBrightness = 34002;
constexpr unsigned kIdsFilteringContrast = 34003;
constexpr unsigned kIdsFilteringColorBalance = 34005;
constexpr unsigned kIdsFilteringCrop = 34006;
constexpr unsigned kIdsFilteringFlip = 34007;
constexpr unsigned kIdsFilteringGamma = 34008;
constexpr unsigned kIdsFilteringMode = 34009;
constexpr unsigned kIdsFilteringResize = 34010;
constexpr unsigned kIdsFilteringRotate = 34011;
constexpr unsigned kIdsFilteringSharpen = 34012;
constexpr unsigned kIdsFilteringAutoHighShadow = 34013;
constexpr unsigned kIdsFilteringSelectAll = 34014;
constexpr unsigned kIdsFilteringDeselectAll = 34015;
constexpr unsigned kIdsFilteringCopy = 34016;
constexpr unsigned kIdsFilteringCut = 34017;
constexpr unsigned kIdsFilteringPaste = 34018;
constexpr unsigned kIdsFilteringSepia = 34031;
constexpr unsigned kIdsFilteringEmboss = 34032;
constexpr unsigned kIdsFilteringOutline = 34033;
// The template command and its picker
constexpr unsigned kIdsFilterTemplate = 33522;  // the template filter's name; the picker's title
constexpr unsigned kIdsTipTemplateMove = 1001;
constexpr unsigned kIdsTipTemplateZoomIn = 1002;
constexpr unsigned kIdsTipTemplateZoomOut = 1004;
constexpr unsigned kIdsTemplateUse = 46903;  // the picker's button that uses the selected template
constexpr unsigned kIdsTemplateBrowse = 46904;  // the picker's button that chooses another folder
// The print dialog's lists, one item a line, and its refusal of a value
constexpr unsigned kIdsPrintLayoutChoices = 1800;  // one picture, grid, photo sizes
constexpr unsigned kIdsPrintPaperChoices = 1801;   // the papers of the photo sizes
constexpr unsigned kIdsPrintUnitChoices = 2109;    // inch, millimetre
constexpr unsigned kIdsPrintValueRange = 61720;    // %1, %2: the lowest and highest value
// The picture property sheet
constexpr unsigned kIdsPropertiesCaption = 61513;
constexpr unsigned kIdsExposureUnit = 61514;  // after the exposure time
constexpr unsigned kIdsHomeVolume = 34110;    // the home folder's name in the folder tree
// Renaming pictures, one or many
constexpr unsigned kIdsRenameTargetExists = 61448;  // %1: a file of that name exists: replace?
constexpr unsigned kIdsRenameTargetTaken = 61449;   // %1: the name belongs to another file
constexpr unsigned kIdsRenameInvalidName = 33559;   // %1: not a valid file name
constexpr unsigned kIdsRenameNotAName = 61500;      // %s: holds a folder or drive part
constexpr unsigned kIdsRenameNoBaseName = 634;      // the typed base name is empty
constexpr unsigned kIdsRenameCounterWraps = 635;    // %d: the counter's largest value
constexpr unsigned kIdsRenameStartNotNumber = 637;  // the start number is no number 0..9999
constexpr unsigned kIdsRenameStartTooLarge = 638;   // the start number has too many digits
constexpr unsigned kIdsRenameTooManyFiles = 640;    // more files than counter values
constexpr unsigned kIdsRenameDateYYMMDD = 61501;    // date-format names
constexpr unsigned kIdsRenameDateYYYYMMDD = 61502;
constexpr unsigned kIdsRenameDateMMDDYY = 61503;
constexpr unsigned kIdsRenameDateMMDDYYYY = 61504;
constexpr unsigned kIdsRenameDateDDMMYY = 61505;
constexpr unsigned kIdsRenameDateDDMMYYYY = 61506;
constexpr unsigned kIdsRenameProtected = 909;  // %s: a protected picture: rename anyway?
constexpr unsigned kIdsRenameStopped = 34030;  // %1: the file, %2: why the renaming stopped
// Finding pictures
constexpr unsigned kIdsFindDatesReversed = 92;    // the first date is after the last
constexpr unsigned kIdsFindNothingFound = 632;    // no picture matched
constexpr unsigned kIdsFindFolderMissing = 639;   // the folder typed does not exist or is empty
constexpr unsigned kIdsFindNoCriterion = 61491;   // neither date nor comment chosen
constexpr unsigned kIdsFindEmptyComment = 61497;  // the comment to find is empty
constexpr unsigned kIdsFindResultTitle = 61446;   // the index's title while it shows found pictures
constexpr unsigned kIdsFindSearching = 34027;  // the progress text while the folders are searched
constexpr unsigned kIdsFindStopped = 34042;    // %1: the pictures found before Cancel
// The application's camera and index commands
constexpr unsigned kIdsConnectingToCamera = 34024;      // status text while the camera connects
constexpr unsigned kIdsDestinationNotWritable = 61494;  // the chosen folder cannot be written to
// The camera index: names, downloads, drags
constexpr unsigned kIdsCameraNamePrefix = 61465;         // prefix of numbered and camera-less names
constexpr unsigned kIdsCameraNamePattern = 61466;        // the numbered names of a folder
constexpr unsigned kIdsCameraNumberFormat = 61467;       // %d: the number of a numbered name
constexpr unsigned kIdsCameraNumbersUsedUp = 33558;      // %s: a folder whose numbers are used up
constexpr unsigned kIdsCameraDownloading = 631;          // %s: the picture being downloaded
constexpr unsigned kIdsContinueQuestion = 50;            // after a failed write: go on?
constexpr unsigned kIdsCameraMemoryBlocked = 61477;      // the camera's memory takes no changes
constexpr unsigned kIdsCameraNoPictures = 61487;         // download all: the camera is empty
constexpr unsigned kIdsCameraDragMarker = 630;           // the private type of a camera drag
constexpr unsigned kIdsFolderDragMarker = 641;           // the private type of a folder drag
constexpr unsigned kIdsCameraFolderNotWritable = 61483;  // a drop folder cannot be written
constexpr unsigned kIdsCameraDownloadFailures = 34171;  // %s: the pictures that failed, a line each
// Rewriting the folder index's pictures: turn, convert, resize
constexpr unsigned kIdsConvertSameTitle = 95;       // two selected pictures share a name
constexpr unsigned kIdsRotateProgress = 34025;      // %1: the file being turned
constexpr unsigned kIdsRotateSaveAsNew = 61450;     // save turned pictures under new names?
constexpr unsigned kIdsPictureWriteFailed = 61482;  // %1: the file that could not be written
constexpr unsigned kIdsConvertSameKind = 61495;     // %1: already of the chosen kind
constexpr unsigned kIdsPicturesNotRead = 61580;     // %1: the pictures left alone, a line each
constexpr unsigned kIdsResizeSaveAsNew = 61581;     // save resized pictures under new names?
constexpr unsigned kIdsResizeProgress = 61582;      // %1: the file being resized
// The wallpaper command
constexpr unsigned kIdsWallpaperFileName = 716;            // the wallpaper BMP's file name
constexpr unsigned kIdsWallpaperNoDesktopSetting = 61536;  // %1: the file; no desktop setting
// Sending pictures to the camera
constexpr unsigned kIdsCameraMemoryTooSmall = 96;     // the camera's memory cannot take it
constexpr unsigned kIdsUploadProgress = 636;          // %s: the file being sent
constexpr unsigned kIdsConnectingForUpload = 34023;   // status text while connecting
constexpr unsigned kIdsCameraTakesNoUploads = 61479;  // this camera takes no pictures
constexpr unsigned kIdsCameraUploadGoOn = 61522;      // a picture failed: go on with the rest?
// The index's media commands
constexpr unsigned kIdsMailLarge = 41;              // the files to mail are large: send anyway?
constexpr unsigned kIdsMovieInMovie = 89;           // a movie cannot be a frame of a new movie
constexpr unsigned kIdsStitchNotOneSeries = 61464;  // not the pictures of one panorama series
constexpr unsigned kIdsStitchTooMany = 61485;       // more pictures than a panorama takes
constexpr unsigned kIdsStitchLoadFailed = 61537;    // a panorama picture could not be read
constexpr unsigned kIdsSoundNotTrashed = 61538;     // %1: not moved to the trash: delete it?
// Printing an index window's pictures
constexpr unsigned kIdsPrintOpeningPicture = 34026;  // reading the one picture to print
constexpr unsigned kIdsPrintingPictureOf = 34021;    // %1: the picture's number, %2: how many
// Camera settings dialog and camera tree pane
constexpr unsigned kIdsCameraDateFormatYearFirst = 906;   // first item of the date format list
constexpr unsigned kIdsCameraDateFormatMonthFirst = 903;  // second item
constexpr unsigned kIdsCameraDateFormatDayFirst = 904;
constexpr unsigned kIdsCameraDateFormatOff = 905;
constexpr unsigned kIdsCameraCompressionFine = 907;  // the camera's value 3
constexpr unsigned kIdsCameraCompressionNormal = 908;
constexpr unsigned kIdsCameraIdEmpty = 61484;  // OK with an empty camera ID
constexpr unsigned kIdsCameraTreeRoot = 689;   // the tree's root before a camera answered
constexpr unsigned kIdsCameraSettingsTitle = 874;

// The drive tree's folder commands.
constexpr unsigned kIdsNewFolderName = 650;          // a new folder's name before " (n)"
constexpr unsigned kIdsFolderNotCreated = 9009;      // %1: the folder that could not be made
constexpr unsigned kIdsFolderRenameRefused = 34028;  // %1: the new path
constexpr unsigned kIdsDeleteFolderAsk = 65900;      // %1: the folder to move to the trash
constexpr unsigned kIdsDropLeftAlone = 65901;        // %1: the first item a drop left where it was
constexpr unsigned kIdsSystemFolderDrag = 61486;     // %1: a system folder dragged without Control
constexpr unsigned kIdsDropProgress = 65902;         // the progress of a drop
constexpr unsigned kIdsCameraDropKept = 65921;  // %1: where downloaded pictures not copied stay
