// The panorama of a VR movie as our viewer holds it: read through our atom
// reader (the VR track, its panorama track and 'pdat' atom, the image track
// of tiles), the tiles decoded and stacked, and the stack turned back a
// quarter to the right into the cylinder's picture, L pixels around and H
// high. Views of the cylinder are rendered from it.
//
// The cylinder: its circumference is the picture's width L, so its radius
// is R = L / 2 pi pixels, and a row lies R tan(elevation) above or below the
// horizon at the picture's middle. Pan angles grow to the left (the
// picture's left edge is the largest pan, its right edge the smallest) and
// tilt grows upwards; the field of view is vertical. All angles in degrees.
//
// Movies come from outside: every size, count and limit is checked before
// it is used, and a movie that does not hold a panorama we can show is
// refused with a status and a plain sentence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/movies/QzAtomReader.h"

class QzMovieByteSource;

struct QzVRView {
    float pan = 0, tilt = 0, fieldOfView = 0;
};

class QzVRPanorama
{
public:
    enum Status {
        kOk = 0,
        kNotAMovie,    // no movie the atom reader takes
        kNotVR,        // no QuickTime VR track or no panorama track
        kBadPanorama,  // no readable 'pdat', or limits or sizes that make no panorama
        kBadTiles,     // the image track's tiles are missing or do not decode
        kTooLarge,     // more pixels than we hold
    };
    // The most pixels a panorama may have (256 MB as 32-bit pixels).
    static constexpr uint64_t kMostPixels = uint64_t(1) << 26;

    int Load(QzMovieByteSource& source);
    int LoadFile(const char* path);
    // Takes a cylinder's picture directly: width x height pixels 0xffRRGGBB,
    // rows top down; limits as a 'pdat' gives them. False for sizes outside
    // 1..32767 or a pixel count that does not match.
    bool SetPanorama(int width, int height, std::vector<uint32_t> pixels,
                     const QzPanoramaData& limits);

    // A plain sentence for a status.
    static const char* StatusText(int status);

    bool IsLoaded() const { return !pixels_.empty(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    const QzPanoramaData& Limits() const { return limits_; }
    // The view's size the movie asks for (its VR track's size): 320 x 240
    // for the movies we write.
    int ViewWidth() const { return viewWidth_; }
    int ViewHeight() const { return viewHeight_; }
    // Whether the pan limits go all the way round (the view wraps).
    bool PanWraps() const;

    // The view the movie opens with.
    QzVRView DefaultView() const;
    // The smallest and largest field of view for a view viewHeight high: at
    // most what the limits allow and never more than the picture's height
    // covers; a limit of 0 lets the view zoom in until one of the picture's
    // pixels covers four of the view's.
    float MinFieldOfView(int viewHeight) const;
    float MaxFieldOfView() const;
    // The view held to the limits: pan wrapped into them (or held inside
    // when they do not go round), the field of view held, and the tilt held
    // so that the view's top and bottom stay inside the tilt limits.
    QzVRView Clamp(QzVRView view, int viewHeight) const;

    // Renders view into out (width x height pixels 0xffRRGGBB, rows
    // strideBytes apart): bilinear, or nearest neighbour for speed while the
    // user drags. Nothing without a panorama.
    void Render(const QzVRView& view, uint32_t* out, int width, int height, size_t strideBytes,
                bool bilinear) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
    QzPanoramaData limits_;
    int viewWidth_ = 320, viewHeight_ = 240;
};
