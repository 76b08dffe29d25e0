/*
 * Drives the camera through the Cam_ library, which serves one caller at a time. A typical
 * operation checks m_connected, takes the busy guard, selects a folder if one was given, calls the
 * library with retries, runs the library's code through Filter and records the result with Answer.
 * Filter is where a library code can end the connection, so m_connected may drop in the middle of
 * an operation. Functions ending in Locked expect the guard to be held already and must not take
 * it again. Callers number pictures from 0, the library from 1.
 */
#include "camera/QzXVelmoraCamera.h"

#include <strings.h>

#include <climits>
#include <cstring>
#include <new>

#include "camera/QzCameraConstants.h"
#include "camlib/Dravlink.h"
#include "core/base/QzAllocator.h"
#include "core/image/QzProgress.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXFile.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "resources/QzStringIds.h"

// An answer and whose code it is. Only the library's codes go through the
// error filter: the object's own 4 ("not for this model") must not look like
// a camera that went away.
struct QzXVelmoraCamera::Result {
    int code = 0;
    bool own = false;
    static Result Own(int code) { return {code, true}; }
    static Result Lib(int code) { return {code, false}; }
};

// The busy guard: taken with try-lock, so a second caller is answered 254 at
// once, and held for the whole operation.
class QzXVelmoraCamera::Guard
{
public:
    // The lock is tried once and never waited for; callers must test Held() before they touch the
    // library.
    explicit Guard(std::mutex& busy) : m_lock(busy, std::try_to_lock) {}
    bool Held() const { return m_lock.owns_lock(); }

private:
    std::unique_lock<std::mutex> m_lock;
};

// What the progress callback of one transfer needs.
struct QzXVelmoraCamera::Transfer {
    enum Kind { kPicture, kSound, kPictureAndSound, kUpload };
    Kind kind = kPicture;
    QzProgress* progress = nullptr;
    QzCameraHost* host = nullptr;
    int modelClass = 0;
    bool cancelled = false;  // the user cancelled where the camera needs a reconnect after it
    int picture = 0;
    // The buffers are borrowed: whoever fills them in also releases them, and they must stay valid
    // until RunTransfer returns.
    uint8_t* buffer1 = nullptr;
    uint32_t size1 = 0;
    uint8_t* buffer2 = nullptr;
    uint32_t size2 = 0;
};

namespace {

// One slot per thread, so a busy answer given to one thread does not overwrite what the other
// thread is about to read. The camera pointer lets LastAnswer tell whether the slot belongs to the
// object being asked; if not, it gives a default answer.
thread_local struct {
    const void* camera = nullptr;
    QzCameraAnswer answer;
} tCameraLastAnswer;

bool ReconnectsAfterCancel(int modelClass) {
    return modelClass == qzcam::kClassKeepsMinusOne || modelClass == qzcam::kClassReconnectOnCancel;
}

// The camera pads names with blanks.
std::string TrimmedName(const char* text) {
    // The text must end in a null character. Leading blanks stay, and a name of nothing but blanks
    // becomes empty.
    std::string s(text);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

}  // namespace

// The id starts empty because GetCameraId hands out this buffer even when its read fails.
QzXVelmoraCamera::QzXVelmoraCamera(QzCameraHost& host) : m_host(host) { m_cameraId[0] = '\0'; }

// The library is left alone at exit: the session ends with the process.
QzXVelmoraCamera::~QzXVelmoraCamera() = default;

int QzXVelmoraCamera::Answer(Result r) const {
    tCameraLastAnswer.camera = this;
    tCameraLastAnswer.answer = {r.code, r.own};
    return r.code;
}

QzCameraAnswer QzXVelmoraCamera::LastAnswer() const {
    return tCameraLastAnswer.camera == this ? tCameraLastAnswer.answer : QzCameraAnswer{};
}

// Settles a library code and its effect on the connection. A -1 only says that a get call failed,
// so the real code is fetched from Cam_error(), except for class 5, where -1 stays. With -1 and a
// Cam_error() of 12, for instance, the session is closed and the answer becomes the library's 12.
// The object's own codes pass untouched, since its 4, 6 and 7 would otherwise match the
// disconnecting list.
QzXVelmoraCamera::Result QzXVelmoraCamera::Filter(Result r) {
    if (r.own) return r;
    int code = r.code;
    if (code == qzcam::kLibFailed && m_modelClass != qzcam::kClassKeepsMinusOne) code = Cam_error();
    for (int gone : qzcam::kDisconnectingCodes) {
        if (code == gone) {
            Disconnect();
            break;
        }
    }
    return Result::Lib(code);
}

// The flag drops before the library is called, so the object counts as disconnected whatever
// ending the session answers.
void QzXVelmoraCamera::Disconnect() {
    m_connected = 0;
    EnableSession(0);
}

// Calls at least once and repeats only on 254; any other code ends the loop. The number of tries
// counts all calls, and 0 means no limit. With wait set, a pause of 100 ms follows every failed
// call, the last one included: four busy answers with tries at 4 cost four calls and 400 ms.
template <typename Call>
int QzXVelmoraCamera::RetryWhileBusy(int tries, bool wait, Call call) {
    int rc = 0;
    for (int n = 1;; ++n) {
        rc = call();
        if (rc != qzcam::kOk && wait) m_host.SleepMs(qzcam::kWaitAfterFailedCall);
        if (rc != qzcam::kLibBusy || (tries > 0 && n >= tries)) break;
    }
    return rc;
}

// Repeats a settings call while the library is busy and the camera stays connected, without a
// limit on the tries. Filter has to run inside the loop: a getter wrapped in ReadCameraValue
// reports -1, and only Filter turns that into the 254 that asks for another round. For class 5 the
// -1 stays, so such a getter is not repeated.
template <typename Call>
QzXVelmoraCamera::Result QzXVelmoraCamera::Settings(Call call) {
    Result r;
    do {
        r = Result::Lib(call());
        if (r.code != qzcam::kOk) m_host.SleepMs(qzcam::kWaitAfterFailedCall);
        r = Filter(r);
    } while (m_connected && (r.code == qzcam::kLibBusy || r.code == qzcam::kLibNoAnswer));
    if (m_connected) r = Filter(r);
    return r;
}

// ---- connection ----------------------------------------------------------------

int QzXVelmoraCamera::Connect() {
    // No check of m_connected here: connecting again while connected is allowed, and OpenSession
    // then ends the running session first.
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    return Answer(ConnectLocked());
}

int QzXVelmoraCamera::Reconnect() {
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    return Answer(ReconnectLocked());
}

QzXVelmoraCamera::Result QzXVelmoraCamera::ReconnectLocked() {
    // Clearing the flag makes OpenSession treat this as a first connect: it detects the model
    // again, sets the flag itself and checks the clock.
    m_connected = 0;
    m_host.SleepMs(qzcam::kWaitBeforeReconnect);
    return ConnectLocked();
}

// Reads port and speed from the host afresh at each connect. A fixed speed gets one attempt.
// Automatic speed first opens at 2, which finds the port and identifies the camera, then works
// down from 5 until a speed succeeds. If 5 fails and 4 works, 4 is written to the configuration,
// and the next connect takes the fixed branch.
QzXVelmoraCamera::Result QzXVelmoraCamera::ConnectLocked() {
    m_port = m_host.GetComPort();
    m_speed = m_host.GetBaudRate();
    // A failed name read before this connect no longer counts; names may be asked for again.
    m_namesUnsupported = 0;
    // The serial ports' devices as the configuration maps them now.
    for (int port = qzcam::kPortFirstSerial; port <= qzcam::kPortLastMapped; ++port)
        if (const std::optional<std::string> path = m_host.GetSerialPortPath(port))
            DravlinkSetSerialPortPath(port, path->c_str());
    const bool automatic = m_speed == qzcam::kSpeedAutomatic;
    int chosen = m_speed;
    if (!automatic) {
        const Result r = OpenSession(m_port, m_speed);
        if (r.code != qzcam::kOk) return r;
    } else {
        // This first session may replace m_port with the port it found, so the attempts below go
        // straight to that port instead of searching again.
        Result r = OpenSession(m_port, qzcam::kSpeedFirstTry);
        if (r.code != qzcam::kOk) return r;
        chosen = 0;
        for (int speed : qzcam::kSpeedFallback) {
            r = OpenSession(m_port, speed);
            if (r.code == qzcam::kOk) {
                chosen = speed;
                break;
            }
        }
        // No speed worked; the answer is that of the last one tried, speed 1.
        if (chosen == 0) return r;
    }
    m_connected = 1;
    if (automatic) {
        // Later connects use the speed that worked as a fixed one.
        m_speed = chosen;
        m_host.SetBaudRate(chosen);
    }
    return Result::Own(qzcam::kOk);
}

QzXVelmoraCamera::Result QzXVelmoraCamera::EnableSession(int enable) {
    const int rc = RetryWhileBusy(0, false, [&] { return Cam_session_enabled(enable); });
    // Ending a session must not go through Filter: Filter calls Disconnect, which calls this
    // function, and a disconnecting code would send the three round in a circle.
    if (enable == 0) return Result::Lib(rc);
    return Filter(Result::Lib(rc));
}

// Brings up one session in a fixed order: reset the library, wait, set speed and port, enable the
// session, then check model, maker, battery and memory card. It also runs while already connected,
// when ConnectLocked tries further speeds; model detection and the clock check are then skipped.
QzXVelmoraCamera::Result QzXVelmoraCamera::OpenSession(int port, int speed) {
    // A running session is ended before the library under it is reset.
    if (m_connected) EnableSession(0);

    // Start the library afresh.
    m_namesUnsupported = 0;
    Result r = Filter(Result::Lib(Cam_reset_dll()));
    if (r.code != qzcam::kOk) return r;

    // The wait depends on the speed first and the connection second. Automatic connecting from a
    // disconnected state waits 1000 ms for the first session at speed 2, then 5000 ms for speed 5;
    // a later try at speed 3 waits 2000 ms if the camera still counts as connected.
    if (speed >= qzcam::kSpeedLongWait) {
        m_host.SleepMs(qzcam::kWaitBeforeFastSession);
    } else {
        m_host.SleepMs(m_connected ? qzcam::kWaitBeforeSessionConnected
                                   : qzcam::kWaitBeforeSessionFirst);
    }

    // Codes 1 to 6 are the library's indexes as they stand. -1 becomes 2, and anything else, such
    // as 0 or 7, becomes 6.
    int index = speed;
    if (speed < 1 || speed > qzcam::kSpeedHighest)
        index = speed == -1 ? qzcam::kSpeedForMinusOne : qzcam::kSpeedForOther;
    int rc = Cam_set_speed(index);
    if (rc != qzcam::kOk) return Result::Lib(rc);

    int libraryPort = port;
    if (port == qzcam::kPortAutomatic) libraryPort = qzcam::kLibPortSearch;
    if (port == qzcam::kPortUsb) libraryPort = qzcam::kLibPortUsb;
    // The return value is the port that was found, so success has to be read from Cam_error()
    // before any other library call.
    const int found = Cam_set_port(libraryPort);
    rc = Cam_error();
    if (rc != qzcam::kOk) return Result::Lib(rc);
    // A search result is translated back to a configuration code and saved, so that the next
    // connect need not search: 3 stays 3, and 160 becomes 7 for USB. A port with no configuration
    // code gives 0, which leaves the setting on automatic.
    if (port == qzcam::kPortAutomatic) {
        int code = 0;
        if (found >= 1 && found <= qzcam::kPortLastSerial) code = found;
        if (found == qzcam::kLibPortUsb) code = qzcam::kPortUsb;
        m_port = code;
        m_host.SetComPort(code);
    }

    r = EnableSession(1);
    if (r.code != qzcam::kOk) return r;

    // The class must be known before the maker check, which lets class 6 through when its maker
    // text cannot be read.
    DetectModelClass();
    r = CheckMaker();
    if (r.code != qzcam::kOk) return r;
    r = CheckBattery();
    if (r.code != qzcam::kOk) return r;

    CamMemoryInfo memory{};
    rc = RetryWhileBusy(0, false, [&] { return Cam_get_memory_info(&memory); });
    if (rc != qzcam::kOk) return Filter(Result::Lib(rc));
    // The read worked but there is no card. The session is closed again, so a refused camera is
    // not left half connected; the maker and battery checks do the same.
    if (memory.status == qzcam::kMemoryNoCard) {
        m_connected = 0;
        EnableSession(0);
        return Result::Own(qzcam::kNoMemoryCard);
    }

    if (m_connected) return Result::Own(qzcam::kOk);  // a connect within a connect
    // Must be set before the clock check: the time is read through Settings, which repeats a busy
    // call only while the camera counts as connected.
    m_connected = 1;
    return CheckClock();
}

// Matches the start of the camera's type text against the model table, so a text such as "VDC-30X"
// gives class 3. A failed read or an unknown text leaves m_modelClass as it was and does not stop
// the connect.
void QzXVelmoraCamera::DetectModelClass() {
    if (m_connected) return;
    char type[CAM_TYPE_BUFFER] = {};
    if (Cam_get_cam_type(type) != qzcam::kOk) return;
    for (const qzcam::ModelCode& model : qzcam::kModelCodes) {
        if (std::strncmp(type, model.code, std::strlen(model.code)) == 0) {
            m_modelClass = model.modelClass;
            return;
        }
    }
}

// Accepts a camera whose maker text begins with the prefix; what follows the prefix does not
// matter. An empty answer (15) passes for every class, and any failed read passes for class 6. A
// text with another beginning ends the session with the object's own 253.
QzXVelmoraCamera::Result QzXVelmoraCamera::CheckMaker() {
    char maker[CAM_TEXT_BUFFER] = {};
    const int rc = RetryWhileBusy(0, false, [&] { return Cam_get_maker(maker); });
    if (rc == qzcam::kOk) {
        if (std::strncmp(maker, qzcam::kMakerPrefix, qzcam::kMakerPrefixLength) == 0)
            return Result::Own(qzcam::kOk);
        m_connected = 0;
        EnableSession(0);
        return Result::Own(qzcam::kNotMakersCamera);
    }
    if (m_modelClass == qzcam::kClassMakerReadFails || rc == qzcam::kLibEmptyAnswer)
        return Result::Own(qzcam::kOk);
    return Result::Lib(rc);
}

QzXVelmoraCamera::Result QzXVelmoraCamera::CheckBattery() {
    const int status = Cam_get_battery_status();
    // Only 1 to 5 refuse the camera. Any other value, a negative one included, lets the connect go
    // on.
    if (status >= qzcam::kBatteryLowFirst && status <= qzcam::kBatteryLowLast) {
        m_connected = 0;
        EnableSession(0);
        return Result::Own(qzcam::kBatteryLow);
    }
    return Result::Own(qzcam::kOk);
}

// A camera clock a day or more off the PC's is set to the PC's local time.
QzXVelmoraCamera::Result QzXVelmoraCamera::CheckClock() {
    int64_t camera = 0;
    // A clock that cannot be read does not fail the connect.
    if (GetTimeLocked(camera).code != qzcam::kOk) return Result::Own(qzcam::kOk);
    const int64_t now = m_host.NowUtc();
    const int64_t offset = m_host.UtcOffset(now);
    // The camera keeps local time, so the zone offset comes off before comparing. With an offset
    // of 3600 and now at 1000000, a camera at 1003600 is exact. One at 917200 is 86400 seconds
    // off, which just reaches the limit, and is set to 1003600.
    const int64_t cameraUtc = camera - offset;
    const int64_t difference = cameraUtc > now ? cameraUtc - now : now - cameraUtc;
    if (difference >= qzcam::kClockTolerance) {
        // The busy guard is held while the message shows, so the host's handler must not call back
        // into this camera's guarded operations.
        m_host.ShowMessage(kIdsCameraClockReset);
        SetTimeLocked(now + offset);
    }
    return Result::Own(qzcam::kOk);
}

// Asks for the camera type merely to see whether an answer comes. The caller's buffer must hold
// CAM_TYPE_BUFFER characters. A disconnecting code also marks the camera as gone.
int QzXVelmoraCamera::CheckAlive(char* buffer) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    const int rc =
        RetryWhileBusy(qzcam::kTriesLong, false, [&] { return Cam_get_cam_type(buffer); });
    return Answer(Filter(Result::Lib(rc)));
}

// Decided from the model class alone, without asking the camera or needing a connection: classes
// 3, 4, 6 to 11 and 13 can upload.
int QzXVelmoraCamera::CanUpload() const {
    const int c = m_modelClass;
    return c >= qzcam::kClassFileNames && c != qzcam::kClassKeepsMinusOne &&
           c != qzcam::kClassNoUpload;
}

// 0 is also the result when the camera is disconnected, busy or fails to answer, so it does not
// prove that an upload is possible. No answer is recorded for LastAnswer.
int QzXVelmoraCamera::IsMemoryStatusBlocking() {
    if (!m_connected) return 0;
    Guard guard(m_busy);
    if (!guard.Held()) return 0;
    CamMemoryInfo memory{};
    const int rc =
        RetryWhileBusy(qzcam::kTriesLong, false, [&] { return Cam_get_memory_info(&memory); });
    const Result r = Filter(Result::Lib(rc));
    return r.code == qzcam::kOk && memory.status == qzcam::kMemoryBlocksUpload;
}

int QzXVelmoraCamera::CanSetLcdBrightness() {
    const int c = m_modelClass;
    // The class decides first, to spare unsuited models the query; the rest must also report the
    // function in the second flag word.
    if (!m_connected || c < qzcam::kClassFileNames || c == qzcam::kClassKeepsMinusOne) return 0;
    Guard guard(m_busy);
    if (!guard.Held()) return 0;
    CamWords8 flags{};
    const int rc = RetryWhileBusy(0, false, [&] { return Cam_get_function_available(&flags); });
    return rc == qzcam::kOk && flags.value[1] != 0;
}

// ---- pictures ------------------------------------------------------------------

QzXVelmoraCamera::Result QzXVelmoraCamera::SelectIfGiven(const char* folder) {
    // Success without any call to the library: with no folder given, or on a model without
    // folders, the operation works on whatever the camera has selected now.
    if (folder == nullptr || !HasFolders()) return Result::Own(qzcam::kOk);
    return SelectFolderLocked(folder);
}

// The count comes as the return value and its error separately, so both are fetched inside the
// retried call and always belong together. Up to 101 calls with 100 ms pauses can take about ten
// seconds. On failure count stays untouched, and the -1 makes Filter look up the real code.
QzXVelmoraCamera::Result QzXVelmoraCamera::ReadPictureCount(int& count) {
    int value = 0;
    const int rc = RetryWhileBusy(qzcam::kTriesLong, true, [&] {
        value = Cam_get_picture_count();
        return Cam_error();
    });
    if (rc != qzcam::kOk) return Filter(Result::Lib(qzcam::kLibFailed));
    count = value;
    return Result::Lib(qzcam::kOk);
}

int QzXVelmoraCamera::GetPictureCount(int16_t& count) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    int n = 0;
    const Result r = ReadPictureCount(n);
    if (r.code == qzcam::kOk) count = static_cast<int16_t>(n);
    return Answer(r);
}

// Expects the library's numbering from 1. Picture and sound sizes share this path, with at most
// three calls and no pauses between them.
QzXVelmoraCamera::Result QzXVelmoraCamera::ReadSize(bool sound, int picture, int& size) {
    int value = 0;
    const int rc = RetryWhileBusy(qzcam::kTriesSize, false, [&] {
        value = sound ? Cam_get_audio_size(picture) : Cam_get_picture_size(picture);
        return Cam_error();
    });
    if (rc != qzcam::kOk || value < 0) return Filter(Result::Lib(qzcam::kLibFailed));
    size = value;
    return Result::Lib(qzcam::kOk);
}

// The library calls this during a transfer; 1 lets it go on and 0 stops it. Without a progress
// object a transfer cannot be cancelled. The cancelled mark is set only for the classes that need
// a reconnect, so for the others a cancel is simply the library's 19.
int QzXVelmoraCamera::TransferCallback(void* user, int /*reserved*/, int percent) {
    auto* t = static_cast<Transfer*>(user);
    if (t == nullptr || t->progress == nullptr) return 1;
    t->progress->SetPos(percent);
    if (!t->progress->IsCancelled()) return 1;
    if (ReconnectsAfterCancel(t->modelClass)) {
        t->cancelled = true;
        t->host->ShowWaitCursor();
    }
    return 0;  // the library stops with 19
}

QzXVelmoraCamera::Result QzXVelmoraCamera::RunTransfer(Transfer& t) {
    t.host = &m_host;
    t.cancelled = false;
    // An upload gets class 0, so cancelling one never starts the reconnect below.
    t.modelClass = t.kind == Transfer::kUpload ? 0 : static_cast<int>(m_modelClass);
    // The library now holds the address of t. It must be taken back before this function returns,
    // because t lives on the caller's stack.
    Cam_setup_callback(&QzXVelmoraCamera::TransferCallback, &t);
    Result r;
    for (int calls = 1;; ++calls) {
        int rc = qzcam::kOk;
        switch (t.kind) {
        case Transfer::kPicture:
            rc = Cam_get_picture_buffer(t.buffer1, t.size1, t.picture);
            break;
        case Transfer::kSound:
            rc = Cam_get_audio_buffer(t.buffer1, t.size1, t.picture);
            break;
        case Transfer::kPictureAndSound:
            rc = Cam_get_picture_audio_buffer(t.buffer1, t.size1, t.buffer2, t.size2, t.picture);
            break;
        case Transfer::kUpload:
            // An upload takes two steps: the data is handed to the library, then written to the
            // camera. A send failure (8) becomes 12 before Filter sees it, and since 12 is a
            // disconnecting code the camera then counts as gone.
            rc = Cam_load_picture_data(t.buffer1, static_cast<int>(t.size1));
            if (rc == qzcam::kOk && Cam_error() == qzcam::kOk) rc = Cam_write_loaded_data();
            if (rc == qzcam::kLibSendFailed) rc = qzcam::kUploadNotAcknowledged;
            break;
        }
        r = Filter(Result::Lib(rc));
        // An upload is never repeated here, whatever its answer.
        if (t.kind == Transfer::kUpload || r.code != qzcam::kLibNoValidAnswer || !m_connected ||
            calls >= qzcam::kTriesTransfer)
            break;
    }
    Cam_setup_callback(nullptr, nullptr);
    if (t.cancelled) {
        // These cameras leave the session unusable after a cancelled transfer.
        // The answer stays the cancel: the buffer holds only part of the data.
        for (int tries = 0; tries < qzcam::kReconnectTries; ++tries) {
            if (ReconnectLocked().code == qzcam::kOk) break;
        }
        m_host.ShowWaitCursor();
        r = Result::Lib(qzcam::kLibCancelled);
    }
    return r;
}

// Shared by the picture, sound and combined downloads. It selects the folder, asks the sizes, gets
// memory of exactly those sizes, runs the transfer and wraps the blocks in memory files. The
// outputs are written only after everything has worked, so a failure hands out nothing. With a
// reuse file, the picture output is that same file, which the caller already owns.
QzXVelmoraCamera::Result QzXVelmoraCamera::Download(int kind, const char* folder,
                                                    QzXMemoryFile** out1, QzXMemoryFile** out2,
                                                    int index, QzProgress* progress,
                                                    QzXMemoryFile* reuse) {
    Result r = SelectIfGiven(folder);
    if (r.code != qzcam::kOk) return r;
    Transfer t;
    t.kind = static_cast<Transfer::Kind>(kind);
    t.progress = progress;
    t.picture = index + 1;
    int size1 = 0;
    int size2 = 0;
    r = ReadSize(kind == Transfer::kSound, t.picture, size1);
    if (r.code != qzcam::kOk) return r;
    if (kind == Transfer::kPictureAndSound) {
        r = ReadSize(true, t.picture, size2);
        if (r.code != qzcam::kOk) return r;
    }
    t.size1 = static_cast<uint32_t>(size1);
    t.size2 = static_cast<uint32_t>(size2);
    // The caller's file of its download before lends its block to the
    // picture: a run of downloads then reads every picture into the same
    // memory, not into fresh pages each time.
    QzXMemoryFile* const reuse1 = kind == Transfer::kSound ? nullptr : reuse;
    QzXMemoryFile* const reuse2 = nullptr;
    // A block comes either from the lent file or from the allocator; the names reuse1 and reuse2
    // later decide who gives it back.
    const auto take = [](QzXMemoryFile* reuse, uint32_t size) {
        return reuse ? reuse->Reuse(size) : static_cast<uint8_t*>(QzAllocate(size));
    };
    // Releases only what was allocated here. A lent block stays with the caller's file, though
    // after a failed transfer it may hold part of the new picture.
    const auto drop = [&] {
        if (!reuse1) QzRelease(t.buffer1);
        if (!reuse2) QzRelease(t.buffer2);
    };
    t.buffer1 = take(reuse1, t.size1);
    t.buffer2 = kind == Transfer::kPictureAndSound ? take(reuse2, t.size2) : nullptr;
    if (t.buffer1 == nullptr || (kind == Transfer::kPictureAndSound && t.buffer2 == nullptr)) {
        drop();
        return Result::Own(qzcam::kOutOfMemory);
    }
    r = RunTransfer(t);
    if (r.code != qzcam::kOk) {
        drop();
        return r;
    }
    // The new file takes over the block, so from here on deleting the file also gives back its
    // buffer.
    auto* file1 = reuse1 ? reuse1 : new (std::nothrow) QzXMemoryFile(t.buffer1, t.size1);
    if (file1 == nullptr) {
        drop();
        return Result::Own(qzcam::kOutOfMemory);
    }
    if (kind == Transfer::kPictureAndSound) {
        auto* file2 = reuse2 ? reuse2 : new (std::nothrow) QzXMemoryFile(t.buffer2, t.size2);
        if (file2 == nullptr) {
            // The first file already owns buffer1 and takes it along; calling drop() here would
            // release that block twice. buffer2 has no owner yet and is released by hand.
            if (!reuse1) delete file1;
            QzRelease(t.buffer2);
            return Result::Own(qzcam::kOutOfMemory);
        }
        *out2 = file2;
    }
    *out1 = file1;
    return r;
}

int QzXVelmoraCamera::GetPictureIn(const char* folder, QzXMemoryFile*& out, int index,
                                   QzProgress* progress, QzXMemoryFile* reuse) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    // Connection and guard are settled here, because Download itself checks neither.
    return Answer(Download(Transfer::kPicture, folder, &out, nullptr, index, progress, reuse));
}

int QzXVelmoraCamera::GetPictureWithSoundIn(const char* folder, QzXMemoryFile*& picture,
                                            QzXMemoryFile*& sound, int index, QzProgress* progress,
                                            QzXMemoryFile* reuse) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    // The reuse file serves the picture only; the sound always gets a new block.
    return Answer(
        Download(Transfer::kPictureAndSound, folder, &picture, &sound, index, progress, reuse));
}

int QzXVelmoraCamera::GetSoundIn(const char* folder, QzXMemoryFile*& out, int index,
                                 QzProgress* progress) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    return Answer(Download(Transfer::kSound, folder, &out, nullptr, index, progress));
}

int QzXVelmoraCamera::HasSoundIn(const char* folder, int index) {
    // Models below class 13 are answered without asking the camera. 0 also stands for
    // disconnected, busy or a failed folder selection.
    if (m_modelClass < qzcam::kClassSound || !m_connected) return 0;
    Guard guard(m_busy);
    if (!guard.Held()) return 0;
    if (SelectIfGiven(folder).code != qzcam::kOk) return 0;
    int size = 0;
    return ReadSize(true, index + 1, size).code == qzcam::kOk && size != 0;
}

// Returns the mode itself, not a code: -1 means the read failed, while 0 can be a mode as well as
// a disconnected or busy camera. LastAnswer is not updated.
int QzXVelmoraCamera::GetAudioMode() {
    if (!m_connected) return 0;
    Guard guard(m_busy);
    if (!guard.Held()) return 0;
    int mode = 0;
    const int rc = RetryWhileBusy(qzcam::kTriesAudio, true, [&] {
        mode = Cam_get_audio();
        return Cam_error();
    });
    if (rc != qzcam::kOk) {
        // Called for its effect alone: the result is dropped, but a disconnecting code still
        // closes the session.
        Filter(Result::Lib(qzcam::kLibFailed));
        return -1;
    }
    return mode;
}

int QzXVelmoraCamera::SetAudioMode(int mode) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    const int rc = RetryWhileBusy(qzcam::kTriesAudio, true, [&] { return Cam_set_audio(mode); });
    return Answer(Filter(Result::Lib(rc)));
}

// Downloads into a plain block first, then copies that into a memory file, so the caller gets a
// file only when the whole thumbnail has been stored. The block is released on every path after
// its allocation.
int QzXVelmoraCamera::GetThumbnailIn(const char* folder, QzXMemoryFile*& out, int index) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    Result r = SelectIfGiven(folder);
    if (r.code != qzcam::kOk) return Answer(r);
    if (!Cam_ready()) {
        // Still busy with an action when the library itself has nothing to
        // report: the caller tries again later, as after any busy answer.
        const int rc = Cam_error();
        if (rc == qzcam::kOk) return Answer(Result::Own(qzcam::kBusy));
        return Answer(Filter(Result::Lib(rc)));
    }
    const int picture = index + 1;
    int size = 0;
    // Each round refreshes size along with its error code; busy answers are repeated without
    // limit.
    const int sizeRc = RetryWhileBusy(0, false, [&] {
        size = Cam_get_thumbnail_size(picture);
        return Cam_error();
    });
    if (sizeRc != qzcam::kOk || size < 0) return Answer(Filter(Result::Lib(qzcam::kLibFailed)));
    CamPictureInfo info{};
    Cam_get_picture_info(picture, &info);
    auto* block = static_cast<uint8_t*>(QzAllocate(static_cast<size_t>(size)));
    if (block == nullptr) return Answer(Result::Own(qzcam::kOutOfMemory));
    const int rc = RetryWhileBusy(qzcam::kTriesLong, false, [&] {
        return Cam_get_thumbnail_buffer(block, static_cast<uint32_t>(size), picture);
    });
    r = Filter(Result::Lib(rc));
    if (r.code == qzcam::kOk) {
        auto* file = new (std::nothrow) QzXMemoryFile();
        // One branch covers both a failed allocation and a failed open, as deleting a null pointer
        // does nothing.
        if (file == nullptr || !file->Open(QzFile::kModeFillMemory)) {
            delete file;
            r = Result::Own(qzcam::kOutOfMemory);
        } else if (file->Write(block, static_cast<size_t>(size)) != size) {
            delete file;
            r = Result::Own(qzcam::kThumbnailNotStored);
        } else {
            file->Close(0);
            out = file;
        }
    }
    QzRelease(block);
    return Answer(r);
}

QzXVelmoraCamera::Result QzXVelmoraCamera::ReadFileName(int picture, std::string& out) {
    char name[CAM_FILE_NAME_BUFFER] = {};
    const int rc = RetryWhileBusy(qzcam::kTriesLong, false,
                                  [&] { return Cam_get_picture_file_name(name, picture); });
    if (rc != qzcam::kOk) {
        // Any failure, including a camera still busy after 101 calls, turns names off until the
        // next connect. GetPictureFileNameIn then answers 255 without asking, and ErasePictureIn
        // goes ahead without comparing names.
        m_namesUnsupported = 1;
        if (m_modelClass == qzcam::kClassKeepsMinusOne)
            m_host.SleepMs(qzcam::kWaitAfterNameFailure);
        return Filter(Result::Lib(rc));
    }
    out = TrimmedName(name);
    return Result::Lib(qzcam::kOk);
}

int QzXVelmoraCamera::GetPictureFileNameIn(const char* folder, int index, std::string& out) {
    // Tested before the connection, so a camera without names answers 255 even when it is
    // disconnected.
    if (m_modelClass < qzcam::kClassFileNames || m_namesUnsupported)
        return Answer(Result::Own(qzcam::kNamesUnsupported));
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    const Result r = SelectIfGiven(folder);
    if (r.code != qzcam::kOk) return Answer(r);
    return Answer(ReadFileName(index + 1, out));
}

// With an expected name, the picture at the index is erased only if its name matches, ignoring
// case; otherwise the answer is 249. Reading the name and erasing happen under one guard, so no
// other operation of this object can come between them. The comparison is skipped for a null name,
// for classes below 3 and once names are turned off.
int QzXVelmoraCamera::ErasePictureIn(const char* folder, int index, const char* expectedName) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    Result r = SelectIfGiven(folder);
    if (r.code != qzcam::kOk) return Answer(r);
    if (expectedName != nullptr && m_modelClass >= qzcam::kClassFileNames && !m_namesUnsupported) {
        std::string name;
        r = ReadFileName(index + 1, name);
        // If the name cannot be read, nothing is erased.
        if (r.code != qzcam::kOk) return Answer(r);
        if (strcasecmp(name.c_str(), expectedName) != 0)
            return Answer(Result::Own(qzcam::kPictureChanged));
    }
    // Sent once: a busy answer goes back to the caller instead of being repeated.
    return Answer(Filter(Result::Lib(Cam_erase_select(index + 1))));
}

int QzXVelmoraCamera::ProtectPictureIn(const char* folder, int index, int protect) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    const Result r = SelectIfGiven(folder);
    if (r.code != qzcam::kOk) return Answer(r);
    // Any nonzero value protects; the library is given exactly 1 or 0, ahead of the picture
    // number.
    return Answer(Filter(Result::Lib(Cam_protect_picture(protect ? 1 : 0, index + 1))));
}

// Reads the whole file into memory before anything is sent, so a file that cannot be read never
// starts a transfer. The caller keeps the file; it is opened and closed here.
int QzXVelmoraCamera::UploadPicture(QzXFile& file, QzProgress* progress) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    // The free-memory query goes under the guard as well: the library serves
    // one caller at a time.
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    const uint64_t size = file.GetSize();
    const auto freeBytes = static_cast<uint32_t>(Cam_get_free_mem());
    // A file of 1000 bytes needs 1500 free; with 1499 the answer is the object's 5.
    if (freeBytes < qzcam::UploadRoomNeeded(size))
        return Answer(Result::Own(qzcam::kNoRoomForUpload));

    auto* block = static_cast<uint8_t*>(QzAllocate(static_cast<size_t>(size)));
    if (block == nullptr) return Answer(Result::Own(qzcam::kOutOfMemory));
    bool read = false;
    if (file.Open(QzFile::kModeRead)) {
        // A short read counts as unreadable, because the size was taken before the file was opened
        // and the buffer would be only partly filled.
        read = file.Read(block, static_cast<size_t>(size)) == static_cast<int64_t>(size);
        file.Close(0);
    }
    if (!read) {
        QzRelease(block);
        // The cause goes into the last-error word as well, which the caller fetches, and thereby
        // clears, with GetLastError.
        SetLastError(qzcam::kUploadReadLastError);
        return Answer(Result::Own(qzcam::kUploadUnreadable));
    }
    Transfer t;
    t.kind = Transfer::kUpload;
    t.progress = progress;
    t.buffer1 = block;
    t.size1 = static_cast<uint32_t>(size);
    const Result r = RunTransfer(t);
    QzRelease(block);
    return Answer(r);
}

int QzXVelmoraCamera::GetCameraId(std::string& out) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    char id[CAM_TEXT_BUFFER] = {};
    const int rc = RetryWhileBusy(0, false, [&] { return Cam_get_id(id); });
    if (rc == qzcam::kOk) {
        // strncpy leaves no end mark when the text fills the buffer, so the last byte is set by
        // hand.
        std::strncpy(m_cameraId, id, sizeof m_cameraId - 1);
        m_cameraId[sizeof m_cameraId - 1] = '\0';
    }
    // After a failed read this is the last id read or set through this object, or empty if there
    // was none; the code still reports the failure.
    out = m_cameraId;
    return Answer(Filter(Result::Lib(rc)));
}

int QzXVelmoraCamera::SetCameraId(const char* text) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    const char* given = text != nullptr ? text : "";
    // Filter runs only to notice a lost camera. The answer below is 0 whatever the library said,
    // and the text is kept as the id that GetCameraId falls back on.
    Filter(Result::Lib(RetryWhileBusy(0, false, [&] { return Cam_set_id(given); })));
    std::strncpy(m_cameraId, given, sizeof m_cameraId - 1);
    m_cameraId[sizeof m_cameraId - 1] = '\0';
    return Answer(Result::Own(qzcam::kOk));
}

// ---- settings ------------------------------------------------------------------

namespace {

// A get export's answer as a code: its value is kept when the read worked.
template <typename Get, typename Out>
int ReadCameraValue(Get get, Out& out) {
    // The value alone cannot show a failure, so Cam_error() is asked right after it, with no
    // library call between. A failure leaves out untouched and returns -1, for which Filter then
    // finds the real code.
    const auto value = get();
    if (Cam_error() != 0) return -1;
    out = static_cast<Out>(value);
    return 0;
}

}  // namespace

// A macro rather than a function because the guard must live in the operation's own scope and hold
// the lock until it returns. It declares a variable and may return, so it belongs once at the top
// of a function that returns an int code.
#define QZ_CAMERA_OPERATION_START()                                     \
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected)); \
    Guard guard(m_busy);                                                \
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy))

// Used after the start macro, so a disconnected camera answers 6 before its class is considered.
#define QZ_CAMERA_NEEDS_CLASS(minimum) \
    if (m_modelClass < (minimum)) return Answer(Result::Own(qzcam::kNotForThisModel))

int QzXVelmoraCamera::GetLcdBrightness(int16_t& out) {
    QZ_CAMERA_OPERATION_START();
    Result r;
    // Repeats while busy, without a pause. Unlike the getters that go through Settings, it passes
    // the code from Cam_error() directly, so class 5 also gets the real code here and is retried.
    do {
        int value = 0;
        const int rc = ReadCameraValue([] { return Cam_get_lcd_brightness(); }, value);
        r = Filter(Result::Lib(rc == 0 ? 0 : Cam_error()));
        if (r.code == qzcam::kOk) out = static_cast<int16_t>(value);
    } while (r.code == qzcam::kLibBusy && m_connected);
    return Answer(r);
}

int QzXVelmoraCamera::SetLcdBrightness(int value) {
    QZ_CAMERA_OPERATION_START();
    // The model is not checked here; callers ask CanSetLcdBrightness first.
    return Answer(Settings([&] { return Cam_set_lcd_brightness(value); }));
}

int QzXVelmoraCamera::GetLcdDateFormat(int& out) {
    QZ_CAMERA_OPERATION_START();
    QZ_CAMERA_NEEDS_CLASS(qzcam::kClassLcdSettings);
    const int rc = RetryWhileBusy(
        0, false, [&] { return ReadCameraValue([] { return Cam_get_lcd_date_format(); }, out); });
    return Answer(Filter(Result::Lib(rc)));
}

int QzXVelmoraCamera::SetLcdDateFormat(int value) {
    QZ_CAMERA_OPERATION_START();
    QZ_CAMERA_NEEDS_CLASS(qzcam::kClassLcdSettings);
    return Answer(Settings([&] { return Cam_set_lcd_date_format(value); }));
}

int QzXVelmoraCamera::GetPowerDownTimes(QzCameraPowerDown& out) {
    QZ_CAMERA_OPERATION_START();
    // The library's pair is register 23 first, register 24 second.
    return Answer(Settings([&] { return Cam_get_pwr_down(&out.register23, &out.register24); }));
}

int QzXVelmoraCamera::SetPowerDownTimes(const QzCameraPowerDown& value) {
    QZ_CAMERA_OPERATION_START();
    return Answer(Settings([&] { return Cam_set_pwr_down(value.register23, value.register24); }));
}

int QzXVelmoraCamera::GetLcdPowerDown(int& out) {
    QZ_CAMERA_OPERATION_START();
    QZ_CAMERA_NEEDS_CLASS(qzcam::kClassLcdSettings);
    return Answer(
        Settings([&] { return ReadCameraValue([] { return Cam_get_lcd_power_down(); }, out); }));
}

int QzXVelmoraCamera::SetLcdPowerDown(int value) {
    QZ_CAMERA_OPERATION_START();
    QZ_CAMERA_NEEDS_CLASS(qzcam::kClassLcdSettings);
    return Answer(Settings([&] { return Cam_set_lcd_power_down(value); }));
}

int QzXVelmoraCamera::GetCompression(int& out) {
    QZ_CAMERA_OPERATION_START();
    Settings([&] { return ReadCameraValue([] { return Cam_get_compression(); }, out); });
    // The answer reflects only the connection: a read that failed without losing the camera still
    // gives 0 and leaves out as the caller set it.
    return Answer(Result::Own(m_connected ? qzcam::kOk : qzcam::kNotConnected));
}

int QzXVelmoraCamera::SetCompression(int value) {
    QZ_CAMERA_OPERATION_START();
    return Answer(Settings([&] { return Cam_set_compression(value); }));
}

// Gives the camera's own clock in seconds, which CheckClock treats as local time. out changes only
// after a successful read.
QzXVelmoraCamera::Result QzXVelmoraCamera::GetTimeLocked(int64_t& out) {
    return Settings([&] {
        uint32_t value = 0;
        const int rc = ReadCameraValue([] { return Cam_get_time_value(); }, value);
        if (rc == 0) out = value;
        return rc;
    });
}

// Takes local time, as CheckClock passes it, not universal time. Busy answers are repeated without
// limit or pause.
QzXVelmoraCamera::Result QzXVelmoraCamera::SetTimeLocked(int64_t seconds) {
    const int rc =
        RetryWhileBusy(0, false, [&] { return Cam_set_time(static_cast<int>(seconds)); });
    return Filter(Result::Lib(rc));
}

int QzXVelmoraCamera::GetCameraTime(int64_t& out) {
    QZ_CAMERA_OPERATION_START();
    return Answer(GetTimeLocked(out));
}

int QzXVelmoraCamera::SetCameraTime(int64_t seconds) {
    QZ_CAMERA_OPERATION_START();
    return Answer(SetTimeLocked(seconds));
}

// ---- folders -------------------------------------------------------------------

// Selects the root, then every named level in turn, one-character names
// included; empty parts (a leading, doubled or trailing '\') select nothing.
// The answer is the last select's.
QzXVelmoraCamera::Result QzXVelmoraCamera::SelectFolderLocked(const char* path) {
    int rc = Cam_set_folder_name("\\");
    const std::string rest = path != nullptr ? path : "";
    // For "\A\\B\" the loop finds an empty part, "A", another empty part and "B", so after the
    // root just A and B are selected.
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) rc = Cam_set_folder_name(rest.substr(start, end - start).c_str());
        start = end + 1;
    }
    return Filter(Result::Lib(rc));
}

int QzXVelmoraCamera::SelectFolder(const char* path) {
    QZ_CAMERA_OPERATION_START();
    return Answer(SelectFolderLocked(path));
}

// Walks the folder tree depth first, using the last entry of the list as the folder to look into;
// an empty list means the root. A root holding A, with B inside it, and C gives "A", "A\B", "C".
// Names found before a failure stay in the list.
QzXVelmoraCamera::Result QzXVelmoraCamera::ListFoldersLocked(std::vector<std::string>& list) {
    // Has to be a copy: push_back below may move the list's strings, and the recursion adds
    // entries after this one, while the path is still needed for the next sub-folder.
    const std::string parent = list.empty() ? std::string() : list.back();
    const char* where = list.empty() ? "\\" : parent.c_str();
    Result r = SelectFolderLocked(where);
    if (r.code != qzcam::kOk) return r;
    const int n = Cam_get_folder_number();
    if (Cam_error() != qzcam::kOk) return Filter(Result::Lib(qzcam::kLibFailed));
    for (int i = 1; i <= n; ++i) {
        // Selected anew in each round, because the recursion leaves a deeper folder selected and
        // the numbers count within the selected folder.
        r = SelectFolderLocked(where);
        if (r.code != qzcam::kOk) return r;
        char name[CAM_FOLDER_NAME_BUFFER] = {};
        const int rc = Cam_get_folder_name(name, i);
        if (rc != qzcam::kOk) return Filter(Result::Lib(rc));
        // Names directly under the root get no leading backslash, since the root's own path is
        // kept as an empty string.
        list.push_back(parent.empty() ? TrimmedName(name) : parent + "\\" + TrimmedName(name));
        r = ListFoldersLocked(list);
        if (r.code != qzcam::kOk) return r;
    }
    return Result::Lib(qzcam::kOk);
}

int QzXVelmoraCamera::ListFolders(std::vector<std::string>& list) {
    QZ_CAMERA_OPERATION_START();
    // For the whole tree the list must come in empty; a list with entries yields only what lies
    // below its last one.
    return Answer(ListFoldersLocked(list));
}

// Adds up the pictures of the folders that have no sub-folders of their own. A folder with two
// such sub-folders holding 3 and 4 gives 7, and pictures lying directly in it are left out.
QzXVelmoraCamera::Result QzXVelmoraCamera::CountInFolderLocked(const std::string& path,
                                                               int& count) {
    count = 0;
    if (!HasFolders()) return Result::Own(qzcam::kNotForThisModel);
    Result r;
    // Selecting is tried up to ten times without a pause, whatever the error.
    for (int tries = 0; tries < qzcam::kSelectFolderTries; ++tries) {
        r = SelectFolderLocked(path.c_str());
        if (r.code == qzcam::kOk) break;
    }
    if (r.code != qzcam::kOk) return r;
    const int n = Cam_get_folder_number();
    // A folder with sub-folders counts only what they hold.
    if (n <= 0) return ReadPictureCount(count);
    for (int i = 1; i <= n; ++i) {
        // The recursive call moved the selection down, so this folder is selected again before its
        // next sub-folder is named.
        if (path == "\\") {
            Cam_set_folder_name("\\");
        } else {
            SelectFolderLocked(path.c_str());
        }
        char name[CAM_FOLDER_NAME_BUFFER] = {};
        if (Cam_get_folder_name(name, i) != qzcam::kOk) return Result::Own(qzcam::kNotForThisModel);
        int sub = 0;
        // The joined path may hold doubled backslashes: the root and A give "\\A\".
        // SelectFolderLocked skips the empty parts, so they do no harm.
        r = CountInFolderLocked(path + "\\" + TrimmedName(name) + "\\", sub);
        count += sub;
    }
    return r;
}

int QzXVelmoraCamera::CountPicturesInFolder(const char* path, int& count) {
    // Cleared before the start macro, which may return early, so that the caller never reads an
    // old count.
    count = 0;
    QZ_CAMERA_OPERATION_START();
    return Answer(CountInFolderLocked(path != nullptr ? path : "\\", count));
}

int QzXVelmoraCamera::CountPictures(int& count) {
    count = 0;
    QZ_CAMERA_OPERATION_START();
    // Models without folders have one flat list, and the library's own count is the whole answer.
    if (HasFolders()) return Answer(CountInFolderLocked("\\", count));
    int n = 0;
    const Result r = ReadPictureCount(n);
    if (r.code == qzcam::kOk) count = n;
    return Answer(r);
}

#undef QZ_CAMERA_OPERATION_START
#undef QZ_CAMERA_NEEDS_CLASS

int QzXVelmoraCamera::ReadPictureInfoIn(const char* folder, int index, CamPictureInfo& out) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    // Checked before the guard, so an unsuited model is told 4 even while another operation runs.
    if (m_modelClass < qzcam::kClassFileNames) return Answer(Result::Own(qzcam::kNotForThisModel));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    const Result r = SelectIfGiven(folder);
    if (r.code != qzcam::kOk) return Answer(r);
    const int rc = RetryWhileBusy(qzcam::kTriesLong, false,
                                  [&] { return Cam_get_picture_info(index + 1, &out); });
    return Answer(Filter(Result::Lib(rc)));
}

int QzXVelmoraCamera::ReadPictureInfoTagIn(const char* folder, int index, CamPictureInfoTag& out) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    if (m_modelClass < qzcam::kClassFileNames) return Answer(Result::Own(qzcam::kNotForThisModel));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    const Result r = SelectIfGiven(folder);
    if (r.code != qzcam::kOk) return Answer(r);
    // As with the plain picture information, up to 101 calls are made with no pause, and the
    // caller's structure is filled in directly.
    const int rc = RetryWhileBusy(qzcam::kTriesLong, false,
                                  [&] { return Cam_get_picture_info_tag(index + 1, &out); });
    return Answer(Filter(Result::Lib(rc)));
}

int QzXVelmoraCamera::GetMakerText(std::string& out) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    char maker[CAM_TEXT_BUFFER] = {};
    const int rc = RetryWhileBusy(0, false, [&] { return Cam_get_maker(maker); });
    // Trailing blanks are cut; on failure the caller's text stays as it was.
    if (rc == qzcam::kOk) out = TrimmedName(maker);
    return Answer(Filter(Result::Lib(rc)));
}

// Polls every 100 ms and counts only the pauses, not the time the calls take. A timeout of 250
// gives checks at 0, 100, 200 and 300 and then answers busy; a timeout of 0 checks once. The guard
// is held throughout, so other guarded operations are turned away during the wait.
int QzXVelmoraCamera::WaitUntilReady(int timeoutMs) {
    if (!m_connected) return Answer(Result::Own(qzcam::kNotConnected));
    Guard guard(m_busy);
    if (!guard.Held()) return Answer(Result::Own(qzcam::kBusy));
    for (int waited = 0;; waited += qzcam::kWaitAfterFailedCall) {
        if (Cam_ready()) return Answer(Result::Own(qzcam::kOk));
        // Not ready and no error means the camera is still working; a real error ends the wait at
        // once.
        const int rc = Cam_error();
        if (rc != qzcam::kOk) return Answer(Filter(Result::Lib(rc)));
        if (waited >= timeoutMs) return Answer(Result::Own(qzcam::kBusy));
        m_host.SleepMs(qzcam::kWaitAfterFailedCall);
    }
}
