/*
 * Makes palettes, recognises the standard ones and hands out palette ids. A palette is either
 * filled from fixed tables or fitted to a picture: CreateOptimalPalette counts the pixels in a
 * histogram of 5 bits a channel, cuts that space into boxes with SetUpBox and turns each box into
 * one colour with BoxComponent. Both creators clear the caller's pointer first and set it only on
 * success. The tests compare entries with the same tables the fixed palettes are made from, or
 * with the cube's steps of 51. The id counter is the only changing state shared between calls.
 */
#include "core/convert/QzPaletteBuilders.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "core/base/QzAllocator.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzPalette.h"

namespace {

constexpr uint8_t kCubeLevels[6] = {0, 51, 102, 153, 204, 255};
// Together with the cube's own six greys these make an even ramp of 16 greys in steps of 17, from
// 0 to 255.
constexpr uint8_t kFixedGreys[10] = {17, 34, 68, 85, 119, 136, 170, 187, 221, 238};
constexpr uint8_t kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// The level number of a cube component, or -1.
int CubeLevel(uint8_t v) { return v % 51 == 0 ? v / 51 : -1; }

// The id that the next NewPaletteId call will return, shared by all threads.
std::atomic<uint16_t> gNextPaletteId{2};

}  // namespace

// Makes the 226-colour palette for 8 bits (216 cube colours and 10 greys) or the 16-colour one for
// 4 bits. Any other depth gives kQzNothingDone and leaves out empty.
int CreateStandardPalette(std::unique_ptr<QzPalette>& out, int bits) {
    out.reset();
    if (bits != 8 && bits != 4) return kQzNothingDone;
    std::unique_ptr<QzPalette> p(new QzPalette(bits == 8 ? 226 : 16));
    if (!p) return kQzOutOfMemory;
    if (bits == 8) {
        // Red changes slowest and blue fastest: entry 43 has levels 1, 1, 1 and is 51, 51, 51.
        // QzDitherColorPattern writes its indexes in this same order.
        for (int i = 0; i < 216; ++i)
            p->SetColor(i, kCubeLevels[i / 36], kCubeLevels[i / 6 % 6], kCubeLevels[i % 6]);
        for (int i = 0; i < 10; ++i)
            p->SetColor(216 + i, kFixedGreys[i], kFixedGreys[i], kFixedGreys[i]);
    } else {
        for (int i = 0; i < 16; ++i) p->SetColor(i, kVga[i][0], kVga[i][1], kVga[i][2]);
    }
    out = std::move(p);
    return kQzOk;
}

namespace {

constexpr int kCells = 32;  // cells a channel: 5 bits
constexpr int kHistogramCells = 32768;
constexpr int kMaxBoxes = 256;
constexpr int kReadBlock = 64;  // the picture is read in blocks of 64 x 64

// One box of the median cut over histogram cells; ends are exclusive.
struct Box {
    uint64_t count = 0;  // pixels in the box (weights can pass 32 bits)
    int start[3] = {0, 0, 0};
    // By default a box spans the whole colour space, which is how the first box of the cut starts.
    int end[3] = {kCells, kCells, kCells};
    int flags = 0;  // bit 1 red, 2 green, 4 blue: axes the box can be split on
    // The first cell of the upper part on each axis; it means something only where the axis has
    // its bit in flags.
    int split[3] = {0, 0, 0};
};

inline int Cell(int r, int g, int b) { return r * 1024 + g * 32 + b; }

// Sums the box per cell of each axis, finds where each axis splits in two
// halves and keeps, of the splittable axes, the longest (red before green
// before blue on equal lengths).
void SetUpBox(Box& box, const uint32_t* hist) {
    // One set of 32 sums for each axis, indexed by absolute cell number rather than by offset from
    // the box's start.
    uint64_t sums[3][kCells] = {};
    uint64_t total = 0;
    for (int r = box.start[0]; r < box.end[0]; ++r)
        for (int g = box.start[1]; g < box.end[1]; ++g)
            for (int b = box.start[2]; b < box.end[2]; ++b) {
                const uint32_t n = hist[Cell(r, g, b)];
                sums[0][r] += n;
                sums[1][g] += n;
                sums[2][b] += n;
                total += n;
            }
    box.count = total;
    // The cut goes where the running sum reaches this half.
    const uint64_t half = total / 2;
    int can = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const int start = box.start[axis], end = box.end[axis];
        bool found = false;
        uint64_t sum = 0;
        for (int i = start; i < end; ++i) {
            sum += sums[axis][i];
            if (sum >= half) {
                // Cell i goes to the upper part, so i must lie past the start, and pixels must
                // remain beyond it. Counts 2, 5, 3 have a half of 5, reached at the second cell:
                // the lower part gets 2 pixels and the upper 8.
                if (start < i && sum < total) {
                    box.split[axis] = i;
                    found = true;
                }
                break;
            }
        }
        // Searching down from the top finds cuts the first pass turns down. With counts 1, 9 the
        // upward sum reaches the total at the last cell, while the downward one stops there at 9
        // of 10 and cuts before it. A box without pixels fails both passes, as its sum is never
        // below the total.
        if (!found) {
            sum = 0;
            for (int j = end - 1; j >= start; --j) {
                sum += sums[axis][j];
                if (sum >= half) {
                    if (start < j && j < end && sum < total) {
                        box.split[axis] = j;
                        found = true;
                    }
                    break;
                }
            }
        }
        if (found) can |= 1 << axis;
    }
    const int n[3] = {box.end[0] - box.start[0], box.end[1] - box.start[1],
                      box.end[2] - box.start[2]};
    // Once one test succeeds a single bit is left, so the later ones cannot match another axis.
    // When the longest axis has no cut, several bits can stay set, and CreateOptimalPalette then
    // takes red before green before blue.
    if ((can & 1) && n[0] >= n[1] && n[0] >= n[2]) can = 1;
    if ((can & 2) && n[1] >= n[0] && n[1] >= n[2]) can = 2;
    if ((can & 4) && n[2] >= n[0]) can = 4;
    box.flags = can;
}

// The box's colour component on one axis (8-bit).
uint8_t BoxComponent(const Box& box, int axis, const uint32_t* hist) {
    const int start = box.start[axis], end = box.end[axis];
    // A single cell repeats its top bits in the low ones, so the ends of the range are reached: 31
    // becomes 255, 16 becomes 132 and 0 stays 0.
    if (end - start == 1) return static_cast<uint8_t>((start * 8) | (start / 4));
    // A cut can leave a box without pixels, and the average below divides by the count.
    if (box.count == 0) return static_cast<uint8_t>(((start + end) / 2) | ((start + end) * 4));
    uint64_t weighted = 0;
    for (int r = box.start[0]; r < box.end[0]; ++r)
        for (int g = box.start[1]; g < box.end[1]; ++g)
            for (int b = box.start[2]; b < box.end[2]; ++b) {
                const int at[3] = {r, g, b};
                weighted += uint64_t(8) * at[axis] * hist[Cell(r, g, b)];
            }
    // Half the count is added to round to nearest. Three pixels in cell 10 and one in cell 11 give
    // (2 + 328) / 4 = 82.
    return static_cast<uint8_t>((box.count / 2 + weighted) / box.count);
}

}  // namespace

// Fits up to count colours, 1 to 256, to the picture. A missing picture or a count out of range
// gives kQzNothingDone, and an error while reading the picture is passed on; out is then empty.
int CreateOptimalPalette(std::unique_ptr<QzPalette>& out, QzXImage* picture, int count,
                         int weighted) {
    out.reset();
    if (!picture || count < 1 || count > kMaxBoxes) return kQzNothingDone;
    std::unique_ptr<QzPalette> palette(new QzPalette(count));
    if (!palette) return kQzOutOfMemory;
    // One work block: the boxes, then the histogram.
    const size_t boxBytes = sizeof(Box) * kMaxBoxes, histBytes = sizeof(uint32_t) * kHistogramCells;
    // Releases the block on every way out, including the early returns on a read error.
    struct Work {
        uint8_t* p;
        ~Work() { QzRelease(p); }
    } work{static_cast<uint8_t*>(QzAllocate(boxBytes + histBytes))};
    if (!work.p) return kQzOutOfMemory;
    Box* boxes = reinterpret_cast<Box*>(work.p);
    // The block is raw memory, so each box has to be constructed to get its default ends and zero
    // flags.
    for (int i = 0; i < kMaxBoxes; ++i) new (boxes + i) Box;
    uint32_t* hist = reinterpret_cast<uint32_t*>(work.p + boxBytes);
    std::memset(hist, 0, histBytes);

    // The histogram, from an RGB view of the picture read in 64 x 64 blocks.
    {
        QzXModeChangedImage rgb;
        int err = rgb.Attach(picture, kQzPixRGB, nullptr, 0);
        if (err != kQzOk) return err;
        uint8_t block[kReadBlock * kReadBlock * 3];
        const int width = rgb.GetWidth(), height = rgb.GetHeight();
        for (int top = 0; top < height; top += kReadBlock) {
            const int bottom = std::min(top + kReadBlock, height);
            for (int left = 0; left < width; left += kReadBlock) {
                const int right = std::min(left + kReadBlock, width);
                // Right and bottom are exclusive and cut to the picture at the edges: a width of
                // 100 is read as 0 to 64 and 64 to 100. The casts need picture sides that fit 16
                // bits.
                const QzRect rect{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
                err = rgb.GetPixels(block, kReadBlock * 3, rect, kQzChanThree, 1);
                if (err != kQzOk) return err;
                for (int y = 0; y < bottom - top; ++y) {
                    const uint8_t* p = block + y * kReadBlock * 3;
                    for (int x = 0; x < right - left; ++x, p += 3)
                        ++hist[Cell(p[0] >> 3, p[1] >> 3, p[2] >> 3)];
                }
            }
        }
    }
    // Counted before the weighting, so that only colours of the picture decide between one box a
    // cell and the median cut.
    int used = 0;
    for (int i = 0; i < kHistogramCells; ++i) used += hist[i] != 0;

    if (weighted) {
        // Primaries, secondaries, black, white and grey at full and half strength.
        static constexpr int kWeighted[15][3] = {
            {0, 0, 0},  {31, 31, 31}, {16, 16, 16}, {31, 0, 0},  {0, 31, 0},
            {0, 0, 31}, {31, 31, 0},  {0, 31, 31},  {31, 0, 31}, {16, 0, 0},
            {0, 16, 0}, {0, 0, 16},   {16, 16, 0},  {0, 16, 16}, {16, 0, 16}};
        // Each listed cell gains a quarter of the picture's pixel count, 76800 for 640 x 480,
        // whether or not the picture has that colour. The sum stops at the 32-bit limit instead of
        // wrapping to a small count.
        const uint32_t extra = uint32_t(uint64_t(picture->GetWidth()) * picture->GetHeight() / 4);
        for (const auto& c : kWeighted) {
            uint32_t& cell = hist[Cell(c[0], c[1], c[2])];
            cell = uint32_t(std::min<uint64_t>(uint64_t(cell) + extra, UINT32_MAX));
        }
    }

    int boxCount = 0;
    if (used < count) {
        // Every colour cell gets its own box; weighting can add cells beyond the
        // palette's room, which are left out.
        for (int i = 0; i < kHistogramCells && boxCount < count; ++i) {
            if (!hist[i]) continue;
            Box& b = boxes[boxCount++];
            // Undoes Cell: 25990 comes apart into 25, 12 and 6.
            const int at[3] = {i >> 10, (i >> 5) & 31, i & 31};
            for (int axis = 0; axis < 3; ++axis) {
                b.start[axis] = at[axis];
                b.end[axis] = at[axis] + 1;
            }
            b.count = hist[i];
        }
    } else {
        boxCount = 1;
        SetUpBox(boxes[0], hist);
        while (boxCount < count) {
            int pick = -1;
            // The fullest box that can still be cut is next; on equal counts the earlier one wins.
            for (int i = 0; i < boxCount; ++i)
                if (boxes[i].flags && (pick < 0 || boxes[i].count > boxes[pick].count)) pick = i;
            // With nothing left to cut, the palette gets fewer fitted colours than count.
            if (pick < 0) break;
            Box& lower = boxes[pick];
            const int axis = (lower.flags & 1) ? 0 : (lower.flags & 2) ? 1 : 2;
            Box& upper = boxes[boxCount++];
            // The copy takes over all ends, then the two differ on one axis: lower ends where
            // upper starts. Both ends must be set before SetUpBox(lower), which replaces the split
            // they are read from. Both boxes need the call, since count, flags and split still
            // describe the uncut box.
            upper = lower;
            upper.start[axis] = lower.split[axis];
            lower.end[axis] = lower.split[axis];
            SetUpBox(lower, hist);
            SetUpBox(upper, hist);
        }
    }
    for (int i = 0; i < boxCount; ++i)
        palette->SetColor(i, BoxComponent(boxes[i], 0, hist), BoxComponent(boxes[i], 1, hist),
                          BoxComponent(boxes[i], 2, hist));
    out = std::move(palette);
    return kQzOk;
}

// Accepts the cube in any order. Each of the 216 colours must occur at least once, and whatever
// else is present must be a grey, so the 226-colour standard palette passes.
int IsColorCubePalette(const QzPalette* palette) {
    if (!palette || palette->GetCount() < 216) return 0;
    bool seen[216] = {};
    for (int i = 0; i < palette->GetCount(); ++i) {
        const QzColorEntry& e = palette->Entry(i);
        const int r = CubeLevel(e.red), g = CubeLevel(e.green), b = CubeLevel(e.blue);
        if (r >= 0 && g >= 0 && b >= 0)
            seen[r * 36 + g * 6 + b] = true;
        else if (!(e.red == e.green && e.green == e.blue))
            return 0;
    }
    return std::all_of(std::begin(seen), std::end(seen), [](bool s) { return s; }) ? 1 : 0;
}

int IsVgaPalette(const QzPalette* palette) {
    if (!palette || palette->GetCount() != 16) return 0;
    for (int i = 0; i < 16; ++i) {
        const QzColorEntry& e = palette->Entry(i);
        if (e.red != kVga[i][0] || e.green != kVga[i][1] || e.blue != kVga[i][2]) return 0;
    }
    return 1;
}

// A null palette also counts as custom, because both tests answer 0 for it.
int IsCustomPalette(const QzPalette* palette) {
    return !IsColorCubePalette(palette) && !IsVgaPalette(palette) ? 1 : 0;
}

// Stricter than IsColorCubePalette about the order of the first 216 entries, but entries after
// them are not looked at.
int IsColorCubeOrderedPalette(const QzPalette& palette) {
    if (palette.GetCount() < 216) return 0;
    for (int i = 0; i < 216; ++i) {
        const QzColorEntry& e = palette.Entry(i);
        if (e.red != kCubeLevels[i / 36] || e.green != kCubeLevels[i / 6 % 6] ||
            e.blue != kCubeLevels[i % 6])
            return 0;
    }
    return 1;
}

// Judges by samples instead of reading the whole map: eight known colours counted from the start,
// or the same eight mirrored from index 255, and failing that a looser test.
int IsColorCubeColorMap(const QzColorMap& map) {
    // The cube's first eight colours as they lie at indexes 0, 1, 6, 7, ... .
    static constexpr uint8_t kFirst[8][3] = {{0, 0, 0},   {0, 0, 51},   {0, 51, 0},  {0, 51, 51},
                                             {0, 102, 0}, {0, 102, 51}, {0, 153, 0}, {0, 153, 51}};
    static constexpr int kFromStart[8] = {0, 1, 6, 7, 12, 13, 18, 19};
    static constexpr int kFromEnd[8] = {255, 254, 249, 248, 243, 242, 237, 236};
    auto probe = [&map](const int(&at)[8]) {
        for (int k = 0; k < 8; ++k)
            if (std::memcmp(map.entries[at[k]], kFirst[k], 3) != 0) return false;
        return true;
    };
    if (probe(kFromStart) || probe(kFromEnd)) return 1;
    // Here it is enough that every component of these entries is a multiple of 51, in whatever
    // order the colours lie; a single 52 gives 0.
    static constexpr int kSamples[11] = {0, 1, 10, 15, 21, 31, 41, 51, 61, 71, 81};
    for (int i : kSamples)
        for (int c = 0; c < 3; ++c)
            if (CubeLevel(map.entries[i][c]) < 0) return 0;
    return 1;
}

// Returns the counter's value and moves it on, so the first id is 2. When another thread gets in
// between, the exchange fails, reloads id, and the loop works out next again, so two callers
// cannot take the same step. Ids repeat after 65534 calls.
uint16_t NewPaletteId() {
    uint16_t id = gNextPaletteId.load();
    uint16_t next;
    do {
        // After 65535 the 16-bit sum wraps to 0, and the line below moves it to 2.
        next = static_cast<uint16_t>(id + 1);
        if (next < 2) next = 2;  // 0 is no id and 1 the cube's
    } while (!gNextPaletteId.compare_exchange_weak(id, next));
    return id;
}
