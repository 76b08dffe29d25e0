// Mode changers: which pairs exist and what each converts, the ditherer each
// target gets, and that stride, block and memory rules hold for every pair.
#include "core/convert/QzXModeChanger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/base/QzAllocator.h"
#include "core/convert/QzDither.h"
#include "core/convert/QzPaletteBuilders.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzPalette.h"
#include "tests/core/CoreTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes of one pixel in rows the changers read and write (bilevel: bits).
int PixelBytes(int type) {
    switch (type) {
    case kQzPixRGB:
    case kQzPixBGR:
    case kQzPixHSV:
    case kQzPixYIQ:
    case kQzPixYCC:
        return 3;
    case kQzPixCMYK:
        return 4;
    default:
        return 1;
    }
}
size_t RowBytes(int type, int cols) {
    return type == kQzPixBilevel ? (cols + 7) / 8 : static_cast<size_t>(cols) * PixelBytes(type);
}

// grey 128, red, black, white
std::unique_ptr<QzPalette> FourColours() {
    std::unique_ptr<QzPalette> p(new QzPalette(4));
    p->SetColor(0, 128, 128, 128);
    p->SetColor(1, 255, 0, 0);
    p->SetColor(2, 0, 0, 0);
    p->SetColor(3, 255, 255, 255);
    return p;
}

TEST(ModeChanger, FactoryMatrix) {
    // '-' no converter, '.' converts nothing, '=' copies, '*' converts.
    // Columns and rows: bilevel, 4-bit grey, grey, indexed, RGB, BGR, RGB16,
    // HSV, YIQ, YCC, CMYK.
    const char* expect[kQzPixTypeCount] = {
        "=.****...-.",  // bilevel
        ".=.......-.",  // 4-bit grey
        "*.=***...-.",  // grey
        "*.****.*.-.",  // indexed
        "*.**=*.*.*.",  // RGB
        "....*=...-.",  // BGR
        "......=..-.",  // RGB16
        "...**..=.*.",  // HSV
        "........=-.",  // YIQ
        "----*--*-=-",  // YCC
        ".........-=",  // CMYK
    };
    auto six = SixColours();
    auto four = FourColours();
    for (int from = 0; from < kQzPixTypeCount; ++from)
        for (int to = 0; to < kQzPixTypeCount; ++to) {
            const char want = expect[from][to];
            auto c = CreateModeChanger(from, from == kQzPixIndexed ? six.get() : nullptr, to,
                                       to == kQzPixIndexed ? four.get() : nullptr, 0);
            char got = '-';
            if (c) {
                switch (c->GetKind()) {
                case QzXModeChanger::Kind::Nothing:
                    got = '.';
                    break;
                case QzXModeChanger::Kind::Copy:
                    got = '=';
                    break;
                case QzXModeChanger::Kind::Convert:
                    got = '*';
                    break;
                }
            }
            EXPECT_EQ(got, want) << "from " << from << " to " << to;
        }
    EXPECT_EQ(CreateModeChanger(-1, nullptr, kQzPixRGB, nullptr, 0), nullptr);
    EXPECT_EQ(CreateModeChanger(kQzPixRGB, nullptr, 11, nullptr, 0), nullptr);
    EXPECT_EQ(CreateModeChanger(11, nullptr, kQzPixRGB, nullptr, 0), nullptr);
}

TEST(ModeChanger, PairsThatConvertNothingLeaveTheTargetAlone) {
    // The pairs with a converter that converts nothing, by their rule: every
    // pair between two different types from or to 4-bit grey, RGB16, YIQ or
    // CMYK that has a converter at all (YCC converts only with RGB and HSV),
    // and the colour pairs below that the program never needed.
    const int kCarriedOnly[] = {kQzPixGray4, kQzPixRGB16, kQzPixYIQ, kQzPixCMYK};
    const int kNeverNeeded[][2] = {
        {kQzPixBilevel, kQzPixHSV}, {kQzPixGray, kQzPixHSV},    {kQzPixBGR, kQzPixBilevel},
        {kQzPixBGR, kQzPixGray},    {kQzPixBGR, kQzPixIndexed}, {kQzPixBGR, kQzPixHSV},
        {kQzPixHSV, kQzPixBilevel}, {kQzPixHSV, kQzPixGray},    {kQzPixHSV, kQzPixBGR},
    };
    auto carriedOnly = [&](int type) {
        return std::find(std::begin(kCarriedOnly), std::end(kCarriedOnly), type) !=
               std::end(kCarriedOnly);
    };
    auto yccPartner = [](int type) {
        return type == kQzPixRGB || type == kQzPixHSV || type == kQzPixYCC;
    };
    std::vector<std::pair<int, int>> pairs;
    for (int from = 0; from < kQzPixTypeCount; ++from)
        for (int to = 0; to < kQzPixTypeCount; ++to) {
            if (from == to) continue;
            if ((from == kQzPixYCC && !yccPartner(to)) || (to == kQzPixYCC && !yccPartner(from)))
                continue;
            if (carriedOnly(from) || carriedOnly(to)) pairs.emplace_back(from, to);
        }
    for (const auto& p : kNeverNeeded) pairs.emplace_back(p[0], p[1]);
    ASSERT_EQ(pairs.size(), 69u);  // 60 from the rule, 9 listed

    for (const auto& [from, to] : pairs) {
        SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
        auto c = CreateModeChanger(from, nullptr, to, nullptr, kQzDitherMethodDiffusion);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->GetKind(), QzXModeChanger::Kind::Nothing);
        // Two rows of four pixels, 16 bytes apart.
        const Bytes src(2 * 16, 0x33);
        Bytes dst(2 * 16, 0xA5);
        EXPECT_EQ(c->Convert(src.data(), dst.data(), 2, 4, 0, 0, 16, 16, PixelBytes(from),
                             PixelBytes(to)),
                  kQzOk);
        EXPECT_EQ(dst, Bytes(2 * 16, 0xA5));
    }
}

TEST(ModeChanger, DitherersByTargetAndMethod) {
    std::unique_ptr<QzPalette> fixed;
    ASSERT_EQ(CreateStandardPalette(fixed, 8), kQzOk);
    auto other = SixColours();
    struct Case {
        int to;
        QzPalette* palette;
        int method;
        const char* kind;
    };
    const Case cases[] = {
        {kQzPixBilevel, nullptr, 0, "gray-threshold"},
        {kQzPixBilevel, nullptr, 1, "gray-bayer"},
        {kQzPixBilevel, nullptr, 2, "gray-diffusion"},
        {kQzPixBilevel, nullptr, 3, "gray-bayer"},
        {kQzPixIndexed, fixed.get(), 0, "color-threshold"},
        {kQzPixIndexed, fixed.get(), 1, "color-pattern"},
        {kQzPixIndexed, fixed.get(), 2, "color-diffusion"},
        {kQzPixIndexed, fixed.get(), 3, "color-pattern"},
        // The cube pattern picks cube indexes; any other palette is matched colour by colour.
        {kQzPixIndexed, other.get(), 3, "color-threshold"},
    };
    for (const Case& c : cases) {
        auto m = CreateModeChanger(kQzPixRGB, nullptr, c.to, c.palette, c.method);
        ASSERT_TRUE(m);
        QzDither* d = m->Ditherer();
        std::string kind = "none";
        if (dynamic_cast<QzDitherGrayPatternBayer*>(d))
            kind = "gray-bayer";
        else if (dynamic_cast<QzDitherGrayPatternThreshold*>(d))
            kind = "gray-threshold";
        else if (dynamic_cast<QzDitherGrayDiffusion*>(d))
            kind = "gray-diffusion";
        else if (dynamic_cast<QzDitherColorPattern6*>(d))
            kind = "color-pattern";
        else if (dynamic_cast<QzDitherColorThreshold*>(d))
            kind = "color-threshold";
        else if (dynamic_cast<QzDitherColorDiffusion*>(d))
            kind = "color-diffusion";
        EXPECT_EQ(kind, c.kind) << "to " << c.to << " method " << c.method;
    }
    EXPECT_EQ(CreateModeChanger(kQzPixRGB, nullptr, kQzPixGray, nullptr, 2)->Ditherer(), nullptr);
}

// Four pixels: red, white, black, grey 128 in every type that can hold them.
struct Sample {
    int type;
    Bytes pixels;
};
const Sample kSamples[] = {
    {kQzPixBilevel, {0x50}},  // black, white, black, white
    {kQzPixGray, {76, 255, 0, 128}},
    {kQzPixIndexed, {2, 1, 0, 5}},  // in SixColours
    {kQzPixRGB, {255, 0, 0, 255, 255, 255, 0, 0, 0, 128, 128, 128}},
    {kQzPixBGR, {0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128}},
    {kQzPixHSV, {0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 0, 128}},
    {kQzPixYCC, {76, 85, 255, 255, 128, 128, 0, 128, 128, 128, 128, 128}},
};

TEST(ModeChanger, EveryRealPairConverts) {
    auto six = SixColours();
    auto four = FourColours();
    struct Case {
        int from, to;
        Bytes want;
    };
    const Case cases[] = {
        {kQzPixRGB, kQzPixGray, {76, 255, 0, 128}},
        {kQzPixRGB, kQzPixBGR, {0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128}},
        {kQzPixRGB, kQzPixHSV, {0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 0, 128}},
        {kQzPixRGB, kQzPixYCC, {76, 85, 255, 255, 128, 128, 0, 128, 128, 128, 128, 128}},
        {kQzPixRGB, kQzPixIndexed, {1, 3, 2, 0}},
        {kQzPixRGB, kQzPixBilevel, {0x50}},
        {kQzPixBGR, kQzPixRGB, {255, 0, 0, 255, 255, 255, 0, 0, 0, 128, 128, 128}},
        {kQzPixGray, kQzPixRGB, {76, 76, 76, 255, 255, 255, 0, 0, 0, 128, 128, 128}},
        {kQzPixGray, kQzPixBGR, {76, 76, 76, 255, 255, 255, 0, 0, 0, 128, 128, 128}},
        {kQzPixGray, kQzPixIndexed, {0, 3, 2, 0}},
        {kQzPixGray, kQzPixBilevel, {0x50}},
        {kQzPixIndexed, kQzPixRGB, {255, 0, 0, 255, 255, 255, 0, 0, 0, 128, 128, 128}},
        {kQzPixIndexed, kQzPixBGR, {0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128}},
        {kQzPixIndexed, kQzPixHSV, {0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 0, 128}},
        {kQzPixIndexed, kQzPixGray, {76, 255, 0, 128}},
        {kQzPixIndexed, kQzPixIndexed, {1, 3, 2, 0}},
        {kQzPixIndexed, kQzPixBilevel, {0x50}},
        {kQzPixHSV, kQzPixRGB, {255, 0, 0, 255, 255, 255, 0, 0, 0, 128, 128, 128}},
        {kQzPixHSV, kQzPixYCC, {76, 85, 255, 255, 128, 128, 0, 128, 128, 128, 128, 128}},
        {kQzPixHSV, kQzPixIndexed, {1, 3, 2, 0}},
        {kQzPixYCC, kQzPixRGB, {254, 0, 0, 255, 255, 255, 0, 0, 0, 128, 128, 128}},
        {kQzPixYCC, kQzPixHSV, {0, 255, 254, 0, 0, 255, 0, 0, 0, 0, 0, 128}},
        {kQzPixBilevel, kQzPixGray, {0, 255, 0, 255}},
        {kQzPixBilevel, kQzPixRGB, {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}},
        {kQzPixBilevel, kQzPixBGR, {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}},
        {kQzPixBilevel, kQzPixIndexed, {2, 3, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.to);
        const Sample* s = nullptr;
        for (const Sample& k : kSamples)
            if (k.type == c.from) s = &k;
        ASSERT_NE(s, nullptr);
        auto m = CreateModeChanger(c.from, six.get(), c.to, four.get(), kQzDitherMethodThreshold);
        ASSERT_TRUE(m);
        const Bytes src = s->pixels;
        Bytes dst(c.want.size() + 4, 0xEE);
        m->Convert(src.data(), dst.data(), 1, 4, 0, 0, src.size(), c.want.size(),
                   PixelBytes(c.from), PixelBytes(c.to));
        EXPECT_EQ(Bytes(dst.begin(), dst.begin() + c.want.size()), c.want);
        EXPECT_EQ(Bytes(dst.begin() + c.want.size(), dst.end()), Bytes(4, 0xEE))
            << "wrote past the row";
        EXPECT_EQ(src, s->pixels) << "changed the source rows";
    }
}

TEST(ModeChanger, BlocksConvertLikeTheirRowsAndStayInTheirStrides) {
    // A block of five rows, each row converted alone as image row y, gives the
    // same bytes as the block in one call; rows are written into a stride with
    // a spare tail that must stay as it was.
    auto six = SixColours();
    auto four = FourColours();
    std::mt19937 rng(7);
    const int rows = 5, cols = 13;
    for (int from = 0; from < kQzPixTypeCount; ++from)
        for (int to = 0; to < kQzPixTypeCount; ++to) {
            auto m = CreateModeChanger(from, six.get(), to, four.get(), kQzDitherMethodPattern);
            if (!m || m->GetKind() == QzXModeChanger::Kind::Nothing) continue;
            SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
            const size_t srcStride = RowBytes(from, cols) + 3, dstRow = RowBytes(to, cols),
                         dstStride = dstRow + 5;
            Bytes src(srcStride * rows);
            for (auto& b : src) b = static_cast<uint8_t>(rng() % (from == kQzPixIndexed ? 6 : 256));
            const Bytes srcCopy = src;
            Bytes whole(dstStride * rows, 0x5C), byRow(dstStride * rows, 0x5C);
            m->Convert(src.data(), whole.data(), rows, cols, 8, 16, srcStride, dstStride,
                       PixelBytes(from), PixelBytes(to));
            for (int r = 0; r < rows; ++r)
                m->Convert(src.data() + r * srcStride, byRow.data() + r * dstStride, 1, cols, 8 + r,
                           16, srcStride, dstStride, PixelBytes(from), PixelBytes(to));
            EXPECT_EQ(whole, byRow);
            EXPECT_EQ(src, srcCopy);
            for (int r = 0; r < rows; ++r)
                EXPECT_EQ(Bytes(whole.begin() + r * dstStride + dstRow,
                                whole.begin() + (r + 1) * dstStride),
                          Bytes(5, 0x5C));
        }
}

TEST(ModeChanger, BuffersThatCannotBeHadAnswerOutOfMemoryAndWriteNothing) {
    // Every allocation of a conversion failing in turn (the work buffer, the
    // ditherer's rows, the target palette's inverse map, the scratch row):
    // each either answers out of memory and leaves the target as it was, or
    // (where a slower way exists, as for the inverse map's work area) gives
    // the same rows as a conversion that lacked nothing.
    const int pairs[][2] = {{kQzPixIndexed, kQzPixGray},   {kQzPixRGB, kQzPixBilevel},
                            {kQzPixHSV, kQzPixYCC},        {kQzPixBilevel, kQzPixIndexed},
                            {kQzPixRGB, kQzPixIndexed},    {kQzPixGray, kQzPixBilevel},
                            {kQzPixIndexed, kQzPixIndexed}};
    const Bytes src = {1, 2, 3, 200, 201, 202, 90, 91, 92, 250, 40, 130};
    const Bytes untouched(12, 0xEE);
    for (const auto& p : pairs) {
        SCOPED_TRACE(testing::Message() << "from " << p[0] << " to " << p[1]);
        auto convert = [&](long failAt, Bytes& dst) {
            auto six = SixColours();
            auto four = FourColours();
            auto m = CreateModeChanger(p[0], six.get(), p[1], four.get(), kQzDitherMethodThreshold);
            EXPECT_TRUE(m);
            if (!m) return -1;
            // Bilevel and indexed sources: bits, and indexes into six colours.
            Bytes in = src;
            if (p[0] == kQzPixIndexed)
                for (auto& v : in) v %= 6;
            QzAllocationFailure fail(failAt);
            const int err = m->Convert(in.data(), dst.data(), 1, 4, 0, 0, 12, 12, PixelBytes(p[0]),
                                       PixelBytes(p[1]));
            return fail.Pending() ? -2 : err;
        };
        Bytes want = untouched;
        ASSERT_EQ(convert(0, want), kQzOk);
        ASSERT_NE(want, untouched) << "converted nothing";
        int failures = 0;
        for (long n = 1;; ++n) {
            Bytes dst = untouched;
            const int err = convert(n, dst);
            if (err == -2) break;  // no n-th allocation: the walk is done
            if (err == kQzOk) {
                EXPECT_EQ(dst, want) << "allocation " << n;
            } else {
                EXPECT_EQ(err, kQzOutOfMemory) << "allocation " << n;
                EXPECT_EQ(dst, untouched) << "allocation " << n;
                ++failures;
            }
            ASSERT_LT(n, 20);
        }
        EXPECT_GT(failures, 0);
    }
}

TEST(ModeChanger, WorkBufferOnlyGrows) {
    auto m = CreateModeChanger(kQzPixRGB, nullptr, kQzPixGray, nullptr, 0);
    uint8_t* a = m->GetWorkBuffer(10, 100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m->GetWorkBuffer(5, 100), a);
    EXPECT_NE(m->GetWorkBuffer(20, 100), nullptr);
    {
        QzAllocationFailure fail(1);
        EXPECT_EQ(m->GetWorkBuffer(40, 100), nullptr);
    }
    EXPECT_NE(m->GetWorkBuffer(1, 1), nullptr);
}

}  // namespace
