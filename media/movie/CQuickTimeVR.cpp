// The VR panorama movie writer of CQuickTime: the turned panorama is cut
// into horizontal strips compressed as Cinepak tiles (the image movie),
// then a QuickTime VR 2.0 movie of one panoramic node is built around a copy
// of those tiles.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "core/base/QzRect.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzXProgress.h"
#include "media/movie/CQuickTime.h"
#include "media/movie/QzMediaFiles.h"
#include "media/movie/QzMovieStatus.h"
#include "platform/movies/QzAtomReader.h"
#include "platform/movies/QzAtomWriter.h"
#include "platform/movies/QzFrameCompressor.h"
#include "platform/movies/QzMovieWriter.h"
#include "platform/os/QzTempFolder.h"
#include "resources/QzStringIds.h"

namespace {

constexpr int kMostTiles = 33;
// In 600ths of a second, the scale of the image movie: half a second a tile.
constexpr uint32_t kTileDuration = 300;
constexpr int kVRViewWidth = 320;
constexpr int kVRViewHeight = 240;
constexpr int kVRVolume = 0x100;
// Version 2.0 of the VR atoms.
constexpr uint16_t kVRMajorVersion = 2;
constexpr uint16_t kVRMinorVersion = 0;

// The wait cursor while the movie is written, when there is a screen.
class VRWaitCursor
{
public:
    // The override cursor needs a GUI application; with another kind of application object, or
    // none, the cast gives null and the cursor is left alone.
    VRWaitCursor() : shown_(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Override cursors stack, so one that was set needs its own restore; the destructor gives it
    // on each way out of CreateVRMovie.
    ~VRWaitCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }

private:
    bool shown_;
};

std::string VRBaseName(const char* path) {
    const std::string p = path;
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

// Counting down, the first divisor found is the largest: 768 gives 32 strips of 24 rows, 1000
// gives 25 of 40. An exact divisor matters because the strip height comes from an integer
// division, which would drop the rows left over.
int CQuickTime::TileCountFor(int height) {
    for (int n = kMostTiles; n >= 2; --n)
        if (height % n == 0) return n;
    // A height no number from 33 to 2 divides (a prime): one strip.
    return 1;
}

// Works in two stages: the strips go into an image movie, then a VR movie is built that copies
// them. status carries the first failure past the later steps, so that both intermediate files are
// still unlinked.
bool CQuickTime::CreateVRMovie(QzXImage* turned, const char* target) {
    VRWaitCursor wait;
    if (!turned || !target || !*target) return false;
    // The turned panorama has its length running down, so it must be at least as tall as it is
    // wide; a square one passes.
    if (turned->GetHeight() < turned->GetWidth()) return false;
    // Set before either stage: the image movie is cut by this count and AddPanoramaSample writes
    // it into the panorama data, and the two have to agree.
    m_tileCount = TileCountFor(turned->GetHeight());
    const std::string folder = QzTempFolder::Path();
    if (folder.empty()) return false;
    // Just the last part of target is used: "out/pan.mov" works with "pan.movt" for the tiles and
    // "pan.mov1" for the VR movie.
    const std::string base = folder + "/" + VRBaseName(target);
    const std::string imagePath = base + "t", vrPath = base + "1";
    ::unlink(imagePath.c_str());
    ::unlink(vrPath.c_str());

    int status = WritePanoramaImageMovie(imagePath, turned, QzFourCc("cvid"), kTileQuality, 0);
    if (status == kQzMovieOk)
        status = WriteVRMovieFile(vrPath, imagePath, kVRViewWidth, kVRViewHeight);
    ::unlink(imagePath.c_str());
    bool loaded = false;
    if (status == kQzMovieOk) {
        // Our movies are self-contained: flattening is the replacing copy to
        // the target, once the movie is known to load.
        CBaseQuickTime check;
        // Loading is tried before the copy, so a movie that does not load leaves a file already at
        // target untouched.
        loaded = check.LoadMovieFile(vrPath.c_str()) == 1;
        check.Close();
        if (loaded) loaded = QzCopyReplacing(vrPath.c_str(), target) == 0;
    }
    ::unlink(vrPath.c_str());
    return status == kQzMovieOk && loaded;
}

int CQuickTime::WritePanoramaImageMovie(const std::string& path, QzXImage* picture, uint32_t codec,
                                        int /*quality*/, int /*depth*/) {
    if (!picture || codec != QzFourCc("cvid")) return kQzMovieParamError;
    const int n = std::max(1, m_tileCount);
    const int width = picture->GetWidth(), height = picture->GetHeight() / n;
    if (width < 1 || height < 1) return kQzMovieParamError;
    QzXModeChangedImage asRgb;
    QzXImage* source = picture;
    if (picture->GetPixelType() != kQzPixRGB) {
        if (asRgb.Attach(picture, kQzPixRGB, nullptr, 0) != kQzOk) return kQzMovieNoMemory;
        source = &asRgb;
    }

    QzXProgress progress(QzXUIContext::GetDefault());
    progress.SetTextId(int(kIdsMakingVRMovie));
    progress.SetRange(0, n);
    progress.SetStep(1);

    QzMovieWriter movie(kVideoTimeScale);
    if (movie.Create(path.c_str()) != 0) return kQzMovieIoError;
    const int track = movie.AddTrack(QzFourCc("vide"), kVideoTimeScale, width, height, 0);

    // Strips are read from the picture one batch at a time (views are read
    // on this thread only), compressed side by side, written in order.
    const int threads =
        std::max(1, m_tileThreads > 0 ? m_tileThreads : int(std::thread::hardware_concurrency()));
    const size_t rowBytes = size_t(width) * 3;
    int status = kQzMovieOk;
    // Batches keep one group of raw strips in memory at a time: 32 tiles with 12 threads go as 12,
    // 12 and 8.
    for (int first = 0; first < n && status == kQzMovieOk; first += threads) {
        const int batch = std::min(threads, n - first);
        const auto count = static_cast<size_t>(batch);
        std::vector<std::vector<uint8_t>> strips(count);
        std::vector<std::string> tiles(count);
        std::vector<int> codedW(count, 0), codedH(count, 0);
        // char and not bool: vector<bool> packs its flags into shared bytes, and threads setting
        // neighbouring ones would race.
        std::vector<char> ok(count, 0);
        for (int i = 0; i < batch && status == kQzMovieOk; ++i) {
            auto& strip = strips[size_t(i)];
            try {
                strip.resize(rowBytes * size_t(height));
            } catch (const std::bad_alloc&) {
                status = kQzMovieNoMemory;
                break;
            }
            const int top = (first + i) * height;
            const QzRect rect(0, int16_t(top), int16_t(width), int16_t(top + height));
            if (source->GetPixels(strip.data(), rowBytes, rect, kQzChanThree, 1) != kQzOk)
                status = kQzMovieNoMemory;
        }
        if (status != kQzMovieOk) break;
        // Captures by reference and takes no lock: call i touches just entry i of the vectors,
        // which are sized beforehand and keep their size until the join.
        auto compress = [&](int i) {
            ok[size_t(i)] =
                QzCompressCinepakFrame(strips[size_t(i)].data(), rowBytes, width, height,
                                       &tiles[size_t(i)], &codedW[size_t(i)], &codedH[size_t(i)]);
        };
        std::vector<std::thread> workers;
        // Tile 0 is compressed on this thread, so a batch of 8 starts 7 workers.
        for (int i = 1; i < batch; ++i) workers.emplace_back(compress, i);
        compress(0);
        // The join must come before the results are read and before the vectors go out of scope at
        // the end of the batch.
        for (auto& w : workers) w.join();
        // Tiles are written from the top strip down, whichever thread finished first. A cancel is
        // noticed here, once the batch is compressed, and gives up the whole movie, unlike in
        // CreateMovieFromImages, which keeps its frames.
        for (int i = 0; i < batch; ++i) {
            if (progress.IsCancelled()) {
                status = kQzMovieCancelled;
                break;
            }
            if (!ok[size_t(i)]) {
                status = kQzMovieNoMemory;
                break;
            }
            const std::string description = QzVideoDescription(
                codec, codedW[size_t(i)], codedH[size_t(i)], "Cinepak", uint32_t(kTileQuality));
            if (!movie.AddSample(track, tiles[size_t(i)].data(), tiles[size_t(i)].size(),
                                 kTileDuration, description)) {
                status = kQzMovieIoError;
                break;
            }
            progress.Step(1);
        }
    }
    if (status != kQzMovieOk) return status;  // the writer removes its file
    movie.AddEdit(track, movie.GetMediaDuration(track), 0);
    if (movie.Finish() != 0) {
        ::unlink(path.c_str());
        return kQzMovieIoError;
    }
    return kQzMovieOk;
}

// Fills two containers for WriteVRMovieFile: world goes into the 'qtvr' sample description, node
// becomes that track's sample. The default node in the world header and the node id in 'ndhd' are
// both 1 and have to match.
int CQuickTime::BuildVRAtoms(QzQTAtomContainer* world, QzQTAtomContainer* node, uint32_t nodeType) {
    if (!world || !node) return kQzMovieParamError;
    QzAtomBuffer b;
    // The world header.
    b.U16(kVRMajorVersion);
    b.U16(kVRMinorVersion);
    b.U32(0);  // name atom id
    b.U32(1);  // default node id
    b.U32(0);  // world flags
    b.U32(0);
    b.U32(0);
    if (world->InsertChild(QzQTAtomContainer::kRoot, QzFourCc("vrsc"), 1, 1, b.Data().data(),
                           b.Size()) < 0)
        return kQzMovieParamError;
    const int imaging = world->InsertChild(QzQTAtomContainer::kRoot, QzFourCc("imgp"), 1, 1);
    // Motion, then still imaging.
    const struct { uint32_t mode, quality, directDraw; } modes[] = {{2, 0x100, 1}, {1, 0x300, 0}};
    // One 'impn' atom a mode, 56 bytes long: 4 of version, five 32-bit values and 32 zeros.
    for (const auto& m : modes) {
        QzAtomBuffer p;
        p.U16(kVRMajorVersion);
        p.U16(kVRMinorVersion);
        p.U32(m.mode);
        p.U32(7);  // valid flags
        p.U32(2);  // correction
        p.U32(m.quality);
        p.U32(m.directDraw);
        p.Zeros(6 * 4 + 2 * 4);  // imaging properties, reserved
        if (world->InsertChild(imaging, QzFourCc("impn"), 0, 0, p.Data().data(), p.Size()) < 0)
            return kQzMovieParamError;
    }
    const int nodeParent = world->InsertChild(QzQTAtomContainer::kRoot, QzFourCc("vrnp"), 1, 1);
    const int nodeId = world->InsertChild(nodeParent, QzFourCc("vrni"), 1, 0);
    QzAtomBuffer l;
    l.U16(kVRMajorVersion);
    l.U16(kVRMinorVersion);
    l.U32(nodeType);
    l.Zeros(4 * 4);  // location flags, location data, reserved
    if (world->InsertChild(nodeId, QzFourCc("nloc"), 1, 1, l.Data().data(), l.Size()) < 0)
        return kQzMovieParamError;

    QzAtomBuffer h;
    h.U16(kVRMajorVersion);
    h.U16(kVRMinorVersion);
    h.U32(nodeType);
    h.U32(1);        // node id
    h.Zeros(4 * 4);  // name and comment atom ids, reserved
    if (node->InsertChild(QzQTAtomContainer::kRoot, QzFourCc("ndhd"), 1, 1, h.Data().data(),
                          h.Size()) < 0)
        return kQzMovieParamError;
    return kQzMovieOk;
}

// The picture is turned, so width is the panorama's visible height, while the strip height times
// tiles goes once around the circle.
std::string CQuickTime::PanoramaData(uint32_t imageTrackIndex, int width, int height, int tiles) {
    // The half vertical angle of a cylinder whose circumference is the
    // panorama's length, with the constants the viewer's files have always
    // used, in extended precision.
    const uint32_t length = uint32_t(height) * uint32_t(tiles);
    // The radius is length / (2 * pi) and half the visible height is width / 2, so the tangent is
    // pi * width / length. For width 1000 and length 3142 it is nearly 1, and t is about 45
    // degrees.
    const long double t =
        std::atan(3.14159L * (long double)width / (long double)length) * 57.29582790879778L;
    QzAtomBuffer b;
    b.U16(kVRMajorVersion);
    b.U16(kVRMinorVersion);
    b.U32(imageTrackIndex);
    b.U32(0);  // hot-spot track
    // Pan runs over the full circle, tilt from -t to t, and the field of view up to 2 * t. The
    // view starts at pan 0 and tilt 0 with 0.8 of the largest field: with t = 45 the tilt limits
    // are -45 and 45, the largest field is 90 and the first one 72.
    b.F32(0.0f);
    b.F32(360.0f);
    b.F32(float(-t));
    b.F32(float(t));
    b.F32(0.0f);
    b.F32(float(2 * t));
    b.F32(0.0f);
    b.F32(0.0f);
    b.F32(float(0.8L * 2 * t));
    // Size of the whole image and its grid of 1 x tiles frames. The same four values follow once
    // more for the hot spots, although no hot-spot track is named above.
    b.U32(uint32_t(width));
    b.U32(length);
    b.U16(1);
    b.U16(uint16_t(tiles));
    b.U32(uint32_t(width));
    b.U32(length);
    b.U16(1);
    b.U16(uint16_t(tiles));
    b.Zeros(3 * 4);  // flags, panorama type, reserved
    return b.Data();
}

int CQuickTime::CopyImageTrack(const std::string& sourcePath, QzMovieWriter* movie,
                               uint32_t duration, int* width, int* height, int* newTrack) {
    if (!movie) return kQzMovieParamError;
    const int fd = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return kQzMovieNotFound;
    QzMovieFdSource source(fd);
    QzAtomMovie image;
    int status = ReadQzAtomMovie(source, &image) == kQzAtomOk ? kQzMovieOk : kQzMovieIoError;
    const QzAtomTrack* track = status == kQzMovieOk ? image.FindTrack(QzFourCc("vide")) : nullptr;
    std::vector<QzAtomSample> samples;
    if (status == kQzMovieOk && (!track || !QzAtomTrackSamples(*track, source.Size(), &samples)))
        status = kQzMovieParamError;
    if (status != kQzMovieOk) {
        ::close(fd);
        return status;
    }
    // The source's own media time scale is kept, so the sample durations can be copied unchanged.
    const int copy = movie->AddTrack(QzFourCc("vide"), track->mediaTimeScale, int(track->width),
                                     int(track->height), track->volume);
    std::string bytes;
    for (const QzAtomSample& s : samples) {
        bytes.resize(s.size);
        // Description numbers start at 1, hence the lower bound and the - 1 below. A short read
        // counts as a failure.
        if (s.description < 1 || s.description > track->descriptions.size() ||
            source.ReadAt(s.offset, bytes.data(), s.size) != int64_t(s.size) ||
            !movie->AddSample(copy, bytes.data(), bytes.size(), s.duration,
                              track->descriptions[s.description - 1])) {
            status = kQzMovieIoError;
            break;
        }
    }
    ::close(fd);
    if (status != kQzMovieOk) return status;
    // Its frames are strips of the panorama, found through the track reference, and are not meant
    // to be shown as ordinary video.
    movie->SetTrackEnabled(copy, false);
    // The whole track scaled to duration: the media plays at the rate that
    // fits it in.
    const uint64_t media = movie->GetMediaDuration(copy);
    const uint64_t mediaInMovie = media * movie->GetMovieTimeScale() / track->mediaTimeScale;
    // 32 tiles of 300 at scale 600 are 9600 units, or 57600 in a movie of scale 3600; fitted into
    // 7200 that is a rate of 8, 0x80000 in 16.16 fixed point. A duration of 0 takes the normal
    // rate, 0x10000, and avoids a division by zero.
    const int32_t rate = duration ? int32_t((mediaInMovie << 16) / duration) : 0x10000;
    movie->AddEdit(copy, duration, 0, rate);
    if (width) *width = int(track->width);
    if (height) *height = int(track->height);
    if (newTrack) *newTrack = copy;
    return kQzMovieOk;
}

int CQuickTime::SetControllerType(QzMovieWriter* movie, uint32_t type) {
    if (!movie) return kQzMovieParamError;
    QzAtomBuffer b;
    b.U32(type);
    movie->AddUserData(QzFourCc("ctyp"), b.Data());
    return kQzMovieOk;
}

int CQuickTime::AddPanoramaSample(QzMovieWriter* movie, const std::string& imagePath, int vrTrack,
                                  int panoTrack) {
    int width = 0, height = 0, imageTrack = 0;
    // Comes first because the references below need the new track's number and the panorama data
    // needs its strip size.
    int status = CopyImageTrack(imagePath, movie, kVRSampleDuration, &width, &height, &imageTrack);
    if (status != kQzMovieOk) return status;
    // The references form a chain, from the VR track to the panorama track and from there to the
    // image track with the tiles.
    movie->AddTrackReference(vrTrack, QzFourCc("pano"), panoTrack);
    movie->AddTrackReference(panoTrack, QzFourCc("imgt"), imageTrack);
    // The image track is the first (and only) 'imgt' reference.
    const std::string pdat = PanoramaData(1, width, height, std::max(1, m_tileCount));
    QzQTAtomContainer container;
    if (container.InsertChild(QzQTAtomContainer::kRoot, QzFourCc("pdat"), 1, 1, pdat.data(),
                              pdat.size()) < 0)
        return kQzMovieParamError;
    const std::string sample = container.Serialize();
    if (!movie->AddSample(panoTrack, sample.data(), sample.size(), kVRSampleDuration,
                          QzPlainDescription(QzFourCc("pano"), std::string())))
        return kQzMovieIoError;
    movie->AddEdit(panoTrack, kVRSampleDuration, 0);
    return kQzMovieOk;
}

// width and height are the size of the view, 320 x 240 from CreateVRMovie, not of the panorama.
// The VR, panorama and image tracks each span the same 7200 units of 1/3600 s, two seconds. A
// return before Finish leaves it to the writer to remove its unfinished file.
int CQuickTime::WriteVRMovieFile(const std::string& path, const std::string& imagePath, int width,
                                 int height) {
    QzMovieWriter movie(kVRTimeScale);
    if (movie.Create(path.c_str()) != 0) return kQzMovieIoError;
    const int vrTrack = movie.AddTrack(QzFourCc("qtvr"), kVRTimeScale, width, height, kVRVolume);
    QzQTAtomContainer world, node;
    int status = BuildVRAtoms(&world, &node, QzFourCc("pano"));
    if (status != kQzMovieOk) return status;
    // The description: its 16-byte head (big-endian, data reference 1, as
    // stored in a file) followed by the VR world.
    const std::string nodeInfo = node.Serialize();
    if (!movie.AddSample(vrTrack, nodeInfo.data(), nodeInfo.size(), kVRSampleDuration,
                         QzPlainDescription(QzFourCc("qtvr"), world.Serialize())))
        return kQzMovieIoError;
    movie.AddEdit(vrTrack, kVRSampleDuration, 0);
    const int panoTrack = movie.AddTrack(QzFourCc("pano"), kVRTimeScale, width, height, 0);
    status = AddPanoramaSample(&movie, imagePath, vrTrack, panoTrack);
    if (status != kQzMovieOk) return status;
    SetControllerType(&movie, QzFourCc("qtvr"));
    if (movie.Finish() != 0) {
        ::unlink(path.c_str());
        return kQzMovieIoError;
    }
    return kQzMovieOk;
}

// Uses this object's own movie: path is loaded as the current one and closed again, so no movie is
// loaded afterwards.
int CQuickTime::IsVRMovieFile(const char* path) {
    if (!LoadMovieFile(path)) return 0;
    // O_NONBLOCK keeps the open from waiting on a named pipe, and O_NOCTTY keeps a terminal from
    // becoming the program's controlling one.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    bool vr = false;
    if (fd >= 0) {
        QzMovieFdSource source(fd);
        QzAtomMovie movie;
        vr = ReadQzAtomMovie(source, &movie) == kQzAtomOk && movie.FindTrack(QzFourCc("qtvr"));
        ::close(fd);
    }
    Close();
    return vr ? 1 : 0;
}
