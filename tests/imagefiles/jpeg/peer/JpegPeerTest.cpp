// Our JPEG reader and writer against independent tools: files made by cjpeg
// decode to exactly what djpeg gives; files we write pass jpeginfo's check and
// show exiv2 the segment layout we promise.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJFIFTemplateImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"

using namespace ImageFileTest;

namespace {

// Runs a shell command, answering its standard output; status in *status.
std::string RunTool(const std::string& command, int* status = nullptr) {
    // The output is gathered with explicit lengths, so NUL bytes survive; djpeg's binary pixels
    // come through here. If the pipe cannot be opened, the answer is empty and *status stays as it
    // was, which is why callers start it at -1.
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // This is the wait status from pclose, not the bare exit code. Zero still means a normal exit
    // with code 0, the one value the tests compare with.
    int rc = ::pclose(pipe);
    if (status) *status = rc;
    return out;
}

// A picture with texture and noise, so that every coding path has work.
std::string NoisyPnm(int width, int height, bool grey) {
    // The seed comes from the size, so a given size yields the same picture on each run: 96 x 64
    // seeds with 96 * 31 + 64 = 3040.
    std::mt19937 random(width * 31 + height);
    const int n = grey ? 1 : 3;
    std::string pnm =
        (grey ? "P5\n" : "P6\n") + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < n; ++c) {
                // A ramp that differs by channel (0 to 127), noise (0 to 63) and a checkerboard of
                // 16-pixel squares (0 or 60). The sum is at most 250, so the clamp to 255 does not
                // bite.
                int v = (x * (c + 1) * 7 + y * 3) % 256 / 2 + static_cast<int>(random() % 64) +
                        ((x / 16 + y / 16) % 2) * 60;
                pnm.push_back(static_cast<char>(std::min(v, 255)));
            }
    return pnm;
}

// Pixels of a binary PNM (P5 or P6).
std::vector<uint8_t> PnmPixels(const std::string& pnm, int* width, int* height) {
    std::istringstream in(pnm);
    std::string magic;
    int max;
    in >> magic >> *width >> *height >> max;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would eat
    // pixels whose value happens to be that of a space or newline.
    in.get();
    size_t offset = static_cast<size_t>(in.tellg());
    return std::vector<uint8_t>(pnm.begin() + static_cast<std::ptrdiff_t>(offset), pnm.end());
}

// Both creators answer the base class, and the cast lets template and plain documents share one
// type. The disk file is a local that ends with this function while callers go on to read and
// write through the document, so the tests count on the document not needing this object after
// AttachFile.
std::unique_ptr<QzXJPEGImageDocFile> DocOn(const std::string& path, bool asTemplate = false) {
    QzXDocumentFile* made = asTemplate
                                ? QzXJFIFTemplateImageDocFile::CreateQzXJFIFTemplateImageDocFile()
                                : QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile();
    std::unique_ptr<QzXJPEGImageDocFile> doc(static_cast<QzXJPEGImageDocFile*>(made));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

std::unique_ptr<QzXMemoryImage> ImageFromPnm(const std::string& pnm) {
    int w, h;
    std::vector<uint8_t> pixels = PnmPixels(pnm, &w, &h);
    // The second character of the magic tells the kind: P5 is grey with one byte a pixel, P6 is
    // RGB with three.
    bool grey = pnm[1] == '5';
    auto image = std::unique_ptr<QzXMemoryImage>(new QzXMemoryImage);
    image->Create(grey ? kQzPixGray : kQzPixRGB, w, h, nullptr);
    image->PutPixels(pixels.data(), static_cast<size_t>(w) * (grey ? 1 : 3), QzRect(0, 0, w, h),
                     grey ? kQzChanOne : kQzChanThree, 1, 0);
    return image;
}

}  // namespace

// cjpeg makes the file from a generated picture, and djpeg and our reader both decode it. The
// comparison is with djpeg's output and not with the source picture, since JPEG loses detail.
// Exact equality means that our inverse transform, chroma upsampling and colour conversion must
// round just as djpeg's do.
TEST(JpegPeer, DecodeEqualsDjpegPixelForPixel) {
    struct Case {
        const char* name;
        int width, height;
        bool grey;
        const char* options;
    };
    // The sizes matter too: 333 x 101, 17 x 9 and 1 x 1 are not multiples of the 8-pixel block, so
    // partial blocks at the right and bottom edges are decoded and cut.
    const Case cases[] = {
        {"4:4:4", 96, 64, false, "-sample 1x1"},
        {"4:2:2", 96, 64, false, "-sample 2x1"},
        {"4:2:0", 96, 64, false, "-sample 2x2"},
        {"4:4:0", 96, 64, false, "-sample 1x2"},
        {"grey input", 90, 70, true, ""},
        {"colour coded as grey", 64, 64, false, "-grayscale"},
        {"progressive", 120, 80, false, "-progressive"},
        {"restart every row", 100, 60, false, "-restart 1"},
        {"restart every 3 blocks", 100, 60, false, "-restart 3B"},
        {"optimised tables", 64, 48, false, "-optimize"},
        {"arithmetic coding", 64, 48, false, "-arithmetic"},
        {"quality 100", 50, 50, false, "-quality 100"},
        {"quality 5", 50, 50, false, "-quality 5"},
        {"RGB without colour transform", 40, 30, false, "-rgb"},
        {"one pixel", 1, 1, false, ""},
        {"odd size 4:2:0", 333, 101, false, "-sample 2x2"},
        {"odd size progressive grey", 17, 9, true, "-progressive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string pnm = dir.Path("in.pnm"), jpg = dir.Path("a.jpg");
        WriteFile(pnm, NoisyPnm(c.width, c.height, c.grey));
        int status = -1;
        RunTool(std::string("cjpeg ") + c.options + " -outfile '" + jpg + "' '" + pnm + "'",
                &status);
        // ASSERT, because without the file or the reference there is nothing to compare.
        ASSERT_EQ(status, 0) << "cjpeg failed";
        std::string reference = RunTool("djpeg -pnm '" + jpg + "'", &status);
        ASSERT_EQ(status, 0) << "djpeg failed";
        int w, h;
        std::vector<uint8_t> expected = PnmPixels(reference, &w, &h);

        auto doc = DocOn(jpg);
        ASSERT_EQ(doc->Open(nullptr), 0);
        ASSERT_EQ(doc->GetWidth(), w);
        ASSERT_EQ(doc->GetHeight(), h);
        const bool grey = doc->GetPixelMode() == QzDoc::kModeGray;
        // Grey is judged by the coded file, not by the input: the -grayscale case starts from a
        // colour PNM, yet djpeg answers P5 and our document must say grey.
        EXPECT_EQ(grey, reference[1] == '5');
        QzXMemoryImage image;
        ASSERT_EQ(image.Create(grey ? kQzPixGray : kQzPixRGB, w, h, nullptr), 0);
        ASSERT_EQ(doc->ReadImage(&image, nullptr), 0);
        std::vector<uint8_t> got(expected.size());
        image.GetPixels(got.data(), static_cast<size_t>(w) * (grey ? 1 : 3), QzRect(0, 0, w, h),
                        grey ? kQzChanOne : kQzChanThree, 1);
        // The vectors are compared inside EXPECT_TRUE, so a failure prints this short message and
        // not the contents of both.
        EXPECT_TRUE(got == expected) << "pixels differ from djpeg";
    }
}

// Each case sets the writer's options before WriteImage, which is where they take effect. Jpeginfo
// then decodes the whole file, so damaged coded data would show up as well as a wrong header.
TEST(JpegPeer, WrittenFilesPassJpeginfo) {
    struct Case {
        const char* name;
        bool grey;
        bool asTemplate;
        int metadata;
        bool tablesEarly;
        bool onePerTable;
    };
    const Case cases[] = {
        {"colour", false, false, 0, false, false},
        {"grey", true, false, 0, false, false},
        {"with a JFXX thumbnail", false, false, QzXJPEGImageDocFile::kMetaPictureInfo, false,
         false},
        {"tables early", false, false, 0, true, false},
        {"tables early, one DQT per table", false, false, 0, true, true},
        {"template", false, true, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.Path("out.jpg");
        auto image = ImageFromPnm(NoisyPnm(640, 480, c.grey));
        auto doc = DocOn(path, c.asTemplate);
        // With 0 the setter is not called, and the document keeps its default kind of metadata.
        if (c.metadata) doc->SetMetadataKind(c.metadata);
        doc->SetWriteTablesEarly(c.tablesEarly);
        doc->SetOneDqtPerTable(c.onePerTable);
        // A thumbnail is made for the two cases that carry one, the JFXX thumbnail and the
        // template, and it has to exist before the write.
        if (c.metadata || c.asTemplate) {
            ASSERT_EQ(doc->MakeThumbnail(image.get()), 0);
        }
        ASSERT_EQ(doc->WriteImage(image.get(), nullptr), 0);
        int status = -1;
        std::string out = RunTool("jpeginfo -c '" + path + "'", &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find(" OK"), std::string::npos) << out;
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
        int w = 0, h = 0;
        // The scan starts behind the file name, since the temporary path may itself hold digits.
        // Jpeginfo prints the size right after the name.
        size_t at = out.find(path) + path.size();
        EXPECT_EQ(std::sscanf(out.c_str() + at, " %d x %d", &w, &h), 2) << out;
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
    }
}

TEST(JpegPeer, Exiv2SeesThePaddedThumbnailSegment) {
    TempDir dir;
    std::string path = dir.Path("thumb.jpg");
    auto image = ImageFromPnm(NoisyPnm(640, 480, false));
    auto doc = DocOn(path);
    doc->SetMetadataKind(QzXJPEGImageDocFile::kMetaPictureInfo);
    ASSERT_EQ(doc->MakeThumbnail(image.get()), 0);
    ASSERT_EQ(doc->WriteImage(image.get(), nullptr), 0);

    int status = -1;
    // The error output is joined in so that exiv2's complaints show in the failure messages below.
    std::string out = RunTool("exiv2 -pS '" + path + "' 2>&1", &status);
    // Lines read "address | marker | length | data".
    std::vector<std::pair<long, std::string>> segments;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        long address = 0;
        char marker[32] = {};
        // The width 31 leaves room for the NUL in the 32-byte buffer. A heading does not begin
        // with a number, so it yields fewer than two fields and is skipped, while a line starting
        // "20 | 0xffe0" gives the pair 20 and "0xffe0".
        if (std::sscanf(line.c_str(), " %ld | %31s", &address, marker) == 2)
            segments.push_back({address, marker});
    }
    // Guards the fixed indexes 0 to 3 below.
    ASSERT_GE(segments.size(), 4u) << out;
    EXPECT_EQ(segments[0], (std::pair<long, std::string>{0, "0xffd8"}));
    // The start marker takes bytes 0 and 1. The JFIF segment is a 2-byte marker and 16 bytes of
    // length and content, so the next one begins at 2 + 18 = 20.
    EXPECT_EQ(segments[1], (std::pair<long, std::string>{2, "0xffe0"}));   // JFIF
    EXPECT_EQ(segments[2], (std::pair<long, std::string>{20, "0xffe0"}));  // JFXX, padded
    // The JFXX segment with its padding therefore fills 20 up to 4048, that is 4028 bytes with the
    // marker and 4026 in its length field. A change to the padding moves this number.
    EXPECT_EQ(segments[3].first, 4048) << out;
    EXPECT_NE(out.find("JFXX"), std::string::npos) << out;
}
