// The template picture with a placed photo; see QzXTemplateImage.h.
#include "core/views/QzXTemplateImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/QzAllocator.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzXResizedImage.h"

namespace {

// The rectangle at (0, 0) of width x height, each side clamped to what a
// picture can have.
QzRect ClampedRectAtOrigin(double width, double height) {
    // Clamped as a double, since the cast to 16 bits comes last; 300.9 becomes 300.
    auto side = [](double v) { return int16_t(std::clamp(v, 0.0, double(kQzMaxSide))); };
    return QzRect(0, 0, side(width), side(height));
}

}  // namespace

QzXTemplateImage::~QzXTemplateImage() { Release(); }

// template_, preview_ and placed_ are owned; photo_ is the caller's and is only forgotten.
void QzXTemplateImage::Release() {
    delete template_;
    delete preview_;
    delete placed_;
    template_ = nullptr;
    preview_ = nullptr;
    placed_ = nullptr;
    photo_ = nullptr;
    photoRgb_.Release();
    placedSize_ = window_ = placement_ = QzRect();
    previewScale_ = 1;
    width_ = height_ = 0;
}

// Takes ownership of templ only when it answers kQzOk. SetPhoto places the photo by the window
// found here, so it has to come after.
int QzXTemplateImage::SetTemplate(QzXImage* templ) {
    if (templ == nullptr || templ->GetPixelType() != kQzPixRGB) return kQzWrongType;
    if (templ != template_) delete template_;
    template_ = templ;
    delete preview_;
    preview_ = nullptr;
    previewScale_ = 1;
    pixelType_ = kQzPixRGB;
    width_ = int16_t(templ->GetWidth());
    height_ = int16_t(templ->GetHeight());
    channelMask_ = templ->GetChannelMask() & kQzChanColorBits;
    resolution_ = templ->GetResolution();
    SetPalette(nullptr);
    FindWindow();
    return kQzOk;
}

// The window is the box round all purely black pixels: black in columns 10 to 19 and rows 5 to 8
// gives (10, 5, 20, 9). Without black, or without memory for a row, it is the whole picture; a
// failed read ends the search with the rows seen so far.
void QzXTemplateImage::FindWindow() {
    window_ = ClampedRectAtOrigin(width_, height_);
    const size_t rowBytes = size_t(width_) * 3;
    auto* row = static_cast<uint8_t*>(QzAllocate(rowBytes));
    if (row == nullptr) return;
    // Inverted, so the first black pixel sets all four; right left at -1 means none was found.
    int left = width_, top = height_, right = -1, bottom = -1;
    for (int y = 0; y < height_; ++y) {
        if (template_->GetPixels(row, rowBytes, QzRect(0, int16_t(y), width_, int16_t(y + 1)),
                                 kQzChanThree, 1) != kQzOk)
            break;
        for (int x = 0; x < width_; ++x) {
            const uint8_t* p = row + size_t(x) * 3;
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    QzRelease(row);
    if (right >= 0)
        window_ = QzRect(int16_t(left), int16_t(top), int16_t(right + 1), int16_t(bottom + 1));
}

// Sizes the photo to cover window_ in its own proportions. For a 400 x 200 photo and a 100 x 100
// window the factors are 0.25 and 0.5; with 0.5 it becomes 200 x 100.
void QzXTemplateImage::FitPhoto() {
    // The larger factor: the photo covers the window both ways.
    const double f = std::max(double(window_.Height()) / photo_->GetHeight(),
                              double(window_.Width()) / photo_->GetWidth());
    placedSize_ = ClampedRectAtOrigin(int(f * photo_->GetWidth()),
                                      int(f * photo_->GetHeight()));  // truncated
}

// placement_ is the window in the placed photo's coordinates. It is shifted, not cut, and so keeps
// the window's size: over a photo 200 wide, 130 .. 230 becomes 100 .. 200.
void QzXTemplateImage::ClampPlacement() {
    const int w = window_.Width(), h = window_.Height();
    if (placement_.left < 0) placement_.left = 0, placement_.right = int16_t(w);
    if (placement_.top < 0) placement_.top = 0, placement_.bottom = int16_t(h);
    if (placement_.right > placedSize_.right)
        placement_.right = placedSize_.right, placement_.left = int16_t(placedSize_.right - w);
    if (placement_.bottom > placedSize_.bottom)
        placement_.bottom = placedSize_.bottom, placement_.top = int16_t(placedSize_.bottom - h);
}

// Answers 1 once the photo is placed and rendered, else 0. photo stays the caller's and must live
// on, as each rendering reads it again; placed is owned from the moment it is stored, even if
// RenderPhoto then fails.
int QzXTemplateImage::SetPhoto(QzXImage* photo, QzXTmmImage* placed, int mode) {
    if (template_ == nullptr || photo == nullptr || placed == nullptr) return 0;
    if (photoRgb_.Attach(photo, kQzPixRGB, nullptr, 0) != kQzOk) {
        // photoRgb_ may no longer show the former photo after a failed Attach.
        photo_ = nullptr;
        return 0;
    }
    photo_ = photo;
    if (placed != placed_) delete placed_;
    placed_ = placed;
    placedSize_ = QzRect();
    // Mode 1 keeps the photo's own size, reduced like the template: 2000 x 1600 at a preview scale
    // of 4 becomes 500 x 400.
    if (mode == 1 && photo->GetWidth() > window_.Width() && photo->GetHeight() > window_.Height())
        placedSize_ = ClampedRectAtOrigin(photo->GetWidth() / previewScale_,
                                          photo->GetHeight() / previewScale_);
    else
        FitPhoto();
    const int left = (placedSize_.right - window_.Width()) / 2;
    const int top = (placedSize_.bottom - window_.Height()) / 2;
    placement_ = QzRect(int16_t(left), int16_t(top), int16_t(left + window_.Width()),
                        int16_t(top + window_.Height()));
    return RenderPhoto();
}

// point counts from the window's corner. Adding the old placement gives its place on the photo,
// and factor carries that to the new size, where it becomes the window's centre: for a window 100
// wide at 50 .. 150, point.x = 50 and factor 2 give a left of 2 * 100 - 50 = 150. Answers 1 only
// when rendering succeeds and the placement has changed.
int QzXTemplateImage::ZoomAt(QzPoint point, double factor) {
    if (photo_ == nullptr) return 0;
    const QzRect before = placement_;
    // In full width first: a 16-bit size would wrap before it is limited.
    double w = std::trunc(placedSize_.right * factor), h = std::trunc(placedSize_.bottom * factor);
    if (w < window_.Width() || h < window_.Height()) {
        FitPhoto();
        w = placedSize_.right, h = placedSize_.bottom;
    }
    if (w > 2.0 * photo_->GetWidth() || h > 2.0 * photo_->GetHeight()) {
        // One factor for both sides keeps the proportions: for a 200 x 100 photo, 500 x 250 gets v
        // = 0.8 and ends at 400 x 200.
        const double v = 2.0 * photo_->GetWidth() / w;
        w = std::trunc(w * v), h = std::trunc(h * v);
    }
    placedSize_ = ClampedRectAtOrigin(w, h);
    const int left = int(factor * (point.x + before.left)) - window_.Width() / 2;
    const int top = int(factor * (point.y + before.top)) - window_.Height() / 2;
    placement_ = QzRect(int16_t(left), int16_t(top), int16_t(left + window_.Width()),
                        int16_t(top + window_.Height()));
    ClampPlacement();
    if (!RenderPhoto()) return 0;
    return QzRect::IsEqual(placement_, before) ? 0 : 1;
}

// Moves the window over the photo, so a positive dx shows what lies further right. The photo's
// size stays, so placed_ is not rendered again.
int QzXTemplateImage::MovePhoto(int dx, int dy) {
    const QzRect before = placement_;
    placement_.Offset(int16_t(dx), int16_t(dy));
    ClampPlacement();
    return QzRect::IsEqual(placement_, before) ? 0 : 1;
}

// A divisor of 1 goes back to the template itself. The new preview is finished before the old one
// is deleted, so a failed resize leaves the old one in use.
void QzXTemplateImage::SetPreviewScale(int divisor) {
    if (template_ == nullptr || divisor < 1) return;
    QzXTmmImage* preview = nullptr;
    if (divisor > 1) {
        preview = new QzXTmmImage();
        if (preview == nullptr || ResizeInto(template_, template_->GetWidth() / divisor,
                                             template_->GetHeight() / divisor, preview) != kQzOk) {
            delete preview;  // nothing else changes
            return;
        }
    }
    delete preview_;
    preview_ = preview;
    // Taken before previewScale_ changes: going from 2 to 4 gives 0.5, and a window edge at 100
    // moves to 50.
    const double ratio = double(previewScale_) / divisor;
    width_ = int16_t(template_->GetWidth() / divisor);
    height_ = int16_t(template_->GetHeight() / divisor);
    auto scale = [ratio](QzRect& r) {
        r = QzRect(int16_t(r.left * ratio), int16_t(r.top * ratio), int16_t(r.right * ratio),
                   int16_t(r.bottom * ratio));
    };
    scale(window_);
    previewScale_ = int16_t(divisor);
    if (photo_ != nullptr) {
        scale(placedSize_);
        scale(placement_);
        RenderPhoto();
    }
}

// Starts from the photo, not from the former placed_, so repeated zooming does not add up losses.
// It must follow each change of placedSize_, as reads take their pixels from placed_.
int QzXTemplateImage::RenderPhoto() {
    if (photo_ == nullptr || placed_ == nullptr || placedSize_.right < 1 || placedSize_.bottom < 1)
        return 0;
    return ResizeInto(&photoRgb_, placedSize_.right, placedSize_.bottom, placed_) == kQzOk ? 1 : 0;
}

int QzXTemplateImage::ResizeInto(QzXImage* source, int width, int height, QzXImage* target) {
    QzXResizedImage resized;
    const int rc = resized.Attach(source, width, height, 1);
    return rc != kQzOk ? rc : target->CopyFrom(&resized, nullptr);
}

bool QzXTemplateImage::ReadPlacedPhoto(const QzRect& inWindow, uint8_t* at, size_t rowBytes,
                                       int flag) {
    QzRect from = inWindow;
    // With the window at 40 and the placement at 50, picture column 45 is photo column 55.
    from.Offset(int16_t(placement_.left - window_.left), int16_t(placement_.top - window_.top));
    QzRect readable;
    if (!readable.SetIntersection(from, placed_->GetBounds())) return false;
    uint8_t* first =
        at + size_t(readable.top - from.top) * rowBytes + size_t(readable.left - from.left) * 3;
    if (placed_->GetPixels(first, rowBytes, readable, kQzChanThree, flag) != kQzOk) return false;
    // Past the placed photo's edge (only ever the one row or column of a
    // reduced preview) the edge pixel is repeated.
    const int rows = from.Height(), cols = from.Width();
    const int readTop = readable.top - from.top, readBottom = readable.bottom - from.top;
    const int readLeft = readable.left - from.left, readRight = readable.right - from.left;
    // Columns first: the missing rows are then copied whole from a finished row, corners included.
    for (int y = readTop; y < readBottom; ++y) {
        uint8_t* row = at + size_t(y) * rowBytes;
        for (int x = 0; x < readLeft; ++x) std::memcpy(row + x * 3, row + readLeft * 3, 3);
        for (int x = readRight; x < cols; ++x)
            std::memcpy(row + x * 3, row + (readRight - 1) * 3, 3);
    }
    for (int y = 0; y < readTop; ++y)
        std::memcpy(at + size_t(y) * rowBytes, at + size_t(readTop) * rowBytes, size_t(cols) * 3);
    for (int y = readBottom; y < rows; ++y)
        std::memcpy(at + size_t(y) * rowBytes, at + size_t(readBottom - 1) * rowBytes,
                    size_t(cols) * 3);
    return true;
}

// The picture is put together at each read and has no pixels of its own.
int QzXTemplateImage::DoPutPixels(const uint8_t*, size_t, const QzRect&, int, int) {
    return kQzWrongType;
}

int QzXTemplateImage::DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                  int channels, int flag) {
    if (channels == 0) channels = channelMask_;
    if (template_ == nullptr || channels != kQzChanThree) return SetErrorCode(kQzSubUnavailable);
    const int w = rect.Width(), h = rect.Height();
    const size_t blockRow = size_t(w) * 3;
    // Two halves: the template's pixels, then the photo's at the same positions, filled only
    // inside inWindow.
    auto* block = static_cast<uint8_t*>(QzAllocate(blockRow * size_t(h) * 2));
    if (block == nullptr) return kQzOutOfMemory;
    uint8_t* photoBlock = block + blockRow * size_t(h);
    QzXImage* shown = preview_ != nullptr ? static_cast<QzXImage*>(preview_) : template_;
    if (shown->GetPixels(block, blockRow, rect, kQzChanThree, flag) != kQzOk) {
        QzRelease(block);
        return kQzOutOfMemory;
    }
    // The reduced copy samples each cell at its first source pixel, so its
    // black window can reach one row and one column past the window scaled
    // down with truncation; the photo shows there too, its edge repeated,
    // or the preview would draw a black line the result does not have.
    QzRect shownWindow = window_;
    if (preview_ != nullptr) {
        ++shownWindow.right;
        ++shownWindow.bottom;
    }
    QzRect inWindow;
    const bool withPhoto =
        photo_ != nullptr && placed_ != nullptr && inWindow.SetIntersection(rect, shownWindow);
    if (withPhoto && !ReadPlacedPhoto(inWindow,
                                      photoBlock + size_t(inWindow.top - rect.top) * blockRow +
                                          size_t(inWindow.left - rect.left) * 3,
                                      blockRow, flag)) {
        QzRelease(block);
        return kQzOutOfMemory;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* t = block + size_t(y) * blockRow;
        const uint8_t* p = photoBlock + size_t(y) * blockRow;
        uint8_t* out = buffer + size_t(y) * rowBytes;
        for (int x = 0; x < w; ++x, t += 3, p += 3, out += 3) {
            const bool black = t[0] == 0 && t[1] == 0 && t[2] == 0;
            // Contains guards the part of the photo half that was not filled.
            if (withPhoto && black &&
                inWindow.Contains(int16_t(rect.left + x), int16_t(rect.top + y))) {
                std::memcpy(out, p, 3);
            } else {
                // Near-black drawing in a template shows black without
                // becoming part of the window.
                for (int k = 0; k < 3; ++k) out[k] = t[k] == 1 ? 0 : t[k];
            }
        }
    }
    QzRelease(block);
    return kQzOk;
}
