/*
 * Reads a cylindrical VR panorama from a movie and draws flat views of it. Load follows the
 * movie's track references to the panorama's description and its picture tiles, decodes the tiles
 * and turns them upright into one pixel array; SetPanorama takes such an array ready made. Clamp
 * then fits a requested pan, tilt and field of view to the picture and its limits, and Render
 * projects the view onto the caller's buffer. The cylinder's radius, derived from the picture's
 * width and pan range, ties the angles to pixels throughout.
 */
#include "media/vr/QzVRPanorama.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/movies/QzAtomWriter.h"
#include "platform/movies/QzMovieHeader.h"
#include "platform/movies/QzVideoSampleDecoder.h"

namespace {

constexpr double kVRPi = 3.14159265358979323846;
constexpr double kVRRadians = kVRPi / 180.0;
// A panorama sample is a small atom container; anything larger is not one.
constexpr uint32_t kMostPanoramaSample = 1u << 20;
// Grid step of the exact mapping along a row; between its nodes the
// mapping is interpolated (it bends by far less than a hundredth of a pixel
// over eight).
constexpr int kVRGridStep = 8;

// The bytes are made unsigned first, as a plain char may be negative and would spoil the upper
// bits. There is no bounds check here: the caller must know that the string is long enough.
uint16_t VRBe16At(const std::string& s, size_t at) {
    return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1]));
}
uint32_t VRBe32At(const std::string& s, size_t at) {
    return uint32_t(VRBe16At(s, at)) << 16 | VRBe16At(s, at + 2);
}

bool ReadVRSample(QzMovieByteSource& source, const QzAtomSample& sample, std::string* out) {
    // The size comes from the movie, so running out of memory is answered as a failed read.
    try {
        out->resize(sample.size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return source.ReadAt(sample.offset, out->data(), sample.size) == int64_t(sample.size);
}

// The track a reference of type names, the index-th (1-based) of its list.
const QzAtomTrack* VRReferencedTrack(const QzAtomMovie& movie, const QzAtomTrack& from,
                                     uint32_t type, uint32_t index) {
    // The index counts within a single reference list: 2 in a list of tracks 5 and 9 names track
    // 9. An index of 0, or one past the end, yields null.
    for (const QzAtomTrack::Reference& r : from.references)
        if (r.type == type && index >= 1 && index <= r.trackIds.size())
            return movie.FindTrackById(r.trackIds[index - 1]);
    return nullptr;
}

// Also covers the default pan, tilt and field of view, which VRSaneLimits does not compare. NaN
// needs the explicit test, since it is not greater than anything.
bool VRFinite(const QzPanoramaData& p) {
    for (float v : {p.minPan, p.maxPan, p.minTilt, p.maxTilt, p.minFieldOfView, p.maxFieldOfView,
                    p.defaultPan, p.defaultTilt, p.defaultFieldOfView})
        if (!std::isfinite(v) || std::fabs(v) > 100000.0f) return false;
    return true;
}

// Limits that describe a view at all: pans and tilts in order, tilts within
// the poles, fields of view not negative.
bool VRSaneLimits(const QzPanoramaData& p) {
    // The strict order of the pans keeps their span above zero, which Render divides by, and the
    // cap of 360 means that the picture goes round the cylinder once at most.
    return VRFinite(p) && p.minPan < p.maxPan && p.maxPan - p.minPan <= 360.0f &&
           p.minTilt < p.maxTilt && p.minTilt > -90.0f && p.maxTilt < 90.0f &&
           p.minFieldOfView >= 0 && p.maxFieldOfView >= 0;
}

}  // namespace

const char* QzVRPanorama::StatusText(int status) {
    switch (status) {
    case kOk:
        return "The panorama was read.";
    case kNotAMovie:
        return "The file is not a movie.";
    case kNotVR:
        return "The movie holds no VR panorama.";
    case kBadPanorama:
        return "The movie's panorama description is damaged or of a kind we do not show.";
    case kBadTiles:
        return "The panorama's pictures are missing or damaged.";
    case kTooLarge:
        return "The panorama is too large to show.";
    default:
        return "The panorama could not be read.";
    }
}

int QzVRPanorama::LoadFile(const char* path) {
    if (!path || !*path) return kNotAMovie;
    // Non-blocking, so that opening a named pipe does not wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return kNotAMovie;
    QzMovieFdSource source(fd);
    const int status = Load(source);
    ::close(fd);
    return status;
}

int QzVRPanorama::Load(QzMovieByteSource& source) {
    // The old picture goes first and the members are filled only after the last tile has decoded,
    // so a failed load leaves no picture, neither the old one nor part of the new.
    pixels_.clear();
    width_ = height_ = 0;
    QzAtomMovie movie;
    if (ReadQzAtomMovie(source, &movie) != kQzAtomOk) return kNotAMovie;
    const QzAtomTrack* vr = movie.FindTrack(QzFourCc("qtvr"));
    if (!vr) return kNotVR;
    // The track that the VR track refers to is preferred; a search by type is the fallback for a
    // movie without a usable reference.
    const QzAtomTrack* pano = VRReferencedTrack(movie, *vr, QzFourCc("pano"), 1);
    if (!pano) pano = movie.FindTrack(QzFourCc("pano"));
    if (!pano) return kNotVR;

    // The panorama sample: a container with the 'pdat' atom.
    std::vector<QzAtomSample> samples;
    if (!QzAtomTrackSamples(*pano, source.Size(), &samples) || samples.empty() ||
        samples[0].size > kMostPanoramaSample)
        return kBadPanorama;
    std::string bytes;
    QzQTAtom root;
    QzPanoramaData pdat;
    if (!ReadVRSample(source, samples[0], &bytes) || !ReadQzQTAtomContainer(bytes, &root))
        return kBadPanorama;
    const QzQTAtom* atom = FindQzQTAtom(root, QzFourCc("pdat"));
    if (!atom || !ReadQzPanoramaData(atom->data, &pdat) || !VRSaneLimits(pdat)) return kBadPanorama;

    // The tiles: one column of framesY strips of the panorama turned a
    // quarter to the left, imageSizeX wide (the panorama's height) and
    // imageSizeY high in all (its length).
    const uint32_t turnedW = pdat.imageSizeX, turnedH = pdat.imageSizeY, n = pdat.imageFramesY;
    // The strips must divide the length evenly. For example, a size of 768 by 2496 in 24 frames
    // gives tiles of 768 by 104 and a panorama 2496 wide and 768 high.
    if (pdat.imageFramesX != 1 || n < 1 || turnedW < 1 || turnedW > 32767 || turnedH < 1 ||
        turnedH > 32767 || turnedH % n != 0)
        return kBadPanorama;
    if (uint64_t(turnedW) * turnedH > kMostPixels) return kTooLarge;
    const int tileW = int(turnedW), tileH = int(turnedH / n);
    const QzAtomTrack* image =
        VRReferencedTrack(movie, *pano, QzFourCc("imgt"), pdat.imageTrackIndex);
    if (!image) return kBadPanorama;
    samples.clear();
    // Surplus samples are ignored; only the first n are tiles.
    if (!QzAtomTrackSamples(*image, source.Size(), &samples) || samples.size() < n)
        return kBadTiles;

    const int length = int(turnedH), height = int(turnedW);
    std::vector<uint32_t> pixels;
    try {
        pixels.assign(size_t(length) * size_t(height), 0xff000000u);
    } catch (const std::bad_alloc&) {
        return kTooLarge;
    }
    QzVideoSampleDecoder decoder;
    std::vector<uint8_t> rgb;
    for (uint32_t k = 0; k < n; ++k) {
        const QzAtomSample& s = samples[k];
        // Sample descriptions are numbered from 1, hence the lower bound here and the - 1 at the
        // lookup.
        if (s.description < 1 || s.description > image->descriptions.size()) return kBadTiles;
        // A video description: its codec at 4, its coded width and height
        // at 32 and 34.
        const std::string& d = image->descriptions[s.description - 1];
        // The last field read below, the height, takes bytes 34 and 35.
        if (d.size() < 36) return kBadTiles;
        const uint32_t codec = VRBe32At(d, 4);
        const int codedW = VRBe16At(d, 32), codedH = VRBe16At(d, 34);
        if (!ReadVRSample(source, s, &bytes) ||
            !decoder.Decode(codec, bytes, codedW, codedH, tileW, tileH, &rgb))
            return kBadTiles;
        // Turned back: row y' of the stack is column L - 1 - y' of the
        // panorama, read top down from the stack's column 0.
        for (int r = 0; r < tileH; ++r) {
            // With a length of 2496 and tiles 104 high, the first row of tile 0 becomes column
            // 2495 and the last row of tile 23 becomes column 2495 - (2392 + 103) = 0. The tile's
            // x becomes the panorama's row.
            const int column = length - 1 - (int(k) * tileH + r);
            const uint8_t* p = rgb.data() + size_t(r) * size_t(tileW) * 3;
            for (int x = 0; x < tileW; ++x, p += 3)
                pixels[size_t(x) * size_t(length) + size_t(column)] =
                    0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    width_ = length;
    height_ = height;
    pixels_ = std::move(pixels);
    limits_ = pdat;
    // A track size out of range leaves the view size as it was.
    if (vr->width >= 1 && vr->width <= 32767 && vr->height >= 1 && vr->height <= 32767) {
        viewWidth_ = int(vr->width);
        viewHeight_ = int(vr->height);
    }
    return kOk;
}

bool QzVRPanorama::SetPanorama(int width, int height, std::vector<uint32_t> pixels,
                               const QzPanoramaData& limits) {
    // Everything is checked before anything is stored, so unlike a failed Load a refusal keeps the
    // current panorama. The pixels are rows from the top, without padding.
    if (width < 1 || width > 32767 || height < 1 || height > 32767 ||
        pixels.size() != size_t(width) * size_t(height) || !VRSaneLimits(limits))
        return false;
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    limits_ = limits;
    return true;
}

// Accepted limits span 360 degrees at most, so this holds only for a full turn, where the left and
// right edges of the picture meet.
bool QzVRPanorama::PanWraps() const { return limits_.maxPan - limits_.minPan >= 360.0f; }

// These are the limits' own values, not fitted to a view height; Clamp does that.
QzVRView QzVRPanorama::DefaultView() const {
    return QzVRView{limits_.defaultPan, limits_.defaultTilt, limits_.defaultFieldOfView};
}

namespace {

// Pixels of the picture a radian of pan covers: the cylinder's radius.
double VRRadiusOf(const QzPanoramaData& limits, int width) {
    // A picture 2496 wide over 360 degrees has a radius of 2496 / 6.2832, about 397 pixels. An
    // empty span is taken as a full turn, to avoid dividing by zero.
    const double span = double(limits.maxPan - limits.minPan) * kVRRadians;
    return span > 0 ? double(width) / span : double(width) / (2 * kVRPi);
}

}  // namespace

float QzVRPanorama::MaxFieldOfView() const {
    const double radius = VRRadiusOf(limits_, width_);
    // The picture's own cover, then the limits' tilt range and largest view.
    double most = 2 * std::atan(double(height_) / (2 * radius)) / kVRRadians;
    // With a radius of 397 and a height of 768 the picture covers about 88 degrees; a narrower
    // tilt range or a stated maximum lowers that. A maximum of 0 means that none is stated.
    most = std::min(most, double(limits_.maxTilt - limits_.minTilt));
    if (limits_.maxFieldOfView > 0) most = std::min(most, double(limits_.maxFieldOfView));
    return float(most);
}

float QzVRPanorama::MinFieldOfView(int viewHeight) const {
    double least = limits_.minFieldOfView;
    // Without a stated minimum, the zoom stops where the focal length in Render is four times the
    // radius, that is, where a picture pixel at the centre is about four screen pixels wide. A
    // view 320 high with a radius of 397 gives about 11.5 degrees.
    if (least <= 0) {
        const double radius = VRRadiusOf(limits_, width_);
        least = 2 * std::atan(double(std::max(viewHeight, 1)) / (8 * radius)) / kVRRadians;
    }
    // Never above the maximum, because std::clamp in Clamp needs its bounds in order.
    return float(std::min(least, double(MaxFieldOfView())));
}

QzVRView QzVRPanorama::Clamp(QzVRView view, int viewHeight) const {
    if (!IsLoaded()) return view;
    const float lo = MinFieldOfView(viewHeight), hi = MaxFieldOfView();
    // The field of view is settled first, since the tilt's range depends on it. NaN has to be
    // replaced beforehand, as std::clamp would let it through.
    if (!std::isfinite(view.fieldOfView)) view.fieldOfView = limits_.defaultFieldOfView;
    view.fieldOfView = std::clamp(view.fieldOfView, lo, hi);

    const double radius = VRRadiusOf(limits_, width_);
    // The angle from the horizon to the picture's upper or lower edge.
    const double cover = std::atan(double(height_) / (2 * radius)) / kVRRadians;
    const double top = std::min(double(limits_.maxTilt), cover);
    const double bottom = std::max(double(limits_.minTilt), -cover);
    const double half = view.fieldOfView / 2.0;
    if (!std::isfinite(view.tilt)) view.tilt = limits_.defaultTilt;
    // Half the view must fit above and below its centre: with a range of -44 to 44 and a field of
    // view of 60, the tilt may run from -14 to 14. A view as tall as the range has one place only,
    // the middle.
    if (top - bottom <= 2 * half)
        view.tilt = float((top + bottom) / 2);
    else
        view.tilt = float(std::clamp(double(view.tilt), bottom + half, top - half));

    if (!std::isfinite(view.pan)) view.pan = limits_.defaultPan;
    if (PanWraps()) {
        const double span = limits_.maxPan - limits_.minPan;
        // fmod keeps the sign of its first argument, hence the correction below: with limits of 0
        // to 360, a pan of -30 becomes 330 and one of 725 becomes 5.
        double p = std::fmod(double(view.pan) - limits_.minPan, span);
        if (p < 0) p += span;
        view.pan = float(limits_.minPan + p);
    } else {
        // Only the centre is held within the limits; where the sides of the view reach past the
        // picture, Render repeats its edge column.
        view.pan = std::clamp(view.pan, limits_.minPan, limits_.maxPan);
    }
    return view;
}

namespace {

// One of the two colour pairs (red and blue, or green) blended between a
// and b by f / 256; each lane stays within 16 bits.
inline uint32_t VRLerp2(uint32_t a, uint32_t b, uint32_t f) {
    // With f = 64, lanes of 200 and 100 give (200 * 192 + 100 * 64) / 256 = 175. The mask removes
    // the fraction bits that the shift moves down from the upper lane.
    return ((a * (256 - f) + b * f) >> 8) & 0x00ff00ffu;
}
// Alpha and green are shifted down into the lanes that red and blue use, blended there and shifted
// back.
inline uint32_t VRLerpPixel(uint32_t a, uint32_t b, uint32_t f) {
    return VRLerp2(a & 0x00ff00ffu, b & 0x00ff00ffu, f) |
           VRLerp2((a >> 8) & 0x00ff00ffu, (b >> 8) & 0x00ff00ffu, f) << 8;
}

}  // namespace

void QzVRPanorama::Render(const QzVRView& view, uint32_t* out, int width, int height,
                          size_t strideBytes, bool bilinear) const {
    if (!IsLoaded() || !out || width < 1 || height < 1) return;
    // Views that no clamped view can be: nothing to draw.
    if (!std::isfinite(view.pan) || !std::isfinite(view.tilt) || !(view.fieldOfView > 0) ||
        !(view.fieldOfView < 180) || std::fabs(view.tilt) >= 90)
        return;
    const int L = width_, H = height_;
    const double radius = VRRadiusOf(limits_, L);
    // Pan grows towards the left: with limits of 0 to 360 and 2496 columns, a pan of 90 falls on
    // column 270 / 360 * 2496 = 1872.
    const double span = double(limits_.maxPan - limits_.minPan);
    // The column at the view's centre: the largest pan at the left edge.
    const double centre = (double(limits_.maxPan) - view.pan) / span * L;
    const double tilt = view.tilt * kVRRadians;
    // The distance in pixels at which the view's height fills the field of view: 480 rows at 60
    // degrees give 240 / tan 30, about 416.
    const double focal = (height / 2.0) / std::tan(view.fieldOfView * kVRRadians / 2);
    const double cosT = std::cos(tilt), sinT = std::sin(tilt);
    const double halfH = H / 2.0;
    const bool wraps = PanWraps();
    const int64_t wrapF = int64_t(L) << 16;

    // One node more than there are segments, the last one held at the width: 20 columns need nodes
    // at 0, 8, 16 and 20.
    const int nodes = (width + kVRGridStep - 1) / kVRGridStep + 1;
    std::vector<float> nodeS(static_cast<size_t>(nodes)), nodeT(static_cast<size_t>(nodes));
    for (int j = 0; j < height; ++j) {
        const double y = height / 2.0 - (j + 0.5);
        // Turns the ray through this row up by the tilt; Y points up and Z out to the horizon.
        // Neither depends on x, so both are computed once a row.
        const double Y = y * cosT + focal * sinT;
        const double Z = -y * sinT + focal * cosT;
        for (int k = 0; k < nodes; ++k) {
            const double x = std::min(k * kVRGridStep, width) + 0.5 - width / 2.0;
            // atan2 also handles a Z below zero, which occurs when a tilted view looks past the
            // pole.
            const double a = std::atan2(x, Z);
            const double rho = std::sqrt(x * x + Z * Z);
            // Pixel-index coordinates: the centre of pixel i is at i.
            nodeS[size_t(k)] = float(centre + radius * a - 0.5);
            // Y / rho is the ray's rise per unit of horizontal distance, so the radius times that
            // is its height on the cylinder. It is subtracted because rows count downwards.
            nodeT[size_t(k)] = float(halfH - radius * Y / rho - 0.5);
        }
        uint32_t* row =
            reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + size_t(j) * strideBytes);
        for (int k = 0; k + 1 < nodes; ++k) {
            const int first = k * kVRGridStep, last = std::min(first + kVRGridStep, width);
            if (last <= first) break;
            double s0 = nodeS[size_t(k)];
            // Brings the start into 0 to L, so -3 becomes L - 3. The slope below uses the nodes as
            // computed, so folding the start puts no jump into it.
            if (wraps) s0 -= std::floor(s0 / L) * L;
            const double ds = (nodeS[size_t(k) + 1] - nodeS[size_t(k)]) / (last - first);
            const double dt = (nodeT[size_t(k) + 1] - nodeT[size_t(k)]) / (last - first);
            // 16.16 fixed point along the segment.
            int64_t sf = std::llround(s0 * 65536), tf = std::llround(nodeT[size_t(k)] * 65536.0);
            const int64_t dsf = std::llround(ds * 65536), dtf = std::llround(dt * 65536);
            for (int i = first; i < last; ++i, sf += dsf, tf += dtf) {
                // Rounding or a step can carry sf past either end. It must be folded back for each
                // pixel, because the wrapping paths below do not clamp the column.
                if (wraps) {
                    while (sf >= wrapF) sf -= wrapF;
                    while (sf < 0) sf += wrapF;
                }
                if (!bilinear) {
                    // Adding a half rounds to the nearest pixel; just short of the right edge that
                    // gives L, which is column 0 again in a full turn.
                    int x = int((sf + 0x8000) >> 16);
                    if (wraps)
                        x = x >= L ? x - L : x;
                    else
                        x = std::clamp(x, 0, L - 1);
                    const int y = std::clamp(int((tf + 0x8000) >> 16), 0, H - 1);
                    row[i] = pixels_[size_t(y) * size_t(L) + size_t(x)];
                    continue;
                }
                // The shift rounds down, so a position of -0.25 is pixel -1 with a fraction of 192
                // / 256; the checks below turn that into the edge pixel alone.
                int x0 = int(sf >> 16), y0 = int(tf >> 16);
                uint32_t fx = uint32_t(sf >> 8) & 0xffu, fy = uint32_t(tf >> 8) & 0xffu;
                int x1;
                if (wraps) {
                    // The last column blends with the first, which hides the seam of a full turn.
                    x1 = x0 + 1 == L ? 0 : x0 + 1;
                } else {
                    if (x0 < 0) x0 = 0, fx = 0;
                    if (x0 >= L - 1) x0 = L - 1, fx = 0;
                    x1 = std::min(x0 + 1, L - 1);
                }
                // Rows never wrap: above or below the picture its edge row is repeated, with the
                // fraction cleared so that no neighbour is mixed in.
                if (y0 < 0) y0 = 0, fy = 0;
                if (y0 >= H - 1) y0 = H - 1, fy = 0;
                const int y1 = std::min(y0 + 1, H - 1);
                const uint32_t* r0 = pixels_.data() + size_t(y0) * size_t(L);
                const uint32_t* r1 = pixels_.data() + size_t(y1) * size_t(L);
                const uint32_t top = VRLerpPixel(r0[x0], r0[x1], fx);
                const uint32_t bottom = VRLerpPixel(r1[x0], r1[x1], fx);
                // The alpha is forced to opaque here, while the nearest-pixel path copies the
                // stored pixel as it is.
                row[i] = 0xff000000u | VRLerpPixel(top, bottom, fy);
            }
        }
    }
}
