// The Exif block writer: what it writes reads back through our reader with
// the same values, and the fixed layout of both forms holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/exif/QzExifDocumentProperties.h"
#include "imagefiles/exif/QzExifReader.h"
#include "imagefiles/exif/QzExifWriter.h"

namespace {

// The tests read the written blocks as little-endian. Each byte is widened to uint32_t first,
// because a top byte of 0x80 or more shifted by 24 as a plain int would run into the sign bit.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Where an IFD entry of tag lies in the directory at ifd; 0 when absent.
size_t EntryOf(const std::vector<uint8_t>& b, size_t ifd, uint16_t tag) {
    // The result is the start of the entry, so callers add 4 to reach its count and 8 to reach its
    // value or offset.
    const uint16_t n = Le16(b, ifd);
    for (size_t i = 0; i < n; ++i)
        if (Le16(b, ifd + 2 + 12 * i) == tag) return ifd + 2 + 12 * i;
    // 0 cannot be mistaken for a real entry, since the block's header lies there.
    return 0;
}

// A stand-in thumbnail coder: a stream of a size chosen per quality.
QzExifWriter::ThumbnailEncoder FakeThumbnail(std::vector<int>* tried, size_t (*size)(int)) {
    // The size function and the pointer to the list are captured by value, so the list itself must
    // outlive the encoder. Passing null for it turns the recording off.
    return [tried, size](int quality, std::vector<uint8_t>* out) {
        if (tried) tried->push_back(quality);
        // The size must be at least 2, because the next two lines overwrite the first bytes with
        // the JPEG start marker FF D8.
        out->assign(size(quality), static_cast<uint8_t>(quality));
        (*out)[0] = 0xFF;
        (*out)[1] = 0xD8;
        return 0;
    };
}

// The properties a camera picture brings.
void FillCameraProperties(QzXImageFilePropertySet* set) {
    // Rationals are numerator and denominator pairs: 28/10 is f/2.8 and 63/10 a focal length of
    // 6.3 mm.
    const uint32_t exposure[2] = {1, 60}, fnumber[2] = {28, 10}, focal[2] = {63, 10};
    const uint32_t bias[2] = {0, 10}, aperture[2] = {30, 10};
    // Orientation is 6 on purpose: the writer must put out 1 whatever is set here, and a 1 would
    // hide a plain copy.
    const uint16_t iso = 100, flash = 1, metering = 2, light = 0, program = 2, quality = 3,
                   orientation = 6;
    const uint32_t mode[3] = {3, 2, 1};
    set->SetValue(0x1010E, QzProp::kAscii, 8, "A lake.");
    set->SetValue(0x1010F, QzProp::kAscii, 8, "VELMORA");
    set->SetValue(0x10110, QzProp::kAscii, 6, "PV-10");
    set->SetValue(0x10112, QzProp::kShort, 1, &orientation);
    set->SetValue(0x16829A, QzProp::kRational, 1, exposure);
    set->SetValue(0x16829D, QzProp::kRational, 1, fnumber);
    set->SetValue(0x168822, QzProp::kShort, 1, &program);
    set->SetValue(0x168827, QzProp::kShort, 1, &iso);
    set->SetValue(0x169003, QzProp::kAscii, 20, "2001:02:03 04:05:06");
    set->SetValue(0x169004, QzProp::kAscii, 20, "2001:02:03 04:05:07");
    set->SetValue(0x169204, QzProp::kSRational, 1, bias);
    set->SetValue(0x169205, QzProp::kRational, 1, aperture);
    set->SetValue(0x169207, QzProp::kShort, 1, &metering);
    set->SetValue(0x169208, QzProp::kShort, 1, &light);
    set->SetValue(0x169209, QzProp::kShort, 1, &flash);
    set->SetValue(0x16920A, QzProp::kRational, 1, focal);
    set->SetValue(0x160200, QzProp::kLong, 3, mode);
    set->SetValue(0x160201, QzProp::kShort, 1, &quality);
    set->SetValue(0x160207, QzProp::kAscii, 5, "PV-1");
    set->SetValue(0x160209, QzProp::kAscii, 12, "ID-00000042");
    // The count is 11, the bare characters without a NUL, unlike the ASCII values above, whose
    // counts include it.
    set->SetValue(QzProp::kUserComment, QzProp::kAscii, 11, "Hello lake.");
}

// The null checks come first, so a property missing from either set gives false instead of a
// crash. A failed copy of the bytes also counts as a difference.
bool SameValue(const QzXImageFileProperty* a, const QzXImageFileProperty* b) {
    std::vector<uint8_t> x, y;
    return a && b && a->GetType() == b->GetType() && a->GetCount() == b->GetCount() &&
           a->CopyValueBytes(&x) && b->CopyValueBytes(&y) && x == y;
}

// The input holds just the pointer to the set, so the set has to live until the block is built. A
// null set is allowed and stands for a picture without properties.
QzExifWriter::Input CameraInput(const QzXImageFilePropertySet* set, int width, int height) {
    QzExifWriter::Input in;
    in.properties = set;
    in.width = width;
    in.height = height;
    in.pixelMode = QzDoc::kModeRgb;
    in.dateTime = "2002:03:04 05:06:07";
    in.software = "Velmora Pixenta";
    return in;
}

}  // namespace

TEST(ExifWriter, JpegBlockReadsBackWithTheSameValues) {
    QzXImageFilePropertySet set;
    FillCameraProperties(&set);
    QzExifWriter writer;
    QzExifWriter::Input in = CameraInput(&set, 640, 480);
    // 2 + 2 + 2 + 6 = 12. Offsets inside the block count from its own header, so the position in
    // the file is 12 plus the offset. The reader below is given the same number.
    in.headerPosition = 12;  // SOI, APP1 marker and length, "Exif" NUL NUL
    in.thumbnail = FakeThumbnail(nullptr, [](int) -> size_t { return 301; });
    std::vector<uint8_t> block;
    ASSERT_EQ(writer.BuildJpegBlock(in, &block), 0);

    QzExifReader reader;
    ASSERT_EQ(reader.Read(block.data(), block.size(), 12, true), 0) << reader.LastError();
    QzXImageFilePropertySet document;
    QzExifDocument::CopySetToDocument(*reader.GetMainSet(), &document);
    // Orientation and the user comment are missing from this list because they are checked
    // separately below: the first is replaced by the writer, the second changes its form on the
    // way.
    for (uint32_t id : {0x1010Eu, 0x1010Fu, 0x10110u, 0x16829Au, 0x16829Du, 0x168822u, 0x168827u,
                        0x169003u, 0x169004u, 0x169204u, 0x169205u, 0x169207u, 0x169208u, 0x169209u,
                        0x16920Au, 0x160200u, 0x160201u, 0x160207u, 0x160209u})
        EXPECT_TRUE(SameValue(document.Find(id), set.Find(id))) << std::hex << id;
    // The comment comes back as the text written.
    const QzXImageFileProperty* comment = document.Find(QzProp::kUserComment);
    ASSERT_NE(comment, nullptr);
    const uint8_t* text = nullptr;
    ASSERT_EQ(comment->GetData(&text), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), comment->GetCount()), "Hello lake.");

    // Written whatever the properties say: upright, 72 dpi, the time of writing.
    const QzXImageFileProperty* orientation = document.Find(0x10112);
    uint16_t o = 0;
    ASSERT_NE(orientation, nullptr);
    orientation->GetShort(&o);
    EXPECT_EQ(o, 1);
    const QzXImageFileProperty* date = document.Find(0x10132);
    ASSERT_NE(date, nullptr);
    ASSERT_EQ(date->GetData(&text), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "2002:03:04 05:06:07");

    // The thumbnail: at an even file position, at or after 2024, named by IFD1.
    const uint32_t offset = reader.GetThumbnailOffset();
    EXPECT_EQ(offset, writer.GetThumbnailOffset());
    // The limit and the evenness apply to the file position, not to the offset in the block. With
    // a header at 12, the smallest offset allowed is 2012.
    EXPECT_GE(12 + offset, 2024u);
    EXPECT_EQ((12 + offset) % 2, 0u);
    ASSERT_NE(reader.GetThumbnailSet(), nullptr);
    uint32_t length = 0;
    reader.GetThumbnailSet()->Find(0x10202)->GetLong(&length);
    EXPECT_EQ(length, 301u);
    // The thumbnail must lie wholly inside the block, which also keeps the two reads below in
    // bounds.
    ASSERT_LE(offset + length, block.size());
    EXPECT_EQ(block[offset], 0xFF);
    EXPECT_EQ(block[offset + 1], 0xD8);
}

TEST(ExifWriter, MissingTextsAreWrittenEmptyInJpegAndSpaceFilledInTiff) {
    QzXImageFilePropertySet set;  // no ImageDescription, Make or Model
    struct TextCase {
        bool tiff;
        uint32_t id;
        uint32_t count;
    };
    // The counts include the NUL, so a JPEG's missing text is the NUL alone, while the TIFF header
    // holds 31, 23 and 11 spaces before it.
    for (TextCase c :
         {TextCase{false, 0x1010E, 1}, TextCase{false, 0x1010F, 1}, TextCase{false, 0x10110, 1},
          TextCase{true, 0x1010E, 32}, TextCase{true, 0x1010F, 24}, TextCase{true, 0x10110, 12}}) {
        QzExifWriter writer;
        std::vector<uint8_t> block;
        QzExifWriter::StripLayout strips;
        QzExifWriter::Input in = CameraInput(&set, 16, 16);
        // No thumbnail encoder is set in this input, and both builders have to succeed without
        // one.
        ASSERT_EQ(c.tiff ? writer.BuildTiffHeader(in, &block, &strips)
                         : writer.BuildJpegBlock(in, &block),
                  0);
        QzExifReader reader;
        ASSERT_EQ(reader.Read(block.data(), block.size(), 0, !c.tiff), 0) << reader.LastError();
        const QzXImageFileProperty* p = reader.GetMainSet()->Find(c.id);
        ASSERT_NE(p, nullptr) << std::hex << c.id;
        EXPECT_EQ(p->GetCount(), c.count) << std::hex << c.id;
        const uint8_t* text = nullptr;
        ASSERT_EQ(p->GetData(&text), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text)), std::string(c.count - 1, ' '));
    }
}

TEST(ExifWriter, TiffHeaderBlockKeepsItsFixedPlaces) {
    QzXImageFilePropertySet set;
    FillCameraProperties(&set);
    QzExifWriter writer;
    QzExifWriter::Input in = CameraInput(&set, 100, 50);
    // 1000 bytes fit the space from 2024 up to 6072, so the first try is good enough and the
    // pixels stay at 6072.
    in.thumbnail = FakeThumbnail(nullptr, [](int) -> size_t { return 1000; });
    std::vector<uint8_t> block;
    QzExifWriter::StripLayout strips;
    ASSERT_EQ(writer.BuildTiffHeader(in, &block, &strips), 0);
    // 100 pixels of three bytes each.
    EXPECT_EQ(strips.rowBytes, 300u);
    EXPECT_EQ(strips.rowsPerStrip, 50u);  // 61440 / 300 = 204, at most the height
    EXPECT_EQ(strips.stripCount, 1u);
    EXPECT_EQ(strips.pixelStart, 6072u);  // already a multiple of 8
    // The block ends exactly where the pixels begin, so the strips can be written straight after
    // it.
    EXPECT_EQ(block.size(), strips.pixelStart);

    const size_t ifd0 = 8;
    const size_t offsets = EntryOf(block, ifd0, 0x0111);
    ASSERT_NE(offsets, 0u);
    EXPECT_EQ(Le32(block, offsets + 8), 6072u);  // one strip: the offset is in the entry
    const size_t counts = EntryOf(block, ifd0, 0x0117);
    EXPECT_EQ(Le32(block, counts + 8), 50u * 300u);
    const size_t dateTime = EntryOf(block, ifd0, 0x0132);
    // The lower bounds here and below check that a value lies at or after its fixed place, not
    // that it starts exactly there.
    EXPECT_GE(Le32(block, dateTime + 8), 846u);
    const size_t software = EntryOf(block, ifd0, 0x0131);
    ASSERT_NE(software, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[Le32(block, software + 8)])),
              "Velmora Pixenta");
    const size_t exif = Le32(block, EntryOf(block, ifd0, 0x8769) + 8);
    EXPECT_GE(Le32(block, EntryOf(block, exif, 0x9286) + 8), 1156u);
    const size_t makerNote = EntryOf(block, exif, 0x927C);
    const uint32_t maker = Le32(block, makerNote + 8);
    EXPECT_GE(maker, 1282u);
    EXPECT_EQ(maker % 2, 0u);
    EXPECT_EQ(std::memcmp(&block[maker], "VELMO\0", 6), 0);
    // The maker note's own values at their places, and its thumbnail tag.
    const size_t makerIfd = maker + 8;
    EXPECT_GE(Le32(block, EntryOf(block, makerIfd, 0x0207) + 8), 1480u);
    EXPECT_GE(Le32(block, EntryOf(block, makerIfd, 0x0209) + 8), 1548u);
    const size_t thumb = EntryOf(block, makerIfd, 0x0100);
    ASSERT_NE(thumb, 0u);
    // For this tag the count field holds the thumbnail's length in bytes and the value field its
    // offset.
    EXPECT_EQ(Le32(block, thumb + 4), 1000u);
    EXPECT_EQ(Le32(block, thumb + 8), 2024u);
    EXPECT_EQ(block[2023], 0xFF);  // the gap before the thumbnail is filled with 0xFF
    EXPECT_EQ(block[2024], 0xFF);
    EXPECT_EQ(block[2025], 0xD8);

    // Our reader finds the thumbnail through the maker note outside a JPEG.
    QzExifReader reader;
    ASSERT_EQ(reader.Read(block.data(), block.size(), 0, false), 0) << reader.LastError();
    // No IFD1 is needed for this: with the JPEG flag false, the reader takes the place from the
    // maker note's tag 0x0100.
    EXPECT_EQ(reader.GetThumbnailOffset(), 2024u);
}

TEST(ExifWriter, TiffThumbnailIsCodedAgainUntilItFits) {
    struct LoopCase {
        // This is a plain function pointer, so the lambdas in the table cannot capture anything.
        size_t (*size)(int);
        std::vector<int> tried;
        uint64_t pixelStart;
    };
    const LoopCase cases[] = {
        // 100 bytes per quality step: 3500 at quality 35 is the first under 4048.
        {[](int q) -> size_t { return size_t(q) * 100; }, {75, 65, 55, 45, 35}, 6072},
        // Never fits: the last try stands and the pixels move behind it,
        // 2024 + 5001 = 7025, up to a multiple of 8.
        {[](int) -> size_t { return 5001; }, {75, 65, 55, 45, 35, 25, 15, 5, 1}, 7032},
    };
    for (const LoopCase& c : cases) {
        QzXImageFilePropertySet set;
        std::vector<int> tried;
        QzExifWriter writer;
        QzExifWriter::Input in = CameraInput(&set, 64, 64);
        in.thumbnail = FakeThumbnail(&tried, c.size);
        std::vector<uint8_t> block;
        QzExifWriter::StripLayout strips;
        ASSERT_EQ(writer.BuildTiffHeader(in, &block, &strips), 0);
        // Comparing the whole list checks the order and the number of tries. Quality starts at 75
        // and drops by 10; after 5 the last try is 1, and there is no further attempt.
        EXPECT_EQ(tried, c.tried);
        EXPECT_EQ(strips.pixelStart, c.pixelStart);
    }
}

TEST(ExifWriter, TiffStripGeometry) {
    struct StripCase {
        int width, height, mode;
        uint32_t rowsPerStrip, stripCount, lastStripBytes;
    };
    // A strip holds as many whole rows as fit in 61440 bytes, at least one and at most the height.
    // For 640 x 480 RGB a row is 1920 bytes, giving 32 rows and 15 full strips. For 640 x 100 grey
    // it is 96 rows, so the second strip has the 4 left over, 2560 bytes.
    const StripCase cases[] = {
        {100, 1, QzDoc::kModeRgb, 1, 1, 300},
        {30000, 3, QzDoc::kModeRgb, 1, 3, 90000},  // a row over 61440 bytes: one row a strip
        {640, 480, QzDoc::kModeRgb, 32, 15, 32 * 1920},
        {640, 100, QzDoc::kModeGray, 96, 2, 4 * 640},
    };
    for (const StripCase& c : cases) {
        QzExifWriter writer;
        // The geometry depends on size and pixel mode alone, so no properties are given.
        QzExifWriter::Input in = CameraInput(nullptr, c.width, c.height);
        in.pixelMode = c.mode;
        std::vector<uint8_t> block;
        QzExifWriter::StripLayout strips;
        ASSERT_EQ(writer.BuildTiffHeader(in, &block, &strips), 0);
        EXPECT_EQ(strips.rowsPerStrip, c.rowsPerStrip) << c.width << "x" << c.height;
        EXPECT_EQ(strips.stripCount, c.stripCount) << c.width << "x" << c.height;
        const size_t counts = EntryOf(block, 8, 0x0117);
        const size_t offsets = EntryOf(block, 8, 0x0111);
        // A single LONG sits in the entry's own value field. With two or more strips the field
        // holds the offset of an array instead, and both cases are brought down to the position of
        // the first number.
        const size_t countsAt = c.stripCount == 1 ? counts + 8 : Le32(block, counts + 8);
        const size_t offsetsAt = c.stripCount == 1 ? offsets + 8 : Le32(block, offsets + 8);
        if (c.stripCount > 1) {
            EXPECT_GE(offsetsAt, 318u);
        }
        // The last strip is the one that may be shorter, so its byte count shows whether the
        // leftover rows were worked out correctly.
        EXPECT_EQ(Le32(block, countsAt + 4 * (c.stripCount - 1)), c.lastStripBytes);
        for (uint32_t i = 0; i < c.stripCount; ++i)
            EXPECT_EQ(Le32(block, offsetsAt + 4 * i), strips.pixelStart + i * strips.stripBytes);
    }
}

// A palette picture is refused with kBadData, and the output vector stays empty, so a caller has
// no partial block to write by mistake.
TEST(ExifWriter, OnlyGreyAndColourPicturesAreDescribed) {
    QzExifWriter writer;
    QzExifWriter::Input in = CameraInput(nullptr, 16, 16);
    in.pixelMode = QzDoc::kModeIndexed;
    std::vector<uint8_t> block;
    EXPECT_EQ(writer.BuildJpegBlock(in, &block), QzDoc::kBadData);
    EXPECT_TRUE(block.empty());
}
