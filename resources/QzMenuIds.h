// The menus of the resource library that code asks for by number: each
// window kind's menu bar is its template's resource id; these are the
// context menus. A context menu's items are those of its first pop-up.
#pragma once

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
