// The literal frames of the camera protocol, byte for byte: built by the
// framing code, taken by the camera, and refused when altered.
#include "tests/tools/camsim/HostSide.h"

#include <gtest/gtest.h>

namespace camsim::test {
namespace {

// Pins the wire format by comparing frames with literal hex at three points: the builders, the
// parser and the simulated camera. A frame is a type byte, a letter or sequence byte, a two-byte
// length of the payload, the payload, and a two-byte sum of the payload, both numbers with the low
// byte first. The same literals serve the building tests and the camera tests, so the two sides
// cannot drift apart together unnoticed. Altered copies must be refused by the parser with the
// right status and by the camera without a change to register 4.
struct Golden {
    const char* name;
    Bytes built;
    const char* wire;
};

TEST(PacketGolden, BuildsTheLiteralFrames) {
    const Golden cases[] = {
        {"set register 4 to 7", SetRegister(4, 7), "1B 43 06 00 00 04 07 00 00 00 0B 00"},
        {"get register 10", GetRegister(10), "1B 43 02 00 01 0A 0B 00"},
        {"erase all", Action(1, 0), "1B 43 03 00 02 01 00 03 00"},
        {"speed 5", SetRegister(17, 5, kLetterSpeed), "1B 53 06 00 00 11 05 00 00 00 16 00"},
        {"value answer 1234",
         BuildPacket(kTypeDataLast, 0,
                     [] {
                         Bytes v;
                         PutU32(v, 1234);
                         return v;
                     }()),
         "03 00 04 00 D2 04 00 00 D6 00"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(c.built), Hex(FromHex(c.wire))) << c.name;
}

TEST(PacketGolden, ParseRefusesAlteredCopies) {
    const Bytes good = FromHex("1B 43 06 00 00 04 07 00 00 00 0B 00");
    struct Case {
        const char* name;
        std::size_t index;
        std::uint8_t value;
        ParseStatus expected;
    };
    // One byte changes per row, so each status has a single cause. A length of 7 asks for 7 + 6 =
    // 13 bytes where 12 are given, hence BadLength; a payload byte of 08 makes the sum 0C against
    // the 0B sent.
    const Case cases[] = {
        {"unchanged", 0, 0x1B, ParseStatus::Ok},     {"type", 0, 0x1C, ParseStatus::BadType},
        {"length", 2, 0x07, ParseStatus::BadLength}, {"payload byte", 6, 0x08, ParseStatus::BadSum},
        {"sum low", 10, 0x0C, ParseStatus::BadSum},  {"sum high", 11, 0x01, ParseStatus::BadSum},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        b[c.index] = c.value;
        Packet p;
        EXPECT_EQ(ParsePacket(b.data(), b.size(), true, p), c.expected) << c.name;
    }
    Packet p;
    EXPECT_EQ(ParsePacket(good.data(), good.size() - 1, true, p), ParseStatus::BadLength)
        << "one byte short";
}

// The camera answers the literal frames the way the protocol says.
TEST(CameraGolden, AnswersTheLiteralFrames) {
    struct Case {
        const char* name;
        const char* sent;
        const char* answer;
    };
    const Case cases[] = {
        {"set register 4 to 7", "1B 43 06 00 00 04 07 00 00 00 0B 00", "06"},
        {"get register 10 (1234 pictures)", "1B 43 02 00 01 0A 0B 00",
         "03 00 04 00 D2 04 00 00 D6 00"},
        {"erase all", "1B 43 03 00 02 01 00 03 00", "06"},
        {"speed 5", "1B 53 06 00 00 11 05 00 00 00 16 00", "06"},
    };
    for (const auto& c : cases) {
        Simulator sim(AwakeSerial());
        // 1234 is 04D2 in hex, which the get row expects as D2 04 00 00 with the sum D2 + 04 = D6.
        // The erase row sees only its ACK, because the done byte comes after the 100 ms window.
        sim.Camera().AddPictures(sim.Camera().Root(), 1234, 4, 4);
        Host host{sim};
        host.Send(FromHex(c.sent));
        EXPECT_EQ(Hex(host.ReadFor(100)), c.answer) << c.name;
    }
}

TEST(CameraGolden, RefusesAlteredCopies) {
    struct Case {
        const char* name;
        const char* sent;
        const char* answer;  // within 500 ms
    };
    // From the unknown letter to the unknown subcommand the sums are right, so the refusal comes
    // from the rule named. Length 01 81 is 8101 hex, 33025, above the largest block of 32768. In
    // the last row 1C and 43 are passed over and 02 00 01 0A opens a data packet of 0A01 hex, 2561
    // bytes, which is allowed and leaves the camera waiting.
    const Case cases[] = {
        {"sum off by one", "1B 43 06 00 00 04 07 00 00 00 0C 00", "15"},
        {"payload byte changed", "1B 43 06 00 00 04 08 00 00 00 0B 00", "15"},
        {"unknown letter", "1B 44 06 00 00 04 07 00 00 00 0B 00", "15"},
        {"speed letter on another register", "1B 53 06 00 00 04 07 00 00 00 0B 00", "15"},
        {"speed register with the command letter", "1B 43 06 00 00 11 05 00 00 00 16 00", "15"},
        {"speed index beyond the table", "1B 53 06 00 00 11 07 00 00 00 18 00", "15"},
        {"get with a set's length", "1B 43 03 00 01 0A 00 0B 00", "15"},
        {"unknown subcommand", "1B 43 02 00 09 0A 13 00", "15"},
        {"length beyond any block", "1B 43 01 81 00 00", "15"},
        {"one byte short: dropped after the pause", "1B 43 06 00 00 04 07 00 00 00 0B", ""},
        {"not a packet type: 02 then starts a long packet that never ends",
         "1C 43 02 00 01 0A 0B 00", ""},
    };
    for (const auto& c : cases) {
        Simulator sim(AwakeSerial());
        Host host{sim};
        host.Send(FromHex(c.sent));
        EXPECT_EQ(Hex(host.ReadFor(500)), c.answer) << c.name;
        EXPECT_EQ(sim.Camera().StoredValue(reg::kPictureSelect), 0u) << c.name;
    }
}

}  // namespace
}  // namespace camsim::test
