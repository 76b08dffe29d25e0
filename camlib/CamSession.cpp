// The session's state machine and its exports. A command never runs on a
// camera that is not ready: states 0, 2 and 3 reconnect first, a busy camera
// is polled until its action ends. A transaction that finds the camera gone
// reconnects and runs again, a bounded number of times.

#include "camlib/CamSession.h"

#include <algorithm>

#include "camlib/CamLink.h"
#include "camlib/CamState.h"
#include "camlib/Dravlink.h"
#include "camlib/DravlinkConstants.h"

using namespace dravlink;

namespace {

bool InRange(int reg, uint32_t value) {
    if (reg < 0 || reg >= kRegisterCount) return false;
    // Reached only once reg is known to be inside the table. Both ends of the range are valid
    // values.
    const RegisterRange& r = kRegisterRanges[reg];
    return value >= r.minimum && value <= r.maximum;
}

// Steps 3 to 5 of every wrapper: run the transaction; when it found the camera
// gone, reconnect and run it again. Ends with the transaction's result, a
// failed reconnect's code, 20 once the failure counter reached its limit or
// this transaction reconnected too often, or -2 for a restartable read after a
// reconnect.
template <typename Transaction>
int ReconnectLoop(bool restartable, Transaction&& run) {
    // A second bound beside failureCounter: a serial OpenSession sets that counter back to 0, so a
    // camera that reconnects well but drops each transaction might never reach its limit.
    int reconnects = 0;
    for (;;) {
        // Tested before the first run as well: if LinkEnsureReady had to reconnect, a restartable
        // read ends here with nothing sent, and the caller selects again.
        if (restartable && Cam().reconnected) return kRestart;
        const int rc = run();
        if (rc != kErrCameraGone) return rc;
        ++Cam().failureCounter;
        const int again = LinkReconnect();
        ++reconnects;
        if (again != kOk) return again;
        if (Cam().failureCounter >= kFailuresBeforeGiveUp ||
            reconnects >= kReconnectsPerTransaction) {
            return kErrCameraGone;
        }
    }
}

// Cam_ready reads register 18 through the wrapper, whose readiness check in
// state 5 asks Cam_ready again; inside that check state 5 counts as ready.
bool gInReadyCheck = false;

// Closes the session's port unless push mode has closed it already.
int ClosePort() {
    // portShut stands for a close that has already happened. It is used up here and reported as
    // success, so the port is closed once and the flag is clear for the next session.
    if (Cam().portShut) {
        Cam().portShut = false;
        return kPortDone;
    }
    return P().Close(Cam().port);
}

int CloseSession() {
    if (OnUsb()) {
        const int rc = ClosePort();
        // State 0 is set before the result is recorded. LinkRecordError leaves state 0 alone, so
        // even a failed close ends as a closed session.
        Cam().state = kStateClosed;
        return LinkRecordError(rc == kPortDone ? kOk : kErrPortClose);
    }
    if (Cam().state == kStateClosed) return LinkRecordError(kOk);
    Cam().speedIndex = 0;
    // The camera gets the speed value 0 while the port is still open. Whether it accepted only
    // decides if the pause is needed; the port is closed either way.
    if (!Cam().portShut && LinkSendSetRegister(0, kRegSpeed, kLetterSpeed) == kOk)
        P().SleepMs(Cam().port, kAfterSessionStartMs);
    const int rc = ClosePort();
    Cam().state = kStateClosed;
    return LinkRecordError(rc == kPortDone ? kOk : kErrPortClose);
}

int OpenSession() {
    CamLibraryState& cam = Cam();
    if (OnUsb()) {
        if (cam.state != kStateClosed) {
            cam.state = kStateClosed;
            if (ClosePort() != kPortDone) return LinkRecordError(kErrPortClose);
        }
        if (P().UsbOpen(kUsbPort, &cam.usb) != kUsbPort) return LinkRecordError(kErrPortClose);
        cam.state = kStateReady;
        return LinkRecordError(kOk);
    }
    cam.waitFlag = false;
    if (cam.state != kStateClosed) {
        cam.state = kStateClosed;
        if (ClosePort() != kPortDone) return LinkRecordError(kErrPortClose);
    }
    if (P().Open(cam.port, kOpenBaud, kOpenByteSize, kQueueBytes, kQueueBytes) != cam.port) {
        return LinkRecordError(kErrPortSetup);
    }
    // State 1 comes before the handshake because the port is open from here on. A wake-up or speed
    // failure below then moves the state to 3 or 2 instead of leaving it at 0, and the next open
    // or reconnect sees that there is a port to close.
    cam.state = kStateReady;
    P().SetFlow(cam.port, kFlowNone);
    cam.failureCounter = 0;
    LinkDrainPort();
    if (LinkWakeUp() != kOk) return LinkRecordError(kErrNoAnswer);
    // The camera switches after it acknowledged the new speed; so do we.
    const int rc =
        LinkSendSetRegister(static_cast<uint32_t>(cam.speedIndex), kRegSpeed, kLetterSpeed);
    if (rc != kOk) return LinkRecordError(rc);
    if (P().SetBaud(cam.port, kSpeedTable[cam.speedIndex]) != kPortDone)
        return LinkRecordError(kErrPortSetup);
    // The first session after Cam_set_speed proves the new speed with one register read. Only the
    // success of the read counts, not the value. LinkReconnect goes through Cam_set_speed, so a
    // reconnect at a valid speed is tested again.
    if (!cam.speedVerified) {
        uint32_t ready = 0;
        if (LinkSendGetRegister(&ready, kRegReady) != kOk) return LinkRecordError(kErrPortSetup);
        cam.speedVerified = true;
    }
    P().SleepMs(cam.port, kAfterSessionStartMs);
    return LinkRecordError(kOk);
}

// Opens serial port p at the session's opening speed, trying a few times.
bool OpenWithRetries(int p) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // On success the port is left open and the caller has to close it.
        if (P().Open(p, kOpenBaud, kOpenByteSize, kQueueBytes, kQueueBytes) == p) return true;
        LinkBusyWaitMs(kOpenRetryWaitMs);
    }
    return false;
}

}  // namespace

int LinkRecordError(int code) {
    CamLibraryState& cam = Cam();
    cam.lastError = code;
    int target = kStateError;
    // Codes about the request itself keep the current state, a vanished camera gives state 2, and
    // a code not listed here gives state 3, from which the next command reconnects.
    switch (code) {
    case kOk:
        target = kStateReady;
        break;
    case kErrTooBig:
    case kErrBadArgument:
    case kErrNoCamera:
    case kErrFileWrite:
    case kErrNotConnected:
    case kErrUnexpected:
    case kErrCancelled:
        target = cam.state;
        break;
    case kErrCameraGone:
        target = kStateGone;
        break;
    default:
        break;
    }
    // States 0 and 2 are not moved by any code, so a late result cannot make a closed or lost
    // session look usable. While an action runs, a missing answer does not end the busy state
    // either: kErrNoAnswer in state 4 leaves 4, while kOk turns it into 1.
    const bool applies =
        cam.state == kStateReady || cam.state == kStateError ||
        ((cam.state == kStateBusy || cam.state == kStateBusyPolled) && code != kErrNoAnswer);
    if (applies) cam.state = target;
    return code;
}

int LinkWakeUp() {
    int tries = kWakeFirstTries;
    for (int round = 0; round < kWakeRounds; ++round) {
        P().Putc(Cam().port, kCtlProbe);
        const int answer = LinkReadControlByte(tries);
        if (answer == kCtlAwake) return kOk;
        // Getting the probe byte itself back leaves the number of tries as it was; any other wrong
        // answer, or none, switches to the later count. The drain keeps leftovers of this round
        // from being read as the answer to the next probe.
        if (answer != kCtlProbe) tries = kWakeLaterTries;
        LinkDrainPort();
        ++Cam().failureCounter;
    }
    return kErrNoAnswer;
}

int LinkReconnect() {
    // Both values are saved first because CloseSession clears the speed index on a serial port and
    // Cam_set_port overwrites the port.
    const int port = Cam().port;
    const int speed = Cam().speedIndex;
    // In state 2 the close is skipped here. Cam_set_port then refuses to touch the open session,
    // and OpenSession closes the old port before it opens it again.
    if (Cam().state != kStateClosed && Cam().state != kStateGone) CloseSession();
    Cam_set_speed(speed);
    Cam_set_port(port);
    Cam().reconnected = true;
    return Cam_session_enabled(1);
}

bool LinkPollBusy() {
    CamLibraryState& cam = Cam();
    if (cam.state != kStateBusy) return false;
    bool readFailed = false;
    // One short look per call. A false return only means the wait is over: the camera may be done,
    // gone, in error or freshly reconnected, so callers check the state or Cam_ready afterwards.
    const int answer = LinkReadControlByte(1, &readFailed);
    if (answer == kCtlActionDone) {
        cam.state = kStateReady;
        return false;
    }
    if (answer == kCtlGone) {
        cam.state = kStateGone;
        return false;
    }
    // Over USB any other answer ends the wait at once with state 3, without regard to the
    // deadline; the next command does the reconnecting.
    if (OnUsb()) {
        cam.state = kStateError;
        return false;
    }
    // A read that failed outright (the line hung up) would come back at once on
    // every poll until the deadline; treat it like the deadline passing.
    if (!readFailed && ActiveClock().NowMs() < cam.actionDeadlineMs) return true;
    cam.state = kStateError;
    LinkReconnect();
    return false;
}

int LinkEnsureReady() {
    switch (Cam().state) {
    case kStateReady:
        return kOk;
    case kStateBusy:
        // Blocks the caller until the action ends or its deadline passes. Cam_ready then reads the
        // ready register, and that read reconnects by itself if the poll left state 2 or 3.
        while (LinkPollBusy()) {
        }
        return Cam_ready() == 1 ? kOk : kErrNoAnswer;
    case kStateBusyPolled:
        if (gInReadyCheck) return kOk;
        return Cam_ready() == 1 ? kOk : kErrNoAnswer;
    case kStateClosed:
    case kStateGone:
    case kStateError:
        return LinkReconnect();
    default:
        return kErrLibrary;
    }
}

int LinkSetRegister(int reg, uint32_t value) {
    if (!InRange(reg, value)) return LinkRecordError(kErrBadArgument);
    const int ready = LinkEnsureReady();
    if (ready != kOk) return LinkRecordError(ready);
    const int rc =
        ReconnectLoop(false, [&] { return LinkSendSetRegister(value, reg, kLetterCommand); });
    return LinkRecordError(rc);
}

int32_t LinkGetRegister(int reg, bool restartable) {
    // Cleared before the readiness check, not after it, so that a reconnect made by that check
    // also counts for ReconnectLoop.
    Cam().reconnected = false;
    const int ready = LinkEnsureReady();
    if (ready != kOk) {
        LinkRecordError(ready);
        return -1;
    }
    uint32_t value = 0xFFFFFFFFu;
    const int rc = ReconnectLoop(restartable, [&] { return LinkSendGetRegister(&value, reg); });
    if (rc == kRestart) return kRestart;
    if (rc != kOk) {
        LinkRecordError(rc);
        return -1;
    }
    // A value outside the register's range is still returned, with kErrUnexpected as the last
    // error. Values above 0x7FFFFFFF come back negative, 0xFFFFFFFF as -1, so a caller has to ask
    // Cam_error to tell them from a failure.
    LinkRecordError(InRange(reg, value) ? kOk : kErrUnexpected);
    return static_cast<int32_t>(value);
}

int LinkReadDataBlock(bool first, int* bytesOut, bool* moreOut, uint8_t* buffer, int reg,
                      int maxPayload, uint8_t subcommand, bool restartable) {
    *bytesOut = 0;
    *moreOut = false;
    Cam().reconnected = false;
    const int ready = LinkEnsureReady();
    if (ready != kOk) return LinkRecordError(ready);
    const int rc = ReconnectLoop(restartable, [&] {
        return LinkReadDataPacket(first, bytesOut, moreOut, buffer, reg, maxPayload, subcommand);
    });
    if (rc == kRestart) return kRestart;
    return LinkRecordError(rc);
}

int LinkReadSmallDataRegister(int reg, uint8_t* buffer, int size) {
    int bytes = 0;
    bool more = false;
    const int rc = LinkReadDataBlock(true, &bytes, &more, buffer, reg, size, kSubReadSmall, false);
    // Data that continues past one packet does not fit this call. It ends as kErrLibrary, as does
    // any failure of the block read, whose own code is overwritten.
    if (rc != kOk || more) return LinkRecordError(kErrLibrary);
    if (bytes == 0) return LinkRecordError(kErrRefusedBusy);
    return LinkRecordError(rc);
}

int LinkWriteDataRegister(int reg, const uint8_t* data, size_t size) {
    const int ready = LinkEnsureReady();
    if (ready != kOk) return LinkRecordError(ready);
    // After a reconnect the camera has forgotten the packets it took: the whole
    // data goes again.
    const int rc =
        ReconnectLoop(false, [&] { return LinkSendDataRegister(data, size, reg, kLetterCommand); });
    return LinkRecordError(rc);
}

int LinkRunAction(int action, int parameter, uint32_t timeoutMs) {
    const int ready = LinkEnsureReady();
    if (ready != kOk) return LinkRecordError(ready);
    const int rc = ReconnectLoop(false, [&] { return LinkSendAction(action, parameter); });
    // Recorded before the state becomes busy: kOk moves state 4 to 1, so the other order would
    // wipe out the busy mark. A return of 0 means the action has started; LinkPollBusy finds out
    // when it ends.
    LinkRecordError(rc);
    if (rc == kOk) {
        Cam().state = kStateBusy;
        Cam().actionDeadlineMs = ActiveClock().NowMs() + timeoutMs;
    }
    return rc;
}

int LinkReadDataRegisterInto(int reg, uint32_t bytes, uint32_t scale, int progressStart,
                             BlockSink& sink) {
    CamLibraryState& cam = Cam();
    // Only a USB open can turn large blocks on, since Cam_session_enabled clears the flag before
    // each session.
    const bool large = cam.usb.largeBlocks == 1;
    const uint32_t block = large ? kLargeBlock : kSmallBlock;
    const uint8_t subcommand = large ? kSubReadLarge : kSubReadSmall;
    uint32_t remaining = bytes;
    // 64 bits: a block's share, bytes x 25600, overflows 32 bits past 160 KB.
    int64_t accumulator = progressStart;
    uint32_t previous = 0;
    bool first = true;
    bool more = true;
    while (more) {
        if (cam.callback != nullptr) {
            // Adds the share of the block before this one, in 1/256 percent. With a scale of 8192,
            // a block of 2048 adds 2048 x 25600 / 8192 = 6400, which is reported as 25 percent.
            // The first round adds 0 and reports the starting value.
            if (scale > 0) accumulator += static_cast<int64_t>(previous) * kProgressScale / scale;
            if (cam.callback(cam.callbackUser, 0, static_cast<int>(accumulator / 256)) == 0) {
                return LinkRecordError(kErrCancelled);
            }
        }
        int got = 0;
        // With nothing left to take, a further block that brings bytes is more
        // than the camera said it had: the block read refuses it.
        const int most = static_cast<int>(std::min(block, remaining));
        const int rc =
            LinkReadDataBlock(first, &got, &more, sink.Room(), reg, most, subcommand, true);
        // Passed on unrecorded: the blocks so far belong to a lost selection, and the command
        // begins again from its select.
        if (rc == kRestart) return kRestart;
        if (rc != kOk) return rc;
        const int took = sink.Took(got);
        if (took != kOk) return LinkRecordError(took);
        // Relies on got staying within most, since the subtraction is unsigned and would wrap. The
        // loop itself ends when the camera reports no more data, not when remaining reaches 0.
        remaining -= static_cast<uint32_t>(got);
        previous = static_cast<uint32_t>(got);
        first = false;
    }
    if (cam.callback != nullptr) cam.callback(cam.callbackUser, 0, 100);
    return LinkRecordError(kOk);
}

int LinkReadDataRegister(int reg, uint8_t* buffer, uint32_t total, int progressStart) {
    BufferSink sink(buffer);
    return LinkReadDataRegisterInto(reg, total, total, progressStart, sink);
}

extern "C" {

int Cam_set_port(int port) {
    CamLibraryState& cam = Cam();
    // The error is stored directly because LinkRecordError would turn kErrLibrary into state 3 for
    // a session that is ready or busy.
    if (cam.state != kStateClosed) {
        // A session is open: report it, but leave that session as it is.
        cam.lastError = kErrLibrary;
        return kErrLibrary;
    }
    const bool serial = port >= kFirstSerialPort && port <= kLastSearchedPort;
    if (port != kPortSearch && port != kUsbPort && !serial) {
        LinkRecordError(kErrBadArgument);
        return -1;
    }
    if (port == kUsbPort) {
        cam.speedVerified = false;
        cam.speedIndex = kUsbSpeedIndex;
    }
    int found = kNoPort;
    // USB is tried before the serial ports, so a search that finds a USB camera never opens one of
    // those. The port is closed again at once, as this call only chooses it.
    if (port == kPortSearch || port == kUsbPort) {
        if (P().UsbOpen(kUsbPort, &cam.usb) == kUsbPort) {
            P().Close(kUsbPort);
            found = kUsbPort;
        }
    }
    if (found == kNoPort && port != kUsbPort) {
        const int firstPort = port == kPortSearch ? kFirstSerialPort : port;
        const int lastPort = port == kPortSearch ? kLastSearchedPort : port;
        for (int p = firstPort; p <= lastPort && found == kNoPort; ++p) {
            if (!OpenWithRetries(p)) continue;
            // A port named by the caller counts as found once it opens; whether a camera is there
            // shows when the session starts.
            if (port != kPortSearch) {
                found = p;
            } else {
                // A search only counts a port where a camera answers the wake-up.
                cam.port = p;
                P().SetFlow(p, kFlowNone);
                cam.failureCounter = 0;
                LinkDrainPort();
                // LinkWakeUp talks to Cam().port, which is why the candidate was stored there
                // before it had proved itself.
                if (LinkWakeUp() == kOk) found = p;
            }
            P().Close(p);
        }
    }
    cam.state = kStateClosed;
    // After a failed search this is kNoPort, and Cam_session_enabled refuses to open until a port
    // is chosen.
    cam.port = found;
    if (found == kNoPort) {
        LinkRecordError(kErrNoCamera);
        return -1;
    }
    LinkRecordError(kOk);
    return found;
}

int Cam_set_speed(int index) {
    if (index < kFirstSpeedIndex || index > kLastSpeedIndex) {
        Cam().speedIndex = 0;
        return LinkRecordError(kErrBadArgument);
    }
    Cam().speedIndex = index;
    Cam().speedVerified = false;
    return LinkRecordError(kOk);
}

int Cam_session_enabled(int enable) {
    CamLibraryState& cam = Cam();
    if (enable != 0 && enable != 1) return LinkRecordError(kErrBadArgument);
    if (cam.port == kNoPort) return LinkRecordError(kErrNoCamera);
    // The record starts over for every session; a USB open fills it again.
    cam.usb.vendor = kSessionUsbVendor;
    cam.usb.resetBeforeRead = 0;
    cam.usb.largeBlocks = 0;
    return enable == 1 ? OpenSession() : CloseSession();
}

int Cam_reset_dll(void) {
    CamLibraryState& cam = Cam();
    // ClosePort reads both portShut and the port number, so it has to run before they are reset.
    // Unlike CloseSession, this sends the camera nothing and ignores the result of the close.
    if (cam.state != kStateClosed) ClosePort();
    cam.portShut = false;
    cam.state = kStateClosed;
    cam.port = kNoPort;
    cam.speedIndex = 0;
    cam.lastError = kOk;
    cam.failureCounter = 0;
    cam.waitFlag = false;
    cam.sendSeq = 0;
    cam.expectSeq = 0;
    cam.callback = nullptr;
    cam.callbackUser = nullptr;
    return kOk;
}

int Cam_error(void) { return Cam().lastError; }

int Cam_get_state(void) {
    CamLibraryState& cam = Cam();
    if (cam.state == kStateBusy) {
        const uint64_t now = ActiveClock().NowMs();
        // Callers may ask as often as they like: the line is polled only when more than the
        // interval has passed, and the stored state is returned in between. A poll past the
        // action's deadline reconnects, so this call can take a while.
        if (now - cam.lastPollMs > static_cast<uint64_t>(kBusyPollIntervalMs)) {
            cam.lastPollMs = now;
            LinkPollBusy();
        }
    }
    return cam.state;
}

int Cam_ready(void) {
    // Past this line the state is not 4, so the readiness check inside LinkGetRegister cannot come
    // back into Cam_ready: the flag covers state 5. A failed read gives -1 and therefore counts as
    // not ready.
    if (LinkPollBusy()) return 0;
    gInReadyCheck = true;
    const int32_t value = LinkGetRegister(kRegReady, false);
    gInReadyCheck = false;
    return value == 1 ? 1 : 0;
}

int Cam_setup_callback(CamProgressCallback callback, void* user) {
    Cam().callback = callback;
    Cam().callbackUser = callback != nullptr ? user : nullptr;
    return kOk;
}

int Cam_push_comm_open(int port, int operation) {
    CamLibraryState& cam = Cam();
    switch (operation) {
    case 0:
        // Starts from a clean state and opens at the opening speed, with no wake-up and no speed
        // change; the session counts as ready as soon as the port is open.
        Cam_reset_dll();
        if (P().Open(port, kOpenBaud, kOpenByteSize, kQueueBytes, kQueueBytes) != port) {
            cam.state = kStateClosed;
            return LinkRecordError(kErrNoCamera);
        }
        cam.port = port;
        cam.portShut = false;
        cam.state = kStateReady;
        P().SetFlow(port, kFlowNone);
        LinkDrainPort();
        return LinkRecordError(kOk);
    case 1:
        // The state stays 1 and the port number is kept. portShut is set only if the close
        // succeeded, so a port that failed to close is still closed with the session.
        if (cam.state == kStateReady && !cam.portShut)
            cam.portShut = P().Close(cam.port) == kPortDone;
        return kOk;
    case 2: {
        if (cam.state != kStateReady || cam.portShut) return kOk;
        uint8_t byte = 0;
        // 0x15 unasked: the camera wants a connection.
        if (P().ReadTimed(cam.port, &byte, 1, kPushByteT) == 1 && byte == kCtlAwake)
            return kErrRefused;
        return kOk;
    }
    default:
        return LinkRecordError(kErrBadArgument);
    }
}

int Cam_get_com_handle(void) { return P().Handle(Cam().port); }

int Cam_setup_monitor(int /*value*/) { return kOk; }

int Cam_set_debug(int /*value*/) { return kOk; }

}  // extern "C"
