// The numbers the program's shell is built from: document kinds, timers,
// private messages and the names of the profile values it keeps.
#pragma once

#include <cstdint>

#include "resources/QzCommandIds.h"
#include "resources/QzMenuIds.h"

namespace qzvelmora {

// Document kinds of the three templates.
constexpr uint32_t kKindImage = 0x10000;
constexpr uint32_t kKindCameraIndex = 0x20000;
constexpr uint32_t kKindFolderIndex = 0x100000;

// The main frame's private messages and its timer.
constexpr unsigned kMsgCameraPortChanged = 1276;
constexpr unsigned kMsgCameraTreeRefresh = 1281;
constexpr int kTimerCameraGuard = 1244;
constexpr int kCameraGuardMs = 6000;

// The magic wand's tool kind.
constexpr uint32_t kToolMagicWand = 0x20004;

// Profile sections and values.
constexpr char kSectionSettings[] = "Settings";
constexpr char kSectionConfiguration[] = "Configuration";
constexpr char kValueSplitInfo[] = "SplitInfo";
constexpr char kValueIndexPos[] = "IndexPos";
// Read as "Toolbar", written as "ToolBar": the store does not tell them apart.
constexpr char kValueToolBarRead[] = "Toolbar";
constexpr char kValueToolBarWritten[] = "ToolBar";
constexpr char kValueStatusBar[] = "Status Bar";

// The company part of the settings key.
constexpr char kRegistryCompany[] = "Velmora Japan";

}  // namespace qzvelmora
