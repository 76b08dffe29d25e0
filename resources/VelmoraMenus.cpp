// The program's menus: one menu bar per window kind (the main window alone,
// the folder and camera index windows, the picture window), each a row of
// pop-ups. Items name commands by id; a text's "&" marks the mnemonic and
// what follows a tab is the key, which is also the command's accelerator.
// The status-bar prompt and tool tip stay in the command's own string.
#include "app/application/QzVelmoraIds.h"
#include "browser/camera/VelmoraCameraContactSheet.h"
#include "browser/camera/VelmoraCameraContactSheetDocument.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/tree/QzXDriveView.h"
#include "editing/filters/base/QzFilterCommandIds.h"
#include "editing/tools/fill/QzXToolRedEye.h"
#include "editing/tools/select/QzXToolSelectBoxes.h"
#include "editing/tools/select/QzXToolSelectPaths.h"
#include "editing/tools/text/QzXToolSimpleText.h"
#include "editing/tools/transform/QzXToolPan.h"
#include "editing/tools/transform/QzXToolRotate.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/windows/QzXImageView.h"
#include "platform/ui/QzCommandIds.h"
#include "resources/QzMenuIds.h"
#include "resources/QzMenuTable.h"

namespace {

using namespace qzvelmora;
// Builds a constant table that describes the menu bars and context menus, and hands it out through
// one exported function. Each entry names the menu it belongs to, so the tree is stored flat: a
// pop-up entry carries the id of another menu, and the entries listed under that id fill it. A
// menu can thus hang from several parents while being listed once, as the Camera, Window and Help
// menus do under the four bars. The constants below first gather command ids from the classes that
// define them, then the enum numbers the pop-ups and three helpers shape the entries.
constexpr unsigned kIdZoomIn = QzXImageView::kIdZoomIn;
constexpr unsigned kIdZoomOut = QzXImageView::kIdZoomOut;
// The four sound ids feed one Sound pop-up, which hangs both from the picture window's Tools menu
// and from its context menu. An item added for one of them therefore shows up in both.
constexpr unsigned kIdPlaySound = QzXImageView::kIdPlaySound;
constexpr unsigned kIdStopSound = QzXImageView::kIdStopSound;
constexpr unsigned kIdRecordSound = QzXImageView::kIdRecordSound;
constexpr unsigned kIdDeleteSound = QzXImageView::kIdDeleteSound;
// Downloading has two commands. This one goes into the context menus for one and for several
// camera pictures, while kCmdDownloadAll serves the Camera menu and the kMenuCameraNone context
// menu. Mixing them up would still compile, since the helpers take ids as plain unsigned numbers.
constexpr unsigned kCmdCameraDownload = VelmoraCameraContactSheetDocument::kCmdDownload;
// Offered for a single camera picture only; the menu for several has no sound item. It is a
// separate constant from kIdPlaySound, which belongs to the picture window's Sound menu, so each
// item must keep the id of its own window class.
constexpr unsigned kCmdCameraPlaySound = VelmoraCameraContactSheet::kCmdPlaySound;
// Sits among the QzFilterCmd items of the Adjust menu although its id comes from the image
// document class. Renumbering the filter commands does not move it along with them.
constexpr unsigned kIdInvertColours = QzXImageDocument::kIdInvertColours;
// Its item shows Ctrl+F, the key that Find Pictures shows in the index windows' File menu. The two
// can share the key because no menu bar holds both: the picture window's bar has the Image menu,
// the folder and camera bars have the index File menu. Putting both commands in one bar would make
// the key ambiguous.
constexpr unsigned kIdRepeatFilter = QzXImageDocument::kIdRepeatFilter;
// Start of the id run for the recent filters. The menu writes its entries as first + 0, first + 1
// and first + 2, and then kIdRecentFilterLast, so the run is unbroken only while last equals first
// + 3. If first were 500, the items would be 500, 501, 502 and 503, and an id less 500 would give
// the place in the list, 0 to 3.
constexpr unsigned kIdRecentFilterFirst = QzXImageDocument::kIdRecentFilterFirst;
// The fourth entry takes this id directly. Widening the range in QzXImageDocument adds no menu
// items by itself: with last at first + 5, the ids first + 3 and first + 4 would have no item
// until lines for them are put into the table.
constexpr unsigned kIdRecentFilterLast = QzXImageDocument::kIdRecentFilterLast;

// Pop-up menus; the menu bars are the window kinds' resource ids.
enum : unsigned {
    // Numbering starts at 40001 and each later name gets the next number, so kMenuIndexFile is
    // 40002 and the last one, kMenuImagePicture, is 40028. Inserting a name in the middle shifts
    // those after it, which the table absorbs because it uses the names throughout. The numbers
    // share one field with the ids of the menu bars and context menus, so none may equal such an
    // id, or the items of two menus would run together. A new name needs a pop-up entry to be
    // reached and items of its own to be filled.
    kMenuMainFile = 40001,
    kMenuIndexFile,
    kMenuImageFile,
    kMenuIndexEdit,
    kMenuImageEdit,
    kMenuMainView,
    kMenuIndexView,
    kMenuImageView,
    kMenuImage,
    kMenuImageMode,
    kMenuImageAdjust,
    kMenuImageEffects,
    kMenuImageRotate,
    kMenuImageRecentFilters,
    kMenuTools,
    kMenuImageTools,
    kMenuSound,
    kMenuCamera,
    kMenuWindow,
    kMenuHelp,
    kMenuFolderOne,
    kMenuFolderSeveral,
    kMenuFolderNone,
    kMenuCameraOne,
    kMenuCameraSeveral,
    kMenuCameraNone,
    kMenuDriveTree,
    kMenuImagePicture,
};

// Makes an entry that runs a command. One command id may appear in several menus with a different
// text each time: Properties shows Alt+Return in the File menus and no key in the context menus,
// yet all these items carry the same id. The helpers must stay constexpr, because kMenuItems is
// built from them at compile time.
constexpr QzMenuItem Cmd(unsigned menu, unsigned id, const char* text) {
    // The four values fill QzMenuItem by position. As the whole table goes through the three
    // helpers, a change in the order of the members has to be followed in them and not in the
    // list.
    return {menu, kQzMenuCommand, id, text};
}
// Makes a dividing line, which has no command: its id is 0 and its text is null, so code that
// walks the table must look at the kind before it touches the text. The separators of one menu are
// identical entries, and only their place between the items tells them apart. Moving a group of
// items therefore means moving its separator too; no menu here begins or ends with one.
constexpr QzMenuItem Sep(unsigned menu) { return {menu, kQzMenuSeparator, 0, nullptr}; }
// Makes an entry that opens another menu. Its id is a menu id and not a command:
// Pop(kResMainFrame, kMenuMainFile, "&File") gives the main window's bar an entry with id 40001,
// and the items whose own menu is 40001 are what it opens. The links must not form a circle, since
// a menu that led back to itself could not be expanded to an end.
constexpr QzMenuItem Pop(unsigned menu, unsigned id, const char* text) {
    // The kind alone tells this id from a command id, as both travel in the same field. With
    // kQzMenuCommand here, 40001 would be taken for a command.
    return {menu, kQzMenuPopup, id, text};
}

// Entries carry no position, so their order in this array is the only order the items of a menu
// have. The bars and context menus are the roots and appear only as parents; each context menu
// holds a single pop-up with the actual items. Mnemonics are worked out per menu, so one command
// can have different ones: the index View menu has "Sort by D&ate", but in the folder context menu
// A belongs to Select All, and the item there is "Sort by Dat&e". Context menu texts leave the key
// out.
constexpr QzMenuItem kMenuItems[] = {
    // ---- menu bars ----
    Pop(kResMainFrame, kMenuMainFile, "&File"),
    Pop(kResMainFrame, kMenuMainView, "&View"),
    Pop(kResMainFrame, kMenuTools, "&Tools"),
    Pop(kResMainFrame, kMenuCamera, "&Camera"),
    Pop(kResMainFrame, kMenuWindow, "&Window"),
    Pop(kResMainFrame, kMenuHelp, "&Help"),

    Pop(kResFolderIndexTemplate, kMenuIndexFile, "&File"),
    Pop(kResFolderIndexTemplate, kMenuIndexEdit, "&Edit"),
    Pop(kResFolderIndexTemplate, kMenuIndexView, "&View"),
    Pop(kResFolderIndexTemplate, kMenuTools, "&Tools"),
    Pop(kResFolderIndexTemplate, kMenuCamera, "&Camera"),
    Pop(kResFolderIndexTemplate, kMenuWindow, "&Window"),
    Pop(kResFolderIndexTemplate, kMenuHelp, "&Help"),

    Pop(kResCameraIndexTemplate, kMenuIndexFile, "&File"),
    Pop(kResCameraIndexTemplate, kMenuIndexEdit, "&Edit"),
    Pop(kResCameraIndexTemplate, kMenuIndexView, "&View"),
    Pop(kResCameraIndexTemplate, kMenuTools, "&Tools"),
    Pop(kResCameraIndexTemplate, kMenuCamera, "&Camera"),
    Pop(kResCameraIndexTemplate, kMenuWindow, "&Window"),
    Pop(kResCameraIndexTemplate, kMenuHelp, "&Help"),

    Pop(kResImageTemplate, kMenuImageFile, "&File"),
    Pop(kResImageTemplate, kMenuImageEdit, "&Edit"),
    Pop(kResImageTemplate, kMenuImageView, "&View"),
    Pop(kResImageTemplate, kMenuImage, "&Image"),
    Pop(kResImageTemplate, kMenuImageTools, "&Tools"),
    Pop(kResImageTemplate, kMenuCamera, "&Camera"),
    Pop(kResImageTemplate, kMenuWindow, "&Window"),
    Pop(kResImageTemplate, kMenuHelp, "&Help"),

    // ---- File ----
    Cmd(kMenuMainFile, kCmdFileNew, "&New Index Window\tCtrl+N"),
    Sep(kMenuMainFile),
    Cmd(kMenuMainFile, kIdFilePrintSetup, "P&rint Setup..."),
    Sep(kMenuMainFile),
    Cmd(kMenuMainFile, kIdFileRecentFirst, "Recent Fi&le"),
    Sep(kMenuMainFile),
    Cmd(kMenuMainFile, kIdAppExit, "E&xit"),

    Cmd(kMenuIndexFile, kCmdFileNew, "&New Index Window\tCtrl+N"),
    Cmd(kMenuIndexFile, kIdFileOpen, "&Open\tCtrl+O"),
    Cmd(kMenuIndexFile, kIdFileClose, "&Close"),
    Cmd(kMenuIndexFile, kIdFileSave, "&Save\tCtrl+S"),
    Sep(kMenuIndexFile),
    Cmd(kMenuIndexFile, QzIndexCmd::kFindPictures, "&Find Pictures...\tCtrl+F"),
    Cmd(kMenuIndexFile, QzIndexCmd::kRenamePicture, "&Rename...\tF2"),
    Cmd(kMenuIndexFile, QzIndexCmd::kBatchRename, "&Batch Rename..."),
    Cmd(kMenuIndexFile, QzIndexCmd::kConvert, "Con&vert..."),
    Cmd(kMenuIndexFile, QzIndexCmd::kSetWallpaper, "Set as &Wallpaper"),
    Cmd(kMenuIndexFile, QzIndexCmd::kSendToCamera, "Send &to Camera"),
    Sep(kMenuIndexFile),
    Cmd(kMenuIndexFile, QzIndexCmd::kProperties, "Propert&ies...\tAlt+Return"),
    Sep(kMenuIndexFile),
    Cmd(kMenuIndexFile, kIdFilePrintSetup, "Print Set&up..."),
    Sep(kMenuIndexFile),
    Cmd(kMenuIndexFile, kIdFileRecentFirst, "Recent Fi&le"),
    Sep(kMenuIndexFile),
    Cmd(kMenuIndexFile, kIdAppExit, "E&xit"),

    Cmd(kMenuImageFile, kCmdFileNew, "&New Index Window\tCtrl+N"),
    Cmd(kMenuImageFile, kIdFileClose, "&Close\tCtrl+W"),
    Cmd(kMenuImageFile, kIdFileSave, "&Save\tCtrl+S"),
    Cmd(kMenuImageFile, kIdFileSaveAs, "Save &As...\tCtrl+Shift+S"),
    Cmd(kMenuImageFile, kIdFileSaveAll, "Sa&ve All"),
    Sep(kMenuImageFile),
    Cmd(kMenuImageFile, kIdFilePrint, "&Print...\tCtrl+P"),
    Cmd(kMenuImageFile, kIdFilePrintSetup, "Print Set&up..."),
    Sep(kMenuImageFile),
    Cmd(kMenuImageFile, QzIndexCmd::kProperties, "Propert&ies...\tAlt+Return"),
    Sep(kMenuImageFile),
    Cmd(kMenuImageFile, kIdFileRecentFirst, "Recent Fi&le"),
    Sep(kMenuImageFile),
    Cmd(kMenuImageFile, kIdAppExit, "E&xit"),

    // ---- Edit ----
    Cmd(kMenuIndexEdit, QzIndexCmd::kSelectAll, "Select &All\tCtrl+A"),
    Cmd(kMenuIndexEdit, QzIndexCmd::kSelectNone, "Select &None"),
    Sep(kMenuIndexEdit),
    Cmd(kMenuIndexEdit, QzIndexCmd::kDelete, "&Delete\tDel"),
    Sep(kMenuIndexEdit),
    Cmd(kMenuIndexEdit, QzIndexCmd::kRotateLeft, "Rotate &Left"),
    Cmd(kMenuIndexEdit, QzIndexCmd::kRotateRight, "Rotate &Right"),
    Cmd(kMenuIndexEdit, QzIndexCmd::kRotate180, "Rotate &180"),
    Cmd(kMenuIndexEdit, QzIndexCmd::kResize, "Re&size..."),
    Sep(kMenuIndexEdit),
    Cmd(kMenuIndexEdit, QzIndexCmd::kProtect, "&Protect"),
    Cmd(kMenuIndexEdit, QzIndexCmd::kUnprotect, "&Unprotect"),

    Cmd(kMenuImageEdit, kIdEditUndo, "&Undo\tCtrl+Z"),
    Cmd(kMenuImageEdit, kIdEditRedo, "&Redo\tCtrl+Y"),
    Sep(kMenuImageEdit),
    Cmd(kMenuImageEdit, kIdEditCut, "Cu&t\tCtrl+X"),
    Cmd(kMenuImageEdit, kIdEditCopy, "&Copy\tCtrl+C"),
    Cmd(kMenuImageEdit, kIdEditPaste, "&Paste\tCtrl+V"),
    Cmd(kMenuImageEdit, kIdEditClear, "C&lear\tDel"),
    Sep(kMenuImageEdit),
    Cmd(kMenuImageEdit, QzIndexCmd::kSelectAll, "Select &All\tCtrl+A"),
    Cmd(kMenuImageEdit, QzIndexCmd::kSelectNone, "Select &None"),

    // ---- View ----
    Cmd(kMenuMainView, kCmdViewToolBar, "&Tool Bar"),
    Cmd(kMenuMainView, kCmdViewStatusBar, "&Status Bar"),
    Sep(kMenuMainView),
    Cmd(kMenuMainView, kCmdRefresh, "&Refresh\tF5"),

    Cmd(kMenuIndexView, QzIndexCmd::kViewSmall, "S&mall Thumbnails"),
    Cmd(kMenuIndexView, QzIndexCmd::kViewLarge, "&Large Thumbnails"),
    Cmd(kMenuIndexView, QzIndexCmd::kViewTable, "&Details"),
    Sep(kMenuIndexView),
    Cmd(kMenuIndexView, QzIndexCmd::kSortName, "Sort by &Name"),
    Cmd(kMenuIndexView, QzIndexCmd::kSortSize, "Sort by Si&ze"),
    Cmd(kMenuIndexView, QzIndexCmd::kSortDate, "Sort by D&ate"),
    Cmd(kMenuIndexView, QzIndexCmd::kSortType, "Sort by T&ype"),
    Sep(kMenuIndexView),
    Cmd(kMenuIndexView, QzIndexCmd::kSlideShow, "Slide S&how"),
    Sep(kMenuIndexView),
    Cmd(kMenuIndexView, kCmdViewToolBar, "&Tool Bar"),
    Cmd(kMenuIndexView, kCmdViewStatusBar, "&Status Bar"),
    Sep(kMenuIndexView),
    Cmd(kMenuIndexView, kCmdRefresh, "&Refresh\tF5"),

    Cmd(kMenuImageView, kIdZoomIn, "Zoom &In\tCtrl++"),
    Cmd(kMenuImageView, kIdZoomOut, "Zoom &Out\tCtrl+-"),
    Sep(kMenuImageView),
    Cmd(kMenuImageView, kCmdViewToolBar, "&Tool Bar"),
    Cmd(kMenuImageView, kCmdViewStatusBar, "&Status Bar"),

    // ---- Image: the filters ----
    Cmd(kMenuImage, kIdRepeatFilter, "&Repeat Filter\tCtrl+F"),
    Pop(kMenuImage, kMenuImageRecentFilters, "Recent F&ilters"),
    Sep(kMenuImage),
    Pop(kMenuImage, kMenuImageAdjust, "&Adjust"),
    Pop(kMenuImage, kMenuImageEffects, "&Effects"),
    Pop(kMenuImage, kMenuImageRotate, "Rotate and &Flip"),
    Sep(kMenuImage),
    Cmd(kMenuImage, QzFilterCmd::kResize, "Re&size..."),
    Cmd(kMenuImage, QzFilterCmd::kCrop, "&Crop"),
    Cmd(kMenuImage, QzFilterCmd::kTemplate, "&Template..."),
    Sep(kMenuImage),
    Pop(kMenuImage, kMenuImageMode, "&Mode"),

    Cmd(kMenuImageAdjust, QzFilterCmd::kBrightness, "&Brightness..."),
    Cmd(kMenuImageAdjust, QzFilterCmd::kContrast, "C&ontrast..."),
    Cmd(kMenuImageAdjust, QzFilterCmd::kColorBalance, "&Colour Balance..."),
    Cmd(kMenuImageAdjust, QzFilterCmd::kGamma, "&Gamma..."),
    Cmd(kMenuImageAdjust, QzFilterCmd::kAutoHighShadow, "&Auto Highlight and Shadow"),
    Sep(kMenuImageAdjust),
    Cmd(kMenuImageAdjust, kIdInvertColours, "&Invert Colours"),
    Cmd(kMenuImageAdjust, QzFilterCmd::kSepia, "&Sepia"),

    Cmd(kMenuImageEffects, QzFilterCmd::kBlur, "B&lur..."),
    Cmd(kMenuImageEffects, QzFilterCmd::kSharpen, "&Sharpen..."),
    Cmd(kMenuImageEffects, QzFilterCmd::kEmboss, "&Emboss..."),
    Cmd(kMenuImageEffects, QzFilterCmd::kOutline, "&Outline..."),
    Cmd(kMenuImageEffects, QzFilterCmd::kLensDistortion, "Lens &Distortion"),

    Cmd(kMenuImageRotate, QzFilterCmd::kRotate90Left, "Rotate 90° &Left"),
    Cmd(kMenuImageRotate, QzFilterCmd::kRotate90Right, "Rotate 90° &Right"),
    Cmd(kMenuImageRotate, QzFilterCmd::kRotate180, "Rotate &180°"),
    Sep(kMenuImageRotate),
    Cmd(kMenuImageRotate, QzFilterCmd::kFlipHorizontal, "Flip &Horizontal"),
    Cmd(kMenuImageRotate, QzFilterCmd::kFlipVertical, "Flip &Vertical"),

    Cmd(kMenuImageMode, QzFilterCmd::kModeBilevel, "&Black and White"),
    Cmd(kMenuImageMode, QzFilterCmd::kModeGray, "&Grey Scale"),
    Cmd(kMenuImageMode, QzFilterCmd::kModePaletteSystem, "&System Palette"),
    Cmd(kMenuImageMode, QzFilterCmd::kModePaletteCustom, "&Optimised Palette"),
    Cmd(kMenuImageMode, QzFilterCmd::kModePaletteFixed16, "&16 Colours"),
    Cmd(kMenuImageMode, QzFilterCmd::kModeRGB, "&Full Colour"),

    // The update handlers put the filters' names in.
    Cmd(kMenuImageRecentFilters, kIdRecentFilterFirst + 0, "&1"),
    Cmd(kMenuImageRecentFilters, kIdRecentFilterFirst + 1, "&2"),
    Cmd(kMenuImageRecentFilters, kIdRecentFilterFirst + 2, "&3"),
    Cmd(kMenuImageRecentFilters, kIdRecentFilterLast, "&4"),

    // ---- Tools ----
    // The editing tools, in the tool manager's order.
    Cmd(kMenuImageTools, QzXToolSelectRectangle::kCommand, "&Rectangle Selection"),
    Cmd(kMenuImageTools, QzXToolSelectEllipse::kCommand, "&Ellipse Selection"),
    Cmd(kMenuImageTools, QzXToolSelectLasso::kCommand, "&Free-hand Selection"),
    Cmd(kMenuImageTools, QzXToolSelectPolygon::kCommand, "Pol&ygon Selection"),
    Cmd(kMenuImageTools, QzXToolSelectWand::kCommand, "Magic &Wand"),
    Cmd(kMenuImageTools, QzXToolRotate::kCommand, "Free Ro&tate"),
    Cmd(kMenuImageTools, QzXToolPan::kCommand, "&Pan"),
    Cmd(kMenuImageTools, QzXToolSimpleText::kCommand, "Te&xt..."),
    Cmd(kMenuImageTools, QzXToolRedEye::kCommand, "Red-eye Re&moval"),
    Sep(kMenuImageTools),
    Pop(kMenuImageTools, kMenuSound, "&Sound"),
    Sep(kMenuImageTools),
    Cmd(kMenuImageTools, kCmdSlideShow, "Slide S&how"),
    Cmd(kMenuImageTools, kCmdOptions, "&Options..."),

    Cmd(kMenuTools, kCmdSlideShow, "Slide S&how"),
    Cmd(kMenuTools, kCmdOptions, "&Options..."),

    Cmd(kMenuSound, kIdPlaySound, "&Play"),
    Cmd(kMenuSound, kIdStopSound, "&Stop"),
    Cmd(kMenuSound, kIdRecordSound, "&Record..."),
    Cmd(kMenuSound, kIdDeleteSound, "&Delete"),

    // ---- Camera ----
    Cmd(kMenuCamera, kCmdDownloadAll, "&Download All Pictures"),
    Cmd(kMenuCamera, kCmdCameraSettings, "Camera &Settings..."),

    // ---- Window ----
    Cmd(kMenuWindow, kIdWindowNew, "&New Window"),
    Cmd(kMenuWindow, kCmdWindowCascade, "&Cascade"),
    Cmd(kMenuWindow, kCmdWindowTileVert, "&Tile"),
    Sep(kMenuWindow),
    Cmd(kMenuWindow, kCmdWindowNext, "Ne&xt Window\tCtrl+F6"),
    Cmd(kMenuWindow, kCmdWindowPrevious, "&Previous Window\tCtrl+Shift+F6"),
    Sep(kMenuWindow),
    Cmd(kMenuWindow, kCmdCloseAllImages, "Close &All Pictures"),

    // ---- context menus of the index views ----
    Pop(kMenuFolderContextOne, kMenuFolderOne, "Picture"),
    Cmd(kMenuFolderOne, kIdFileOpen, "&Open"),
    Cmd(kMenuFolderOne, QzIndexCmd::kProperties, "Propert&ies..."),
    Cmd(kMenuFolderOne, QzIndexCmd::kSlideShow, "Slide &Show"),
    Sep(kMenuFolderOne),
    Cmd(kMenuFolderOne, QzIndexCmd::kRotateLeft, "Rotate 90 &Left"),
    Cmd(kMenuFolderOne, QzIndexCmd::kRotateRight, "Rotate 90 &Right"),
    Cmd(kMenuFolderOne, QzIndexCmd::kRotate180, "Rotate &180"),
    Cmd(kMenuFolderOne, QzIndexCmd::kConvert, "&Convert..."),
    Cmd(kMenuFolderOne, QzIndexCmd::kResize, "Resi&ze..."),
    Sep(kMenuFolderOne),
    Cmd(kMenuFolderOne, QzIndexCmd::kRenamePicture, "Re&name..."),
    Cmd(kMenuFolderOne, QzIndexCmd::kBatchRename, "Rename &All..."),
    Cmd(kMenuFolderOne, QzIndexCmd::kDelete, "&Delete"),
    Sep(kMenuFolderOne),
    Cmd(kMenuFolderOne, QzIndexCmd::kSetWallpaper, "Set as &Wallpaper"),
    Cmd(kMenuFolderOne, QzIndexCmd::kSendToCamera, "Send to Ca&mera"),

    Pop(kMenuFolderContextSeveral, kMenuFolderSeveral, "Pictures"),
    Cmd(kMenuFolderSeveral, kIdFileOpen, "&Open"),
    Cmd(kMenuFolderSeveral, QzIndexCmd::kSlideShow, "Slide &Show"),
    Sep(kMenuFolderSeveral),
    Cmd(kMenuFolderSeveral, QzIndexCmd::kRotateLeft, "Rotate 90 &Left"),
    Cmd(kMenuFolderSeveral, QzIndexCmd::kRotateRight, "Rotate 90 &Right"),
    Cmd(kMenuFolderSeveral, QzIndexCmd::kRotate180, "Rotate &180"),
    Cmd(kMenuFolderSeveral, QzIndexCmd::kConvert, "&Convert..."),
    Cmd(kMenuFolderSeveral, QzIndexCmd::kResize, "Resi&ze..."),
    Sep(kMenuFolderSeveral),
    Cmd(kMenuFolderSeveral, QzIndexCmd::kBatchRename, "Rename &All..."),
    Cmd(kMenuFolderSeveral, QzIndexCmd::kDelete, "&Delete"),
    Sep(kMenuFolderSeveral),
    Cmd(kMenuFolderSeveral, QzIndexCmd::kSendToCamera, "Send to Ca&mera"),

    Pop(kMenuFolderContextNone, kMenuFolderNone, "Index"),
    Cmd(kMenuFolderNone, QzIndexCmd::kViewLarge, "&Large Thumbnails"),
    Cmd(kMenuFolderNone, QzIndexCmd::kViewSmall, "S&mall Thumbnails"),
    Cmd(kMenuFolderNone, QzIndexCmd::kViewTable, "&Details"),
    Sep(kMenuFolderNone),
    Cmd(kMenuFolderNone, QzIndexCmd::kSortName, "Sort by &Name"),
    Cmd(kMenuFolderNone, QzIndexCmd::kSortSize, "Sort by Si&ze"),
    Cmd(kMenuFolderNone, QzIndexCmd::kSortDate, "Sort by Dat&e"),
    Cmd(kMenuFolderNone, QzIndexCmd::kSortType, "Sort by &Type"),
    Sep(kMenuFolderNone),
    Cmd(kMenuFolderNone, QzIndexCmd::kSelectAll, "Select &All"),
    Cmd(kMenuFolderNone, QzIndexCmd::kFindPictures, "&Find Pictures..."),
    Cmd(kMenuFolderNone, QzIndexCmd::kSlideShow, "Slide &Show"),
    Sep(kMenuFolderNone),
    Cmd(kMenuFolderNone, kCmdRefresh, "&Refresh"),

    // Camera pictures are downloaded before anything else is done with
    // them, so the camera menus offer the download next to Open.
    Pop(kMenuCameraContextOne, kMenuCameraOne, "Picture"),
    Cmd(kMenuCameraOne, kIdFileOpen, "&Open"),
    Cmd(kMenuCameraOne, kCmdCameraDownload, "&Download..."),
    Cmd(kMenuCameraOne, kCmdCameraPlaySound, "Play &Sound"),
    Sep(kMenuCameraOne),
    Cmd(kMenuCameraOne, QzIndexCmd::kProtect, "&Protect"),
    Cmd(kMenuCameraOne, QzIndexCmd::kUnprotect, "&Unprotect"),
    Cmd(kMenuCameraOne, QzIndexCmd::kDelete, "De&lete"),
    Sep(kMenuCameraOne),
    Cmd(kMenuCameraOne, QzIndexCmd::kProperties, "Propert&ies..."),

    Pop(kMenuCameraContextSeveral, kMenuCameraSeveral, "Pictures"),
    Cmd(kMenuCameraSeveral, kIdFileOpen, "&Open"),
    Cmd(kMenuCameraSeveral, kCmdCameraDownload, "&Download..."),
    Sep(kMenuCameraSeveral),
    Cmd(kMenuCameraSeveral, QzIndexCmd::kProtect, "&Protect"),
    Cmd(kMenuCameraSeveral, QzIndexCmd::kUnprotect, "&Unprotect"),
    Cmd(kMenuCameraSeveral, QzIndexCmd::kDelete, "De&lete"),

    Pop(kMenuCameraContextNone, kMenuCameraNone, "Index"),
    Cmd(kMenuCameraNone, QzIndexCmd::kViewSmall, "S&mall Thumbnails"),
    Cmd(kMenuCameraNone, QzIndexCmd::kViewLarge, "&Large Thumbnails"),
    Cmd(kMenuCameraNone, QzIndexCmd::kViewTable, "&Details"),
    Sep(kMenuCameraNone),
    Cmd(kMenuCameraNone, QzIndexCmd::kSelectAll, "&Select All"),
    Cmd(kMenuCameraNone, kCmdDownloadAll, "Download &All Pictures"),
    Cmd(kMenuCameraNone, kCmdRefresh, "&Refresh"),

    // ---- context menu of the picture window ----
    Pop(kMenuImageContext, kMenuImagePicture, "Picture"),
    Cmd(kMenuImagePicture, kIdZoomIn, "Zoom &In"),
    Cmd(kMenuImagePicture, kIdZoomOut, "Zoom &Out"),
    Sep(kMenuImagePicture),
    Cmd(kMenuImagePicture, kIdEditCut, "Cu&t"),
    Cmd(kMenuImagePicture, kIdEditCopy, "&Copy"),
    Cmd(kMenuImagePicture, kIdEditPaste, "&Paste"),
    Cmd(kMenuImagePicture, QzFilterCmd::kCrop, "C&rop"),
    Sep(kMenuImagePicture),
    Cmd(kMenuImagePicture, QzIndexCmd::kSelectAll, "Select &All"),
    Cmd(kMenuImagePicture, QzIndexCmd::kSelectNone, "Select &None"),
    Sep(kMenuImagePicture),
    Pop(kMenuImagePicture, kMenuSound, "&Sound"),
    Sep(kMenuImagePicture),
    Cmd(kMenuImagePicture, kIdFilePrint, "&Print..."),
    Cmd(kMenuImagePicture, QzIndexCmd::kProperties, "Propert&ies..."),

    // ---- context menu of the drive tree ----
    Pop(kMenuDriveTreeContext, kMenuDriveTree, "Folder"),
    Cmd(kMenuDriveTree, QzXDriveView::kCmdOpenContextFolder, "&Open"),
    Cmd(kMenuDriveTree, QzXDriveView::kCmdParentFolder, "&Up One Level"),
    Sep(kMenuDriveTree),
    Cmd(kMenuDriveTree, QzXDriveView::kCmdNewFolder, "&New Folder"),
    Cmd(kMenuDriveTree, QzXDriveView::kCmdRenameFolder, "Rena&me"),
    Cmd(kMenuDriveTree, QzXDriveView::kCmdDeleteFolder, "&Delete"),
    Sep(kMenuDriveTree),
    Cmd(kMenuDriveTree, QzIndexCmd::kFindPictures, "&Find Pictures..."),

    // ---- Help ----
    Cmd(kMenuHelp, kCmdHelpFinder, "&Help Topics\tF1"),
    Sep(kMenuHelp),
    Cmd(kMenuHelp, kCmdAppAbout, "&About Velmora Pixenta..."),
};

// The count is the size of the array in bytes divided by that of one entry, so it follows the list
// when lines are added or removed: 240 bytes of 24-byte entries would give 10. This works because
// kMenuItems is still an array here. The pointer stored beside the count no longer knows the
// length, and the list has no end marker, so a reader must stop at the count.
constexpr QzMenuTable kMenuTable = {kQzMenuTableVersion, sizeof(kMenuItems) / sizeof(kMenuItems[0]),
                                    kMenuItems};

}  // namespace

// The only way out for the table, since everything above is in an unnamed namespace. C linkage
// keeps the symbol's name plain, so it can be looked up by the exact text QzMenuTableOf, and
// default visibility keeps it exported even when the build hides symbols. Renaming it would break
// a lookup by name without a compile error.
extern "C" __attribute__((visibility("default"))) const QzMenuTable* QzMenuTableOf() {
    // Points at constant static data, so each call gives the same address, never null, and the
    // caller has nothing to free. The pointer and the texts reached through it hold only while the
    // module that contains them stays loaded.
    return &kMenuTable;
}
