// The TIFF file layer on files built by the tests' own builder: both byte
// orders, subfile search, tag reads, rows through every strip mode, and the
// refusals of malformed structure (loops, short tables, zero rows per strip,
// sizes out of range, oversized single LZW strips).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/tiff/QzTiffCodecs.h"
#include "imagefiles/tiff/QzTiffFile.h"
#include "tests/imagefiles/tiff/TiffTestSupport.h"

using namespace QzTiff;
using TiffTest::Builder;
using TiffTest::TagValue;

namespace {

// An 8-bit grey picture whose pixel (x, y) is x + 16 y, in strips of
// rowsPerStrip rows, uncompressed or PackBits (each row a literal).
std::string GreyTiff(bool big, int width, int height, int rowsPerStrip, int compression,
                     std::vector<TagValue> extra = {}) {
    Builder b(big);
    std::vector<uint32_t> offsets, counts;
    for (int first = 0; first < height; first += rowsPerStrip) {
        std::string data;
        for (int y = first; y < std::min(height, first + rowsPerStrip); ++y) {
            if (compression == 32773) data.push_back(static_cast<char>(width - 1));
            for (int x = 0; x < width; ++x) data.push_back(static_cast<char>(x + 16 * y));
        }
        offsets.push_back(b.AddData(data));
        counts.push_back(static_cast<uint32_t>(data.size()));
    }
    std::vector<TagValue> tags = {
        {256, 3, {static_cast<uint32_t>(width)}},
        {257, 3, {static_cast<uint32_t>(height)}},
        {258, 3, {8}},
        {259, 3, {static_cast<uint32_t>(compression)}},
        {262, 3, {1}},
        {273, 4, offsets},
        {277, 3, {1}},
        {278, 4, {static_cast<uint32_t>(rowsPerStrip)}},
        {279, 4, counts},
        {282, 5, {300, 1}},
    };
    for (TagValue& t : extra) {
        auto it = std::find_if(tags.begin(), tags.end(),
                               [&](const TagValue& v) { return v.tag == t.tag; });
        if (it != tags.end())
            *it = t;
        else
            tags.push_back(t);
    }
    std::sort(tags.begin(), tags.end(),
              [](const TagValue& a, const TagValue& c) { return a.tag < c.tag; });
    b.AddIfd(tags);
    return b.Bytes();
}

std::vector<uint8_t> Rows(QzTiffFile& t, int first, int count, int width, int kind = 0) {
    std::vector<uint8_t> out(size_t(count) * width, 0xEE);
    int got = t.ReadRows(kind, first, count, out.data(), out.size(), 1);
    out.resize(size_t(std::max(got, 0)) * width);
    return out;
}

std::vector<uint8_t> Expected(int first, int count, int width) {
    std::vector<uint8_t> out;
    for (int y = first; y < first + count; ++y)
        for (int x = 0; x < width; ++x) out.push_back(static_cast<uint8_t>(x + 16 * y));
    return out;
}

}  // namespace

TEST(TiffFile, BothByteOrdersReadTheSameTagsAndRows) {
    for (bool big : {false, true}) {
        for (int compression : {1, 32773}) {
            for (int rowsPerStrip : {5, 100}) {
                auto file =
                    TiffTest::MemoryFileWith(GreyTiff(big, 12, 70, rowsPerStrip, compression));
                QzTiffFile t(file.get());
                Header h;
                ASSERT_EQ(t.ReadHeader(&h), 1);
                EXPECT_EQ(h.bigEndian, big);
                uint32_t v = 0xDEADBEEF;
                // A SHORT into a 4-byte buffer comes back zero-extended.
                EXPECT_EQ(t.GetTag(0, kTagImageWidth, &v, 4, 1), 4u);
                EXPECT_EQ(v, 12u);
                uint32_t num = 0, den = 0;
                EXPECT_TRUE(t.GetRational(0, kTagXResolution, &num, &den, 1));
                EXPECT_EQ(num, 300u);
                EXPECT_EQ(den, 1u);
                SCOPED_TRACE(testing::Message()
                             << big << " " << compression << " " << rowsPerStrip);
                EXPECT_EQ(Rows(t, 0, 70, 12), Expected(0, 70, 12));
                // Out of order: rows 40..49, then 10..19 (sequential mode restarts).
                EXPECT_EQ(Rows(t, 40, 10, 12), Expected(40, 10, 12));
                EXPECT_EQ(Rows(t, 10, 10, 12), Expected(10, 10, 12));
                EXPECT_EQ(Rows(t, 65, 10, 12), Expected(65, 5, 12));  // cut to the end
            }
        }
    }
}

// FillOrder 2 holds every byte bit-reversed, in plain strips as in coded
// ones: the rows read are those of the FillOrder 1 file.
TEST(TiffFile, FillOrder2IsUndoneInEveryStripMode) {
    for (int compression : {1, 32773}) {
        for (int rowsPerStrip : {5, 100}) {
            SCOPED_TRACE(testing::Message() << compression << " " << rowsPerStrip);
            std::string bytes =
                GreyTiff(false, 12, 20, rowsPerStrip, compression, {{kTagFillOrder, 3, {2}}});
            // Reverse the bits of the strips the file points to.
            std::vector<uint32_t> offsets, counts;
            {
                auto plain = TiffTest::MemoryFileWith(bytes);
                QzTiffFile tags(plain.get());
                ASSERT_TRUE(tags.GetValues(0, kTagStripOffsets, &offsets, 1));
                ASSERT_TRUE(tags.GetValues(0, kTagStripByteCounts, &counts, 1));
            }
            for (size_t k = 0; k < offsets.size(); ++k)
                for (uint32_t i = offsets[k]; i < offsets[k] + counts[k]; ++i)
                    bytes[i] = static_cast<char>(ReverseBits(static_cast<uint8_t>(bytes[i])));
            auto file = TiffTest::MemoryFileWith(bytes);
            QzTiffFile t(file.get());
            EXPECT_EQ(Rows(t, 0, 20, 12), Expected(0, 20, 12)) << t.LastError();
            EXPECT_EQ(Rows(t, 7, 3, 12), Expected(7, 3, 12));
        }
    }
}

TEST(TiffFile, FindsSubfilesByKind) {
    // IFD0 without NewSubfileType is the main image; a reduced image follows.
    Builder b;
    uint32_t data = b.AddData(std::string(4, '\x10'));
    b.AddIfd(TiffTest::SimpleImage(2, 2, 8, 1, 1, 1, data, 4));
    std::vector<TagValue> reduced = TiffTest::SimpleImage(1, 1, 8, 1, 1, 1, data, 1);
    reduced.insert(reduced.begin(), TagValue{254, 4, {1}});
    b.AddIfd(reduced);
    auto file = TiffTest::MemoryFileWith(b.Bytes());
    QzTiffFile t(file.get());
    uint32_t w = 0;
    EXPECT_TRUE(t.GetValue(kSubfileMain, kTagImageWidth, &w, 1));
    EXPECT_EQ(w, 2u);
    EXPECT_TRUE(t.GetValue(kSubfileReduced, kTagImageWidth, &w, 1));
    EXPECT_EQ(w, 1u);
    // Opening rows: the main image has no NewSubfileType, so asking for a
    // reduced image by rows fails at once.
    uint8_t row[4];
    EXPECT_EQ(t.ReadRows(kSubfileMain, 0, 1, row, sizeof row, 1), 1);
    EXPECT_EQ(t.ReadRows(kSubfileReduced, 0, 1, row, sizeof row, 1), 0);
    EXPECT_FALSE(t.LastError().empty());
}

TEST(TiffFile, RefusesMalformedStructure) {
    auto withTags = [](std::vector<TagValue> extra) { return GreyTiff(false, 8, 20, 5, 1, extra); };
    std::string loop;
    {
        // The directory links to itself.
        Builder b;
        uint32_t data = b.AddData(std::string(4, '\0'));
        uint32_t at = b.AddIfd(TiffTest::SimpleImage(2, 2, 8, 1, 1, 1, data, 4));
        loop = b.Bytes();
        loop.replace(at + 2 + 9 * 12, 4, b.Pack(at, 4));
    }
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"rows per strip 0", withTags({{278, 4, {0}}})},
        {"short strip offsets", withTags({{273, 4, {8, 8}}})},
        {"short byte counts", GreyTiff(false, 8, 20, 5, 32773, {{279, 4, {8}}})},
        {"width 0", withTags({{256, 3, {0}}})},
        {"width 40000", withTags({{256, 4, {40000}}})},
        {"compression 4", withTags({{259, 3, {4}}})},
        {"compression 6", withTags({{259, 3, {6}}})},
        {"planar 2",
         GreyTiff(false, 8, 20, 5, 1, {{277, 3, {3}}, {258, 3, {8, 8, 8}}, {284, 3, {2}}})},
        {"predictor 3", withTags({{259, 3, {5}}, {317, 3, {3}}})},
        {"offsets beyond the file", withTags({{273, 4, {8, 8, 8, 900000}}})},
        {"huge value count", withTags({{273, 4, {8}, 0x40000000}})},
        {"truncated", GreyTiff(false, 8, 20, 5, 1).substr(0, 60)},
    };
    for (const Case& c : cases) {
        auto file = TiffTest::MemoryFileWith(c.bytes);
        QzTiffFile t(file.get());
        std::vector<uint8_t> rows(8 * 20);
        EXPECT_EQ(t.ReadRows(0, 0, 20, rows.data(), rows.size(), 1), 0) << c.name;
        EXPECT_FALSE(t.LastError().empty()) << c.name;
    }
    // A chain that loops ends the search for a subfile that is not there.
    auto file = TiffTest::MemoryFileWith(loop);
    QzTiffFile t(file.get());
    uint32_t w = 0;
    EXPECT_FALSE(t.GetValue(kSubfileReduced, kTagImageWidth, &w, 1));
    EXPECT_NE(t.LastError().find("loops"), std::string::npos);
    EXPECT_EQ(t.OpenImage(kSubfilePage, 2), 0);
}

TEST(TiffFile, OneLzwStripIsLimitedWhereSeveralAreNot) {
    // 600 x 500 grey = 300000 bytes: more than 0x40000 in one strip.
    auto one = TiffTest::MemoryFileWith(GreyTiff(false, 600, 500, 500, 5));
    QzTiffFile t1(one.get());
    EXPECT_EQ(t1.OpenImage(0, 1), 0);
    EXPECT_NE(t1.LastError().find("LZW"), std::string::npos);
    auto several = TiffTest::MemoryFileWith(GreyTiff(false, 600, 500, 100, 5));
    QzTiffFile t2(several.get());
    EXPECT_EQ(t2.OpenImage(0, 1), 1);
}

TEST(TiffFile, EveryTagWrittenLeavesOneMoreDirectoryCopy) {
    QzXMemoryFile file;
    file.Open(0x1002);
    QzTiffFile t(&file);
    const uint32_t width = 3, length = 2;
    const uint16_t bits = 8;
    ASSERT_EQ(t.SetTag(0, kTagImageWidth, &width, 4, 1), 1);
    ASSERT_EQ(t.SetTag(0, kTagImageLength, &length, 4, 1), 1);
    ASSERT_EQ(t.SetTag(0, kTagBitsPerSample, &bits, 2, 1), 1);
    // The file: header, then three directories of 4, 5 and 6 entries; the
    // header links the last.
    const uint64_t size = file.GetSize();
    std::string bytes(size, '\0');
    file.Rewind();
    file.Read(bytes.data(), bytes.size());
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    const size_t first = 8, second = first + 2 + 4 * 12 + 4, third = second + 2 + 5 * 12 + 4;
    EXPECT_EQ(bytes[first], 4);
    EXPECT_EQ(bytes[second], 5);
    EXPECT_EQ(bytes[third], 6);
    EXPECT_EQ(size, third + 2 + 6 * 12 + 4);
    EXPECT_EQ(u32(4), third);

    // Rows in one strip each, then the tables; read back through the reader.
    const uint32_t rowsPerStrip = 1;
    ASSERT_EQ(t.SetTag(0, kTagRowsPerStrip, &rowsPerStrip, 4, 1), 1);
    const uint8_t rows[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(t.WriteRows(0, 0, 1, rows, 1), 1);
    EXPECT_EQ(t.WriteRows(0, 1, 1, rows + 3, 1), 1);
    ASSERT_EQ(t.EndWriteImage(), 1);
    uint8_t back[6] = {};
    EXPECT_EQ(t.ReadRows(0, 0, 2, back, sizeof back, 1), 2);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), std::vector<uint8_t>(rows, rows + 6));
}
