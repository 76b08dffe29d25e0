/*
 * Builds a polygon's shape in a small grey mask and merges it into the picture's mask channel.
 * MakeFromPolygon measures the points, allocates the mask and calls BuildShape, which draws, fills
 * and remaps it; ApplyToImage then blurs it if asked, and CombineIntoSelection writes the result
 * in bands. The line plotter and the span filler reach the mask through plain callbacks whose user
 * pointer is the selector, so overrides of the virtual pixel and row methods take effect.
 * AllocateMask has to come before any row access, because all rows pass through one shared buffer
 * that it sets up.
 */
#include "editing/masks/QzXMaskSelect.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/base/QzList.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/filters/QzAdjustPipe.h"
#include "core/filters/QzSmoothFilter.h"
#include "core/filters/QzXFilteredImage.h"
#include "core/image/QzImageTypes.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXFramedImage.h"
#include "editing/masks/QzLinePlotter.h"
#include "editing/masks/QzSpanFiller.h"
#include "framework/services/QzXSelection.h"

namespace {

// The combine works through the picture in bands of this many rows.
constexpr int kBandRows = 16;

QzPoint* PointAt(QzList* points, int i) { return static_cast<QzPoint*>(points->GetAt(i)); }

// The user pointer must have been stored as a QzXMaskSelect*, since the cast back from void* is
// unchecked. This holds for the other three callbacks too.
void PutThroughSelect(int16_t x, int16_t y, uint8_t value, void* user) {
    static_cast<QzXMaskSelect*>(user)->PutMaskPixel(x, y, value);
}

uint8_t GetThroughSelect(int16_t x, int16_t y, void* user) {
    return static_cast<QzXMaskSelect*>(user)->GetMaskPixel(x, y);
}

uint8_t* ReadThroughSelect(int16_t y, void* user) {
    return static_cast<QzXMaskSelect*>(user)->ReadMaskRow(y);
}

int WriteThroughSelect(int16_t y, void* user) {
    return static_cast<QzXMaskSelect*>(user)->WriteMaskRow(y);
}

// Gives null when memory is short, which ApplyToImage answers by leaving out the feather. Radii
// above 4 share the largest blur.
std::unique_ptr<QzSmoothFilter> FeatherBlurBySize(int radius) {
    switch (radius) {
    case 1:
        return std::unique_ptr<QzSmoothFilter>(new (std::nothrow) QzBlur2Pass3x3);
    case 2:
        return std::unique_ptr<QzSmoothFilter>(new (std::nothrow) QzBlur2Pass5x5);
    case 3:
        return std::unique_ptr<QzSmoothFilter>(new (std::nothrow) QzBlur2Pass7x7);
    default:
        return std::unique_ptr<QzSmoothFilter>(new (std::nothrow) QzBlur2Pass9x9);
    }
}

// The blur that feathers by radius: 3 x 3 for 1 up to 9 x 9 for 4 and more.
// It rounds each pass, so a fully selected inside stays at 255 and a clear
// ground at 0; truncating would leave the inside a level or two short.
std::unique_ptr<QzSmoothFilter> FeatherBlur(int radius) {
    std::unique_ptr<QzSmoothFilter> blur = FeatherBlurBySize(radius);
    if (blur) blur->SetRounding(true);
    return blur;
}

}  // namespace

// In a destructor the call reaches this class's FreeMask, not an override, so a subclass with
// buffers of its own has to release them in its own destructor.
QzXMaskSelect::~QzXMaskSelect() { FreeMask(); }

int QzXMaskSelect::SelectAll(QzXImage* picture) { return QzSelectAll(picture); }

int QzXMaskSelect::Deselect(QzXImage* picture) { return QzDeselect(picture); }

void QzXMaskSelect::ShiftPoints(QzList* points, int dx, int dy) {
    for (int i = 0; i < points->GetCount(); ++i) {
        QzPoint* p = PointAt(points, i);
        p->x = int16_t(p->x + dx);
        p->y = int16_t(p->y + dy);
    }
}

int QzXMaskSelect::MakeFromPolygon(QzXImage* picture, QzList* points, int mode, int16_t smooth,
                                   int16_t feather) {
    if (!picture || !points) return kQzNothingDone;
    // A bilevel picture keeps its mask as bits: it is worked on as grey.
    QzXModeChangedImage grey;
    QzXImage* target = picture;
    if (picture->GetPixelType() == kQzPixBilevel) {
        if (const int status = grey.Attach(picture, kQzPixGray, nullptr, 0)) return status;
        target = &grey;
    }
    if (points->GetCount() < 3) return kQzNothingDone;
    QzPoint* first = PointAt(points, 0);
    int left = first->x, top = first->y, right = first->x, bottom = first->y;
    for (int i = 1; i < points->GetCount(); ++i) {
        const QzPoint* p = PointAt(points, i);
        left = std::min<int>(left, p->x);
        top = std::min<int>(top, p->y);
        right = std::max<int>(right, p->x);
        bottom = std::max<int>(bottom, p->y);
    }
    // Right and bottom are exclusive, hence the + 1. Points (10,20), (14,20) and (14,23) give the
    // rectangle 10,20 to 15,24 and so a mask of 5 x 4.
    const QzRect bounds(int16_t(left), int16_t(top), int16_t(right + 1), int16_t(bottom + 1));
    if (const int status = AllocateMask(target, bounds)) return status;
    const int status = BuildShape(target, points, bounds, mode, smooth, feather);
    FreeMask();
    if (status == kQzOk) picture->SetHasMask(1);
    return status;
}

// Expects a mask just allocated for the same bounds, and leaves freeing it to the caller, on
// failure as well.
int QzXMaskSelect::BuildShape(QzXImage* picture, QzList* points, const QzRect& bounds, int mode,
                              int16_t smooth, int16_t feather) {
    if (const int status = mask_.FillValue(kInsideValue, mask_.GetBounds(), kQzChanOne, 0))
        return status;
    // The points are moved into mask coordinates, where the top left of bounds is (0,0). From here
    // on no path may return before the shift back below, as the list belongs to the caller.
    ShiftPoints(points, -bounds.left, -bounds.top);
    DrawEdges(points, kEdgeValue, 0, 0);
    // Everything reachable from the margin without crossing an edge is
    // outside.
    const QzRect window(-1, -1, int16_t(width_ + 1), int16_t(height_ + 1));
    // The seed is a corner of the margin, which no polygon point can occupy, so the fill starts
    // outside whatever the shape. For a 5 x 4 mask the window covers columns -1 to 5 and rows -1
    // to 4, a closed ring that lets the fill get round a shape touching the mask's sides.
    int status = QzSpanFiller::Fill(&ReadThroughSelect, &WriteThroughSelect, this, QzPoint{-1, -1},
                                    window, kFillMarker, kOutsideValue);
    if (status == kQzOk) {
        // After the fill the mask holds 0 outside, 2 on the edges and 255 inside. The table turns
        // 2 into 255, so the edges count as selected before they are drawn again; 0 and 255 stay
        // as they are.
        uint8_t table[256];
        table[0] = table[1] = 0;
        std::memset(table + 2, 255, 254);
        QzRemapPipe pipe(table);
        QzXFilteredImage mapped;
        status = mapped.Attach(&mask_, &pipe);
        if (status == kQzOk) status = CopyImage(&mask_, &mapped, kQzChanOne, 0, nullptr, 0);
    }
    if (status == kQzOk) DrawSmoothEdges(points, kInsideValue, smooth);
    // Done before the status is looked at, so a failed fill or remap also gives the caller its
    // points back.
    ShiftPoints(points, bounds.left, bounds.top);
    if (status != kQzOk) return status;
    // The mask already holds final values here, so no table goes along.
    return ApplyToImage(picture, bounds, mode, nullptr, feather);
}

// One allocation serves both arrays: height + 2 row flags, then width + 2 row bytes. A 5 x 4 mask
// takes 13 bytes, flags at 0 to 5 and the row buffer from 6. The flags must start at zero, meaning
// no row read yet. The mask's own pixels are not set here; the caller fills them.
int QzXMaskSelect::AllocateMask(QzXImage*, const QzRect& bounds) {
    FreeMask();
    if (const int status = mask_.Create(kQzPixGray, bounds.Width(), bounds.Height(), nullptr))
        return status;
    width_ = bounds.Width();
    height_ = bounds.Height();
    const size_t bytes = size_t(width_) + size_t(height_) + 4;
    rowFlags_ = new (std::nothrow) uint8_t[bytes];
    if (!rowFlags_) {
        FreeMask();
        return kQzOutOfMemory;
    }
    std::memset(rowFlags_, 0, bytes);
    rowBuffer_ = rowFlags_ + height_ + 2;
    return kQzOk;
}

// Can be called at any time, also twice or with nothing held. rowBuffer_ points into the rowFlags_
// block and must not be deleted by itself. Resetting maskPart_ keeps the next shape from being cut
// to the last one's part.
void QzXMaskSelect::FreeMask() {
    maskPart_ = QzRect();
    delete[] rowFlags_;
    rowFlags_ = nullptr;
    rowBuffer_ = nullptr;
    mask_.Release();
    width_ = height_ = 0;
}

void QzXMaskSelect::PutMaskPixel(int16_t x, int16_t y, uint8_t value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    mask_.PutPixels(&value, 1, QzRect(x, y, int16_t(x + 1), int16_t(y + 1)), kQzChanOne, 1, 0);
}

uint8_t QzXMaskSelect::GetMaskPixel(int16_t x, int16_t y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    uint8_t value = 0;
    mask_.GetPixels(&value, 1, QzRect(x, y, int16_t(x + 1), int16_t(y + 1)), kQzChanOne, 1);
    return value;
}

// The pointer returned is into the shared row buffer, so the next read overwrites it, and changes
// have to go through WriteMaskRow before that. The flag index is y + 1, which makes row -1 flag 0
// and row height the last flag.
uint8_t* QzXMaskSelect::ReadMaskRow(int16_t y) {
    uint8_t* row = rowBuffer_ + 1;  // index -1 is the left margin
    uint8_t& read = rowFlags_[y + 1];
    // A margin is fillable once: after the fill has passed it, it stays put.
    const uint8_t margin = read ? 0 : kFillMarker;
    if (y < 0 || y >= height_) {
        std::memset(rowBuffer_, margin, size_t(width_) + 2);
    } else {
        mask_.GetPixels(row, size_t(width_), QzRect(0, y, width_, int16_t(y + 1)), kQzChanOne, 1);
        row[-1] = margin;
        row[width_] = margin;
    }
    read = 1;
    return row;
}

// Stores only the width bytes between the margins. Margin bytes have no place in the mask, so what
// the fill did to them is lost; the row flags stand in for it by making margins unfillable on
// later reads. Margin rows report success for the same reason.
int QzXMaskSelect::WriteMaskRow(int16_t y) {
    if (y < 0 || y >= height_) return kQzOk;
    return mask_.PutPixels(rowBuffer_ + 1, size_t(width_), QzRect(0, y, width_, int16_t(y + 1)),
                           kQzChanOne, 1, 0);
}

// The index i % n closes the polygon: with 4 points the last line runs from point 3 back to point
// 0.
void QzXMaskSelect::DrawEdges(QzList* points, uint8_t value, int16_t smooth, int edgePass) {
    QzLinePlotter plotter;
    plotter.put = &PutThroughSelect;
    plotter.get = &GetThroughSelect;
    plotter.user = this;
    plotter.value = value;
    const int n = points->GetCount();
    for (int i = 1; i <= n; ++i) {
        const QzPoint* a = PointAt(points, i - 1);
        const QzPoint* b = PointAt(points, i % n);
        plotter.PlotLine(a->x, a->y, b->x, b->y, smooth, edgePass);
    }
}

// Horizontal and vertical edges are plotted twice, first plain and then along with all the others
// in pass 1. An edge whose two ends coincide counts as straight.
void QzXMaskSelect::DrawSmoothEdges(QzList* points, uint8_t value, int16_t smooth) {
    QzLinePlotter plotter;
    plotter.put = &PutThroughSelect;
    plotter.get = &GetThroughSelect;
    plotter.user = this;
    plotter.value = value;
    const int n = points->GetCount();
    // Straight edges first, so the sloped ones find their neighbours
    // selected where the shape is.
    for (int i = 1; i <= n; ++i) {
        const QzPoint* a = PointAt(points, i - 1);
        const QzPoint* b = PointAt(points, i % n);
        if (a->x == b->x || a->y == b->y) plotter.PlotLine(a->x, a->y, b->x, b->y, 0, 0);
    }
    DrawEdges(points, value, smooth, 1);
}

int QzXMaskSelect::ApplyToImage(QzXImage* picture, const QzRect& bounds, int mode,
                                const uint8_t* table, int16_t feather) {
    QzRemapPipe pipe(table);
    QzXFramedImage part;
    QzXImage* shape = &mask_;
    // When a part is set, bounds must have that part's size, because the shape is placed in the
    // picture by the top left corner of bounds alone.
    if (!maskPart_.IsEmpty()) {
        if (const int status = part.Attach(&mask_, maskPart_)) return status;
        shape = &part;
    }
    QzXFilteredImage mapped;
    if (const int status = mapped.Attach(shape, &pipe)) return status;
    const QzPoint corner{bounds.left, bounds.top};
    if (feather <= 0) return CombineIntoSelection(picture, corner, mode, &mapped);

    // Feathered: the shape on a clear ground wide enough for the blur,
    // blurred, then combined from the widened corner.
    const QzRect grown(int16_t(std::max(0, bounds.left - feather)),
                       int16_t(std::max(0, bounds.top - feather)),
                       int16_t(std::min(picture->GetWidth(), bounds.right + feather)),
                       int16_t(std::min(picture->GetHeight(), bounds.bottom + feather)));
    QzXMemoryImage ground;
    ground.SetBackground(0);
    std::unique_ptr<QzSmoothFilter> blur = FeatherBlur(feather);
    QzXFilteredImage blurred;
    // The ground is clear beyond its edges too: a blur must not brighten
    // the selection's border where the ground ends.
    blurred.SetBackground(0);
    // Where the shape lies within the ground. Bounds from x 40 to 60 with feather 4 grow to 36 to
    // 64, so the shape sits at 4 to 24. Near the picture's left side the growth is clipped: bounds
    // from 5 with feather 8 grow only to 0, and the shape starts at 5.
    const QzRect at(int16_t(bounds.left - grown.left), int16_t(bounds.top - grown.top),
                    int16_t(bounds.left - grown.left + bounds.Width()),
                    int16_t(bounds.top - grown.top + bounds.Height()));
    // A new selection clears the whole mask first, so the ground need only
    // cover the widened shape: past it the blur would give 0 all the same.
    // Intersecting zeroes the old selection wherever the ground reaches, so
    // there it is as large as the picture.
    const int groundWidth = mode == kNew ? grown.Width() : picture->GetWidth();
    const int groundHeight = mode == kNew ? grown.Height() : picture->GetHeight();
    // The steps run in order and stop at the first that fails. The hard-edged shape is then
    // combined at its own corner, so a memory shortage costs the feather and not the selection. An
    // empty grown rectangle means that even the widened shape misses the picture.
    const bool feathered = !grown.IsEmpty() && blur &&
                           ground.Create(kQzPixGray, groundWidth, groundHeight, nullptr) == kQzOk &&
                           CopyImageRect(&ground, at, &mapped, mapped.GetBounds(), kQzChanOne, 0,
                                         nullptr, 1) == kQzOk &&
                           blurred.Attach(&ground, blur.get()) == kQzOk;
    if (!feathered) return CombineIntoSelection(picture, corner, mode, &mapped);
    return CombineIntoSelection(picture, QzPoint{grown.left, grown.top}, mode, &blurred);
}

std::unique_ptr<uint8_t[]> QzXMaskSelect::NewBandBuffer(size_t bytes) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
}

int QzXMaskSelect::CombineIntoSelection(QzXImage* picture, QzPoint origin, int mode,
                                        QzXImage* source) {
    const int width = source->GetWidth();
    // Two halves: the shape's band and the selection's band. Taken before
    // the old selection is cleared, so a shortage leaves it as it was.
    std::unique_ptr<uint8_t[]> buffer = NewBandBuffer(size_t(width) * kBandRows * 2);
    if (!buffer) return kQzOutOfMemory;
    // The loop below writes only the source's rectangle, so without this clearing the old
    // selection would survive around a new one.
    if (mode == kNew) {
        if (const int status = picture->FillValue(0, picture->GetBounds(), kQzChanMask, 0))
            return status;
    }
    uint8_t* shape = buffer.get();
    uint8_t* old = shape + size_t(width) * kBandRows;
    // The last band may be shorter: 40 rows go as 16, 16 and 8. Since the buffer is sized for full
    // bands, a short one fits too.
    for (int y = 0; y < source->GetHeight(); y += kBandRows) {
        const int rows = std::min(kBandRows, source->GetHeight() - y);
        const QzRect band(0, int16_t(y), int16_t(width), int16_t(y + rows));
        const QzRect there(origin.x, int16_t(origin.y + y), int16_t(origin.x + width),
                           int16_t(origin.y + y + rows));
        int status = source->GetPixels(shape, size_t(width), band, kQzChanOne, 1);
        // The smaller of the two values wins, which keeps soft edges: 128 against 255 gives 128,
        // and anything against 0 gives 0. For a new selection the old values are not read at all.
        if (status == kQzOk && mode == kIntersect) {
            status = picture->GetPixels(old, size_t(width), there, kQzChanMask, 1);
            for (size_t i = 0; status == kQzOk && i < size_t(width) * rows; ++i)
                shape[i] = std::min(shape[i], old[i]);
        }
        if (status == kQzOk)
            status = picture->PutPixels(shape, size_t(width), there, kQzChanMask, 1, 0);
        if (status != kQzOk) return status;
    }
    QzRect selected;
    picture->GetSelectionRect(selected);
    return kQzOk;
}
