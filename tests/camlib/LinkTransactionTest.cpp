// The link's five transactions against the simulated camera, one table each:
// what the camera does wrong, the result code, and how many requests, NAKs and
// CANs the host sent for it. Each runs on an open session without the
// session's reconnect loop around it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "camlib/CamLink.h"
#include "camlib/CamSession.h"
#include "camlib/CamState.h"
#include "camlib/DravlinkConstants.h"
#include "tests/camlib/CamOnSim.h"

using namespace camsim;
namespace dl = dravlink;

namespace {

// One row of a table: the faults to inject, then the code and traffic they must lead to. Requests,
// NAKs and CANs are compared for equality, so a single extra resend fails the row. The time is a
// lower bound only, and a row that leaves it at 0 asks nothing of it.
struct Case {
    std::string what;
    std::vector<Fault> faults;
    int code;
    size_t requests;  // command packets of the transaction the camera received
    size_t naks;
    size_t cans;
    long long atLeastMs = 0;  // virtual time the transaction took
};

// A test calls OpenFor, runs one transaction and hands its code to Check. The order matters:
// OpenFor sets the start time and clears the counts that Check measures against.
class LinkOnSim : public CamOnSim
{
protected:
    // Connects on a line without the row's faults and only then injects them, so that they strike
    // the transaction under test and not the connect.
    void OpenFor(const Case& c, SimConfig config = {}) {
        Start(config);
        ASSERT_EQ(Connect(), 0) << Transcript();
        sim_->Camera().SetStoredValue(32, 1234);
        // Restarts the frame counts, so the traffic of the connect is not charged to the
        // transaction.
        Forget();
        for (const Fault& f : c.faults) sim_->Inject(f);
        // Taken last, so the virtual time spent connecting does not help a row reach its
        // atLeastMs.
        startMs_ = NowMs();
    }
    // Only command packets with the given subcommand count as requests, while NAKs and CANs are
    // counted whatever they belong to.
    void Check(const Case& c, int code, int subcommand) {
        EXPECT_EQ(code, c.code) << c.what << "\n" << Transcript();
        // Requests that a fault drops on their way are counted too: a request lost once gives 2,
        // the lost one and its resend.
        EXPECT_EQ(Commands(subcommand), c.requests) << c.what << "\n" << Transcript();
        EXPECT_EQ(ToCamera(kFrameNak), c.naks) << c.what << "\n" << Transcript();
        EXPECT_EQ(ToCamera(kFrameCan), c.cans) << c.what << "\n" << Transcript();
        EXPECT_GE(NowMs() - startMs_, c.atLeastMs) << c.what;
    }
    long long startMs_ = 0;
};

// A set has four sends in all. Two NAKs cost 2 + 1 = 3 requests; four refusals use the sends up,
// and the kind of answer picks the error code. One lost request costs a full wait of 6 x 500 =
// 3000 ms before the second send. The answer for a gone camera ends the set after one request,
// with no retry.
TEST_F(LinkOnSim, SetRegister) {
    const std::vector<Case> cases = {
        {"answered at once", {}, dl::kOk, 1, 0, 0},
        {"NAK twice, then ACK", {Fault::Answer(kFrameAck, kNak).Times(2)}, dl::kOk, 3, 0, 0},
        {"NAK four times", {Fault::Answer(kFrameAck, kNak).Times(4)}, dl::kErrRefused, 4, 0, 0},
        {"0x11 four times",
         {Fault::Answer(kFrameAck, kBusy).Times(4)},
         dl::kErrRefusedBusy,
         4,
         0,
         0},
        // Four sends of six 500 ms reads each.
        {"silence four times", {Fault::Drop(kFrameAck).Times(4)}, dl::kErrNoAnswer, 4, 0, 0, 12000},
        {"some other byte", {Fault::Answer(kFrameAck, 0x42).Times(4)}, dl::kErrUnexpected, 4, 0, 0},
        {"camera gone", {Fault::Answer(kFrameAck, kGone)}, dl::kErrCameraGone, 1, 0, 0},
        {"damaged on its way", {Fault::BreakSum(kFrameCommand).ToCamera()}, dl::kOk, 2, 0, 0},
        {"lost on its way", {Fault::Drop(kFrameCommand).ToCamera()}, dl::kOk, 2, 0, 0, 3000},
    };
    for (const Case& c : cases) {
        OpenFor(c);
        // The value comes before the register: this sets register 5 to 7, as the check of
        // StoredValue(5) below confirms.
        const int code = LinkSendSetRegister(7, 5, dl::kLetterCommand);
        Check(c, code, dl::kSubSetRegister);
        if (code == dl::kOk) {
            EXPECT_EQ(sim_->Camera().StoredValue(5), 7u) << c.what;
        }
        // Only the gone answer changes the session's state. Refusals, silence and unexpected bytes
        // fail the call but leave the session ready.
        EXPECT_EQ(Cam().state, code == dl::kErrCameraGone ? dl::kStateGone : dl::kStateReady)
            << c.what;
    }
}

// What went wrong decides how the host asks again. Silence, a cut answer or a refusal brings the
// whole request again; a complete answer with a bad sum or sequence brings a NAK. Both draw on the
// same four attempts: 1 request + 3 NAKs, or 4 requests of at least 500 ms each, 2000 ms together.
// Only the bad answers end with a CAN; silence ends without one.
TEST_F(LinkOnSim, GetRegister) {
    const std::vector<Case> cases = {
        {"answered at once", {}, dl::kOk, 1, 0, 0},
        {"answer lost", {Fault::Drop(kFrameValue)}, dl::kOk, 2, 0, 0, 500},
        {"answer cut short", {Fault::DropBytes(kFrameValue, 1)}, dl::kOk, 2, 0, 0},
        {"bad sum once", {Fault::BreakSum(kFrameValue)}, dl::kOk, 1, 1, 0},
        {"wrong sequence once", {Fault::WrongSequence(kFrameValue)}, dl::kOk, 1, 1, 0},
        // One request and three NAKs, then CAN.
        {"bad sum four times",
         {Fault::BreakSum(kFrameValue).Times(4)},
         dl::kErrNoValidAnswer,
         1,
         3,
         1},
        {"refused with 0x15: asked again, no NAK",
         {Fault::Answer(kFrameValue, kNak)},
         dl::kOk,
         2,
         0,
         0},
        {"refused with 0x11: asked again", {Fault::Answer(kFrameValue, kBusy)}, dl::kOk, 2, 0, 0},
        {"silence",
         {Fault::Drop(kFrameValue).Times(kForever)},
         dl::kErrNoValidAnswer,
         4,
         0,
         0,
         2000},
        {"camera gone", {Fault::Answer(kFrameValue, kGone)}, dl::kErrCameraGone, 1, 0, 0},
        {"request damaged on its way",
         {Fault::BreakSum(kFrameCommand).ToCamera()},
         dl::kOk,
         2,
         0,
         0},
    };
    for (const Case& c : cases) {
        OpenFor(c);
        // Starts at 0, which neither outcome expects, so the call itself must write the value:
        // 1234 on success, all ones on failure.
        uint32_t value = 0;
        // Register 32 holds the 1234 that OpenFor stored.
        const int code = LinkSendGetRegister(&value, 32);
        Check(c, code, dl::kSubGetRegister);
        EXPECT_EQ(value, code == dl::kOk ? 1234u : 0xFFFFFFFFu) << c.what;
        if (code == dl::kOk) {
            // The value was acknowledged: the camera waits for nothing more.
            EXPECT_EQ(sim_->Log().Entries().back().kind, kFrameAck) << c.what;
        }
    }
}

// An action waits less than a register set: one lost request costs at least 500 ms here, not 3000,
// and four of them 4 x 500 = 2000 ms. Silence to the end gives kErrSendFailed, where a set gives
// kErrNoAnswer.
TEST_F(LinkOnSim, Action) {
    const std::vector<Case> cases = {
        {"answered at once", {}, dl::kOk, 1, 0, 0},
        {"damaged on its way", {Fault::BreakSum(kFrameCommand).ToCamera()}, dl::kOk, 2, 0, 0},
        {"lost on its way", {Fault::Drop(kFrameCommand).ToCamera()}, dl::kOk, 2, 0, 0, 500},
        // The camera took the action but its ACK was lost: the 0x05 that ends
        // it is no ACK, so the request goes again.
        {"ACK lost", {Fault::Drop(kFrameAck)}, dl::kOk, 2, 0, 0, 200},
        {"silence",
         {Fault::Drop(kFrameCommand).ToCamera().Times(4)},
         dl::kErrSendFailed,
         4,
         0,
         0,
         2000},
        {"camera gone", {Fault::Answer(kFrameAck, kGone)}, dl::kErrCameraGone, 1, 0, 0},
    };
    for (const Case& c : cases) {
        OpenFor(c);
        const int code = LinkSendAction(5, 0);
        Check(c, code, dl::kSubAction);
    }
}

// A whole data register read block by block with the raw link.
int ReadAll(int reg, std::vector<uint8_t>& out, int maxPayload = 1 << 20) {
    // Sized up front because the blocks are written straight into it; both exits cut it down to
    // the bytes that arrived.
    out.assign(8000, 0);
    size_t at = 0;
    bool first = true;
    bool more = true;
    while (more) {
        int bytes = 0;
        // What is left of the buffer, further limited by maxPayload; the call below caps it at one
        // block of 2048. With 6144 bytes read, for example, 8000 - 6144 = 1856 are offered.
        const int room = std::min<int>(maxPayload, static_cast<int>(out.size() - at));
        // Only the first call sends the request. A later call begins by acknowledging the block
        // before it, so the calls must follow one another in order.
        const int code = LinkReadDataPacket(first, &bytes, &more, out.data() + at, reg,
                                            std::min(room, 2048), 0x04);
        // Advanced before the code is looked at, since a failing call can still deliver bytes, as
        // the test with 100 bytes of room shows.
        at += static_cast<size_t>(bytes);
        if (code != 0) {
            out.resize(at);
            return code;
        }
        first = false;
    }
    out.resize(at);
    return 0;
}

// The first block is asked for by request, so silence there repeats the request; a later block is
// asked for again by NAK alone. That shifts the limit by one. For block 0 the request is one of
// four attempts, leaving 3 NAKs, so four bad copies fail. For block 2 all 4 are NAKs: after four
// bad copies the fifth still succeeds, and five bad ones end in a CAN.
TEST_F(LinkOnSim, ReadDataBlocks) {
    const std::vector<Case> cases = {
        {"answered at once", {}, dl::kOk, 1, 0, 0},
        {"first block lost: request again",
         {Fault::Drop(kFrameBlock).OnBlock(0)},
         dl::kOk,
         2,
         0,
         0,
         500},
        {"later block lost: NAK", {Fault::Drop(kFrameBlock).OnBlock(1)}, dl::kOk, 1, 1, 0, 500},
        {"bad sum", {Fault::BreakSum(kFrameBlock).OnBlock(1)}, dl::kOk, 1, 1, 0},
        {"wrong sequence", {Fault::WrongSequence(kFrameBlock).OnBlock(2)}, dl::kOk, 1, 1, 0},
        {"block sent twice", {Fault::Duplicate(kFrameBlock).OnBlock(0)}, dl::kOk, 1, 1, 0},
        {"cut short", {Fault::DropBytes(kFrameBlock, 100, 50).OnBlock(1)}, dl::kOk, 1, 1, 0},
        {"later block bad four times",
         {Fault::BreakSum(kFrameBlock).OnBlock(2).Times(4)},
         dl::kOk,
         1,
         4,
         0},
        {"later block bad five times",
         {Fault::BreakSum(kFrameBlock).OnBlock(2).Times(5)},
         dl::kErrNoValidAnswer,
         1,
         4,
         1},
        // The request took one of the four attempts.
        {"first block bad four times",
         {Fault::BreakSum(kFrameBlock).OnBlock(0).Times(4)},
         dl::kErrNoValidAnswer,
         1,
         3,
         1},
        {"silence",
         {Fault::Drop(kFrameBlock).Times(kForever)},
         dl::kErrNoValidAnswer,
         4,
         0,
         0,
         2000},
        {"camera gone",
         {Fault::Answer(kFrameBlock, kGone).OnBlock(1)},
         dl::kErrCameraGone,
         1,
         0,
         0},
    };
    for (const Case& c : cases) {
        OpenFor(c);
        sim_->Camera().AddPicture(sim_->Camera().Root(), MakePicture(1, 5000, 300));
        // Setting register 4 to 1 makes register 14 deliver pictures[0]. The row's faults are
        // already in place here, so they must concern block frames only; a fault on ACKs would
        // strike this set instead.
        ASSERT_EQ(LinkSendSetRegister(1, 4, dl::kLetterCommand), 0);
        const Bytes& picture = sim_->Camera().Root().pictures[0].data;
        Forget();
        std::vector<uint8_t> got;
        const int code = ReadAll(14, got);
        Check(c, code, dl::kSubReadSmall);
        // Comparing the whole picture shows that a block which was repeated or sent twice is
        // neither stored double nor left out.
        if (code == dl::kOk) {
            EXPECT_EQ(got, picture) << c.what;
        }
    }
}

TEST_F(LinkOnSim, ReadDataBlockNeverWritesPastTheRoomGiven) {
    // A block larger than the room is not asked for again: one request, no NAK, and a CAN to end
    // it.
    const Case c{"room of 100 bytes", {}, dl::kErrMalformed, 1, 0, 1};
    OpenFor(c);
    sim_->Camera().AddPicture(sim_->Camera().Root(), MakePicture(1, 5000, 300));
    ASSERT_EQ(LinkSendSetRegister(1, 4, dl::kLetterCommand), 0);
    Forget();
    // Twice the room, filled with 0xEE, so a write past byte 100 shows up in the second half.
    std::vector<uint8_t> buffer(200, 0xEE);
    int bytes = 0;
    bool more = false;
    const int code =
        LinkReadDataPacket(true, &bytes, &more, buffer.data(), 14, 100, dl::kSubReadSmall);
    Check(c, code, dl::kSubReadSmall);
    // The part that fits is delivered and counted in spite of the error code.
    EXPECT_EQ(bytes, 100);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 100),
              std::vector<uint8_t>(sim_->Camera().Root().pictures[0].data.begin(),
                                   sim_->Camera().Root().pictures[0].data.begin() + 100));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 100, buffer.end()),
              std::vector<uint8_t>(100, 0xEE));
}

struct WriteCase {
    std::string what;
    std::vector<Fault> faults;
    int code;
    size_t dataPackets;  // data packets the camera received, resends included
};

// A data packet also has four sends. When the second one is dropped each time, the camera's log
// shows 1 + 4 = 5. In these faults block 1 is the first data packet and block 2 the second.
TEST_F(LinkOnSim, WriteDataRegister) {
    // 5000 bytes: a command packet with 2046 bytes, then data packets of 2048 and 906.
    const std::vector<WriteCase> cases = {
        {"acknowledged at once", {}, dl::kOk, 2},
        {"NAK on a data packet",
         {Fault::Answer(kFrameAck, kNak).OnSubcommand(3).OnBlock(1)},
         dl::kOk,
         3},
        {"ACK lost: sent again, taken once",
         {Fault::Drop(kFrameAck).OnSubcommand(3).OnBlock(1)},
         dl::kOk,
         3},
        {"never acknowledged",
         {Fault::Drop(kFrameData).ToCamera().OnBlock(2).Times(kForever)},
         dl::kErrSendFailed,
         5},
        {"camera gone",
         {Fault::Answer(kFrameAck, kGone).OnSubcommand(3).OnBlock(1)},
         dl::kErrCameraGone,
         1},
    };
    const Bytes data = MakeJpegLikeBytes(5000, 7);
    for (const WriteCase& c : cases) {
        // Only the faults matter to OpenFor. Check is not called here, so the zero counts are not
        // compared with anything.
        OpenFor({c.what, c.faults, c.code, 0, 0, 0});
        const int code = LinkSendDataRegister(data.data(), data.size(), 29, dl::kLetterCommand);
        EXPECT_EQ(code, c.code) << c.what << "\n" << Transcript();
        EXPECT_EQ(ToCamera(kFrameData), c.dataPackets) << c.what << "\n" << Transcript();
        if (code == dl::kOk) {
            // One upload with the exact bytes: a packet sent again after its ACK was lost must not
            // be added twice.
            ASSERT_EQ(sim_->Camera().Uploads().size(), 1u) << c.what;
            EXPECT_EQ(sim_->Camera().Uploads()[0].data, data) << c.what;
        }
    }
}

// The command packet's block of 2048 starts with 2 bytes ahead of the data, which leaves 2046. So
// 2047 bytes need a data packet for the last one, and 2046 + 2049 need two, of 2048 and 1.
TEST_F(LinkOnSim, WritePacketsAtTheBlockEdges) {
    struct Edge {
        size_t size;
        std::vector<size_t> dataPayloads;  // payload sizes of the data packets
        // Not looked at when dataPayloads is empty, so those rows put 0.
        uint8_t lastType;
    };
    const std::vector<Edge> edges = {
        {1, {}, 0},
        {2046, {}, 0},                   // fills the command packet exactly
        {2047, {1}, dl::kTypeDataLast},  // block - 1: one data packet of 1 byte
        {2046 + 2048, {2048}, dl::kTypeDataLast},
        {2046 + 2049, {2048, 1}, dl::kTypeDataLast},
    };
    for (const Edge& e : edges) {
        OpenFor({"edge", {}, 0, 0, 0, 0});
        // At least 4 bytes are generated and then cut to the size wanted, so the row of 1 byte
        // sends just the first.
        const Bytes data = MakeJpegLikeBytes(std::max<size_t>(e.size, 4), 3);
        const Bytes sent(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(e.size));
        EXPECT_EQ(LinkSendDataRegister(sent.data(), sent.size(), 31, dl::kLetterCommand), dl::kOk)
            << e.size;
        const auto commands = sim_->Log().Of(kFrameCommand, Direction::ToCamera);
        ASSERT_EQ(commands.size(), 1u) << e.size;
        // Data, 2 bytes ahead of it and 6 of packet overhead: 1 byte gives 9, and 2046 or more
        // gives 2054.
        EXPECT_EQ(commands[0].bytes.size(), std::min<size_t>(e.size, 2046) + 2 + 6) << e.size;
        const auto packets = sim_->Log().Of(kFrameData, Direction::ToCamera);
        // Must stop the test on a mismatch, because the loop indexes dataPayloads by packet.
        ASSERT_EQ(packets.size(), e.dataPayloads.size()) << e.size;
        for (size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i].bytes.size(), e.dataPayloads[i] + 6) << e.size;
            EXPECT_EQ(packets[i].bytes[1], i) << "sequence numbers count from 0";
            // Byte 0 is the type: every packet but the last announces more, and a lone packet is
            // the last at once.
            EXPECT_EQ(packets[i].bytes[0], i + 1 == packets.size() ? e.lastType : dl::kTypeDataMore)
                << e.size;
        }
    }
}

TEST_F(LinkOnSim, WriteProgressAfterEachAcknowledgedPacket) {
    OpenFor({"progress", {}, 0, 0, 0, 0});
    std::vector<int> seen;
    struct Ctx {
        std::vector<int>* seen;
        int cancelAfter;
    } ctx{&seen, 99};
    // Returns 1 to go on and 0 to cancel. With cancelAfter at 99 the three calls of a full
    // transfer never reach it; with 1 the first call already cancels. The lambda captures nothing,
    // so its state comes in through the user pointer.
    auto cb = [](void* user, int, int percent) {
        auto* c = static_cast<Ctx*>(user);
        c->seen->push_back(percent);
        return static_cast<int>(c->seen->size()) < c->cancelAfter ? 1 : 0;
    };
    Cam_setup_callback(cb, &ctx);
    const Bytes data = MakeJpegLikeBytes(5000, 9);
    EXPECT_EQ(LinkSendDataRegister(data.data(), data.size(), 29, dl::kLetterCommand), dl::kOk);
    // Percentages are rounded down: 2046 of 5000 is 40.9, 4094 of 5000 is 81.9, then the whole.
    EXPECT_EQ(seen, (std::vector<int>{40, 81, 100}));

    seen.clear();
    ctx.cancelAfter = 1;
    // Without this the two data packets of the first transfer would still be counted below.
    Forget();
    EXPECT_EQ(LinkSendDataRegister(data.data(), data.size(), 29, dl::kLetterCommand),
              dl::kErrCancelled);
    // The cancel comes after the command packet was acknowledged, so its 2046 bytes are reported
    // before the transfer stops.
    EXPECT_EQ(seen, (std::vector<int>{40}));
    EXPECT_EQ(ToCamera(kFrameData), 0u) << "nothing goes after the cancel";
}

}  // namespace
