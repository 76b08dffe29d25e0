#pragma once
// Every number the camera protocol fixes, in one place: result codes, session
// states, port numbers, packet bytes, control bytes, registers and their ranges,
// the speed table, time-outs and try counts, and the USB device rules.

#include <array>
#include <cstdint>

namespace dravlink {

// Result codes: the library's last error (Cam_error).
inline constexpr int kOk = 0;
inline constexpr int kErrTooBig = 1;
inline constexpr int kErrBadArgument = 2;
inline constexpr int kErrNoCamera = 3;
inline constexpr int kErrFileWrite = 5;
inline constexpr int kErrNotConnected = 6;  // the camera object's own; recording it keeps the state
inline constexpr int kErrPortClose = 7;
inline constexpr int kErrSendFailed = 8;
inline constexpr int kErrNoValidAnswer = 10;
inline constexpr int kErrPortSetup = 11;
inline constexpr int kErrNoAnswer = 12;
inline constexpr int kErrUnexpected = 13;
inline constexpr int kErrRefused = 14;      // the camera answered 0x15 to a set register
inline constexpr int kErrRefusedBusy = 15;  // 0x11 to a set register, a failed read, an empty read
inline constexpr int kErrMalformed = 16;
inline constexpr int kErrEmpty = 18;
inline constexpr int kErrCancelled = 19;
inline constexpr int kErrCameraGone = 20;
inline constexpr int kErrUsb = 21;
inline constexpr int kErrLibrary = 255;

// A get or block read that met a reconnect asks its command to start again from
// its select; nothing is recorded for it.
inline constexpr int kRestart = -2;

// Session states.
inline constexpr int kStateClosed = 0;
inline constexpr int kStateReady = 1;
inline constexpr int kStateGone = 2;
inline constexpr int kStateError = 3;
inline constexpr int kStateBusy = 4;
inline constexpr int kStateBusyPolled = 5;  // accepted like 4 after its poll; nothing enters it

// Port numbers.
inline constexpr int kNoPort = -1;
inline constexpr int kPortSearch = 0;
inline constexpr int kFirstSerialPort = 1;
inline constexpr int kLastSerialPort = 9;
inline constexpr int kLastSearchedPort = 4;  // Cam_set_port takes and searches 1..4
inline constexpr int kUsbPort = 160;

// Port layer results.
inline constexpr int kPortDone = 1;
inline constexpr int kPortFailed = -1;
inline constexpr int kUsbFailed = -2;

// Flow control types of ComSetFlow.
inline constexpr int kFlowHardware = 0;
inline constexpr int kFlowXonXoff = 1;
inline constexpr int kFlowNone = 2;

// Packets: type, letter or sequence, 16-bit length, payload, 16-bit sum.
inline constexpr uint8_t kTypeCommand = 0x1B;
inline constexpr uint8_t kTypeDataMore = 0x02;
inline constexpr uint8_t kTypeDataLast = 0x03;
inline constexpr uint8_t kLetterCommand = 0x43;
inline constexpr uint8_t kLetterSpeed = 0x53;
inline constexpr uint16_t kNoSum = 0xFFFF;
inline constexpr int kHeaderBytes = 4;
inline constexpr int kPacketOverhead = 6;
inline constexpr int kValueAnswerBytes = 10;  // a get-register answer: 4-byte value

// Subcommands: the first payload byte of a command packet.
inline constexpr uint8_t kSubSetRegister = 0x00;
inline constexpr uint8_t kSubGetRegister = 0x01;
inline constexpr uint8_t kSubAction = 0x02;
inline constexpr uint8_t kSubWriteSmall = 0x03;
inline constexpr uint8_t kSubReadSmall = 0x04;
inline constexpr uint8_t kSubWriteLarge = 0x05;
inline constexpr uint8_t kSubReadLarge = 0x06;

// Control bytes.
inline constexpr uint8_t kCtlProbe = 0x00;
inline constexpr uint8_t kCtlAwake = 0x15;  // from the camera: awake, or not acknowledged
inline constexpr uint8_t kCtlNak = 0x15;
inline constexpr uint8_t kCtlAck = 0x06;
inline constexpr uint8_t kCtlCan = 0x18;
inline constexpr uint8_t kCtlSetRefused = 0x11;
inline constexpr uint8_t kCtlActionDone = 0x05;
inline constexpr uint8_t kCtlGone = 0xFF;

// Data blocks.
inline constexpr int kSmallBlock = 2048;
inline constexpr int kLargeBlock = 32768;

// Registers the link and session use themselves.
inline constexpr int kRegSpeed = 17;
inline constexpr int kRegReady = 18;
inline constexpr int kRegUpload = 29;
inline constexpr int kRegisterCount = 92;

// Baud rates by speed index; index 0 is the camera's speed outside a session.
inline constexpr std::array<int, 7> kSpeedTable = {19200, 9600,   19200, 38400,
                                                   57600, 115200, 230400};
inline constexpr int kFirstSpeedIndex = 1;
inline constexpr int kLastSpeedIndex = 6;
inline constexpr int kUsbSpeedIndex = 2;
inline constexpr int kOpenBaud = 19200;
inline constexpr int kOpenByteSize = 8;
inline constexpr int kQueueBytes = 4096;

// Times. Serial read limits are in units of 10 ms, as the port layer takes them.
inline constexpr int kAnswerReadT = 50;    // 500 ms per answer byte or header
inline constexpr int kGoneCheckT = 2;      // 20 ms
inline constexpr int kPushByteT = 3;       // 30 ms
inline constexpr int kQuietReadT = 1;      // the drain's quiet reads (10 ms each)
inline constexpr int kPayloadBaseT = 100;  // + the payload's line time
inline constexpr int kAfterControlByteMs = 50;
inline constexpr int kAfterSessionStartMs = 50;
inline constexpr int kOpenRetryWaitMs = 100;
inline constexpr int kBusyPollIntervalMs = 2000;
inline constexpr int kSerialWriteMsPerByte = 200;
inline constexpr int kSerialWriteMsBase = 800;
inline constexpr int kZeroReadMs = 2;  // a serial read with t = 0
inline constexpr int kQuietMs = 10;

// Tries.
inline constexpr int kSendTries = 4;
inline constexpr int kSetAnswerTries = 6;
inline constexpr int kWriteAnswerTries = 5;
inline constexpr int kWakeRounds = 4;
inline constexpr int kWakeFirstTries = 20;
inline constexpr int kWakeLaterTries = 4;
inline constexpr int kOpenAttempts = 7;
inline constexpr int kFailuresBeforeGiveUp = 4;
// Every successful serial session start sets the failure counter back to its
// unanswered wake-up rounds, so a camera that wakes at once but answers every
// command with 0xFF never lets the counter reach its limit. One wrapped
// transaction therefore also stops after this many reconnects of its own.
inline constexpr int kReconnectsPerTransaction = 4;

// Progress accumulator: 1/256 percent.
inline constexpr int kProgressScale = 25600;

// USB.
inline constexpr uint16_t kVendorUncheckedSums = 0x04B0;  // its receptions are never sum-checked
inline constexpr uint16_t kVendorJpegShift = 0x04B8;
inline constexpr uint16_t kSessionUsbVendor = 0x0474;  // the record's vendor at every session start
// The maker's own camera. Placeholder ids until the real pair is configured;
// DravlinkSetUsbCameraIds adds further pairs to the allow-list.
inline constexpr uint16_t kMakerUsbVendor = 0x0474;
inline constexpr uint16_t kMakerUsbProduct = 0x0222;
inline constexpr unsigned kDefaultUsbTimeoutMs = 10000;

struct UsbDeviceRule {
    uint16_t vendor;
    uint16_t product;
    int32_t resetBeforeRead;
    int32_t largeBlocks;
};
// Applied in this order after the record was set to resetBeforeRead 0,
// largeBlocks 1; a device on none of these rows keeps those values.
inline constexpr std::array<UsbDeviceRule, 6> kUsbDeviceRules = {{
    {0x04B8, 0x0401, 0, 0},
    {0x04B8, 0x0402, 0, 0},
    {0x04B8, 0x0403, 1, 1},
    {0x04B0, 0x0102, 1, 1},
    {0x04B0, 0x0103, 1, 1},
    {kMakerUsbVendor, kMakerUsbProduct, 1, 1},
}};
inline constexpr int32_t kDefaultResetBeforeRead = 0;
inline constexpr int32_t kDefaultLargeBlocks = 1;

// Register ranges {minimum, maximum}, compared unsigned. Registers not listed
// (data registers, unused numbers) are 0..0.
struct RegisterRange {
    uint32_t minimum;
    uint32_t maximum;
};
inline constexpr uint32_t kAny = 4294967295u;
inline constexpr uint32_t kSigned = 2147483647u;
inline constexpr std::array<RegisterRange, kRegisterCount> kRegisterRanges = [] {
    std::array<RegisterRange, kRegisterCount> r{};
    auto set = [&r](int reg, uint32_t lo, uint32_t hi) { r[reg] = {lo, hi}; };
    set(0, 0, 4);           // compression
    set(1, 0, 50);          // resolution
    set(2, 0, kSigned);     // camera clock
    set(3, 0, 600000000);   // exposure
    set(4, 0, kAny);        // picture selector
    set(5, 1, 10);          // sharpness
    set(6, 0, 2);           // colour mode
    set(7, 0, 4);           // flash mode
    set(8, 0, kSigned);     // luminance gain
    set(9, 0, kSigned);     // chroma gain
    set(10, 0, kAny);       // number of pictures
    set(11, 0, kAny);       // pictures that still fit
    set(12, 0, kSigned);    // picture size
    set(13, 0, kSigned);    // thumbnail size
    set(16, 0, 100);        // battery
    set(17, 0, 0);          // link speed: set by the session without a check
    set(18, 0, 1);          // ready flag
    set(19, 0, 4);          // tone curve
    set(20, 0, 255);        // light source
    set(23, 0, 3600);       // first power-down time
    set(24, 0, 3600);       // second power-down time
    set(28, 0, 566231040);  // free memory
    set(30, 0, 2);          // self-timer lamp
    set(32, 0, kAny);       // diagnostics value
    set(33, 0, 3);          // focus
    set(34, 0, 6);          // LCD state
    set(35, 0, 7);          // LCD brightness
    set(36, 0, 7);          // LCD contrast
    set(38, 0, 3600);       // LCD power-down time
    set(39, 0, 3);          // protection
    set(40, 0, kAny);       // picture on the LCD
    set(41, 0, 4);          // LCD date format
    set(42, 0, 2);          // sound recording mode
    set(50, 0, 1);          // keep last settings
    set(51, 0, 2);          // memory select
    set(52, 0, 255);        // format the card
    set(53, 0, 10);         // display language
    set(54, 0, 600);        // first LCD power-down time
    set(55, 0, 256);        // OPF entries
    set(56, 0, 256);        // OPF entry selector
    set(59, 0, kAny);       // pictures selected on the LCD
    set(65, 0, kSigned);    // memory status
    set(68, 0, 2);          // beep
    set(70, 2, 5);          // metering mode
    set(72, 0, 256);        // special function
    set(75, 0, 255);
    set(76, 0, 0);      // restore defaults
    set(77, 0, 4096);   // camera data block size
    set(78, 0, 30000);  // camera packet delay
    set(82, 6, 120);    // session time
    set(83, 0, kAny);   // folder selector
    set(85, 0, 1600);   // ISO speed
    set(86, 0, 3000);   // digital zoom
    set(89, 0, 1);      // display direction
    set(90, 0, kAny);
    return r;
}();

}  // namespace dravlink
