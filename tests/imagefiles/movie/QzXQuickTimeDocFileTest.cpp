/*
 * Checks how the movie document opens files, dates them and makes thumbnails, using tiny movies
 * built in memory and written to a temporary directory. The tests of opening and dating go through
 * a document attached to a disk file, with the time zone set for a scope where local time matters.
 * The thumbnail's shape and pixel type are tested without a movie, by handing pictures straight to
 * MakeMovieThumbnail and reading back the document's image. The last test goes through the file
 * manager list, which must offer a document for a real movie and none for a text file with a
 * movie's name.
 */
#include "imagefiles/movie/QzXQuickTimeDocFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "tests/imagefiles/movie/MovieDocTestSupport.h"
#include "tests/platform/movies/MovieTestSupport.h"
#include "tests/support/TestTempDir.h"

using MovieDocTest::MovieDoc;
using MovieDocTest::TimeZoneScope;

namespace {

// A movie with a header and no tracks: it loads, and has no picture.
std::string EmptyMovie(int version, uint64_t created) {
    // The version is that of the movie header: 0 stores its times in 32 bits, 1 in 64. The
    // millennium value still fits in 32 bits, but the huge times further down need version 1.
    return MovieTest::Atom("ftyp", "qt  " + MovieTest::Be32Bytes(0x200) + "qt  ") +
           MovieTest::Atom("moov", MovieTest::Mvhd(version, created, created, 600, 0));
}

// 2000-01-01 00:00:00 as seconds since 1904 (2082844800 of them before 1970).
constexpr uint64_t kMillenniumQt = 3029529600ull;
// The same moment counted from 1970: 3029529600 - 2082844800 = 946684800.
constexpr time_t kMillenniumUtc = 946684800;

// Every pixel of a one-channel memory picture.
std::vector<uint8_t> GreyPixels(QzXImage* image) {
    // The buffer is packed, one byte a pixel and a stride equal to the width, so pixel (x, y) lies
    // at y * width + x.
    std::vector<uint8_t> all(size_t(image->GetWidth()) * size_t(image->GetHeight()));
    EXPECT_EQ(
        image->GetPixels(all.data(), size_t(image->GetWidth()), image->GetBounds(), kQzChanOne, 1),
        kQzOk);
    return all;
}

}  // namespace

// Name and content must both fit. The name has to end in .mov in either case, so the same bytes
// are refused as clip.qt or clip.mov.txt; and a right name does not help a text or an empty file.
TEST(QzXQuickTimeDocFile, OpenAnswersByNameAndContent) {
    TestTempDir dir;
    const std::string movie = EmptyMovie(0, kMillenniumQt);
    const struct {
        const char* name;
        std::string content;
        int expected;
    } cases[] = {
        {"clip.mov", movie, QzDoc::kOk},
        {"CLIP2.MOV", movie, QzDoc::kOk},
        {"clip.qt", movie, QzDoc::kCannotOpen},
        {"clip.mov.txt", movie, QzDoc::kCannotOpen},
        {"clip", movie, QzDoc::kCannotOpen},
        {"text.mov", "not a movie at all", QzDoc::kCannotOpen},
        {"empty.mov", "", QzDoc::kCannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovieTest::WriteBytes(dir.Path(c.name), c.content);
        auto doc = MovieDoc(dir.Path(c.name));
        EXPECT_EQ(doc->Open(nullptr), c.expected);
    }
    // A movie's bytes in memory have no name to check and no file to load.
    QzXMemoryFile memory;
    std::unique_ptr<QzXDocumentFile> doc(QzXQuickTimeDocFile::CreateQzXQuickTimeDocFile());
    doc->AttachFile(&memory);
    EXPECT_EQ(doc->Open(nullptr), QzDoc::kCannotOpen);
    // The kind and the answer to IsMovie belong to the class, so they hold even though the open
    // has just failed.
    EXPECT_EQ(doc->GetKind(), QzDoc::kKindQuickTime);
    EXPECT_EQ(doc->IsMovie(), 1);
    // The clone is a separate object that the caller owns, hence its own unique_ptr.
    std::unique_ptr<QzXDocumentFile> copy(doc->Clone());
    EXPECT_EQ(copy->GetKind(), QzDoc::kKindQuickTime);
    EXPECT_EQ(copy->IsMovie(), 1);
}

// The stored time is broken down as UTC, and that clock reading is then taken as local time. The
// same file therefore gives a different moment in each zone, while its local reading stays
// 2000-01-01 00:00.
TEST(QzXQuickTimeDocFile, CreationTimeIsTheUtcReadingTakenAsLocalTime) {
    TestTempDir dir;
    const std::string path = dir.Path("dated.mov");
    // Zones without summer time, so the offsets are fixed: local clock
    // reading 2000-01-01 00:00 is that many hours before or after UTC's.
    const struct {
        // In POSIX zone strings the sign is the reverse of the usual one: JST-9 lies nine hours
        // east of UTC. Midnight there comes nine hours before midnight UTC, so 32400 seconds are
        // taken off; EST5 lies west and gets 18000 added.
        const char* zone;
        time_t expected;
    } zones[] = {
        {"UTC0", kMillenniumUtc},
        {"JST-9", kMillenniumUtc - 9 * 3600},
        {"EST5", kMillenniumUtc + 5 * 3600},
    };
    for (int version : {0, 1}) {
        MovieTest::WriteBytes(path, EmptyMovie(version, kMillenniumQt));
        for (const auto& z : zones) {
            SCOPED_TRACE(std::string(z.zone) + " version " + std::to_string(version));
            // The zone must be set before Open and remain until the time has been read, as the
            // conversion depends on it. The scope ends with each pass, so the next zone starts
            // from the old setting.
            TimeZoneScope zone(z.zone);
            auto doc = MovieDoc(path);
            ASSERT_EQ(doc->Open(nullptr), QzDoc::kOk);
            EXPECT_EQ(doc->GetCreationTime(), z.expected);
        }
    }
    // Time 0 is 1904 itself, which gmtime still breaks down.
    {
        TimeZoneScope zone("UTC0");
        MovieTest::WriteBytes(path, EmptyMovie(0, 0));
        auto doc = MovieDoc(path);
        ASSERT_EQ(doc->Open(nullptr), QzDoc::kOk);
        // The result is negative, a moment before 1970, and is still a valid answer rather than an
        // error.
        EXPECT_EQ(doc->GetCreationTime(), -time_t(MovieTest::kEpoch1904To1970));
    }
    // 2^62 seconds are some 146 billion years: no year gmtime can give.
    MovieTest::WriteBytes(path, EmptyMovie(1, 1ull << 62));
    // A date that cannot be broken down makes the whole open fail, with -1 and not with
    // kCannotOpen, although the movie itself is sound.
    EXPECT_EQ(MovieDoc(path)->Open(nullptr), -1);
    MovieTest::WriteBytes(path, EmptyMovie(1, ~0ull));
    EXPECT_EQ(MovieDoc(path)->Open(nullptr), -1);
}

// ReadThumbnail is called without a prior Open, so it has to load the movie itself. The two
// answers tell apart a movie that loads but has no picture and a file that does not load, be it
// text or missing.
TEST(QzXQuickTimeDocFile, ThumbnailAnswersWithoutAPicture) {
    TestTempDir dir;
    MovieTest::WriteBytes(dir.Path("empty.mov"), EmptyMovie(0, kMillenniumQt));
    MovieTest::WriteBytes(dir.Path("text.mov"), "not a movie");
    auto noTracks = MovieDoc(dir.Path("empty.mov"));
    EXPECT_EQ(noTracks->ReadThumbnail(), QzDoc::kNoThumbnail);
    EXPECT_EQ(noTracks->GetImage(), nullptr);
    auto notMovie = MovieDoc(dir.Path("text.mov"));
    EXPECT_EQ(notMovie->ReadThumbnail(), QzDoc::kMovieNotLoaded);
    auto missing = MovieDoc(dir.Path("missing.mov"));
    EXPECT_EQ(missing->ReadThumbnail(), QzDoc::kMovieNotLoaded);
}

TEST(QzXQuickTimeDocFile, ThumbnailIsLetterboxedOnWhite) {
    // Solid grey pictures of several shapes, all reduced (an enlargement
    // blends its last row and column with the white around it): the fitted
    // size keeps the shape, the longer side filling its side of 160 x 120,
    // centred, and everything around it white.
    const struct {
        int type, width, height;
        int fittedWidth, fittedHeight;
    } cases[] = {
        // 120 x 3/4
        {kQzPixGray, 240, 320, 90, 120},
        {kQzPixGray, 320, 240, 160, 120},
        // 160 / 5
        {kQzPixGray, 500, 100, 160, 32},
        // 120 / 5
        {kQzPixGray, 200, 1000, 24, 120},
        // 120 / 500 is under 1, taken as 1; the box shrinks by whole halves of
        // the 159 left over, 79 each side, so 2 columns remain.
        {kQzPixGray, 2, 1000, 2, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        QzXMemoryImage picture;
        ASSERT_EQ(picture.Create(c.type, c.width, c.height, nullptr), kQzOk);
        // The value 10 is far from the white 255 around it, so a misplaced edge or a blended pixel
        // shows up as neither.
        ASSERT_EQ(picture.FillValue(10, picture.GetBounds(), kQzChanOne, 0), kQzOk);
        QzXQuickTimeDocFile doc;
        // The document has no file attached here; the thumbnail is made from the picture passed in
        // alone.
        ASSERT_EQ(doc.MakeMovieThumbnail(&picture, 0), kQzOk);
        QzXImage* thumb = doc.GetImage();
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->GetPixelType(), kQzPixGray);
        ASSERT_EQ(thumb->GetWidth(), 160);
        ASSERT_EQ(thumb->GetHeight(), 120);
        // The same centring as the thumbnail's: for 240 x 320 the left edge is (160 - 90) / 2 =
        // 35, so columns 35 to 124 are grey; for 500 x 100 the top is (120 - 32) / 2 = 44.
        const int left = (160 - c.fittedWidth) / 2, top = (120 - c.fittedHeight) / 2;
        const std::vector<uint8_t> pixels = GreyPixels(thumb);
        // Wrong pixels are counted and checked once, so a shifted box gives one failure with a
        // number and not thousands of messages.
        int wrong = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                const bool inside =
                    x >= left && x < left + c.fittedWidth && y >= top && y < top + c.fittedHeight;
                wrong += pixels[size_t(y) * 160 + x] != (inside ? 10 : 255);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The thumbnail comes out as grey or RGB whatever the picture's type: a bilevel picture becomes
// grey and CMYK becomes RGB. The 64 x 48 pictures have the thumbnail's own 4:3 shape.
TEST(QzXQuickTimeDocFile, ThumbnailTypeFollowsThePicture) {
    const struct {
        int type, expected;
    } cases[] = {
        {kQzPixBilevel, kQzPixGray},
        {kQzPixGray, kQzPixGray},
        {kQzPixRGB, kQzPixRGB},
        {kQzPixCMYK, kQzPixRGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QzXMemoryImage picture;
        ASSERT_EQ(picture.Create(c.type, 64, 48, nullptr), kQzOk);
        QzXQuickTimeDocFile doc;
        ASSERT_EQ(doc.MakeMovieThumbnail(&picture, 0), kQzOk);
        ASSERT_NE(doc.GetImage(), nullptr);
        EXPECT_EQ(doc.GetImage()->GetPixelType(), c.expected);
    }
    QzXQuickTimeDocFile doc;
    // This picture was never created, so it has no size or pixels. It and the null pointer must
    // both be refused, and the document must be left without an image.
    QzXMemoryImage empty;
    EXPECT_NE(doc.MakeMovieThumbnail(&empty, 0), kQzOk);
    EXPECT_NE(doc.MakeMovieThumbnail(nullptr, 0), kQzOk);
    EXPECT_EQ(doc.GetImage(), nullptr);
}

TEST(QzXQuickTimeDocFile, RegistryProbingKeepsOnlyMovies) {
    TestTempDir dir;
    MovieTest::WriteBytes(dir.Path("real.MOV"), EmptyMovie(0, kMillenniumQt));
    // The fake is a well-formed ffconcat script that names the real movie beside it. A loader that
    // followed such scripts would end up with a movie, so this tests more than plain text would.
    MovieTest::WriteBytes(dir.Path("fake.mov"), "ffconcat version 1.0\nfile 'real.MOV'\n");
    QzXFileManagerList list;
    ASSERT_EQ(list.RegisterKind(QzXQuickTimeDocFile::CreateQzXQuickTimeDocFile,
                                QzDoc::kKindQuickTime, QzString("Movie"), ".mov"),
              1);
    QzXDiskFile real(dir.Path("real.MOV").c_str()), fake(dir.Path("fake.mov").c_str());
    // The answer is a new document that the caller owns, or null if no registered kind accepts the
    // file. Both files are probed with the same arguments and both names match .mov, so the
    // difference comes from their content.
    std::unique_ptr<QzXDocumentFile> found(list.OpenDocumentFile(&real, QzDoc::kMaskAll, 1, 1));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetKind(), QzDoc::kKindQuickTime);
    std::unique_ptr<QzXDocumentFile> none(list.OpenDocumentFile(&fake, QzDoc::kMaskAll, 1, 1));
    EXPECT_EQ(none, nullptr);
}
