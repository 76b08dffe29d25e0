// The session against the simulated camera: recording results and the state
// machine, choosing a port, the wake-up, the speed change and back, the
// readiness check around busy actions, the reconnect loop and its bounds, the
// restart signal, push mode and the progress of a read.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// Drives the host library through whole sessions against a simulated camera and port, then judges
// it by return codes, the recorded error, the state, the packets on the line and the time taken.
// The usual path is Start for a fresh simulator, Connect or Cam_set_port with Cam_session_enabled
// for the session, Inject for a disturbance, and then the call under test. Forget empties the
// packet log, so it has to come right before the step whose traffic is counted. Time is the
// simulator's own, which makes waits of many seconds exact enough to check. The library keeps its
// state in the one object behind Cam(), which tests also read and write directly.
class SessionOnSim : public CamOnSim
{
};

// The table fixes three rules: state 0 is never left by recording a code, state 2 is left by none
// of these codes, and code 20 takes every other state to 2. Code 0 brings 3, 4 and 5 back to 1.
TEST_F(SessionOnSim, RecordingMovesTheStateByTheCode) {
    // The state after recording the code, from states 0 to 5.
    struct Row {
        int code;
        // Indexed by the state before the call. In the row for code 12, {0, 3, 2, 3, 4, 5}, state
        // 1 goes to 3 while state 4 stays 4.
        std::array<int, 6> after;
    };
    const std::vector<Row> rows = {
        {0, {0, 1, 2, 1, 1, 1}},  {1, {0, 1, 2, 3, 4, 5}},   {2, {0, 1, 2, 3, 4, 5}},
        {3, {0, 1, 2, 3, 4, 5}},  {5, {0, 1, 2, 3, 4, 5}},   {6, {0, 1, 2, 3, 4, 5}},
        {7, {0, 3, 2, 3, 3, 3}},  {8, {0, 3, 2, 3, 3, 3}},   {10, {0, 3, 2, 3, 3, 3}},
        {11, {0, 3, 2, 3, 3, 3}}, {12, {0, 3, 2, 3, 4, 5}},  {13, {0, 1, 2, 3, 4, 5}},
        {14, {0, 3, 2, 3, 3, 3}}, {15, {0, 3, 2, 3, 3, 3}},  {16, {0, 3, 2, 3, 3, 3}},
        {18, {0, 3, 2, 3, 3, 3}}, {19, {0, 1, 2, 3, 4, 5}},  {20, {0, 2, 2, 2, 2, 2}},
        {21, {0, 3, 2, 3, 3, 3}}, {255, {0, 3, 2, 3, 3, 3}},
    };
    for (const Row& row : rows) {
        for (int from = 0; from <= 5; ++from) {
            // Set by hand before each call, so every pair of code and state stands alone and no
            // session is needed to reach it.
            Cam().state = from;
            EXPECT_EQ(LinkRecordError(row.code), row.code);
            EXPECT_EQ(Cam().state, row.after[from])
                << "code " << row.code << " from state " << from;
            EXPECT_EQ(Cam_error(), row.code);
        }
    }
    // The last pair, code 255 from state 5, leaves state 3 with no port behind it. Zero keeps that
    // made-up state from reaching whatever uses the shared object next.
    Cam().state = 0;
}

TEST_F(SessionOnSim, SessionStartAtEverySpeedAndBack) {
    // Index 0 is left out because it means 19200, the speed a session starts at anyway; 1 to 6 are
    // the indexes that bring a change.
    for (int speed = 1; speed <= 6; ++speed) {
        Start();
        ASSERT_EQ(Connect(1, speed), 0) << speed << "\n" << Transcript();
        EXPECT_EQ(Cam_get_state(), dl::kStateReady);
        // The speed change goes at 19200 with the speed letter; the camera
        // switches after its ACK and so does the host.
        const auto commands = sim_->Log().Of(kFrameCommand, Direction::ToCamera);
        // The speed packet and the readiness read after it. This must stop the test when it fails,
        // since commands[0] is read below.
        ASSERT_GE(commands.size(), 2u);
        // A set of register 0x11 with a four-byte value, low byte first, under the speed letter
        // 0x53. The sum covers only the six payload bytes, so index 5 gives 0x11 + 5 = 0x16, and
        // the high byte stays 0 up to index 6.
        Bytes speedPacket = {0x1B,
                             0x53,
                             0x06,
                             0x00,
                             0x00,
                             0x11,
                             static_cast<uint8_t>(speed),
                             0,
                             0,
                             0,
                             static_cast<uint8_t>(0x11 + speed),
                             0x00};
        EXPECT_EQ(commands[0].bytes, speedPacket) << speed;
        EXPECT_EQ(sim_->CameraBaud(), dl::kSpeedTable[speed]);
        EXPECT_EQ(sim_->HostBaud(), dl::kSpeedTable[speed]);
        EXPECT_EQ(Commands(dl::kSubGetRegister, dl::kRegReady), 1u)
            << "the new speed is checked once";
        EXPECT_EQ(ToHost(kFrameGarbage), 0u) << "nothing may cross at the wrong speed\n"
                                             << Transcript();

        // A value fetched after the switch shows that ordinary commands work at the new speed,
        // beyond the one readiness check.
        sim_->Camera().SetStoredValue(32, 777);
        EXPECT_EQ(LinkGetRegister(32, false), 777) << speed;

        // Without this the speed packet of the session start would be counted with the one that
        // closing sends, and the count at the end would be 2.
        Forget();
        EXPECT_EQ(Cam_session_enabled(0), 0);
        EXPECT_EQ(Cam_get_state(), dl::kStateClosed);
        EXPECT_EQ(port_->OpenPort(), -1);
        EXPECT_EQ(sim_->CameraBaud(), 19200) << "closing puts the camera back to 19200";
        EXPECT_EQ(Commands(dl::kSubSetRegister, dl::kRegSpeed), 1u);
    }
}

// Whether the speed counts as verified shows only in the number of readiness reads: 1 on the first
// start, 0 on the second, 1 again once Cam_set_speed has been called.
TEST_F(SessionOnSim, SpeedIsCheckedOnlyUntilVerified) {
    Start();
    ASSERT_EQ(Connect(1, 5), 0);
    EXPECT_EQ(Commands(dl::kSubGetRegister, dl::kRegReady), 1u);
    ASSERT_EQ(Cam_session_enabled(0), 0);
    Forget();
    // Closing set the speed index back to 0: the next start runs at 19200 and,
    // the speed being verified, does not check it again.
    ASSERT_EQ(Cam_session_enabled(1), 0) << Transcript();
    EXPECT_EQ(sim_->CameraBaud(), 19200);
    EXPECT_EQ(Commands(dl::kSubGetRegister, dl::kRegReady), 0u);
    ASSERT_EQ(Cam_session_enabled(0), 0);
    Forget();
    Cam_set_speed(5);  // a new speed is checked again
    ASSERT_EQ(Cam_session_enabled(1), 0);
    EXPECT_EQ(sim_->CameraBaud(), 115200);
    EXPECT_EQ(Commands(dl::kSubGetRegister, dl::kRegReady), 1u);
}

TEST_F(SessionOnSim, SpeedIndexOutsideTheTableFallsBackTo19200) {
    for (int bad : {0, 7, -1}) {
        Start();
        ASSERT_EQ(Cam_set_port(1), 1);
        // A good index goes in first, so the 0 found afterwards comes from the refused call and
        // not from the start value.
        Cam_set_speed(5);
        EXPECT_EQ(Cam_set_speed(bad), dl::kErrBadArgument) << bad;
        EXPECT_EQ(Cam().speedIndex, 0) << bad;
        // The error from Cam_set_speed does not block the session; it starts at 19200.
        ASSERT_EQ(Cam_session_enabled(1), 0) << bad;
        EXPECT_EQ(sim_->CameraBaud(), 19200) << bad;
    }
}

// The waits add up by round: a camera that needs four probes answers after 10000 + 2000 + 2000 =
// 14000 ms. One that needs five gets only four, and the start gives up after 10000 + 3 * 2000 =
// 16000 ms.
TEST_F(SessionOnSim, WakeUpRounds) {
    struct Case {
        std::string what;
        bool asleep;
        int probesToWake;
        std::vector<Fault> faults;
        int code;
        size_t probes;
        long long atLeastMs;
        long long atMostMs;
        int failures;  // unanswered rounds
    };
    const std::vector<Case> cases = {
        {"awake", false, 1, {}, dl::kOk, 1, 0, 300, 0},
        {"asleep, wakes on the first probe", true, 1, {}, dl::kOk, 1, 0, 300, 0},
        // First round: 20 reads of 500 ms; later rounds 4.
        {"needs two probes", true, 2, {}, dl::kOk, 2, 10000, 10500, 1},
        {"needs four probes", true, 4, {}, dl::kOk, 4, 14000, 14500, 3},
        {"needs five probes", true, 5, {}, dl::kErrNoAnswer, 4, 16000, 16500, 4},
        {"answer lost twice",
         false,
         1,
         {Fault::Drop(kFrameAwake).Times(2)},
         dl::kOk,
         3,
         12000,
         12500,
         2},
        {"never answers",
         false,
         1,
         {Fault::Drop(kFrameAwake).Times(kForever)},
         dl::kErrNoAnswer,
         4,
         16000,
         16500,
         4},
    };
    for (const Case& c : cases) {
        SimConfig config;
        config.asleep = c.asleep;
        config.probesToWake = c.probesToWake;
        Start(config);
        ASSERT_EQ(Cam_set_port(1), 1);
        for (const Fault& f : c.faults) sim_->Inject(f);
        const long long start = NowMs();
        EXPECT_EQ(Cam_session_enabled(1), c.code) << c.what << "\n" << Transcript();
        const long long took = NowMs() - start;
        // Counted without a Forget after Cam_set_port, because choosing a given port only opens
        // and closes it and sends no probe.
        EXPECT_EQ(ToCamera(kFrameProbe), c.probes) << c.what;
        EXPECT_GE(took, c.atLeastMs) << c.what;
        EXPECT_LE(took, c.atMostMs) << c.what;
        // A start that succeeds late keeps its count: waking on the fourth probe leaves 3 here,
        // not 0.
        EXPECT_EQ(Cam().failureCounter, c.failures) << c.what;
        if (c.code == dl::kErrNoAnswer) {
            // State 3 with the port still open: the next command reconnects.
            EXPECT_EQ(Cam_get_state(), dl::kStateError) << c.what;
            EXPECT_EQ(port_->OpenPort(), 1) << c.what;
        }
    }
}

// The expected state tells how far the start got. It is 0 when the port was never opened and 3
// when the failure came on an open line.
TEST_F(SessionOnSim, SessionStartFailures) {
    struct Case {
        std::string what;
        std::function<void(Simulator&, SimPort&)> arrange;
        int flag;
        int code;
        int state;
    };
    const std::vector<Case> cases = {
        {"no port chosen", [](Simulator&, SimPort&) { Cam_reset_dll(); }, 1, dl::kErrNoCamera, 0},
        {"flag 2", [](Simulator&, SimPort&) {}, 2, dl::kErrBadArgument, 0},
        {"flag -1", [](Simulator&, SimPort&) {}, -1, dl::kErrBadArgument, 0},
        {"port does not open", [](Simulator&, SimPort& p) { p.Attach(1, SimPort::Line::Missing); },
         1, dl::kErrPortSetup, 0},
        {"camera refuses the speed",
         [](Simulator& sim, SimPort&) {
             sim.Camera().settings.maxSpeedIndex = 4;
             Cam_set_speed(5);
         },
         1, dl::kErrRefused, 3},
        {"speed check unanswered",
         [](Simulator& sim, SimPort&) {
             Cam_set_speed(5);
             // Only the value answers are lost, so the wake-up and the speed change succeed and
             // the readiness read at the new speed fails. That is reported as kErrPortSetup, not
             // as kErrNoAnswer.
             sim.Inject(Fault::Drop(kFrameValue).Times(kForever));
         },
         1, dl::kErrPortSetup, 3},
        {"nobody on the line", [](Simulator&, SimPort& p) { p.Attach(1, SimPort::Line::Empty); }, 1,
         dl::kErrNoAnswer, 3},
    };
    for (const Case& c : cases) {
        Start();
        ASSERT_EQ(Cam_set_port(1), 1);
        // Runs after the port has been chosen, so a case can take that choice back or break the
        // line without making Cam_set_port fail.
        c.arrange(*sim_, *port_);
        EXPECT_EQ(Cam_session_enabled(c.flag), c.code) << c.what;
        EXPECT_EQ(Cam_error(), c.code) << c.what;
        EXPECT_EQ(Cam_get_state(), c.state) << c.what;
    }
}

TEST_F(SessionOnSim, ClosingASession) {
    Start();
    ASSERT_EQ(Connect(1, 6), 0);
    Forget();
    EXPECT_EQ(Cam_session_enabled(0), 0);
    // Closing sends one command only: register 0x11 set to 0, whose payload sum is therefore 0x11.
    const auto commands = sim_->Log().Of(kFrameCommand, Direction::ToCamera);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].bytes,
              (Bytes{0x1B, 0x53, 0x06, 0x00, 0x00, 0x11, 0, 0, 0, 0, 0x11, 0x00}));
    EXPECT_EQ(port_->OpenPort(), -1);
    Forget();
    EXPECT_EQ(Cam_session_enabled(0), 0) << "closing a closed session does nothing";
    EXPECT_TRUE(sim_->Log().Entries().empty());

    // A camera gone quiet: the speed packet goes unanswered, the port closes anyway.
    ASSERT_EQ(Cam_session_enabled(1), 0);
    sim_->Inject(Fault::Silence(kFrameCommand).ToCamera());
    // The lost speed packet is not passed on to the caller: closing still returns 0 and ends in
    // the closed state.
    EXPECT_EQ(Cam_session_enabled(0), 0);
    EXPECT_EQ(port_->OpenPort(), -1);
    EXPECT_EQ(Cam_get_state(), dl::kStateClosed);
}

// A port gets up to seven open attempts, with 100 ms for each failed one: three failures cost 300
// ms, seven cost 700 ms. A port given by number only has to open, while the search also wants a
// camera to answer.
TEST_F(SessionOnSim, ChoosingAPort) {
    struct Case {
        std::string what;
        std::function<void(SimPort&)> arrange;
        int port;
        int result;
        int error;
        std::array<int, 5> opens;  // open attempts of ports 1..4, then USB
        long long atLeastMs;
    };
    const std::vector<Case> cases = {
        {"given port with the camera", [](SimPort&) {}, 1, 1, 0, {1, 0, 0, 0, 0}, 0},
        {"given port, nobody there: still found",
         [](SimPort& p) { p.Attach(2, SimPort::Line::Empty); },
         2,
         2,
         0,
         {0, 1, 0, 0, 0},
         0},
        {"given port opens on the fourth try",
         [](SimPort& p) { p.FailOpens(1, 3); },
         1,
         1,
         0,
         {4, 0, 0, 0, 0},
         300},
        {"given port never opens",
         [](SimPort& p) { p.FailOpens(1, 7); },
         1,
         -1,
         dl::kErrNoCamera,
         {7, 0, 0, 0, 0},
         700},
        {"search: USB first, then the ports until a camera answers",
         [](SimPort& p) {
             // Port 1 costs its 700 ms of failed opens and port 2 opens but costs the full 16000
             // ms of wake-up rounds. Port 3 answers, and the camera on port 4 shows that the
             // search stops at the first one found.
             p.Attach(1, SimPort::Line::Missing);
             p.Attach(2, SimPort::Line::Empty);
             p.Attach(3, SimPort::Line::Camera);
             p.Attach(4, SimPort::Line::Camera);
         },
         0,
         3,
         0,
         {7, 1, 1, 0, 1},
         700 + 16000},
        {"search without a camera",
         [](SimPort& p) { p.Attach(1, SimPort::Line::Missing); },
         0,
         -1,
         dl::kErrNoCamera,
         {7, 7, 7, 7, 1},
         2800},
        {"USB without a USB camera: no serial port tried",
         [](SimPort&) {},
         160,
         -1,
         dl::kErrNoCamera,
         {0, 0, 0, 0, 1},
         0},
        {"port 7", [](SimPort&) {}, 7, -1, dl::kErrBadArgument, {0, 0, 0, 0, 0}, 0},
        {"port 5", [](SimPort&) {}, 5, -1, dl::kErrBadArgument, {0, 0, 0, 0, 0}, 0},
        {"port -1", [](SimPort&) {}, -1, -1, dl::kErrBadArgument, {0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        Start();
        c.arrange(*port_);
        const long long start = NowMs();
        EXPECT_EQ(Cam_set_port(c.port), c.result) << c.what;
        EXPECT_EQ(Cam_error(), c.error) << c.what;
        EXPECT_EQ(Cam_get_state(), dl::kStateClosed) << c.what;
        EXPECT_EQ(port_->OpenPort(), -1) << c.what << ": the port is left closed";
        for (int p = 1; p <= 4; ++p)
            EXPECT_EQ(port_->OpenAttempts(p), c.opens[p - 1]) << c.what << ", port " << p;
        EXPECT_EQ(port_->UsbOpenAttempts(), c.opens[4]) << c.what;
        EXPECT_GE(NowMs() - start, c.atLeastMs) << c.what;
        if (c.result > 0) {
            // Port 2 was accepted with nobody on the line, so the lack of a camera comes out only
            // here, at the session start. The search row has port 0 and result 3, and its session
            // starts.
            EXPECT_EQ(Cam_session_enabled(1), c.port == 2 ? dl::kErrNoAnswer : 0) << c.what;
        }
    }
}

TEST_F(SessionOnSim, PortCannotBeChosenDuringASession) {
    Start();
    ASSERT_EQ(Connect(), 0);
    // Recording 255 through LinkRecordError would put a ready session in state 3. This refusal
    // sets the error but must leave the state alone, or the running session would be lost.
    EXPECT_EQ(Cam_set_port(2), 255);
    EXPECT_EQ(Cam_error(), 255);
    EXPECT_EQ(Cam_get_state(), dl::kStateReady) << "the session stays as it was";
    EXPECT_EQ(Cam().port, 1);
    sim_->Camera().SetStoredValue(32, 5);
    EXPECT_EQ(LinkGetRegister(32, false), 5);
}

TEST_F(SessionOnSim, CameraGoneThenNextCommandReconnects) {
    Start();
    ASSERT_EQ(Connect(1, 5), 0);
    sim_->Camera().SetStoredValue(32, 99);
    sim_->Inject(Fault::Answer(kFrameAck, kGone));  // on the next set register
    uint32_t v = 0;
    // The LinkSend call is a single transaction: it reports the loss and does not reconnect.
    // LinkSetRegister below finds the gone state, starts a new session and then sends its value.
    EXPECT_EQ(LinkSendSetRegister(1, 32, dl::kLetterCommand), dl::kErrCameraGone);
    EXPECT_EQ(Cam_get_state(), dl::kStateGone);
    Forget();
    EXPECT_EQ(LinkSetRegister(32, 42), 0) << Transcript();
    EXPECT_EQ(Cam_get_state(), dl::kStateReady);
    EXPECT_EQ(ToCamera(kFrameProbe), 1u) << "a new session, woken again";
    // An ordinary close sets the speed index back to 0; the reconnect has to keep index 5, or the
    // session would come back at 19200.
    EXPECT_EQ(sim_->CameraBaud(), 115200) << "at the speed it had";
    // Read with the single transaction, so no reconnect can slip in between. 42 can only come from
    // the set made in the new session, since the camera held 99 before.
    EXPECT_EQ(LinkSendGetRegister(&v, 32), 0);
    EXPECT_EQ(v, 42u);
}

TEST_F(SessionOnSim, WrappersCheckRangesAndValues) {
    Start();
    ASSERT_EQ(Connect(), 0);
    Forget();
    struct Set {
        int reg;
        uint32_t value;
        int code;
    };
    // Limits are tried on both sides where they matter: register 5 refuses 0 and 11 but takes 10,
    // register 70 refuses 1 but takes 2, and register 4 takes all 32 bits. Register 17 is the
    // speed register, and setting it to 1 this way is refused.
    const std::vector<Set> sets = {
        {5, 0, dl::kErrBadArgument},
        {5, 11, dl::kErrBadArgument},
        {5, 10, dl::kOk},
        {70, 1, dl::kErrBadArgument},
        {70, 2, dl::kOk},
        {4, 0xFFFFFFFFu, dl::kOk},
        {17, 1, dl::kErrBadArgument},
        {92, 0, dl::kErrBadArgument},
        {200, 0, dl::kErrBadArgument},
    };
    for (const Set& s : sets) {
        // The log runs on over all rows, so each row is judged by the difference: one more set
        // command if accepted, none if refused.
        const size_t before = Commands(dl::kSubSetRegister);
        EXPECT_EQ(LinkSetRegister(s.reg, s.value), s.code) << s.reg << "=" << s.value;
        EXPECT_EQ(Cam_error(), s.code);
        EXPECT_EQ(Commands(dl::kSubSetRegister) - before, s.code == dl::kOk ? 1u : 0u)
            << "a refused value is not sent";
    }
    EXPECT_EQ(Cam_get_state(), dl::kStateReady) << "a refused value leaves the session alone";
    // A value read back outside its range is 13, and the value is still given.
    sim_->Camera().SetStoredValue(16, 150);
    EXPECT_EQ(LinkGetRegister(16, false), 150);
    EXPECT_EQ(Cam_error(), dl::kErrUnexpected);
    EXPECT_EQ(Cam_get_state(), dl::kStateReady);
}

// Two limits are needed. Over serial, a session start that wakes the camera at once leaves no
// failures in the counter, so the counter alone would let a camera that keeps answering 0xFF be
// reconnected without end.
TEST_F(SessionOnSim, ReconnectLoopIsBounded) {
    struct Case {
        std::string what;
        SimConfig config;
        std::vector<Fault> faults;
        int code;
        // With 0xFF every time, run and reconnect alternate four times, so the fourth reconnect is
        // followed by no further run. With 0xFF twice, the third run succeeds after two
        // reconnects.
        size_t runs;      // how often the transaction went out
        size_t sessions;  // session starts of the reconnects
    };
    SimConfig usb;
    usb.transport = Transport::Usb;
    usb.usbVendor = 0x04B8;
    usb.usbProduct = 0x0402;
    usb.asleep = false;
    const std::vector<Case> cases = {
        // Wakes at once every time, so the failure counter alone never reaches 4.
        {"0xFF to every set of register 5",
         {},
         {Fault::Answer(kFrameAck, kGone).OnRegister(5).Times(kForever)},
         dl::kErrCameraGone,
         4,
         4},
        {"0xFF twice, then fine",
         {},
         {Fault::Answer(kFrameAck, kGone).OnRegister(5).Times(2)},
         dl::kOk,
         3,
         2},
        // The reconnect itself fails: its code ends the loop at once.
        {"0xFF to everything",
         {},
         {Fault::Answer(kFrameAnswer, kGone).Times(kForever)},
         dl::kErrCameraGone,
         1,
         1},
        // Reads fail at once (0x11), then writes: no 0xFF, so no reconnect.
        {"camera hangs up", {}, {Fault::HangUp(kFrameAck).OnRegister(5)}, dl::kErrSendFailed, 1, 0},
        // On USB a session start leaves the counter alone: it stops the loop.
        {"USB: 0xFF to every set of register 5",
         usb,
         {Fault::Answer(kFrameAck, kGone).OnRegister(5).Times(kForever)},
         dl::kErrCameraGone,
         4,
         4},
    };
    for (const Case& c : cases) {
        Start(c.config);
        const int port = c.config.transport == Transport::Usb ? 160 : 1;
        ASSERT_EQ(Connect(port, 5), 0) << c.what;
        // Injected only once connected; otherwise the cases that answer 0xFF to everything would
        // already spoil the first session.
        for (const Fault& f : c.faults) sim_->Inject(f);
        Forget();
        // Forget empties only the packet log. The port's own count of opens includes the one made
        // by Connect, so the difference is taken.
        const int usbOpensBefore = port_->UsbOpenAttempts();
        const long long start = NowMs();
        EXPECT_EQ(LinkSetRegister(5, 3), c.code) << c.what << "\n" << Transcript();
        EXPECT_EQ(Commands(dl::kSubSetRegister, 5), c.runs) << c.what;
        // A reconnect from the gone state reopens the port without choosing it
        // again: one USB open or one wake-up per session.
        const size_t sessions = port == 160
                                    ? static_cast<size_t>(port_->UsbOpenAttempts() - usbOpensBefore)
                                    : ToCamera(kFrameProbe);
        EXPECT_EQ(sessions, c.sessions) << c.what;
        EXPECT_LT(NowMs() - start, 120000) << c.what;
    }
}

TEST_F(SessionOnSim, RestartSignalAfterAReconnect) {
    Start();
    ASSERT_EQ(Connect(), 0);
    sim_->Camera().SetStoredValue(32, 321);
    sim_->Inject(Fault::Answer(kFrameValue, kGone));
    Cam().lastError = 77;
    // With true the wrapper reconnects but does not repeat the read; kRestart tells the caller to
    // begin its command again. With false, as below, it repeats the read itself.
    EXPECT_EQ(LinkGetRegister(32, true), dl::kRestart);
    EXPECT_EQ(Cam_get_state(), dl::kStateReady) << "reconnected";
    EXPECT_EQ(LinkGetRegister(32, true), 321) << "the command starts again and gets its value";

    sim_->Inject(Fault::Answer(kFrameValue, kGone));
    EXPECT_EQ(LinkGetRegister(32, false), 321)
        << "not restartable: asked again after the reconnect";

    // A block read restarts the same way.
    sim_->Camera().AddPicture(sim_->Camera().Root(), MakePicture(1, 5000, 300));
    ASSERT_EQ(LinkSetRegister(4, 1), 0);
    sim_->Inject(Fault::Answer(kFrameBlock, kGone).OnBlock(1));
    std::vector<uint8_t> buffer(5000);
    EXPECT_EQ(LinkReadDataRegister(14, buffer.data(), 5000, 0), dl::kRestart);
    // After kRestart the whole sequence is repeated, starting with register 4, and the read begins
    // again at the first byte. The comparison with the full picture would show any piece left from
    // the broken transfer.
    ASSERT_EQ(LinkSetRegister(4, 1), 0);
    EXPECT_EQ(LinkReadDataRegister(14, buffer.data(), 5000, 0), 0);
    EXPECT_EQ(buffer, sim_->Camera().Root().pictures[0].data);
}

TEST_F(SessionOnSim, BusyCameraIsPolledBeforeTheNextCommand) {
    SimConfig config;
    config.actionTime = Ms(1000);
    Start(config);
    ASSERT_EQ(Connect(), 0);
    // Returns once the camera has accepted the action, not when the action ends. The last argument
    // is the time in ms after which the host stops waiting for the end.
    ASSERT_EQ(LinkRunAction(5, 0, 30000), 0);
    EXPECT_EQ(Cam().state, dl::kStateBusy);
    const long long accepted = NowMs();

    // Cam_get_state polls at most every 2000 ms.
    EXPECT_EQ(Cam_get_state(), dl::kStateBusy);  // polls: nothing within 500 ms
    sim_->Advance(Ms(700));                      // the camera has said 0x05 by now
    EXPECT_EQ(Cam_get_state(), dl::kStateBusy) << "too soon for another poll";
    // The 2000 ms count from the start of the first poll, made right after the action was
    // accepted. At 2100 ms a new poll is allowed and finds the end reported at 1000 ms.
    sim_->AdvanceTo(Ms(accepted + 2100));
    EXPECT_EQ(Cam_get_state(), dl::kStateReady);

    // The next command waits for the end of the action and checks readiness.
    ASSERT_EQ(LinkRunAction(5, 0, 30000), 0);
    Forget();
    sim_->Camera().SetStoredValue(32, 8);
    EXPECT_EQ(LinkGetRegister(32, false), 8) << Transcript();
    const auto& e = sim_->Log().Entries();
    ASSERT_GE(e.size(), 3u);
    // The first entry after Forget is the camera's end of action, so the host put nothing on the
    // line before it.
    EXPECT_EQ(e[0].kind, kFrameDone);
    EXPECT_EQ(Commands(dl::kSubGetRegister, dl::kRegReady), 1u)
        << "readiness read after the action";
    EXPECT_EQ(Cam_get_state(), dl::kStateReady);
}

TEST_F(SessionOnSim, BusyCameraPastItsDeadlineIsReconnected) {
    SimConfig config;
    config.actionTime = Ms(1000);
    Start(config);
    ASSERT_EQ(Connect(), 0);
    // The action does end after 1000 ms, but the host never hears of it and has to wait out the
    // 3000 ms given below.
    sim_->Inject(Fault::Drop(kFrameDone));
    ASSERT_EQ(LinkRunAction(5, 0, 3000), 0);
    const long long accepted = NowMs();
    Forget();
    sim_->Camera().SetStoredValue(32, 9);
    EXPECT_EQ(LinkGetRegister(32, false), 9) << Transcript();
    EXPECT_GE(NowMs() - accepted, 3000);
    EXPECT_EQ(ToCamera(kFrameProbe), 1u) << "a reconnect after the deadline";

    // Recording 12 while busy leaves the state at 4.
    ASSERT_EQ(LinkRunAction(5, 0, 3000), 0);
    LinkRecordError(dl::kErrNoAnswer);
    EXPECT_EQ(Cam().state, dl::kStateBusy);
}

TEST_F(SessionOnSim, BusyCameraOnADeadLineIsNotWaitedFor) {
    Start();
    ASSERT_EQ(Connect(), 0);
    ASSERT_EQ(LinkRunAction(5, 0, 30000), 0);
    sim_->HangUp();
    const long long start = NowMs();
    EXPECT_EQ(LinkGetRegister(32, false), -1);
    // The bound lies far below the 30000 ms given to the action, so polling on until the deadline
    // could not pass.
    EXPECT_LT(NowMs() - start, 5000)
        << "a failed read ends the busy wait: no polling until the deadline";
    EXPECT_NE(Cam_get_state(), dl::kStateBusy);
    // A 0x11 from the camera is no failed read: it is waited out like silence.
    Start();
    ASSERT_EQ(Connect(), 0);
    ASSERT_EQ(LinkRunAction(5, 0, 3000), 0);
    sim_->Inject(Fault::Answer(kFrameDone, kBusy));
    const long long accepted = NowMs();
    sim_->Camera().SetStoredValue(32, 3);
    EXPECT_EQ(LinkGetRegister(32, false), 3);
    EXPECT_GE(NowMs() - accepted, 3000) << "polled until the deadline";
}

TEST_F(SessionOnSim, ProgressOfARead) {
    Start();
    ASSERT_EQ(Connect(), 0);
    sim_->Camera().AddPicture(sim_->Camera().Root(), MakePicture(1, 5000, 300));
    const Bytes& picture = sim_->Camera().Root().pictures[0].data;
    struct Ctx {
        std::vector<int> seen;
        int cancelAt;
    };
    auto cb = [](void* user, int reserved, int percent) {
        auto* c = static_cast<Ctx*>(user);
        EXPECT_EQ(reserved, 0);
        c->seen.push_back(percent);
        // Returning 0 cancels the read at that call. A cancelAt of 0 never matches, because the
        // list already holds at least one entry here.
        return static_cast<int>(c->seen.size()) == c->cancelAt ? 0 : 1;
    };
    struct Case {
        int cancelAt;
        int code;
        std::vector<int> seen;
        size_t bytesRead;
    };
    // Blocks are 2048 bytes and the percentage is cut, not rounded: 2048 of 5000 is 40, 4096 is
    // 81. The first call, with 0, comes before any data, so cancelling there leaves the buffer
    // untouched.
    const std::vector<Case> cases = {
        {0, dl::kOk, {0, 40, 81, 100}, 5000},
        {2, dl::kErrCancelled, {0, 40}, 2048},  // cancelled before the second block
        {1, dl::kErrCancelled, {0}, 0},
    };
    for (const Case& c : cases) {
        Ctx ctx{{}, c.cancelAt};
        Cam_setup_callback(cb, &ctx);
        ASSERT_EQ(LinkSetRegister(4, 1), 0);
        std::vector<uint8_t> buffer(5000, 0);
        EXPECT_EQ(LinkReadDataRegister(14, buffer.data(), 5000, 0), c.code);
        EXPECT_EQ(Cam_error(), c.code);
        EXPECT_EQ(ctx.seen, c.seen);
        EXPECT_TRUE(std::equal(buffer.begin(),
                               buffer.begin() + static_cast<std::ptrdiff_t>(c.bytesRead),
                               picture.begin()));
        // The buffer began as zeros, so this shows that nothing was written past the last block
        // taken before the cancel.
        EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(c.bytesRead),
                                buffer.end(), [](uint8_t b) { return b == 0; }));
    }
    // The library still holds the address of the last ctx, which ended with the loop. The callback
    // has to go before another read could call it.
    Cam_setup_callback(nullptr, nullptr);
    EXPECT_EQ(Cam().callback, nullptr);
}

TEST_F(SessionOnSim, SmallDataRegisterReads) {
    Start();
    ASSERT_EQ(Connect(), 0);
    sim_->Camera().SetText(22, "CAM-1");
    sim_->Camera().AddPicture(sim_->Camera().Root(), MakePicture(1, 5000, 300));
    ASSERT_EQ(LinkSetRegister(4, 1), 0);
    struct Case {
        int reg;
        int size;
        int code;
    };
    const std::vector<Case> cases = {
        {22, 32, dl::kOk},
        {14, 2048, dl::kErrLibrary},  // needs more than one packet
        {22, 3, dl::kErrLibrary},     // more than the room given
        {84, 32, dl::kErrLibrary},    // the camera refuses: the read failed
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(4096, 0);
        EXPECT_EQ(LinkReadSmallDataRegister(c.reg, buffer.data(), c.size), c.code) << c.reg;
        if (c.code == dl::kOk) {
            // Reading it as a C string relies on the zero-filled buffer, which ends the text
            // whether or not the camera sends a zero byte.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), "CAM-1");
        }
        // A failed read can leave the session in an error state; starting it again lets the next
        // row begin from a working one.
        ASSERT_EQ(Cam_session_enabled(1), 0);
    }
    sim_->Camera().SetText(22, "");
    std::vector<uint8_t> buffer(32, 0);
    EXPECT_EQ(LinkReadSmallDataRegister(22, buffer.data(), 32), dl::kErrRefusedBusy) << "no bytes";
}

TEST_F(SessionOnSim, ResetPutsEverythingBack) {
    Start();
    ASSERT_EQ(Connect(1, 5), 0);
    auto cb = [](void*, int, int) { return 1; };
    Cam_setup_callback(cb, nullptr);
    // These fields are given values other than their reset values, so the checks below prove that
    // the reset wrote them.
    Cam().lastError = 13;
    Cam().failureCounter = 3;
    EXPECT_EQ(Cam_reset_dll(), 0);
    EXPECT_EQ(port_->OpenPort(), -1);
    EXPECT_EQ(Cam_get_state(), 0);
    EXPECT_EQ(Cam_error(), 0);
    EXPECT_EQ(Cam().port, -1);
    EXPECT_EQ(Cam().speedIndex, 0);
    EXPECT_EQ(Cam().failureCounter, 0);
    EXPECT_EQ(Cam().callback, nullptr);
    EXPECT_TRUE(Cam().speedVerified) << "kept over a reset";
    EXPECT_EQ(Cam_session_enabled(1), dl::kErrNoCamera);
}

// The second argument picks the operation: 0 opens the port, 2 looks whether the camera has asked
// for something, 1 closes the port, and 9 is refused.
TEST_F(SessionOnSim, PushMode) {
    Start();
    port_->Attach(2, SimPort::Line::Missing);
    EXPECT_EQ(Cam_push_comm_open(2, 0), dl::kErrNoCamera);
    EXPECT_EQ(Cam_get_state(), 0);
    EXPECT_EQ(Cam_push_comm_open(1, 0), 0);
    EXPECT_EQ(Cam_get_state(), dl::kStateReady);
    EXPECT_EQ(port_->OpenPort(), 1);
    EXPECT_EQ(Cam_get_com_handle(), 101);
    EXPECT_EQ(Cam_push_comm_open(1, 2), 0) << "nothing asked";
    // The camera says 0x15 unasked (here: its answer to a probe).
    ActivePort().Putc(1, dl::kCtlProbe);
    EXPECT_EQ(Cam_push_comm_open(1, 2), dl::kErrRefused);
    // Cleared here so that the later check of Cam_error sees what the close alone recorded.
    Cam().lastError = 0;
    EXPECT_EQ(Cam_push_comm_open(1, 1), 0);
    EXPECT_EQ(port_->OpenPort(), -1);
    // After this close the state no longer tells whether the port is open: it still reads ready
    // while OpenPort gives -1.
    EXPECT_EQ(Cam_get_state(), dl::kStateReady) << "state and port stay";
    EXPECT_EQ(Cam_error(), 0) << "operations 1 and 2 record nothing";
    EXPECT_EQ(Cam_push_comm_open(1, 9), dl::kErrBadArgument);
}

}  // namespace
