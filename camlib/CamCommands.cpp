// The camera commands: settings, texts, records and actions, each one or two
// wrapped transactions. The value exports are made from the lists in
// CamCommandTable.h; what is left by hand is what differs from command to
// command (selects first, refused values, pairs, records).

#include <time.h>

#include <cstring>

#include "camlib/CamCommandTable.h"
#include "camlib/CamCommands.h"
#include "camlib/CamLink.h"
#include "camlib/CamRecords.h"
#include "camlib/CamSession.h"
#include "camlib/CamState.h"
#include "camlib/Dravlink.h"
#include "camlib/DravlinkConstants.h"

using namespace dravlink;

// Short16 keeps the low 16 bits and sign-extends them: 65535 becomes -1 and goes out as
// 0xFFFFFFFF, and 70000 becomes 4464. Wide sends the same two inputs as 65535 and 70000.
uint32_t WidenArgument(int value, ArgWidth width) {
    if (width == ArgWidth::Short16)
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value & 0xFFFF)));
    return static_cast<uint32_t>(value);
}

// A register can legitimately hold -1, so the value alone proves nothing; the recorded error tells
// a failed read from a real -1. Call it right after the read, before another command can change
// Cam_error.
bool GetFailed(int32_t value) { return value == -1 && Cam_error() != kOk; }

// Sends the selector, then runs the read that depends on it. When the read answers kRestart, the
// selector is sent again before the next try, because the read relies on the camera still holding
// it. Any other result of the read, value or error code, goes back as it is, while a failed select
// gives -1.
int SelectThen(int selectReg, uint32_t selector, const std::function<int()>& read) {
    for (int restarts = 0;; ++restarts) {
        if (LinkSetRegister(selectReg, selector) != kOk) return -1;
        const int rc = read();
        if (rc != kRestart) return rc;
        // A camera that drops the line after every select would keep us here.
        if (restarts + 1 >= dravlink::kRestartsPerCommand) {
            // The last read ended in kRestart rather than an error, so one has to be recorded
            // here; callers that get -1 look at Cam_error to tell it from a value.
            LinkRecordError(kErrCameraGone);
            return -1;
        }
    }
}

// Fetches one record into wire, which must have room for the given number of bytes. Pass
// restartable as true only from inside SelectThen, which knows what to do with kRestart.
int ReadRecordBytes(int reg, uint8_t* wire, int bytes, bool restartable) {
    // The number of bytes received is not compared with the record size below, so a short reply is
    // accepted; clearing first makes the fields it did not reach decode from zeros rather than
    // stack contents.
    std::memset(wire, 0, static_cast<size_t>(bytes));
    int got = 0;
    bool more = false;
    const int rc =
        LinkReadDataBlock(true, &got, &more, wire, reg, bytes, kSubReadSmall, restartable);
    // This has to come before the general test, which would turn kRestart into kErrLibrary and
    // keep SelectThen from selecting again.
    if (rc == kRestart) return kRestart;
    // Data left over means the reply is larger than the record, so it counts as a failure instead
    // of being cut off.
    if (rc != kOk || more) return LinkRecordError(kErrLibrary);
    // A transfer that succeeds but brings no bytes is reported as a refusal, not as an empty
    // record.
    if (got == 0) return LinkRecordError(kErrRefusedBusy);
    return LinkRecordError(kOk);
}

namespace {

// The one path of the value setters to the link: the width is applied first, so LinkSetRegister
// gets the widened value.
int SetWithWidth(int reg, int value, ArgWidth width) {
    return LinkSetRegister(reg, WidenArgument(value, width));
}

// There is no selector to repeat for these registers, so the read is made with false and no
// restart is handled here.
int GetPlain(int reg) { return LinkGetRegister(reg, false); }

// Reads a text of at most `most` bytes and terminates it after what came.
int ReadText(const TextRegister& text, char* buffer) {
    if (buffer == nullptr) return LinkRecordError(kErrBadArgument);
    // Sized by the longest text read through here, the 64 bytes of kTextType. A register with a
    // larger limit would need a larger array.
    uint8_t wire[kTextType.most];
    int got = 0;
    bool more = false;
    const int rc =
        LinkReadDataBlock(true, &got, &more, wire, text.reg, text.most, kSubReadSmall, false);
    if (rc != kOk || more) return LinkRecordError(kErrLibrary);
    if (got == 0) return LinkRecordError(kErrRefusedBusy);
    std::memcpy(buffer, wire, static_cast<size_t>(got));
    // The terminator comes after the received bytes, so the caller's buffer needs one byte more
    // than the register's limit: 33 for the ID, 65 for the type, 10 for a folder name.
    buffer[got] = '\0';
    return LinkRecordError(kOk);
}

int WriteText(int reg, const char* text) {
    if (text == nullptr) return LinkRecordError(kErrBadArgument);
    // strnlen looks at no more than 32 bytes, so a result of 32 means no terminator was found
    // within the limit. 31 characters pass and 32 are refused; the terminator itself is not sent.
    const size_t n = strnlen(text, kTextLimit);
    if (n >= static_cast<size_t>(kTextLimit)) return LinkRecordError(kErrBadArgument);
    return LinkWriteDataRegister(reg, reinterpret_cast<const uint8_t*>(text), n);
}

template <typename Record, typename Decode>
int ReadRecord(const RecordRegister& rec, Record* out, Decode&& decode) {
    if (out == nullptr) return LinkRecordError(kErrBadArgument);
    // The 88 bytes of the memory record are the largest size in the record table, so each of the
    // others fits too.
    uint8_t wire[kRecMemoryInfo.bytes];
    const int rc = ReadRecordBytes(rec.reg, wire, rec.bytes, false);
    // Decoding only after kOk leaves the caller's record untouched when the read fails.
    if (rc == kOk) decode(wire, out);
    return rc;
}

template <typename Record, typename Decode>
int SelectThenReadRecord(int selectReg, int selector, const RecordRegister& rec, Record* out,
                         Decode&& decode) {
    if (out == nullptr) return LinkRecordError(kErrBadArgument);
    uint8_t wire[kRecMemoryInfo.bytes];
    // The read is restartable here because SelectThen can send the selector again; without that, a
    // repeated read could return the record of something else.
    const int rc = SelectThen(selectReg, static_cast<uint32_t>(selector),
                              [&] { return ReadRecordBytes(rec.reg, wire, rec.bytes, true); });
    if (rc == kOk) decode(wire, out);
    return rc;
}

template <int N, typename Words>
int ReadWords(const RecordRegister& rec, Words* out) {
    // Ensures that the structure is exactly N 32-bit words. The wire size in rec must match as
    // well, which the callers keep by hand: 10 words go with the 40 bytes of kRecSettings2.
    static_assert(sizeof(Words) == 4 * N);
    return ReadRecord(rec, out,
                      [](const uint8_t* wire, Words* o) { DecodeWords(wire, o->value, N); });
}

template <int N, typename Words>
int WriteWords(const RecordRegister& rec, const Words* in) {
    if (in == nullptr) return LinkRecordError(kErrBadArgument);
    // The length sent comes from N, not from rec.bytes, so N must agree with the register's
    // record: 12 words make the 48 bytes of kRecDiagAwb.
    uint8_t wire[4 * N];
    EncodeWords(in->value, N, wire);
    return LinkWriteDataRegister(rec.reg, wire, sizeof wire);
}

// The time-out is passed separately from the command because Cam_erase_all works out its own. The
// mask turns a parameter of -1 into 255 and 256 into 0.
int RunAction(const ActionCommand& command, int parameter, uint32_t timeoutMs) {
    // The parameter travels as one byte.
    return LinkRunAction(command.action, parameter & 0xFF, timeoutMs);
}

// Unlike SelectThen, this sends the selector once and has no restart loop. If the select fails,
// the action is not started, so it cannot fall on a previously selected item.
int SelectThenAction(int selectReg, int selector, const ActionCommand& command, int parameter) {
    if (LinkSetRegister(selectReg, static_cast<uint32_t>(selector)) != kOk) return -1;
    return RunAction(command, parameter, command.timeoutMs);
}

// Reads two registers as signed 16-bit values, so 65535 arrives as -1. If the first read fails,
// neither output is written; if the second fails, the first output already holds its new value.
int GetPair(int firstReg, int secondReg, int16_t* first, int16_t* second) {
    if (first == nullptr || second == nullptr) return LinkRecordError(kErrBadArgument);
    const int32_t a = GetPlain(firstReg);
    if (GetFailed(a)) return Cam_error();
    *first = static_cast<int16_t>(a);
    const int32_t b = GetPlain(secondReg);
    if (GetFailed(b)) return Cam_error();
    *second = static_cast<int16_t>(b);
    // The reads return values, not status codes, so the outcome of the pair is taken from the
    // recorded error.
    return Cam_error();
}

// The two writes are separate commands: when the second fails, the first register keeps its new
// value.
int SetPair(int firstReg, int secondReg, int first, int second) {
    const int rc = SetWithWidth(firstReg, first, ArgWidth::Short16);
    if (rc != kOk) return rc;
    return SetWithWidth(secondReg, second, ArgWidth::Short16);
}

}  // namespace

extern "C" {

// The width from the list is completed to an ArgWidth here, so the list's third column must name
// one of its members. Cam_set_sharpness(70000), for example, becomes a Short16 write of 4464 to
// register 5.
#define DRAVLINK_DEFINE_SET(name, reg, width) \
    int name(int value) { return SetWithWidth(reg, value, ArgWidth::width); }
DRAVLINK_SET_COMMANDS(DRAVLINK_DEFINE_SET)
#undef DRAVLINK_DEFINE_SET

#define DRAVLINK_DEFINE_GET(name, reg) \
    int name(void) { return GetPlain(reg); }
DRAVLINK_GET_COMMANDS(DRAVLINK_DEFINE_GET)
#undef DRAVLINK_DEFINE_GET

int Cam_set_exposure(int value) {
    // The comparison is unsigned: 1 to 61 are refused here, while 0, 62 and above, and negative
    // values (-1 is 0xFFFFFFFF) go on to LinkSetRegister.
    const uint32_t v = WidenArgument(value, ArgWidth::Wide);
    if (v >= kExposureRefusedLow && v <= kExposureRefusedHigh)
        return LinkRecordError(kErrBadArgument);
    return LinkSetRegister(kRegExposure, v);
}

int Cam_get_time(CamTime* out) {
    if (out == nullptr) return LinkRecordError(kErrBadArgument);
    const int32_t value = GetPlain(kRegClock);
    // The error alone decides here, so a value of -1 without an error is still converted as a
    // time.
    if (Cam_error() != kOk) return Cam_error();
    const time_t seconds = value;
    tm broken{};
    // Breaks the seconds down in the PC's time zone, not in one read from the camera.
    if (localtime_r(&seconds, &broken) == nullptr) return LinkRecordError(kErrUnexpected);
    out->second = broken.tm_sec;
    out->minute = broken.tm_min;
    out->hour = broken.tm_hour;
    out->day = broken.tm_mday;
    // Month and year keep the C library's counting: months run from 0 and years from 1900, so
    // January 2000 is 0 and 100.
    out->month = broken.tm_mon;
    out->year = broken.tm_year;
    out->weekday = broken.tm_wday;
    out->yearDay = broken.tm_yday;
    out->daylight = broken.tm_isdst;
    return LinkRecordError(kOk);
}

int Cam_set_pwr_down(int first, int second) { return SetPair(23, 24, first, second); }
int Cam_get_pwr_down(int16_t* first, int16_t* second) { return GetPair(23, 24, first, second); }
// The second value goes to register 38, the same one Cam_set_lcd_power_down writes, so the two
// exports overwrite each other's setting.
int Cam_set_lcd_power_down_2(int first, int second) { return SetPair(54, 38, first, second); }
int Cam_get_lcd_power_down_2(int16_t* first, int16_t* second) {
    return GetPair(54, 38, first, second);
}

// Returns the size itself or -1, not a status code. Passing true lets a restart come back to
// SelectThen, which then sends the picture number again.
int Cam_get_picture_size(int picture) {
    return SelectThen(kRegPictureSelect, static_cast<uint32_t>(picture),
                      [] { return LinkGetRegister(kRegPictureSize, true); });
}
int Cam_get_thumbnail_size(int picture) {
    return SelectThen(kRegPictureSelect, static_cast<uint32_t>(picture),
                      [] { return LinkGetRegister(kRegThumbnailSize, true); });
}
int Cam_get_protect_mode(int picture) {
    return SelectThen(kRegPictureSelect, static_cast<uint32_t>(picture),
                      [] { return LinkGetRegister(39, true); });
}

int Cam_get_id(char* buffer) { return ReadText(kTextId, buffer); }
int Cam_set_id(const char* text) { return WriteText(kTextId.reg, text); }
int Cam_get_serial_no(char* buffer) { return ReadText(kTextSerial, buffer); }
int Cam_get_version(char* buffer) { return ReadText(kTextVersion, buffer); }
int Cam_get_cam_type(char* buffer) { return ReadText(kTextType, buffer); }
int Cam_get_maker(char* buffer) { return ReadText(kTextMaker, buffer); }
int Cam_set_lcd_string(const char* text) { return WriteText(kTextLcd.reg, text); }
int Cam_set_folder_name(const char* text) { return WriteText(kTextFolderName.reg, text); }

int Cam_get_folder_name(char* buffer, int folder) {
    // Tested before the select, so a call without a buffer sends nothing to the camera.
    if (buffer == nullptr) return LinkRecordError(kErrBadArgument);
    if (LinkSetRegister(kRegFolderSelect, static_cast<uint32_t>(folder)) != kOk) return -1;
    return ReadText(kTextFolderName, buffer);
}

// Does what ReadText does, but inside SelectThen, so that a restart selects the picture again. The
// caller's buffer needs 14 bytes: up to 13 of name and the terminator.
int Cam_get_picture_file_name(char* buffer, int picture) {
    if (buffer == nullptr) return LinkRecordError(kErrBadArgument);
    uint8_t wire[kTextFileName.most];
    int got = 0;
    const int rc = SelectThen(kRegPictureSelect, static_cast<uint32_t>(picture), [&] {
        bool more = false;
        const int r = LinkReadDataBlock(true, &got, &more, wire, kTextFileName.reg,
                                        kTextFileName.most, kSubReadSmall, true);
        if (r == kRestart) return r;
        if (r != kOk || more) return LinkRecordError(kErrLibrary);
        if (got == 0) return LinkRecordError(kErrRefusedBusy);
        return LinkRecordError(kOk);
    });
    if (rc != kOk) return rc;
    // Copied only after the whole select and read has succeeded, so a failed call leaves the
    // buffer as it was.
    std::memcpy(buffer, wire, static_cast<size_t>(got));
    buffer[got] = '\0';
    return rc;
}

int Cam_get_diag_buffer(uint8_t* buffer) {
    if (buffer == nullptr) return LinkRecordError(kErrBadArgument);
    // Raw bytes, with no terminator added here; the buffer must have room for 32.
    return LinkReadSmallDataRegister(kTextDiag.reg, buffer, kTextDiag.most);
}

int Cam_set_diag_buffer(const uint8_t* buffer, int length) {
    // A negative length has to be stopped before the cast to size_t, which would make it a huge
    // count.
    if (buffer == nullptr || length < 0) return LinkRecordError(kErrBadArgument);
    return LinkWriteDataRegister(kTextDiag.reg, buffer, static_cast<size_t>(length));
}

int Cam_get_color_bal(uint8_t* buffer) {
    if (buffer == nullptr) return LinkRecordError(kErrBadArgument);
    // Reading needs room for 2048 bytes, although Cam_set_color_bal writes back just 768.
    return LinkReadSmallDataRegister(kColorBalance.reg, buffer, kColorBalance.most);
}

int Cam_set_color_bal(const uint8_t* buffer) {
    if (buffer == nullptr) return LinkRecordError(kErrBadArgument);
    return LinkWriteDataRegister(kColorBalance.reg, buffer, kColorBalanceWriteBytes);
}

int Cam_get_function_available(CamWords8* out) { return ReadWords<8>(kRecFunctions, out); }
int Cam_get_current_setting(CamWords8* out) { return ReadWords<8>(kRecSettings, out); }
int Cam_get_current_setting_2(CamWords10* out) { return ReadWords<10>(kRecSettings2, out); }
int Cam_get_take_picture_info(CamWords8* out) { return ReadWords<8>(kRecTakePicture, out); }
int Cam_set_take_picture_info(const CamWords8* in) { return WriteWords<8>(kRecTakePicture, in); }
int Cam_get_lcd_select_pictures(CamWords10* out) { return ReadWords<10>(kRecLcdSelection, out); }
int Cam_get_diag_info(CamWords12* out) { return ReadWords<12>(kRecDiagInfo, out); }
int Cam_get_diag_lcd_info(CamWords8* out) { return ReadWords<8>(kRecDiagLcd, out); }
int Cam_get_diag_camera_info(CamWords8* out) { return ReadWords<8>(kRecDiagCamera, out); }
int Cam_get_diag_awb_info(CamWords12* out) { return ReadWords<12>(kRecDiagAwb, out); }
int Cam_set_diag_awb_info(const CamWords12* in) { return WriteWords<12>(kRecDiagAwb, in); }
int Cam_get_diag_lens_info(CamWords8* out) { return ReadWords<8>(kRecDiagLens, out); }
int Cam_get_exposure_bias(CamWords2* out) { return ReadWords<2>(kRecExposureBias, out); }
int Cam_set_exposure_bias(const CamWords2* in) { return WriteWords<2>(kRecExposureBias, in); }
int Cam_get_focal_length(CamWords2* out) { return ReadWords<2>(kRecFocalLength, out); }
int Cam_set_focal_length(const CamWords2* in) { return WriteWords<2>(kRecFocalLength, in); }

int Cam_get_memory_info(CamMemoryInfo* out) {
    return ReadRecord(kRecMemoryInfo, out,
                      [](const uint8_t* wire, CamMemoryInfo* o) { DecodeRecord(wire, o); });
}

int Cam_get_picture_info(int picture, CamPictureInfo* out) {
    return SelectThenReadRecord(
        kRegPictureSelect, picture, kRecPictureInfo, out,
        [](const uint8_t* wire, CamPictureInfo* o) { DecodeWords(wire, o->value, 8); });
}

int Cam_get_picture_info_tag(int picture, CamPictureInfoTag* out) {
    return SelectThenReadRecord(
        kRegPictureSelect, picture, kRecPictureInfoTag, out,
        [](const uint8_t* wire, CamPictureInfoTag* o) { DecodeRecord(wire, o); });
}

int Cam_get_folder_info(int folder, CamFolderInfo* out) {
    return SelectThenReadRecord(
        kRegFolderSelect, folder, kRecFolderInfo, out,
        [](const uint8_t* wire, CamFolderInfo* o) { DecodeRecord(wire, o); });
}

int Cam_get_opf_info(int entry, CamOpfInfo* out) {
    return SelectThenReadRecord(kRegOpfSelect, entry, kRecOpfInfo, out,
                                [](const uint8_t* wire, CamOpfInfo* o) { DecodeRecord(wire, o); });
}

int Cam_erase_last(void) { return RunAction(kEraseLast, 0, kEraseLast.timeoutMs); }

// Asks for the picture count first, because the time-out depends on it: 100 pictures give 100 *
// 800 + 10000 = 90000 ms, and none gives 10000 ms. If the count cannot be read, nothing is erased.
int Cam_erase_all(void) {
    const int32_t count = GetPlain(kRegPictureCount);
    if (GetFailed(count)) return -1;
    // The camera's time grows with its pictures; a count beyond what the
    // deadline can hold waits as long as it can.
    const uint64_t wait =
        static_cast<uint64_t>(static_cast<uint32_t>(count)) * kEraseAllPerPictureMs +
        kEraseAllBaseMs;
    // The sum is made in 64 bits so that it cannot wrap to a short wait. Up to 5368696 pictures
    // fit in 32 bits; beyond that the largest value is used.
    const uint32_t timeout = wait > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(wait);
    return RunAction(kEraseAll, 0, timeout);
}

int Cam_take_pic(void) { return RunAction(kTakePicture, 0, kTakePicture.timeoutMs); }

int Cam_store_pic(int p) {
    // Checked on the full int, because RunAction keeps one byte and would send 256 as 0.
    if (p != 0 && p != 1) return LinkRecordError(kErrBadArgument);
    return RunAction(kStorePicture, p, kStorePicture.timeoutMs);
}

int Cam_pwr_off(void) { return RunAction(kPowerOff, 0, kPowerOff.timeoutMs); }
int Cam_take_preview(void) { return RunAction(kTakePreview, 0, kTakePreview.timeoutMs); }
int Cam_execute_diag(int p) { return RunAction(kExecuteDiag, p, kExecuteDiag.timeoutMs); }
int Cam_erase_select(int picture) {
    return SelectThenAction(kRegPictureSelect, picture, kEraseSelected, 0);
}

// The mode is the action's parameter. The picture number is used just for modes 3, 5 and 6, and
// ignored for the others.
int Cam_control_lcd(int mode, int picture) {
    if (LcdModeSelectsPicture(mode))
        return SelectThenAction(kRegLcdPicture, picture, kControlLcd, mode);
    return RunAction(kControlLcd, mode, kControlLcd.timeoutMs);
}

// The flag travels as the action's parameter and the picture as the selector, so swapping the two
// arguments would compile and address another picture.
int Cam_protect_picture(int flag, int picture) {
    return SelectThenAction(kRegPictureSelect, picture, kProtectPicture, flag);
}

int Cam_write_loaded_data(void) {
    // The pause comes before the action starts, so it does not use up any of its 30000 ms
    // time-out.
    LinkBusyWaitMs(kBeforeWriteLoadedMs);
    return RunAction(kWriteLoadedData, 0, kWriteLoadedData.timeoutMs);
}

int Cam_diag_lcd_disp(int p) { return RunAction(kDiagLcdDisplay, p, kDiagLcdDisplay.timeoutMs); }
int Cam_erase_opf(int entry) { return SelectThenAction(kRegOpfSelect, entry, kEraseOpf, 0); }
int Cam_record_audio(int picture) {
    return SelectThenAction(kRegPictureSelect, picture, kRecordAudio, 0);
}
int Cam_erase_folder(int folder) {
    return SelectThenAction(kRegFolderSelect, folder, kEraseFolder, 0);
}

int Cam_get_raw_file(int /*a*/, int /*b*/) { return LinkRecordError(kOk); }

}  // extern "C"
