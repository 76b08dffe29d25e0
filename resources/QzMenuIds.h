// The menus of the resource library that code asks for by number: each
// window kind's menu bar, and the context menus. A context menu's items are
// those of its first pop-up.
#pragma once

// The menu bars: each window kind's template resource names its menu bar
// (and its document string).
namespace qzvelmora {
constexpr unsigned kResMainFrame = 2;  // the main window alone: its title, tool bar and menus
constexpr unsigned kResImageTemplate = 3;
constexpr unsigned kResCameraIndexTemplate = 914;
constexpr unsigned kResFolderIndexTemplate = 610;
}  // namespace qzvelmora

// The folder index views.
constexpr unsigned kMenuFolderContextOne = 615;      // on a picture, one selected
constexpr unsigned kMenuFolderContextSeveral = 614;  // on a picture, several selected
constexpr unsigned kMenuFolderContextNone = 915;     // on no picture
// The camera index views.
constexpr unsigned kMenuCameraContextOne = 612;
constexpr unsigned kMenuCameraContextSeveral = 616;
constexpr unsigned kMenuCameraContextNone = 916;
// The picture window, on the picture.
constexpr unsigned kMenuImageContext = 948;
// The drive tree, on a folder.
constexpr unsigned kMenuDriveTreeContext = 611;
