// The numbers of the standard commands. Menus, accelerators and tool bars
// name a command by its number, the program's own commands included, so the
// numbers stay exactly as the resource library gives them. A command's
// string of the same number reads "prompt\ntip": the status-bar prompt and
// the tool tip.
#pragma once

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
constexpr unsigned kIdFileRecentFirst = 57616;  // the recent-file entries, 16 at most
constexpr unsigned kIdFileRecentLast = 57631;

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

// Application and help
constexpr unsigned kIdAppAbout = 57664;
constexpr unsigned kIdAppExit = 57665;
constexpr unsigned kIdHelpFinder = 57667;

// View
constexpr unsigned kIdViewToolBar = 59392;
constexpr unsigned kIdViewStatusBar = 59393;
