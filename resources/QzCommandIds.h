// The numbers of the program's commands. Menus, keys and tool-bar buttons name
// a command by its number, and the classes that answer a command take the
// number from here, so the menu table of the resource module and the classes
// agree without the module knowing the classes. The numbers stay exactly as
// the resource library gives them. A command's string of the same number,
// when the module has one, reads "prompt\ntip": the status-bar prompt and
// the tool tip.
#pragma once

// ---- standard commands ----

// File
constexpr unsigned kIdFileNew = 57600;
constexpr unsigned kIdFileOpen = 57601;
constexpr unsigned kIdFileClose = 57602;
constexpr unsigned kIdFileSave = 57603;
constexpr unsigned kIdFileSaveAs = 57604;
constexpr unsigned kIdFilePageSetup = 57605;
constexpr unsigned kIdFilePrintSetup = 57606;
constexpr unsigned kIdFilePrint = 57607;
constexpr unsigned kIdFileSaveAll = 32899;

// Edit
constexpr unsigned kIdEditClear = 57632;
constexpr unsigned kIdEditCopy = 57634;
constexpr unsigned kIdEditCut = 57635;
constexpr unsigned kIdEditPaste = 57637;
constexpr unsigned kIdEditSelectAll = 57642;
constexpr unsigned kIdEditUndo = 57643;
constexpr unsigned kIdEditRedo = 57644;

// Window
constexpr unsigned kIdWindowNew = 57648;
constexpr unsigned kIdWindowArrange = 57649;
constexpr unsigned kIdWindowCascade = 57650;
constexpr unsigned kIdWindowTileHorz = 57651;
constexpr unsigned kIdWindowTileVert = 57652;
constexpr unsigned kIdWindowCloseAll = 32870;  // closes every picture window

// Application and help
constexpr unsigned kIdAppAbout = 57664;
constexpr unsigned kIdAppExit = 57665;
constexpr unsigned kIdHelpFinder = 57667;

// View
constexpr unsigned kIdViewToolBar = 59392;
constexpr unsigned kIdViewStatusBar = 59393;

// ---- the program's application object and main frame ----
namespace qzvelmora {
constexpr unsigned kCmdFileNew = kIdFileNew;
constexpr unsigned kCmdFileNewAlternate = 600;
constexpr unsigned kCmdOptions = 33125;
constexpr unsigned kCmdCameraSettings = 675;
constexpr unsigned kCmdRefresh = 668;
constexpr unsigned kCmdDownloadAll = 669;
constexpr unsigned kCmdAppAbout = 676;
constexpr unsigned kCmdHelpFinder = kIdHelpFinder;
constexpr unsigned kCmdCloseAllImages = kIdWindowCloseAll;
// The folder index's slide show, answered by the application while the
// index has no command of its own.
constexpr unsigned kCmdSlideShow = 32965;

// The main frame.
constexpr unsigned kCmdViewToolBar = kIdViewToolBar;
constexpr unsigned kCmdViewStatusBar = kIdViewStatusBar;
constexpr unsigned kCmdWindowCascade = kIdWindowCascade;
constexpr unsigned kCmdWindowTileVert = kIdWindowTileVert;
constexpr unsigned kCmdWindowNext = 61495;
constexpr unsigned kCmdWindowPrevious = 61496;
}  // namespace qzvelmora

// ---- the index windows ----
namespace QzIndexCmd {
inline constexpr unsigned kViewSmall = 601;
inline constexpr unsigned kViewLarge = 602;
inline constexpr unsigned kViewTable = 603;
inline constexpr unsigned kSortName = 604;
inline constexpr unsigned kSortSize = 605;
inline constexpr unsigned kSortDate = 606;
inline constexpr unsigned kSortType = 607;
inline constexpr unsigned kSelectAll = 32788;
inline constexpr unsigned kSelectNone = 32789;
inline constexpr unsigned kFindPictures = 32900;
inline constexpr unsigned kProperties = 651;
inline constexpr unsigned kSlideShow = qzvelmora::kCmdSlideShow;
inline constexpr unsigned kRenamePicture = 33211;
inline constexpr unsigned kBatchRename = 661;
inline constexpr unsigned kRotateLeft = 32890;
inline constexpr unsigned kRotateRight = 32889;
inline constexpr unsigned kRotate180 = 32888;
inline constexpr unsigned kConvert = 663;
inline constexpr unsigned kResize = 32887;
inline constexpr unsigned kSetWallpaper = 667;
inline constexpr unsigned kSendToCamera = 671;
inline constexpr unsigned kProtect = 673;
inline constexpr unsigned kUnprotect = 674;
inline constexpr unsigned kDelete = 660;
// The camera index: the selected pictures downloaded into a folder.
inline constexpr unsigned kDownload = 670;
// Media commands of both index views.
inline constexpr unsigned kPanorama = 664;
inline constexpr unsigned kVRMovie = 33569;
inline constexpr unsigned kCreateMovie = 33568;
inline constexpr unsigned kRecordSound = 33567;
inline constexpr unsigned kDeleteSound = 33571;
inline constexpr unsigned kPlaySound = 33565;
inline constexpr unsigned kMail = 32992;
}  // namespace QzIndexCmd

// ---- the drive tree ----
namespace QzTreeCmd {
// Open the folder last right-clicked, select it and open it, open the
// parent of the selected folder.
inline constexpr unsigned kOpenFolder = 658;
inline constexpr unsigned kOpenContextFolder = 33561;
inline constexpr unsigned kParentFolder = 691;
// The folder commands, acting on the folder last right-clicked.
inline constexpr unsigned kNewFolder = 650;
inline constexpr unsigned kDeleteFolder = 659;
inline constexpr unsigned kRenameFolder = 687;
// The label edit's own keys while a folder's label is being edited.
inline constexpr unsigned kEditSelectAll = 33555;
inline constexpr unsigned kEditCopy = 33556;
inline constexpr unsigned kEditPaste = 33557;
inline constexpr unsigned kEditCut = 33558;
inline constexpr unsigned kEditUndo = 33559;
}  // namespace QzTreeCmd

// ---- the picture windows ----
namespace QzImageCmd {
// The view.
inline constexpr unsigned kZoomIn = 32824;
inline constexpr unsigned kZoomOut = 32826;
inline constexpr unsigned kPlaySound = QzIndexCmd::kPlaySound;
inline constexpr unsigned kStopSound = 33566;
inline constexpr unsigned kRecordSound = QzIndexCmd::kRecordSound;
inline constexpr unsigned kDeleteSound = QzIndexCmd::kDeleteSound;
// The document.
inline constexpr unsigned kProperties = QzIndexCmd::kProperties;
inline constexpr unsigned kInvertColours = 32877;
inline constexpr unsigned kRepeatFilter = 33402;       // the last filter again; keeps its text
inline constexpr unsigned kRecentFilterFirst = 33410;  // the 1st .. 4th most recent
inline constexpr unsigned kRecentFilterLast = 33413;
}  // namespace QzImageCmd

// The picture filters, as the filter table registers them.
namespace QzFilterCmd {
inline constexpr unsigned kBrightness = 680;
inline constexpr unsigned kContrast = 681;
inline constexpr unsigned kColorBalance = 32852;
inline constexpr unsigned kBlur = 33405;
inline constexpr unsigned kSharpen = 33406;
inline constexpr unsigned kGamma = 32979;
inline constexpr unsigned kRotate90Left = 32889;
inline constexpr unsigned kRotate90Right = 32890;
inline constexpr unsigned kRotate180 = 32888;
inline constexpr unsigned kFlipHorizontal = 32837;
inline constexpr unsigned kFlipVertical = 32838;
inline constexpr unsigned kResize = 32887;
inline constexpr unsigned kModeBilevel = 33414;
inline constexpr unsigned kModeGray = 33417;
inline constexpr unsigned kModePaletteSystem = 33415;
inline constexpr unsigned kModePaletteCustom = 33416;
inline constexpr unsigned kModePaletteFixed16 = 33419;
inline constexpr unsigned kModeRGB = 33418;
inline constexpr unsigned kTemplate = 665;
inline constexpr unsigned kCrop = 33524;
inline constexpr unsigned kLensDistortion = 33429;
inline constexpr unsigned kOutline = 32816;
inline constexpr unsigned kAutoHighShadow = 685;
inline constexpr unsigned kSelectAll = QzIndexCmd::kSelectAll;
inline constexpr unsigned kDeselectAll = QzIndexCmd::kSelectNone;
inline constexpr unsigned kCopy = kIdEditCopy;
inline constexpr unsigned kCut = kIdEditCut;
inline constexpr unsigned kPaste = kIdEditPaste;
inline constexpr unsigned kSepia = 33562;
inline constexpr unsigned kEmboss = 32811;
}  // namespace QzFilterCmd

// The editing tools, as the tool manager registers them.
namespace QzToolCmd {
inline constexpr unsigned kSelectRectangle = 33421;
inline constexpr unsigned kSelectEllipse = 33422;
inline constexpr unsigned kSelectLasso = 33423;
inline constexpr unsigned kSelectPolygon = 33424;
inline constexpr unsigned kSelectWand = 33425;
inline constexpr unsigned kRotate = 33526;
inline constexpr unsigned kPan = 33552;
inline constexpr unsigned kText = 33551;
inline constexpr unsigned kRedEye = 33563;
}  // namespace QzToolCmd
