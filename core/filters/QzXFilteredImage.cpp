// The filtered view.
#include "core/filters/QzXFilteredImage.h"

#include "core/base/QzAllocator.h"
#include "core/filters/QzImagePipe.h"
#include "core/image/QzPixelRows.h"

#include <algorithm>
#include <cstring>

namespace {

bool Filterable(int pixelType) { return pixelType == kQzPixGray || pixelType == kQzPixRGB; }

// Repeats the edge of the read area [l, r) x [t, b) of a width x height block
// over the rest of the block: columns outward along each read row, then
// whole rows up and down.
void ReplicateRim(uint8_t* block, size_t stride, size_t bpp, int l, int t, int r, int b, int width,
                  int height) {
    for (int y = t; y < b; ++y) {
        uint8_t* row = block + size_t(y) * stride;
        for (int x = 0; x < l; ++x) std::memcpy(row + size_t(x) * bpp, row + size_t(l) * bpp, bpp);
        for (int x = r; x < width; ++x)
            std::memcpy(row + size_t(x) * bpp, row + size_t(r - 1) * bpp, bpp);
    }
    for (int y = 0; y < t; ++y)
        std::memcpy(block + size_t(y) * stride, block + size_t(t) * stride, stride);
    for (int y = b; y < height; ++y)
        std::memcpy(block + size_t(y) * stride, block + size_t(b - 1) * stride, stride);
}

}  // namespace

QzXFilteredImage::~QzXFilteredImage() { Release(); }

void QzXFilteredImage::Release() {
    chain_.Release();
    nested_ = nullptr;
    source_ = nullptr;
    pipe_ = nullptr;
}

int QzXFilteredImage::Attach(QzXImage* source, QzImagePipe* pipe) {
    Release();
    if (!source || !pipe) return kQzOutOfMemory;
    if (!Filterable(source->GetPixelType())) {
        auto* nested = new QzXFilteredImage;
        if (nested) nested->SetEdgesReplicated(replicateEdges_);
        if (chain_.Build(source, nested, [&](QzXImage* working) {
                return nested->Attach(working, pipe);
            }) != kQzOk) {
            Release();
            return kQzOutOfMemory;
        }
        nested_ = nested;
        SetBackground(background_);
    }
    source_ = source;
    pipe_ = pipe;
    if (CopyAttributes(*source) != kQzOk) {
        Release();
        return kQzOutOfMemory;
    }
    return kQzOk;
}

int QzXFilteredImage::GetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                                int flag) {
    if (!source_) return QzXImage::GetPixels(buffer, rowBytes, rect, channels, flag);
    // Every type a pipe cannot take reads through the conversion chain.
    if (QzXImage* back = chain_.Back())
        return back->GetPixels(buffer, rowBytes, rect, channels, flag);
    if (channels != (channelMask_ & kQzChanColorBits))
        return source_->GetPixels(buffer, rowBytes, rect, channels, flag);
    return Filter(buffer, rowBytes, rect, channels, flag);
}

int QzXFilteredImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                  int channels, int flag) {
    if (!source_) return QzXImage::DoGetPixels(buffer, rowBytes, rect, channels, flag);
    return GetPixels(buffer, rowBytes, rect, channels, flag);
}

void QzXFilteredImage::SetEdgesReplicated(bool on) {
    replicateEdges_ = on;
    if (nested_) nested_->SetEdgesReplicated(on);
}

void QzXFilteredImage::SetBackground(uint8_t value) {
    QzXImage::SetBackground(value);
    chain_.SetBackground(value);
}

int QzXFilteredImage::Filter(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                             int flag) {
    const int width = int(rect.right) - int(rect.left);
    const int height = int(rect.bottom) - int(rect.top);
    if (width <= 0 || height <= 0) return kQzOk;

    // The grown block, in wide coordinates: a rectangle at the far edge of a
    // 32767-pixel picture grows past what 16 bits hold.
    const int margin = QzImagePipe::MarginOf(pipe_->GetKernelSize());
    const int left = rect.left - margin, top = rect.top - margin;
    const int grownWidth = width + 2 * margin, grownHeight = height + 2 * margin;
    const size_t bpp = size_t(BytesPerPixel(channels));
    const size_t stride = bpp * size_t(grownWidth);
    uint8_t* scratch = static_cast<uint8_t*>(QzAllocate(stride * size_t(grownHeight)));
    if (!scratch) return kQzOutOfMemory;

    // What lies outside the picture is the background; the rest is read
    // through the source's own read, so a source that is a view itself
    // (another filtered view, say) gives what it shows, not its storage.
    const int l = std::max(left, 0), t = std::max(top, 0);
    const int r = std::min(left + grownWidth, int(width_));
    const int b = std::min(top + grownHeight, int(height_));
    int result = kQzOk;
    const bool inside = l < r && t < b;
    const bool rim = l > left || t > top || r < left + grownWidth || b < top + grownHeight;
    if (rim && !(replicateEdges_ && inside))
        FillBackgroundBytes(scratch, stride * size_t(grownHeight), channels);
    if (inside) {
        const QzRect area{int16_t(l), int16_t(t), int16_t(r), int16_t(b)};
        uint8_t* at = scratch + size_t(t - top) * stride + size_t(l - left) * bpp;
        result = source_->GetPixels(at, stride, area, channels, flag);
        if (result == kQzOk && rim && replicateEdges_)
            ReplicateRim(scratch, stride, bpp, l - left, t - top, r - left, b - top, grownWidth,
                         grownHeight);
    }
    if (result == kQzOk) {
        const int piped =
            bpp == 1   ? pipe_->ProcessGray(buffer, scratch, width, height, rowBytes, stride)
            : bpp == 3 ? pipe_->ProcessRgb(buffer, scratch, width, height, rowBytes, stride)
                       : kQzOk;
        if (piped != kQzOk) result = kQzOutOfMemory;
    }
    QzRelease(scratch);
    return result;
}

bool QzXFilteredImage::AllowsConcurrentBlocks() {
    if (!pipe_ || !pipe_->IsShareable()) return false;
    if (QzXImage* back = chain_.Back()) return back->AllowsConcurrentBlocks();
    return source_ && source_->AllowsConcurrentBlocks();
}
