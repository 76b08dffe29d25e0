// What the index windows hear besides their commands (whose ids are the
// resource module's, QzIndexCmd): the messages the option pages send the
// index views, and their context menus.
#pragma once

#include "resources/QzCommandIds.h"
#include "resources/QzMenuIds.h"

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
