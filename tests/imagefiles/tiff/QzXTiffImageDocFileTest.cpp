// The TIFF document file: pictures of every mode written and read back, the
// strip layout of what it writes, how it reads resolution, 4-bit grey,
// WhiteIsZero, RGBA and palettes, and what it refuses (with detail 4 and a
// reason) instead of handing out a wrong or empty picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/image/QzPalette.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzTmmConstants.h"
#include "core/tiled/QzXTmmImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/tiff/QzTiffFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/PictureTestSupport.h"
#include "tests/imagefiles/tiff/TiffTestSupport.h"

using PictureTest::Picture;
using TiffTest::Builder;
using TiffTest::TagValue;

namespace {

// The factory's result is cast down so that the tests can reach the TIFF class's own calls.
// Writers and readers both start here: the file is only attached, and the later WriteImage, Open
// or ReadImage decides what happens to it.
std::unique_ptr<QzXTiffImageDocFile> TiffDocOnPath(const std::string& path) {
    std::unique_ptr<QzXTiffImageDocFile> doc(
        static_cast<QzXTiffImageDocFile*>(QzXTiffImageDocFile::CreateQzXTiffImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

std::unique_ptr<QzXTiffImageDocFile> TiffDocOnBytes(const std::string& bytes) {
    std::unique_ptr<QzXTiffImageDocFile> doc(
        static_cast<QzXTiffImageDocFile*>(QzXTiffImageDocFile::CreateQzXTiffImageDocFile()));
    auto file = TiffTest::MemoryFileWith(bytes);
    doc->AttachFile(file.get());
    return doc;
}

// A one-directory file with the given tags (sorted here) over data.
std::string TiffWith(const std::string& data, std::vector<TagValue> tags, bool big = false) {
    // The strip data goes in ahead of the directory because the directory has to name its offset.
    // The builder's header is 8 bytes long, so the data lands at offset 8 here, and that number
    // replaces the 0 that Image leaves in tag 273.
    Builder b(big);
    uint32_t at = b.AddData(data);
    for (TagValue& t : tags)
        if (t.tag == 273) t.values = {at};
    // AddIfd writes entries in the order it gets them, while TIFF wants ascending tags. Sorting
    // here lets callers append tags such as 282 or 320 at the end of a list.
    std::sort(tags.begin(), tags.end(),
              [](const TagValue& a, const TagValue& c) { return a.tag < c.tag; });
    b.AddIfd(tags);
    return b.Bytes();
}

// Describes one strip that holds all h rows. The number of samples per pixel is the length of
// bits, so {8, 8, 8} means three samples. StripOffsets (273) is left at 0 and must be filled in by
// TiffWith or by the caller; it stays the sixth element, since the thumbnail test sets it as index
// 5.
std::vector<TagValue> Image(uint32_t w, uint32_t h, std::vector<uint32_t> bits,
                            uint32_t photometric, size_t bytes, uint32_t compression = 1) {
    return {{256, 4, {w}},
            {257, 4, {h}},
            {258, 3, bits},
            {259, 3, {compression}},
            {262, 3, {photometric}},
            {273, 4, {0}},
            {277, 3, {static_cast<uint32_t>(bits.size())}},
            {278, 4, {h}},
            {279, 4, {static_cast<uint32_t>(bytes)}}};
}

std::vector<TagValue> Without(std::vector<TagValue> tags, uint16_t tag) {
    tags.erase(
        std::remove_if(tags.begin(), tags.end(), [tag](const TagValue& t) { return t.tag == tag; }),
        tags.end());
    return tags;
}

// The old entry is removed first, so a replaced tag appears once and not twice. The new one goes
// to the end, which leaves the list unsorted until TiffWith sorts it.
std::vector<TagValue> With(std::vector<TagValue> tags, const TagValue& extra) {
    tags = Without(tags, extra.tag);
    tags.push_back(extra);
    return tags;
}

}  // namespace

TEST(TiffDocFile, WritesAndReadsBackEveryMode) {
    ImageFileTest::TempDir dir;
    // The palette has fewer than 256 colours on purpose: the written ColorMap has to be filled up,
    // while these 200 entries must survive unchanged.
    QzPalette palette(200);
    for (int i = 0; i < 200; ++i)
        palette.SetColor(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                         static_cast<uint8_t>(i * 7));
    // The RGB rows are 61 * 3 = 183 bytes, an odd length. The grey picture has 3000 * 100 = 300000
    // bytes and so needs several strips, while the bilevel one has only 8 bytes in a row.
    struct Case {
        int mode;
        int width, height;
    } cases[] = {
        {QzDoc::kModeRgb, 61, 37},
        {QzDoc::kModeGray, 3000, 100},
        {QzDoc::kModeIndexed, 17, 300},
        {QzDoc::kModeBilevel, 64, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto source = PictureTest::MakeImage(
            c.mode, c.width, c.height,
            [&](size_t i, int y) {
                uint8_t v = static_cast<uint8_t>(i * 13 + y * 7);
                // Indexed pixels are kept below 200, so that each index has a colour in the source
                // palette.
                return c.mode == QzDoc::kModeIndexed ? static_cast<uint8_t>(v % 200) : v;
            },
            c.mode == QzDoc::kModeIndexed ? &palette : nullptr, 150);
        ASSERT_TRUE(source);
        // The name is the same for each case, so later cases write over an existing file. The
        // indexed picture (5100 bytes of pixels) follows the much larger grey one.
        const std::string path = dir.Path("out.tif");
        auto writer = TiffDocOnPath(path);
        // The document takes the picture's description before the pixels are written; the mode,
        // size and 150 dpi checked below have to come back from the file.
        writer->TakeImageInfo(source.get());
        ASSERT_EQ(writer->WriteImage(source.get(), nullptr), 0) << writer->GetRefusalText();

        auto reader = TiffDocOnPath(path);
        Picture p = PictureTest::ReadPicture(reader.get());
        ASSERT_EQ(p.result, 0) << reader->GetRefusalText();
        EXPECT_EQ(p.mode, c.mode);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.dpi[0], 150);
        EXPECT_EQ(p.raw, PictureTest::RawOf(source.get()));
        if (c.mode == QzDoc::kModeIndexed) {
            // ColorMap always holds 256 entries.
            ASSERT_EQ(p.palette.size(), 256u);
            // The last colour that was set: 255 - 199 = 56, and 199 * 7 = 1393, which is 113 when
            // cut to a byte.
            EXPECT_EQ(p.palette[199],
                      (std::array<uint8_t, 3>{199, 56, static_cast<uint8_t>(199 * 7)}));
        }
    }
}

TEST(TiffDocFile, WrittenStripsHoldAbout32KBytes) {
    // 100 rows of 3000 bytes: 32768 / 3000 = 10 rows per strip, 10 strips.
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("strips.tif");
    auto source = PictureTest::MakeImage(QzDoc::kModeRgb, 1000, 100,
                                         [](size_t i, int y) { return uint8_t(i + y); });
    auto writer = TiffDocOnPath(path);
    writer->TakeImageInfo(source.get());
    ASSERT_EQ(writer->WriteImage(source.get(), nullptr), 0);
    // The file is opened again and its directory read through QzTiffFile, so the checks see the
    // stored tags and not what the document makes of them.
    QzXDiskFile file(path.c_str());
    ASSERT_TRUE(file.Open(QzFile::kModeRead));
    QzTiff::QzTiffFile t(&file);
    uint32_t rowsPerStrip = 0;
    std::vector<uint32_t> offsets, counts;
    EXPECT_TRUE(t.GetValue(0, QzTiff::kTagRowsPerStrip, &rowsPerStrip, 1));
    EXPECT_TRUE(t.GetValues(0, QzTiff::kTagStripOffsets, &offsets, 1));
    EXPECT_TRUE(t.GetValues(0, QzTiff::kTagStripByteCounts, &counts, 1));
    EXPECT_EQ(rowsPerStrip, 10u);
    EXPECT_EQ(offsets.size(), 10u);
    // 10 rows of 3000 bytes make 30000. As 100 rows divide evenly by 10, the last strip is as long
    // as the others.
    EXPECT_EQ(counts, std::vector<uint32_t>(10, 30000));
    // Software holds the empty caption text when the picture has none.
    std::vector<uint8_t> software;
    EXPECT_TRUE(t.GetBytes(0, QzTiff::kTagSoftware, &software, 1));
    // The single byte is the terminating zero of an empty ASCII value; the tag itself is still
    // present.
    EXPECT_EQ(software, (std::vector<uint8_t>{0}));
    file.Close(0);
}

TEST(TiffDocFile, ReadsResolutionAsTheProgramWantsIt) {
    const std::string grey(4, '\x40');
    // None of the cases carries ResolutionUnit (296), whose default in TIFF is the inch, so the
    // quotients are dots per inch. Each RATIONAL is given as two numbers, numerator first: {600,
    // 2} is 300.
    struct Case {
        const char* name;
        std::vector<TagValue> extra;
        int dpi;
    } cases[] = {
        {"50 dpi is raised to 72", {{282, 5, {50, 1}}, {283, 5, {50, 1}}}, 72},
        {"no tags give 300", {}, 300},
        {"zero denominator gives 300", {{282, 5, {400, 0}}, {283, 5, {400, 0}}}, 300},
        {"600 / 2", {{282, 5, {600, 2}}, {283, 5, {600, 2}}}, 300},
    };
    for (const Case& c : cases) {
        std::vector<TagValue> tags = Image(2, 2, {8}, 1, 4);
        tags.insert(tags.end(), c.extra.begin(), c.extra.end());
        auto doc = TiffDocOnBytes(TiffWith(grey, tags));
        Picture p = PictureTest::ReadPicture(doc.get());
        ASSERT_EQ(p.result, 0) << c.name << doc->GetRefusalText();
        EXPECT_EQ(p.dpi[0], c.dpi) << c.name;
        EXPECT_EQ(p.dpi[1], c.dpi) << c.name;
    }
}

TEST(TiffDocFile, ReadsPixelLayoutsAsPictures) {
    // Data that ends in a zero byte is built with an explicit length, because a plain literal
    // would stop before it. In the 4-bit case three pixels take 12 bits, so the low nibble of 0x0A
    // is padding and must not show up as a fourth pixel. In the PackBits case 0xFD is -3, which
    // repeats the 9 four times, and 0x01 announces the two literal bytes 5 and 6.
    struct Case {
        const char* name;
        std::string data;
        std::vector<TagValue> tags;
        int mode;
        std::vector<uint8_t> raw;
    } cases[] = {
        // 4-bit grey: each nibble repeated (0x7 becomes 0x77).
        {"4-bit grey", "\x7F\x0A", Image(3, 1, {4}, 1, 2), QzDoc::kModeGray, {0x77, 0xFF, 0x00}},
        // WhiteIsZero bilevel: every byte complemented.
        {"WhiteIsZero bilevel", "\x0F", Image(8, 1, {1}, 0, 1), QzDoc::kModeBilevel, {0xF0}},
        // No photometric tag on one sample: WhiteIsZero.
        {"grey without photometric",
         "\x10",
         Without(Image(1, 1, {8}, 1, 1), 262),
         QzDoc::kModeGray,
         {0xEF}},
        // No photometric tag on three samples: RGB as stored, not inverted.
        {"RGB without photometric",
         "\x10\x20\x30",
         Without(Image(1, 1, {8, 8, 8}, 2, 3), 262),
         QzDoc::kModeRgb,
         {0x10, 0x20, 0x30}},
        // RGBA: the fourth byte of each pixel is dropped.
        {"RGBA",
         std::string("\x01\x02\x03\xFF\x04\x05\x06\x00", 8),
         Image(2, 1, {8, 8, 8, 8}, 2, 8),
         QzDoc::kModeRgb,
         {1, 2, 3, 4, 5, 6}},
        // PackBits, big-endian.
        {"PackBits",
         std::string("\xFD\x09\x01\x05\x06", 5),
         Image(6, 1, {8}, 1, 5, 32773),
         QzDoc::kModeGray,
         {9, 9, 9, 9, 5, 6}},
    };
    for (const Case& c : cases) {
        // Samples of at most 8 bits have no byte order, so the strip data is the same in both
        // files. Only the header, the directory and the numbers in it are swapped, and the pixels
        // must come out equal.
        for (bool big : {false, true}) {
            auto doc = TiffDocOnBytes(TiffWith(c.data, c.tags, big));
            Picture p = PictureTest::ReadPicture(doc.get());
            ASSERT_EQ(p.result, 0) << c.name << ": " << doc->GetRefusalText();
            EXPECT_EQ(p.mode, c.mode) << c.name;
            EXPECT_EQ(p.raw, c.raw) << c.name << (big ? " big-endian" : "");
        }
    }
}

TEST(TiffDocFile, ReadsPalettesOfFourAndEightBits) {
    // 4-bit palette: indices 1 and 14 of a 16-entry map (red = i * 0x1100).
    std::vector<uint32_t> map16;
    // ColorMap stores all reds, then all greens, then all blues, so the component is the outer
    // loop. Red rises with the index while green and blue fall, which would show up swapped or
    // interleaved tables.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 16; ++i)
            map16.push_back(static_cast<uint32_t>((c == 0 ? i : 15 - i) * 0x1100));
    // Two 4-bit pixels fit into the one byte 0x1E: the high nibble 1 is the left pixel, the low
    // nibble 14 the right one.
    std::vector<TagValue> tags = Image(2, 1, {4}, 3, 1);
    tags.push_back({320, 3, map16});
    auto doc = TiffDocOnBytes(TiffWith("\x1E", tags));
    Picture p = PictureTest::ReadPicture(doc.get());
    ASSERT_EQ(p.result, 0) << doc->GetRefusalText();
    EXPECT_EQ(p.mode, QzDoc::kModeIndexed);
    EXPECT_EQ(p.raw, (std::vector<uint8_t>{1, 14}));
    ASSERT_EQ(p.palette.size(), 16u);
    // The 16-bit map values shrink to their high byte: 14 * 0x1100 = 0xEE00 becomes 0xEE, which is
    // 14 * 0x11, and 15 - 14 = 1 gives 0x11 for green and blue.
    EXPECT_EQ(p.palette[14], (std::array<uint8_t, 3>{14 * 0x11, 1 * 0x11, 1 * 0x11}));

    // A palette without its ColorMap is refused.
    auto bare = TiffDocOnBytes(TiffWith("\x1E", Image(2, 1, {4}, 3, 1)));
    EXPECT_EQ(PictureTest::ReadPicture(bare.get()).result, 7);
    EXPECT_EQ(bare->GetErrorDetail(), QzDoc::kBadData);
}

TEST(TiffDocFile, RefusesWhatItCannotReadWithAReason) {
    // 64 bytes are more than any byte count named in the table, the largest being 16, so no case
    // can fail merely because its strip runs past the end of the file.
    const std::string data(64, '\x11');
    struct Case {
        const char* name;
        std::vector<TagValue> tags;
        const char* reason;
    } cases[] = {
        // Old-style JPEG passes every header check but has no decoder: it is
        // refused rather than read as an empty picture.
        {"compression 6", Image(4, 4, {8}, 1, 16, 6), "compression 6"},
        {"LZW", Image(4, 4, {8}, 1, 16, 5), "compression 5"},
        {"CCITT T.4", Image(8, 4, {1}, 0, 16, 3), "compression 3"},
        {"CMYK", Image(2, 2, {8, 8, 8, 8}, 5, 16), "CMYK"},
        {"YCbCr", Image(2, 2, {8, 8, 8}, 6, 12), "photometric"},
        {"16-bit samples", Image(2, 2, {16}, 1, 8), "bits"},
        {"grey and alpha", Image(2, 2, {8, 8}, 1, 8), "layout"},
        {"width 0", With(Image(2, 2, {8}, 1, 4), {256, 4, {0}}), "size"},
        {"height 40000", With(Image(2, 2, {8}, 1, 4), {257, 4, {40000}}), "size"},
    };
    for (const Case& c : cases) {
        auto doc = TiffDocOnBytes(TiffWith(data, c.tags));
        Picture p = PictureTest::ReadPicture(doc.get());
        // The result is the same 7 for each case, so the reason text is what proves that the
        // intended check refused the file. It is searched for a fragment, which leaves the rest of
        // the wording free to change.
        EXPECT_EQ(p.result, 7) << c.name;
        EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kBadData) << c.name;
        EXPECT_NE(doc->GetRefusalText().find(c.reason), std::string::npos)
            << c.name << ": " << doc->GetRefusalText();
    }
}

// Transparency masks open as the picture's selection, whether or not the
// file numbers them with PageNumber, and the mask read is the one the header
// took even when a mask of another size comes before it.
TEST(TiffDocFile, MaskSubfilesReadIntoTheSelection) {
    const std::string picture = "ABCDEFGHIJKL";  // 4 x 3 grey
    // The first part needs its explicit length because it starts with a zero byte. Besides 0 and
    // 255 the mask has values in between, so a reader that reduced the selection to on and off
    // would be noticed.
    const std::string mask = std::string("\x00\xff\x80\x10", 4) + "mnopqrst";
    // NewSubfileType (254) with value 4 marks a transparency mask. These directories go straight
    // to AddIfd, which does not sort, so the tags are listed in ascending order and 297 may simply
    // be appended.
    auto maskIfd = [](uint32_t w, uint32_t h, uint32_t at, bool pageNumber) {
        std::vector<TagValue> tags = {
            {254, 4, {4}}, {256, 4, {w}},  {257, 4, {h}}, {258, 3, {8}}, {259, 3, {1}},
            {262, 3, {1}}, {273, 4, {at}}, {277, 3, {1}}, {278, 4, {h}}, {279, 4, {w * h}}};
        if (pageNumber) tags.push_back({297, 3, {1, 0}});
        return tags;
    };
    struct Case {
        const char* name;
        bool pageNumber;
        bool smallMaskFirst;
        bool mainTyped;  // the picture's directory has NewSubfileType
    } cases[] = {
        {"numbered", true, false, true},
        {"not numbered", false, false, true},
        {"a mask of another size first", false, true, true},
        // Rows of other subfiles cannot be asked of such a file: the picture
        // opens without its mask.
        {"an untyped picture", true, false, false},
    };
    // The tiled images below need the tile manager running. It is shut down after the loop, when
    // the image of each round has already been destroyed.
    ASSERT_EQ(TmmInitialize(0, 64 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    for (const Case& c : cases) {
        Builder b;
        // All pixel data goes in before the first directory, since the entries need the offsets: 8
        // for the picture, 20 for the mask and 32 for the small mask.
        const uint32_t pictureAt = b.AddData(picture);
        const uint32_t maskAt = b.AddData(mask);
        const uint32_t smallAt = b.AddData(std::string(4, '\x77'));
        std::vector<TagValue> main = Image(4, 3, {8}, 1, 12);
        for (TagValue& t : main)
            if (t.tag == 273) t.values = {pictureAt};
        if (c.mainTyped) main.insert(main.begin(), TagValue{254, 4, {0}});
        b.AddIfd(main);
        // The 2 x 2 mask is linked between the picture and its real mask, so taking the first mask
        // in the chain would pick the wrong one.
        if (c.smallMaskFirst) b.AddIfd(maskIfd(2, 2, smallAt, c.pageNumber));
        b.AddIfd(maskIfd(4, 3, maskAt, c.pageNumber));
        auto doc = TiffDocOnBytes(b.Bytes());
        ASSERT_EQ(doc->Open(nullptr), 0) << c.name;
        QzXTmmImage image;
        ASSERT_EQ(image.Create(kQzPixGray, 4, 3, nullptr), kQzOk);
        std::string got(12, '\0'), selection(12, '\0'), before(12, '\0');
        // The selection of the new image is saved before reading. The untyped case compares
        // against it, which proves that ReadImage left the selection alone without assuming what a
        // new one holds.
        image.GetPixels(reinterpret_cast<uint8_t*>(before.data()), 4, image.GetBounds(),
                        kQzChanMask, 1);
        EXPECT_EQ(doc->ReadImage(&image, nullptr), 0)
            << c.name << ": " << doc->GetErrorDetail() << " " << doc->GetRefusalText();
        image.GetPixels(reinterpret_cast<uint8_t*>(got.data()), 4, image.GetBounds(), kQzChanOne,
                        1);
        image.GetPixels(reinterpret_cast<uint8_t*>(selection.data()), 4, image.GetBounds(),
                        kQzChanMask, 1);
        EXPECT_EQ(got, picture) << c.name;
        EXPECT_EQ(selection, c.mainTyped ? mask : before) << c.name;
    }
    TmmTerminate();
}

TEST(TiffDocFile, ThumbnailComesFromTheReducedImageEvenWhenLzw) {
    // Main picture uncompressed; a 2 x 1 reduced image in LZW: codes Clear,
    // 0x40, 0xC0, end (9 bits each), no resolution tags.
    Builder b;
    uint32_t main = b.AddData(std::string(16, '\x22'));
    // 256, 64, 192, 257 as 9-bit codes: 100000000 001000000 011000000 100000001
    uint32_t lzw = b.AddData(std::string("\x80\x10\x18\x10\x10", 5));
    std::vector<TagValue> first = Image(4, 4, {8}, 1, 16);
    // Index 5 is tag 273 in the list Image returns. It has to be set before tag 254 is put in
    // front, which moves it to index 6.
    first[5].values = {main};
    // Rows of other subfiles are only found when the main image says which
    // subfile it is.
    first.insert(first.begin(), TagValue{254, 4, {0}});
    b.AddIfd(first);
    std::vector<TagValue> reduced = Image(2, 1, {8}, 1, 5, 5);
    reduced[5].values = {lzw};
    // Subfile type 1 marks a reduced-resolution image. Being the lowest tag, it goes to the front
    // to keep the directory sorted.
    reduced.insert(reduced.begin(), TagValue{254, 4, {1}});
    b.AddIfd(reduced);
    auto doc = TiffDocOnBytes(b.Bytes());
    ASSERT_EQ(doc->ReadThumbnail(), 0) << doc->GetErrorDetail();
    QzXImage* image = doc->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 2);
    // Two pixels of three channels. The thumbnail is grey but is asked for as three channels, so
    // 64 and 192 each come back three times.
    uint8_t rgb[6];
    image->GetPixels(rgb, 6, image->GetBounds(), kQzChanThree, 1);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6),
              (std::vector<uint8_t>{64, 64, 64, 192, 192, 192}));
    EXPECT_EQ(doc->Open(nullptr), 0);
    EXPECT_TRUE(doc->GetOptions() & QzXTiffImageDocFile::kOptionReduced);

    // A file without one: folded 7, detail 4.
    auto plain = TiffDocOnBytes(TiffWith(std::string(16, '\x22'), Image(4, 4, {8}, 1, 16)));
    EXPECT_EQ(plain->ReadThumbnail(), 7);
    EXPECT_EQ(plain->GetErrorDetail(), QzDoc::kBadData);
}

TEST(TiffDocFile, StoresModesAsPlainOrExifTiff) {
    QzXTiffImageDocFile doc;
    // The nearest mode is reported even when the mode can be stored. Indexed shows the difference
    // between the two kinds: plain TIFF stores it and answers 3, Exif TIFF does not and answers 4,
    // as for RGB.
    struct Case {
        int mode;
        int plainStored, plainNearest, exifStored, exifNearest;
    } cases[] = {
        {QzDoc::kModeBilevel, 1, 0, 0, 2}, {QzDoc::kModeGray4, 0, 2, 0, 2},
        {QzDoc::kModeGray, 1, 2, 1, 2},    {QzDoc::kModeIndexed, 1, 3, 0, 4},
        {QzDoc::kModeRgb, 1, 4, 1, 4},     {kQzPixCMYK, 0, 4, 0, 4},
    };
    for (const Case& c : cases) {
        // No row expects -1, so a first call that left the output untouched would fail its check.
        int nearest = -1;
        QzXTiffImageDocFile plain;
        EXPECT_EQ(plain.CanStoreMode(c.mode, &nearest), c.plainStored) << c.mode;
        EXPECT_EQ(nearest, c.plainNearest) << c.mode;
        // A second document is used because SetExifTiff changes the document it is called on, and
        // the plain answers must not depend on it.
        QzXTiffImageDocFile exif;
        exif.SetExifTiff();
        EXPECT_EQ(exif.CanStoreMode(c.mode, &nearest), c.exifStored) << c.mode;
        EXPECT_EQ(nearest, c.exifNearest) << c.mode;
    }
}

TEST(TiffDocFile, ReadsOnSeveralThreadsAtOnce) {
    // Catalog threads read thumbnails while the program reads a picture: each
    // read keeps its own stream, tables and open image.
    auto makeFile = [](int width, int height, uint8_t seed) {
        std::string data;
        for (int y = 0; y < height; ++y) {
            data.push_back(static_cast<char>(width - 1));
            for (int x = 0; x < width; ++x) data.push_back(static_cast<char>(x * seed + y));
        }
        return TiffWith(data, Image(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                    {8}, 1, data.size(), 32773));
    };
    const std::string files[2] = {makeFile(90, 70, 3), makeFile(33, 120, 7)};
    // The reference pixels are read before any thread starts, so the threads are compared with
    // what a read on its own gives.
    std::vector<uint8_t> expected[2];
    for (int i = 0; i < 2; ++i) {
        auto doc = TiffDocOnBytes(files[i]);
        expected[i] = PictureTest::ReadPicture(doc.get()).raw;
        ASSERT_FALSE(expected[i].empty());
    }
    // Each thread counts in its own element, so no lock is needed, and the counts are looked at
    // only after both threads have been joined.
    int mismatches[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 40; ++round) {
                // Each round makes a new document, so no document is ever shared between the
                // threads; what they could disturb is state behind the class.
                auto doc = TiffDocOnBytes(files[i]);
                if (PictureTest::ReadPicture(doc.get()).raw != expected[i]) ++mismatches[i];
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
}
