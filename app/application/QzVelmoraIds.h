// The numbers the program's shell is built from: document kinds and their
// template resources, command ids, timers, private messages, string ids and
// the names of the profile values it keeps.
#pragma once

#include <cstdint>

namespace qzvelmora {

// Document kinds of the three templates.
constexpr uint32_t kKindImage = 0x10000;
constexpr uint32_t kKindCameraIndex = 0x20000;
constexpr uint32_t kKindFolderIndex = 0x100000;

// Template resources (they name each template's document string).
constexpr unsigned kResImageTemplate = 3;
constexpr unsigned kResCameraIndexTemplate = 914;
constexpr unsigned kResFolderIndexTemplate = 610;
// The main frame's resource: its title, tool bar and bitmap.
constexpr unsigned kResMainFrame = 2;

// Commands of the application object.
constexpr unsigned kCmdFileNew = 57600;
constexpr unsigned kCmdFileNewAlternate = 600;
constexpr unsigned kCmdOptions = 33125;
constexpr unsigned kCmdCameraSettings = 675;
constexpr unsigned kCmdRefresh = 668;
constexpr unsigned kCmdDownloadAll = 669;
constexpr unsigned kCmdAppAbout = 676;
constexpr unsigned kCmdHelpFinder = 57667;
constexpr unsigned kCmdCloseAllImages = 32870;
// The folder index's slide show, answered by the application while the
// index has no command of its own.
constexpr unsigned kCmdSlideShow = 32965;

// Commands of the main frame.
constexpr unsigned kCmdViewToolBar = 59392;
constexpr unsigned kCmdViewStatusBar = 59393;
constexpr unsigned kCmdWindowCascade = 57650;
constexpr unsigned kCmdWindowTileVert = 57652;
constexpr unsigned kCmdWindowNext = 61495;
constexpr unsigned kCmdWindowPrevious = 61496;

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
