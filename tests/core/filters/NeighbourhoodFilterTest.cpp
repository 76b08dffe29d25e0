// The neighbourhood pipes on random blocks against plain transcriptions of
// their rules: a whole vertical pass, then a horizontal one, then threshold
// and amount; the 3 x 3 sums; both Sobel modes. Every size, gray and RGB,
// with odd widths, so a mix-up of channels, strides or margins shows.
#include "PipeTestSupport.h"

#include "core/base/QzAllocator.h"
#include "core/filters/QzMTF3x3.h"
#include "core/filters/QzSharpFilter.h"
#include "core/filters/QzSmoothFilter.h"
#include "core/filters/QzXSobel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using namespace pipetest;

// One table entry: the weighted byte in 16.16 fixed point, truncated toward zero. Byte 1 at weight
// 0.33 gives 21626.88, stored as 21626; at weight -0.1 it gives -6553. Truncation happens for each
// tap before the sum, so rounding the sum instead would not reproduce the pipes' bytes.
int32_t Entry(double weight, int v) { return static_cast<int32_t>((v * 65536.0) * weight); }

// Takes a long long so that large gains and sums arrive here without overflowing first.
int Clamp(long long v) { return int(std::clamp<long long>(v, 0, 255)); }

// Reference for the smoothing pipes. The source carries a margin of n / 2 pixels on each side, so
// the result is smaller than the source by n - 1 in both directions. The sharpening test reuses it
// for its smoothed picture.
Block Smoothed(const Block& src, const std::vector<double>& taps, int amount, int threshold) {
    const int n = int(taps.size()), m = n / 2, bpp = src.bpp;
    const int w = src.width - 2 * m, h = src.height - 2 * m;
    Block tmp = src;  // vertical pass in place, row y from rows y .. y + n - 1
    // Going downward is what lets this pass work in place: row y reads itself and rows below it,
    // which still hold source bytes, and no later row reads row y again. The result for centre row
    // y + m ends up in row y, which is why the horizontal pass reads row y directly.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < bpp; ++c) {
                int32_t s = 0;
                for (int k = 0; k < n; ++k) s += Entry(taps[k], tmp.At(x, y + k, c));
                // The cast wraps instead of clamping, so a sum of 300 is stored as 44. The case
                // with taps adding up to more than 1 depends on this.
                tmp.At(x, y, c) = uint8_t(s >> 16);
            }
    Block out = Flat(w, h, bpp, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c) {
                int32_t s = 0;
                for (int k = 0; k < n; ++k) s += Entry(taps[k], tmp.At(x + k, y, c));
                // Kept as an int, so threshold and amount work on the unwrapped sum; wrapping
                // happens when the byte is stored.
                int f = s >> 16;
                // The untouched source pixel under the kernel's centre. It is read from src
                // because tmp has been overwritten by the vertical pass.
                const int o = src.At(x + m, y + m, c);
                const int t = std::clamp(threshold, -192, 192);
                if (t != 0) {
                    const int d = f - o;
                    // The bounds are not symmetric. Threshold 10 keeps differences of 10 and up or
                    // -11 and down, and drops -10 to 9. Threshold -10 is the exact complement: it
                    // keeps -10 to 9 and drops the rest. A dropped difference gives back the
                    // source pixel.
                    const bool keep = t > 0 ? (d < -t || d >= t) : !(d < t || d >= -t);
                    f = o + (keep ? d : 0);
                }
                const int a = std::clamp(amount, 0, 100);
                // Each product is truncated on its own before the addition. At amount 50, with
                // both pixels at 101, the result is 50 + 50 = 100, so a blend of equal values can
                // lose one.
                if (a != 100) f = o * (100 - a) / 100 + f * a / 100;
                out.At(x, y, c) = uint8_t(f);
            }
    return out;
}

// Pairs a filter with the weights the reference needs to reproduce it. The taps must equal those
// built into the class that make creates, and the caller owns the returned object.
struct SmoothKind {
    const char* name;
    std::function<QzSmoothFilter*()> make;
    std::vector<double> taps;
};

const std::vector<SmoothKind>& SmoothKinds() {
    static const std::vector<SmoothKind> kinds = {
        {"blur3", [] { return new QzBlur2Pass3x3; }, {0.33, 0.34, 0.33}},
        {"blur5", [] { return new QzBlur2Pass5x5; }, {0.2, 0.2, 0.2, 0.2, 0.2}},
        {"blur7", [] { return new QzBlur2Pass7x7; }, {0.14, 0.14, 0.14, 0.16, 0.14, 0.14, 0.14}},
        {"blur9",
         [] { return new QzBlur2Pass9x9; },
         {0.11, 0.11, 0.11, 0.11, 0.12, 0.11, 0.11, 0.11, 0.11}},
        {"gaussian7",
         [] { return new QzGaussianBlur2Pass7x7; },
         {0.0147, 0.0832, 0.2355, 0.3332, 0.2355, 0.0832, 0.0147}},
    };
    return kinds;
}

// One filter object goes through all settings in turn, so a setter whose effect does not reach the
// next run shows as a mismatch. The last setting is out of range on purpose: -5 must become amount
// 0 and 300 must become threshold 192.
TEST(QzSmoothFilter, MatchesTheTwoPassRule) {
    const struct {
        int amount, threshold;
    } settings[] = {{100, 0},   {0, 0},   {50, 0},    {73, 0},     {100, 10},
                    {100, -10}, {40, 25}, {100, 192}, {100, -192}, {-5, 300}};
    unsigned seed = 1;
    for (const SmoothKind& kind : SmoothKinds()) {
        std::unique_ptr<QzSmoothFilter> filter(kind.make());
        const int n = int(kind.taps.size());
        // Defaults are checked before the first setter call, since the loop below overwrites them.
        EXPECT_EQ(filter->GetKernelSize(), n);
        EXPECT_EQ(filter->GetAmount(), 100);
        EXPECT_EQ(filter->GetThreshold(), 0);
        for (const auto& s : settings) {
            filter->SetAmount(s.amount);
            filter->SetThreshold(s.threshold);
            EXPECT_EQ(filter->GetAmount(), std::clamp(s.amount, 0, 100));
            EXPECT_EQ(filter->GetThreshold(), std::clamp(s.threshold, -192, 192));
            for (int bpp : {1, 3}) {
                SCOPED_TRACE(testing::Message() << kind.name << " amount " << s.amount
                                                << " threshold " << s.threshold << " bpp " << bpp);
                // The block is n - 1 larger than the 11 x 6 output in each direction, to give the
                // kernel its margins; nine taps need 19 x 14. The running seed gives each
                // combination different bytes.
                const Block src = Random(11 + n - 1, 6 + n - 1, bpp, seed++);
                const PipeRun run = RunPipe(*filter, src, 11, 6);
                EXPECT_EQ(run.result, kQzOk);
                EXPECT_EQ(run.out.px, Smoothed(src, kind.taps, s.amount, s.threshold).px);
            }
        }
    }
}

// The smoothed picture already has amount and threshold applied, and the result is twice the
// source minus it, clamped. Source 200 with smoothed 180 gives 220, and 200 with 100 gives 300,
// stored as 255. At amount 0 the smoothed picture equals the source, so the output does too.
TEST(QzSharpFilter, DoublesTheDifferenceToTheSmoothedPicture) {
    const struct {
        const char* name;
        std::function<QzSharpFilter*()> make;
        std::vector<double> taps;
    } kinds[] = {
        {"sharp5", [] { return new QzSharp2Pass5x5; }, {0.2, 0.2, 0.2, 0.2, 0.2}},
        {"sharp7", [] { return new QzSharp2Pass7x7; }, {0.14, 0.14, 0.14, 0.16, 0.14, 0.14, 0.14}},
    };
    unsigned seed = 100;
    for (const auto& kind : kinds) {
        std::unique_ptr<QzSharpFilter> sharp(kind.make());
        const int n = int(kind.taps.size());
        EXPECT_EQ(sharp->GetKernelSize(), n);
        for (auto [amount, threshold] : {std::pair{100, 0}, {50, 0}, {0, 0}, {80, 12}}) {
            sharp->SetAmount(amount);
            sharp->SetThreshold(threshold);
            EXPECT_EQ(sharp->GetAmount(), amount);
            EXPECT_EQ(sharp->GetThreshold(), threshold);
            for (int bpp : {1, 3}) {
                SCOPED_TRACE(testing::Message()
                             << kind.name << " amount " << amount << " bpp " << bpp);
                const Block src = Random(9 + n - 1, 5 + n - 1, bpp, seed++);
                const Block smooth = Smoothed(src, kind.taps, amount, threshold);
                Block expected = smooth;
                for (int y = 0; y < smooth.height; ++y)
                    for (int x = 0; x < smooth.width; ++x)
                        for (int c = 0; c < bpp; ++c)
                            expected.At(x, y, c) = uint8_t(
                                Clamp(2 * src.At(x + n / 2, y + n / 2, c) - smooth.At(x, y, c)));
                const PipeRun run = RunPipe(*sharp, src, 9, 5);
                EXPECT_EQ(run.result, kQzOk);
                EXPECT_EQ(run.out.px, expected.px);
            }
        }
    }
}

TEST(QzSmoothFilter, RoundingKeepsEveryFlatLevel) {
    // Truncated, the 3-tap blur takes 255 to 253 (255 x 65536 x 0.33 is
    // 5514854.4, x 0.34 is 5681971.2: the sum 16711679 falls one short of
    // 255 x 65536, and the second pass again). Rounded, a flat area of any
    // level keeps it for every blur, and the default stays truncating.
    const std::function<QzSmoothFilter*()> blurs[] = {
        [] { return new QzBlur2Pass3x3; }, [] { return new QzBlur2Pass5x5; },
        [] { return new QzBlur2Pass7x7; }, [] { return new QzBlur2Pass9x9; },
        [] { return new QzGaussianBlur2Pass7x7; }};
    for (const auto& make : blurs) {
        std::unique_ptr<QzSmoothFilter> blur(make());
        SCOPED_TRACE(blur->GetKernelSize());
        EXPECT_FALSE(blur->IsRounding());
        blur->SetRounding(true);
        EXPECT_TRUE(blur->IsRounding());
        const int k = blur->GetKernelSize();
        for (int level = 0; level < 256; ++level) {
            // A kernel of k takes k - 1 from each side, so this block leaves exactly 4 x 2 pixels
            // for any k.
            const Block flat = Flat(k + 3, k + 1, 3, uint8_t(level));
            EXPECT_EQ(RunPipe(*blur, flat, 4, 2).out.px, Bytes(4 * 2 * 3, uint8_t(level))) << level;
        }
    }
    // A fresh filter, because the ones above had rounding switched on. A 3 x 3 block leaves a
    // single output pixel.
    QzBlur2Pass3x3 truncating;
    EXPECT_EQ(RunPipe(truncating, Flat(3, 3, 1, 255), 1, 1).out.px, Bytes{253});
}

TEST(QzSmoothFilter, NoWorkingRowMeansOutOfMemory) {
    for (int which = 0; which < 2; ++which) {
        std::unique_ptr<QzImagePipe> pipe(which ? static_cast<QzImagePipe*>(new QzSharp2Pass7x7)
                                                : new QzGaussianBlur2Pass7x7);
        // Both pipes have seven taps, so a 10 x 10 block leaves 4 x 4. Pipe and block are created
        // before the failure is armed, so that it strikes while the pipe runs.
        const Block src = Random(10, 10, 3, 5);
        QzAllocationFailure fail(1);
        EXPECT_EQ(RunPipe(*pipe, src, 4, 4).result, kQzOutOfMemory);
    }
}

// Blocks where every byte value meets every tap in both passes: each row is
// a ramp through all 256 values, shifted from row to row and channel to
// channel, so both the vertical and the horizontal neighbours run through
// every value; and a large random block, whose width leaves a part that no
// whole group of bytes covers.
std::vector<Block> EveryByteAtEveryTap(int n, int bpp) {
    const int w = 256 + n - 1;
    Block ramps = Flat(w, 256 + n - 1, bpp, 0);
    // Neighbours in a row differ by 1 and neighbours in a column by 97. As 97 is odd, 256
    // successive rows also pass through every byte value once. The extra n - 1 columns and rows
    // let each tap, not just the first, see the full range.
    for (int y = 0; y < ramps.height; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c) ramps.At(x, y, c) = uint8_t(x + 97 * y + 53 * c);
    return {ramps, Random(143 + n - 1, 37 + n - 1, bpp, unsigned(17 * n + bpp))};
}

TEST(QzSmoothFilter, EveryByteValueAndLargePicturesFollowTheTableRule) {
    // The filters keep their defaults here, amount 100 and threshold 0, which are the values
    // handed to the reference.
    for (const SmoothKind& kind : SmoothKinds()) {
        std::unique_ptr<QzSmoothFilter> filter(kind.make());
        const int n = int(kind.taps.size());
        for (int bpp : {1, 3})
            for (const Block& src : EveryByteAtEveryTap(n, bpp)) {
                SCOPED_TRACE(testing::Message()
                             << kind.name << " bpp " << bpp << " width " << src.width);
                const PipeRun run = RunPipe(*filter, src, src.width - n + 1, src.height - n + 1);
                EXPECT_EQ(run.result, kQzOk);
                EXPECT_EQ(run.out.px, Smoothed(src, kind.taps, 100, 0).px);
            }
    }
}

// A seven-tap blur with any taps, as a subclass may give them.
class SmoothFilterOfSevenTaps : public QzBlur2Pass7x7
{
public:
    explicit SmoothFilterOfSevenTaps(const double* taps) : QzBlur2Pass7x7(taps) {}
};

TEST(QzSmoothFilter, UnusualTapsFollowTheTableRule) {
    // Weights whose 16.16 entries no 16-bit fraction reproduces for every
    // byte (0.0725, 0.0875 and 0.1025 are such), taps adding up to more than 1
    // (the byte wraps), negative taps, a single tap of 1, and taps adding up
    // to exactly 1.
    const struct {
        const char* name;
        std::array<double, 7> taps;
    } cases[] = {
        {"fraction too fine", {0.0725, 0.0875, 0.1025, 0.4750, 0.1025, 0.0875, 0.0725}},
        {"sum above one", {0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3}},
        {"negative", {-0.1, 0.2, 0.3, 0.4, 0.3, 0.2, -0.1}},
        {"identity", {0, 0, 0, 1, 0, 0, 0}},
        {"quarters", {0, 0, 0.25, 0.25, 0.25, 0.25, 0}},
    };
    // The quarters case is the one whose taps are not symmetric, so it alone shows a kernel
    // applied in reverse order. With negative taps a sum can fall below zero; the shift then
    // rounds down, and a result of -1 is stored as 255.
    for (const auto& c : cases) {
        SmoothFilterOfSevenTaps filter(c.taps.data());
        const std::vector<double> taps(c.taps.begin(), c.taps.end());
        for (int bpp : {1, 3})
            for (const Block& src : EveryByteAtEveryTap(7, bpp)) {
                SCOPED_TRACE(testing::Message()
                             << c.name << " bpp " << bpp << " width " << src.width);
                const PipeRun run = RunPipe(filter, src, src.width - 6, src.height - 6);
                EXPECT_EQ(run.result, kQzOk);
                EXPECT_EQ(run.out.px, Smoothed(src, taps, 100, 0).px);
            }
    }
}

// Weights run row by row from the top left, so weight i belongs to column i % 3 and row i / 3.
// Unlike the smoothing rule, the final value is clamped, and the bias is added after the shift, in
// whole gray levels. The emboss kernel on a flat area sums to 0 and gives 128.
TEST(QzMTF3x3, SumsNineTablesWithBias) {
    const struct {
        std::array<double, 9> weights;
        int32_t bias;
    } kernels[] = {
        {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0},
        {{-1, 0, 0, 0, 0, 0, 0, 0, 1}, 128},    // emboss
        {{1, 0, -1, 2, 0, -2, 1, 0, -1}, 128},  // a Sobel gradient
        {{-0.5, 0.25, -0.125, 0.3, 1.7, -0.3, 0.1, -0.9, 0.05}, -7},
        {{1 / 9.0, 1 / 9.0, 1 / 9.0, 1 / 9.0, 1 / 9.0, 1 / 9.0, 1 / 9.0, 1 / 9.0, 1 / 9.0}, 0},
        {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 0},     // sharpening
        {{1e6, 0, 0, 0, -1e6, 0, 0, 0, 3e9}, 5},  // saturated tables, no overflow
    };
    unsigned seed = 200;
    for (const auto& k : kernels) {
        QzMTF3x3 pipe;
        pipe.SetKernel(k.weights.data());
        pipe.SetBias(k.bias);
        EXPECT_EQ(pipe.GetKernel()->GetBias(), k.bias);
        for (int bpp : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "weight 0 " << k.weights[0] << " bpp " << bpp);
            const Block src = Random(9, 6, bpp, seed++);
            Block expected = Flat(7, 4, bpp, 0);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 7; ++x)
                    for (int c = 0; c < bpp; ++c) {
                        long long s = 0;
                        for (int i = 0; i < 9; ++i) {
                            const double product =
                                (src.At(x + i % 3, y + i / 3, c) * 65536.0) * k.weights[i];
                            // Each product saturates at the 32-bit range before it is added, as a
                            // table entry would. With weight 1e6 any nonzero byte already reaches
                            // the limit. The sum itself is 64 bits wide, so nine saturated entries
                            // cannot overflow it.
                            s += static_cast<long long>(
                                std::clamp(product, -2147483648.0, 2147483647.0));
                        }
                        expected.At(x, y, c) = uint8_t(Clamp(k.bias + (s >> 16)));
                    }
            const PipeRun run = RunPipe(pipe, src, 7, 4);
            EXPECT_EQ(run.result, kQzOk);
            EXPECT_EQ(run.out.px, expected.px);
        }
    }
}

// Reference for one output byte. The coordinates name the top left corner of the 3 x 3 window, so
// the centre is at x + 1, y + 1 and the output is two pixels smaller than the block each way.
uint8_t SobelRef(const Block& b, int x, int y, int c, int upper, int lower, long long gain,
                 bool absolute, bool invert) {
    auto p = [&](int dx, int dy) { return int(b.At(x + dx, y + dy, c)); };
    const int al = p(0, 0), ac = p(1, 0), ar = p(2, 0);
    const int ml = p(0, 1), mc = p(1, 1), mr = p(2, 1);
    const int bl = p(0, 2), bc = p(1, 2), br = p(2, 2);
    int r;
    if (absolute) {
        const int gv = (bc - ac) * 2 + bl + br - al - ar;
        const int gh = (mr - ml) * 2 + br + ar - bl - al;
        // The gain is a long long, so the product is computed in 64 bits; a gain of 2000000000
        // would overflow an int. A negative gain clamps to 0.
        r = Clamp((std::abs(gv) + std::abs(gh)) * gain);
    } else {
        // The shift halves and rounds down, so -3 becomes -2. A vertical edge from 0 to 255 gives
        // gx = -510 and gy = 0, and then e = 260100 >> 9 = 508.
        const int gx = ((ml - mr) * 2 + al + bl - ar - br) >> 1;
        const int gy = ((ac - bc) * 2 + al + ar - bl - br) >> 1;
        const int e = uint16_t((gx * gx + gy * gy) >> 9);
        // The upper threshold is tested first, which decides the case where it lies below the
        // lower one: with 10 and 20, an e of 15 gives 0 and the centre pixel is never passed
        // through. With 40 and 5, an e of 3 gives 255, 20 gives the centre and 40 gives 0.
        r = e >= upper ? 0 : e < lower ? 255 : mc;
    }
    // Inversion comes last and covers the passed-through centre pixel as well as the two extremes.
    return uint8_t(invert ? 255 - r : r);
}

// The settings include thresholds at or below zero, where every pixel gives 0, and 2000 with 1500,
// which e cannot reach, so every pixel gives 255. Each setting runs with and without tables
// against the same rule, so the tables may not change a single byte.
TEST(QzXSobel, BothModesWithAndWithoutTables) {
    const struct {
        int upper, lower, gain;
        bool absolute, invert;
    } settings[] = {
        {0, 0, 0, false, false},    {8, 1, 1, true, true},          {40, 5, 0, false, false},
        {40, 5, 0, false, true},    {300, 100, 0, false, false},    {2000, 1500, 0, false, false},
        {-3, -10, 0, false, false}, {10, 20, 0, false, false},      {0, 0, 3, true, false},
        {0, 0, -2, true, false},    {0, 0, 2000000000, true, true},
    };
    unsigned seed = 300;
    for (const auto& s : settings) {
        for (bool tables : {false, true}) {
            QzXSobel sobel;
            sobel.SetUpperThreshold(int16_t(s.upper));
            sobel.SetLowerThreshold(int16_t(s.lower));
            sobel.SetGain(s.gain);
            sobel.SetAbsoluteMode(s.absolute);
            sobel.SetInvert(s.invert);
            if (tables) {
                // Called after the mode is set, since the mode decides whether tables are built at
                // all.
                EXPECT_EQ(sobel.PrepareTables(), kQzOk);
                EXPECT_EQ(sobel.HasTables(), !s.absolute);  // absolute mode needs none
            }
            for (int bpp : {1, 3}) {
                SCOPED_TRACE(testing::Message()
                             << "upper " << s.upper << " lower " << s.lower << " gain " << s.gain
                             << " absolute " << s.absolute << " tables " << tables);
                // Smooth areas and hard steps, so every branch of the rule is taken.
                Block src = Random(12, 7, bpp, seed++);
                // Two bytes in five are squeezed into 100 to 115, while the others keep their full
                // random range.
                for (size_t i = 0; i < src.px.size(); ++i)
                    if (i % 5 < 2) src.px[i] = uint8_t(src.px[i] / 16 + 100);
                Block expected = Flat(10, 5, bpp, 0);
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < 10; ++x)
                        for (int c = 0; c < bpp; ++c)
                            expected.At(x, y, c) = SobelRef(src, x, y, c, s.upper, s.lower, s.gain,
                                                            s.absolute, s.invert);
                const PipeRun run = RunPipe(sobel, src, 10, 5);
                EXPECT_EQ(run.result, kQzOk);
                EXPECT_EQ(run.out.px, expected.px);
            }
        }
    }
}

// The thresholds change after the tables are prepared, so tables that had the old thresholds baked
// in would make the first run differ from the one without tables.
TEST(QzXSobel, TablesFollowLaterThresholdsAndCanBeReleased) {
    QzXSobel sobel;
    ASSERT_EQ(sobel.PrepareTables(), kQzOk);
    ASSERT_TRUE(sobel.HasTables());
    sobel.SetUpperThreshold(50);
    sobel.SetLowerThreshold(4);
    const Block src = Random(10, 10, 1, 9);
    const PipeRun withTables = RunPipe(sobel, src, 8, 8);
    sobel.ReleaseTables();
    EXPECT_FALSE(sobel.HasTables());
    const PipeRun without = RunPipe(sobel, src, 8, 8);
    EXPECT_EQ(withTables.out.px, without.out.px);

    // Tables that cannot be had leave the pipe working without them.
    {
        // The inner scope ends the forced failure before the run below, which must work normally
        // and match the earlier result.
        QzAllocationFailure fail(1);
        EXPECT_EQ(sobel.PrepareTables(), kQzOutOfMemory);
    }
    EXPECT_FALSE(sobel.HasTables());
    EXPECT_EQ(RunPipe(sobel, src, 8, 8).out.px, without.out.px);

    // Deleting through the base releases the tables (ASan would see a leak).
    std::unique_ptr<QzImagePipe> owned(new QzXOutline);
    // An outline pipe starts in absolute mode, where PrepareTables succeeds without building
    // anything. Switching the mode off first makes sure there are tables to release when the base
    // pointer deletes the object.
    static_cast<QzXOutline*>(owned.get())->SetAbsoluteMode(false);
    EXPECT_EQ(static_cast<QzXOutline*>(owned.get())->PrepareTables(), kQzOk);
}

TEST(QzXSobel, OutlineSettings) {
    QzXOutline outline;
    EXPECT_EQ(outline.GetUpperThreshold(), 8);
    EXPECT_EQ(outline.GetLowerThreshold(), 1);
    EXPECT_EQ(outline.GetGain(), 1);
    EXPECT_TRUE(outline.IsAbsoluteMode());
    EXPECT_TRUE(outline.IsInverted());
    EXPECT_EQ(outline.GetKernelSize(), 3);
    // Success does not imply that tables exist: in absolute mode the call returns kQzOk and
    // HasTables stays false.
    EXPECT_EQ(outline.PrepareTables(), kQzOk);
    EXPECT_FALSE(outline.HasTables());
}

}  // namespace
