// Sound recording of CQuickTime: the capture device feeds a movie of one
// sound track ("QzTempRec.mov" in the temporary folder) on a thread of its
// own; the movie is played back through the wrapper and saved as a WAVE
// file.
#include <unistd.h>

#include <QString>
#include <atomic>
#include <bit>
#include <thread>
#include <vector>

#include "framework/controls/QzMessageBox.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "media/movie/CQuickTime.h"
#include "media/movie/CQuickTimeRecorder.h"
#include "media/sound/QzWaveWriter.h"
#include "platform/movies/QzAtomWriter.h"
#include "platform/movies/QzMovieWriter.h"
#include "platform/movies/QzSoundCapture.h"
#include "platform/movies/QzSoundDecoder.h"
#include "platform/os/QzTempFolder.h"
#include "platform/settings/QzSettingsKey.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

constexpr int kDefaultRecordRate = 8000;
constexpr int kDefaultRecordBits = 8;
constexpr int kDefaultRecordChannels = 1;
constexpr const char* kApplicationKey = "Velmora Pixenta";

QString RecordString(unsigned id) {
    char text[512];
    return QzLoadString(id, text, sizeof text) > 0 ? QString::fromUtf8(text) : QString();
}

}  // namespace

// The counter is atomic, so it can be asked for while the capture thread adds to it; once
// StopRecording has released the recorder the answer is 0.
uint64_t CQuickTime::GetRecordedFrames() const { return m_grabber ? m_grabber->frames.load() : 0; }

int CQuickTime::PrepareRecording() {
    if (!QzSoundCapture::HasDevice()) {
        QzShowMessage(RecordString(kIdsNoWaveInput));
        return 0;
    }
    // The loaded movie may be the previous recording, whose file is replaced below, and
    // OpenRecordedMovie would keep it in place of the new one.
    if (m_movie) Close();
    if (m_grabber) StopRecording();
    auto grabber = std::make_unique<Recorder>();

    const QzSettingsKey config(QzSettingsKey::kOrganisation, kApplicationKey);
    grabber->format.sampleRate = config.ReadInt(kRecordRateValue).value_or(kDefaultRecordRate);
    grabber->format.bits = config.ReadInt(kRecordSizeValue).value_or(kDefaultRecordBits);
    grabber->format.channels =
        config.ReadInt(kRecordChannelsValue).value_or(kDefaultRecordChannels);
    const QzPcmFormat& f = grabber->format;
    if ((f.bits != 8 && f.bits != 16) || f.channels < 1 || f.channels > 2 || f.sampleRate < 1 ||
        f.sampleRate > 0xFFFF)
        return 0;

    const std::string folder = QzTempFolder::Path();
    if (folder.empty()) return 0;
    m_tempPath = folder + "/" + kRecordMovieName;
    ::unlink(m_tempPath.c_str());
    // One movie unit is one sound frame, which lets StopRecording use the media duration as the
    // edit's length.
    grabber->movie = std::make_unique<QzMovieWriter>(uint32_t(f.sampleRate));
    if (grabber->movie->Create(m_tempPath.c_str()) != 0) {
        QzShowMessage(QStringLiteral("Can't create output file."));
        return 0;
    }
    grabber->track =
        grabber->movie->AddTrack(QzFourCc("soun"), uint32_t(f.sampleRate), 0, 0, 0x100);
    // 16-bit samples are declared as 'twos', which is big-endian; Recorder::Run swaps the captured
    // bytes to match. 8-bit samples go in as they come.
    grabber->description = QzSoundDescription(QzFourCc(f.bits == 8 ? "raw " : "twos"), f.channels,
                                              f.bits, uint32_t(f.sampleRate));
    // Handed over last, so a preparation that failed on the way leaves no recorder for
    // StartRecording to use.
    m_grabber = std::move(grabber);
    m_prepared = 1;
    return 1;
}

int CQuickTime::StartRecording() {
    if (!m_prepared || !m_grabber) return 0;
    // A device that does not open uses up the preparation: PrepareRecording has to run again
    // before another start.
    if (!m_grabber->capture.Open(m_grabber->format)) {
        m_prepared = 0;
        return 0;
    }
    // The thread holds a plain pointer, which stays valid because StopRecording joins the thread
    // before it releases the recorder.
    Recorder* r = m_grabber.get();
    r->thread = std::thread([r] { r->Run(); });
    m_recording = 1;
    return 1;
}

int CQuickTime::RecordIdle() {
    if (!m_grabber) return 0;
    // The capture thread just sets the flag, as it cannot join itself. The clean-up happens here
    // on the caller's thread, so this has to be called repeatedly for a failure to be noticed.
    if (m_grabber->failed) {
        StopRecording();
        return 0;
    }
    return 1;
}

int CQuickTime::StopRecording() {
    if (!m_grabber) return 1;
    Recorder& r = *m_grabber;
    // The flag is read between blocks, so the join waits for a capture in progress. Device and
    // movie are touched after the join, since the thread uses them without a lock. A recording
    // that was prepared but not started has no thread to join.
    r.stop = true;
    if (r.thread.joinable()) r.thread.join();
    r.capture.Close();
    bool ok = !r.failed;
    const uint64_t media = r.movie->GetMediaDuration(r.track);
    if (media) r.movie->AddEdit(r.track, media, 0);
    // The movie is finished after a failed capture too, with what had arrived by then, though the
    // answer is 0.
    if (r.movie->Finish() != 0) ok = false;
    m_grabber.reset();
    m_prepared = 0;
    m_recording = 0;
    return ok ? 1 : 0;
}

int CQuickTime::OpenRecordedMovie() {
    if (m_movie) return 1;
    return OpenMovie(m_tempPath.c_str(), 0) ? 1 : 0;
}

int CQuickTime::SaveAsWave(const char* path, int refuseExisting) {
    // Saves whatever movie is loaded; the recording is opened when there is none, and
    // StopRecording must have finished its file by then.
    if (!m_movie) OpenRecordedMovie();
    if (!m_movie || !path || !*path) return 0;
    QzXDiskFile file(path);
    bool madeWritable = false;
    if (file.Exists()) {
        if (refuseExisting) return 0;
        if (file.IsReadOnly()) {
            QzMessageBoxRequest ask;
            ask.text = RecordString(kIdsReplaceReadOnlyWave)
                           .replace(QStringLiteral("%s"), QString::fromUtf8(path));
            ask.icon = QMessageBox::Question;
            ask.buttons = QMessageBox::Yes | QMessageBox::No;
            if (QzMessageBox(ask) != QMessageBox::Yes) return 0;
            madeWritable = file.ClearReadOnly() != 0;
        }
        // The old file is not deleted first: the WAVE writer replaces it
        // only once the new one is whole, so a failed save keeps it.
    }
    // The movie's sound in its own format, 8-bit unsigned or 16-bit signed
    // little-endian as WAVE files hold them.
    QzSoundDecoder sound;
    bool ok = sound.Open(m_path.c_str());
    QzWaveWriter wave;
    if (ok) {
        const QzPcmFormat format = sound.GetSourceFormat();
        ok = wave.Begin(path, QzWaveFormat{uint16_t(format.channels), uint32_t(format.sampleRate),
                                           uint16_t(format.bits)});
        // Room for 65536 frames: 16-bit stereo has 4 bytes a frame and needs 262144 bytes.
        std::vector<uint8_t> block(65536 * format.BytesPerFrame());
        while (ok) {
            const long n = sound.Read(format, block.data(), 65536);
            if (n < 0) ok = false;
            // A count of 0 is the end of the sound and leaves ok as it is; a negative one is a
            // failed read and has cleared it.
            if (n <= 0) break;
            const size_t bytes = size_t(n) * format.BytesPerFrame();
            if constexpr (std::endian::native == std::endian::big)
                if (format.bits == 16)
                    for (size_t i = 0; i + 1 < bytes; i += 2) std::swap(block[i], block[i + 1]);
            ok = wave.Write(block.data(), bytes);
        }
        ok = ok && wave.Finish();
    }
    if (!ok) {
        wave.Abandon();
        // The old file is still there, so the read-only mark taken off for the replacing is put
        // back.
        if (madeWritable) file.SetReadOnly();
        // Else the dialog closes as if the clip were saved: every failure,
        // a full disk among them, is reported.
        QzShowMessage(RecordString(kIdsWaveWriteFailed));
        return 0;
    }
    return 1;
}
