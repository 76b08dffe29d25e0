#pragma once
// The camera's command vocabulary as data: for every value export its register
// and whether it takes its argument as a signed 16-bit value, and for every
// action its number and time-out. The exports in CamCommands.cpp are made from
// these lists, so a register number or a time-out lives in one place; the
// ranges the values are checked against are kRegisterRanges.

#include <cstdint>

// X(export, register, width): width Wide passes the int as it is (a negative
// value passes only where the range allows 4294967295), Short16 keeps its low
// 16 bits as a signed value and widens that.
#define DRAVLINK_SET_COMMANDS(X)              \
    X(Cam_set_compression, 0, Wide)           \
    X(Cam_set_resolution, 1, Wide)            \
    X(Cam_set_time, 2, Wide)                  \
    X(Cam_set_sharpness, 5, Short16)          \
    X(Cam_set_color_mode, 6, Wide)            \
    X(Cam_set_flash_mode, 7, Wide)            \
    X(Cam_set_ygain, 8, Wide)                 \
    X(Cam_set_cgain, 9, Wide)                 \
    X(Cam_set_tone_curve, 19, Wide)           \
    X(Cam_set_light_source, 20, Wide)         \
    X(Cam_set_timer_led, 30, Wide)            \
    X(Cam_set_diag_long, 32, Wide)            \
    X(Cam_set_focus, 33, Wide)                \
    X(Cam_set_lcd_brightness, 35, Short16)    \
    X(Cam_set_lcd_contrast, 36, Short16)      \
    X(Cam_set_lcd_power_down, 38, Short16)    \
    X(Cam_set_lcd_date_format, 41, Wide)      \
    X(Cam_set_audio, 42, Wide)                \
    X(Cam_set_last_setting, 50, Wide)         \
    X(Cam_set_memory_select, 51, Wide)        \
    X(Cam_format_memory_card, 52, Wide)       \
    X(Cam_set_lcd_disp_language, 53, Wide)    \
    X(Cam_set_beep_mode, 68, Wide)            \
    X(Cam_set_metering_mode, 70, Wide)        \
    X(Cam_set_special_function, 72, Wide)     \
    X(Cam_set_default_params, 76, Wide)       \
    X(Cam_set_datablock_size, 77, Wide)       \
    X(Cam_set_packet_delay, 78, Wide)         \
    X(Cam_set_session_time, 82, Wide)         \
    X(Cam_set_iso_speed_ratings, 85, Short16) \
    X(Cam_set_digital_zoom, 86, Short16)      \
    X(Cam_set_lcd_disp_direction, 89, Wide)

// X(export, register)
#define DRAVLINK_GET_COMMANDS(X)      \
    X(Cam_get_compression, 0)         \
    X(Cam_get_resolution, 1)          \
    X(Cam_get_time_value, 2)          \
    X(Cam_get_exposure, 3)            \
    X(Cam_get_sharpness, 5)           \
    X(Cam_get_color_mode, 6)          \
    X(Cam_get_flash_mode, 7)          \
    X(Cam_get_ygain, 8)               \
    X(Cam_get_cgain, 9)               \
    X(Cam_get_picture_count, 10)      \
    X(Cam_get_remaining_count, 11)    \
    X(Cam_get_battery_status, 16)     \
    X(Cam_get_tone_curve, 19)         \
    X(Cam_get_light_source, 20)       \
    X(Cam_get_free_mem, 28)           \
    X(Cam_get_diag_long, 32)          \
    X(Cam_get_focus, 33)              \
    X(Cam_get_lcd, 34)                \
    X(Cam_get_lcd_brightness, 35)     \
    X(Cam_get_lcd_contrast, 36)       \
    X(Cam_get_lcd_power_down, 38)     \
    X(Cam_get_lcd_picture_number, 40) \
    X(Cam_get_lcd_date_format, 41)    \
    X(Cam_get_audio, 42)              \
    X(Cam_get_last_setting, 50)       \
    X(Cam_get_memory_select, 51)      \
    X(Cam_get_lcd_disp_language, 53)  \
    X(Cam_get_opf_count, 55)          \
    X(Cam_get_lcd_select_count, 59)   \
    X(Cam_get_memory_status, 65)      \
    X(Cam_get_beep_mode, 68)          \
    X(Cam_get_metering_mode, 70)      \
    X(Cam_get_special_function, 72)   \
    X(Cam_get_datablock_size, 77)     \
    X(Cam_get_packet_delay, 78)       \
    X(Cam_get_session_time, 82)       \
    X(Cam_get_folder_number, 83)      \
    X(Cam_get_iso_speed_ratings, 85)  \
    X(Cam_get_digital_zoom, 86)       \
    X(Cam_get_lcd_disp_direction, 89)

namespace dravlink {

enum class ArgWidth { Wide, Short16 };

struct ActionCommand {
    int action;
    uint32_t timeoutMs;
};

inline constexpr uint32_t kActionTimeoutMs = 30000;
inline constexpr uint32_t kLongActionTimeoutMs = 40000;
// Erase-all waits for the camera by its number of pictures.
inline constexpr uint32_t kEraseAllBaseMs = 10000;
inline constexpr uint32_t kEraseAllPerPictureMs = 800;
// The camera takes a moment to settle an upload before it can store it.
inline constexpr int kBeforeWriteLoadedMs = 500;

inline constexpr ActionCommand kEraseLast{0, kActionTimeoutMs};
inline constexpr ActionCommand kEraseAll{1, kEraseAllBaseMs};  // plus the pictures' share
inline constexpr ActionCommand kTakePicture{2, kActionTimeoutMs};
inline constexpr ActionCommand kStorePicture{3, kActionTimeoutMs};
inline constexpr ActionCommand kPowerOff{4, kActionTimeoutMs};
inline constexpr ActionCommand kTakePreview{5, kActionTimeoutMs};
inline constexpr ActionCommand kExecuteDiag{6, kLongActionTimeoutMs};
inline constexpr ActionCommand kEraseSelected{7, kActionTimeoutMs};
inline constexpr ActionCommand kControlLcd{8, kActionTimeoutMs};
inline constexpr ActionCommand kProtectPicture{9, kActionTimeoutMs};
inline constexpr ActionCommand kWriteLoadedData{11, kActionTimeoutMs};
inline constexpr ActionCommand kDiagLcdDisplay{12, kActionTimeoutMs};
inline constexpr ActionCommand kEraseOpf{13, kLongActionTimeoutMs};
inline constexpr ActionCommand kRecordAudio{14, kActionTimeoutMs};
inline constexpr ActionCommand kEraseFolder{16, kActionTimeoutMs};

// Selector registers set before a command on one picture, folder, OPF entry or
// LCD picture.
inline constexpr int kRegPictureSelect = 4;
inline constexpr int kRegFolderSelect = 83;
inline constexpr int kRegOpfSelect = 56;
inline constexpr int kRegLcdPicture = 40;
inline constexpr int kRegPictureCount = 10;
inline constexpr int kRegClock = 2;
inline constexpr int kRegExposure = 3;
inline constexpr int kRegDiagValue = 32;  // also the kind of the next upload
// Exposure values the camera cannot take (it reads them as a mode switch).
inline constexpr uint32_t kExposureRefusedLow = 1;
inline constexpr uint32_t kExposureRefusedHigh = 61;

// LCD modes that show one picture and so select it first.
inline constexpr bool LcdModeSelectsPicture(int mode) {
    return mode == 3 || mode == 5 || mode == 6;
}

// Text and byte registers with the most bytes the camera sends.
struct TextRegister {
    int reg;
    int most;
};
inline constexpr TextRegister kTextId{22, 32};
inline constexpr TextRegister kTextSerial{25, 32};
inline constexpr TextRegister kTextVersion{26, 32};
inline constexpr TextRegister kTextType{27, 64};
inline constexpr TextRegister kTextMaker{48, 32};
inline constexpr TextRegister kTextLcd{37, 32};
inline constexpr TextRegister kTextFolderName{84, 9};
inline constexpr TextRegister kTextFileName{79, 13};
inline constexpr TextRegister kTextDiag{31, 32};
inline constexpr TextRegister kColorBalance{21, 2048};
inline constexpr int kColorBalanceWriteBytes = 768;
// Texts we send must be shorter than this.
inline constexpr int kTextLimit = 32;

// Records: register and wire size.
struct RecordRegister {
    int reg;
    int bytes;
};
inline constexpr RecordRegister kRecFunctions{45, 32};
inline constexpr RecordRegister kRecSettings{46, 32};
inline constexpr RecordRegister kRecPictureInfo{47, 32};
inline constexpr RecordRegister kRecDiagInfo{49, 48};
inline constexpr RecordRegister kRecOpfInfo{57, 72};
inline constexpr RecordRegister kRecLcdSelection{60, 40};
inline constexpr RecordRegister kRecDiagAwb{61, 48};
inline constexpr RecordRegister kRecMemoryInfo{67, 88};
inline constexpr RecordRegister kRecExposureBias{69, 8};
inline constexpr RecordRegister kRecFocalLength{71, 8};
inline constexpr RecordRegister kRecSettings2{73, 40};
inline constexpr RecordRegister kRecPictureInfoTag{74, 76};
inline constexpr RecordRegister kRecDiagLcd{80, 32};
inline constexpr RecordRegister kRecDiagCamera{81, 32};
inline constexpr RecordRegister kRecTakePicture{87, 32};
inline constexpr RecordRegister kRecDiagLens{88, 32};
inline constexpr RecordRegister kRecFolderInfo{91, 16};
inline constexpr RecordRegister kRecSound{43, 32};

// Transfers.
inline constexpr int kRegPictureSize = 12;
inline constexpr int kRegThumbnailSize = 13;
inline constexpr int kRegPictureData = 14;
inline constexpr int kRegThumbnailData = 15;
inline constexpr int kRegSoundData = 44;
inline constexpr int kRegOpfData = 58;
inline constexpr int kWaveHeaderBytes = 44;
inline constexpr uint32_t kFirmwareLimit = 0x200000;
inline constexpr uint32_t kPictureLimit = 0xA00000;
// What the camera expects in register 32 before picture data ('PICT').
inline constexpr uint32_t kPictureMarker = 0x50494354;
// The file download's block buffer has this much room beyond a block.
inline constexpr int kFileBlockSlack = 70;

}  // namespace dravlink
