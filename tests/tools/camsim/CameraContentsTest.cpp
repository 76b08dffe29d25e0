// What the camera holds, read the way a host reads it: folders by name and by
// number, picture records and names, sound clips, memory and OPF entries.
#include "tests/tools/camsim/HostSide.h"

#include <gtest/gtest.h>

namespace camsim::test {
namespace {

// Plays both ends of the serial line: a simulated camera that starts awake, and a host that sends
// it register commands and reads the replies. The tests fill the camera through the simulator's
// own interface, then check it through the registers alone. Selections live in the camera and
// carry over from call to call, so a picture, folder or entry is selected before its records are
// read. Replies must be taken off the line and value packets acknowledged before the next command.
// The last test calls the picture and sound generators directly, without a camera.
struct Camera {
    Simulator sim{AwakeSerial()};
    Host host{sim};

    // Returns the camera's one-byte reply, or 0 when nothing arrives within 600 ms of the
    // simulator's clock, so silence differs from both kAck and kNak.
    std::uint8_t Set(int r, std::uint32_t v) {
        host.Send(SetRegister(r, v));
        const Bytes a = host.Read(1, 600);
        return a.empty() ? 0 : a[0];
    }

    // A value reply is 10 bytes: a 4-byte header, the value at offset 4, and a 2-byte sum. A
    // refusal or silence falls short of that and yields the marker 0xDEADBEEF, which makes the
    // caller's comparison fail.
    std::uint32_t Get(int r) {
        host.Send(GetRegister(r));
        const Bytes a = host.Read(10, 600);
        host.Send(kAck);
        return a.size() == 10 ? GetU32(a.data() + 4) : 0xDEADBEEFu;
    }

    // A data register that fits one block; empty when refused.
    Bytes ReadData(int r) {
        host.Send(ReadRegister(r));
        const Bytes frame = host.ReadPacket(600);
        Packet p;
        // A lone refusal byte does not parse as a packet, so it returns here without an
        // acknowledgement; only a packet that parsed is acknowledged.
        if (ParsePacket(frame.data(), frame.size(), true, p) != ParseStatus::Ok) return {};
        host.Send(kAck);
        return p.payload;
    }

    // Sends the characters without a terminating zero, so the payload is two bytes longer than the
    // text. Returns the reply byte, or 0 on silence.
    std::uint8_t WriteText(int r, const std::string& text) {
        Bytes payload{kSubWriteSmall, static_cast<std::uint8_t>(r)};
        payload.insert(payload.end(), text.begin(), text.end());
        host.Send(Command(payload));
        const Bytes a = host.Read(1, 600);
        return a.empty() ? 0 : a[0];
    }
};

TEST(CameraContents, FoldersAreSelectedByNameAndListedByNumber) {
    Camera c;
    auto& cam = c.sim.Camera();
    cam.AddPictures(cam.Root(), 1, 100, 10);
    Folder& dcim = cam.AddFolder(cam.Root(), "DCIM");
    cam.AddPictures(cam.AddFolder(dcim, "100SIM"), 2, 100, 10);
    cam.AddPictures(cam.AddFolder(dcim, "101SIM"), 3, 100, 10);

    // The rows depend on their order: each selection starts from the folder the row before left
    // selected, and a refused one must leave both counts as they were.
    struct Step {
        const char* select;  // written to the folder-name register
        std::uint8_t answer;
        std::uint32_t pictures;
        std::uint32_t subFolders;
    };
    const Step steps[] = {
        {"\\", kAck, 1, 1},
        {"DCIM", kAck, 0, 2},
        {"101SIM", kAck, 3, 0},
        {"100SIM", kNak, 3, 0},  // not below 101SIM: the selection stays
        {"\\", kAck, 1, 1},
        {"DCIM    ", kAck, 0, 2},  // trailing blanks are not part of the
                                   // name
        {"100SIM", kAck, 2, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(c.WriteText(reg::kFolderName, s.select), s.answer) << s.select;
        EXPECT_EQ(c.Get(reg::kPictureCount), s.pictures) << s.select;
        // The same register works two ways: reading it gives the number of sub-folders, writing it
        // picks one by number.
        EXPECT_EQ(c.Get(reg::kFolderSelect), s.subFolders) << s.select;
    }

    // Below DCIM, sub-folder n by number: its name padded with blanks, and its record.
    ASSERT_EQ(c.WriteText(reg::kFolderName, "\\"), kAck);
    ASSERT_EQ(c.WriteText(reg::kFolderName, "DCIM"), kAck);
    struct Listed {
        std::uint32_t number;
        const char* name;
        std::uint32_t pictures;
    };
    for (const Listed& l : {Listed{1, "100SIM  ", 2}, Listed{2, "101SIM  ", 3}}) {
        ASSERT_EQ(c.Set(reg::kFolderSelect, l.number), kAck);
        Bytes name = c.ReadData(reg::kFolderName);
        // Eight characters of padded name and a closing zero; "100SIM" gets two blanks.
        ASSERT_EQ(name.size(), 9u);
        EXPECT_EQ(std::string(name.begin(), name.begin() + 8), l.name);
        EXPECT_EQ(name[8], 0);
        const Bytes info = c.ReadData(reg::kFolderInfo);
        ASSERT_EQ(info.size(), 16u);
        EXPECT_EQ(std::string(info.begin(), info.begin() + 8), l.name);
        // The 16-byte folder record has the name in bytes 0 to 7, without a zero, then the picture
        // count at 8 and a zero value at 12.
        EXPECT_EQ(GetU32(info.data() + 8), l.pictures);
        EXPECT_EQ(GetU32(info.data() + 12), 0u);
    }
    // Selecting a number past the last folder is still acknowledged; the refusal only shows when
    // the name is read.
    ASSERT_EQ(c.Set(reg::kFolderSelect, 3), kAck);
    EXPECT_TRUE(c.ReadData(reg::kFolderName).empty()) << "no third folder";
}

TEST(CameraContents, PictureRecordsNamesAndSoundRecords) {
    Camera c;
    auto& cam = c.sim.Camera();
    Picture& a = cam.AddPicture(cam.Root(), MakePicture(7, 3000, 200));
    a.protection = 1;
    // The two codes are repeated to fill 4 bytes, and each byte expands to two on delivery: hence
    // 44 + 4 transferred and 44 + 8 delivered in the first case below.
    a.sound = MakePackedSound(4, FromHex("70 08"));
    Picture& b = cam.AddPicture(cam.Root(), MakePicture(8, 4000, 300));
    b.quality = 17;
    b.sound = MakePcmSound(FromHex("80 81 82"));
    b.kind = kSeriesPicture;
    b.position = 2;
    Picture& d = cam.AddPicture(cam.Root(), MakePicture(9, 5000, 400));
    d.kind = kPanoramaFirst + 2;
    d.position = 3;

    struct Case {
        std::uint32_t picture;
        const char* fileName;
        std::uint32_t size;  // of the picture's file
        std::uint32_t quality;
        std::uint32_t protection;
        std::uint32_t time;
        std::uint32_t delivered;
        std::uint32_t transfer;
        std::uint32_t pcm;
        std::uint32_t position;  // place in a series or panorama
        std::uint32_t kind;      // 256 series, 4097 + direction - 1 panorama
    };
    // Times are the picture number in minutes after a fixed base, so number 7 gives 946684800 +
    // 420. The third kind is 4097 + 3 - 1 = 4099.
    const Case cases[] = {
        {1, "PIC00007.JPG", 3000, 0, 1, 946684800 + 7 * 60, 44 + 8, 44 + 4, 0, 0, 0},
        {2, "PIC00008.JPG", 4000, 17, 0, 946684800 + 8 * 60, 44 + 3, 44 + 3, 1, 2, 256},
        {3, "PIC00009.JPG", 5000, 0, 0, 946684800 + 9 * 60, 0, 0, 0, 3, 4099},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(c.Set(reg::kPictureSelect, k.picture), kAck);
        const Bytes name = c.ReadData(reg::kPictureFileName);
        // Twelve characters plus the zero that the string comparison below relies on.
        ASSERT_EQ(name.size(), 13u) << k.picture;
        EXPECT_STREQ(reinterpret_cast<const char*>(name.data()), k.fileName);
        const Bytes info = c.ReadData(reg::kPictureInfo);
        ASSERT_EQ(info.size(), 32u) << k.picture;
        EXPECT_EQ(GetU32(info.data() + 0), k.size) << k.picture;
        EXPECT_EQ(GetU32(info.data() + 12), k.quality) << k.picture;
        EXPECT_EQ(GetU32(info.data() + 16), k.protection) << k.picture;
        EXPECT_EQ(GetU32(info.data() + 20), k.time) << k.picture;
        EXPECT_EQ(GetU32(info.data() + 24), k.position) << k.picture;
        EXPECT_EQ(GetU32(info.data() + 28), k.kind) << k.picture;
        const Bytes sound = c.ReadData(reg::kSoundRecord);
        ASSERT_EQ(sound.size(), 32u) << k.picture;
        EXPECT_EQ(GetU32(sound.data() + 0), k.delivered) << k.picture;
        EXPECT_EQ(GetU32(sound.data() + 4), k.transfer) << k.picture;
        EXPECT_EQ(GetU32(sound.data() + 8), k.pcm) << k.picture;
        const Bytes clip = c.ReadData(reg::kSoundData);
        // Without a sound the read is refused and comes back empty, which matches a transfer size
        // of 0.
        EXPECT_EQ(clip.size(), k.transfer) << k.picture;
        if (k.transfer) {
            EXPECT_EQ(std::string(clip.begin(), clip.begin() + 4), "RIFF") << k.picture;
            // The header announces the expanded size: 8 for the first picture, although only 4
            // bytes of data follow it.
            EXPECT_EQ(GetU32(clip.data() + 40), k.delivered - 44) << "data size after expansion";
        }
    }
    // The packed codes travel as given.
    ASSERT_EQ(c.Set(reg::kPictureSelect, 1), kAck);
    // Picture 1 is selected again because the loop left picture 3 selected; the first 44 bytes
    // skipped below are the wave header.
    const Bytes clip = c.ReadData(reg::kSoundData);
    EXPECT_EQ(Hex(Bytes(clip.begin() + 44, clip.end())), "70 08 70 08");
}

TEST(CameraContents, MemoryInformationFollowsWhatIsStored) {
    Camera c;
    auto& cam = c.sim.Camera();
    cam.settings.capacity = 1'000'000;
    cam.settings.nominalPictureSize = 100'000;
    cam.AddPictures(cam.Root(), 2, 150'000, 5'000);
    const Bytes info = c.ReadData(reg::kMemoryInfo);
    ASSERT_EQ(info.size(), 88u);
    EXPECT_EQ(GetU32(info.data() + 0), 1u) << "status: card present";
    EXPECT_EQ(GetU32(info.data() + 68), 1'000'000u) << "capacity";
    // 1,000,000 less two pictures of 150,000 + 5,000 each leaves 690,000; at a nominal 100,000 a
    // picture, 6 more fit, rounded down.
    EXPECT_EQ(GetU32(info.data() + 72), 690'000u) << "free";
    EXPECT_EQ(GetU32(info.data() + 76), 2u) << "pictures";
    EXPECT_EQ(GetU32(info.data() + 80), 6u) << "pictures that still fit";
    EXPECT_EQ(c.Get(reg::kFreeMemory), 690'000u);
    EXPECT_EQ(c.Get(reg::kRemainingCount), 6u);
}

TEST(CameraContents, TextsAndOpfEntriesCanBeWrittenAndReadBack) {
    Camera c;
    EXPECT_EQ(c.WriteText(reg::kCameraId, std::string(31, 'x')), kAck);
    EXPECT_EQ(c.ReadData(reg::kCameraId), Bytes(31, 'x'));
    EXPECT_EQ(c.WriteText(reg::kCameraId, std::string(32, 'y')), kNak)
        << "32 characters are too many";
    // The refused text must not have replaced or cut the earlier one.
    EXPECT_EQ(c.ReadData(reg::kCameraId), Bytes(31, 'x'));

    EXPECT_EQ(c.WriteText(reg::kOpfData, "ORDER-1"), kAck);
    // Writing this register again adds an entry instead of replacing the last, so the count
    // becomes 2 and entry 2 has the 8 characters of "ORDER-22".
    EXPECT_EQ(c.WriteText(reg::kOpfData, "ORDER-22"), kAck);
    EXPECT_EQ(c.Get(reg::kOpfCount), 2u);
    ASSERT_EQ(c.Set(reg::kOpfSelect, 2), kAck);
    const Bytes info = c.ReadData(reg::kOpfInfo);
    ASSERT_EQ(info.size(), 72u);
    EXPECT_EQ(GetU32(info.data() + 66), 8u) << "entry size";
    c.host.Send(Action(action::kEraseOpf, 0));
    ASSERT_EQ(c.host.Read(1, 600), Bytes{kAck});
    // The action answers twice, first kAck and then kActionDone. Both must be read, or they would
    // stand in front of the count's reply.
    ASSERT_EQ(c.host.Read(1, 1000), Bytes{kActionDone});
    EXPECT_EQ(c.Get(reg::kOpfCount), 1u);
}

TEST(CameraContents, GeneratedPicturesAndSoundHeaders) {
    // Size 4 leaves room for just the opening and closing markers, and 5 for a single byte between
    // them.
    for (std::size_t size : {4u, 5u, 1000u}) {
        const Bytes b = MakeJpegLikeBytes(size, 3);
        ASSERT_EQ(b.size(), size);
        EXPECT_EQ(Hex(Bytes(b.begin(), b.begin() + 2)), "FF D8");
        EXPECT_EQ(Hex(Bytes(b.end() - 2, b.end())), "FF D9");
        EXPECT_EQ(b, MakeJpegLikeBytes(size, 3)) << "the same seed gives the same bytes";
    }
    EXPECT_NE(MakeJpegLikeBytes(1000, 3), MakeJpegLikeBytes(1000, 4));
    // For 100 data bytes the RIFF size is 100 + 36 = 136, or 88 hex, and the rate 8000 appears low
    // byte first as 40 1F.
    const Bytes h = MakeWaveHeader(100, 8000);
    EXPECT_EQ(Hex(h, 64),
              "52 49 46 46 88 00 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 40 1F 00 00 "
              "40 1F 00 00 01 00 08 00 64 61 74 61 64 00 00 00");
}

}  // namespace
}  // namespace camsim::test
