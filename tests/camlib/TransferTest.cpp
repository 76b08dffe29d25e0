// Downloads and uploads against the simulated camera: pictures of every size
// around the block boundaries arrive byte for byte through damaged, lost and
// cut-off packets; progress, cancel and the restart after a reconnect; sound
// clips expanded from 4-bit codes; uploads and their limits.

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "camlib/CamState.h"
#include "camlib/Dravlink.h"
#include "camlib/SoundClip.h"
#include "tests/camlib/CamOnSim.h"

using namespace camsim;

namespace {

// An unlinked temporary file; the test reads it back through its descriptor.
struct TransferTempFile {
    // The name is removed at once, so the file lives only as long as the descriptor and nothing is
    // left behind when a test stops early. If mkstemp fails, fd is -1 and the destructor closes
    // nothing.
    TransferTempFile() {
        char name[] = "/tmp/vp-transfer-XXXXXX";
        fd = mkstemp(name);
        unlink(name);
    }
    ~TransferTempFile() {
        if (fd >= 0) close(fd);
    }
    // Reads with pread from offset 0, which leaves the descriptor's own offset alone. Looking at
    // the file therefore does not change where a later download would write.
    Bytes Contents() const {
        struct stat st {
        };
        fstat(fd, &st);
        Bytes b(static_cast<size_t>(st.st_size));
        if (!b.empty()) pread(fd, b.data(), b.size(), 0);
        return b;
    }
    int fd = -1;
};

std::vector<int> gPercents;
int gCancelAt = -1;  // the call (0-based) that answers 0
// The percent is stored before the comparison, so size - 1 is the index of the current call. With
// gCancelAt at 1 the second call answers 0; with -1 no call matches and the transfer runs on.
int RecordPercent(void*, int, int percent) {
    gPercents.push_back(percent);
    return static_cast<int>(gPercents.size()) - 1 == gCancelAt ? 0 : 1;
}

class TransfersOnSim : public CamOnSim
{
protected:
    // The callback and its two globals outlive a test object, so they are reset here; otherwise
    // the next test would start with old percents or a leftover cancel.
    void TearDown() override {
        Cam_setup_callback(nullptr, nullptr);
        gPercents.clear();
        gCancelAt = -1;
        CamOnSim::TearDown();
    }
    // Starts a simulator and connects to it, and can be called again within one test. A failed
    // ASSERT_EQ leaves only this helper, so the calling test would still carry on.
    void Open(Transport transport = Transport::Serial) {
        SimConfig config;
        config.transport = transport;
        if (transport == Transport::Usb) {
            config.usbVendor = 0x04B8;  // large blocks, reset before read
            config.usbProduct = 0x0403;
            // USB has no wake-up, so the camera has to start awake.
            config.asleep = false;
        }
        Start(config);
        ASSERT_EQ(Connect(transport == Transport::Usb ? 160 : 1, 6), 0);
    }
    Picture& Add(size_t size, uint32_t number = 1) {
        Picture& p =
            sim_->Camera().AddPicture(sim_->Camera().Root(), MakePicture(number, size, 700));
        p.data.resize(size);  // generated pictures have at least 4 bytes
        return p;
    }
};

// Runs each fault plan over each size, once into a buffer and once into a file. The faults are
// injected anew for both, and the result must be the same as on a clean line: all bytes equal and
// the same return code.
TEST_F(TransfersOnSim, PicturesArriveWholeThroughLineFaults) {
    struct Plan {
        const char* what;
        std::vector<Fault> faults;
    };
    const std::vector<Plan> plans = {
        {"clean", {}},
        {"NAK", {Fault::BreakSum(kFrameBlock).OnBlock(1).Times(2)}},
        {"bad sum", {Fault::BreakSum(kFrameBlock).OnBlock(0)}},
        {"dropped bytes", {Fault::DropBytes(kFrameBlock, 3, 100).OnBlock(1)}},
        {"reconnect", {Fault::Answer(kFrameBlock, kGone).OnBlock(1)}},
    };
    // The sizes lie on and around one 2048-byte block and sixteen of them (32768). At 2049 and
    // 32769 the last block carries a single byte, and 0 has no block at all.
    const std::vector<size_t> sizes = {0, 1, 2047, 2048, 2049, 32767, 32768, 32769};
    for (const Plan& plan : plans) {
        Open();
        for (size_t i = 0; i < sizes.size(); ++i) Add(sizes[i], static_cast<uint32_t>(i + 1));
        for (size_t i = 0; i < sizes.size(); ++i) {
            for (const Fault& f : plan.faults) sim_->Inject(f);
            const Bytes& source = sim_->Camera().Root().pictures[i].data;
            const int expected = sizes[i] == 0 ? 18 : 0;  // an empty picture
            Bytes buffer(sizes[i]);
            uint8_t none = 0;
            // An empty vector may return a null data(), so a size of 0 borrows the address of a
            // spare byte. That way the 18 comes from the empty picture and not from a null
            // pointer.
            uint8_t* room = buffer.empty() ? &none : buffer.data();
            EXPECT_EQ(Cam_get_picture_buffer(room, static_cast<uint32_t>(buffer.size()),
                                             static_cast<int>(i + 1)),
                      expected)
                << plan.what << " " << sizes[i];
            EXPECT_TRUE(buffer == source) << plan.what << " " << sizes[i];
            // A fault may still be unused here: a 2048-byte picture has only block 0, so one set
            // on block 1 never fires. Left in place, it would add to those of the next download.
            sim_->ClearFaults();
            for (const Fault& f : plan.faults) sim_->Inject(f);
            TransferTempFile file;
            ASSERT_GE(file.fd, 0);
            EXPECT_EQ(Cam_get_picture_file(file.fd, static_cast<int>(i + 1)), expected)
                << plan.what << " " << sizes[i];
            EXPECT_TRUE(file.Contents() == source) << plan.what << " file " << sizes[i];
            sim_->ClearFaults();
        }
    }
}

TEST_F(TransfersOnSim, FiveMegabytesOverUsbAndSerial) {
    for (Transport t : {Transport::Usb, Transport::Serial}) {
        Open(t);
        const size_t size = 5 * 1024 * 1024;
        Add(size);
        // A reconnect in the middle of the serial read (block 40 of 2560).
        if (t == Transport::Serial) sim_->Inject(Fault::Answer(kFrameBlock, kGone).OnBlock(40));
        // On the serial pass block 40 starts at byte 81920, so a restart that lost its place would
        // show up as shifted or missing bytes in the comparison.
        Bytes buffer(size);
        EXPECT_EQ(Cam_get_picture_buffer(buffer.data(), size, 1), 0);
        EXPECT_TRUE(buffer == sim_->Camera().Root().pictures[0].data);
        sim_->Log().Clear();
    }
}

TEST_F(TransfersOnSim, SizesTheCameraSaysAreCheckedAgainstTheRoom) {
    Open();
    Add(5000);
    // The room is one byte short of the picture. The refusal, 1, must come from the size alone,
    // before a block is requested.
    Bytes buffer(4999, 0xEE);
    Forget();
    EXPECT_EQ(Cam_get_picture_buffer(buffer.data(), 4999, 1), 1);
    EXPECT_EQ(Commands(0x04, 14), 0u) << "nothing read";
    // An empty picture records 18.
    sim_->Camera().Root().pictures[0].data.clear();
    EXPECT_EQ(Cam_get_picture_buffer(buffer.data(), 4999, 1), 18);
    TransferTempFile file;
    EXPECT_EQ(Cam_get_picture_file(file.fd, 1), 18);
}

TEST_F(TransfersOnSim, ProgressOfAFiveThousandBytePicture) {
    Open();
    Add(5000);
    Cam_setup_callback(RecordPercent, nullptr);
    // 5000 bytes make three blocks, of 2048, 2048 and 904, so there are three calls before blocks
    // and one at the end.
    Bytes buffer(5000);
    ASSERT_EQ(Cam_get_picture_buffer(buffer.data(), 5000, 1), 0);
    // Before each block the share so far: 2048 x 25600 / 5000 = 10485 per
    // block, 10485 / 256 = 40 and 20970 / 256 = 81; then 100.
    EXPECT_EQ(gPercents, std::vector<int>({0, 40, 81, 100}));
}

TEST_F(TransfersOnSim, CancelKeepsTheFirstBlockAndCutsTheFileBack) {
    Open();
    Add(5000);
    const Bytes& source = sim_->Camera().Root().pictures[0].data;
    Cam_setup_callback(RecordPercent, nullptr);
    // Call 0 lets the first block through and call 1 stops the transfer, so exactly 2048 bytes are
    // in the buffer and byte 2048 still has its initial zero.
    gCancelAt = 1;  // before the second block
    Bytes buffer(5000, 0);
    EXPECT_EQ(Cam_get_picture_buffer(buffer.data(), 5000, 1), 19);
    EXPECT_EQ(Cam_error(), 19);
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + 2048, buffer.begin()));
    EXPECT_EQ(buffer[2048], 0);

    TransferTempFile file;
    const Bytes before = {'k', 'e', 'e', 'p'};
    // Leaves the file offset at 4, where the download begins. The cancel must cut the file back to
    // that point, not to length 0.
    ASSERT_EQ(write(file.fd, before.data(), before.size()), 4);
    // RecordPercent takes its call index from the size of this list. Without the clear the file
    // download would begin at index 2, past gCancelAt, and would not be cancelled.
    gPercents.clear();
    EXPECT_EQ(Cam_get_picture_file(file.fd, 1), 19);
    EXPECT_EQ(file.Contents(), before) << "nothing of the cancelled download stays";
}

TEST_F(TransfersOnSim, AFileDownloadStartsAgainWhereItsWritingBegan) {
    Open();
    Add(9000);
    TransferTempFile file;
    const Bytes before(10, 'x');
    ASSERT_EQ(write(file.fd, before.data(), before.size()), 10);
    // By block 3 the download has passed 6144 bytes. Starting again from offset 0 would overwrite
    // the ten x bytes, and going on without stepping back would repeat picture data.
    sim_->Inject(Fault::Answer(kFrameBlock, kGone).OnBlock(3));
    ASSERT_EQ(Cam_get_picture_file(file.fd, 1), 0) << Transcript();
    Bytes expected = before;
    const Bytes& source = sim_->Camera().Root().pictures[0].data;
    expected.insert(expected.end(), source.begin(), source.end());
    EXPECT_TRUE(file.Contents() == expected) << "the file's own bytes before the download stay";
}

TEST_F(TransfersOnSim, ThumbnailsFromAJpegShiftingUsbCamera) {
    Open(Transport::Usb);
    Picture& p = Add(3000);
    p.thumbnail = Bytes({0x00, 0xFF, 0xD8, 0x11, 0x22, 0xFF, 0xD9});
    Bytes buffer(7);
    ASSERT_EQ(Cam_get_thumbnail_buffer(buffer.data(), 7, 1), 0);
    // Over USB the zero byte ahead of the JPEG start FF D8 is dropped and the rest moves down by
    // one. Only the six shifted bytes are compared; the seventh is left unchecked.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 6),
              Bytes({0xFF, 0xD8, 0x11, 0x22, 0xFF, 0xD9}));

    Open(Transport::Serial);
    Add(3000).thumbnail = Bytes({0x00, 0xFF, 0xD8, 0x11});
    Bytes serial(4);
    ASSERT_EQ(Cam_get_thumbnail_buffer(serial.data(), 4, 1), 0);
    EXPECT_EQ(serial, Bytes({0x00, 0xFF, 0xD8, 0x11})) << "left as it came";
}

// The decoder by hand: reset step 2, accumulator 0.
TEST(SoundDecoder, ExpandsCodesByTheStepTable) {
    struct Clip {
        Bytes packed;
        Bytes samples;
    };
    const std::vector<Clip> clips = {
        // 7: +10.5 x 2 = 21, step 5 -> 21 >> 2 = 5, sample 0x85; 0, 0: no move,
        // step 3 then 2; 8: -(12 x 2 + 1) = -4 -> -1 + 128 = 0x7F.
        {{0x70, 0x08}, {0x85, 0x85, 0x85, 0x7F}},
        // 7s: +21 (step 5), +52 (step 12), +126 (step 30), +315 -> clamp 511.
        {{0x77, 0x77, 0x77}, {0x85, 0x92, 0xB1, 0xFF, 0xFF, 0xFF}},
        // 9 moves 9.5 steps down: -(18 + 1) = -19 -> (-19 >> 2) = -5 -> 0x7B.
        {{0x90}, {0x7B, 0x7B}},
    };
    for (const Clip& c : clips) {
        Bytes clip(44, 0xAA);
        clip.insert(clip.end(), c.packed.begin(), c.packed.end());
        // The buffer already has its expanded size: three packed bytes give 44 + 6 = 50. The bytes
        // after the packed data are zero filled.
        const auto delivered = static_cast<uint32_t>(44 + 2 * c.packed.size());
        clip.resize(delivered, 0);
        DecodeSoundClip(clip.data(), delivered);
        EXPECT_EQ(Bytes(clip.begin(), clip.begin() + 44), Bytes(44, 0xAA)) << "header kept";
        EXPECT_EQ(Bytes(clip.begin() + 44, clip.end()), c.samples);
    }
    // An odd delivered size: 45 holds a header and no samples.
    Bytes odd(45, 0x33);
    DecodeSoundClip(odd.data(), 45);
    EXPECT_EQ(odd, Bytes(45, 0x33));
}

TEST_F(TransfersOnSim, SoundClipsDownloadedAndExpanded) {
    Open();
    Picture& p = Add(6000);
    p.sound = MakePackedSound(2, {0x70, 0x08});
    // The size reported is the expanded one: two packed bytes become four samples, and 44 + 4 =
    // 48.
    EXPECT_EQ(Cam_get_audio_size(1), 48);
    Bytes clip(48);
    ASSERT_EQ(Cam_get_audio_buffer(clip.data(), 48, 1), 0);
    EXPECT_EQ(Bytes(clip.begin(), clip.begin() + 44), MakeWaveHeader(4, 8000));
    EXPECT_EQ(Bytes(clip.begin() + 44, clip.end()), Bytes({0x85, 0x85, 0x85, 0x7F}));
    Bytes small(47);
    EXPECT_EQ(Cam_get_audio_buffer(small.data(), 47, 1), 1) << "the room is checked first";

    // A clip the camera says is shorter than its header is refused.
    p.sound->deliveredSize = 40;
    EXPECT_EQ(Cam_get_audio_buffer(clip.data(), 48, 1), 13);
    // A picture without sound is empty.
    sim_->Camera().Root().pictures[0].sound.reset();
    EXPECT_EQ(Cam_get_audio_buffer(clip.data(), 48, 1), 18);

    // Picture and clip on one scale: 6000 + 46 bytes.
    Picture& q = Add(6000, 2);
    // A PCM clip is not expanded: 44 header bytes and 2 samples arrive as the same 46 bytes.
    q.sound = MakePcmSound(Bytes(2, 0x80));
    Cam_setup_callback(RecordPercent, nullptr);
    Bytes picture(6000);
    Bytes sound(46);
    // The percent drops from 100 to 99 between the two parts, since the picture ends with its own
    // 100 before the clip reports its start. Code showing this progress cannot expect it only to
    // rise.
    ASSERT_EQ(Cam_get_picture_audio_buffer(picture.data(), 6000, sound.data(), 46, 2), 0);
    EXPECT_TRUE(picture == q.data);
    EXPECT_EQ(sound, q.sound->bytes);
    // 2048 x 25600 / 6046 = 8671: 0, 33, 67, 100; the clip starts at
    // 6000 x 25600 / 6046 = 25405 -> 99, then 100.
    EXPECT_EQ(gPercents, std::vector<int>({0, 33, 67, 100, 99, 100}));
}

TEST_F(TransfersOnSim, UploadsAndTheirLimits) {
    Open();
    CameraModel& cam = sim_->Camera();
    Forget();
    // One byte past 10 MB (0xA00000) answers 1 and an empty upload answers 2. The pointer has next
    // to nothing behind it, so both must be refused before the data is touched.
    EXPECT_EQ(Cam_load_picture_data(reinterpret_cast<const uint8_t*>("x"), 0xA00001), 1);
    EXPECT_EQ(Cam_load_picture_data(reinterpret_cast<const uint8_t*>("x"), 0), 2);
    EXPECT_EQ(Commands(0x00, 32), 0u) << "register 32 untouched";
    EXPECT_EQ(Commands(0x03), 0u);

    const Bytes picture = MakeJpegLikeBytes(70000, 9);
    Cam_setup_callback(RecordPercent, nullptr);
    ASSERT_EQ(Cam_load_picture_data(picture.data(), static_cast<int>(picture.size())), 0);
    ASSERT_FALSE(cam.Uploads().empty());
    EXPECT_TRUE(cam.Uploads().back().data == picture);
    EXPECT_EQ(cam.Uploads().back().kind, CameraModel::kDefaultPictureMarker);
    EXPECT_EQ(gPercents.back(), 100);
    // Loading only hands the data over; this call turns it into a picture, which is why the count
    // is checked after it.
    ASSERT_EQ(Cam_write_loaded_data(), 0);
    EXPECT_EQ(Cam_get_picture_count(), 1);
    EXPECT_TRUE(cam.Root().pictures[0].data == picture);

    // An upload that fails half-way stores nothing.
    sim_->Inject(Fault::Silence(kFrameData, 0).ToCamera().Skip(3));
    EXPECT_NE(Cam_load_picture_data(picture.data(), static_cast<int>(picture.size())), 0);
    // The camera has to answer again before the count can be asked for, so the silence and the
    // fault are lifted first. The count stays at 1, the picture written above.
    sim_->Speak();
    sim_->ClearFaults();
    EXPECT_EQ(Cam_get_picture_count(), 1);

    // Files: refused by their size before a byte is read.
    TransferTempFile empty;
    EXPECT_EQ(Cam_load_firmware(empty.fd), 2);
    TransferTempFile big;
    // ftruncate sets the length to one byte past 2 MB without moving the offset from 0. The end
    // offset found below therefore comes from the load call itself.
    ASSERT_EQ(ftruncate(big.fd, 0x200001), 0);
    EXPECT_EQ(Cam_load_firmware(big.fd), 1);
    EXPECT_EQ(lseek(big.fd, 0, SEEK_CUR), 0x200001) << "not read";
    TransferTempFile good;
    const Bytes firmware = MakeJpegLikeBytes(5000, 3);
    // The write leaves the offset at the end of the file, yet the whole content must be uploaded,
    // so the load has to start from byte 0 and not from the current offset.
    ASSERT_EQ(write(good.fd, firmware.data(), firmware.size()), 5000);
    ASSERT_EQ(Cam_load_file_data(good.fd, 77), 0);
    EXPECT_TRUE(cam.Uploads().back().data == firmware);
    EXPECT_EQ(cam.Uploads().back().kind, 77u);

    // The size given is far beyond the 5000 bytes the buffer holds, so the refusal must come
    // before any of it is read.
    EXPECT_EQ(Cam_load_opf_data(firmware.data(), 0x200001), 1);
    ASSERT_EQ(Cam_load_opf_data(firmware.data(), 100), 0);
    EXPECT_EQ(Cam_get_opf_count(), 1);
}

TEST_F(TransfersOnSim, UploadProgressPastTwoMegabytesOverUsb) {
    Open(Transport::Usb);
    // 3 MB in 32768-byte packets: remaining x 1600 passes 32 bits.
    const Bytes data = MakeJpegLikeBytes(3 * 1024 * 1024, 5);
    Cam_setup_callback(RecordPercent, nullptr);
    ASSERT_EQ(Cam_load_picture_data(data.data(), static_cast<int>(data.size())), 0);
    ASSERT_FALSE(gPercents.empty());
    // At the start the product is 3145728 x 1600 = 5033164800, above the 32-bit limit of
    // 4294967295. A wrapped value would make the percent jump about, so it must never fall from
    // one call to the next.
    for (size_t i = 1; i < gPercents.size(); ++i) EXPECT_GE(gPercents[i], gPercents[i - 1]);
    EXPECT_EQ(gPercents.back(), 100);
    // After the first packet (32766 bytes): (1600 - (3145728 - 32766) x 1600 /
    // 3145728) / 16 = (1600 - 1583) / 16 = 1.
    EXPECT_EQ(gPercents.front(), 1);
}

}  // namespace
