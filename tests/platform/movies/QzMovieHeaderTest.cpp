/*
 * Builds small movie files in memory and checks what ReadQzMovieHeader makes of them: the times,
 * scale, duration, version and offset it reports, and the malformed input it turns down. Atom,
 * LargeAtom and Mvhd assemble the bytes, and ReadHeaderOf passes them to the reader through a
 * memory source; the last test goes through a file descriptor instead. Times are seconds since
 * 1904, as the header stores them, so expected values are built on that epoch.
 */
#include "platform/movies/QzMovieHeader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/platform/movies/MovieTestSupport.h"
#include "tests/support/TestTempDir.h"

using MovieTest::Atom;
using MovieTest::Be32Bytes;
using MovieTest::LargeAtom;
using MovieTest::Mvhd;

namespace {

bool ReadHeaderOf(const std::string& bytes, QzMovieHeaderInfo* info) {
    QzMovieMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return ReadQzMovieHeader(source, info);
}

// A 20-byte file type atom that gives the reader something to step over before the movie atom. It
// is used only inside test bodies, which run after it has been initialised.
const std::string kFtyp = Atom("ftyp", "qt  " + Be32Bytes(0x200) + "qt  ");

}  // namespace

// 2000-01-01 00:00:00 UTC is 946684800 s after 1970, so 946684800 + 2082844800
// after 1904.
constexpr uint64_t kMillennium1904 = 946684800ull + MovieTest::kEpoch1904To1970;

TEST(QzMovieHeader, FindsTheHeaderWhereverTheMovieAtomLies) {
    struct Case {
        const char* what;
        std::string file;
        // Duration comes before scale here, while Mvhd takes scale before duration; keep this
        // order when adding a case.
        uint64_t created, modified, duration;
        uint32_t scale;
        int version;
    };
    // The two times differ by 60 so that swapping them would be noticed.
    const std::string mvhd0 = Mvhd(0, kMillennium1904, kMillennium1904 + 60, 600, 1800);
    // Beyond 32 bits: 2200-01-01 is 296 years after 1904 with 72 leap days.
    const uint64_t far = (296ull * 365 + 72) * 86400;
    // far is 9340876800 and the duration 4886718345, both above 4294967295, so only a version 1
    // header can hold them; version 0 would cut them to 32 bits.
    const std::string mvhd1 = Mvhd(1, far, far + 1, 90000, 0x123456789ull);
    const Case cases[] = {
        {"header first", kFtyp + Atom("moov", mvhd0) + Atom("mdat", "xxxx"), kMillennium1904,
         kMillennium1904 + 60, 1800, 600, 0},
        {"movie after a 64-bit-sized media atom",
         kFtyp + LargeAtom("mdat", std::string(100, 'x')) + Atom("moov", mvhd0), kMillennium1904,
         kMillennium1904 + 60, 1800, 600, 0},
        {"header after another child",
         Atom("wide", "") + Atom("moov", Atom("udta", Atom("cprt", "abc")) + mvhd1), far, far + 1,
         0x123456789ull, 90000, 1},
        {"movie atom of size 0 runs to the end", kFtyp + Be32Bytes(0) + "moov" + mvhd0,
         kMillennium1904, kMillennium1904 + 60, 1800, 600, 0},
        {"time 0 is 1904 itself", Atom("moov", Mvhd(0, 0, 0, 1, 0)), 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QzMovieHeaderInfo info;
        ASSERT_TRUE(ReadHeaderOf(c.file, &info));
        EXPECT_EQ(info.creationTime, c.created);
        EXPECT_EQ(info.modificationTime, c.modified);
        EXPECT_EQ(info.timeScale, c.scale);
        EXPECT_EQ(info.duration, c.duration);
        EXPECT_EQ(info.version, c.version);
        // atomOffset points at the size field of the header atom, so its type stands 4 bytes
        // further on.
        EXPECT_EQ(c.file.compare(info.atomOffset + 4, 4, "mvhd"), 0);
    }
}

TEST(QzMovieHeader, RefusesMalformedAtoms) {
    const std::string mvhd = Mvhd(0, kMillennium1904, 0, 600, 0);
    std::string version2 = mvhd;
    // Byte 8 is the first after the size and type, which is the version.
    version2[8] = 2;
    // A header cut after its time scale: the duration is missing.
    const std::string shortHeader = Atom("mvhd", std::string(4, '\0') + std::string(12, '\1'));
    // The movie atom claims more bytes than the file has.
    std::string overlong = Atom("moov", mvhd);
    // Raises the low byte of the size from 116 to 117, one more than the file holds.
    overlong[3] = char(overlong[3] + 1);
    // A child ahead of the header that claims more than its parent holds
    // (though the file has those bytes).
    std::string childTooBig = Atom("moov", Atom("free", "") + mvhd);
    // Skips the 8-byte head of the movie atom to the low byte of the child's size, which goes from
    // 8 to 240. The child then ends at 248, past its parent's end at 124 but within the 332 bytes
    // of the file its case builds.
    childTooBig[8 + 3] = char(0xF0);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"no movie atom", kFtyp + Atom("mdat", "")},
        {"header outside the movie atom", kFtyp + mvhd + Atom("moov", "")},
        {"movie atom without a header", Atom("moov", Atom("trak", ""))},
        {"unknown header version", Atom("moov", version2)},
        {"header too short", Atom("moov", shortHeader)},
        {"movie atom longer than the file", overlong},
        {"atom size below its own head", Be32Bytes(7) + "moov" + mvhd},
        {"64-bit size below its own head", Be32Bytes(1) + "moov" + MovieTest::Be64Bytes(15) + mvhd},
        {"child reaching past its parent", childTooBig + Atom("free", std::string(200, '\0'))},
        {"file ends inside an atom head", kFtyp + "\0\0\0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QzMovieHeaderInfo info;
        // A value none of the inputs contains, so any write to info before a refusal would show.
        info.timeScale = 77;
        EXPECT_FALSE(ReadHeaderOf(c.file, &info));
        EXPECT_EQ(info.timeScale, 77u);  // untouched
    }
}

TEST(QzMovieHeader, ReadsFromAFileDescriptor) {
    TestTempDir dir;
    const std::string path = dir.Path("m.mov");
    // The media atom puts the movie atom at 20 + 16 + 5000 = 5036, so the reader has to get past
    // the media data to reach it.
    MovieTest::WriteBytes(path, kFtyp + LargeAtom("mdat", std::string(5000, 'x')) +
                                    Atom("moov", Mvhd(0, kMillennium1904, 0, 600, 30)));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QzMovieFdSource source(fd);
    QzMovieHeaderInfo info;
    // EXPECT rather than ASSERT, so that the descriptor is closed even when the read fails.
    EXPECT_TRUE(ReadQzMovieHeader(source, &info));
    ::close(fd);
    EXPECT_EQ(info.creationTime, kMillennium1904);
    EXPECT_EQ(info.timeScale, 600u);
}
