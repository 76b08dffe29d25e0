// Our PICT reader and writer against ImageMagick and netpbm's ppmtopict
// (Debian's netpbm has no picttoppm): pictures of every kind we write read
// the same in ImageMagick, and pictures both tools write read the same in
// ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/image/QzPalette.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/pict/QzXPictImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/PictureTestSupport.h"
#include "tests/imagefiles/pict/PictTestSupport.h"

namespace {

// Collects the command's standard output as raw bytes. The exit status is not looked at: a tool
// that fails, or a pipe that does not open, gives empty or short output, which then differs from
// the expected pixels.
std::string RunPictTool(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The PICT: prefix names the format outright, and rgb:- sends bare pixels without a header, three
// bytes each even for grey or bilevel pictures, so the result compares directly with a w * h * 3
// buffer.
std::vector<uint8_t> PictMagickRgb(const std::string& path) {
    std::string raw = RunPictTool("convert PICT:" + path + " -depth 8 rgb:- 2>/dev/null");
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

// Binary PPM: a text header with maximum value 255, then the samples as they are. rgb must hold w
// * h * 3 bytes.
void WritePictPpm(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    ImageFileTest::WriteFile(path, "P6\n" + std::to_string(w) + " " + std::to_string(h) +
                                       "\n255\n" + std::string(rgb.begin(), rgb.end()));
}

// Returns void because ASSERT_EQ needs it. A failed assertion leaves only this helper; the calling
// test goes on.
void WritePictDoc(QzXImage* source, const std::string& path) {
    auto doc = PictTest::NewPictDoc();
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    doc->TakeImageInfo(source);
    ASSERT_EQ(doc->WriteImage(source, nullptr), 0) << doc->GetRefusalText();
}

}  // namespace

TEST(PictPeer, PicturesWeWriteReadTheSameInNetpbmAndImageMagick) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("ours.pct");
    std::unique_ptr<QzPalette> palette(new QzPalette(256));
    // Red wraps past 255 (entry 100 gets 300 - 256 = 44), but green equals the index, so no two
    // entries share a colour.
    for (int i = 0; i < 256; ++i)
        palette->SetColor(i, static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i), 200);
    struct Case {
        int mode, width, height;
    };
    // Widths need not fill whole bytes: 301 bilevel pixels take 37 bytes and 5 bits.
    const Case cases[] = {{QzDoc::kModeRgb, 45, 29},    {QzDoc::kModeRgb, 700, 3},
                          {QzDoc::kModeGray, 45, 29},   {QzDoc::kModeIndexed, 33, 8},
                          {QzDoc::kModeBilevel, 80, 9}, {QzDoc::kModeBilevel, 301, 4}};
    for (const Case& c : cases) {
        auto source = PictureTest::MakeImage(
            c.mode, c.width, c.height,
            [](size_t i, int y) {
                // Nine of every 24 indices share one value per row and give runs; the others step
                // by 53 and give literals. Both wrap: in row 7 the run value is 280 - 256 = 24.
                return i % 24 < 9 ? static_cast<uint8_t>(y * 40) : static_cast<uint8_t>(i * 53 + y);
            },
            c.mode == QzDoc::kModeIndexed ? palette.get() : nullptr);
        WritePictDoc(source.get(), path);
        auto back = PictTest::PictDocAt(path);
        PictureTest::Picture ours = PictureTest::ReadPicture(back.get());
        ASSERT_EQ(ours.result, 0) << back->GetRefusalText();
        // The expected pixels come from our reader, not from the source, so the check is that two
        // readers agree on one file.
        const std::vector<uint8_t> want = ours.Rgb();
        EXPECT_EQ(PictMagickRgb(path), want) << c.mode << " " << c.width;
    }

    // 16-bit RGB and 4-bit grey, which only the format's hooks write.
    std::vector<uint8_t> rgb;
    // 41 is odd and there are 345 samples, so every byte value, and with it every five-bit level,
    // occurs.
    for (int i = 0; i < 23 * 5 * 3; ++i) rgb.push_back(static_cast<uint8_t>(i * 41 + 7));
    ASSERT_EQ(PictTest::WriteThroughHooks(path, QzXOldImageDescriptor::kClassKeep, 23, 5, rgb), 0);
    // ImageMagick widens five bits as c << 3 where we repeat the top bits
    // (c << 3 | c >> 2): the same five bits either way.
    std::vector<uint8_t> want;
    for (uint8_t v : rgb) want.push_back(static_cast<uint8_t>(v & 0xF8));
    EXPECT_EQ(PictMagickRgb(path), want) << "16-bit";
    auto back = PictTest::PictDocAt(path);
    PictureTest::Picture ours = PictureTest::ReadPicture(back.get());
    ASSERT_EQ(ours.result, 0);
    // Rebuilds our widening from ImageMagick's: sample 0x5B is kept as 0x58, and 0x58 | 0x58 >> 5
    // gives 0x5A.
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(ours.raw[i], want[i] | want[i] >> 5) << i;

    std::vector<uint8_t> levels;
    // 7 and 16 share no factor, so any 16 neighbouring pixels hold all 16 levels. A row of 19 ends
    // in half a byte.
    for (int i = 0; i < 19 * 4; ++i) levels.push_back(static_cast<uint8_t>(i * 7 % 16));
    ASSERT_EQ(PictTest::WriteThroughHooks(path, QzXOldImageDescriptor::kClassGray4, 19, 4, levels),
              0);
    want.clear();
    // Times 17 repeats the four bits: level 9 becomes 0x99 and 15 becomes 255.
    for (uint8_t v : levels) want.insert(want.end(), 3, static_cast<uint8_t>(v * 17));
    EXPECT_EQ(PictMagickRgb(path), want) << "4-bit grey";
}

TEST(PictPeer, PicturesTheToolsWriteReadTheSameInOurs) {
    ImageFileTest::TempDir dir;
    // At most 256 colours, so ppmtopict takes the picture as it is.
    const int w = 61, h = 17;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // k is at most 60 / 4 + 16 * 3 = 63, so there are no more than 64 colours, in runs of
            // up to four pixels.
            const int k = (x / 4 + y * 3) % 200;
            rgb.push_back(static_cast<uint8_t>(k));
            rgb.push_back(static_cast<uint8_t>(255 - k));
            rgb.push_back(static_cast<uint8_t>(k * 5));
        }
    const std::string ppm = dir.Path("in.ppm");
    WritePictPpm(ppm, w, h, rgb);
    struct Tool {
        const char* name;
        std::string command;
    };
    const std::string pict = dir.Path("tool.pct");
    const Tool tools[] = {
        {"ppmtopict", "ppmtopict " + ppm + " > " + pict + " 2>/dev/null"},
        {"convert", "convert " + ppm + " PICT:" + pict},
        {"convert, 8 colours", "convert " + ppm + " -colors 8 -type Palette PICT:" + pict},
    };
    // The tools share one output path, so each file must be read before the next command replaces
    // it.
    for (const Tool& t : tools) {
        // A tool that is not installed gives a non-zero status and fails the test here.
        ASSERT_EQ(std::system(t.command.c_str()), 0) << t.name;
        auto doc = PictTest::PictDocAt(pict);
        PictureTest::Picture p = PictureTest::ReadPicture(doc.get());
        ASSERT_EQ(p.result, 0) << t.name << ": " << doc->GetRefusalText();
        EXPECT_EQ(p.width, w);
        EXPECT_EQ(p.height, h);
        // The name selects the check, so it must match the table above. Reduced to 8 colours, the
        // picture no longer equals rgb, and ImageMagick's own reading serves as reference.
        if (std::string(t.name) == "convert, 8 colours") {
            // Table colours are 16-bit: we keep the high byte, ImageMagick
            // rounds, so a component may differ by one.
            const std::vector<uint8_t> got = p.Rgb(), magick = PictMagickRgb(pict);
            // Sizes must agree before the loop indexes both buffers.
            ASSERT_EQ(got.size(), magick.size());
            // For example, 0x12FF is 18 by its high byte but 19 when rounded.
            for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], magick[i], 1) << i;
        } else
            EXPECT_EQ(p.Rgb(), rgb) << t.name;
    }
}
