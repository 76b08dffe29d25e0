// The camera's commands against the simulated camera: every ranged setting at
// and just past its limits, 16-bit arguments, gets, texts, records and the
// actions with their selects and time-outs.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camlib/CamState.h"
#include "camlib/Dravlink.h"
#include "tests/camlib/CamOnSim.h"

using namespace camsim;

namespace {

// Gives each test a fresh simulator with a session already open. The base class stops both in its
// TearDown().
class CommandsOnSim : public CamOnSim
{
protected:
    void SetUp() override {
        Start();
        // A fatal failure in SetUp() makes gtest skip the test body, so no command is tried
        // without a session.
        ASSERT_EQ(Connect(), 0);
    }
    // The set-register packets for reg the camera received since Forget().
    size_t Sets(int reg) const { return Commands(0x00, reg); }
};

// One row of the range table. Both limits are inclusive, and they are unsigned so that high + 1
// can be formed even for 2147483647.
struct RangedSet {
    const char* name;
    int (*set)(int);
    int reg;
    uint32_t low;
    uint32_t high;
    // Set for exports that use only the low 16 bits of their int argument as a signed number.
    // These get extra checks with -1 and with high bits set.
    bool short16;
};

// The ranges as the camera documents them, one row per set export.
const std::vector<RangedSet> kRangedSets = {
    {"compression", Cam_set_compression, 0, 0, 4, false},
    {"resolution", Cam_set_resolution, 1, 0, 50, false},
    {"time", Cam_set_time, 2, 0, 2147483647u, false},
    {"sharpness", Cam_set_sharpness, 5, 1, 10, true},
    {"color mode", Cam_set_color_mode, 6, 0, 2, false},
    {"flash mode", Cam_set_flash_mode, 7, 0, 4, false},
    {"ygain", Cam_set_ygain, 8, 0, 2147483647u, false},
    {"cgain", Cam_set_cgain, 9, 0, 2147483647u, false},
    {"tone curve", Cam_set_tone_curve, 19, 0, 4, false},
    {"light source", Cam_set_light_source, 20, 0, 255, false},
    {"timer led", Cam_set_timer_led, 30, 0, 2, false},
    {"focus", Cam_set_focus, 33, 0, 3, false},
    {"lcd brightness", Cam_set_lcd_brightness, 35, 0, 7, true},
    {"lcd contrast", Cam_set_lcd_contrast, 36, 0, 7, true},
    {"lcd power down", Cam_set_lcd_power_down, 38, 0, 3600, true},
    {"lcd date format", Cam_set_lcd_date_format, 41, 0, 4, false},
    {"audio", Cam_set_audio, 42, 0, 2, false},
    {"last setting", Cam_set_last_setting, 50, 0, 1, false},
    {"memory select", Cam_set_memory_select, 51, 0, 2, false},
    {"lcd language", Cam_set_lcd_disp_language, 53, 0, 10, false},
    {"beep", Cam_set_beep_mode, 68, 0, 2, false},
    {"metering", Cam_set_metering_mode, 70, 2, 5, false},
    {"special function", Cam_set_special_function, 72, 0, 256, false},
    {"default params", Cam_set_default_params, 76, 0, 0, false},
    {"datablock size", Cam_set_datablock_size, 77, 0, 4096, false},
    {"packet delay", Cam_set_packet_delay, 78, 0, 30000, false},
    {"session time", Cam_set_session_time, 82, 6, 120, false},
    {"iso", Cam_set_iso_speed_ratings, 85, 0, 1600, true},
    {"digital zoom", Cam_set_digital_zoom, 86, 0, 3000, true},
    {"lcd direction", Cam_set_lcd_disp_direction, 89, 0, 1, false},
    {"format card", Cam_format_memory_card, 52, 0, 255, false},
};

TEST_F(CommandsOnSim, EveryRangedSettingAtAndJustPastItsLimits) {
    for (const RangedSet& row : kRangedSets) {
        // Sharpness, 1 to 10, gives 1 and 10 as accepted and 0 and 11 as refused. A row starting
        // at 0 has nothing below it to try, so compression gives only 0, 4 and 5.
        std::vector<std::pair<uint32_t, bool>> cases = {{row.low, true}, {row.high, true}};
        if (row.low > 0) cases.push_back({row.low - 1, false});
        // Keeps high + 1 from wrapping to 0, and from turning into a negative 16-bit number that
        // would test something else. No present row reaches either limit; the guard matters when
        // rows are added.
        if (row.high < 0xFFFFFFFFu && !(row.short16 && row.high >= 0x7FFF))
            cases.push_back({row.high + 1, false});
        for (const auto& [value, accepted] : cases) {
            // Forgetting before every value lets the packet count be exact: one for an accepted
            // value, none for a refused one.
            Forget();
            // For a high of 2147483647 the next value arrives as the most negative int, and it
            // must be refused like any other value out of range.
            const int rc = row.set(static_cast<int>(value));
            if (accepted) {
                EXPECT_EQ(rc, 0) << row.name << " " << value << "\n" << Transcript();
                EXPECT_EQ(Sets(row.reg), 1u) << row.name << " " << value;
                // For registers 76 and 52 only the return code and the packet are checked, not a
                // stored value.
                if (row.reg != 76 && row.reg != 52) {
                    EXPECT_EQ(sim_->Camera().StoredValue(row.reg), value) << row.name;
                }
            } else {
                // Code 2 is a refused argument. It is both returned and left in Cam_error(), and
                // the refusal happens before anything is sent.
                EXPECT_EQ(rc, 2) << row.name << " " << value;
                EXPECT_EQ(Cam_error(), 2) << row.name;
                EXPECT_EQ(Sets(row.reg), 0u) << row.name << " " << value << " was sent";
            }
        }
        if (row.short16) {
            // -1 widens to 0xFFFFFFFF, outside every 16-bit register's range;
            // bits above the low 16 never reach the camera.
            Forget();
            EXPECT_EQ(row.set(-1), 2) << row.name;
            EXPECT_EQ(Sets(row.reg), 0u) << row.name;
            // For LCD power down the argument is 0x7FFF0000 | 3600 = 0x7FFF0E10, and the camera
            // must end up with 3600.
            EXPECT_EQ(row.set(static_cast<int>(0x7FFF0000u | row.high)), 0) << row.name;
            EXPECT_EQ(sim_->Camera().StoredValue(row.reg), row.high) << row.name;
        }
    }
}

// Exposure has a hole in its range, which a row with one low and one high cannot express, so it
// has its own cases on both sides of the hole and of the upper limit.
TEST_F(CommandsOnSim, ExposureRefusesOneToSixtyOne) {
    struct Case {
        uint32_t value;
        int code;
    };
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{30, 2}, Case{61, 2}, Case{62, 0},
                         Case{600000000, 0}, Case{600000001, 2}}) {
        Forget();
        EXPECT_EQ(Cam_set_exposure(static_cast<int>(c.value)), c.code) << c.value;
        EXPECT_EQ(Sets(3), c.code == 0 ? 1u : 0u) << c.value;
    }
    // The last case, 600000001, was refused, so the camera still holds the value accepted before
    // it.
    EXPECT_EQ(Cam_get_exposure(), 600000000);
}

TEST_F(CommandsOnSim, GetsAndPairs) {
    struct Get {
        int (*get)();
        int reg;
        uint32_t value;
    };
    const std::vector<Get> gets = {
        {Cam_get_compression, 0, 3},      {Cam_get_resolution, 1, 42},
        {Cam_get_time_value, 2, 1000000}, {Cam_get_sharpness, 5, 9},
        {Cam_get_ygain, 8, 123456},       {Cam_get_battery_status, 16, 77},
        {Cam_get_lcd_brightness, 35, 6},  {Cam_get_metering_mode, 70, 4},
        {Cam_get_session_time, 82, 99},   {Cam_get_iso_speed_ratings, 85, 1600},
        {Cam_get_digital_zoom, 86, 2999}, {Cam_get_lcd_disp_direction, 89, 1},
    };
    for (const Get& g : gets) {
        // The value is put straight into the camera, so a get is checked without relying on the
        // matching set.
        sim_->Camera().SetStoredValue(g.reg, g.value);
        EXPECT_EQ(g.get(), static_cast<int>(g.value)) << g.reg;
        EXPECT_EQ(Cam_error(), 0);
    }
    // A value outside the register's range is an unexpected answer.
    sim_->Camera().SetStoredValue(35, 8);
    // The value is still returned, so the result alone looks like a good one. A caller has to look
    // at Cam_error() to tell that 8 is outside 0 to 7.
    EXPECT_EQ(Cam_get_lcd_brightness(), 8);
    EXPECT_EQ(Cam_error(), 13);

    // The first argument goes to register 23 and the second to 24, each cut to its low 16 bits:
    // 0x10000 | 300 is 65836 and arrives as 300.
    ASSERT_EQ(Cam_set_pwr_down(0x10000 | 300, 600), 0);
    EXPECT_EQ(sim_->Camera().StoredValue(23), 300u);
    EXPECT_EQ(sim_->Camera().StoredValue(24), 600u);
    EXPECT_EQ(Cam_set_pwr_down(3601, 5), 2) << "stops at the first refusal";
    // Still 600, not 5: the second value is not sent once the first is refused. The get below
    // shows that the first kept its 300 too.
    EXPECT_EQ(sim_->Camera().StoredValue(24), 600u);
    int16_t a = 0, b = 0;
    EXPECT_EQ(Cam_get_pwr_down(&a, &b), 0);
    EXPECT_EQ(a, 300);
    EXPECT_EQ(b, 600);
    // This pair goes to registers 54 and 38 in that order, so the first argument belongs to the
    // higher number.
    ASSERT_EQ(Cam_set_lcd_power_down_2(600, 3600), 0);
    EXPECT_EQ(sim_->Camera().StoredValue(54), 600u);
    EXPECT_EQ(sim_->Camera().StoredValue(38), 3600u);
    EXPECT_EQ(Cam_get_lcd_power_down_2(&a, &b), 0);
    EXPECT_EQ(a, 600);
    EXPECT_EQ(b, 3600);

    sim_->Camera().AddPicture(sim_->Camera().Root(), MakePicture(1, 5000, 300));
    EXPECT_EQ(Cam_get_picture_size(1), 5000);
    EXPECT_EQ(Cam_get_thumbnail_size(1), 300);
    EXPECT_EQ(Cam_get_protect_mode(1), 0);
    EXPECT_EQ(Cam_get_picture_count(), 1);
}

TEST_F(CommandsOnSim, TimeIsBrokenDownInLocalTime) {
    sim_->Camera().SetStoredValue(2, 86400 * 365);  // 1971-01-01 00:00:00 UTC
    CamTime t{};
    EXPECT_EQ(Cam_get_time(&t), 0);
    const time_t seconds = 86400 * 365;
    tm expected{};
    // The expected values use the machine's own zone, so the test passes in any of them. At UTC-5
    // the moment is 19:00 on 31 December 1970, giving year 70 and day 364, as tm counts years from
    // 1900 and days from 0.
    localtime_r(&seconds, &expected);
    EXPECT_EQ(t.year, expected.tm_year);
    EXPECT_EQ(t.yearDay, expected.tm_yday);
    EXPECT_EQ(t.hour, expected.tm_hour);
}

TEST_F(CommandsOnSim, TextsAreTerminatedAfterWhatCame) {
    struct TextCase {
        int (*get)(char*);
        int reg;
        std::string text;
        // What the caller must provide: the longest text of the register and one byte for the
        // terminator, so 65 for 64 characters and 33 for 32.
        size_t buffer;
    };
    const std::vector<TextCase> cases = {
        {Cam_get_cam_type, 27, std::string(64, 'T'), 65},
        {Cam_get_cam_type, 27, "SHORT", 65},
        {Cam_get_maker, 48, std::string(32, 'M'), 33},
        {Cam_get_serial_no, 25, "SN1", 33},
        {Cam_get_version, 26, "2.10", 33},
        {Cam_get_id, 22, "CAMERA ONE", 33},
    };
    for (const TextCase& c : cases) {
        sim_->Camera().SetText(c.reg, c.text);
        // One guard byte past the buffer shows the terminator stays inside.
        std::vector<char> buffer(c.buffer + 1, '~');
        EXPECT_EQ(c.get(buffer.data()), 0) << c.reg;
        EXPECT_EQ(std::string(buffer.data()), c.text) << c.reg;
        EXPECT_EQ(buffer[c.buffer], '~') << c.reg;
    }
    // A camera that sends more than the register holds is refused, not copied.
    sim_->Camera().SetText(48, std::string(40, 'X'));
    // 33 bytes for the maker and one guard byte at index 33. The 40 characters sent would run over
    // it if they were copied unchecked.
    std::vector<char> maker(34, '~');
    EXPECT_NE(Cam_get_maker(maker.data()), 0);
    EXPECT_EQ(maker[33], '~');

    EXPECT_EQ(Cam_set_id(std::string(31, 'a').c_str()), 0);
    // Exactly 31 bytes are stored, so the terminator is not sent along.
    EXPECT_EQ(sim_->Camera().StoredData(22), Bytes(31, 'a'));
    Forget();
    EXPECT_EQ(Cam_set_id(std::string(32, 'b').c_str()), 2);
    // Texts are counted under subcommand 0x03, which Sets() does not see because it counts 0x00.
    EXPECT_EQ(Commands(0x03), 0u);
    EXPECT_EQ(Cam_set_lcd_string("HELLO"), 0);
    EXPECT_EQ(sim_->Camera().StoredData(37), Bytes({'H', 'E', 'L', 'L', 'O'}));

    Folder& sub = sim_->Camera().AddFolder(sim_->Camera().Root(), "DCIM");
    sim_->Camera().AddPictures(sub, 2, 1000, 100);
    char folder[CAM_FOLDER_NAME_BUFFER + 1];
    std::memset(folder, '~', sizeof folder);
    EXPECT_EQ(Cam_get_folder_name(folder, 1), 0);
    EXPECT_EQ(std::string(folder), "DCIM    ") << "9 bytes, blank padded";
    // The name is padded to eight characters, so the string ends at byte 8. Byte 9 is zeroed as
    // well, and byte 10 keeps its fill.
    EXPECT_EQ(folder[9], '\0');
    EXPECT_EQ(folder[10], '~');
    EXPECT_EQ(Cam_get_folder_number(), 1);
    EXPECT_EQ(Cam_set_folder_name("DCIM"), 0);
    // The count follows the selected folder: the two pictures are in DCIM and the root has none.
    EXPECT_EQ(Cam_get_picture_count(), 2);
    char file[CAM_FILE_NAME_BUFFER];
    EXPECT_EQ(Cam_get_picture_file_name(file, 2), 0);
    // Picture numbers start at 1, so number 2 is pictures[1].
    EXPECT_EQ(std::string(file), sub.pictures[1].fileName);
    EXPECT_EQ(Cam_set_folder_name("\\"), 0);
}

TEST_F(CommandsOnSim, RecordsFromLittleEndianBytes) {
    CameraModel& cam = sim_->Camera();
    Picture p = MakePicture(7, 4000, 500);
    // Values with differing bytes, here and in the time below, show a wrong byte order at once; a
    // value such as 1 in every byte would not.
    p.quality = 0x0201;
    p.protection = 1;
    p.time = 0x12345678;
    cam.AddPicture(cam.Root(), p);
    CamPictureInfo info{};
    ASSERT_EQ(Cam_get_picture_info(1, &info), 0);
    EXPECT_EQ(info.value[0], 4000u) << "file size at byte 0";
    EXPECT_EQ(info.value[3], 0x0201u) << "quality at byte 12";
    EXPECT_EQ(info.value[4], 1u) << "protection at byte 16";
    EXPECT_EQ(info.value[5], 0x12345678u) << "time at byte 20";

    // Records the camera keeps as bytes: each u32 from four bytes, low first.
    Bytes words(48);
    // Byte i holds i + 1. Word 0 comes from 1, 2, 3, 4 and reads 0x04030201; word 11 comes from
    // bytes 44 to 47, holding 0x2D to 0x30, and reads 0x302F2E2D.
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint8_t>(i + 1);
    cam.StoredData(49) = words;
    CamWords12 diag{};
    ASSERT_EQ(Cam_get_diag_info(&diag), 0);
    EXPECT_EQ(diag.value[0], 0x04030201u);
    EXPECT_EQ(diag.value[11], 0x302F2E2Du);
    cam.StoredData(69) = Bytes({0x10, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF});
    CamWords2 bias{};
    ASSERT_EQ(Cam_get_exposure_bias(&bias), 0);
    EXPECT_EQ(bias.value[0], 16u);
    EXPECT_EQ(bias.value[1], 0xFFFFFFFEu);

    // The opposite direction, from words to bytes. Word n starts at byte 4 * n, so word 3 lies at
    // bytes 12 to 15 and word 7 at 28 to 31.
    const CamWords8 take = {{1, 2, 3, 0x01020304, 5, 6, 7, 0xA0B0C0D0}};
    ASSERT_EQ(Cam_set_take_picture_info(&take), 0);
    const Bytes& stored = cam.StoredData(87);
    ASSERT_EQ(stored.size(), 32u);
    EXPECT_EQ(Bytes(stored.begin() + 12, stored.begin() + 16), Bytes({4, 3, 2, 1}));
    EXPECT_EQ(Bytes(stored.begin() + 28, stored.end()), Bytes({0xD0, 0xC0, 0xB0, 0xA0}));
    const CamWords2 focal = {{50, 0x00010002}};
    ASSERT_EQ(Cam_set_focal_length(&focal), 0);
    EXPECT_EQ(cam.StoredData(71), Bytes({50, 0, 0, 0, 2, 0, 1, 0}));

    CamMemoryInfo memory{};
    ASSERT_EQ(Cam_get_memory_info(&memory), 0);
    EXPECT_EQ(memory.status, 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(memory.text1), "SIMULATED CARD");
    EXPECT_EQ(memory.value[2], 1u) << "pictures, at byte 76";

    Folder& sub = cam.AddFolder(cam.Root(), "ABCDEFGH");
    cam.AddPictures(sub, 3, 100, 10);
    CamFolderInfo folder;
    // Filled with a non-zero pattern so that the terminator and the zero in value2 must have been
    // written by the call.
    std::memset(&folder, 0x7E, sizeof folder);
    ASSERT_EQ(Cam_get_folder_info(1, &folder), 0);
    EXPECT_STREQ(folder.name, "ABCDEFGH");
    EXPECT_EQ(folder.value1, 3u);
    EXPECT_EQ(folder.value2, 0u);

    cam.OpfEntries().push_back(Bytes(1234, 0x55));
    EXPECT_EQ(Cam_get_opf_count(), 1);
    CamOpfInfo opf{};
    ASSERT_EQ(Cam_get_opf_info(1, &opf), 0);
    // The length is given, so the comparison does not depend on a terminator after the 12
    // characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(opf.name), 12), "OPF00001.DAT");
    EXPECT_EQ(opf.word[0], 1u);
    EXPECT_EQ(opf.size, 1234u) << "the u32 at wire byte 66";

    // A failed select leaves the caller's record as it was.
    sim_->Inject(Fault::Answer(kFrameAck, 0x15).Times(4));
    CamPictureInfo untouched;
    // Each word starts as 0x5A5A5A5A, so even a partial copy into the record would show in the
    // loop below.
    std::memset(&untouched, 0x5A, sizeof untouched);
    EXPECT_EQ(Cam_get_picture_info(1, &untouched), -1);
    EXPECT_EQ(Cam_error(), 14);
    for (uint32_t v : untouched.value) EXPECT_EQ(v, 0x5A5A5A5Au);
}

TEST_F(CommandsOnSim, ActionsSelectFirstAndWaitByTheirTimeOut) {
    CameraModel& cam = sim_->Camera();
    cam.AddPictures(cam.Root(), 10, 1000, 100);
    // Erase-all waits 800 ms per picture on top of 10 s.
    EXPECT_EQ(Cam_erase_all(), 0);
    // Ten pictures give 10 * 800 + 10000 = 18000 ms. The number is the count before the erase, and
    // the equality needs the simulated clock to stand where it was when the deadline was set.
    EXPECT_EQ(Cam().actionDeadlineMs - clock_->NowMs(), 10u * 800 + 10000);
    EXPECT_EQ(Cam_get_picture_count(), 0);

    cam.AddPictures(cam.Root(), 3, 1000, 100);
    Forget();
    // With 4 as the first argument the call succeeds but register 40 is not set, and the 7 goes
    // unused there. With 5 the second argument is written to it.
    EXPECT_EQ(Cam_control_lcd(4, 7), 0);
    EXPECT_EQ(Sets(40), 0u);
    EXPECT_EQ(Cam_control_lcd(5, 2), 0);
    EXPECT_EQ(Sets(40), 1u);
    EXPECT_EQ(cam.StoredValue(40), 2u);

    Forget();
    EXPECT_EQ(Cam_store_pic(2), 2);
    // The argument is refused before any action packet goes out, so a bad value cannot start
    // anything on the camera.
    EXPECT_EQ(Commands(0x02), 0u);
    EXPECT_EQ(Cam_execute_diag(1), 0);
    EXPECT_EQ(Cam().actionDeadlineMs - clock_->NowMs(), 40000u);

    // The mode comes first and the picture number second, as the next check on picture 2 shows.
    EXPECT_EQ(Cam_protect_picture(1, 2), 0);
    EXPECT_EQ(Cam_get_protect_mode(2), 1);
    // Three pictures were added after the erase-all; erasing one leaves 2, and taking one brings
    // the count back to 3.
    EXPECT_EQ(Cam_erase_select(1), 0);
    EXPECT_EQ(Cam_get_picture_count(), 2);
    EXPECT_EQ(Cam_take_pic(), 0);
    EXPECT_EQ(Cam_get_picture_count(), 3);
    EXPECT_EQ(Cam_get_raw_file(1, 2), 0);
}

}  // namespace
