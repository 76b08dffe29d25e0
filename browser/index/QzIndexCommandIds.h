// Command ids of the index windows: their view and sort modes, selection and
// file commands; and the messages the option pages send the index views.
#pragma once

#include "resources/QzMenuIds.h"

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
inline constexpr unsigned kSlideShow = 32965;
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
// Media commands of both index views.
inline constexpr unsigned kPanorama = 664;
inline constexpr unsigned kVRMovie = 33569;
inline constexpr unsigned kCreateMovie = 33568;
inline constexpr unsigned kRecordSound = 33567;
inline constexpr unsigned kDeleteSound = 33571;
inline constexpr unsigned kPlaySound = 33565;
inline constexpr unsigned kMail = 32992;
}  // namespace QzIndexCmd

namespace QzIndexMessage {
// The display options changed: the captions may read differently.
inline constexpr unsigned kDisplayChanged = 1274;
// The folder table's columns ("Disk Details") changed.
inline constexpr unsigned kDetailsChanged = 1275;
}  // namespace QzIndexMessage

// The context menus of the folder index views: several pictures selected,
// exactly one, and a click beside the pictures.
namespace QzIndexMenu {
inline constexpr int kSeveralPictures = kMenuFolderContextSeveral;
inline constexpr int kOnePicture = kMenuFolderContextOne;
inline constexpr int kNoPicture = kMenuFolderContextNone;
}  // namespace QzIndexMenu
