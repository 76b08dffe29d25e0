/*
 * Feeds hand-built Exif blocks to the reader and checks which properties, thumbnail offset and
 * error code come back. ExifSample lays out one good block whose pieces sit at the constant
 * offsets below. The tests read it as it is, or first patch a few bytes at those offsets and
 * expect the whole block to be refused. The layout constants and the order of appends in
 * ExifSample therefore depend on each other, and a change to one has to be carried into the other.
 */
#include "imagefiles/exif/QzExifReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/exif/QzExifConstants.h"
#include "tests/imagefiles/exif/ExifTestSupport.h"

namespace {

// Where the pieces of the block below lie; the fault table patches them.
constexpr size_t kIfd0 = 8;
// After the 2-byte entry count, an entry takes 12 bytes: tag at +0, type at +2, count at +4, value
// or offset at +8. The fault table adds these to the entry positions.
constexpr size_t kMakeEntry = kIfd0 + 2;
constexpr size_t kExifPointerEntry = kIfd0 + 2 + 12;
// 8 header bytes, 2 for the entry count, 24 for two entries and 4 for the next-directory offset
// make 38. The Make text takes 6 more, so the Exif IFD starts at 44.
constexpr size_t kMakeValue = 38;
constexpr size_t kExifIfd = 44;
constexpr size_t kMakerNoteEntry = kExifIfd + 2 + 12;
constexpr size_t kRationalValue = 74;
constexpr size_t kMakerNote = 82;
// 6 signature bytes, a 16-bit number, the 16-bit entry count, two entries and the closing LONG: 6
// + 2 + 2 + 24 + 4 = 38. That puts IFD1 at 82 + 38 = 120.
constexpr size_t kMakerNoteBytes = 38;
constexpr size_t kIfd1 = 120;
constexpr uint32_t kThumbnailAt = 200;

// IFD0 (Make, Exif pointer) -> Exif IFD (ExposureTime 1/60, MakerNote) ->
// maker note (0x0100 thumbnail place, 0x0201 = 3); IFD1 with the thumbnail
// offset. Offsets are written out by hand above, not computed by the reader.
exiftest::BlockBuilder ExifSample(bool big) {
    // The constructor has already written the 8-byte header, so the first append lands at kIfd0.
    // Nothing compares b.Size() with the constants, so an append added or resized here silently
    // shifts whatever follows it.
    exiftest::BlockBuilder b(big);
    b.U16(2);
    b.Entry(0x010F, 2, 6, kMakeValue);
    b.Entry(0x8769, 4, 1, kExifIfd);
    b.U32(kIfd1);
    b.Bytes("Velmo", 6);
    b.U16(2);
    b.Entry(0x829A, 5, 1, kRationalValue);
    b.Entry(0x927C, 7, kMakerNoteBytes, kMakerNote);
    b.U32(0);
    b.U32(1);
    b.U32(60);
    b.Bytes(QzExif::kMakerNoteSignature, 6);
    b.U16(1);
    b.U16(2);
    b.Entry(0x0100, 4, 1, 1234);
    b.Entry(0x0201, 3, 1, 3);
    b.U32(0);
    b.U16(1);
    b.Entry(0x0201, 4, 1, kThumbnailAt);
    b.U32(0);
    // IFD1 ends at 138. Zero padding up to 216 makes the thumbnail offset 200 lie inside the
    // block.
    b.PadTo(kThumbnailAt + 16);
    return b;
}

// With position 0, the file locations the reader reports equal offsets in the block. The last
// argument says that the block comes from a JPEG.
int ReadBlock(const std::vector<uint8_t>& data, QzExifReader* reader) {
    return reader->Read(data.data(), data.size(), 0, true);
}

// The string is built up to the first NUL, so the value must carry one, as the Make text does with
// its count of 6.
std::string TextOf(const QzXImageFileProperty* p) {
    const uint8_t* d = nullptr;
    if (!p || p->GetData(&d) != 0) return "<none>";
    return std::string(reinterpret_cast<const char*>(d));
}

}  // namespace

TEST(QzExifReader, ReadsEveryDirectoryInBothByteOrders) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        exiftest::BlockBuilder b = ExifSample(big);
        QzExifReader reader;
        ASSERT_EQ(ReadBlock(b.Data(), &reader), 0) << reader.LastError();
        EXPECT_EQ(reader.IsBigEndian(), big);
        QzXImageFilePropertySet* main = reader.GetMainSet();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(TextOf(main->Find(0x1010F)), "Velmo");
        uint32_t pointer = 0;
        ASSERT_NE(main->Find(0x18769), nullptr);
        main->Find(0x18769)->GetLong(&pointer);
        EXPECT_EQ(pointer, kExifIfd);

        const QzXImageFileProperty* exposure = main->Find(0x16829A);
        ASSERT_NE(exposure, nullptr);
        const uint8_t* r = nullptr;
        ASSERT_EQ(exposure->GetData(&r), 0);
        // The same numbers are expected for both byte orders, so the reader must hand values out
        // in the machine's own order. memcpy avoids any alignment demand on the byte pointer.
        uint32_t parts[2];
        std::memcpy(parts, r, 8);
        EXPECT_EQ(parts[0], 1u);
        EXPECT_EQ(parts[1], 60u);
        uint64_t at = 0;
        uint32_t length = 0;
        exposure->GetFileLocation(&at, &length);
        EXPECT_EQ(at, kRationalValue);
        EXPECT_EQ(length, 8u);

        // The maker note's tags come first, then the raw note; its thumbnail
        // tag is not a property inside a JPEG.
        uint16_t quality = 0;
        ASSERT_NE(main->Find(0x160201), nullptr);
        main->Find(0x160201)->GetShort(&quality);
        EXPECT_EQ(quality, 3);
        EXPECT_EQ(main->Find(0x160100), nullptr);
        ASSERT_NE(main->Find(0x16927C), nullptr);
        EXPECT_EQ(main->Find(0x16927C)->GetCount(), kMakerNoteBytes);
        EXPECT_EQ(main->GetOriginTag(), QzProp::kOriginExifMakerNote);

        EXPECT_EQ(reader.GetThumbnailOffset(), kThumbnailAt);
        ASSERT_NE(reader.GetThumbnailSet(), nullptr);
        EXPECT_NE(reader.GetThumbnailSet()->Find(0x10201), nullptr);
    }
}

TEST(QzExifReader, MakerNoteIsReadOnlyWithAKnownSignature) {
    struct Case {
        const char* signature;
        bool tagsRead;
    } cases[] = {{"VELMO", true}, {"SANYO", true}, {"OTHER", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        exiftest::BlockBuilder b = ExifSample(false);
        // Six bytes take in the NUL after the five letters, so the whole signature is replaced
        // while the entries behind it stay valid.
        std::memcpy(&b.Data()[kMakerNote], c.signature, 6);
        QzExifReader reader;
        ASSERT_EQ(ReadBlock(b.Data(), &reader), 0) << reader.LastError();
        EXPECT_EQ(reader.GetMainSet()->Find(0x160201) != nullptr, c.tagsRead);
        // The raw note is kept whatever its signature says, even when its tags are not read.
        EXPECT_NE(reader.GetMainSet()->Find(0x16927C), nullptr);
    }
}

// Each fault is a crafted block a careless reader would follow out of the
// block, round in a loop, or into a huge allocation.
TEST(QzExifReader, RefusesMalformedBlocksAsBadStructure) {
    // Each damage function patches a fresh sample. Patch16 and Patch32 write in the builder's own
    // byte order, so one row serves both MM and II.
    struct Case {
        const char* what;
        std::function<void(exiftest::BlockBuilder&)> damage;
    } cases[] = {
        {"Exif pointer back to IFD0", [](auto& b) { b.Patch32(kExifPointerEntry + 8, kIfd0); }},
        {"interoperability pointer back to the Exif IFD",
         [](auto& b) {
             // The maker note entry is turned into an interoperability pointer: tag 0xA005, one
             // LONG. The new tag still follows 0x829A, so the tags remain in order and the loop
             // itself is what has to be caught.
             b.Patch16(kMakerNoteEntry, 0xA005);
             b.Patch16(kMakerNoteEntry + 2, 4);
             b.Patch32(kMakerNoteEntry + 4, 1);
             b.Patch32(kMakerNoteEntry + 8, kExifIfd);
         }},
        {"entry count past the block", [](auto& b) { b.Patch16(kIfd0, 0xFFFF); }},
        {"value offset past the block", [](auto& b) { b.Patch32(kMakeEntry + 8, 0xFFFFFFF0u); }},
        {"count of a billion LONGs",
         [](auto& b) {
             // 0x40000000 values of 4 bytes are 2^32 bytes, which becomes 0 in 32-bit arithmetic.
             // A size computed that way would look small enough to fit.
             b.Patch16(kMakeEntry + 2, 4);
             b.Patch32(kMakeEntry + 4, 0x40000000u);
         }},
        {"tags out of order", [](auto& b) { b.Patch16(kMakeEntry, 0x9000); }},
        {"maker note of type ASCII", [](auto& b) { b.Patch16(kMakerNoteEntry + 2, 2); }},
        {"maker note past the block", [](auto& b) { b.Patch32(kMakerNoteEntry + 8, 0xFFFFFF00u); }},
        {"maker-note entries past the note", [](auto& b) { b.Patch16(kMakerNote + 8, 200); }},
        {"thumbnail offset zero", [](auto& b) { b.Patch32(kIfd1 + 2 + 8, 0); }},
        {"IFD0 past the block", [](auto& b) { b.Patch32(4, 0x7FFFFFFF); }},
        {"magic number not 42", [](auto& b) { b.Patch16(2, 43); }},
        {"cut inside the Make value", [](auto& b) { b.Data().resize(kMakeValue + 2); }},
    };
    for (bool big : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (big ? " MM" : " II"));
            exiftest::BlockBuilder b = ExifSample(big);
            c.damage(b);
            QzExifReader reader;
            EXPECT_EQ(ReadBlock(b.Data(), &reader), QzDoc::kBadStructure);
            // A fault in IFD1 can turn up after IFD0's entries have been read. Even then no
            // half-filled set may be left for the caller.
            EXPECT_EQ(reader.GetMainSet(), nullptr);
            EXPECT_EQ(reader.GetThumbnailSet(), nullptr);
            EXPECT_FALSE(reader.LastError().empty());
        }
    }
}

TEST(QzExifReader, BlockWithoutIfd1HasNoThumbnail) {
    exiftest::BlockBuilder b = ExifSample(true);
    // A zero here ends the directory chain. The bytes of IFD1 are still in the block at 120, but
    // nothing points to them.
    b.Patch32(kMakeValue - 4, 0);  // IFD0's next-directory field
    QzExifReader reader;
    ASSERT_EQ(ReadBlock(b.Data(), &reader), 0) << reader.LastError();
    EXPECT_EQ(reader.GetThumbnailSet(), nullptr);
    EXPECT_EQ(reader.GetThumbnailOffset(), 0u);
}

// The maker note's tag 0x0100 gives the thumbnail's place only in the Exif
// header of a TIFF file; inside a JPEG it is ignored.
TEST(QzExifReader, MakerNoteThumbnailTagCountsOnlyOutsideJpeg) {
    exiftest::BlockBuilder b = ExifSample(false);
    b.Patch32(kMakeValue - 4, 0);  // no IFD1
    for (bool inJpeg : {true, false}) {
        SCOPED_TRACE(inJpeg ? "JPEG" : "TIFF");
        QzExifReader reader;
        ASSERT_EQ(reader.Read(b.Data().data(), b.Size(), 0, inJpeg), 0) << reader.LastError();
        // 1234 is the value ExifSample stores under the maker note's tag 0x0100. With IFD1
        // unlinked, no other thumbnail offset can be reported in its place.
        EXPECT_EQ(reader.GetThumbnailOffset(), inJpeg ? 0u : 1234u);
        EXPECT_EQ(reader.GetMainSet()->Find(0x160100), nullptr);
    }
}

// Some phones write their directories out of order: a reader that tolerates
// it takes every tag, still refusing a tag 0 or one that comes twice.
TEST(QzExifReader, ToleratesOutOfOrderTagsWhenAsked) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        exiftest::BlockBuilder b = ExifSample(big);
        // Exif pointer first, then Make.
        std::vector<uint8_t>& d = b.Data();
        // Whole 12-byte entries change places. Their offsets count from the start of the block, so
        // they stay right after the move and the tag order is the sole difference.
        std::swap_ranges(d.begin() + kMakeEntry, d.begin() + kMakeEntry + 12,
                         d.begin() + kExifPointerEntry);
        QzExifReader strict;
        EXPECT_EQ(ReadBlock(d, &strict), QzDoc::kBadStructure);
        QzExifReader tolerant;
        tolerant.SetTolerateTagOrder(true);
        ASSERT_EQ(ReadBlock(d, &tolerant), 0) << tolerant.LastError();
        EXPECT_NE(tolerant.GetMainSet()->Find(QzProp::kMake), nullptr);
        EXPECT_NE(tolerant.GetMainSet()->Find(0x16829A), nullptr);  // from the Exif IFD

        struct Refused {
            const char* what;
            uint16_t tag;
        };
        // With 0x8769 patched over the Make tag, both entries of IFD0 carry the Exif pointer's
        // tag. Tolerance covers the order of tags, not repeated or zero ones.
        for (Refused r : {Refused{"twice", 0x8769}, Refused{"tag 0", 0}}) {
            SCOPED_TRACE(r.what);
            exiftest::BlockBuilder twice = ExifSample(big);
            twice.Patch16(kMakeEntry, r.tag);
            QzExifReader reader;
            reader.SetTolerateTagOrder(true);
            EXPECT_EQ(ReadBlock(twice.Data(), &reader), QzDoc::kBadStructure);
        }
    }
}
