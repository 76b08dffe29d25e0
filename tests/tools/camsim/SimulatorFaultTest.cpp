// Injected faults: what each does to the frame it hits, which frames it hits,
// and what the transcript says about it.
#include "tests/tools/camsim/HostSide.h"

#include "tools/camsim/FaultText.h"

#include <gtest/gtest.h>

namespace camsim::test {
namespace {

// Plants a fault in a simulated camera, sends it a literal request and compares the bytes that
// arrive with hex text. The table tests that run a camera build a new Simulator for each row, so a
// used-up fault or a lasting silence cannot reach the next one. Inject comes before Send, because
// a fault waits for a frame that fits its kind, direction, register or block. The read windows run
// on the simulator's own clock. The last two tests turn fault texts into Fault values and check
// the transcript's order, times and wording.
const char* const kBattery = "03 00 04 00 64 00 00 00 64 00";  // the value 100

// A value frame is type 03, sequence 00, a two-byte length with the low byte first, the payload,
// and a two-byte sum of the payload alone. For 100 that is 04 00, 64 00 00 00 and 64 00. Breaking
// the sum therefore turns only the last 64 into 3E, and a wrong sequence number leaves the sum
// right.
TEST(Faults, AlterTheFrameTheyHit) {
    struct Case {
        const char* name;
        Fault fault;
        const char* within500ms;
        const char* afterwards;  // within the next second
    };
    const Case cases[] = {
        {"drop", Fault::Drop(kFrameValue), "", ""},
        {"drop the last 3 bytes", Fault::DropBytes(kFrameValue, 3), "03 00 04 00 64 00 00", ""},
        {"drop 2 bytes at the start", Fault::DropBytes(kFrameValue, 2, 0),
         "04 00 64 00 00 00 64 00", ""},
        {"break the sum", Fault::BreakSum(kFrameValue), "03 00 04 00 64 00 00 00 3E 00", ""},
        {"wrong sequence", Fault::WrongSequence(kFrameValue), "03 01 04 00 64 00 00 00 64 00", ""},
        {"duplicate", Fault::Duplicate(kFrameValue),
         "03 00 04 00 64 00 00 00 64 00 03 00 04 00 64 00 00 00 64 00", ""},
        {"delay past the time-out", Fault::Delay(kFrameValue, Ms(600)), "", kBattery},
        {"answer NAK", Fault::Answer(kFrameValue, kNak), "15", ""},
        {"answer busy", Fault::Answer(kFrameValue, kBusy), "11", ""},
        {"answer gone", Fault::Answer(kFrameValue, kGone), "FF", ""},
        {"silence", Fault::Silence(kFrameValue), "", ""},
        {"a fault for another frame", Fault::Drop(kFrameBlock), kBattery, ""},
        {"a fault for another register", Fault::Drop(kFrameValue).OnRegister(reg::kReady), kBattery,
         ""},
    };
    for (const auto& c : cases) {
        Simulator sim(AwakeSerial());
        sim.Inject(c.fault);
        Host host{sim};
        host.Send(GetRegister(reg::kBattery));
        // Two windows tell a late answer from a lost one: a delay of 600 ms leaves the first 500
        // ms empty and brings the frame in the second. A dropped frame is missing from both, as
        // the camera does not resend unasked.
        EXPECT_EQ(Hex(host.ReadFor(500)), c.within500ms) << c.name;
        EXPECT_EQ(Hex(host.ReadFor(1000)), c.afterwards) << c.name;
        // One-shot faults are used up: the next exchange is clean, except
        // after silence, which lasts.
        host.Send(GetRegister(reg::kBattery));
        const bool silent = c.fault.action == FaultAction::Silence;
        EXPECT_EQ(Hex(host.ReadFor(500)), silent ? "" : kBattery) << c.name;
        host.Send(kAck);
        // The transcript names the fault on the frame it hit.
        const auto hit = sim.Log().Of(kFrameAny, Direction::ToHost);
        // Rows aimed at another frame or at one register are left out; a negative reg means that
        // no register was named. The first entry towards the host must carry the note even after a
        // drop or a silence, so a frame is logged although none of its bytes arrive.
        if (c.fault.frames == kFrameValue && c.fault.reg < 0) {
            ASSERT_FALSE(hit.empty()) << c.name;
            EXPECT_NE(hit.front().note.find("fault: "), std::string::npos)
                << c.name << ": " << hit.front().Text();
        }
    }
}

// Skip lets that many matching frames pass before the fault starts, and Times says how many it
// then hits. With neither, it hits the first match once. Skip(1) gives 06 15 06 06 06 and Times(4)
// gives 15 15 15 15 06.
TEST(Faults, SkipAndTimesChooseTheFramesHit) {
    struct Case {
        const char* name;
        Fault fault;
        const char* answers;  // to five set-register packets in a row
    };
    const Case cases[] = {
        {"once", Fault::Answer(kFrameAck, kNak), "15 06 06 06 06"},
        {"four times", Fault::Answer(kFrameAck, kNak).Times(4), "15 15 15 15 06"},
        {"after one", Fault::Answer(kFrameAck, kNak).Skip(1), "06 15 06 06 06"},
        {"for good", Fault::Answer(kFrameAck, kBusy).Times(kForever), "11 11 11 11 11"},
        {"only register 4", Fault::Answer(kFrameAck, kNak).OnRegister(4).Times(kForever),
         "06 15 06 15 06"},
    };
    for (const auto& c : cases) {
        Simulator sim(AwakeSerial());
        sim.Inject(c.fault);
        Host host{sim};
        std::string answers;
        for (int i = 0; i < 5; ++i) {
            // Odd turns write register 4 and even turns the compression register, so a fault tied
            // to register 4 hits only i = 1 and i = 3. The value 1 is in range for both, which
            // leaves the fault as the only source of a 15.
            host.Send(SetRegister(i % 2 ? reg::kPictureSelect : reg::kCompression, 1));
            answers += (i ? " " : "") + Hex(host.ReadFor(600));
        }
        EXPECT_EQ(answers, c.answers) << c.name;
    }
}

TEST(Faults, ACameraThatAnswersEverythingWithGoneStillWakesUp) {
    Simulator sim;  // asleep
    // The answer mask covers the reply to a set-register and the value packet but not the reply to
    // a probe, or Wake would fail. Three rounds show that the camera can be woken again after it
    // has said FF.
    sim.Inject(Fault::Answer(kFrameAnswer, kGone).Times(kForever));
    Host host{sim};
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(host.Wake()) << round;
        host.Send(SetRegister(reg::kSpeed, 0, kLetterSpeed));
        EXPECT_EQ(Hex(host.ReadFor(600)), "FF") << round;
        host.Send(GetRegister(reg::kReady));
        EXPECT_EQ(Hex(host.ReadFor(600)), "FF") << round;
    }
}

// ToCamera makes the fault hit what the host sends, and the camera then reacts by its ordinary
// rules: a damaged command draws a real NAK, a lost one nothing. The probe row sends no probe, so
// its fault stays unused and the battery value arrives.
TEST(Faults, OnTheHostsFramesChangeWhatTheCameraHears) {
    struct Case {
        const char* name;
        Fault fault;
        const char* answer;
    };
    const Case cases[] = {
        {"a command lost", Fault::Drop(kFrameCommand).ToCamera(), ""},
        {"a command damaged", Fault::BreakSum(kFrameCommand).ToCamera(), "15"},
        {"a probe lost", Fault::Drop(kFrameProbe).ToCamera(), kBattery},
        {"silence from the command on", Fault::Silence(kFrameCommand, Ms(2000)).ToCamera(), ""},
    };
    for (const auto& c : cases) {
        Simulator sim(AwakeSerial());
        sim.Inject(c.fault);
        Host host{sim};
        host.Send(GetRegister(reg::kBattery));
        EXPECT_EQ(Hex(host.ReadFor(500)), c.answer) << c.name;
    }
    // The host's ACK of block 0 is lost: the camera waits; a second ACK moves it on.
    Simulator sim(AwakeSerial());
    sim.Camera().AddPicture(sim.Camera().Root(), MakePicture(1, 5000, 10));
    sim.Camera().SetStoredValue(reg::kPictureSelect, 1);
    sim.Inject(Fault::Drop(kFrameAck).ToCamera());
    Host host{sim};
    host.Send(ReadRegister(reg::kPictureData));
    // A full small block is 2048 bytes of data, 4 of header and 2 of sum. At 19200 baud and 10
    // bits a byte those 2054 bytes take about 1.07 s, which the 2000 ms must cover.
    ASSERT_EQ(host.Read(2054, 2000).size(), 2054u);
    host.Send(kAck);
    EXPECT_TRUE(host.ReadFor(1000).empty());
    host.Send(kAck);
    const Bytes block1 = host.Read(2054, 2000);
    ASSERT_EQ(block1.size(), 2054u);
    EXPECT_EQ(block1[1], 1);
    EXPECT_NE(sim.Log().Text().find("fault: drop"), std::string::npos);
}

// 5000 bytes make blocks of 2048, 2048 and 904, and the fault spoils only the first sending of
// block 1. The host sees four packets: block 0, block 1 with a bad sum, block 1 again, block 2.
TEST(Faults, ADamagedBlockIsSentCleanOnNak) {
    Simulator sim(AwakeSerial());
    sim.Camera().AddPicture(sim.Camera().Root(), MakePicture(1, 5000, 10));
    sim.Camera().SetStoredValue(reg::kPictureSelect, 1);
    sim.Inject(Fault::BreakSum(kFrameBlock).OnBlock(1));
    Host host{sim};
    host.Send(ReadRegister(reg::kPictureData));
    std::vector<ParseStatus> seen;
    Bytes data;
    for (int guard = 0; guard < 6; ++guard) {
        const Bytes frame = host.ReadPacket(2000);
        Packet p;
        const ParseStatus st = ParsePacket(frame.data(), frame.size(), true, p);
        seen.push_back(st);
        if (st != ParseStatus::Ok) {
            // A bad packet gets a NAK and its payload is not appended, so the repeat does not put
            // block 1 into the data twice.
            host.Send(kNak);
            continue;
        }
        data.insert(data.end(), p.payload.begin(), p.payload.end());
        host.Send(kAck);
        if (p.type == kTypeDataLast) break;
    }
    EXPECT_EQ(seen, (std::vector<ParseStatus>{ParseStatus::Ok, ParseStatus::BadSum, ParseStatus::Ok,
                                              ParseStatus::Ok}));
    EXPECT_EQ(data, sim.Camera().Root().pictures[0].data);
}

TEST(Faults, TheCameraCanSpeakUnasked) {
    Simulator sim(AwakeSerial());
    Host host{sim};
    sim.Say({kGone});
    // What a host's check for a gone camera sees before it sends.
    EXPECT_EQ(Hex(host.Read(1, 20)), "FF");
    const auto said = sim.Log().Of(kFrameGone, Direction::ToHost);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].note, "unasked");
}

TEST(Faults, HangUpAndResetLink) {
    {
        Simulator sim(AwakeSerial());
        sim.Inject(Fault::HangUp(kFrameValue));
        Host host{sim};
        host.Send(GetRegister(reg::kBattery));
        Bytes buf(10);
        // The raw read is used because its result tells two endings apart: -1 for a line that was
        // hung up, 0 for a deadline that passed in silence.
        EXPECT_EQ(sim.Read(buf.data(), 10, sim.Now() + Ms(500)), -1);
        EXPECT_TRUE(sim.HungUp());
    }
    {
        Simulator sim(AwakeSerial());
        Host host{sim};
        host.Send(SetRegister(reg::kSpeed, 5, kLetterSpeed));
        ASSERT_EQ(host.Read(1, 500), Bytes{kAck});
        sim.SetHostBaud(115200);
        sim.Inject(Fault::ResetLink(kFrameValue));
        host.Send(GetRegister(reg::kBattery));
        // The reset swallows the value frame and leaves the camera asleep at 19200. The host still
        // talks at 115200, so it must go back to 19200 before a probe can wake the camera.
        EXPECT_TRUE(host.ReadFor(500).empty());
        EXPECT_EQ(sim.CameraBaud(), 19200);
        EXPECT_FALSE(sim.Awake());
        // The host finds it again the way a session start does.
        sim.SetHostBaud(19200);
        EXPECT_TRUE(host.Wake());
    }
}

// A fault text is an action, then frame names joined with +, then key=value options. Parts left
// out take defaults: "hang-up" alone means any frame, once, towards the host.
TEST(Faults, ReadFromText) {
    struct Case {
        const char* text;
        bool ok;
        FaultAction action;
        std::uint32_t frames;
        int times;
        std::uint8_t byte;
        Direction direction;
    };
    const Case cases[] = {
        {"answer,answer,byte=0xff,times=forever", true, FaultAction::Replace, kFrameAnswer,
         kForever, 0xFF, Direction::ToHost},
        {"break-sum,block,block=1", true, FaultAction::BreakSum, kFrameBlock, 1, 0,
         Direction::ToHost},
        {"drop,ack+nak,to=camera,times=2", true, FaultAction::Drop, kFrameAck | kFrameNak, 2, 0,
         Direction::ToCamera},
        {"hang-up", true, FaultAction::HangUp, kFrameAny, 1, 0, Direction::ToHost},
        {"explode", false, FaultAction::Drop, 0, 0, 0, Direction::ToHost},
        {"drop,nothing", false, FaultAction::Drop, 0, 0, 0, Direction::ToHost},
        {"answer,ack,byte=300", false, FaultAction::Drop, 0, 0, 0, Direction::ToHost},
        {"delay,value,delay=abc", false, FaultAction::Drop, 0, 0, 0, Direction::ToHost},
        {"drop,value,colour=red", false, FaultAction::Drop, 0, 0, 0, Direction::ToHost},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto f = ParseFault(c.text, &error);
        ASSERT_EQ(f.has_value(), c.ok) << c.text << ": " << error;
        // Rows that must fail leave here, since f holds no value to compare and their other
        // columns are filler. The error has to quote the whole input text.
        if (!c.ok) {
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(f->action, c.action) << c.text;
        EXPECT_EQ(f->frames, c.frames) << c.text;
        EXPECT_EQ(f->times, c.times) << c.text;
        EXPECT_EQ(f->byte, c.byte) << c.text;
        EXPECT_EQ(f->direction, c.direction) << c.text;
    }
}

TEST(Transcript, RecordsEveryFrameInOrderWithItsTime) {
    Simulator sim(AwakeSerial());
    Host host{sim};
    host.Send(kProbe);
    host.Read(1, 500);
    host.Send(GetRegister(reg::kBattery));
    host.Read(10, 500);
    host.Send(kAck);
    const auto& e = sim.Log().Entries();
    // The count must be asserted before the loop, which runs to e.size() while kinds and dirs hold
    // five elements: a sixth entry would be read past their end.
    ASSERT_EQ(e.size(), 5u);
    const std::uint32_t kinds[] = {kFrameProbe, kFrameAwake, kFrameCommand, kFrameValue, kFrameAck};
    const Direction dirs[] = {Direction::ToCamera, Direction::ToHost, Direction::ToCamera,
                              Direction::ToHost, Direction::ToCamera};
    for (std::size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].kind, kinds[i]) << i;
        EXPECT_EQ(e[i].direction, dirs[i]) << i;
        if (i) {
            EXPECT_GE(e[i].at, e[i - 1].at) << i;
        }
    }
    EXPECT_EQ(Hex(e[3].bytes), kBattery);
    const std::string text = sim.Log().Text();
    EXPECT_NE(text.find("host> Command 1B 43 02 00 01 10 11 00"), std::string::npos) << text;
    EXPECT_NE(text.find("cam> Value   03 00 04 00 64 00 00 00 64 00"), std::string::npos) << text;
}

}  // namespace
}  // namespace camsim::test
