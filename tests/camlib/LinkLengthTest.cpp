// Lengths the camera announces are never taken as buffer sizes: a header that
// announces more than a block is not followed by a payload read, and the
// reception ends as a short packet (NAKs, then CAN) without touching memory
// beyond the receive buffer. A scripted line stands in for the camera here,
// since no well-behaved camera sends such a header.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "camlib/CamLink.h"
#include "camlib/CamState.h"
#include "camlib/Dravlink.h"
#include "camlib/DravlinkConstants.h"

namespace dl = dravlink;

namespace {

using Bytes = std::vector<uint8_t>;

// A serial line on port 1 whose incoming bytes are fixed in advance; time is
// counted, not waited.
class ScriptedLine final : public PortBackend, public Clock
{
public:
    std::deque<uint8_t> incoming;
    Bytes written;
    uint64_t nowMs = 1000;

    int Open(int, int, int, int, int) override { return 1; }
    int UsbOpen(int, ComUsbDeviceRecord*) override { return -1; }
    int Close(int) override { return 1; }
    int ReadTimed(int, uint8_t* buffer, int count, int t) override {
        int n = 0;
        while (n < count && !incoming.empty()) {
            buffer[n++] = incoming.front();
            incoming.pop_front();
        }
        if (n < count) nowMs += t > 0 ? static_cast<uint64_t>(t) * 10 : 2;
        return n;
    }
    int ReadBufToQuiet(int, uint8_t* buffer, int, int) override {
        const int n = static_cast<int>(incoming.size());
        if (n > 0) buffer[0] = incoming.back();
        incoming.clear();
        nowMs += 10;
        return n;
    }
    int Write(int, const uint8_t* buffer, int count) override {
        written.insert(written.end(), buffer, buffer + count);
        return 1;
    }
    int SetBaud(int, int) override { return 1; }
    int SetFlow(int, int) override { return 1; }
    int SleepMs(int, int ms) override {
        nowMs += static_cast<uint64_t>(ms);
        return 1;
    }
    int Handle(int) override { return -1; }
    uint64_t NowMs() override { return nowMs; }
    void SleepMs(uint32_t ms) override { nowMs += ms; }
};

class LinkLengths : public ::testing::Test
{
protected:
    void SetUp() override {
        DravlinkUseBackends(&line_, &line_);
        Cam_reset_dll();
        Cam().port = 1;
        Cam().state = dl::kStateReady;
    }
    void TearDown() override {
        Cam().state = dl::kStateClosed;
        Cam_reset_dll();
        DravlinkUseBackends(nullptr, nullptr);
    }
    ScriptedLine line_;
};

TEST_F(LinkLengths, HeaderAnnouncingMoreThanABlockIsNotRead) {
    struct Case {
        Bytes header;
        int result;
    };
    const std::vector<Case> cases = {
        {{0x02, 0x00, 0x01, 0x08}, -4},  // 2049 bytes
        {{0x02, 0x00, 0xFF, 0xFF}, -4},  // 65535 bytes
        // Exactly a block: its payload is read, and only 100 bytes of it came.
        {{0x02, 0x00, 0x00, 0x08}, -100},
    };
    for (const Case& c : cases) {
        line_.incoming.assign(c.header.begin(), c.header.end());
        for (int i = 0; i < 100; ++i) line_.incoming.push_back(0x55);
        std::vector<uint8_t> buffer(dl::kSmallBlock + dl::kPacketOverhead);
        EXPECT_EQ(LinkReceivePacket(buffer.data(), 100, dl::kSmallBlock), c.result);
        EXPECT_EQ(line_.incoming.size(), c.result == -4 ? 100u : 0u)
            << "the payload is left on the line";
    }
}

TEST_F(LinkLengths, OverlongHeaderEndsTheBlockWithNaksAndCan) {
    // Every reception brings the same impossible header.
    for (int round = 0; round < 8; ++round) {
        for (uint8_t b : {0x03, 0x00, 0x00, 0x90}) line_.incoming.push_back(b);
    }
    std::vector<uint8_t> buffer(64, 0xAB);
    int bytes = 0;
    bool more = true;
    // A later block: the request is not sent again; four NAKs, then CAN.
    EXPECT_EQ(LinkReadDataPacket(false, &bytes, &more, buffer.data(), 14, 64, dl::kSubReadSmall),
              dl::kErrNoValidAnswer);
    EXPECT_EQ(bytes, 0);
    EXPECT_FALSE(more);
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0xAB));
    size_t naks = 0;
    size_t cans = 0;
    for (uint8_t b : line_.written) {
        naks += b == dl::kCtlNak;
        cans += b == dl::kCtlCan;
    }
    EXPECT_EQ(line_.written.front(), dl::kCtlAck) << "the previous block's ACK";
    // The drain after the first header takes the rest of the line; silence
    // follows, and every attempt goes as a NAK.
    EXPECT_EQ(naks, 4u);
    EXPECT_EQ(cans, 1u);
    EXPECT_EQ(Cam_error(), dl::kErrNoValidAnswer) << "counted";
}

}  // namespace
