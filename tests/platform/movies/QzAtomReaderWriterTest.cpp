// Our movie writer read back by our atom reader, QT atom containers byte by
// byte, and the reader's refusals of tables and compressed movie atoms that
// their file cannot back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/movies/QzAtomReader.h"
#include "platform/movies/QzAtomWriter.h"
#include "platform/movies/QzMovieWriter.h"
#include "tests/platform/movies/MovieTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using MovieTest::Atom;
using MovieTest::Be32Bytes;

// The string is declared before the source and so outlives it; the source is handed only a pointer
// and a length into those bytes. A path that cannot be opened gives an empty string, so the reader
// then sees zero bytes.
int ReadMovieFile(const std::string& path, QzAtomMovie* movie) {
    const std::string bytes = MovieTest::ReadBytes(path);
    QzMovieMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return ReadQzAtomMovie(source, movie);
}

int ReadMovieBytes(const std::string& bytes, QzAtomMovie* movie) {
    QzMovieMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return ReadQzAtomMovie(source, movie);
}

// Builds one video and one sound track, ends the file with Finish, and compares what the reader
// reports with the arguments that went in. The payloads are short distinct strings, so a wrong
// offset or size shows up as wrong text.
TEST(QzAtomReaderWriterTest, WhatTheWriterWritesReadsBack) {
    TestTempDir dir;
    const std::string path = dir.Path("written.mov");
    QzMovieWriter writer(600);
    ASSERT_EQ(writer.Create(path.c_str()), 0);
    const int video = writer.AddTrack(QzFourCc("vide"), 600, 320, 240, 0);
    const std::string d1 = QzVideoDescription(QzFourCc("jpeg"), 320, 240, "Photo - JPEG", 512);
    const std::string d2 = QzVideoDescription(QzFourCc("cvid"), 320, 240, "Cinepak", 768);
    ASSERT_TRUE(writer.AddSample(video, "aaaa", 4, 300, d1));
    ASSERT_TRUE(writer.AddSample(video, "bbbbbb", 6, 300, d1));  // same description: no new entry
    // The final false keeps this sample out of the sync table, which is why syncSamples below
    // lists 1 and 2 but not 3. Its 120 units bring the media duration to 300 + 300 + 120 = 720.
    ASSERT_TRUE(writer.AddSample(video, "cc", 2, 120, d2, false));
    writer.AddEdit(video, 720, 0);
    const int sound = writer.AddTrack(QzFourCc("soun"), 8000, 0, 0, 0x100);
    const std::string ds = QzSoundDescription(QzFourCc("raw "), 1, 8, 8000);
    // Ten frames of one byte each; with the two frames of the next chunk the track has 12, the
    // media duration expected below in units of 1/8000 second.
    ASSERT_TRUE(writer.AddSoundChunk(sound, "0123456789", 10, 1, ds));
    ASSERT_TRUE(writer.AddSoundChunk(sound, "abcd", 2, 2, ds));  // 2 frames of 2 bytes
    // Edit durations count in the movie's time scale of 600, not in the sound's 8000. The two
    // equal edits must read back as two entries, not as one of 600.
    writer.AddEdit(sound, 300, 0);
    writer.AddEdit(sound, 300, 0);
    writer.AddTrackReference(video, QzFourCc("imgt"), sound);
    writer.SetTrackEnabled(sound, false);
    writer.AddUserData(QzFourCc("ctyp"), "qtvr");
    ASSERT_EQ(writer.Finish(), 0);

    QzAtomMovie movie;
    ASSERT_EQ(ReadMovieFile(path, &movie), kQzAtomOk);
    EXPECT_EQ(movie.timeScale, 600u);
    EXPECT_EQ(movie.duration, 720u);  // the longer track: 720 against 300 + 300
    // ASSERT rather than EXPECT, because the code below indexes both tracks and must not run on a
    // shorter vector.
    ASSERT_EQ(movie.tracks.size(), 2u);
    const QzAtomTrack& v = movie.tracks[0];
    EXPECT_EQ(v.handler, QzFourCc("vide"));
    EXPECT_TRUE(v.enabled);
    EXPECT_EQ(v.width, 320u);
    EXPECT_EQ(v.height, 240u);
    EXPECT_EQ(v.mediaTimeScale, 600u);
    EXPECT_EQ(v.mediaDuration, 720u);
    EXPECT_EQ(v.descriptions, (std::vector<std::string>{d1, d2}));
    EXPECT_EQ(v.syncSamples, (std::vector<uint32_t>{1, 2}));
    ASSERT_EQ(v.edits.size(), 1u);
    EXPECT_EQ(v.edits[0].duration, 720u);
    EXPECT_EQ(v.edits[0].rate, 0x10000);
    ASSERT_EQ(v.references.size(), 1u);
    EXPECT_EQ(v.references[0].type, QzFourCc("imgt"));
    // References are stored as track ids, which count from 1: the sound track was added second, so
    // it is 2.
    EXPECT_EQ(v.references[0].trackIds, std::vector<uint32_t>{2});

    // Sample and chunk offsets count from the start of the file, so the whole file is loaded and
    // each payload is cut out at its stated place.
    const std::string bytes = MovieTest::ReadBytes(path);
    std::vector<QzAtomSample> samples;
    ASSERT_TRUE(QzAtomTrackSamples(v, bytes.size(), &samples));
    ASSERT_EQ(samples.size(), 3u);
    const char* expected[] = {"aaaa", "bbbbbb", "cc"};
    const uint32_t durations[] = {300, 300, 120};
    // Description numbers count from 1: the first two samples share d1, entry 1, and the third
    // uses d2, entry 2.
    const uint32_t descriptions[] = {1, 1, 2};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bytes.substr(size_t(samples[i].offset), samples[i].size), expected[i]);
        EXPECT_EQ(samples[i].duration, durations[i]);
        EXPECT_EQ(samples[i].description, descriptions[i]);
    }

    const QzAtomTrack& s = movie.tracks[1];
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.volume, 0x100);
    EXPECT_EQ(s.mediaTimeScale, 8000u);
    EXPECT_EQ(s.mediaDuration, 12u);
    // Sound is described by one uniform size and a count, 10 + 2 = 12, though the second chunk
    // spends 4 bytes on its 2 frames. The bytes are therefore checked by chunk offset below, not
    // by summing sample sizes.
    EXPECT_EQ(s.uniformSize, 1u);
    EXPECT_EQ(s.sampleCount, 12u);
    EXPECT_EQ(s.edits.size(), 2u);
    ASSERT_EQ(s.chunkOffsets.size(), 2u);
    EXPECT_EQ(bytes.substr(size_t(s.chunkOffsets[0]), 10), "0123456789");
    EXPECT_EQ(bytes.substr(size_t(s.chunkOffsets[1]), 4), "abcd");
    ASSERT_EQ(movie.userData.size(), 1u);
    EXPECT_EQ(movie.userData[0].first, QzFourCc("ctyp"));
    EXPECT_EQ(movie.userData[0].second, "qtvr");
}

TEST(QzAtomReaderWriterTest, QTAtomContainersHaveQuickTimesLayout) {
    QzQTAtomContainer container;
    const int parent = container.InsertChild(QzQTAtomContainer::kRoot, QzFourCc("imgp"), 1, 1);
    const uint8_t one[2] = {0xAB, 0xCD};
    EXPECT_GE(container.InsertChild(parent, QzFourCc("impn"), 0, 0, one, 2), 0);
    // Same array but length 1, so this atom carries only AB. The unequal lengths make the sibling
    // sizes differ, 22 against 21, and a mixed-up order would show.
    const int second = container.InsertChild(parent, QzFourCc("impn"), 0, 0, one, 1);
    EXPECT_EQ(container.GetId(second), 2u) << "id 0 takes the next free id";
    EXPECT_EQ(container.InsertChild(parent, QzFourCc("impn"), 2, 0, one, 1), -1)
        << "an id is unique among siblings of a type";

    // Each atom: size, type, id, 16 reserved bits, child count, 32 reserved.
    auto head = [](uint32_t size, const char* type, uint32_t id, uint16_t children) {
        return Be32Bytes(size) + std::string(type, 4) + Be32Bytes(id) + std::string(2, '\0') +
               std::string{char(children >> 8), char(children)} + std::string(4, '\0');
    };
    // Each size covers the atom's own 20-byte head and everything inside it: the leaves are 20 + 2
    // = 22 and 20 + 1 = 21, imgp is 20 + 22 + 21 = 63, and sean is 20 + 63 = 83. Twelve zero bytes
    // come before the first atom.
    const std::string expected = std::string(12, '\0') + head(20 + 20 + 22 + 21, "sean", 1, 1) +
                                 head(20 + 22 + 21, "imgp", 1, 2) + head(22, "impn", 1, 0) +
                                 "\xAB\xCD" + head(21, "impn", 2, 0) + "\xAB";
    EXPECT_EQ(container.Serialize(), expected);

    QzQTAtom root;
    ASSERT_TRUE(ReadQzQTAtomContainer(expected, &root));
    const QzQTAtom* imgp = FindQzQTAtom(root, QzFourCc("imgp"));
    ASSERT_NE(imgp, nullptr);
    ASSERT_EQ(imgp->children.size(), 2u);
    EXPECT_EQ(imgp->children[1].id, 2u);
    EXPECT_EQ(imgp->children[0].data, "\xAB\xCD");
    // A child count that the parent's size cannot hold.
    std::string lying = expected;
    // Skips the 12 leading bytes to the low byte of sean's child count, at 15 in its head. It now
    // claims 3 children, while its 63 bytes of content are used up by imgp alone.
    lying[12 + 15] = 3;
    EXPECT_FALSE(ReadQzQTAtomContainer(lying, &root));
}

// A movie atom of one track whose sample-size table says count entries.
std::string MovieWithSizeTable(uint32_t count, const std::string& entries) {
    // Version and flags, then a uniform size of 0, which means that a table of one 32-bit size per
    // sample follows the count. The count is written as given, whether or not entries matches it.
    const std::string stsz =
        Atom("stsz", std::string(4, '\0') + Be32Bytes(0) + Be32Bytes(count) + entries);
    // 84 bytes is the body of a version 0 track header; byte 3 is the low byte of the flags, where
    // 1 means enabled.
    std::string tkhd(84, '\0');
    tkhd[3] = 1;
    const std::string trak =
        Atom("trak", Atom("tkhd", tkhd) + Atom("mdia", Atom("minf", Atom("stbl", stsz))));
    return Atom("moov", MovieTest::Mvhd(0, 0, 0, 600, 0) + trak);
}

TEST(QzAtomReaderWriterTest, TablesAndCompressedMoviesTheFileCannotBackAreRefused) {
    QzAtomMovie movie;
    EXPECT_EQ(ReadMovieBytes(MovieWithSizeTable(2, Be32Bytes(7) + Be32Bytes(9)), &movie),
              kQzAtomOk);
    EXPECT_EQ(movie.tracks.at(0).sampleSizes, (std::vector<uint32_t>{7, 9}));
    // A count of four billion entries in a table of two: nothing is made.
    EXPECT_EQ(ReadMovieBytes(MovieWithSizeTable(0xFFFFFFFFu, Be32Bytes(7) + Be32Bytes(9)), &movie),
              kQzAtomBadAtom);
    // Both atoms are well formed, so the answer is that there is no movie, not that an atom is
    // bad.
    EXPECT_EQ(ReadMovieBytes(Atom("free", "xyz") + Atom("mdat", ""), &movie), kQzAtomNoMovie);
    // The first four characters, "not ", read as a size of 1852797984, far beyond the 18 bytes
    // there are.
    EXPECT_EQ(ReadMovieBytes("not a movie at all", &movie), kQzAtomBadAtom);

    // A compressed movie atom: 'dcom' 'zlib', 'cmvd' with the inflated size.
    const std::string inner = MovieWithSizeTable(1, Be32Bytes(5));
    // compressBound gives the largest size compress can need. packedSize goes in as the room
    // available and comes out as the bytes used, to which the string is then cut so that no
    // padding ends up in 'cmvd'.
    std::string packed(compressBound(uLong(inner.size())), '\0');
    uLongf packedSize = uLongf(packed.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(inner.data()), uLong(inner.size())),
              Z_OK);
    packed.resize(packedSize);
    // Wraps the same packed bytes each time, so the cases differ only in the stated size and the
    // method name. What was packed is a complete 'moov' atom, not just its content.
    auto cmov = [&](uint32_t statedSize, const std::string& method) {
        return Atom("moov", Atom("cmov", Atom("dcom", method) +
                                             Atom("cmvd", Be32Bytes(statedSize) + packed)));
    };
    QzAtomMovie inflated;
    ASSERT_EQ(ReadMovieBytes(cmov(uint32_t(inner.size()), "zlib"), &inflated), kQzAtomOk);
    EXPECT_TRUE(inflated.compressed);
    EXPECT_EQ(inflated.tracks.at(0).sampleSizes, std::vector<uint32_t>{5});
    // The packed data inflates to 264 bytes; stating 265 must fail although the zlib stream itself
    // is intact.
    EXPECT_EQ(ReadMovieBytes(cmov(uint32_t(inner.size()) + 1, "zlib"), &inflated),
              kQzAtomBadCompression);
    // The data and size are right here, so only the method name can cause the refusal.
    EXPECT_EQ(ReadMovieBytes(cmov(uint32_t(inner.size()), "lzss"), &inflated),
              kQzAtomBadCompression);
    // A stated size past the cap is refused before anything is allocated.
    EXPECT_EQ(ReadMovieBytes(cmov(0xFFFFFFF0u, "zlib"), &inflated), kQzAtomTooLarge);
}

TEST(QzAtomReaderWriterTest, AWriterThatCannotCreateItsFileSaysWhy) {
    TestTempDir dir;
    const std::string path = dir.Path("exists.mov");
    MovieTest::WriteBytes(path, "x");
    QzMovieWriter writer;
    // Create reports failure as an errno value, and the content check that follows shows that the
    // refused call left the file alone.
    EXPECT_EQ(writer.Create(path.c_str()), EEXIST) << "an existing file is never truncated";
    EXPECT_EQ(MovieTest::ReadBytes(path), "x");
    const std::string link = dir.Path("link.mov");
    // The link dangles, since target.mov was never made. A Create that followed it would succeed
    // and make the target, which the access check at the end rules out.
    ASSERT_EQ(::symlink(dir.Path("target.mov").c_str(), link.c_str()), 0);
    QzMovieWriter viaLink;
    EXPECT_NE(viaLink.Create(link.c_str()), 0) << "a link is not followed";
    EXPECT_NE(::access(dir.Path("target.mov").c_str(), F_OK), 0);
}

}  // namespace
