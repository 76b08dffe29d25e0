// Our BMP reader and writer against Pillow and ImageMagick: bitmaps they
// write (1, 4, 8, 24 and 32 bits, 40-byte and V4/V5 headers) read as the
// tools read them, and bitmaps we write read back the same in both tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/image/QzPalette.h"
#include "imagefiles/bmp/QzXBMPImageDocFile.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/PictureTestSupport.h"

namespace {

// Runs a shell command and collects its standard output as raw bytes, zeros included. Reading to
// the end before pclose keeps a tool with much output from blocking on a full pipe.
std::string RunBmpTool(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // This is the wait status, not the bare exit code; 0 means that the command ended normally and
    // reported success.
    int rc = ::pclose(pipe);
    if (status) *status = rc;
    return out;
}

// RGB bytes of a picture file as Pillow and as ImageMagick read it.
std::vector<uint8_t> PillowRgb(const std::string& path) {
    // Converting to RGB expands palettes, greys and bilevel pixels, which gives the same three
    // bytes a pixel as Picture::Rgb. The path sits inside single quotes in the Python text and
    // must contain no quotes itself.
    std::string raw = RunBmpTool(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "sys.stdout.buffer.write(Image.open('" +
        path + "').convert('RGB').tobytes())\"");
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

std::vector<uint8_t> MagickRgb(const std::string& path) {
    // Alpha is switched off, so the stored colours come out unblended. Errors are hidden, but a
    // failed conversion gives no matching pixels and the comparison fails.
    std::string raw = RunBmpTool("convert " + path + " -alpha off -depth 8 rgb:- 2>/dev/null");
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

// Serves both directions: the file at path may already exist for reading or be created later by
// WriteImage.
std::unique_ptr<QzXBMPImageDocFile> BmpDocAt(const std::string& path) {
    std::unique_ptr<QzXBMPImageDocFile> doc(
        static_cast<QzXBMPImageDocFile*>(QzXBMPImageDocFile::CreateQzXBMPImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

// The fixed seed makes the random blue values repeatable. A width of 45 forces row padding at each
// depth written here except 32 bits: 135 bytes become 136 at 24 bits, 45 become 48 at 8 bits and 6
// become 8 at 1 bit. The 32-bit picture carries a constant alpha of 99, which must not alter the
// colours read.
const char kMakeBitmaps[] = R"(
import random, sys
from PIL import Image
random.seed(9)
d = sys.argv[1]
w, h = 45, 29
im = Image.new('RGB', (w, h))
im.putdata([((x * 9 + y) % 256, (x * y * 3) % 256, random.randrange(256)) for y in range(h) for x in range(w)])
im.save(d + '/source.png')
im.save(d + '/pil24.bmp')
rgba = im.convert('RGBA')
rgba.putalpha(Image.new('L', (w, h), 99))
rgba.save(d + '/pil32.bmp')
im.convert('1').save(d + '/pil1.bmp')
im.quantize(100).save(d + '/pil8.bmp')
im.convert('L').save(d + '/pilgrey.bmp')
)";

}  // namespace

TEST(BmpPeer, ReadsBitmapsAsPillowAndImageMagickDo) {
    ImageFileTest::TempDir dir;
    int status = 0;
    ImageFileTest::WriteFile(dir.Path("make.py"), kMakeBitmaps);
    // Has to run before the conversions below, because they all start from the source.png it
    // writes.
    RunBmpTool("/usr/bin/python3 " + dir.Path("make.py") + " " + dir.path() + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    const std::string src = dir.Path("source.png");
    // ImageMagick writes V4 and V5 headers; its 8-bit default is run-length
    // coded, so that one is asked for uncompressed.
    RunBmpTool("convert " + src + " " + dir.Path("im24.bmp") + " && convert " + src +
                   " -colors 16 " + dir.Path("im4.bmp") + " && convert " + src +
                   " -colors 200 -compress none " + dir.Path("im8.bmp") + " && convert " + src +
                   " -monochrome " + dir.Path("im1.bmp") + " && convert " + src +
                   " -alpha set -channel A -evaluate set 50% " + dir.Path("im32.bmp") +
                   " && convert " + src + " -colors 200 " + dir.Path("imrle.bmp"),
               &status);
    // The commands are joined with &&, so the first failure stops the chain and shows in this one
    // status.
    ASSERT_EQ(status, 0);
    struct Case {
        const char* name;
        int bits;
    } cases[] = {{"pil24", 24}, {"pil32", 32}, {"pil1", 1}, {"pil8", 8}, {"pilgrey", 8},
                 {"im24", 24},  {"im4", 4},    {"im8", 8},  {"im1", 1},  {"im32", 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(std::string(c.name) + ".bmp");
        auto doc = BmpDocAt(path);
        PictureTest::Picture p = PictureTest::ReadPicture(doc.get());
        ASSERT_EQ(p.result, 0) << doc->GetRefusalText();
        EXPECT_EQ(doc->GetBitsPerPixel(), c.bits);
        std::vector<uint8_t> ours = p.Rgb();
        // Each side holds 45 x 29 x 3 = 3915 bytes. A tool that printed nothing gives an empty
        // vector, which cannot match.
        EXPECT_TRUE(ours == PillowRgb(path));
        EXPECT_TRUE(ours == MagickRgb(path));
    }
    // The same kind of picture, left run-length coded, must be refused rather than read as plain
    // rows.
    auto rle = BmpDocAt(dir.Path("imrle.bmp"));
    EXPECT_EQ(PictureTest::ReadPicture(rle.get()).result, 7);
    EXPECT_EQ(rle->GetErrorDetail(), QzDoc::kBadData);
}

// At 51 pixels wide each depth needs padding: 153 bytes become 156 for RGB, 51 become 52 at 8
// bits, 26 become 28 at 4 bits and 7 become 8 for bilevel.
TEST(BmpPeer, WrittenBitmapsReadBackInPillowAndImageMagick) {
    ImageFileTest::TempDir dir;
    QzPalette sixteen(16), many(256);
    for (int i = 0; i < 16; ++i)
        sixteen.SetColor(i, uint8_t(i * 17), uint8_t(90 + i), uint8_t(255 - i * 9));
    for (int i = 0; i < 256; ++i) many.SetColor(i, uint8_t(i), uint8_t(i * 5), uint8_t(i ^ 0x55));
    struct Case {
        const char* name;
        int mode;
        const QzPalette* palette;
        int modulo;
    } cases[] = {{"rgb", QzDoc::kModeRgb, nullptr, 0},
                 {"grey", QzDoc::kModeGray, nullptr, 0},
                 {"indexed4", QzDoc::kModeIndexed, &sixteen, 16},
                 {"indexed8", QzDoc::kModeIndexed, &many, 0},
                 {"bilevel", QzDoc::kModeBilevel, nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = PictureTest::MakeImage(
            c.mode, 51, 33,
            [&](size_t i, int y) {
                uint8_t v = uint8_t(i * 7 + y * 3);
                // Only the 16-colour case needs the limit; with 256 colours each byte value is a
                // valid index.
                return c.modulo ? uint8_t(v % c.modulo) : v;
            },
            c.palette, 300);
        const std::string path = dir.Path(std::string(c.name) + ".bmp");
        auto doc = BmpDocAt(path);
        doc->TakeImageInfo(source.get());
        ASSERT_EQ(doc->WriteImage(source.get(), nullptr), 0);
        // Filled from the source picture and not by our own reader, so a mistake shared by reader
        // and writer cannot cancel out. Rgb also looks only at the 51 real pixels of a bilevel
        // row, not at its 5 spare bits.
        PictureTest::Picture ours;
        ours.mode = c.mode;
        ours.width = 51;
        ours.height = 33;
        ours.raw = PictureTest::RawOf(source.get());
        // Rgb looks indexed pixels up with a checked access, which would throw if the palette were
        // left empty.
        if (c.palette)
            for (int i = 0; i < c.palette->GetCount(); ++i)
                ours.palette.push_back(
                    {c.palette->Entry(i).red, c.palette->Entry(i).green, c.palette->Entry(i).blue});
        EXPECT_TRUE(ours.Rgb() == PillowRgb(path));
        EXPECT_TRUE(ours.Rgb() == MagickRgb(path));
        // 300 dpi as ImageMagick reads it back.
        std::string density =
            RunBmpTool("identify -units PixelsPerInch -format '%x' " + path + " 2>/dev/null");
        // Only the first three characters count; decimals or a unit after them are ignored.
        EXPECT_EQ(density.substr(0, 3), "300") << density;
    }
}
