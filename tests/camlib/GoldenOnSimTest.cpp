// The host's literal packets as the simulated camera takes them: each is
// answered as the camera answers it, and every copy with one bit changed is
// refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "camlib/CamLink.h"
#include "camlib/CamState.h"
#include "camlib/DravlinkConstants.h"
#include "tools/camsim/Simulator.h"

using namespace camsim;
namespace dl = dravlink;

namespace {

struct Golden {
    std::string what;
    Bytes payload;
    uint8_t letter;
    Bytes packet;     // what the host must build
    uint32_t answer;  // the frame kind the camera answers it with
};

std::vector<Golden> Packets() {
    return {
        {"set register 4 to 7",
         {0x00, 0x04, 0x07, 0x00, 0x00, 0x00},
         dl::kLetterCommand,
         {0x1B, 0x43, 0x06, 0x00, 0x00, 0x04, 0x07, 0x00, 0x00, 0x00, 0x0B, 0x00},
         kFrameAck},
        {"get register 10",
         {0x01, 0x0A},
         dl::kLetterCommand,
         {0x1B, 0x43, 0x02, 0x00, 0x01, 0x0A, 0x0B, 0x00},
         kFrameValue},
        {"erase all",
         {0x02, 0x01, 0x00},
         dl::kLetterCommand,
         {0x1B, 0x43, 0x03, 0x00, 0x02, 0x01, 0x00, 0x03, 0x00},
         kFrameAck},
        {"speed index 5",
         {0x00, 0x11, 0x05, 0x00, 0x00, 0x00},
         dl::kLetterSpeed,
         {0x1B, 0x53, 0x06, 0x00, 0x00, 0x11, 0x05, 0x00, 0x00, 0x00, 0x16, 0x00},
         kFrameAck},
    };
}

// What the camera sent back within 300 ms, as frame kinds.
std::vector<uint32_t> Answers(const Bytes& packet) {
    SimConfig config;
    config.asleep = false;
    Simulator sim(config);
    sim.AdvanceTo(sim.Write(packet));
    sim.Advance(Ms(300));
    std::vector<uint32_t> kinds;
    for (const auto& e : sim.Log().Of(kFrameAny, Direction::ToHost)) kinds.push_back(e.kind);
    return kinds;
}

TEST(GoldenOnSim, HostPacketsAreTakenByTheCamera) {
    for (const Golden& g : Packets()) {
        Cam().sendSeq = 0;
        Bytes built(g.payload.size() + 6);
        LinkBuildPacket(built.data(), g.letter, 0, g.payload.data(), g.payload.size(), true);
        EXPECT_EQ(built, g.packet) << g.what;
        const std::vector<uint32_t> kinds = Answers(built);
        ASSERT_FALSE(kinds.empty()) << g.what;
        EXPECT_EQ(kinds[0], g.answer) << g.what;
    }
}

TEST(GoldenOnSim, AlteredCopiesAreRefused) {
    for (const Golden& g : Packets()) {
        for (size_t i = 0; i < g.packet.size(); ++i) {
            for (int bit = 0; bit < 8; ++bit) {
                Bytes altered = g.packet;
                altered[i] ^= static_cast<uint8_t>(1u << bit);
                const std::vector<uint32_t> kinds = Answers(altered);
                // Refused: a NAK or nothing. Stray bytes of the broken frame may still
                // read as probes (0x00) and be answered as such.
                const bool taken = std::any_of(kinds.begin(), kinds.end(), [](uint32_t k) {
                    return (k & (kFrameAck | kFrameValue | kFrameBlock | kFrameDone)) != 0;
                });
                std::string seen;
                for (uint32_t k : kinds) seen += FrameKindName(k) + " ";
                EXPECT_FALSE(taken) << g.what << ", byte " << i << ", bit " << bit << ": " << seen;
            }
        }
    }
}

TEST(GoldenOnSim, ValueAnswerIsReadByTheHost) {
    // The camera's answer to "get register" with the value 1234, byte for byte,
    // and the host's reading of it.
    SimConfig config;
    config.asleep = false;
    Simulator sim(config);
    sim.Camera().SetStoredValue(32, 1234);
    sim.AdvanceTo(sim.Write(Bytes{0x1B, 0x43, 0x02, 0x00, 0x01, 0x20, 0x21, 0x00}));
    sim.Advance(Ms(100));
    const auto values = sim.Log().Of(kFrameValue, Direction::ToHost);
    ASSERT_EQ(values.size(), 1u);
    const Bytes expected = {0x03, 0x00, 0x04, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xD6, 0x00};
    EXPECT_EQ(values[0].bytes, expected);
    Cam().expectSeq = 0;
    EXPECT_EQ(LinkParsePacket(values[0].bytes.data(), 10, true), 0);
}

}  // namespace
