// The tiled memory against a model: random creates, copies, frees, writes,
// reads and fills on several pictures under a budget of five tiles, while
// the low-memory callback frees random pictures in the middle of operations.
// Every read must equal the same operations on plain pictures in memory.

#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "tests/core/tiled/TmmFakeFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <random>
#include <vector>

namespace {

// The low four bits of mask name colour channels and 0x80 names the mask; bits is the depth handed
// to TmmCreateImage. For example {0x87, 8} has three colour bytes a pixel and a mask.
struct Kind {
    int mask;
    int bits;
};

// Gray, two-byte, RGB and CMYK pictures with and without the mask, bilevel
// pictures and a mask-only picture.
const Kind kKinds[] = {{0x81, 8}, {0x83, 8}, {0x87, 8}, {0x8F, 8},
                       {0x07, 8}, {0x81, 1}, {0x01, 1}, {0x80, 8}};

// The model's plain copy of one tiled picture. Colour bytes are interleaved by pixel and the mask
// is a plane of its own. Bilevel pixels take a whole byte each here, although the manager's rows
// pack eight to a byte.
struct Picture {
    int width = 0;
    int height = 0;
    int colour = 0;  // colour bits
    int n = 0;       // colour bytes a pixel (1 for bilevel)
    bool bilevel = false;
    bool hasMask = false;
    std::vector<uint8_t> colourBytes;  // n bytes a pixel; bilevel: 0 or 1 a pixel
    std::vector<uint8_t> maskBytes;    // a byte a pixel; bilevel: 0 or 1

    // In a picture 10 wide with n of 3, byte 1 of pixel (2, 1) is at (10 + 2) * 3 + 1 = 37. The
    // reference lets Put and Fill write through it.
    uint8_t& Colour(int x, int y, int byte) {
        return colourBytes[(size_t(y) * width + x) * n + byte];
    }
    // Valid only when hasMask is set, since maskBytes is empty otherwise.
    uint8_t& Mask(int x, int y) { return maskBytes[size_t(y) * width + x]; }
};

// Applies each operation to the manager and to m_live, then compares what both give. The callback
// can erase an entry of m_live while a manager call runs, so the methods check the result first
// and look the entry up again before touching the model.
class Model
{
public:
    Model(uint32_t seed, QzTmmFileLayer* files) : m_random(seed), m_files(files) {}

    void Run(int operations) {
        QzTmmSpillFileSpec spec;  // grows as needed
        ASSERT_EQ(TmmInitialize(
                      0, 5 * kTmmTileBytes, 1, &spec,
                      [this](int reason) { return Callback(reason); }, m_files),
                  kQzOk);
        // A failed ASSERT returns only from the helper it stands in, so the loop has to ask for
        // fatal failures itself.
        for (int i = 0; i < operations && !::testing::Test::HasFatalFailure(); ++i) {
            m_step = i;
            int what = Pick(100);
            // Fewer than two live pictures forces a create, so the other branches have one to
            // pick. With ten or more alive, a draw below 8 falls through to Copy, which has no
            // limit of its own. Otherwise, of 100 draws, 8 create, 8 copy, 6 free, 30 write, 28
            // read a part, 14 fill, 3 read a whole picture and 3 release memory.
            if (m_live.size() < 2 || (what < 8 && m_live.size() < 10))
                Create();
            else if (what < 16)
                Copy();
            else if (what < 22)
                Free(RandomHandle());
            else if (what < 52)
                Put();
            else if (what < 80)
                Get(false);
            else if (what < 94)
                Fill();
            else if (what < 97)
                Get(true);
            else
                TmmReleaseMemory();
        }
        for (auto& [handle, picture] : m_live)
            Compare(handle, QzRect(0, 0, int16_t(picture.width), int16_t(picture.height)),
                    AnyChannels(picture));
        while (!m_live.empty()) Free(m_live.begin()->first);
        // Taken after the last free and before TmmTerminate, so tiles still counted here would
        // belong to no picture.
        QzTmmStatistics s = TmmGetStatistics();
        EXPECT_EQ(s.liveTiles, 0u) << "every tile goes with the last picture naming it";
        EXPECT_EQ(s.residentTiles, 0u);
        // These checks guard the test itself: without evictions, reads back from the spill files
        // and frees in mid-operation, matching bytes would prove much less.
        EXPECT_GT(s.evictions, 0u);
        EXPECT_GT(s.tileReads, 0u);
        EXPECT_GT(m_freedByCallback, 0);
        TmmTerminate();
    }

private:
    // Gives 0 to n - 1. n must be above zero, as it is the divisor.
    int Pick(int n) { return int(m_random() % uint32_t(n)); }

    // Needs at least one live picture; on an empty map there would be no entry to read.
    uint16_t RandomHandle() {
        auto it = m_live.begin();
        std::advance(it, Pick(int(m_live.size())));
        return it->first;
    }

    // Three calls in four decline with 0. The fourth frees a picture and returns 1.
    int Callback(int) {
        // Free a random picture now and then: sometimes the very picture the
        // operation works on.
        if (m_live.empty() || Pick(4) != 0) return 0;
        // One time in three the victim is the picture being worked on, if it is still alive.
        // Otherwise the draw is over all live pictures, which may still hit it.
        uint16_t victim = Pick(3) == 0 && m_live.count(m_busy) != 0 ? m_busy : RandomHandle();
        EXPECT_EQ(TmmFreeImage(victim), kQzOk);
        // Erased together with the manager's free, because CheckResult tells from m_live which
        // result the interrupted operation must give.
        m_live.erase(victim);
        ++m_freedByCallback;
        return 1;
    }

    // The result of an operation on handle: success, unless the callback freed
    // the picture meanwhile.
    void CheckResult(int rc, uint16_t handle, const char* what) {
        // Both directions are checked: an operation that reports success on a picture freed under
        // it fails the test too. The ASSERT leaves only this function, so callers still test rc
        // themselves.
        if (m_live.count(handle) != 0)
            ASSERT_EQ(rc, kQzOk) << what << " at step " << m_step;
        else
            ASSERT_EQ(rc, kQzTmmFailure) << what << " on a freed picture at step " << m_step;
    }

    void Create() {
        const Kind& kind = kKinds[Pick(std::size(kKinds))];
        Picture p;
        // Width and height each have one chance in four of staying within 40, drawn separately, so
        // narrow strips and small pictures turn up among the large ones. The added 1 rules out
        // empty pictures.
        p.width = 1 + Pick(Pick(4) == 0 ? 40 : 700);
        p.height = 1 + Pick(Pick(4) == 0 ? 40 : 500);
        // For example 0x8F gives colour 0x0F, n of 4 and a mask, while 0x80 gives colour 0 and n
        // of 0, so colourBytes stays empty.
        p.colour = kind.mask & 0x0F;
        p.bilevel = kind.bits == 1;
        p.n = p.bilevel ? 1 : std::popcount(unsigned(p.colour));
        p.hasMask = (kind.mask & 0x80) != 0;
        // A picture never written must read as white, which is 255 in a byte and a set bit in a
        // bilevel row.
        const uint8_t white = p.bilevel ? 1 : 255;
        p.colourBytes.assign(size_t(p.width) * p.height * p.n, white);
        p.maskBytes.assign(p.hasMask ? size_t(p.width) * p.height : 0, white);
        uint16_t handle = 0;
        ASSERT_EQ(TmmCreateImage(&handle, p.width, p.height, kind.mask, kind.bits), kQzOk);
        // A new handle must not be one that a live picture still holds, or the entry below would
        // replace that picture's model.
        ASSERT_EQ(m_live.count(handle), 0u);
        m_live[handle] = std::move(p);
    }

    void Copy() {
        uint16_t source = RandomHandle();
        uint16_t handle = 0;
        ASSERT_EQ(TmmCopyImage(&handle, source), kQzOk);
        // The model copies every byte, so a later write to either picture must leave the other
        // one's rows unchanged, however the manager stores the two.
        m_live[handle] = m_live[source];
    }

    void Free(uint16_t handle) {
        ASSERT_EQ(TmmFreeImage(handle), kQzOk);
        m_live.erase(handle);
    }

    // Channel sets of a picture's rows: the colour channels, each single
    // channel, the mask, the colour channels with the mask.
    std::vector<int> ChannelSets(const Picture& p) {
        // An 8-bit picture of mask 0x87 gives six sets: 0x07, 1, 2, 4, 0x80 and 0x87. A bilevel
        // picture with a mask gives only its colour bit and 0x80, never both in one set.
        std::vector<int> sets;
        if (p.colour != 0) {
            sets.push_back(p.colour);
            if (!p.bilevel && p.n > 1)
                for (int k = 0; k < 4; ++k)
                    if (p.colour & (1 << k)) sets.push_back(1 << k);
        }
        if (p.hasMask) {
            sets.push_back(0x80);
            if (p.colour != 0 && !p.bilevel) sets.push_back(p.colour | 0x80);
        }
        return sets;
    }

    int AnyChannels(const Picture& p) {
        std::vector<int> sets = ChannelSets(p);
        // The list is never empty, as each entry of kKinds has a colour channel, the mask or both.
        return sets[Pick(int(sets.size()))];
    }

    QzRect RandomRect(const Picture& p) {
        if (Pick(6) == 0) return QzRect(0, 0, int16_t(p.width), int16_t(p.height));
        int left = Pick(p.width), top = Pick(p.height);
        // The draw is bounded by what is left of the picture. With a width of 700 and left at 650,
        // Pick(50) adds at most 49, so right is at most 700. The rectangle is never empty.
        int right = left + 1 + Pick(std::min(p.width - left, 300));
        int bottom = top + 1 + Pick(std::min(p.height - top, 300));
        return QzRect(int16_t(left), int16_t(top), int16_t(right), int16_t(bottom));
    }

    // Bytes a pixel of the channel set in rows; 0 for bit rows.
    static int PixelBytes(const Picture& p, int channels) {
        // The 0 also serves as the mark by which RowLength, Expected and Put recognise packed
        // bits.
        return p.bilevel ? 0 : std::popcount(unsigned(channels));
    }

    static size_t RowLength(const Picture& p, int channels, int width) {
        int b = PixelBytes(p, channels);
        // Bit rows round up to whole bytes: 13 pixels take (13 + 7) / 8 = 2.
        return b == 0 ? (size_t(width) + 7) / 8 : size_t(width) * b;
    }

    // The byte of a pixel's b-th place in the rows of a channel set.
    static uint8_t& Place(Picture& p, int channels, int x, int y, int b) {
        // The mask alone has to be tested first, because the next test also accepts it and would
        // send later bytes to the colours.
        if (channels == 0x80) return p.Mask(x, y);
        if (channels & 0x80) {
            // With the mask in the set, its byte leads each pixel and the colours follow one place
            // later, so place 2 is colour byte 1.
            if (b == 0) return p.Mask(x, y);
            return p.Colour(x, y, b - 1);
        }
        if (std::popcount(unsigned(channels)) == 1 && p.n > 1) {
            int bit = std::countr_zero(unsigned(channels));
            // The byte's position is the number of the picture's colour bits below the chosen one.
            // Channel 4 of colour 0x07 has bit 2, and 0x07 & 3 has two bits set, so it is colour
            // byte 2.
            return p.Colour(x, y, std::popcount(unsigned(p.colour & ((1 << bit) - 1))));
        }
        return p.Colour(x, y, b);
    }

    // The rows the model gives for rect: the last byte of a bit row cleared
    // beyond its bits; the gap between rows as the caller left it.
    std::vector<uint8_t> Expected(Picture& p, QzRect r, int channels, size_t rowBytes,
                                  uint8_t pad) {
        std::vector<uint8_t> rows(rowBytes * r.Height(), pad);
        const int b = PixelBytes(p, channels);
        for (int y = r.top; y < r.bottom; ++y) {
            uint8_t* row = rows.data() + size_t(y - r.top) * rowBytes;
            // Clearing the used bytes first makes the expected value of the spare bits in the last
            // byte 0 and leaves the gap after them at pad.
            if (b == 0) std::fill(row, row + RowLength(p, channels, r.Width()), uint8_t(0));
            for (int x = r.left; x < r.right; ++x) {
                const int i = x - r.left;
                if (b == 0) {
                    // The leftmost pixel is the highest bit: pixel 10 sets 0x80 >> 2 = 0x20 in
                    // byte 1.
                    if (Place(p, channels, x, y, 0)) row[i / 8] |= uint8_t(0x80 >> (i % 8));
                } else {
                    for (int k = 0; k < b; ++k)
                        row[size_t(i) * b + k] = Place(p, channels, x, y, k);
                }
            }
        }
        return rows;
    }

    void Compare(uint16_t handle, QzRect r, int channels) {
        // Used only before the read, since the callback may erase this entry during it; the
        // expected rows are built from a new lookup.
        Picture& p = m_live[handle];
        // Up to seven spare bytes after each row, filled with pad, show whether a read writes past
        // the end of its row.
        const size_t rowBytes = RowLength(p, channels, r.Width()) + size_t(Pick(8));
        const uint8_t pad = uint8_t(Pick(256));
        std::vector<uint8_t> rows(rowBytes * r.Height(), pad);
        // Set only around the manager's call, so that the callback can aim at this picture; 0
        // stands for no operation.
        m_busy = handle;
        int rc = TmmGetRows(rows.data(), rowBytes, r, channels, handle);
        m_busy = 0;
        CheckResult(rc, handle, "read");
        // A failed read is expected when the picture was freed meanwhile, and then there is no
        // model left to compare with.
        if (rc != kQzOk) return;
        std::vector<uint8_t> expected = Expected(m_live[handle], r, channels, rowBytes, pad);
        ASSERT_EQ(rows, expected) << "step " << m_step << " channels " << channels << " rect "
                                  << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }

    void Get(bool whole) {
        uint16_t handle = RandomHandle();
        Picture& p = m_live[handle];
        QzRect r = whole ? QzRect(0, 0, int16_t(p.width), int16_t(p.height)) : RandomRect(p);
        Compare(handle, r, AnyChannels(p));
    }

    void Put() {
        uint16_t handle = RandomHandle();
        Picture& p = m_live[handle];
        const int channels = AnyChannels(p);
        const QzRect r = RandomRect(p);
        const size_t rowBytes = RowLength(p, channels, r.Width()) + size_t(Pick(8));
        std::vector<uint8_t> rows(rowBytes * r.Height());
        // Few distinct values, so equal bytes in wrong places still show.
        const int spread = 1 + Pick(255);
        // The gaps between rows and the spare bits get random values too. The model skips them, so
        // any that reached the picture would show in a later read. A spread of 1 writes zeros
        // only.
        for (uint8_t& byte : rows) byte = uint8_t(m_random() % unsigned(spread));
        m_busy = handle;
        int rc = TmmPutRows(rows.data(), rowBytes, r, channels, handle);
        m_busy = 0;
        CheckResult(rc, handle, "write");
        if (rc != kQzOk) return;
        // Looked up again past the success check, as p could refer to an erased entry once the
        // call has run.
        Picture& q = m_live[handle];
        const int b = PixelBytes(q, channels);
        for (int y = r.top; y < r.bottom; ++y) {
            const uint8_t* row = rows.data() + size_t(y - r.top) * rowBytes;
            for (int x = r.left; x < r.right; ++x) {
                const int i = x - r.left;
                if (b == 0)
                    Place(q, channels, x, y, 0) = (row[i / 8] >> (7 - i % 8)) & 1;
                else
                    for (int k = 0; k < b; ++k)
                        Place(q, channels, x, y, k) = row[size_t(i) * b + k];
            }
        }
    }

    void Fill() {
        uint16_t handle = RandomHandle();
        Picture& p = m_live[handle];
        // A fill goes to one layer at a time, the colours together or the mask, so there is no
        // combined set as in reads and writes.
        std::vector<int> layers;
        if (p.colour != 0) layers.push_back(p.colour);
        if (p.hasMask) layers.push_back(0x80);
        const int channels = layers[Pick(int(layers.size()))];
        const QzRect r = RandomRect(p);
        const bool colourFill = Pick(2) == 0;
        const uint8_t colour[3] = {uint8_t(Pick(256)), uint8_t(Pick(256)), uint8_t(Pick(256))};
        // 255 is also what unwritten 8-bit pixels read as, and it is drawn at least a quarter of
        // the time.
        const uint8_t value = uint8_t(Pick(4) == 0 ? 255 : Pick(256));
        m_busy = handle;
        int rc = colourFill ? TmmFillColor(colour, r, channels, handle)
                            : TmmFillValue(value, r, channels, handle);
        m_busy = 0;
        CheckResult(rc, handle, "fill");
        if (rc != kQzOk) return;
        Picture& q = m_live[handle];
        // One byte for each colour place. A colour fill has only three, so the fourth channel must
        // become 0, while a value fill gives all four the same byte. Gray and the mask take the
        // first byte alone.
        const uint8_t pattern[4] = {colourFill ? colour[0] : value, colourFill ? colour[1] : value,
                                    colourFill ? colour[2] : value,
                                    colourFill ? uint8_t(0) : value};
        const int b = channels == 0x80 || q.bilevel ? 1 : q.n;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                for (int k = 0; k < b; ++k) {
                    uint8_t& byte = channels == 0x80 ? q.Mask(x, y) : q.Colour(x, y, k);
                    // Bilevel layers keep only the top bit of the first byte, so 128 sets a pixel
                    // and 127 clears it.
                    byte = q.bilevel ? (pattern[0] >> 7) : pattern[k];
                }
    }

    // The callback draws from this generator as well, so the moments at which the manager calls it
    // shape the rest of the sequence.
    std::mt19937 m_random;
    QzTmmFileLayer* m_files;
    // Erasing from a std::map leaves references to its other entries valid, so a picture freed by
    // the callback does not disturb the entry of the one in use.
    std::map<uint16_t, Picture> m_live;
    uint16_t m_busy = 0;  // the picture an operation works on
    int m_step = 0;
    int m_freedByCallback = 0;
};

TEST(TmmModel, RandomOperationsMatchPlainPictures) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        TmmFakeFiles files;
        // Each seed gets new files, declared before the Model that points to them so that they
        // outlive it.
        Model(seed, &files).Run(1500);
        // A fatal failure inside Run returns only from there, so the remaining seeds are stopped
        // here.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The same on the operating system's spill files.
TEST(TmmModel, RandomOperationsOnRealSpillFiles) { Model(99, nullptr).Run(800); }

}  // namespace
