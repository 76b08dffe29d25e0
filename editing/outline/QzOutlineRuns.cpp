/*
 * Turns a selection mask into boundary runs at a given zoom and paints the visible part of them as
 * a one-bit picture. Build fetches the mask bytes and hands them to BuildFromMask, which reduces
 * them group by group and stores the runs for each outline row; Render reads those rows and
 * answers 0 while there are none. GroupStarts and GroupIndex use the same fixed-point step, so
 * that the columns a build makes and the ones Render looks up agree. The zoom is not stored, so
 * Render has to be given the one the runs were built with.
 */
#include "editing/outline/QzOutlineRuns.h"

#include <algorithm>
#include <new>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"

// The result has one entry more than there are groups: group i covers starts[i] up to but not
// including starts[i + 1]. Five pixels at 2/3 have a step of 384 and give {0, 1, 3, 5}, where
// pixel 4 has joined the last group.
std::vector<int> QzOutlineRuns::GroupStarts(int length, int numerator, int denominator) {
    std::vector<int> starts;
    if (length <= 0) return {0};
    if (numerator <= 0 || denominator <= 0 || numerator >= denominator) {
        for (int i = 0; i <= length; ++i) starts.push_back(i);
        return starts;
    }
    // Mask pixels an outline pixel stands for, in 8.8 fixed point.
    const int64_t step = int64_t(denominator) * 256 / numerator;
    for (int64_t i = 0;; ++i) {
        // The end of group i, which is also the start of the next. A group is entered only when it
        // fits whole.
        const int64_t next = ((i + 1) * step) >> 8;
        if (next > length) break;
        starts.push_back(int((i * step) >> 8));
    }
    // What is left of the row joins the last group; a row shorter than one
    // group is one group.
    if (starts.empty()) starts.push_back(0);
    starts.push_back(length);
    return starts;
}

// Knows nothing of the row's length, so a pixel folded into the last group can get an index one
// past it; Render limits the result for that reason.
int QzOutlineRuns::GroupIndex(int p, int numerator, int denominator) {
    if (numerator <= 0 || denominator <= 0 || numerator >= denominator || p <= 0)
        return std::max(p, 0);
    // The last group whose start is at or before p.
    const int64_t step = int64_t(denominator) * 256 / numerator;
    // The division is only a first guess, because group starts are rounded down. For p = 4 at 2/3
    // it gives 2, but group 3 also starts at 4, so the second loop moves on to 3.
    int64_t i = (int64_t(p) << 8) / step;
    while (i > 0 && ((i * step) >> 8) > p) --i;
    while ((((i + 1) * step) >> 8) <= p) ++i;
    return int(i);
}

size_t QzOutlineRuns::RunCount() const {
    size_t n = 0;
    for (const auto& row : rows_) n += row.size();
    return n;
}

int QzOutlineRuns::Build(QzXImage* picture, const QzRect& selection, int numerator,
                         int denominator) {
    rows_.clear();
    width_ = height_ = 0;
    full_ = false;
    if (!picture || selection.IsEmpty()) return kQzOk;
    const int w = selection.Width(), h = selection.Height();
    std::vector<uint8_t> mask;
    try {
        mask.resize(size_t(w) * size_t(h));
    } catch (const std::bad_alloc&) {
        return kQzOutOfMemory;
    }
    // Rows are packed w bytes apart, which is the layout BuildFromMask steps through.
    if (const int status = picture->GetPixels(mask.data(), size_t(w), selection, kQzChanMask, 1))
        return status;
    return BuildFromMask(mask.data(), w, h, numerator, denominator);
}

int QzOutlineRuns::BuildFromMask(const uint8_t* mask, int w, int h, int numerator,
                                 int denominator) {
    rows_.clear();
    width_ = height_ = 0;
    // Starts as true for any non-empty mask and is cleared by the first zero byte found below.
    full_ = w > 0 && h > 0;
    if (!full_) return kQzOk;
    const std::vector<int> cols = GroupStarts(w, numerator, denominator);
    const std::vector<int> rows = GroupStarts(h, numerator, denominator);
    width_ = int(cols.size()) - 1;
    height_ = int(rows.size()) - 1;
    std::vector<uint8_t> reduced;
    try {
        reduced.assign(size_t(width_) * size_t(height_), 0);
        rows_.resize(size_t(height_));
    } catch (const std::bad_alloc&) {
        rows_.clear();
        width_ = height_ = 0;
        return kQzOutOfMemory;
    }
    // Each outline pixel is the OR of the mask pixels of its group.
    for (int oy = 0; oy < height_; ++oy) {
        uint8_t* out = &reduced[size_t(oy) * size_t(width_)];
        for (int y = rows[size_t(oy)]; y < rows[size_t(oy) + 1]; ++y) {
            const uint8_t* in = mask + size_t(y) * size_t(w);
            for (int ox = 0; ox < width_; ++ox) {
                uint8_t v = out[ox];
                // v begins with what earlier mask rows of the group left in out, and the scan
                // stops at the first nonzero byte.
                for (int x = cols[size_t(ox)]; x < cols[size_t(ox) + 1] && !v; ++x) v = in[x];
                out[ox] = v;
            }
            // Tested on the mask itself, not on the reduced row, where one selected pixel would
            // hide an unselected one of its group.
            if (full_)
                for (int x = 0; x < w; ++x)
                    if (!in[x]) {
                        full_ = false;
                        break;
                    }
        }
    }
    auto at = [&](int x, int y) -> bool {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
        return reduced[size_t(y) * size_t(width_) + size_t(x)] != 0;
    };
    for (int y = 0; y < height_; ++y) {
        std::vector<Run>& list = rows_[size_t(y)];
        for (int x = 0; x < width_; ++x) {
            if (!at(x, y)) continue;
            const uint8_t edges = uint8_t((at(x - 1, y) ? 0 : kLeft) | (at(x + 1, y) ? 0 : kRight) |
                                          (at(x, y - 1) ? 0 : kTop) | (at(x, y + 1) ? 0 : kBottom));
            // Inner pixels get no run, so a row through the middle of a solid block keeps just its
            // two ends.
            if (!edges) continue;
            // The top row of a solid 4 x 4 block has flags 5, 4, 4, 6 and becomes three runs:
            // columns 0 to 1, 1 to 3 and 3 to 4.
            if (!list.empty() && list.back().end == x && list.back().edges == edges)
                ++list.back().end;
            else
                list.push_back(Run{edges, x, x + 1});
        }
    }
    return kQzOk;
}

// The width and height are written only on success, so a caller must check for 0 before using
// them.
int QzOutlineRuns::Render(const QzRect& source, int numerator, int denominator,
                          std::vector<uint8_t>* bits, int* width, int* height) const {
    if (numerator <= 0 || denominator <= 0 || source.IsEmpty() || rows_.empty()) return 0;
    const int64_t w = source.Width(), h = source.Height();
    const int64_t f = (w * numerator + denominator - 1) / denominator;
    const int64_t hh = (h * numerator + denominator - 1) / denominator + 1;
    if (f >= 0x7FFF || hh <= 0) return 0;
    const int zoom = numerator >= denominator ? numerator / denominator : 1;
    // The outline pixel where the source rectangle starts.
    int c0 = source.left, r0 = source.top;
    if (numerator < denominator) {
        c0 = std::min(GroupIndex(source.left, numerator, denominator), width_ - 1);
        r0 = std::min(GroupIndex(source.top, numerator, denominator), height_ - 1);
    }
    // Padding both ways to 64 lets the caller cut whole 32 x 8 cells without running off the
    // buffer: a 5 x 5 source at 2/3 is 4 bits by 5 rows, stored as 8 bytes by 64 rows.
    const int rowBytes = int((f + 63) / 64) * 8;
    const int64_t paddedRows = (hh + 63) / 64 * 64;
    try {
        bits->assign(size_t(rowBytes) * size_t(paddedRows), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Drops bits outside the picture, as a magnified pixel may reach past its right or bottom
    // edge. x = 10 sets 0x20 in byte 1.
    auto set = [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= f || y >= hh) return;
        (*bits)[size_t(y) * size_t(rowBytes) + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    };
    for (int oy = std::max(0, r0); oy < height_; ++oy) {
        const int64_t top = int64_t(oy - r0) * zoom;
        if (top >= hh) break;
        for (const Run& run : rows_[size_t(oy)]) {
            for (int ox = std::max(run.start, c0); ox < run.end; ++ox) {
                const int64_t left = int64_t(ox - c0) * zoom;
                if (left >= f) break;
                // At one bit a pixel the flags no longer matter, since being in a run already
                // means being on the boundary.
                if (zoom == 1) {
                    set(left, top);
                    continue;
                }
                // With zoom 4, a pixel open at the top and left sets its first row and first
                // column, 7 of its 16 bits.
                for (int sy = 0; sy < zoom; ++sy)
                    for (int sx = 0; sx < zoom; ++sx)
                        if (((run.edges & kTop) && sy == 0) ||
                            ((run.edges & kBottom) && sy == zoom - 1) ||
                            ((run.edges & kLeft) && sx == 0) ||
                            ((run.edges & kRight) && sx == zoom - 1))
                            set(left + sx, top + sy);
            }
        }
    }
    *width = int(f);
    *height = int(hh);
    return rowBytes;
}
