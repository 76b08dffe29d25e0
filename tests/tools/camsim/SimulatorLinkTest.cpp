// The camera's side of each transaction: what it answers, what it keeps, and
// how it takes the host's ACK, NAK and CAN.
#include "tests/tools/camsim/HostSide.h"

#include <gtest/gtest.h>

namespace camsim::test {
namespace {

// Plays the host against a simulated camera and checks its replies, its stored state and the
// simulated time they take. A request is sent, the reply is read within a time limit, and the
// host's next byte decides what follows: ACK moves on, NAK brings the same packet again, CAN ends
// the exchange. UploadPackets builds the host's side of a write for the upload tests. Rate changes
// need an order: the ACK is read at the old rate, and only then does the host switch. Transfers
// are read through ReadTransfer on USB, and the last tests check deadlines and hang-ups on the raw
// calls.
TEST(CameraSetRegister, StoresWhatItTakesAndRefusesTheRest) {
    struct Case {
        const char* name;
        int reg;
        std::uint32_t value;
        std::uint8_t answer;
    };
    const Case cases[] = {
        {"compression in range", 0, 4, kAck},
        {"compression above range", 0, 5, kNak},
        {"metering below its minimum", 70, 1, kNak},
        {"session time at its maximum", 82, 120, kAck},
        {"picture selector takes any value", 4, 0xFFFFFFFFu, kAck},
        {"picture count is read-only", 10, 3, kNak},
        {"ready flag is read-only", 18, 1, kNak},
        {"data register", 14, 0, kNak},
        {"register beyond 91", 92, 0, kNak},
    };
    for (const auto& c : cases) {
        Simulator sim(AwakeSerial());
        Host host{sim};
        // Register 92 lies outside the table, so register 0 is read in its place to keep the index
        // in range. The comparison after the answer skips that row.
        const std::uint32_t before = sim.Camera().StoredValue(c.reg < reg::kCount ? c.reg : 0);
        host.Send(SetRegister(c.reg, c.value));
        EXPECT_EQ(host.ReadFor(100), Bytes{c.answer}) << c.name;
        if (c.reg < reg::kCount && !CameraModel::IsDataRegister(c.reg)) {
            EXPECT_EQ(sim.Camera().StoredValue(c.reg), c.answer == kAck ? c.value : before)
                << c.name;
        }
    }
}

TEST(CameraGetRegister, ResendsOnNakAndLetsGoOnAckCanOrANewCommand) {
    const Bytes answer = FromHex("03 00 04 00 64 00 00 00 64 00");  // battery 100
    struct Case {
        const char* name;
        std::uint8_t reply;
        const char* next;  // what the camera sends after the reply, within 1 s
    };
    const Case cases[] = {
        {"NAK: the same packet again", kNak, "03 00 04 00 64 00 00 00 64 00"},
        {"ACK: done", kAck, ""},
        {"CAN: given up", kCan, ""},
    };
    for (const auto& c : cases) {
        Simulator sim(AwakeSerial());
        Host host{sim};
        host.Send(GetRegister(reg::kBattery));
        EXPECT_EQ(host.Read(10, 500), answer) << c.name;
        host.Send(c.reply);
        EXPECT_EQ(Hex(host.ReadFor(1000)), c.next) << c.name;
        // A late NAK after the exchange is over is not answered.
        host.Send(kNak);
        // In the NAK row the exchange is still open, because nobody has acknowledged the repeat,
        // so a second NAK brings the packet once more. ACK and CAN closed it in the other rows,
        // and there the NAK finds nothing to resend.
        EXPECT_EQ(Hex(host.ReadFor(1000)), c.reply == kNak ? Hex(answer) : "") << c.name;
    }
    // A host that sends the request again instead of a NAK gets a fresh answer.
    Simulator sim(AwakeSerial());
    Host host{sim};
    host.Send(GetRegister(reg::kBattery));
    // The first answer is never acknowledged. The new command closes that exchange instead of
    // being refused, and both answers arrive in full, one after the other.
    host.Send(GetRegister(reg::kBattery));
    EXPECT_EQ(Hex(host.ReadFor(1000)), Hex(answer) + " " + Hex(answer));
}

TEST(CameraGetRegister, AnswersComputedRegistersFromItsContents) {
    Simulator sim(AwakeSerial());
    auto& cam = sim.Camera();
    cam.AddPicture(cam.Root(), MakePicture(1, 5000, 300));
    cam.AddPicture(cam.Root(), MakePicture(2, 7000, 400)).protection = 1;
    cam.AddFolder(cam.Root(), "SUB1");
    Host host{sim};
    auto get = [&](int r) {
        host.Send(GetRegister(r));
        Bytes a = host.Read(10, 500);
        host.Send(kAck);
        Packet p;
        EXPECT_EQ(ParsePacket(a.data(), a.size(), true, p), ParseStatus::Ok) << "register " << r;
        // A payload of another length gives a value that none of the rows expects, so the
        // comparison fails instead of GetU32 reading past the payload.
        return p.payload.size() == 4 ? GetU32(p.payload.data()) : 0xDEADBEEFu;
    };
    struct Case {
        const char* name;
        int selectPicture;
        int reg;
        std::uint32_t value;
    };
    // Free memory is 16 MiB less the pictures and their thumbnails: 5000 + 300 + 7000 + 400 =
    // 12700. The size of a missing picture reads as 0 and is not refused, and reading the folder
    // selector gives the number of sub-folders, not the selected one.
    const Case cases[] = {
        {"picture count", 0, reg::kPictureCount, 2},
        {"size of picture 2", 2, reg::kPictureSize, 7000},
        {"thumbnail size of picture 1", 1, reg::kThumbnailSize, 300},
        {"protection of picture 2", 2, reg::kProtection, 1},
        {"size of a picture that is not there", 3, reg::kPictureSize, 0},
        {"ready", 0, reg::kReady, 1},
        {"sub-folders of the root", 0, reg::kFolderSelect, 1},
        {"free memory", 0, reg::kFreeMemory, 16u * 1024 * 1024 - 12700},
    };
    for (const auto& c : cases) {
        // 0 leaves the selector alone. The rows share one camera, so a selection lasts into later
        // rows: picture 3 is still selected when the ready flag is read.
        if (c.selectPicture) {
            host.Send(
                SetRegister(reg::kPictureSelect, static_cast<std::uint32_t>(c.selectPicture)));
            ASSERT_EQ(host.Read(1, 500), Bytes{kAck});
        }
        EXPECT_EQ(get(c.reg), c.value) << c.name;
    }
}

TEST(CameraAction, AcknowledgesIsBusyThenReportsDoneWithItsEffect) {
    struct Case {
        const char* name;
        int action;
        int parameter;
        int picturesAfter;
    };
    // The camera starts with three pictures, the third protected and the first selected.
    // Erase-last finds the protected one and leaves all three, yet still ends with the done byte:
    // the camera accepts the action even when it changes nothing.
    const Case cases[] = {
        {"erase all keeps the protected picture", action::kEraseAll, 0, 1},
        {"erase last: the last one is protected", action::kEraseLast, 0, 3},
        {"take a picture", action::kTakePicture, 0, 4},
        {"erase the selected picture 1", action::kEraseSelected, 0, 2},
        {"protect the selected picture", action::kProtect, 1, 3},
    };
    for (const auto& c : cases) {
        SimConfig config = AwakeSerial();
        config.actionTime = Ms(300);
        Simulator sim(config);
        auto& cam = sim.Camera();
        cam.AddPictures(cam.Root(), 3, 100, 10);
        cam.Root().pictures[2].protection = 1;
        cam.SetStoredValue(reg::kPictureSelect, 1);
        Host host{sim};
        host.Send(Action(c.action, c.parameter));
        ASSERT_EQ(host.Read(1, 500), Bytes{kAck}) << c.name;
        // While busy every packet gets the busy byte and the effect is not there yet.
        host.Send(GetRegister(reg::kReady));
        EXPECT_EQ(host.Read(1, 100), Bytes{kBusy}) << c.name;
        EXPECT_EQ(cam.Root().pictures.size(), 3u) << c.name;
        // The clock is read after the busy reply, when part of the action time has already passed.
        // Even counted in full, erase-all over three pictures needs no more than 300 + 3 x 20 =
        // 360 ms, inside the 400 ms allowed.
        const Micros before = sim.Now();
        EXPECT_EQ(host.Read(1, 500), Bytes{kActionDone}) << c.name;
        EXPECT_LT(sim.Now() - before, Ms(400)) << c.name;  // 300 ms, erase-all 20 ms more a picture
        EXPECT_EQ(static_cast<int>(cam.Root().pictures.size()), c.picturesAfter) << c.name;
        if (c.action == action::kProtect) {
            EXPECT_EQ(cam.Root().pictures[0].protection, 1u) << c.name;
        }
    }
}

TEST(CameraAction, IsReadyAgainForBytesThatArriveAfterItsEnd) {
    // One long write at 9600 baud: the action, 400 ms of noise, a get-register.
    // The action ends during the noise, so the get-register is answered.
    SimConfig config = AwakeSerial();
    config.actionTime = Ms(100);
    Simulator sim(config);
    Host host{sim};
    host.Send(SetRegister(reg::kSpeed, 1, kLetterSpeed));
    ASSERT_EQ(host.Read(1, 500), Bytes{kAck});
    sim.SetHostBaud(9600);
    Bytes burst = Action(action::kTakePicture, 0);
    // At 9600 baud a byte takes about 1.04 ms, so the noise lasts some 417 ms and the 100 ms
    // action ends well before the request arrives. The noise must draw neither a busy byte nor a
    // NAK: the expected bytes are the ACK, the done byte and a picture count of 1, the picture
    // just taken.
    burst.insert(burst.end(), 400, 0xA5);
    const Bytes get = GetRegister(reg::kPictureCount);
    burst.insert(burst.end(), get.begin(), get.end());
    host.Send(burst);
    EXPECT_EQ(Hex(host.ReadFor(200)), "06 05 03 00 04 00 01 00 00 00 01 00");
}

// Each row has a new camera without pictures, folders or loaded data. Reading for a full second
// also shows that no done byte follows the NAK, so a refused action is not started.
TEST(CameraAction, RefusesActionsItCannotRun) {
    struct Case {
        const char* name;
        int action;
        int parameter;
    };
    const Case cases[] = {
        {"unknown action 10", 10, 0},
        {"store with parameter 2", action::kStorePicture, 2},
        {"erase a picture that is not selected", action::kEraseSelected, 0},
        {"write loaded data with nothing loaded", action::kWriteLoadedData, 0},
        {"erase a folder that is not there", action::kEraseFolder, 0},
    };
    for (const auto& c : cases) {
        Simulator sim(AwakeSerial());
        Host host{sim};
        host.Send(Action(c.action, c.parameter));
        EXPECT_EQ(Hex(host.ReadFor(1000)), "15") << c.name;
    }
}

TEST(CameraRead, SendsBlocksWithSequenceNumbersTypesAndSums) {
    struct Case {
        std::size_t size;
        bool large;
        std::vector<std::size_t> blocks;
    };
    // A size that fills its last block exactly, such as 2048 or 32768, ends with that block and no
    // empty one follows. One byte more, 2049, adds a block of 1. With large blocks 70000 splits
    // into 32768 + 32768 + 4464.
    const Case cases[] = {
        {4, false, {4}},          {2048, false, {2048}},
        {2049, false, {2048, 1}}, {5000, false, {2048, 2048, 904}},
        {32768, true, {32768}},   {70000, true, {32768, 32768, 4464}},
    };
    for (const auto& c : cases) {
        SimConfig config = AwakeSerial();
        config.transport = Transport::Usb;
        Simulator sim(config);
        auto& cam = sim.Camera();
        cam.AddPicture(cam.Root(), MakePicture(1, c.size, 100));
        cam.SetStoredValue(reg::kPictureSelect, 1);
        Host host{sim};
        // USB hands over whole transfers: read them one by one.
        host.Send(ReadRegister(reg::kPictureData, c.large));
        Bytes data;
        std::vector<std::size_t> sizes;
        for (std::size_t i = 0;; ++i) {
            Bytes t(kLargeBlock + kPacketOverhead);
            const long n = sim.ReadTransfer(t.data(), t.size(), sim.Now() + Ms(1000));
            ASSERT_GT(n, 0) << c.size;
            Packet p;
            // The parser's own sum check is off, since large blocks carry kNoSum in that field and
            // would fail it. The sum is compared by hand further down, for both block sizes.
            ASSERT_EQ(ParsePacket(t.data(), static_cast<std::size_t>(n), false, p),
                      ParseStatus::Ok);
            // The sequence number is one byte and would start again at 0 after block 255, hence
            // the mask.
            EXPECT_EQ(p.second, i & 0xFF) << c.size << " block " << i;
            EXPECT_EQ(p.sum, c.large ? kNoSum : PayloadSum(p.payload.data(), p.payload.size()))
                << c.size;
            sizes.push_back(p.payload.size());
            data.insert(data.end(), p.payload.begin(), p.payload.end());
            host.Send(kAck);
            const bool last = i + 1 == c.blocks.size();
            EXPECT_EQ(p.type, last ? kTypeDataLast : kTypeDataMore) << c.size << " block " << i;
            // The loop has no condition of its own. It ends at the packet marked as last, or soon
            // after the expected number of blocks if that mark never comes.
            if (p.type == kTypeDataLast || i > c.blocks.size()) break;
        }
        EXPECT_EQ(sizes, c.blocks) << c.size;
        EXPECT_EQ(data, cam.Root().pictures[0].data) << c.size;
    }
}

TEST(CameraRead, ResendsABlockOnNakAndStopsOnCanOrSilence) {
    struct Case {
        const char* name;
        std::uint8_t afterFirst;  // the host's byte after block 0 (0: says nothing)
        int expectedBlock;        // block that follows, -1 none
    };
    const Case cases[] = {
        {"ACK: block 1", kAck, 1},
        {"NAK: block 0 again", kNak, 0},
        {"CAN: nothing", kCan, -1},
        {"nothing: nothing", 0, -1},
    };
    for (const auto& c : cases) {
        SimConfig config = AwakeSerial();
        // The time-out must be shorter than the 3000 ms the host listens below, so that in the
        // silent row the camera gives up while the host is still reading. In the ACK row it also
        // passes without a reply to block 1, and still exactly one block arrives: the camera does
        // not resend by itself.
        config.ackTimeout = Ms(2000);
        Simulator sim(config);
        sim.Camera().AddPicture(sim.Camera().Root(), MakePicture(1, 5000, 10));
        sim.Camera().SetStoredValue(reg::kPictureSelect, 1);
        Host host{sim};
        host.Send(ReadRegister(reg::kPictureData));
        const Bytes first = host.Read(2054, 3000);
        ASSERT_EQ(first.size(), 2054u) << c.name;
        if (c.afterFirst) host.Send(c.afterFirst);
        const Bytes next = host.ReadFor(3000);
        if (c.expectedBlock < 0) {
            EXPECT_TRUE(next.empty()) << c.name;
        } else {
            ASSERT_EQ(next.size(), 2054u) << c.name;
            EXPECT_EQ(next[1], c.expectedBlock) << c.name;
            if (c.expectedBlock == 0) {
                // The repeat must match byte for byte, sequence number included, so that a host
                // can tell it from a new block.
                EXPECT_EQ(next, first) << c.name;
            }
        }
        // After the camera gave up waiting, a late ACK brings nothing.
        if (!c.afterFirst) {
            host.Send(kAck);
            EXPECT_TRUE(host.ReadFor(1000).empty()) << c.name;
        }
    }
}

// The first three rows fail on the register or on what is selected. The last asks for the serial
// number in large blocks with config.largeBlocks off, so there the block size is the reason for
// the NAK.
TEST(CameraRead, RefusesRegistersItCannotRead) {
    struct Case {
        const char* name;
        int reg;
        bool large;
        bool largeBlocks;
    };
    const Case cases[] = {
        {"picture data with no picture selected", reg::kPictureData, false, true},
        {"a value register", reg::kBattery, false, true},
        {"the upload target", reg::kUploadTarget, false, true},
        {"large blocks from a camera without them", reg::kSerialNumber, true, false},
    };
    for (const auto& c : cases) {
        SimConfig config = AwakeSerial();
        config.largeBlocks = c.largeBlocks;
        Simulator sim(config);
        Host host{sim};
        host.Send(ReadRegister(c.reg, c.large));
        EXPECT_EQ(Hex(host.ReadFor(1000)), "15") << c.name;
    }
}

// Writes as the host makes them: the command packet carries block - 2 bytes at
// most, data packets up to a block, the last one of type 0x03.
std::vector<Bytes> UploadPackets(int r, const Bytes& data, bool large) {
    const std::size_t block = large ? kLargeBlock : kSmallBlock;
    std::vector<Bytes> out;
    // The subcommand and register bytes use up two places in the first block, so it carries 2046
    // or 32766 bytes of data. A large upload of 100000 bytes splits into 32766, 32768, 32768 and
    // 1698: four packets.
    std::size_t first = std::min(data.size(), block - 2);
    Bytes payload{large ? kSubWriteLarge : kSubWriteSmall, static_cast<std::uint8_t>(r)};
    payload.insert(payload.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(first));
    out.push_back(Command(payload, kLetterCommand, !large));
    // The command packet has no sequence number, so the first data packet is number 0. The byte
    // wraps after 255.
    std::uint8_t seq = 0;
    for (std::size_t off = first; off < data.size(); off += block) {
        const std::size_t n = std::min(block, data.size() - off);
        Bytes chunk(data.begin() + static_cast<std::ptrdiff_t>(off),
                    data.begin() + static_cast<std::ptrdiff_t>(off + n));
        // The packet that reaches the end of the data is the last, even when it is full. Data that
        // fits into the command packet gets no data packet at all, and so nothing marks its end.
        out.push_back(BuildPacket(off + n == data.size() ? kTypeDataLast : kTypeDataMore, seq++,
                                  chunk, !large));
    }
    return out;
}

TEST(CameraUpload, TakesEveryPacketAndStoresTheWholeUpload) {
    struct Case {
        std::size_t size;
        bool large;
        std::size_t packets;
    };
    // The sizes sit on both sides of a limit: 2046 bytes still fit the command packet, 2047 need a
    // data packet for the one byte left. 2048 x 3 = 6144 gives 2046 + 2048 + 2048 + 2, so four
    // packets and not three.
    const Case cases[] = {
        {10, false, 1},
        {2046, false, 1},  // fills the command packet: complete at the next
                           // command
        {2047, false, 2},
        {2048 * 3, false, 4},
        {32766, true, 1},
        {32767, true, 2},
        {100000, true, 4},
    };
    for (const auto& c : cases) {
        SimConfig config = AwakeSerial();
        config.transport = Transport::Usb;
        Simulator sim(config);
        Host host{sim};
        const Bytes data = MakeJpegLikeBytes(c.size, static_cast<std::uint32_t>(c.size));
        const auto packets = UploadPackets(reg::kUploadTarget, data, c.large);
        ASSERT_EQ(packets.size(), c.packets) << c.size;
        for (const auto& p : packets) {
            host.Send(p);
            EXPECT_EQ(host.Read(1, 500), Bytes{kAck}) << c.size;
        }
        host.Send(GetRegister(reg::kBattery));  // any next command closes an open upload
        host.ReadFor(100);
        ASSERT_EQ(sim.Camera().Uploads().size(), 1u) << c.size;
        EXPECT_EQ(sim.Camera().Uploads()[0].data, data) << c.size;
    }
}

TEST(CameraUpload, AcknowledgesARepeatOnceAndRefusesDisorder) {
    const Bytes data = MakeJpegLikeBytes(2046 + 3 * 2048, 7);
    const auto packets =
        UploadPackets(reg::kUploadTarget, data, false);  // command + 3 data packets
    struct Case {
        const char* name;
        std::vector<int> order;  // packet indices as sent
        const char* answers;
        bool stored;
    };
    // The data packets 1, 2 and 3 carry the sequence numbers 0, 1 and 2. A repeat of the one just
    // taken is acknowledged but not added again, or the stored data would be too long. In 0, 1, 3
    // the camera expects sequence 1 and gets 2, so it answers NAK and stores nothing. A data
    // packet without an open command is refused as well.
    const Case cases[] = {
        {"in order", {0, 1, 2, 3}, "06 06 06 06", true},
        {"a repeat after a lost ACK", {0, 1, 1, 2, 3}, "06 06 06 06 06", true},
        {"the last packet repeated", {0, 1, 2, 3, 3}, "06 06 06 06 06", true},
        {"a packet skipped", {0, 1, 3}, "06 06 15", false},
        {"data before the command", {1}, "15", false},
    };
    for (const auto& c : cases) {
        Simulator sim(AwakeSerial());
        Host host{sim};
        std::string answers;
        for (int i : c.order) {
            host.Send(packets[static_cast<std::size_t>(i)]);
            const Bytes a = host.ReadFor(200);
            if (!a.empty()) answers += (answers.empty() ? "" : " ") + Hex(a);
        }
        EXPECT_EQ(answers, c.answers) << c.name;
        EXPECT_EQ(sim.Camera().Uploads().size(), c.stored ? 1u : 0u) << c.name;
        if (c.stored && !sim.Camera().Uploads().empty()) {
            EXPECT_EQ(sim.Camera().Uploads()[0].data, data) << c.name;
        }
    }
}

TEST(CameraUpload, ChecksSumsOfSmallBlocksAndTakesNoSumOnLargeOnes) {
    struct Case {
        const char* name;
        bool large;
        bool withSum;
        std::uint8_t answer;
    };
    // For a small block a missing sum is an error. On a large block the camera takes the packet
    // with kNoSum or with a real sum, so a host may send either.
    const Case cases[] = {
        {"small with its sum", false, true, kAck},
        {"small without a sum", false, false, kNak},
        {"large without a sum", true, false, kAck},
        {"large with its sum", true, true, kAck},
    };
    for (const auto& c : cases) {
        Simulator sim(AwakeSerial());
        Host host{sim};
        Bytes payload{c.large ? kSubWriteLarge : kSubWriteSmall,
                      static_cast<std::uint8_t>(reg::kUploadTarget), 1, 2, 3};
        host.Send(Command(payload, kLetterCommand, c.withSum));
        EXPECT_EQ(host.ReadFor(200), Bytes{c.answer}) << c.name;
    }
}

TEST(CameraUpload, StoresAnUploadedPictureOnWriteLoadedData) {
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::size_t picturesAfter;
    };
    const Case cases[] = {
        {"with the picture marker", CameraModel::kDefaultPictureMarker, 1},
        {"with another value: a file, not a picture", 5, 0},
    };
    for (const auto& c : cases) {
        Simulator sim(AwakeSerial());
        Host host{sim};
        // The value must be set before the upload, because it is recorded with it as its kind and
        // decides what the write action makes of the data. Both kinds are acknowledged, reported
        // done and listed in Uploads; only the marker adds a picture to the root.
        host.Send(SetRegister(reg::kDiagValue, c.kind));
        ASSERT_EQ(host.Read(1, 500), Bytes{kAck});
        const Bytes data = MakeJpegLikeBytes(5000, 3);
        for (const auto& p : UploadPackets(reg::kUploadTarget, data, false)) {
            host.Send(p);
            ASSERT_EQ(host.Read(1, 500), Bytes{kAck}) << c.name;
        }
        host.Send(Action(action::kWriteLoadedData, 0));
        ASSERT_EQ(host.Read(1, 500), Bytes{kAck}) << c.name;
        ASSERT_EQ(host.Read(1, 1000), Bytes{kActionDone}) << c.name;
        ASSERT_EQ(sim.Camera().Root().pictures.size(), c.picturesAfter) << c.name;
        if (c.picturesAfter) {
            EXPECT_EQ(sim.Camera().Root().pictures[0].data, data) << c.name;
        }
        ASSERT_EQ(sim.Camera().Uploads().size(), 1u) << c.name;
        EXPECT_EQ(sim.Camera().Uploads()[0].kind, c.kind) << c.name;
    }
}

TEST(CameraWakeUp, AnswersTheProbeThatWakesItAndIgnoresPacketsWhileAsleep) {
    for (int needed : {1, 3, 5}) {
        SimConfig config;
        config.probesToWake = needed;
        Simulator sim(config);
        Host host{sim};
        // The default config starts asleep. The packet gets no answer and does not count as a
        // probe: the loop below must still need exactly the configured number. Its limit of 10
        // ends the loop if the camera never wakes.
        host.Send(GetRegister(reg::kBattery));
        EXPECT_TRUE(host.ReadFor(500).empty()) << needed;
        int probes = 0;
        Bytes answer;
        while (answer.empty() && probes < 10) {
            host.Send(kProbe);
            ++probes;
            answer = host.Read(1, 500);
        }
        EXPECT_EQ(probes, needed);
        EXPECT_EQ(answer, Bytes{kAwake});
        EXPECT_TRUE(sim.Awake());
        // Awake, it answers every probe at once.
        host.Send(kProbe);
        EXPECT_EQ(host.Read(1, 500), Bytes{kAwake});
    }
}

TEST(CameraSpeed, SwitchesAfterItsAcknowledgementAndGarblesAtTheOldRate) {
    struct Case {
        const char* name;
        int index;
        int hostBaudAfter;
        bool clean;
    };
    const Case cases[] = {
        {"115200, host follows", 5, 115200, true}, {"115200, host stays at 19200", 5, 19200, false},
        {"230400, host follows", 6, 230400, true}, {"9600, host follows", 1, 9600, true},
        {"back to 0 is 19200", 0, 19200, true},
    };
    for (const auto& c : cases) {
        Simulator sim(AwakeSerial());
        Host host{sim};
        sim.SetHostBaud(19200);
        host.Send(SetRegister(reg::kSpeed, static_cast<std::uint32_t>(c.index), kLetterSpeed));
        // The ACK has to be read before the host changes its rate. It leaves at 19200, and the
        // camera has taken on the new rate by the time it has arrived.
        ASSERT_EQ(host.Read(1, 500), Bytes{kAck}) << c.name;  // at the old rate
        EXPECT_EQ(sim.CameraBaud(), kSpeedTable[static_cast<std::size_t>(c.index)]) << c.name;
        sim.SetHostBaud(c.hostBaudAfter);
        host.Send(GetRegister(reg::kReady));
        const Bytes answer = host.ReadFor(500);
        if (c.clean) {
            EXPECT_EQ(Hex(answer), "03 00 04 00 01 00 00 00 01 00") << c.name;
        } else {
            // The camera hears noise and says nothing.
            EXPECT_TRUE(answer.empty()) << c.name;
            // The whole 8-byte request is logged as one garbage entry, not one for each byte.
            EXPECT_EQ(sim.Log().Count(kFrameGarbage, Direction::ToCamera), 1u) << c.name;
        }
    }
}

TEST(CameraSpeed, HostAtAnotherRateReceivesNoiseThatIsNeverAControlByte) {
    Simulator sim(AwakeSerial());
    Host host{sim};
    host.Send(SetRegister(reg::kSpeed, 5, kLetterSpeed));
    ASSERT_EQ(host.Read(1, 500), Bytes{kAck});
    // The host sends at 115200 (the camera hears it) but listens at 19200.
    sim.SetHostBaud(115200);
    // Write returns the time at which the last byte has left, and the clock must reach it before
    // the host changes its rate, or the request itself would be garbled. The camera takes 1 ms to
    // turn round, so the switch still comes before its answer.
    sim.AdvanceTo(sim.Write(GetRegister(reg::kBattery)));
    sim.SetHostBaud(19200);
    const Bytes noise = host.ReadFor(500);
    ASSERT_EQ(noise.size(), 10u);
    // All ten bytes arrive, but each is at least 80 hex and none is FF. A host at the wrong rate
    // can thus not mistake one for an ACK (06), a NAK (15) or a gone camera (FF).
    for (std::uint8_t b : noise) {
        EXPECT_GE(b, 0x80);
        EXPECT_NE(b, 0xFF);
    }
}

TEST(CameraSpeed, RefusesSpeedsAboveItsOwnLimit) {
    Simulator sim(AwakeSerial());
    // Index 5 exists in the speed table, so the NAK comes from this limit alone, and the camera
    // stays at its old rate.
    sim.Camera().settings.maxSpeedIndex = 4;
    Host host{sim};
    host.Send(SetRegister(reg::kSpeed, 5, kLetterSpeed));
    EXPECT_EQ(host.Read(1, 500), Bytes{kNak});
    EXPECT_EQ(sim.CameraBaud(), 19200);
}

TEST(CameraLine, TimesEveryByteAtTheSendersRate) {
    struct Case {
        const char* name;
        Transport transport;
        int baud;
        Micros written;   // the 8-byte request has left the host
        Micros answered;  // the 10-byte answer has arrived
    };
    // Each frame's time is cut to whole microseconds by itself: 4166 + 1000 + 5208 = 10374,
    // although the exact total is 10375. At 115200 it is 694 + 1000 + 868 = 2562, and on USB, at
    // one byte a microsecond, 8 + 1000 + 10 = 1018.
    const Case cases[] = {
        // 10 bits a byte: 8 x 520.8 us, then 1 ms turnaround, then 10 x 520.8 us.
        {"19200", Transport::Serial, 19200, 4166, 10374},
        {"115200", Transport::Serial, 115200, 694, 2562},
        {"USB at 1 MB/s", Transport::Usb, 0, 8, 1018},
    };
    for (const auto& c : cases) {
        SimConfig config = AwakeSerial();
        config.transport = c.transport;
        Simulator sim(config);
        if (c.baud) {
            sim.Camera().SetStoredValue(reg::kSpeed, 0);
            sim.SetHostBaud(c.baud);
            // Bring the camera to the same rate through its speed register.
            if (c.baud != 19200) {
                sim.SetHostBaud(19200);
                Host h{sim};
                h.Send(SetRegister(reg::kSpeed, 5, kLetterSpeed));
                ASSERT_EQ(h.Read(1, 500), Bytes{kAck});
                sim.SetHostBaud(c.baud);
            }
        }
        // The start is taken after any change of speed, so that exchange does not count towards
        // the times compared below.
        const Micros start = sim.Now();
        EXPECT_EQ(sim.Write(GetRegister(reg::kBattery)) - start, c.written) << c.name;
        Bytes buf(10);
        ASSERT_EQ(sim.Read(buf.data(), 10, start + Ms(500)), 10) << c.name;
        EXPECT_EQ(sim.Now() - start, c.answered) << c.name;
    }
}

TEST(CameraLine, AReadThatMeetsSilenceEndsExactlyAtItsDeadline) {
    // With 0 the deadline is already now, and both calls must return without moving the clock.
    // Otherwise each uses up its full wait: with 500 the read ends at 1734 ms and WaitReadable at
    // 2234 ms, neither early nor late.
    for (int ms : {0, 2, 20, 500}) {
        Simulator sim(AwakeSerial());
        sim.Advance(Ms(1234));
        Bytes buf(4);
        EXPECT_EQ(sim.Read(buf.data(), 4, sim.Now() + Ms(ms)), 0) << ms;
        EXPECT_EQ(sim.Now(), Ms(1234) + Ms(ms)) << ms;
        EXPECT_FALSE(sim.WaitReadable(sim.Now() + Ms(ms))) << ms;
        EXPECT_EQ(sim.Now(), Ms(1234) + 2 * Ms(ms)) << ms;
    }
}

TEST(CameraLine, UsbHandsOverOneTransferAtATime) {
    SimConfig config = AwakeSerial();
    config.transport = Transport::Usb;
    Simulator sim(config);
    Host host{sim};
    host.Send(GetRegister(reg::kBattery));
    host.Send(GetRegister(reg::kBattery));  // two answers queued
    sim.Advance(Ms(100));
    // Two answers of 10 bytes are waiting, but only the first transfer is counted: USB keeps the
    // boundaries, and a read does not join two transfers.
    EXPECT_EQ(sim.Available(), 10u);
    Bytes buf(64);
    EXPECT_EQ(sim.ReadTransfer(buf.data(), 64, sim.Now()), 10);
    // The second transfer does not fit into 4 bytes. It is reported as an overflow and is lost,
    // which is why the next read finds nothing and returns 0.
    EXPECT_EQ(sim.ReadTransfer(buf.data(), 4, sim.Now()), Simulator::kOverflow);
    EXPECT_EQ(sim.ReadTransfer(buf.data(), 64, sim.Now() + Ms(10)), 0);
    sim.ResetReadPipe();
    sim.ResetReadPipe();
    EXPECT_EQ(sim.ReadPipeResets(), 2);
}

TEST(CameraLine, AHangUpEndsEveryReadAtOnce) {
    for (Transport t : {Transport::Serial, Transport::Usb}) {
        SimConfig config = AwakeSerial();
        config.transport = t;
        Simulator sim(config);
        Host host{sim};
        host.Send(GetRegister(reg::kBattery));
        sim.HangUp();
        const Micros before = sim.Now();
        Bytes buf(10);
        EXPECT_EQ(sim.Read(buf.data(), 10, before + Ms(500)), -1);
        // A line that was hung up counts as readable, because a read on it returns at once, with
        // -1. A host that waits first thus learns of the hang-up without sitting out its deadline.
        EXPECT_TRUE(sim.WaitReadable(before + Ms(500)));
        EXPECT_EQ(sim.ReadTransfer(buf.data(), 10, before + Ms(500)), -1);
        EXPECT_EQ(sim.Now(), before);
        sim.Write(GetRegister(reg::kBattery));
        // Writing to a dead line takes no time either, so a host that goes on sending does not
        // move the clock.
        EXPECT_EQ(sim.Now(), before);
    }
}

}  // namespace
}  // namespace camsim::test
