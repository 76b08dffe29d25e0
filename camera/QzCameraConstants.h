#pragma once
// Every number the camera object fixes, in one place: its own result codes
// (kept apart from the camera library's, which it passes on), the port and
// speed codes of the configuration, the maker's prefix and model table, retry
// counts and waits.

#include <array>
#include <cstdint>

namespace qzcam {

// The object's own result codes. The library's codes (1..21, 255) are passed
// on as the library gave them; some numbers mean one thing from the object
// and another from the library (5, 255), so the object never runs its own
// answers through the error filter and tells callers whose answer it was.
inline constexpr int kOk = 0;
inline constexpr int kOutOfMemory = 2;
inline constexpr int kThumbnailNotStored = 3;
inline constexpr int kNotForThisModel = 4;
inline constexpr int kNoRoomForUpload = 5;
inline constexpr int kNotConnected = 6;
inline constexpr int kUploadUnreadable = 7;
inline constexpr int kUploadNotAcknowledged = 12;  // the library's 8 on an upload
// The picture at the index is not the one the caller named: somebody erased
// or added pictures since the caller counted. Nothing was done.
inline constexpr int kPictureChanged = 249;
inline constexpr int kNoMemoryCard = 251;
inline constexpr int kBatteryLow = 252;
inline constexpr int kNotMakersCamera = 253;
inline constexpr int kBusy = 254;
inline constexpr int kNamesUnsupported = 255;

// The last-error word after an upload whose file could not be read.
inline constexpr int kUploadReadLastError = 3;

// Library codes the object looks at.
inline constexpr int kLibFailed = -1;  // a get export's failure value
inline constexpr int kLibBusy = 254;   // another holder of the library is inside it
inline constexpr int kLibSendFailed = 8;
inline constexpr int kLibNoValidAnswer = 10;
inline constexpr int kLibNoAnswer = 12;
inline constexpr int kLibEmptyAnswer = 15;
inline constexpr int kLibCancelled = 19;
// Library answers after which the camera is taken as gone: it stopped
// answering (10, 12), or its line went away under it, as when a USB serial
// adapter is pulled: the port could not be found or opened again (3, 11),
// closing it or opening the USB camera failed (7), a control byte could not
// be written (20) or a USB transfer failed (21).
inline constexpr std::array<int, 9> kDisconnectingCodes = {3, 4, 6, 7, 10, 11, 12, 20, 21};

// Port codes of the configuration ("Com Port") and the library's ports.
inline constexpr int kPortAutomatic = 0;
inline constexpr int kPortFirstSerial = 1;
inline constexpr int kPortLastSerial = 4;
// Serial ports the library maps to devices (the configuration uses 1..4).
inline constexpr int kPortLastMapped = 9;
inline constexpr int kPortUsb = 7;
inline constexpr int kLibPortSearch = 0;
inline constexpr int kLibPortUsb = 160;

// Speed codes of the configuration ("Baud Rate"): 0 automatic, 1..6 the
// library's speed indexes.
inline constexpr int kSpeedAutomatic = 0;
inline constexpr int kSpeedFirstTry = 2;  // every automatic connect opens at this speed
// After the first session works, the fastest of these that works is kept.
inline constexpr std::array<int, 5> kSpeedFallback = {5, 4, 3, 2, 1};
inline constexpr int kSpeedLongWait = 4;  // from this code on the camera needs the long wait
inline constexpr int kSpeedForMinusOne = 2;
inline constexpr int kSpeedForOther = 6;
inline constexpr int kSpeedHighest = 6;

// Waits, in ms.
inline constexpr int kWaitBeforeFastSession = 5000;
inline constexpr int kWaitBeforeSessionConnected = 2000;
inline constexpr int kWaitBeforeSessionFirst = 1000;
inline constexpr int kWaitBeforeReconnect = 2000;
inline constexpr int kWaitAfterFailedCall = 100;
inline constexpr int kWaitAfterNameFailure = 1000;

// Retry counts (calls in all).
inline constexpr int kTriesLong = 101;
inline constexpr int kTriesSize = 3;
inline constexpr int kTriesAudio = 4;
inline constexpr int kTriesTransfer = 3;
inline constexpr int kReconnectTries = 6;  // after a cancel: one and five more
inline constexpr int kSelectFolderTries = 10;

// The clock check: a camera clock this far off is set again.
inline constexpr int64_t kClockTolerance = 86400;

// Battery statuses that count as low.
inline constexpr int kBatteryLowFirst = 1;
inline constexpr int kBatteryLowLast = 5;
// Memory information status words.
inline constexpr uint32_t kMemoryNoCard = 0;
inline constexpr uint32_t kMemoryBlocksUpload = 2;

// An upload needs half as much again as the file's size free in the camera.
inline constexpr uint64_t UploadRoomNeeded(uint64_t size) { return size + size / 2; }

// The maker's prefix of the camera's maker text. Placeholder until the real
// text is confirmed; the simulator answers a text that begins with it.
inline constexpr char kMakerPrefix[] = "VELMOR";
inline constexpr int kMakerPrefixLength = 6;
static_assert(sizeof kMakerPrefix == kMakerPrefixLength + 1);

// Model classes: what a camera can do (QzXVelmoraCamera.h lists what depends
// on each).
inline constexpr int kClassUnknown = 0;
inline constexpr int kClassFirst = 2;
inline constexpr int kClassLast = 13;
inline constexpr int kClassLcdSettings = 2;     // LCD date format and power-down
inline constexpr int kClassFileNames = 3;       // picture file names, uploads
inline constexpr int kClassKeepsMinusOne = 5;   // -1 stays; no uploads; reconnect on cancel
inline constexpr int kClassMakerReadFails = 6;  // a failing maker read counts as the maker's
inline constexpr int kClassReconnectOnCancel = 8;
inline constexpr int kClassFolders = 9;
inline constexpr int kClassNoUpload = 12;
inline constexpr int kClassSound = 13;

// The maker's model codes: the leading characters of the camera type text
// and the class they give. Placeholders until the maker's list is confirmed;
// no code is the beginning of another, so the order does not matter.
struct ModelCode {
    const char* code;
    int modelClass;
};
inline constexpr std::array<ModelCode, 12> kModelCodes = {{
    {"VDC-20", 2},
    {"VDC-30", 3},
    {"VDC-40", 4},
    {"VDC-50", 5},
    {"VDC-60", 6},
    {"VDC-70", 7},
    {"VDC-80", 8},
    {"VDC-90", 9},
    {"VDC-A0", 10},
    {"VDC-B0", 11},
    {"VDC-C0", 12},
    {"VDC-D0", 13},
}};

}  // namespace qzcam
