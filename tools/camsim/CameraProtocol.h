// The camera's wire vocabulary as the simulated camera sees it: control bytes,
// packet types, command letters and subcommands, register numbers, block sizes
// and the speed table. The simulator keeps its own copy on purpose: it must be
// able to catch a host that gets one of these wrong.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace camsim {

// Single control bytes outside packets.
inline constexpr std::uint8_t kProbe = 0x00;       // host: wake-up probe
inline constexpr std::uint8_t kAck = 0x06;         // both ways
inline constexpr std::uint8_t kNak = 0x15;         // host: resend; camera: not acknowledged / awake
inline constexpr std::uint8_t kAwake = 0x15;       // camera's answer to a probe
inline constexpr std::uint8_t kCan = 0x18;         // host gives up a reception
inline constexpr std::uint8_t kBusy = 0x11;        // camera: cannot take the packet now
inline constexpr std::uint8_t kActionDone = 0x05;  // camera: a pending action has finished
inline constexpr std::uint8_t kGone = 0xFF;        // camera: going away

// Packet types (byte 0).
inline constexpr std::uint8_t kTypeCommand = 0x1B;
inline constexpr std::uint8_t kTypeDataMore = 0x02;
inline constexpr std::uint8_t kTypeDataLast = 0x03;

// Command letters (byte 1 of a command packet).
inline constexpr std::uint8_t kLetterCommand = 0x43;
inline constexpr std::uint8_t kLetterSpeed = 0x53;

// Subcommands (first payload byte of a command packet).
inline constexpr std::uint8_t kSubSetRegister = 0x00;
inline constexpr std::uint8_t kSubGetRegister = 0x01;
inline constexpr std::uint8_t kSubAction = 0x02;
inline constexpr std::uint8_t kSubWriteSmall = 0x03;
inline constexpr std::uint8_t kSubReadSmall = 0x04;
inline constexpr std::uint8_t kSubWriteLarge = 0x05;
inline constexpr std::uint8_t kSubReadLarge = 0x06;

// Sizes.
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::size_t kPacketOverhead = 6;
inline constexpr std::size_t kSmallBlock = 2048;
inline constexpr std::size_t kLargeBlock = 32768;
inline constexpr std::uint16_t kNoSum = 0xFFFF;

// Registers the camera gives a meaning of its own (value registers first).
namespace reg {
inline constexpr int kCompression = 0;
inline constexpr int kResolution = 1;
inline constexpr int kClock = 2;
inline constexpr int kExposure = 3;
inline constexpr int kPictureSelect = 4;
inline constexpr int kPictureCount = 10;
inline constexpr int kRemainingCount = 11;
inline constexpr int kPictureSize = 12;
inline constexpr int kThumbnailSize = 13;
inline constexpr int kPictureData = 14;
inline constexpr int kThumbnailData = 15;
inline constexpr int kBattery = 16;
inline constexpr int kSpeed = 17;
inline constexpr int kReady = 18;
inline constexpr int kColourBalance = 21;
inline constexpr int kCameraId = 22;
inline constexpr int kSerialNumber = 25;
inline constexpr int kFirmwareVersion = 26;
inline constexpr int kCameraType = 27;
inline constexpr int kFreeMemory = 28;
inline constexpr int kUploadTarget = 29;
inline constexpr int kDiagBuffer = 31;
inline constexpr int kDiagValue = 32;  // also the kind of the next upload
inline constexpr int kLcdText = 37;
inline constexpr int kProtection = 39;
inline constexpr int kLcdPicture = 40;
inline constexpr int kSoundRecord = 43;
inline constexpr int kSoundData = 44;
inline constexpr int kPictureInfo = 47;
inline constexpr int kMakerText = 48;
inline constexpr int kOpfCount = 55;
inline constexpr int kOpfSelect = 56;
inline constexpr int kOpfInfo = 57;
inline constexpr int kOpfData = 58;
inline constexpr int kMemoryInfo = 67;
inline constexpr int kPictureInfoTag = 74;
inline constexpr int kSessionTime = 82;
inline constexpr int kPictureFileName = 79;
inline constexpr int kFolderSelect = 83;  // set: sub-folder selector; get: sub-folder count
inline constexpr int kFolderName = 84;
inline constexpr int kFolderInfo = 91;
inline constexpr int kCount = 92;
}  // namespace reg

// Actions (payload byte 1 of an action packet).
namespace action {
inline constexpr int kEraseLast = 0;
inline constexpr int kEraseAll = 1;
inline constexpr int kTakePicture = 2;
inline constexpr int kStorePicture = 3;
inline constexpr int kPowerOff = 4;
inline constexpr int kPreview = 5;
inline constexpr int kDiagnostics = 6;
inline constexpr int kEraseSelected = 7;
inline constexpr int kControlLcd = 8;
inline constexpr int kProtect = 9;
inline constexpr int kWriteLoadedData = 11;
inline constexpr int kDiagLcd = 12;
inline constexpr int kEraseOpf = 13;
inline constexpr int kRecordSound = 14;
inline constexpr int kEraseFolder = 16;
}  // namespace action

// Baud rate by speed index (register 17). Index 0 is the rate outside a session.
inline constexpr std::array<int, 7> kSpeedTable = {19200, 9600,   19200, 38400,
                                                   57600, 115200, 230400};
inline constexpr int kSessionStartBaud = 19200;

// Sound clips: a RIFF/WAVE header of this size precedes the samples.
inline constexpr std::size_t kWaveHeaderSize = 44;

}  // namespace camsim
