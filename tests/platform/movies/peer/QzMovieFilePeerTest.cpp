// The movie reader against the ffmpeg program: movies made at test time in
// the codecs QuickTime movies of the cameras' era carry, and the first
// picture compared with the one ffmpeg itself shows.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/movies/QzMovieFile.h"
#include "tests/platform/movies/MovieTestSupport.h"
#include "tests/support/FolderOpenWatch.h"
#include "tests/support/TestTempDir.h"

namespace {

using MovieTest::RunFfmpeg;

// The first picture ffmpeg shows of a movie (edit list and display matrix
// applied), as RGB bytes; filter is an extra video filter or "".
std::string FfmpegFirstPicture(const TestTempDir& dir, const std::string& movie,
                               const std::string& filter = "") {
    const std::string out = dir.Path("peer.rgb");
    const std::string vf = filter.empty() ? "" : " -vf " + filter;
    if (!RunFfmpeg("-i " + movie + vf + " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + out))
        return {};
    return MovieTest::ReadBytes(out);
}

int LargestDifference(const std::vector<uint8_t>& ours, const std::string& theirs) {
    if (ours.size() != theirs.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        most = std::max(most, std::abs(int(ours[i]) - int(uint8_t(theirs[i]))));
    return most;
}

// Sets the media time of the first edit of a movie's first track to
// frames / rate seconds, so the movie starts there.
std::string StartEditAt(std::string movie, int frames, int rate) {
    const size_t mdhd = movie.find("mdhd");
    const size_t elst = movie.find("elst");
    if (mdhd == std::string::npos || elst == std::string::npos) return {};
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(movie[at])) << 24 | uint32_t(uint8_t(movie[at + 1])) << 16 |
               uint32_t(uint8_t(movie[at + 2])) << 8 | uint32_t(uint8_t(movie[at + 3]));
    };
    // mdhd: version and flags, two times, then the time scale.
    const uint32_t scale = be32(mdhd + 4 + 12);
    // elst: version and flags, entry count, then duration and media time.
    movie.replace(elst + 4 + 12, 4,
                  MovieTest::Be32Bytes(uint32_t(frames) * scale / uint32_t(rate)));
    return movie;
}

}  // namespace

TEST(QzMovieFilePeer, FirstPictureOfEachCodecMatchesFfmpeg) {
    TestTempDir dir;
    const struct {
        const char* name;
        const char* codec;
        int tolerance;  // YUV codecs go through colour conversion on both sides
    } cases[] = {
        {"mjpeg", "-c:v mjpeg -q:v 3", 3},
        {"cinepak", "-c:v cinepak", 0},
        {"animation", "-c:v qtrle", 0},
        {"raw", "-c:v rawvideo -pix_fmt rgb24", 0},
        {"raw-yuv", "-c:v rawvideo -pix_fmt yuyv422", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string movie = dir.Path(std::string(c.name) + ".mov");
        ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=s=64x48:r=10:d=1 " + std::string(c.codec) + " " +
                              movie));
        QzMovieFile file;
        ASSERT_TRUE(file.Load(movie.c_str()));
        QzMovieFrame frame;
        ASSERT_EQ(file.GetFirstPicture(&frame), QzMovieFile::kOk);
        EXPECT_EQ(frame.width, 64);
        EXPECT_EQ(frame.height, 48);
        EXPECT_LE(LargestDifference(frame.rgb, FfmpegFirstPicture(dir, movie)), c.tolerance);
    }
}

TEST(QzMovieFilePeer, PictureTakesDisplaySizeTurnAndEditList) {
    TestTempDir dir;
    // Pixels twice as wide as high: shown 128 wide.
    const std::string wide = dir.Path("wide.mov");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=s=64x48:r=10:d=1,setsar=2/1 -c:v qtrle " + wide));
    // A quarter turn clockwise: 48 x 64 shown.
    const std::string flat = dir.Path("flat.mov"), turned = dir.Path("turned.mov");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=s=64x48:r=10:d=1 -c:v qtrle " + flat));
    MovieTest::WriteBytes(turned,
                          MovieTest::TurnedQuarterClockwise(MovieTest::ReadBytes(flat), 48));
    // Grey levels 8 N in frame N, one key frame: the edit list starts the
    // movie at frame 5, which only decodes after frames 0 to 4.
    const std::string ramp = dir.Path("ramp.mov"), edited = dir.Path("edited.mov");
    ASSERT_TRUE(
        RunFfmpeg("-f lavfi -i color=c=black:s=64x48:r=10:d=3,geq=lum=N*8:cb=128:cr=128 "
                  "-c:v mpeg4 -g 30 -bf 0 -q:v 2 " +
                  ramp));
    MovieTest::WriteBytes(edited, StartEditAt(MovieTest::ReadBytes(ramp), 5, 10));

    const struct {
        std::string movie;
        int width, height;
        std::string peerFilter;
        int tolerance;
    } cases[] = {
        {wide, 128, 48, "scale=128:48:flags=bicubic+accurate_rnd", 0},
        {turned, 48, 64, "", 0},
        {edited, 64, 48, "", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        QzMovieFile file;
        ASSERT_TRUE(file.Load(c.movie.c_str()));
        QzMovieFrame frame;
        ASSERT_EQ(file.GetFirstPicture(&frame), QzMovieFile::kOk);
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_LE(LargestDifference(frame.rgb, FfmpegFirstPicture(dir, c.movie, c.peerFilter)),
                  c.tolerance);
    }
    // Frame 5's grey: luma 40 in video range is (40 - 16) * 255 / 219 = 27.9
    // in full range, where frame 0 would be 0.
    QzMovieFile file;
    ASSERT_TRUE(file.Load(edited.c_str()));
    QzMovieFrame frame;
    ASSERT_EQ(file.GetFirstPicture(&frame), QzMovieFile::kOk);
    EXPECT_NEAR(frame.rgb[(24 * 64 + 32) * 3], 28, 2);
}

TEST(QzMovieFilePeer, HeaderValuesAndRepeatedPictures) {
    TestTempDir dir;
    const std::string movie = dir.Path("dated.mov");
    ASSERT_TRUE(
        RunFfmpeg("-f lavfi -i testsrc=s=32x24:r=10:d=1 -c:v mjpeg "
                  "-metadata creation_time=2000-01-01T00:00:00Z " +
                  movie));
    QzMovieFile file;
    EXPECT_EQ(file.GetCreationTime(), 0u);
    ASSERT_TRUE(file.Load(movie.c_str()));
    EXPECT_EQ(file.GetPath(), movie);
    // 946684800 s from 1970 to 2000, plus the years from 1904.
    EXPECT_EQ(file.GetCreationTime(), 946684800u + MovieTest::kEpoch1904To1970);
    EXPECT_EQ(file.GetTimeScale(), 1000u);  // what ffmpeg's muxer writes
    QzMovieFrame first, again;
    ASSERT_EQ(file.GetFirstPicture(&first), QzMovieFile::kOk);
    ASSERT_EQ(file.GetFirstPicture(&again), QzMovieFile::kOk);
    EXPECT_EQ(first.rgb, again.rgb);
    file.Close();
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_EQ(file.GetCreationTime(), 0u);
    EXPECT_EQ(file.GetFirstPicture(&first), QzMovieFile::kNotLoaded);

    // Sound alone loads but has no picture.
    const std::string sound = dir.Path("sound.mov");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=d=0.5 -c:a pcm_s16be " + sound));
    ASSERT_TRUE(file.Load(sound.c_str()));
    EXPECT_EQ(file.GetFirstPicture(&first), QzMovieFile::kNoPicture);
}

TEST(QzMovieFilePeer, ThreadsEachWithTheirOwnMovieAgree) {
    TestTempDir dir;
    const std::string movie = dir.Path("shared.mov");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=s=64x48:r=10:d=1 -c:v mjpeg " + movie));
    QzMovieFile reference;
    QzMovieFrame expected;
    ASSERT_TRUE(reference.Load(movie.c_str()));
    ASSERT_EQ(reference.GetFirstPicture(&expected), QzMovieFile::kOk);
    std::vector<int> same(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                QzMovieFile file;
                QzMovieFrame frame;
                if (file.Load(movie.c_str()) && file.GetFirstPicture(&frame) == QzMovieFile::kOk &&
                    frame.rgb == expected.rgb)
                    ++same[size_t(t)];
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(same, std::vector<int>(4, 5));
}

// Files that name other files or servers are refused without anything else
// being opened or connected to: the folder is watched for every open, and a
// listening socket for every connection.
TEST(QzMovieFilePeer, PlaylistsAndReferencesOpenNothingElse) {
    TestTempDir dir;
    const std::string sentinel = dir.Path("sentinel.mov");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=s=32x24:r=10:d=1 -c:v mjpeg " + sentinel));

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string server = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    // A movie with its header, whose tail names the sentinel as a further
    // file the way a concatenation list would.
    const std::string movieThenList =
        MovieTest::ReadBytes(sentinel) + "\nffconcat version 1.0\nfile '" + sentinel + "'\n";
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"concat.mov", "ffconcat version 1.0\nfile 'sentinel.mov'\nfile '" + sentinel + "'\n"},
        {"playlist.mov",
         "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nsentinel.mov\n#EXTINF:1,\n" + server +
             "/x.mov\n#EXT-X-ENDLIST\n"},
        {"remote.mov", "#EXTM3U\n#EXTINF:1,\n" + server + "/x.mov\n"},
        {"tail.mov", movieThenList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(c.name);
        MovieTest::WriteBytes(path, c.content);
        FolderOpenWatch watch(dir.path());
        ASSERT_TRUE(watch.IsWatching());
        {
            QzMovieFile file;
            if (file.Load(path.c_str())) {
                QzMovieFrame frame;
                file.GetFirstPicture(&frame);
            }
        }
        const std::vector<std::string> opened = watch.Touched();
        ASSERT_FALSE(opened.empty());  // the watch sees the file itself being read
        for (const std::string& name : opened) EXPECT_EQ(name, c.name);
        EXPECT_LT(::accept(listener, nullptr, nullptr), 0);
    }
    ::close(listener);
}

TEST(QzMovieFilePeer, NonFilesAreRefusedWithoutWaiting) {
    TestTempDir dir;
    const std::string fifo = dir.Path("pipe.mov");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QzMovieFile file;
    EXPECT_FALSE(file.Load(fifo.c_str()));  // would wait for a writer if opened plainly
    EXPECT_FALSE(file.Load(dir.path().c_str()));
    EXPECT_FALSE(file.Load(dir.Path("missing.mov").c_str()));
    EXPECT_FALSE(file.Load(""));
    EXPECT_FALSE(file.Load(nullptr));
}
