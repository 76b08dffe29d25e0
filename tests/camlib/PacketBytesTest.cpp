// The packets the host builds, byte for byte, and the host's parser on them:
// the literal packets of the protocol come out exactly, a good answer is taken
// and any altered copy is refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "camlib/CamLink.h"
#include "camlib/CamState.h"
#include "camlib/Dravlink.h"
#include "camlib/DravlinkConstants.h"

namespace {

// Named one by one: the simulator's tests, built beside these, see the
// simulator's names of the same bytes.
using dravlink::kErrMalformed;
using dravlink::kErrUnexpected;
using dravlink::kLetterCommand;
using dravlink::kLetterSpeed;
using dravlink::kOk;
using dravlink::kPacketOverhead;
using dravlink::kRegUpload;
using dravlink::kSubWriteLarge;
using dravlink::kTypeDataLast;
using dravlink::kTypeDataMore;

using Bytes = std::vector<uint8_t>;

struct GoldenPacket {
    const char* what;
    int letter;    // -1 for a data packet
    uint8_t type;  // for data packets
    Bytes payload;
    Bytes expected;
};

const std::vector<GoldenPacket>& Golden() {
    static const std::vector<GoldenPacket> packets = {
        {"set register 4 to 7",
         kLetterCommand,
         0,
         {0x00, 0x04, 0x07, 0x00, 0x00, 0x00},
         {0x1B, 0x43, 0x06, 0x00, 0x00, 0x04, 0x07, 0x00, 0x00, 0x00, 0x0B, 0x00}},
        {"get register 10",
         kLetterCommand,
         0,
         {0x01, 0x0A},
         {0x1B, 0x43, 0x02, 0x00, 0x01, 0x0A, 0x0B, 0x00}},
        {"erase all",
         kLetterCommand,
         0,
         {0x02, 0x01, 0x00},
         {0x1B, 0x43, 0x03, 0x00, 0x02, 0x01, 0x00, 0x03, 0x00}},
        {"speed index 5",
         kLetterSpeed,
         0,
         {0x00, 0x11, 0x05, 0x00, 0x00, 0x00},
         {0x1B, 0x53, 0x06, 0x00, 0x00, 0x11, 0x05, 0x00, 0x00, 0x00, 0x16, 0x00}},
        {"value answer 1234",
         -1,
         kTypeDataLast,
         {0xD2, 0x04, 0x00, 0x00},
         {0x03, 0x00, 0x04, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xD6, 0x00}},
    };
    return packets;
}

Bytes Build(const GoldenPacket& g) {
    Cam().sendSeq = 0;
    Bytes out(g.payload.size() + kPacketOverhead);
    const size_t n =
        LinkBuildPacket(out.data(), g.letter, g.type, g.payload.data(), g.payload.size(), true);
    out.resize(n);
    return out;
}

class PacketBytes : public ::testing::Test
{
protected:
    void SetUp() override { Cam_reset_dll(); }
    void TearDown() override { Cam_reset_dll(); }
};

TEST_F(PacketBytes, LiteralPacketsAreBuiltByteForByte) {
    for (const GoldenPacket& g : Golden()) {
        SCOPED_TRACE(g.what);
        EXPECT_EQ(Build(g), g.expected);
    }
}

TEST_F(PacketBytes, DataPacketsTakeAndAdvanceTheSendSequence) {
    Cam().sendSeq = 0;
    const uint8_t payload[1] = {0x5A};
    uint8_t a[7];
    uint8_t b[7];
    uint8_t c[8];
    LinkBuildPacket(a, -1, kTypeDataMore, payload, 1, true);
    LinkBuildPacket(c, kLetterCommand, 0, payload, 1, true);  // a command packet takes no number
    LinkBuildPacket(b, -1, kTypeDataLast, payload, 1, true);
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(c[1], kLetterCommand);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(Cam().sendSeq, 2);
}

TEST_F(PacketBytes, LargeWritesCarryNoSum) {
    const uint8_t payload[3] = {kSubWriteLarge, kRegUpload, 0x42};
    uint8_t out[9];
    LinkBuildPacket(out, kLetterCommand, 0, payload, 3, false);
    EXPECT_EQ(out[7], 0xFF);
    EXPECT_EQ(out[8], 0xFF);
}

TEST_F(PacketBytes, ParserTakesEveryGoldenPacket) {
    for (const GoldenPacket& g : Golden()) {
        SCOPED_TRACE(g.what);
        Cam().expectSeq = 0;
        EXPECT_EQ(LinkParsePacket(g.expected.data(), static_cast<int>(g.expected.size()), true),
                  kOk);
    }
}

TEST_F(PacketBytes, ParserRefusesEveryAlteredCopy) {
    // Every bit of every byte flipped in turn. The host never checks the letter
    // of a command packet, so that byte is left out for command packets; a type
    // flipped into the other data type is well formed, and the transaction that
    // waits for a last packet refuses it.
    for (const GoldenPacket& g : Golden()) {
        for (size_t i = 0; i < g.expected.size(); ++i) {
            if (i == 1 && g.letter >= 0) continue;
            for (int bit = 0; bit < 8; ++bit) {
                Bytes altered = g.expected;
                altered[i] ^= static_cast<uint8_t>(1u << bit);
                if (i == 0 && (altered[0] == kTypeDataMore || altered[0] == kTypeDataLast))
                    continue;
                Cam().expectSeq = 0;
                EXPECT_NE(LinkParsePacket(altered.data(), static_cast<int>(altered.size()), true),
                          kOk)
                    << g.what << ", byte " << i << ", bit " << bit;
            }
        }
    }
}

TEST_F(PacketBytes, ParserCodes) {
    const Bytes answer = {0x03, 0x00, 0x04, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xD6, 0x00};
    struct Case {
        const char* what;
        Bytes packet;
        int length;
        bool checkSum;
        uint8_t expectSeq;
        int code;
    };
    Bytes badSum = answer;
    badSum[8] = 0x00;
    Bytes badType = answer;
    badType[0] = 0x04;
    const std::vector<Case> cases = {
        {"good", answer, 10, true, 0, kOk},
        {"wrong sequence", answer, 10, true, 1, kErrUnexpected},
        {"bad sum", badSum, 10, true, 0, kErrMalformed},
        {"bad sum, not checked", badSum, 10, false, 0, kOk},
        {"unknown type", badType, 10, true, 0, kErrMalformed},
        {"one byte short", answer, 9, true, 0, kErrMalformed},
        {"header only", answer, 4, true, 0, kErrMalformed},
        {"nothing", answer, 0, true, 0, kErrMalformed},
    };
    for (const Case& c : cases) {
        Cam().expectSeq = c.expectSeq;
        EXPECT_EQ(LinkParsePacket(c.packet.data(), c.length, c.checkSum), c.code) << c.what;
    }
}

TEST_F(PacketBytes, SumIsSixteenBitsOfUnsignedBytes) {
    const Bytes ff(300, 0xFF);
    EXPECT_EQ(LinkPayloadSum(ff.data(), ff.size()), static_cast<uint16_t>(300 * 255));
    Bytes big(2048, 0x80);
    EXPECT_EQ(LinkPayloadSum(big.data(), big.size()), static_cast<uint16_t>(2048 * 128));
    EXPECT_EQ(LinkPayloadSum(nullptr, 0), 0);
}

}  // namespace
