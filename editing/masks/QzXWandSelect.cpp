/*
 * Grows a region of similar colour and passes it to the base class as a finished mask. MakeRegion
 * picks a grey or RGB view of the picture, turns the seeds into a table of tolerated colours, and
 * lets the span filler run over the mask; ReadMaskRow classifies a source row through the table
 * when the fill first asks for it. The result then goes through the base's ApplyToImage. source_,
 * bounds_ and greySource_ are shared by these steps and must be set before the table, the mask and
 * the fill, in that order.
 */
#include "editing/masks/QzXWandSelect.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/QzList.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "editing/masks/QzSpanFiller.h"

namespace {

// The fill tests bit 0, so a tolerated pixel (1) can be filled and a reached one (2) cannot be
// entered again.
constexpr uint8_t kTolerated = 1;
constexpr uint8_t kReached = 2;

// The void* must be cast back to the very type it was made from. MakeRegion passes its own this,
// hence callbacks separate from the base's.
uint8_t* ReadRegionRow(int16_t y, void* user) {
    return static_cast<QzXWandSelect*>(user)->ReadMaskRow(y);
}

int WriteRegionRow(int16_t y, void* user) {
    return static_cast<QzXWandSelect*>(user)->WriteMaskRow(y);
}

}  // namespace

QzXWandSelect::~QzXWandSelect() { FreeMask(); }

// The order matters: channel k has its lower tolerance at index 2k and its upper one at 2k + 1.
// Grey pictures use only the first pair.
void QzXWandSelect::SetTolerances(int16_t below0, int16_t above0, int16_t below1, int16_t above1,
                                  int16_t below2, int16_t above2) {
    const int16_t values[6] = {below0, above0, below1, above1, below2, above2};
    std::copy(values, values + 6, tolerances_);
}

// A null pointer skips that value, so a caller can ask for just some of them.
void QzXWandSelect::GetTolerances(int16_t* below0, int16_t* above0, int16_t* below1,
                                  int16_t* above1, int16_t* below2, int16_t* above2) const {
    int16_t* out[6] = {below0, above0, below1, above1, below2, above2};
    for (int i = 0; i < 6; ++i)
        if (out[i]) *out[i] = tolerances_[i];
}

int QzXWandSelect::MakeFromPolygon(QzXImage* picture, QzList* points, int mode, int16_t smooth,
                                   int16_t feather) {
    return MakeRegion(picture, points, mode, smooth, feather);
}

int QzXWandSelect::MakeRegion(QzXImage* picture, QzList* seeds, int mode, int16_t smooth,
                              int16_t feather) {
    (void)smooth;
    if (!picture || !seeds || seeds->GetCount() == 0) return kQzOk;
    bounds_ = QzRect(0, 0, int16_t(picture->GetWidth()), int16_t(picture->GetHeight()));
    // Bilevel pictures are compared as grey; indexed pictures and every other
    // colour layout by their RGB colours.
    QzXModeChangedImage view;
    source_ = picture;
    const int type = picture->GetPixelType();
    if (type == kQzPixBilevel || (type != kQzPixGray && type != kQzPixRGB)) {
        if (const int status =
                view.Attach(picture, type == kQzPixBilevel ? kQzPixGray : kQzPixRGB, nullptr, 0))
            return status;
        source_ = &view;
    }
    greySource_ = source_->GetPixelType() == kQzPixGray;
    int status = BuildColourTable(source_, seeds);
    if (status == kQzOk) status = AllocateMask(source_, bounds_);
    if (status == kQzOk) {
        // All seeds add colours, but the fill starts from the last one alone. An area around an
        // earlier seed is selected only if tolerated pixels connect it to the last.
        const QzPoint* seed = static_cast<const QzPoint*>(seeds->GetAt(seeds->GetCount() - 1));
        status = QzSpanFiller::Fill(&ReadRegionRow, &WriteRegionRow, this, *seed,
                                    QzRect(0, 0, width_, height_), kTolerated, kReached);
    }
    // A new selection clears the rest of the mask anyway: only the region's
    // own rectangle is mapped, feathered and written, not the whole picture.
    if (status == kQzOk && mode == kNew) {
        const QzRect reached = ReachedRect();
        if (!reached.IsEmpty()) {
            // The part and bounds_ change together so that their sizes agree. This has to wait
            // until the fill is over, because ReadMaskRow finds source rows by bounds_. When
            // intersecting, the whole mask is kept, as pixels outside the region must become 0.
            maskPart_ = reached;
            bounds_ = QzRect(
                int16_t(bounds_.left + reached.left), int16_t(bounds_.top + reached.top),
                int16_t(bounds_.left + reached.right), int16_t(bounds_.top + reached.bottom));
        }
    }
    if (status == kQzOk) {
        // Tolerated pixels the fill did not reach (1) map to 0 like the rest of the ground, and
        // only reached ones (2) map to 255. A patch of the same colour elsewhere is thus left out.
        uint8_t table[256];
        table[0] = table[1] = 0;
        std::memset(table + 2, 255, 254);
        status = ApplyToImage(source_, bounds_, mode, table, feather);
    }
    FreeMask();
    // It may point at the local view, which ends with this call.
    source_ = nullptr;
    if (status == kQzOk) picture->SetHasMask(1);
    return status;
}

QzRect QzXWandSelect::ReachedRect() {
    // Starts inside out, so the first row with a reached pixel sets all four sides; right still at
    // -1 afterwards means there was none.
    int left = width_, top = height_, right = -1, bottom = -1;
    std::vector<uint8_t> row(static_cast<size_t>(width_));
    for (int y = 0; y < height_; ++y) {
        // Rows the fill never read hold nothing it reached.
        if (!rowFlags_[y + 1]) continue;
        const QzRect band(0, int16_t(y), width_, int16_t(y + 1));
        // If a row cannot be read, the whole mask is taken: more work, but nothing reached is cut
        // off.
        if (mask_.GetPixels(row.data(), row.size(), band, kQzChanOne, 1) != kQzOk)
            return QzRect(0, 0, width_, height_);
        int first = 0;
        while (first < width_ && row[size_t(first)] < kReached) ++first;
        if (first == width_) continue;
        // Needs no lower limit, since the scan from the left has found a reached pixel. A row of 0
        // 1 2 2 1 gives first 2 and last 3.
        int last = width_ - 1;
        while (row[size_t(last)] < kReached) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0) return QzRect();
    return QzRect(int16_t(left), int16_t(top), int16_t(right + 1), int16_t(bottom + 1));
}

int QzXWandSelect::BuildColourTable(QzXImage* source, QzList* seeds) {
    const bool grey = source->GetPixelType() == kQzPixGray;
    try {
        colourTable_.assign(grey ? 256 : size_t(kRgbCells), 0);
    } catch (const std::bad_alloc&) {
        return kQzOutOfMemory;
    }
    const int16_t* t = tolerances_;
    for (int i = 0; i < seeds->GetCount(); ++i) {
        const QzPoint* p = static_cast<const QzPoint*>(seeds->GetAt(i));
        // A seed outside the picture adds no colours, nor does one whose pixel cannot be read;
        // neither is an error.
        if (!p || p->x < 0 || p->y < 0 || p->x >= source->GetWidth() || p->y >= source->GetHeight())
            continue;
        uint8_t c[3] = {0, 0, 0};
        const QzRect at(p->x, p->y, int16_t(p->x + 1), int16_t(p->y + 1));
        if (source->GetPixels(c, 3, at, grey ? kQzChanOne : kQzChanThree, 1) != kQzOk) continue;
        if (grey) {
            // Clamped to the byte range: grey 20 with tolerances of 32 marks 0 to 52, and 240
            // marks 208 to 255.
            const int lo = std::max(0, c[0] - t[0]), hi = std::min(255, c[0] + t[1]);
            for (int v = lo; v <= hi; ++v) colourTable_[size_t(v)] = 1;
            continue;
        }
        int lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            // The limits are rounded out to whole cells of 8 levels. A channel value of 100 with
            // tolerances of 32 gives 68 to 132, cells 8 to 16, and so accepts 64 to 135.
            lo[k] = std::max(0, c[k] - t[2 * k]) >> 3;
            hi[k] = std::min(255, c[k] + t[2 * k + 1]) >> 3;
        }
        // Marks a box of cells, and overlapping boxes of several seeds simply unite. The index
        // must match Cell; its highest value, 31 in each channel, is 32767, the table's last
        // entry.
        for (int a = lo[0]; a <= hi[0]; ++a)
            for (int b = lo[1]; b <= hi[1]; ++b)
                for (int d = lo[2]; d <= hi[2]; ++d)
                    colourTable_[size_t(a * 1024 + b * 32 + d)] = 1;
    }
    return kQzOk;
}

int QzXWandSelect::AllocateMask(QzXImage* picture, const QzRect& bounds) {
    // The base starts by freeing what is held, the colour table included,
    // which the seeds have already filled.
    std::vector<uint8_t> table;
    table.swap(colourTable_);
    const int base = QzXMaskSelect::AllocateMask(picture, bounds);
    // Put back before the status check. The row buffer sized next depends on greySource_, which
    // must be set by now.
    colourTable_.swap(table);
    if (base != kQzOk) return base;
    try {
        sourceRow_.assign(size_t(width_) * (greySource_ ? 1 : 3), 0);
    } catch (const std::bad_alloc&) {
        FreeMask();
        return kQzOutOfMemory;
    }
    // Rows the fill never visits keep this 0, which matters when the whole mask is applied.
    if (const int status = mask_.FillValue(0, mask_.GetBounds(), kQzChanOne, 0)) {
        FreeMask();
        return status;
    }
    return kQzOk;
}

// Swapping with an empty vector gives the memory back, which clear() need not do.
void QzXWandSelect::FreeMask() {
    QzXMaskSelect::FreeMask();
    std::vector<uint8_t>().swap(sourceRow_);
    std::vector<uint8_t>().swap(colourTable_);
}

uint8_t* QzXWandSelect::ReadMaskRow(int16_t y) {
    uint8_t* row = rowBuffer_ + 1;  // index -1 is the left margin
    if (y < 0 || y >= height_) {
        // The fill's window never reaches these rows.
        std::memset(rowBuffer_, kTolerated, size_t(width_) + 2);
        return row;
    }
    uint8_t& read = rowFlags_[y + 1];
    const QzRect band(0, y, width_, int16_t(y + 1));
    // A later visit takes the row from the mask, where pixels already reached are stored as 2.
    // Classifying the source again would make them fillable once more.
    if (read) {
        mask_.GetPixels(row, size_t(width_), band, kQzChanOne, 1);
    } else {
        // First visit: the source row through the tolerated-colour table.
        const QzRect there(bounds_.left, int16_t(bounds_.top + y), bounds_.right,
                           int16_t(bounds_.top + y + 1));
        const uint8_t* table = colourTable_.data();
        if (!source_ || source_->GetPixels(sourceRow_.data(), sourceRow_.size(), there,
                                           greySource_ ? kQzChanOne : kQzChanThree, 1) != kQzOk) {
            // A source row that cannot be read counts as not tolerated, so the fill stops there
            // without an error.
            std::memset(row, 0, size_t(width_));
        } else if (greySource_) {
            for (int x = 0; x < width_; ++x) row[x] = table[sourceRow_[size_t(x)]];
        } else {
            const uint8_t* p = sourceRow_.data();
            for (int x = 0; x < width_; ++x, p += 3) row[x] = table[Cell(p[0], p[1], p[2])];
        }
        // Set on reading, though the classified bytes are still only in the row buffer. It relies
        // on the filler writing the row back before its next read.
        read = 1;
    }
    row[-1] = 0;
    row[width_] = 0;
    return row;
}
