// The movie document file over movies the ffmpeg program makes at test time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/image/QzXImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/movie/QzXQuickTimeDocFile.h"
#include "tests/imagefiles/movie/MovieDocTestSupport.h"
#include "tests/platform/movies/MovieTestSupport.h"
#include "tests/support/FolderOpenWatch.h"
#include "tests/support/TestTempDir.h"

using MovieDocTest::MovieDoc;
using MovieTest::RunFfmpeg;

namespace {

// A solid movie of one colour, 0xRRGGBB, in a codec.
bool MakeSolidMovie(const std::string& path, const char* size, const char* codec) {
    // 0.5 s at 10 frames a second gives five identical frames. The codec text follows the input,
    // so ffmpeg takes it as output options. The colour in this string has to agree with kSolid.
    return RunFfmpeg("-f lavfi -i color=c=0x2060A0:s=" + std::string(size) +
                     ":r=10:d=0.5,format=rgb24 " + codec + " " + path);
}
constexpr int kSolid[3] = {0x20, 0x60, 0xA0};

// Rows come back tightly packed at width x 3 bytes, the layout LargestStray indexes. A failed
// GetPixels marks the test failed, but the buffer is still returned.
std::vector<uint8_t> RgbPixels(QzXImage* image) {
    std::vector<uint8_t> all(size_t(image->GetWidth()) * 3 * size_t(image->GetHeight()));
    EXPECT_EQ(image->GetPixels(all.data(), size_t(image->GetWidth()) * 3, image->GetBounds(),
                               kQzChanThree, 1),
              kQzOk);
    return all;
}

// How far the columns [from, to) of a 160 x 120 RGB thumbnail stray from a
// colour at most.
int LargestStray(const std::vector<uint8_t>& rgb, int from, int to, const int colour[3]) {
    // Starting from 0 makes an empty column range answer 0, so a picture that fills the thumbnail
    // passes both band checks.
    int most = 0;
    // Takes the worst single component over all 120 rows. Column 35 of row 1, for example, starts
    // at byte (160 + 35) x 3 = 585.
    for (int y = 0; y < 120; ++y)
        for (int x = from; x < to; ++x)
            for (int k = 0; k < 3; ++k)
                most =
                    std::max(most, std::abs(int(rgb[(size_t(y) * 160 + x) * 3 + k]) - colour[k]));
    return most;
}

}  // namespace

TEST(QzXQuickTimeDocFilePeer, ThumbnailsOfTheEraCodecs) {
    TestTempDir dir;
    const int white[3] = {255, 255, 255};
    const struct {
        const char* name;
        const char* size;
        const char* codec;
        int tolerance;  // lossy codecs move the colour a little
        int left;       // the picture's columns in the thumbnail
        int right;
    } cases[] = {
        {"mjpeg.mov", "320x240", "-c:v mjpeg -q:v 2", 4, 0, 160},
        {"cinepak.mov", "320x240", "-c:v cinepak", 8, 0, 160},
        {"animation.mov", "320x240", "-c:v qtrle", 0, 0, 160},
        {"raw.mov", "320x240", "-c:v rawvideo -pix_fmt rgb24", 0, 0, 160},
        // Upright: 90 x 120 between white bands of 35 columns.
        {"upright.mov", "240x320", "-c:v qtrle", 0, 35, 125},
        {"upright-mjpeg.mov", "240x320", "-c:v mjpeg -q:v 2", 4, 35, 125},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(c.name);
        ASSERT_TRUE(MakeSolidMovie(path, c.size, c.codec));
        auto doc = MovieDoc(path);
        ASSERT_EQ(doc->Open(nullptr), QzDoc::kOk);
        ASSERT_EQ(doc->ReadThumbnail(), QzDoc::kOk);
        QzXImage* thumb = doc->GetImage();
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->GetPixelType(), kQzPixRGB);
        // The size checks are fatal because LargestStray assumes 160 x 120 and would index past a
        // smaller buffer.
        ASSERT_EQ(thumb->GetWidth(), 160);
        ASSERT_EQ(thumb->GetHeight(), 120);
        const std::vector<uint8_t> rgb = RgbPixels(thumb);
        // The right column is exclusive. 240 x 320 scaled to 120 rows is 90 wide, which leaves
        // (160 - 90) / 2 = 35 on each side, so the picture covers columns 35 to 124.
        EXPECT_LE(LargestStray(rgb, c.left, c.right, kSolid), c.tolerance);
        // The bands get no tolerance even for lossy codecs: picture colour bleeding past its edge
        // fails here.
        EXPECT_EQ(LargestStray(rgb, 0, c.left, white), 0);
        EXPECT_EQ(LargestStray(rgb, c.right, 160, white), 0);
    }
}

TEST(QzXQuickTimeDocFilePeer, CodesForOtherNamesAndSoundOnly) {
    TestTempDir dir;
    // ffmpeg picks the container from the file name, so -f mov keeps this a QuickTime movie. It
    // matches CLIP.MOV below in size and codec, which leaves the name as the reason for refusal.
    ASSERT_TRUE(MakeSolidMovie(dir.Path("clip.qt"), "64x48", "-c:v mjpeg -f mov"));
    EXPECT_EQ(MovieDoc(dir.Path("clip.qt"))->Open(nullptr), QzDoc::kCannotOpen);
    ASSERT_TRUE(MakeSolidMovie(dir.Path("CLIP.MOV"), "64x48", "-c:v mjpeg"));
    EXPECT_EQ(MovieDoc(dir.Path("CLIP.MOV"))->Open(nullptr), QzDoc::kOk);

    const std::string sound = dir.Path("sound.mov");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=d=0.5 -c:a pcm_s16be " + sound));
    auto doc = MovieDoc(sound);
    // A movie without a picture track still opens; its lack of a picture only shows in
    // ReadThumbnail's own code and the null image.
    EXPECT_EQ(doc->Open(nullptr), QzDoc::kOk);
    EXPECT_EQ(doc->ReadThumbnail(), QzDoc::kNoThumbnail);
    EXPECT_EQ(doc->GetImage(), nullptr);
}

TEST(QzXQuickTimeDocFilePeer, CreationTimeUnderTwoZones) {
    TestTempDir dir;
    const std::string path = dir.Path("dated.mov");
    ASSERT_TRUE(
        RunFfmpeg("-f lavfi -i testsrc=s=32x24:r=10:d=0.5 -c:v mjpeg "
                  "-metadata creation_time=2001-02-03T04:05:06Z " +
                  path));
    // 2001-02-03 04:05:06 UTC: 31 years of 365 days and 8 leap days to 2001,
    // then 31 + 2 days, 4 h 5 min 6 s.
    const time_t utc = time_t((31 * 365 + 8 + 33) * 86400LL + 4 * 3600 + 5 * 60 + 6);
    // In a POSIX zone string a minus sign means east of Greenwich, so NPT-5:45 is UTC+5:45. The
    // expected time is the one at which a local clock reads 04:05:06, hence 20700 s earlier than
    // utc in that zone.
    const struct {
        const char* zone;
        time_t expected;
    } zones[] = {{"UTC0", utc}, {"NPT-5:45", utc - (5 * 3600 + 45 * 60)}};
    for (const auto& z : zones) {
        SCOPED_TRACE(z.zone);
        // Declared ahead of the document, so it covers both Open and GetCreationTime and outlives
        // the document.
        MovieDocTest::TimeZoneScope zone(z.zone);
        auto doc = MovieDoc(path);
        ASSERT_EQ(doc->Open(nullptr), QzDoc::kOk);
        EXPECT_EQ(doc->GetCreationTime(), z.expected);
    }
}

// A concatenation list or a playlist named ".mov" is refused, and the movie it
// names is never opened.
TEST(QzXQuickTimeDocFilePeer, ListsNamedMovRefusedWithoutOpeningWhatTheyName) {
    TestTempDir dir;
    const std::string sentinel = dir.Path("sentinel.mov");
    // The sentinel is a real movie, so a reader that followed a list would find something it could
    // open.
    ASSERT_TRUE(MakeSolidMovie(sentinel, "64x48", "-c:v mjpeg"));
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"concat.mov", "ffconcat version 1.0\nfile 'sentinel.mov'\nfile '" + sentinel + "'\n"},
        {"playlist.mov",
         "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nsentinel.mov\n"
         "#EXT-X-ENDLIST\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovieTest::WriteBytes(dir.Path(c.name), c.content);
        // The watch starts after the list is written, so the test's own write is not counted.
        FolderOpenWatch watch(dir.path());
        ASSERT_TRUE(watch.IsWatching());
        auto doc = MovieDoc(dir.Path(c.name));
        EXPECT_EQ(doc->Open(nullptr), QzDoc::kCannotOpen);
        // After a refused Open the answer is kMovieNotLoaded, distinct from the kNoThumbnail of a
        // movie that has only sound.
        EXPECT_EQ(doc->ReadThumbnail(), QzDoc::kMovieNotLoaded);
        // Collected after both calls, so an open made by either one counts.
        const std::vector<std::string> touched = watch.Touched();
        // Without this check, a watch that recorded nothing would let the loop below pass without
        // testing anything.
        EXPECT_FALSE(touched.empty());
        for (const std::string& name : touched) EXPECT_EQ(name, c.name);
    }
}
