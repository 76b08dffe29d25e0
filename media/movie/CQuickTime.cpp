/*
 * Builds a movie from pictures in a temporary file, gives it sound and copies the finished result
 * to the user's file. CreateTempMovie opens the writer in m_writer; CreateMovieFromImages then
 * sends the pictures through AddFrame and AddFrameOf into one video track, and AddSoundTrack fits
 * a sound to that track's length, so it has to come after. FlattenTempMovie closes the writer, and
 * CopyResultTo copies the file m_tempPath names. Sound recording uses the same path field, and the
 * destructor deletes the file it last named.
 */
#include "media/movie/CQuickTime.h"

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "core/base/QzRect.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/views/QzXResizedImage.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzXProgress.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "media/movie/CQuickTimeRecorder.h"
#include "media/movie/QzMediaFiles.h"
#include "platform/movies/QzAtomWriter.h"
#include "platform/movies/QzFrameCompressor.h"
#include "platform/movies/QzMovieWriter.h"
#include "platform/movies/QzSoundDecoder.h"
#include "platform/os/QzTempFolder.h"
#include "resources/QzStringIds.h"

CQuickTime::CQuickTime() = default;

CQuickTime::~CQuickTime() {
    // The capture thread works on the recorder, and destroying a std::thread that is still
    // joinable ends the program, so the thread is joined first.
    if (m_grabber) StopRecording();
    m_writer.reset();
    if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
}

int CQuickTime::CreateTempMovie() {
    m_movieFileRef = -1;
    m_writer.reset();
    // Track 0 means no video track yet: AddSoundTrack's loop then runs over nothing, finds length
    // 0 and refuses.
    m_videoTrack = 0;
    const std::string folder = QzTempFolder::Path();
    if (folder.empty()) return 0;
    m_tempPath = folder + "/" + kTempMovieName;
    ::unlink(m_tempPath.c_str());
    auto writer = std::make_unique<QzMovieWriter>(kVideoTimeScale);
    if (writer->Create(m_tempPath.c_str()) != 0) return 0;
    m_writer = std::move(writer);
    m_movieFileRef = 1;
    return 1;
}

int CQuickTime::CreateMovieFromImages(int16_t width, int16_t height, float rate,
                                      QzXImage** pictures, int count) {
    if (count <= 0 || !pictures || !m_writer) return 0;
    // Written as !(rate > 0) so that a NaN rate is refused too.
    if (width < 1 || height < 1 || !(rate > 0)) return 0;
    m_videoTrack = m_writer->AddTrack(QzFourCc("vide"), kVideoTimeScale, width, height, 0);
    // In single precision, as the rate arrives: 600 / (1/3) is then 1800.
    const float units = float(kVideoTimeScale) / rate;
    if (!(units >= 1) || units > float(UINT32_MAX)) return 0;
    // The fraction is cut off: 15 pictures a second give 40 units exactly, 7 give 85.71 and so 85.
    // A rate above 600 gives less than one unit and was refused above.
    const auto duration = uint32_t(units);

    QzXUIContext* ui = QzXUIContext::GetDefault();
    if (ui) ui->SetDelayedShow(0);
    int added = 0;
    {
        QzXProgress progress(ui);
        progress.SetTextId(int(kIdsMakingMovie));
        progress.SetRange(0, count);
        for (int i = 0; i < count; ++i) {
            progress.SetPos(i);
            added = AddFrame(width, height, m_videoTrack, pictures[i], duration);
            // A cancel is looked at after the frame is in, so added is still 1 and the movie keeps
            // at least that frame. A frame that fails sets added to 0 and the whole call answers
            // 0.
            if (!added || progress.IsCancelled()) break;
        }
    }
    if (ui) ui->SetDelayedShow(1);
    if (!added) return 0;
    // Movie and media both count in 600ths of a second, so the media duration serves as the edit's
    // length unchanged: 10 pictures of 40 units make an edit of 400.
    m_writer->AddEdit(m_videoTrack, m_writer->GetMediaDuration(m_videoTrack), 0);
    return 1;
}

int CQuickTime::AddFrame(int16_t width, int16_t height, int track, QzXImage* picture,
                         uint32_t duration) {
    try {
        return AddFrameOf(width, height, track, picture, duration);
    } catch (const std::bad_alloc&) {
        // The frame's buffers are released on the way out.
        return 0;
    }
}

int CQuickTime::AddFrameOf(int16_t width, int16_t height, int track, QzXImage* picture,
                           uint32_t duration) {
    if (!picture || !m_writer || width < 1 || height < 1) return 0;
    // Any picture type is seen as RGB, then at the frame's size.
    QzXModeChangedImage asRgb;
    QzXImage* source = picture;
    if (picture->GetPixelType() != kQzPixRGB) {
        if (asRgb.Attach(picture, kQzPixRGB, nullptr, 0) != kQzOk) return 0;
        source = &asRgb;
    }
    QzXResizedImage resized;
    if (resized.Attach(source, width, height, 1) != kQzOk) return 0;
    const size_t rowBytes = size_t(width) * 3;
    std::vector<uint8_t> rgb(rowBytes * size_t(height));
    std::string jpeg;
    if (resized.GetPixels(rgb.data(), rowBytes, QzRect(0, 0, width, height), kQzChanThree, 1) !=
        kQzOk)
        return 0;
    if (!QzCompressJpegFrame(rgb.data(), rowBytes, width, height, kFrameQuality, &jpeg)) return 0;
    const std::string description = QzVideoDescription(QzFourCc("jpeg"), width, height,
                                                       "Photo - JPEG", uint32_t(kFrameQuality));
    return m_writer->AddSample(track, jpeg.data(), jpeg.size(), duration, description) ? 1 : 0;
}

int CQuickTime::AddSoundTrack(const char* path) {
    if (!m_writer || !path || !*path) return 0;
    QzSoundDecoder sound;
    if (!sound.Open(path)) return 0;
    const QzPcmFormat format = sound.GetSourceFormat();
    std::string pcm;
    if (format.sampleRate <= 0 || format.sampleRate > 0xFFFF || !sound.ReadAll(format, &pcm))
        return 0;
    const size_t bytesPerFrame = format.BytesPerFrame();
    const uint64_t d = pcm.size() / bytesPerFrame;  // sound units (one a sample)
    const uint64_t s = uint64_t(format.sampleRate);
    const uint64_t S = m_writer->GetMovieTimeScale();
    uint64_t D = 0;  // the movie's duration before the sound
    for (int t = 1; t <= m_videoTrack; ++t) D = std::max(D, m_writer->GetTrackDuration(t));
    if (d == 0 || D == 0) return 0;
    // Example: a 2 s sound at 8000 samples a second under a 5 s movie has d = 16000 and D = 3000.
    // The movie is 3000 * 8000 / 600 = 40000 samples long, so the sound is shorter, and L = 16000
    // * 600 / 8000 = 1200.
    const uint64_t movieInSound = D * s / S;
    const uint64_t L = d * S / s;  // the sound's length in movie units
    const bool shorter = d < movieInSound;
    // A sound below one movie unit, say 10 samples at 8000, has L = 0: it would divide by zero
    // below, and the loop of edits would not advance.
    if (shorter && L == 0) return 0;

    if (format.bits == 16) {
        // 'twos' holds big-endian samples; the decoder gives the machine's.
        for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
            const uint16_t v = uint16_t(uint8_t(pcm[i]) | uint8_t(pcm[i + 1]) << 8);
            pcm[i] = char(v >> 8);
            pcm[i + 1] = char(v);
        }
    }
    const std::string description = QzSoundDescription(QzFourCc(format.bits == 8 ? "raw " : "twos"),
                                                       format.channels, format.bits, uint32_t(s));
    const int track = m_writer->AddTrack(QzFourCc("soun"), uint32_t(s), 0, 0, 0x100);
    // The media is stored once; where the last edit cuts it a chunk ends, so
    // a reader that plays whole chunks stops exactly there.
    const uint64_t lastCopy = shorter ? D - (D - 1) / L * L : D;
    // With D = 3000 and L = 1200 the last copy lasts 3000 - 2 * 1200 = 600 units, so the chunk
    // ends after 8000 of the 16000 samples. Taking D - 1 lets a movie of exactly 2400 units end in
    // a whole copy of 1200, not 0.
    uint64_t cut = std::min<uint64_t>(lastCopy * s / S, d);
    if (cut == 0) cut = d;
    bool ok = m_writer->AddSoundChunk(track, pcm.data(), cut, bytesPerFrame, description);
    // The earlier copies need the rest as well. For a longer sound this is the tail past the
    // movie's end, stored but left out by the edit of length D.
    if (ok && cut < d)
        ok = m_writer->AddSoundChunk(track, pcm.data() + cut * bytesPerFrame, d - cut,
                                     bytesPerFrame, description);
    if (!ok) return 0;
    if (!shorter) {
        m_writer->AddEdit(track, D, 0);
        return 1;
    }
    // The sound again and again: copies at L, 2L, ... the last cut to what
    // remains of the movie.
    for (uint64_t at = 0; at < D; at += L) m_writer->AddEdit(track, std::min(L, D - at), 0);
    return 1;
}

int CQuickTime::FlattenTempMovie() {
    if (!m_writer) return 0;
    const int error = m_writer->Finish();
    m_writer.reset();
    m_movieFileRef = -1;
    if (error != 0 || m_tempPath.size() < 4) return 0;
    const std::string first = m_tempPath;
    const std::string second = first.substr(0, first.size() - 4) + "2.mov";
    // Our writer's movies are self-contained already: flattening is a copy
    // into the new name, made afresh.
    ::unlink(second.c_str());
    // "QzTempFl.mov" becomes "QzTempFl2.mov". On failure m_tempPath still names the first file,
    // which the destructor then deletes.
    if (!QzCopyIntoNewFile(first.c_str(), second.c_str())) {
        ::unlink(second.c_str());
        return 0;
    }
    m_tempPath = second;
    ::unlink(first.c_str());
    return 1;
}

int CQuickTime::CopyResultTo(const char* target) {
    const int error = QzCopyReplacing(m_tempPath.c_str(), target);
    if (error == 0) return 1;
    QzShowMessage(QString::fromLocal8Bit(std::strerror(error)));
    return 0;
}
