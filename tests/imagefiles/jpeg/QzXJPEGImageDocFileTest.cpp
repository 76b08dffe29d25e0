// The JPEG document file: header fields, decoding, encoding with its options,
// the embedded JFXX thumbnail, template pictures, failed saves and the reduced
// picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/QzAllocator.h"
#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/jpeg/QzJpegLosslessTurn.h"
#include "imagefiles/jpeg/QzXJFIFTemplateImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"

using namespace ImageFileTest;

namespace {

using JpegDoc = QzXJPEGImageDocFile;

// Without a file the document has nothing to read, which is enough for the tests of its setters.
// The caller keeps ownership of file and may let it go afterwards, as DocOn does with its local.
std::unique_ptr<JpegDoc> NewDoc(const QzXFile* file = nullptr) {
    std::unique_ptr<JpegDoc> doc(static_cast<JpegDoc*>(JpegDoc::CreateQzXJPEGImageDocFile()));
    if (file) doc->AttachFile(file);
    return doc;
}

std::unique_ptr<JpegDoc> DocOn(const std::string& path) {
    QzXDiskFile file(path.c_str());
    return NewDoc(&file);
}

// Differs from DocOn only in the factory: a template document codes pixel values when it writes
// and decodes them when it reads.
std::unique_ptr<JpegDoc> NewTemplateDoc(const std::string& path) {
    std::unique_ptr<JpegDoc> doc(
        static_cast<JpegDoc*>(QzXJFIFTemplateImageDocFile::CreateQzXJFIFTemplateImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

// Fills the picture with the given pixels or, when there are none, with the test pattern. Any type
// but RGB is treated as one byte per pixel, and given pixels must be packed, with width * height *
// bpp bytes in all.
std::unique_ptr<QzXMemoryImage> MakeImage(int type, int width, int height,
                                          const std::vector<uint8_t>* pixels = nullptr) {
    auto image = std::unique_ptr<QzXMemoryImage>(new QzXMemoryImage);
    EXPECT_EQ(image->Create(type, width, height, nullptr), 0);
    int bpp = type == kQzPixRGB ? 3 : 1;
    std::vector<uint8_t> pattern = pixels ? *pixels : TestPattern(width, height, bpp);
    EXPECT_EQ(
        image->PutPixels(pattern.data(), static_cast<size_t>(width) * bpp,
                         QzRect(0, 0, width, height), bpp == 3 ? kQzChanThree : kQzChanOne, 1, 0),
        0);
    return image;
}

// Copies the picture into packed rows, so that buffers of different pictures can be compared
// whole: an RGB picture 121 wide gives 363 bytes a row, with no padding between the rows.
std::vector<uint8_t> PixelsOf(QzXImage* image) {
    int bpp = image->GetPixelType() == kQzPixRGB ? 3 : 1;
    std::vector<uint8_t> p(static_cast<size_t>(image->GetWidth()) * image->GetHeight() * bpp);
    EXPECT_EQ(image->GetPixels(p.data(), static_cast<size_t>(image->GetWidth()) * bpp,
                               QzRect(0, 0, image->GetWidth(), image->GetHeight()),
                               bpp == 3 ? kQzChanThree : kQzChanOne, 1),
              0);
    return p;
}

double MeanAbsDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Buffers of different sizes, or empty ones, give a huge difference, so that a check against
    // an upper bound fails and nothing is divided by zero.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    // Sums the distances without their sign, so errors up and down do not cancel out: {10, 20}
    // against {12, 18} gives 4 / 2 = 2.
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / a.size();
}

// Decodes a whole file with our reader into a memory image of its kind.
// A memory picture of another kind: the decoder writes into it band by
// band through its own writes, rather than into its rows where they stand.
class JpegBandTarget : public QzXMemoryImage
{
};

// Opens first, because the size and mode in the header decide what target is made. If opening
// fails it returns null, so callers must check result before they use the picture. If only the
// decoding fails, the picture is returned all the same.
std::unique_ptr<QzXMemoryImage> ReadWhole(JpegDoc& doc, int* result, bool inBands = false) {
    *result = doc.Open(nullptr);
    if (*result) return nullptr;
    // The two classes hold the same kind of picture; the class alone decides which way the decoder
    // stores its rows.
    auto image = std::unique_ptr<QzXMemoryImage>(inBands ? new JpegBandTarget : new QzXMemoryImage);
    image->Create(doc.GetPixelMode() == QzDoc::kModeRgb ? kQzPixRGB : kQzPixGray, doc.GetWidth(),
                  doc.GetHeight(), nullptr);
    *result = doc.ReadImage(image.get(), nullptr);
    return image;
}

}  // namespace

TEST(JpegDocFile, HeaderFieldsAndDensity) {
    struct Case {
        const char* name;
        JpegSpec spec;
        // The result and detail are those of Open. The mode is 4 for colour and 2 for grey, and
        // the last two are the dots per inch expected across and down.
        int result, detail, mode, xDpi, yDpi;
    };
    // Starts from the default picture and applies the change, so each case shows only what sets it
    // apart.
    auto spec = [](auto change) {
        JpegSpec s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"dots per inch", spec([](JpegSpec& s) {
             s.xDensity = 300;
             s.yDensity = 200;
         }),
         0, 0, 4, 300, 200},
        {"dots per cm become dots per inch", spec([](JpegSpec& s) {
             // Unit 2 is dots per centimetre: 300 x 2.54 = 762 dots per inch.
             s.densityUnit = 2;
             s.xDensity = 300;
             s.yDensity = 300;
         }),
         0, 0, 4, 762, 762},
        {"aspect ratio only", spec([](JpegSpec& s) {
             // Unit 0 gives only the shape of a pixel, so the 300 is no resolution and the default
             // of 72 stands.
             s.densityUnit = 0;
             s.xDensity = 300;
             s.yDensity = 300;
         }),
         0, 0, 4, 72, 72},
        {"density 1 x 1", spec([](JpegSpec& s) {
             // A density of 1 x 1 is not taken as a resolution either, although its unit would
             // allow it.
             s.xDensity = 1;
             s.yDensity = 1;
         }),
         0, 0, 4, 72, 72},
        {"density above 4096", spec([](JpegSpec& s) {
             // The two directions are judged on their own: 5000 is over the bound and falls back
             // to 72, while 4096 is just within it and stays.
             s.xDensity = 5000;
             s.yDensity = 4096;
         }),
         0, 0, 4, 72, 4096},
        {"no JFIF header", spec([](JpegSpec& s) {
             // The density lives in the JFIF header, so without one the 300 does not reach the
             // file.
             s.jfif = false;
             s.xDensity = 300;
         }),
         0, 0, 4, 72, 72},
        {"grey", spec([](JpegSpec& s) { s.components = 1; }), 0, 0, 2, 72, 72},
        {"CMYK refused", spec([](JpegSpec& s) {
             // Open fails in this case and the loop goes on to the next one, so the mode and
             // resolution of this row are never compared.
             s.components = 4;
             s.jfif = false;
         }),
         7, QzDoc::kBadColourLayout, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.Path("a.jpg");
        WriteFile(path, EncodeJpeg(c.spec));
        auto doc = DocOn(path);
        ASSERT_EQ(doc->Open(nullptr), c.result);
        EXPECT_EQ(doc->GetErrorDetail(), c.detail);
        if (c.result) {
            // A failed Open must not leave a half-filled header that later calls would take for a
            // good one.
            EXPECT_FALSE(doc->IsHeaderRead());
            continue;
        }
        EXPECT_EQ(doc->GetWidth(), c.spec.width);
        EXPECT_EQ(doc->GetHeight(), c.spec.height);
        EXPECT_EQ(doc->GetPixelMode(), c.mode);
        // Zeroed first, so a call that stores nothing fails the comparison and does not compare
        // chance values.
        int16_t xy[2] = {};
        EXPECT_EQ(doc->GetResolution(1, xy), 1);
        EXPECT_EQ(xy[0], c.xDpi);
        EXPECT_EQ(xy[1], c.yDpi);
        EXPECT_EQ(doc->GetKind(), QzDoc::kKindJpeg);
    }
}

TEST(JpegDocFile, BadInputIsRefusedWithoutCrashing) {
    std::string good = EncodeJpeg(JpegSpec{});
    // A frame wider than a picture may be: the library takes up to 65500.
    std::string wide = good;
    // From the frame marker there are 2 bytes of marker, 2 of length, 1 of precision and 2 of
    // height, which puts the width at +7 and +8, high byte first: 0x9C40 is 40000. That is over
    // the document's 32767 but within what the library takes, so the document itself has to refuse
    // it.
    size_t sof = wide.find("\xFF\xC0");
    wide[sof + 7] = static_cast<char>(0x9C);  // width 40000
    wide[sof + 8] = static_cast<char>(0x40);
    struct Case {
        const char* name;
        std::string bytes;
        int result, detail;
    };
    const Case cases[] = {
        // A stream the library cannot decode is bad data, never "out of memory".
        {"empty file", "", QzDoc::kFailed, QzDoc::kBadData},
        {"not a JPEG", "II*\0\x08\0\0\0garbage", QzDoc::kFailed, QzDoc::kBadData},
        {"only the start marker", good.substr(0, 2), QzDoc::kFailed, QzDoc::kBadData},
        {"scan cut after the frame header", good.substr(0, good.find("\xFF\xDA") + 2),
         QzDoc::kFailed, QzDoc::kBadData},
        {"frame wider than 32767", wide, QzDoc::kFailed, QzDoc::kBadData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.Path("bad.jpg");
        WriteFile(path, c.bytes);
        auto doc = DocOn(path);
        EXPECT_EQ(doc->Open(nullptr), c.result);
        EXPECT_EQ(doc->GetErrorDetail(), c.detail);
        // Reading the pixels meets the same refusal before anything is allocated.
        QzXMemoryImage image;
        // The target has the mode and the size of the good picture, so the refusal can only come
        // from the stream.
        image.Create(kQzPixRGB, 64, 48, nullptr);
        EXPECT_EQ(doc->ReadImage(&image, nullptr), c.result);
    }
    // A missing file cannot be opened.
    auto doc = DocOn("/nonexistent/folder/x.jpg");
    EXPECT_EQ(doc->Open(nullptr), QzDoc::kFailed);
    // A file that is not there gets another detail than one with bad contents, so callers can tell
    // the two apart.
    EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kCannotOpen);
}

TEST(JpegDocFile, DecodesWhatTheLibraryDecodes) {
    struct Case {
        const char* name;
        JpegSpec spec;
    };
    auto spec = [](auto change) {
        JpegSpec s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"4:2:0", JpegSpec{}},
        {"4:4:4", spec([](JpegSpec& s) {
             s.hSample = 1;
             s.vSample = 1;
         })},
        {"grey odd size", spec([](JpegSpec& s) {
             // Neither side is a multiple of 8: 33 is 4 x 8 + 1 and 17 is 2 x 8 + 1, so the last
             // blocks are only partly picture and the rest must not reach the target.
             s.components = 1;
             s.width = 33;
             s.height = 17;
         })},
        {"progressive", spec([](JpegSpec& s) {
             s.progressive = true;
             s.width = 50;
             s.height = 70;
         })},
        {"restart markers", spec([](JpegSpec& s) {
             s.restartRows = 1;
             s.width = 100;
             s.height = 37;
         })},
        {"one pixel", spec([](JpegSpec& s) {
             s.width = 1;
             s.height = 1;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.Path("a.jpg");
        std::string bytes = EncodeJpeg(c.spec);
        WriteFile(path, bytes);
        int w, h, n;
        // The reference comes from the library through the test support. The comparison below is
        // exact, so our decoding has to give every pixel the same value, not just a close one.
        std::vector<uint8_t> expected = DecodeJpeg(bytes, &w, &h, &n);
        // Into a plain memory picture's rows, and band by band.
        for (bool inBands : {false, true}) {
            // A new document for each way of storing, so the second run cannot profit from what
            // the first one read.
            auto doc = DocOn(path);
            int result = 0;
            auto image = ReadWhole(*doc, &result, inBands);
            ASSERT_EQ(result, 0);
            EXPECT_EQ(PixelsOf(image.get()), expected) << (inBands ? "in bands" : "in place");
        }
    }
}

TEST(JpegDocFile, TruncatedStreamReadsAsFarAsItGoes) {
    JpegSpec spec;
    spec.width = 256;
    spec.height = 256;
    std::string bytes = EncodeJpeg(spec);
    TempDir dir;
    std::string path = dir.Path("cut.jpg");
    WriteFile(path, bytes.substr(0, bytes.size() / 2));
    auto doc = DocOn(path);
    // Starts at -1, so the 0 checked below must have been set by the reading itself.
    int result = -1;
    auto image = ReadWhole(*doc, &result);
    EXPECT_EQ(result, 0) << "a premature end is a warning of the library, not an error";
    // The top rows are the picture's own.
    int w, h, n;
    std::vector<uint8_t> full = DecodeJpeg(bytes, &w, &h, &n);
    std::vector<uint8_t> got = PixelsOf(image.get());
    // The default picture has its colour sampled at half in both directions, so the library
    // decodes in strips of 16 rows. The first strip, 16 x 256 x 3 = 12288 bytes, lies well within
    // the half that was kept and must be exact; nothing is asked of the rows further down.
    std::vector<uint8_t> topGot(got.begin(), got.begin() + 16 * w * 3);
    std::vector<uint8_t> topFull(full.begin(), full.begin() + 16 * w * 3);
    EXPECT_EQ(topGot, topFull);
}

TEST(JpegDocFile, TargetOfAnotherModeIsRefused) {
    TempDir dir;
    std::string path = dir.Path("a.jpg");
    WriteFile(path, EncodeJpeg(JpegSpec{}));
    auto doc = DocOn(path);
    QzXMemoryImage grey;
    grey.Create(kQzPixGray, 64, 48, nullptr);
    // ReadImage is called without an Open before it, so it has to read the header itself to find
    // that the file is colour and the target grey.
    EXPECT_EQ(doc->ReadImage(&grey, nullptr), QzDoc::kFailed);
    EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kCannotStore);
}

TEST(JpegDocFile, WritesAndReadsBack) {
    struct Case {
        const char* name;
        int type;
        int width, height;
        int quality;
        // The coding loses detail, so the pictures are only close. The largest mean difference per
        // byte is wider for the low quality.
        double maxDiff;
    };
    const Case cases[] = {
        {"colour", kQzPixRGB, 120, 90, 95, 4.0},
        {"grey", kQzPixGray, 77, 51, 95, 3.0},
        {"low quality still close", kQzPixRGB, 64, 64, 50, 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.Path("out.jpg");
        auto source = MakeImage(c.type, c.width, c.height);
        // The resolution travels from the picture into the density of the JFIF header, and the
        // reader below has to give it back.
        source->SetResolution(300);
        auto writer = DocOn(path);
        writer->SetQuality(c.quality);
        ASSERT_EQ(writer->WriteImage(source.get(), nullptr), 0);
        // The save must clean up behind itself: only the finished file may remain in the folder.
        EXPECT_EQ(TempFilesIn(dir.path()), 0);

        auto reader = DocOn(path);
        int result = 0;
        auto back = ReadWhole(*reader, &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(reader->GetPixelMode(), c.type == kQzPixRGB ? 4 : 2);
        int16_t xy[2];
        reader->GetResolution(1, xy);
        EXPECT_EQ(xy[0], 300);
        EXPECT_LT(MeanAbsDiff(PixelsOf(back.get()), PixelsOf(source.get())), c.maxDiff);

        // Colour is sampled 2 x 1 and a JFIF header is written.
        std::string bytes = ReadFile(path);
        auto layout = MarkerLayout(bytes);
        ASSERT_GE(layout.size(), 2u);
        // The first entry is SOI at 0, so the JFIF segment is the second one, at 2. Its text
        // follows 2 bytes of marker and 2 of length, which is where the 6 in the next check comes
        // from.
        EXPECT_EQ(layout[1], (std::pair<size_t, int>{2, 0xE0}));
        EXPECT_EQ(bytes.substr(6, 5), std::string("JFIF\0", 5));
        if (c.type == kQzPixRGB) {
            size_t sof = bytes.find("\xFF\xC0");
            ASSERT_NE(sof, std::string::npos);
            // Behind the frame marker, length, precision, height, width and component count, 10
            // bytes in all, come the id of the first component at +10 and its sampling at +11. The
            // high half is the horizontal factor and the low half the vertical one, so 0x21 is 2 x
            // 1.
            EXPECT_EQ(static_cast<uint8_t>(bytes[sof + 11]), 0x21)
                << "first component sampled 2 x 1";
        }
    }
}

TEST(JpegDocFile, PicturesEncodedWhereTheyStandGiveTheBandsBytes) {
    // A plain memory picture is encoded from its own rows; one of another
    // class is read band by band. The files must be the same, byte for byte.
    struct Case {
        const char* name;
        int type, width, height;
    };
    const Case cases[] = {
        {"colour, rows of 3 x 121 bytes", kQzPixRGB, 121, 37},
        {"grey, odd width", kQzPixGray, 77, 51},
        {"colour, one row", kQzPixRGB, 64, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto inPlace = MakeImage(c.type, c.width, c.height);
        JpegBandTarget bands;
        ASSERT_EQ(bands.Create(c.type, c.width, c.height, nullptr), 0);
        const std::vector<uint8_t> pixels = PixelsOf(inPlace.get());
        const int bpp = c.type == kQzPixRGB ? 3 : 1;
        ASSERT_EQ(bands.PutPixels(pixels.data(), size_t(c.width) * bpp, bands.GetBounds(),
                                  bpp == 3 ? kQzChanThree : kQzChanOne, 1, 0),
                  0);
        // Makes sure that both pictures hold the same pixels before they are encoded, so a
        // difference in the files can only come from the way the rows were read.
        ASSERT_EQ(PixelsOf(&bands), pixels);
        std::string files[2];
        QzXImage* sources[2] = {inPlace.get(), &bands};
        for (int i = 0; i < 2; ++i) {
            const std::string path = dir.Path(i == 0 ? "stand.jpg" : "bands.jpg");
            auto writer = DocOn(path);
            writer->SetQuality(90);
            ASSERT_EQ(writer->WriteImage(sources[i], nullptr), 0);
            files[i] = ReadFile(path);
        }
        // Two empty or broken files would be equal too, so a least size is asked for first.
        ASSERT_GT(files[0].size(), 200u);
        EXPECT_TRUE(files[0] == files[1]);
    }
}

TEST(JpegDocFile, QualitySetters) {
    struct Case {
        bool anyValue;
        int in, stored;
    };
    // SetQuality keeps to 50 to 100: 120 becomes 100 and 10 becomes 50. SetQualityAnyValue keeps
    // to 1 to 100, so 10 stays, 0 becomes 1 and 101 becomes 100.
    const Case cases[] = {{false, 120, 100}, {false, 10, 50}, {false, 85, 85},
                          {true, 0, 1},      {true, 10, 10},  {true, 101, 100}};
    for (const Case& c : cases) {
        auto doc = NewDoc();
        if (c.anyValue)
            doc->SetQualityAnyValue(c.in);
        else
            doc->SetQuality(c.in);
        EXPECT_EQ(doc->GetQuality(), c.stored) << c.in;
    }
    EXPECT_EQ(NewDoc()->GetQuality(), 95);
    JpegDoc::SetDefaultQuality(75);
    // A document takes the default when it is made, so the new value shows only in one made after
    // the call.
    EXPECT_EQ(NewDoc()->GetQuality(), 75);
    // The default belongs to the class and outlives this test; left at 75 it would change the
    // files of the tests that run later in the same process.
    JpegDoc::SetDefaultQuality(95);
}

TEST(JpegDocFile, RefusedPicturesLeaveTheOldFileAlone) {
    struct Case {
        const char* name;
        int type;
        int width, height;
        bool asTemplate;
        int detail;
    };
    // The template is one row short of its fixed size, and the indexed picture has a kind of pixel
    // that the encoder does not take. Each refusal has a detail of its own.
    const Case cases[] = {
        {"template not 640 x 480", kQzPixRGB, 640, 479, true, QzDoc::kTemplateSize},
        {"indexed picture", kQzPixIndexed, 16, 16, false, QzDoc::kBadColourLayout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.Path("old.jpg");
        std::string old = EncodeJpeg(JpegSpec{});
        WriteFile(path, old);
        auto doc = c.asTemplate ? NewTemplateDoc(path) : DocOn(path);
        QzXMemoryImage image;
        // No pixels are put in, because the refusal depends only on the type and the size.
        ASSERT_EQ(image.Create(c.type, c.width, c.height, nullptr), 0);
        EXPECT_EQ(doc->WriteImage(&image, nullptr), QzDoc::kFailed);
        EXPECT_EQ(doc->GetErrorDetail(), c.detail);
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(TempFilesIn(dir.path()), 0);
    }
}

// A save that fails part-way leaves the old picture byte for byte, whether
// the library's buffer or the thumbnail written beside it meets the failure.
// A memory file that counts the reads of it and of its clones.
class ReadCountingFile : public QzXMemoryFile
{
public:
    // The counter is shared with the test, which reads it after the document has worked with the
    // file.
    ReadCountingFile(const std::string& bytes, std::shared_ptr<int> reads)
        : QzXMemoryFile(Copy(bytes), bytes.size()), m_reads(std::move(reads)) {}
    // A copy goes on with the same counter, so reads made through a clone count as well. With a
    // counter of its own, the test would miss what the document reads from its copy.
    ReadCountingFile(const ReadCountingFile& other)
        : QzXMemoryFile(other), m_reads(other.m_reads) {}
    QzXFile* Clone() const override { return new ReadCountingFile(*this); }
    int64_t Read(void* buffer, size_t count) override {
        // Counts before reading, so reads that fail or find nothing at the end of the file are
        // counted too; those are the ones the test is after.
        ++*m_reads;
        return QzXMemoryFile::Read(buffer, count);
    }

private:
    // Static because it runs before the base class is built. The block comes from QzAllocate and
    // is handed to the memory file; nothing in this class frees it.
    static void* Copy(const std::string& bytes) {
        void* block = QzAllocate(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        return block;
    }
    std::shared_ptr<int> m_reads;
};

// An APP1 or APP12 segment whose length runs far past the end of the file
// ends the reading there: the file is not read again two bytes at a time
// for the rest of the claimed length.
TEST(JpegDocFile, SegmentsThatRunPastTheEndStopAtTheEnd) {
    const std::string soi("\xFF\xD8", 2);
    // All three claim a length of 0xFFF0, which is 65520, in files of at most 20 bytes. The
    // explicit lengths take in the marker and the length field: "http:" makes 4 + 5 = 9.
    const struct {
        const char* name;
        std::string segment;
    } cases[] = {
        {"APP1, not Exif", std::string("\xFF\xE1\xFF\xF0http:", 9)},
        {"APP12", std::string("\xFF\xEC\xFF\xF0[picture info]", 18)},
        {"APP2", std::string("\xFF\xE2\xFF\xF0ICC_PROFILE", 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reads = std::make_shared<int>(0);
        ReadCountingFile file(soi + c.segment, reads);
        auto doc = NewDoc(&file);
        EXPECT_EQ(doc->Open(nullptr), QzDoc::kFailed);
        // Reading two bytes at a time to the end of the claimed length would take over 32000
        // reads, so a bound of 10 tells the two ways apart without fixing an exact number.
        EXPECT_LT(*reads, 10);
    }
}

TEST(JpegDocFile, FailedSaveKeepsTheOldFile) {
    // Spread over the save, from before the first byte to well into the picture's own data, so
    // that different writers meet the failure.
    const size_t failures[] = {0, 10, 600, 4096, 5000, 20000};
    for (size_t failAfter : failures) {
        SCOPED_TRACE(failAfter);
        TempDir dir;
        std::string path = dir.Path("old.jpg");
        std::string old = EncodeJpeg(JpegSpec{});
        WriteFile(path, old);
        std::unique_ptr<JpegDoc> doc(static_cast<JpegDoc*>(JpegDoc::CreateQzXJPEGImageDocFile()));
        FailingDiskFile file(path.c_str(), failAfter);
        doc->AttachFile(&file);
        // The picture has to give a file longer than the last failure point, or the save would go
        // through and the test fail.
        auto source = MakeImage(kQzPixRGB, 400, 300);
        doc->SetMetadataKind(JpegDoc::kMetaPictureInfo);  // with a padded thumbnail segment
        ASSERT_EQ(doc->MakeThumbnail(source.get()), 0);
        EXPECT_EQ(doc->WriteImage(source.get(), nullptr), QzDoc::kFailed);
        EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kWriteFailed)
            << "a failed write is not out of memory";
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(TempFilesIn(dir.path()), 0);
    }
}

// Fails one allocation after another: the first in the first round, the second in the next, until
// a save needs fewer than n. Each failed save must report the lack of memory and leave the old
// file as it was.
TEST(JpegDocFile, OutOfMemoryWhileSavingIsReported) {
    TempDir dir;
    std::string path = dir.Path("old.jpg");
    std::string old = EncodeJpeg(JpegSpec{});
    WriteFile(path, old);
    auto source = MakeImage(kQzPixRGB, 64, 48);
    bool sawFailure = false;
    for (long n = 1; n < 200; ++n) {
        // Made before the failure is set up, so the allocations of the document itself are not
        // counted and n counts only those of the save.
        auto doc = DocOn(path);
        int result;
        {
            // The failure holds only inside this block, so the file reading and the checks after
            // it can allocate again.
            QzAllocationFailure fail(n);
            result = doc->WriteImage(source.get(), nullptr);
            if (!fail.Pending()) sawFailure = true;
            // Still pending means that the save finished without reaching the n-th allocation. It
            // must then have succeeded, and larger n would tell nothing new.
            if (fail.Pending()) {
                EXPECT_EQ(result, 0);
                break;
            }
        }
        EXPECT_EQ(result, QzDoc::kNoMemory) << n;
        EXPECT_EQ(ReadFile(path), old);
    }
    // Guards against a loop that ends in its first round, where no failure would have been tried
    // at all.
    EXPECT_TRUE(sawFailure);
}

TEST(JpegDocFile, JfxxThumbnailIsPaddedAndReadBack) {
    TempDir dir;
    std::string path = dir.Path("t.jpg");
    // Smooth content: an 80 x 60 thumbnail of a fine checker is all edges.
    std::vector<uint8_t> smooth(640 * 480 * 3);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint8_t* p = &smooth[(y * 640 + x) * 3];
            // Dividing by 639, the last column, makes red run over the full range from 0 to 255;
            // green does the same down the rows with 479.
            p[0] = static_cast<uint8_t>(x * 255 / 639);
            p[1] = static_cast<uint8_t>(y * 255 / 479);
            p[2] = static_cast<uint8_t>(128 + 100 * std::sin(x / 60.0) * std::cos(y / 50.0));
        }
    auto source = MakeImage(kQzPixRGB, 640, 480, &smooth);
    auto doc = DocOn(path);
    doc->SetMetadataKind(JpegDoc::kMetaPictureInfo);
    ASSERT_EQ(doc->MakeThumbnail(source.get()), 0);
    ASSERT_EQ(doc->WriteImage(source.get(), nullptr), 0);

    std::string bytes = ReadFile(path);
    auto layout = MarkerLayout(bytes);
    ASSERT_GE(layout.size(), 4u);
    EXPECT_EQ(layout[1], (std::pair<size_t, int>{2, 0xE0}));   // JFIF
    // The JFIF segment is 18 bytes long, 2 for the marker and 16 for the length field and what it
    // covers, so the next one starts at 2 + 18 = 20.
    EXPECT_EQ(layout[2], (std::pair<size_t, int>{20, 0xE0}));  // JFXX
    // The identifier follows marker and length, at 20 + 4 = 24. The code 0x10 after it says that
    // the thumbnail is itself a JPEG stream.
    EXPECT_EQ(bytes.substr(24, 6), std::string("JFXX\0\x10", 6));
    EXPECT_EQ(layout[3].first, 4048u) << "the next segment starts at the fixed offset";

    auto reader = DocOn(path);
    ASSERT_EQ(reader->Open(nullptr), 0);
    ASSERT_EQ(reader->ReadThumbnail(), 0);
    ASSERT_NE(reader->GetImage(), nullptr);
    EXPECT_EQ(reader->GetImage()->GetWidth(), 80);
    EXPECT_EQ(reader->GetImage()->GetHeight(), 60);
    // Compared with the thumbnail that the writing document still holds. It was coded with loss on
    // the way, so it is only close.
    EXPECT_LT(MeanAbsDiff(PixelsOf(reader->GetImage()), PixelsOf(doc->GetImage())), 6.0);
    // The document's own header is the picture's, not the thumbnail's.
    EXPECT_EQ(reader->GetWidth(), 640);
    EXPECT_EQ(reader->GetHeight(), 480);
}

TEST(JpegDocFile, FileWithoutThumbnailAnswersDetail8) {
    TempDir dir;
    std::string path = dir.Path("plain.jpg");
    JpegSpec spec;
    spec.xDensity = spec.yDensity = 300;
    WriteFile(path, EncodeJpeg(spec));
    auto doc = DocOn(path);
    ASSERT_EQ(doc->Open(nullptr), 0);
    // The missing thumbnail is an error of this call only: the size and resolution read by Open
    // must still be there, and no picture may be left behind.
    EXPECT_EQ(doc->ReadThumbnail(), QzDoc::kFailed);
    EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kNoThumbnail);
    EXPECT_EQ(doc->GetImage(), nullptr);
    EXPECT_EQ(doc->GetWidth(), 64);
    int16_t xy[2];
    doc->GetResolution(1, xy);
    EXPECT_EQ(xy[0], 300);
}

TEST(JpegDocFile, EmbeddedThumbnailsOutOfBoundsAreRefused) {
    struct Case {
        const char* name;
        std::string payload;
        int detail;
    };
    // Just over the bound of 1024 in width and small in height, so the width alone brings the
    // refusal.
    JpegSpec big;
    big.width = 1100;
    big.height = 10;
    JpegSpec cmyk;
    cmyk.components = 4;
    cmyk.jfif = false;
    cmyk.width = cmyk.height = 8;
    JpegSpec small;
    small.width = 20;
    small.height = 10;
    // The third stream ends after a frame header that claims a length of 3, too short for its
    // fields. The last case is within all bounds and shows that a thumbnail in this place is
    // otherwise read.
    const Case cases[] = {
        {"thumbnail above 1024 wide", std::string("JFXX\0\x10", 6) + EncodeJpeg(big),
         QzDoc::kBadData},
        {"CMYK thumbnail", std::string("JFXX\0\x10", 6) + EncodeJpeg(cmyk),
         QzDoc::kBadColourLayout},
        {"broken thumbnail stream", std::string("JFXX\0\x10\xFF\xD8\xFF\xC0\x00\x03", 12),
         QzDoc::kBadData},
        {"small thumbnail", std::string("JFXX\0\x10", 6) + EncodeJpeg(small), QzDoc::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegSpec spec;
        spec.segments.push_back({0xE0, c.payload});
        TempDir dir;
        std::string path = dir.Path("t.jpg");
        WriteFile(path, EncodeJpeg(spec));
        auto doc = DocOn(path);
        // The picture itself opens in each case; what is wrong with its thumbnail shows only when
        // the thumbnail is asked for.
        ASSERT_EQ(doc->Open(nullptr), 0);
        // The return value is left aside because the detail covers it: it is kOk after a success
        // and names the reason otherwise.
        doc->ReadThumbnail();
        EXPECT_EQ(doc->GetErrorDetail(), c.detail);
        EXPECT_EQ(doc->GetImage() != nullptr, c.detail == QzDoc::kOk);
        EXPECT_EQ(doc->GetWidth(), 64);
    }
}

namespace {

// A file that reports every read before it passes it on, so a test sees the
// document as another reader would while the document works.
class WatchedFile : public QzXFile
{
public:
    WatchedFile(const char* path, std::function<void()> onRead)
        : m_inner(path), m_onRead(std::move(onRead)) {}
    // This file cannot be copied, so the test lends it with BorrowFile and does not attach it. The
    // document then reads through this very object and each read is reported.
    QzXFile* Clone() const override { return nullptr; }
    char* GetExtension(char* out) const override { return m_inner.GetExtension(out); }
    uint64_t GetSize() const override { return m_inner.GetSize(); }
    time_t GetModifiedTime() const override { return m_inner.GetModifiedTime(); }
    time_t GetCreationTime() const override { return m_inner.GetCreationTime(); }
    time_t GetAccessTime() const override { return m_inner.GetAccessTime(); }
    int Open(int mode) override { return m_inner.Open(mode); }
    int Close(int abort) override { return m_inner.Close(abort); }
    int64_t Seek(int whence, int64_t offset) override { return m_inner.Seek(whence, offset); }
    int64_t Read(void* buffer, size_t count) override {
        // Called before the bytes arrive, so the test sees the header as it stands in the middle
        // of the document's work.
        m_onRead();
        return m_inner.Read(buffer, count);
    }
    int64_t Write(const void* buffer, size_t count) override {
        return m_inner.Write(buffer, count);
    }

private:
    QzXDiskFile m_inner;
    std::function<void()> m_onRead;
};

// The header as the document keeps it, read without asking the file.
class HeaderProbe : public JpegDoc
{
public:
    // Uses the values the document has at hand. A call that read the file would set off the
    // callback again and recurse without end. A read header gives text like "64x48 mode 4 300
    // dpi", one not yet read ends in " unread".
    std::string Seen() const {
        int16_t xy[2] = {};
        GetResolution(1, xy);
        return std::to_string(CachedWidth()) + "x" + std::to_string(CachedHeight()) + " mode " +
               std::to_string(CachedPixelMode()) + " " + std::to_string(xy[0]) + " dpi" +
               (IsHeaderRead() ? "" : " unread");
    }
};

}  // namespace

TEST(JpegDocFile, ReadingTheThumbnailLeavesTheHeaderOthersSee) {
    // The catalog's thread reads a picture's thumbnail while the windows
    // ask the same document for its size: at no moment may they see the
    // thumbnail's grey 20 x 10 at 72 dpi in place of the picture's header.
    JpegSpec small;
    small.width = 20;
    small.height = 10;
    small.components = 1;
    JpegSpec spec;
    spec.xDensity = spec.yDensity = 300;
    spec.segments.push_back({0xE0, std::string("JFXX\0\x10", 6) + EncodeJpeg(small)});
    TempDir dir;
    const std::string path = dir.Path("t.jpg");
    WriteFile(path, EncodeJpeg(spec));

    HeaderProbe doc;
    std::vector<std::string> seen;
    // The lambda refers to doc and seen, which are declared before the file and so outlive it.
    WatchedFile file(path.c_str(), [&] { seen.push_back(doc.Seen()); });
    // A lent file must be opened by its owner first. This Open gives non-zero on success, while
    // the document's gives 0.
    ASSERT_NE(file.Open(QzFile::kModeRead), 0);
    doc.BorrowFile(&file);
    ASSERT_EQ(doc.Open(nullptr), 0);
    const std::string picture = doc.Seen();
    EXPECT_EQ(picture, "64x48 mode 4 300 dpi");
    // During Open the header was still being filled, so those entries say nothing about the
    // thumbnail and are dropped.
    seen.clear();
    ASSERT_EQ(doc.ReadThumbnail(), 0);
    ASSERT_NE(doc.GetImage(), nullptr);
    EXPECT_EQ(doc.GetImage()->GetWidth(), 20);
    // Without a single read the loop below would check nothing and pass.
    ASSERT_FALSE(seen.empty());
    for (const std::string& header : seen) EXPECT_EQ(header, picture);
    // The document must let go of the file before it is closed. The file is also destroyed before
    // the document, as it was declared later.
    doc.ReturnBorrowedFile();
    file.Close(0);
}

TEST(JpegDocFile, ShortApp1SegmentsAreSkipped) {
    struct Case {
        const char* name;
        std::string payload;
    };
    // The payloads run from nothing to an identifier with no block behind it, so a reader that
    // compares six bytes without looking at the length would run into the next segment.
    const Case cases[] = {
        {"empty", ""},
        {"shorter than the identifier", "Exi"},
        {"identifier only", std::string("Exif\0\0", 6)},
        {"another APP1", "http://ns.example/xmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegSpec spec;
        spec.segments.push_back({0xE1, c.payload});
        // A segment after the short one shows that the skipping ends at the right byte; one byte
        // off and the following marker would be missed.
        spec.segments.push_back({0xEC, "picture info"});
        TempDir dir;
        std::string path = dir.Path("a.jpg");
        std::string bytes = EncodeJpeg(spec);
        WriteFile(path, bytes);
        auto doc = DocOn(path);
        int result = -1;
        auto image = ReadWhole(*doc, &result);
        EXPECT_EQ(result, 0);
        int w, h, n;
        EXPECT_EQ(PixelsOf(image.get()), DecodeJpeg(bytes, &w, &h, &n));
    }
}

TEST(JpegDocFile, TemplatePicturesStoreCodedValues) {
    TempDir dir;
    std::string path = dir.Path("tmpl.jpg");
    // Flat areas survive JPEG coding, so the coded values come back exactly.
    std::vector<uint8_t> pixels(640 * 480 * 3);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[(y * 640 + x) * 3 + c] = x < 320 ? 0 : (y < 240 ? 200 : 255);
    auto source = MakeImage(kQzPixRGB, 640, 480, &pixels);
    auto doc = NewTemplateDoc(path);
    ASSERT_EQ(doc->MakeThumbnail(source.get()), 0);
    ASSERT_EQ(doc->WriteImage(source.get(), nullptr), 0);
    EXPECT_EQ(doc->GetMetadataKind(), JpegDoc::kMetaTemplate);
    // The document started without this property, so the save itself has to have added it.
    ASSERT_NE(doc->GetProperty(QzProp::kMakerTemplateTag), nullptr);

    // Read as a template, the values are decoded; the raw stream holds them coded.
    auto reader = NewTemplateDoc(path);
    QzXMemoryImage image;
    image.Create(kQzPixRGB, 640, 480, nullptr);
    ASSERT_EQ(reader->ReadImage(&image, nullptr), 0);
    std::vector<uint8_t> got = PixelsOf(&image);
    // Gives the first channel only, which is enough because the three channels of each pixel are
    // equal.
    auto at = [&](int x, int y) { return got[(y * 640 + x) * 3]; };
    EXPECT_EQ(at(100, 100), 0);
    EXPECT_NEAR(at(500, 100), 201, 2);  // 200 -> 0xE4 -> 201: the low bit is lost
    EXPECT_NEAR(at(500, 400), 255, 2);
    int w, h, n;
    std::vector<uint8_t> raw = DecodeJpeg(ReadFile(path), &w, &h, &n);
    // Decoded by the library alone, the same spot holds 0xE4, which is 228 and not the 200 put in.
    // So the file really stores coded values, and the 201 above comes from the template document's
    // own decoding.
    EXPECT_NEAR(raw[(100 * 640 + 500) * 3], 0xE4, 2);
    EXPECT_EQ(raw[(100 * 640 + 100) * 3], 0);
}

TEST(JpegDocFile, TablesWrittenEarly) {
    struct Case {
        const char* name;
        bool onePerTable;
        int dqtSegments;
        int tablesInFirst;
    };
    const Case cases[] = {
        {"one DQT with the table of each component", false, 1, 3},
        {"one DQT per table", true, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.Path("t.jpg");
        auto source = MakeImage(kQzPixRGB, 32, 32);
        auto doc = DocOn(path);
        doc->SetWriteTablesEarly(1);
        doc->SetOneDqtPerTable(c.onePerTable ? 1 : 0);
        ASSERT_EQ(doc->WriteImage(source.get(), nullptr), 0);
        std::string bytes = ReadFile(path);
        std::vector<size_t> dqt;
        int dht = 0;
        for (auto [offset, marker] : MarkerLayout(bytes)) {
            if (marker == 0xDB) dqt.push_back(offset);
            if (marker == 0xC4) ++dht;
        }
        ASSERT_EQ(static_cast<int>(dqt.size()), c.dqtSegments);
        EXPECT_EQ(dht, 1) << "all Huffman tables in one early segment";
        size_t length =
            static_cast<uint8_t>(bytes[dqt[0] + 2]) << 8 | static_cast<uint8_t>(bytes[dqt[0] + 3]);
        // The length field takes 2 bytes and each table 65, one for its precision and id and 64
        // for the values: 2 + 3 x 65 = 197 with three tables, 67 with one.
        EXPECT_EQ(length, 2u + 65u * c.tablesInFirst);
        if (c.tablesInFirst == 3) {
            // The second table starts 65 bytes into the payload and the third at 130; one more
            // byte skips the id of each. The values are the same because both colour components
            // are coded with one table.
            EXPECT_EQ(bytes.substr(dqt[0] + 4 + 65 + 1, 64),
                      bytes.substr(dqt[0] + 4 + 130 + 1, 64));
        }
        // The stream stays decodable and the same picture.
        auto reader = DocOn(path);
        int result;
        auto back = ReadWhole(*reader, &result);
        ASSERT_EQ(result, 0);
        EXPECT_LT(MeanAbsDiff(PixelsOf(back.get()), PixelsOf(source.get())), 6.0);
    }
}

TEST(JpegDocFile, ReducedPictureOfAFileWithoutThumbnail) {
    struct Case {
        int width, height, components;
        int rw, rh;
    };
    // The longer side becomes 96 and the other follows: 1200 x 96 / 1600 = 72. For 1000 x 10 that
    // gives 0.96 and for 7 x 3000 about 0.22, and each still has to come out as at least 1.
    const Case cases[] = {
        {1600, 1200, 3, 96, 72}, {50, 40, 3, 50, 40},  // never enlarged
        {1000, 10, 1, 96, 1},    {7, 3000, 3, 1, 96}, {200, 150, 1, 96, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        JpegSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.components = c.components;
        TempDir dir;
        std::string path = dir.Path("big.jpg");
        std::string bytes = EncodeJpeg(spec);
        WriteFile(path, bytes);
        auto doc = DocOn(path);
        // With no thumbnail in the file, LoadImage has to make the small picture from the full
        // one.
        ASSERT_EQ(doc->LoadImage(nullptr), 0);
        QzXImage* image = doc->GetImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), c.rw);
        EXPECT_EQ(image->GetHeight(), c.rh);
        EXPECT_EQ(image->GetPixelType(), c.components == 3 ? kQzPixRGB : kQzPixGray);
        // Each reduced pixel is the mean of its part of the full picture.
        int w, h, n;
        std::vector<uint8_t> full = DecodeJpeg(bytes, &w, &h, &n);
        std::vector<uint8_t> got = PixelsOf(image);
        double sumFull = 0, sumGot = 0;
        for (uint8_t v : full) sumFull += v;
        for (uint8_t v : got) sumGot += v;
        // Compares the mean of all bytes of both pictures. A reduction that averages keeps it,
        // while one that drops rows or leaves cells dark moves it.
        EXPECT_NEAR(sumGot / got.size(), sumFull / full.size(), 3.0);
        if (c.width == 1600) {
            // Top-left and bottom-right cells follow the gradients.
            EXPECT_LT(got[0], 20);
            // The index of the last pixel: (72 x 96 - 1) x 3 = 20733 is its red byte and the next
            // one its green.
            EXPECT_GT(got[(c.rh * c.rw - 1) * 3], 235);
            EXPECT_GT(got[(c.rh * c.rw - 1) * 3 + 1], 235);
        }
    }
}

TEST(JpegDocFile, ReadsFromMemoryFiles) {
    std::string bytes = EncodeJpeg(JpegSpec{});
    void* block = QzAllocate(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    // The memory file takes over the block, so the test does not free it.
    QzXMemoryFile memory(block, bytes.size());
    auto doc = NewDoc(&memory);
    int result;
    auto image = ReadWhole(*doc, &result);
    ASSERT_EQ(result, 0);
    int w, h, n;
    EXPECT_EQ(PixelsOf(image.get()), DecodeJpeg(bytes, &w, &h, &n));
    EXPECT_EQ(doc->HasSound(), 0);
}

TEST(JpegDocFile, CommentIsRewrittenInPlaceOnlyOverItsOldValue) {
    const std::string oldComment = "old comment padded  ";
    struct Case {
        const char* name;
        bool exif;
        bool fileChanged;
        std::string newText;
        std::string expectField;
    };
    // The field is 20 bytes long. "new" is filled up with 17 spaces and the long text is cut after
    // 20 characters. The Exif field gives 8 bytes to its character code, zeros here, which leaves
    // 12 for the text. In the last case the file must stay as it is.
    const Case cases[] = {
        {"shorter text padded with spaces", false, false, "new", "new                 "},
        {"longer text cut to the field", false, false, "a much longer comment than the field",
         "a much longer commen"},
        {"Exif field starts with its character code", true, false, "new",
         std::string(8, '\0') + "new         "},
        {"field changed behind our back", false, true, "new", "XXXXXXXXXXXXXXXXXXXX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegSpec spec;
        // The comment is put in an unrelated segment, so the document does not find it by itself;
        // its place is told by hand further down.
        spec.segments.push_back({0xEE, "COMMENT:" + oldComment});
        std::string bytes = EncodeJpeg(spec);
        size_t at = bytes.find(oldComment);
        ASSERT_NE(at, std::string::npos);
        // The position was looked up before this, and the replacement has the same length, so it
        // stays valid.
        if (c.fileChanged)
            bytes.replace(at, oldComment.size(), std::string(oldComment.size(), 'X'));
        TempDir dir;
        std::string path = dir.Path("c.jpg");
        WriteFile(path, bytes);
        auto doc = DocOn(path);
        ASSERT_EQ(doc->Open(nullptr), 0);
        // The metadata kind decides the form of the field: with Exif the text is preceded by its
        // character code.
        if (c.exif) doc->SetMetadataKind(JpegDoc::kMetaExif);
        ASSERT_EQ(doc->SetProperty(QzProp::kUserComment, QzProp::kAscii,
                                   static_cast<uint32_t>(oldComment.size()), oldComment.data()),
                  0);
        // Ties the old value to its bytes in the file. Only after this does setting the property
        // reach into the file, so it has to come between the two SetProperty calls.
        doc->GetProperty(QzProp::kUserComment)
            ->SetFileLocation(at, static_cast<uint32_t>(oldComment.size()));
        int result = doc->SetProperty(QzProp::kUserComment, QzProp::kAscii,
                                      static_cast<uint32_t>(c.newText.size()), c.newText.data());
        // When the bytes at the place are no longer the old value, the call has to fail and write
        // nothing, since the place may by now belong to something else.
        EXPECT_EQ(result, c.fileChanged ? QzDoc::kFailed : 0);
        std::string after = ReadFile(path);
        EXPECT_EQ(after.size(), bytes.size());
        EXPECT_EQ(after.substr(at, oldComment.size()), c.expectField);
        EXPECT_EQ(after.substr(0, at), bytes.substr(0, at));
    }
}

TEST(JpegDocFile, PictureInformationSetDecidesWhatIsWritten) {
    auto doc = NewDoc();
    auto* info = new QzXImageFilePropertySet;
    info->SetOriginTag(QzProp::kOriginPictureInfo);
    doc->SetMetadataSet(info);
    EXPECT_EQ(doc->GetMetadataSet(), info);
    EXPECT_EQ(doc->GetMetadataKind(), JpegDoc::kMetaPictureInfo);
    EXPECT_EQ(doc->HasExif(), 0);
    // A null set takes the metadata away again. The document may have deleted the old one, so info
    // is not used after this.
    doc->SetMetadataSet(nullptr);
    EXPECT_EQ(doc->GetMetadataSet(), nullptr);

    // Without a metadata kind, a property set read from a picture-information
    // segment brings the thumbnail segment along when the picture is saved.
    TempDir dir;
    std::string path = dir.Path("p.jpg");
    auto writer = DocOn(path);
    auto* properties = new QzXImageFilePropertySet;
    properties->SetOriginTag(QzProp::kOriginPictureInfo);
    writer->SetPropertySet(properties);
    auto source = MakeImage(kQzPixRGB, 160, 120);
    ASSERT_EQ(writer->MakeThumbnail(source.get()), 0);
    ASSERT_EQ(writer->WriteImage(source.get(), nullptr), 0) << writer->GetErrorDetail();
    std::string bytes = ReadFile(path);
    // The JFXX segment starts at 20, behind the JFIF one, and its identifier 4 bytes later.
    EXPECT_EQ(bytes.substr(24, 4), "JFXX");
}

// Catalog threads read pictures while the user interface saves one: every
// read and write keeps its state to itself.
TEST(JpegDocFile, ReadsAndWritesRunSideBySide) {
    TempDir dir;
    JpegSpec spec;
    spec.width = 300;
    spec.height = 200;
    std::string bytes = EncodeJpeg(spec);
    std::string path = dir.Path("shared.jpg");
    WriteFile(path, bytes);
    int w, h, n;
    const std::vector<uint8_t> expected = DecodeJpeg(bytes, &w, &h, &n);
    auto source = MakeImage(kQzPixRGB, 300, 200);

    // One counter per thread, so no two threads write to the same one and no lock is needed. Slots
    // 0 to 3 belong to the readers and 4 to the writer.
    std::vector<int> failures(5, 0);
    std::vector<std::thread> threads;
    // The lambda takes t by value, because the loop changes it while the threads run; everything
    // else is shared by reference.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                auto doc = DocOn(path);
                int result = -1;
                auto image = ReadWhole(*doc, &result);
                if (result != 0 || PixelsOf(image.get()) != expected) ++failures[t];
                if (doc->LoadImage(nullptr) != 0) ++failures[t];
            }
        });
    threads.emplace_back([&] {
        for (int round = 0; round < 5; ++round) {
            // Each round saves to a file of its own, so the readers' picture is never replaced
            // while they compare it.
            auto doc = DocOn(dir.Path("saved" + std::to_string(round) + ".jpg"));
            doc->SetMetadataKind(JpegDoc::kMetaPictureInfo);
            if (doc->MakeThumbnail(source.get()) != 0 ||
                doc->WriteImage(source.get(), nullptr) != 0)
                ++failures[4];
        }
    });
    // All threads must have ended before the counters are read and before the locals they refer to
    // go away.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(5, 0));
}

// A named pipe or a device named like a picture: reading it is refused as a
// file that cannot be opened, and so is saving over it, which must neither
// wait for a reader nor put a regular file in the node's place.
TEST(JpegDocFile, PipesAndDevicesCannotBeOpenedOrSavedOver) {
    for (SpecialKind kind : {SpecialKind::Fifo, SpecialKind::Device}) {
        SCOPED_TRACE(SpecialKindName(kind));
        TempDir dir;
        const std::string path = dir.Path("x.jpg");
        int unused = -1;
        if (!MakeSpecialFile(kind, path, &unused)) {
            // Making a device node may not be allowed here, and the case is then left out. A pipe
            // has to work, so a failure there fails the test.
            ASSERT_EQ(kind, SpecialKind::Device) << "cannot make the file";
            std::printf("  (no device nodes here: left out)\n");
            continue;
        }
        // Noted before the save, so the check at the end can tell whether the node is still of the
        // same kind.
        const mode_t kindBefore = FileKindAt(path);
        auto source = MakeImage(kQzPixRGB, 64, 48);
        // A document file that waited on a pipe would wait for good: the run
        // would end at its time-out.
        std::unique_ptr<JpegDoc> reader = DocOn(path);
        // The results are gathered from both documents first and checked afterwards, so a wrong
        // answer to the reading does not keep the saving from being tried.
        const int opened = reader->Open(nullptr);
        const int openDetail = reader->GetErrorDetail();
        std::unique_ptr<JpegDoc> writer = DocOn(path);
        const int saved = writer->WriteImage(source.get(), nullptr);
        const int saveDetail = writer->GetErrorDetail();
        EXPECT_NE(opened, 0);
        EXPECT_EQ(openDetail, QzDoc::kCannotOpen);
        EXPECT_EQ(saved, QzDoc::kFailed);
        EXPECT_EQ(saveDetail, QzDoc::kCannotOpen);
        EXPECT_EQ(FileKindAt(path), kindBefore) << "the save replaced the node";
        EXPECT_EQ(TempFilesIn(dir.path()), 0);
    }
}

// A picture coded anew with the tables of the file it came from keeps that
// file's quality, whatever quality the document was set to; without them it
// is coded at its quality again.
TEST(JpegDocFile, HandedInTablesTakeThePlaceOfTheQuality) {
    TempDir dir;
    // Reads the quantization tables back from a finished stream. A lambda that returns a value
    // cannot use ASSERT, so a failure is only recorded.
    auto tablesOf = [](const std::string& jpeg) {
        QzJpegLosslessTurn stream;
        stream.Load(std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
        QzJpegQuantTables tables;
        EXPECT_TRUE(stream.QuantTables(&tables));
        return tables;
    };
    // Compares component by component through componentTable, so two files that number their
    // tables differently but code each component alike count as the same.
    auto same = [](const QzJpegQuantTables& a, const QzJpegQuantTables& b) {
        if (a.components != b.components) return false;
        for (int c = 0; c < a.components; ++c)
            if (std::memcmp(a.values[a.componentTable[c]], b.values[b.componentTable[c]],
                            sizeof a.values[0]) != 0)
                return false;
        return true;
    };
    ImageFileTest::JpegSpec spec;
    // Far from the 95 the document is set to below, so the two sets of tables differ and it is
    // clear which were used.
    spec.quality = 30;
    const QzJpegQuantTables camera = tablesOf(EncodeJpeg(spec));
    const std::string path = dir.Path("tables.jpg");
    auto doc = DocOn(path);
    doc->SetQuality(95);
    doc->SetQuantTables(&camera);
    auto picture = MakeImage(kQzPixRGB, 64, 48);
    ASSERT_EQ(doc->WriteImage(picture.get(), nullptr), 0);
    EXPECT_TRUE(same(tablesOf(ReadFile(path)), camera));
    // A copy codes with them too.
    std::unique_ptr<JpegDoc> copy(static_cast<JpegDoc*>(doc->Clone()));
    // The copy has the same file attached and writes over the first result, so the tables read
    // next are those of the copy.
    ASSERT_EQ(copy->WriteImage(picture.get(), nullptr), 0);
    EXPECT_TRUE(same(tablesOf(ReadFile(path)), camera));

    // Null takes the tables away again; the quality of 95 set at the start still stands and
    // decides the coding from here on.
    doc->SetQuantTables(nullptr);
    ASSERT_EQ(doc->WriteImage(picture.get(), nullptr), 0);
    EXPECT_FALSE(same(tablesOf(ReadFile(path)), camera));
}
