// VR panorama movies against ffprobe and ffmpeg: the VR atoms where a
// reader of the format looks for them, the tiles decoded and put back
// together against the turned panorama, and the VR check on good, plain and
// damaged movies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "core/views/QzX90LImage.h"
#include "media/movie/CQuickTime.h"
#include "platform/movies/QzAtomReader.h"
#include "platform/movies/QzAtomWriter.h"
#include "platform/os/QzTempFolder.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using MediaTest::RunTool;

// A smooth panorama is generated, turned by a QzX90LImage and handed to CQuickTime::CreateVRMovie;
// the tests then examine the file that comes out. One test compares decoded pixels, one walks the
// atoms from the tracks down to single bytes, and the others cover refusals and a cancel. SetUp
// builds panorama_ first and attaches turned_ to it, and the tests pass turned_ wherever a VR
// movie is meant to be made. Leftover intermediates are looked for in the program's temporary
// folder, while finished movies go to dir_.
class CQuickTimeVRPeerTest : public ::testing::Test
{
protected:
    void SetUp() override {
        bool ok = false;
        RunTool("ffprobe -version", &ok);
        if (!ok) GTEST_SKIP() << "ffprobe is not installed";
        // A panorama 256 wide and 48 high, smooth enough for Cinepak.
        panorama_ = MediaTest::RgbPicture(256, 48, [](int x, int y) {
            // No channel wraps: green ends at 47 * 5 = 235 and blue stays between 81 and 191. Blue
            // does jump back every 64 columns.
            return std::array<uint8_t, 3>{uint8_t(x), uint8_t(y * 5), uint8_t(128 + (x % 64) - y)};
        });
        ASSERT_TRUE(panorama_);
        ASSERT_EQ(turned_.Attach(panorama_.get()), kQzOk);
    }

    // Files of the temporary folder whose names start with stem.
    static int TempFilesStartingWith(const std::string& stem) {
        int n = 0;
        // rfind with position 0 can match only at the start of the name, which makes it a
        // starts-with test.
        for (const auto& e : std::filesystem::directory_iterator(QzTempFolder::Path()))
            if (e.path().filename().string().rfind(stem, 0) == 0) ++n;
        return n;
    }

    // Declared before turned_, so it is destroyed after it, and the pointer given to Attach stays
    // good for as long as turned_ lives.
    std::unique_ptr<QzXMemoryImage> panorama_;
    QzX90LImage turned_;
    TestTempDir dir_;
};

TEST_F(CQuickTimeVRPeerTest, TilesDecodeBackIntoTheTurnedPanorama) {
    // Turned: 48 wide, 256 high: 32 strips of 8 rows.
    ASSERT_EQ(turned_.GetWidth(), 48);
    const std::string path = dir_.Path("pano.mov");
    // The target already exists, so this also covers replacing an older file.
    MediaTest::WriteWhole(path, "an older file");
    CQuickTime vr;
    ASSERT_TRUE(vr.CreateVRMovie(&turned_, path.c_str()));
    EXPECT_EQ(vr.GetTileCount(), 32);
    EXPECT_EQ(TempFilesStartingWith("pano.mov"), 0) << "the intermediates are gone";

    bool ok = false;
    const std::string raw = dir_.Path("tiles.rgb");
    // The image track has an edit list; ignoring it makes ffmpeg decode the tiles as they are
    // stored, not as the edit would present them.
    RunTool("ffmpeg -nostdin -v error -y -ignore_editlist 1 -i " + path +
                " -map 0:v:0 -f rawvideo -pix_fmt rgb24 " + raw,
            &ok);
    ASSERT_TRUE(ok);
    const std::string tiles = MediaTest::ReadWhole(raw);
    // Each tile is as wide as the turned picture, so tiles written one after another are already
    // the whole picture: 32 * 48 * 8 * 3 = 36864 bytes, with no reassembly.
    EXPECT_GE(MediaTest::Psnr(tiles, MediaTest::RgbBytesOf(turned_)), 30.0);

    EXPECT_EQ(vr.IsVRMovieFile(path.c_str()), 1);
}

TEST_F(CQuickTimeVRPeerTest, TheVRAtomsAreWhereAReaderLooks) {
    const std::string path = dir_.Path("atoms.mov");
    CQuickTime vr;
    ASSERT_TRUE(vr.CreateVRMovie(&turned_, path.c_str()));
    // ffprobe's trace names every atom it walks: the tracks' handlers and
    // the movie's controller type.
    const std::string trace = RunTool("ffprobe -v trace " + path + " 2>&1");
    // Matching the type: prefix and the quotes keeps a stray mention of the name elsewhere in the
    // trace from counting.
    for (const char* atom : {"'trak'", "'tref'", "'elst'", "'stsd'", "'udta'"})
        EXPECT_NE(trace.find(std::string("type:") + atom), std::string::npos) << atom;

    // Our own reader: the three tracks, their references and descriptions.
    const std::string bytes = MediaTest::ReadWhole(path);
    QzMovieMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    QzAtomMovie movie;
    ASSERT_EQ(ReadQzAtomMovie(source, &movie), kQzAtomOk);
    EXPECT_EQ(movie.timeScale, 3600u);
    ASSERT_EQ(movie.tracks.size(), 3u);
    const QzAtomTrack& qtvr = movie.tracks[0];
    const QzAtomTrack& pano = movie.tracks[1];
    const QzAtomTrack& image = movie.tracks[2];
    EXPECT_EQ(qtvr.handler, QzFourCc("qtvr"));
    // Volume is 8.8 fixed point, so 0x100 is 1.0, full volume.
    EXPECT_EQ(qtvr.volume, 0x100);
    EXPECT_EQ(qtvr.width, 320u);
    EXPECT_EQ(qtvr.mediaTimeScale, 3600u);
    // 7200 units at 3600 a second are 2 s; the image track's single edit below has the same length
    // in the movie's time scale.
    EXPECT_EQ(qtvr.mediaDuration, 7200u);
    EXPECT_EQ(pano.handler, QzFourCc("pano"));
    EXPECT_EQ(image.handler, QzFourCc("vide"));
    // The tiles are material for the panorama, so their track is off and does not play as ordinary
    // video.
    EXPECT_FALSE(image.enabled);
    ASSERT_EQ(image.edits.size(), 1u);
    EXPECT_EQ(image.edits[0].duration, 7200u);
    ASSERT_EQ(qtvr.references.size(), 1u);
    EXPECT_EQ(qtvr.references[0].type, QzFourCc("pano"));
    // References hold track ids, not positions in the list. The chain runs from the qtvr track to
    // the pano track and from there to the image track.
    EXPECT_EQ(qtvr.references[0].trackIds, std::vector<uint32_t>{pano.id});
    ASSERT_EQ(pano.references.size(), 1u);
    EXPECT_EQ(pano.references[0].type, QzFourCc("imgt"));
    EXPECT_EQ(pano.references[0].trackIds, std::vector<uint32_t>{image.id});
    ASSERT_EQ(movie.userData.size(), 1u);
    EXPECT_EQ(movie.userData[0], (std::pair<uint32_t, std::string>{QzFourCc("ctyp"), "qtvr"}));

    // The 'qtvr' description: a 16-byte head, big-endian, data reference 1,
    // then the VR world with its atoms in order.
    ASSERT_EQ(qtvr.descriptions.size(), 1u);
    const std::string& d = qtvr.descriptions[0];
    EXPECT_EQ(d.substr(4, 4), "qtvr");
    // The length is given explicitly because the literal contains zero bytes and would otherwise
    // end at the first one.
    EXPECT_EQ(d.substr(8, 8), std::string("\0\0\0\0\0\0\0\x01", 8));
    QzQTAtom world;
    ASSERT_TRUE(ReadQzQTAtomContainer(d.substr(16), &world));
    const QzQTAtom* vrsc = FindQzQTAtom(world, QzFourCc("vrsc"), 1);
    ASSERT_NE(vrsc, nullptr);
    // Version 2.0, then default node 1, the same id the node header carries further down.
    EXPECT_EQ(vrsc->data, std::string("\0\x02\0\0\0\0\0\0\0\0\0\x01", 12) + std::string(12, '\0'));
    const QzQTAtom* imgp = FindQzQTAtom(world, QzFourCc("imgp"), 1);
    ASSERT_NE(imgp, nullptr);
    ASSERT_EQ(imgp->children.size(), 2u);
    // Motion: mode 2, valid 7, correction 2, quality 0x100, direct draw 1.
    EXPECT_EQ(imgp->children[0].data.substr(0, 24),
              std::string("\0\x02\0\0\0\0\0\x02\0\0\0\x07\0\0\0\x02\0\0\x01\0\0\0\0\x01", 24));
    // The second entry reads in the same order: mode 1, valid 7, correction 2, quality 0x300,
    // direct draw 0.
    EXPECT_EQ(imgp->children[1].data.substr(0, 24),
              std::string("\0\x02\0\0\0\0\0\x01\0\0\0\x07\0\0\0\x02\0\0\x03\0\0\0\0\0", 24));
    // Only the first 24 bytes are compared by value; this fixes the length of the rest.
    EXPECT_EQ(imgp->children[0].data.size(), 56u);
    const QzQTAtom* vrnp = FindQzQTAtom(world, QzFourCc("vrnp"), 1);
    ASSERT_NE(vrnp, nullptr);
    const QzQTAtom* vrni = FindQzQTAtom(*vrnp, QzFourCc("vrni"), 1);
    ASSERT_NE(vrni, nullptr);
    const QzQTAtom* nloc = FindQzQTAtom(*vrni, QzFourCc("nloc"), 1);
    ASSERT_NE(nloc, nullptr);
    EXPECT_EQ(nloc->data, std::string("\0\x02\0\0pano", 8) + std::string(16, '\0'));

    // The samples: node information, then the panorama data.
    std::vector<QzAtomSample> samples;
    // The sample table gives offsets from the start of the file, so a sample can be cut straight
    // out of bytes.
    ASSERT_TRUE(QzAtomTrackSamples(qtvr, bytes.size(), &samples));
    ASSERT_EQ(samples.size(), 1u);
    QzQTAtom node;
    ASSERT_TRUE(
        ReadQzQTAtomContainer(bytes.substr(size_t(samples[0].offset), samples[0].size), &node));
    const QzQTAtom* ndhd = FindQzQTAtom(node, QzFourCc("ndhd"), 1);
    ASSERT_NE(ndhd, nullptr);
    EXPECT_EQ(ndhd->data, std::string("\0\x02\0\0pano\0\0\0\x01", 12) + std::string(16, '\0'));
    ASSERT_TRUE(QzAtomTrackSamples(pano, bytes.size(), &samples));
    ASSERT_EQ(samples.size(), 1u);
    QzQTAtom panoSample;
    ASSERT_TRUE(ReadQzQTAtomContainer(bytes.substr(size_t(samples[0].offset), samples[0].size),
                                      &panoSample));
    const QzQTAtom* pdat = FindQzQTAtom(panoSample, QzFourCc("pdat"), 1);
    ASSERT_NE(pdat, nullptr);
    // The expected bytes come from CQuickTime itself, so this shows that the data for 32 tiles of
    // 48 by 8 reaches the file unchanged, not that its layout is right.
    EXPECT_EQ(pdat->data, CQuickTime::PanoramaData(1, 48, 8, 32));
}

TEST_F(CQuickTimeVRPeerTest, PlainAndDamagedMoviesAreNotVR) {
    const std::string vrPath = dir_.Path("vr.mov");
    CQuickTime vr;
    ASSERT_TRUE(vr.CreateVRMovie(&turned_, vrPath.c_str()));
    // A plain movie of pictures.
    const std::string plain = dir_.Path("plain.mov");
    {
        CQuickTime movie;
        ASSERT_TRUE(movie.CreateTempMovie());
        QzXImage* pictures[] = {panorama_.get()};
        ASSERT_TRUE(movie.CreateMovieFromImages(32, 24, 1, pictures, 1));
        ASSERT_TRUE(movie.FlattenTempMovie());
        ASSERT_TRUE(movie.CopyResultTo(plain.c_str()));
    }
    EXPECT_EQ(vr.IsVRMovieFile(plain.c_str()), 0);
    // The VR movie cut short: its movie atom is gone.
    std::string bytes = MediaTest::ReadWhole(vrPath);
    const std::string damaged = dir_.Path("damaged.mov");
    MediaTest::WriteWhole(damaged, bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(vr.IsVRMovieFile(damaged.c_str()), 0);
    EXPECT_EQ(vr.IsVRMovieFile(dir_.Path("missing.mov").c_str()), 0);
    // Asked last, on the same object, to show that the earlier refusals left nothing behind that
    // spoils a good movie.
    EXPECT_EQ(vr.IsVRMovieFile(vrPath.c_str()), 1);
}

TEST_F(CQuickTimeVRPeerTest, ACancelRemovesTheIntermediatesAndMakesNothing) {
    MediaTest::CancellingContext cancelling(3);
    const std::string path = dir_.Path("cancelled.mov");
    CQuickTime vr;
    // With a single tile thread the cancel falls at a fixed point, so the exact query count can be
    // checked.
    vr.SetTileThreads(1);
    EXPECT_FALSE(vr.CreateVRMovie(&turned_, path.c_str()));
    EXPECT_EQ(cancelling.Queries(), 3);
    EXPECT_EQ(TempFilesStartingWith("cancelled.mov"), 0);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    // Taller than wide the other way round: the untouched panorama.
    EXPECT_FALSE(vr.CreateVRMovie(panorama_.get(), path.c_str()));
}

}  // namespace
