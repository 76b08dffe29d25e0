// Our TIFF reader and writer against libtiff and other tools. Files made at
// test time by Pillow, ImageMagick, tiffcp and tiffset (every compression,
// byte order, strip layout, fill order and pixel layout we read) decode in
// the file layer to exactly libtiff's own strip decode, and as pictures to
// libtiff's RGBA rendering; what the document file refuses, it refuses with
// detail 4. Files we write pass tiffinfo and read back the same in Pillow.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/image/QzPalette.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/tiff/QzTiffFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/PictureTestSupport.h"

namespace {

// Only standard output is captured, so callers add 2>&1 when they want a tool's messages too.
// status receives what pclose answers, a wait status and not the bare exit code: exit code 1
// arrives as 256 on Linux, so callers compare it with 0 only.
std::string RunTiffTool(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // The pipe is read to its end first; closing it sooner could stop a tool that is still writing
    // and turn a good run into a failed status.
    int rc = ::pclose(pipe);
    if (status) *status = rc;
    return out;
}

// Pillow lives with the system's Python.
const char kPython[] = "/usr/bin/python3";

// The fixed seed gives the same pixels on each run. The odd width leaves padding in packed rows:
// 53 one-bit pixels take 7 bytes with 3 bits over, and 53 four-bit pixels take 27 bytes with half
// a byte over.
const char kMakeBases[] = R"(
import random, sys
from PIL import Image
random.seed(5)
d = sys.argv[1]
w, h = 53, 41
im = Image.new('RGB', (w, h))
im.putdata([((x * 7 + y * 3) % 256, (x * y) % 256, random.randrange(256) if x % 5 else 250)
            for y in range(h) for x in range(w)])
im.save(d + '/rgb.tif')
im.convert('L').save(d + '/grey.tif')
im.convert('1').save(d + '/bilevel.tif')
im.convert('1').save(d + '/ccitt.tif', compression='tiff_ccitt')
im.quantize(200).save(d + '/pal8.tif')
rgba = im.convert('RGBA')
rgba.putalpha(Image.new('L', (w, h), 77))
rgba.save(d + '/rgba.tif')
)";

// raw keeps the file's own sample layout, row padding included, while rgb is three bytes a pixel
// whatever the file holds. When ok is false, raw may hold the strips read before the failure.
struct LibtiffRows {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> raw;  // decoded strips, rows one after another
    std::vector<uint8_t> rgb;  // libtiff's RGBA rendering without alpha, top row first
    int compression = 1;
    int samples = 1;
};

LibtiffRows DecodeWithLibtiff(const std::string& path) {
    LibtiffRows out;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return out;
    uint32_t w = 0, h = 0;
    uint16_t compression = 1, samples = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The defaulted getter fills in the TIFF default where the tag is absent.
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.compression = compression;
    out.samples = samples;
    const tmsize_t stripSize = TIFFStripSize(tif);
    std::vector<uint8_t> strip(static_cast<size_t>(stripSize));
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        tmsize_t n = TIFFReadEncodedStrip(tif, s, strip.data(), stripSize);
        if (n < 0) {
            TIFFClose(tif);
            return out;
        }
        // Only the n bytes really decoded are kept, since the last strip may be short. For the RGB
        // base in strips of 7 rows, a row is 159 bytes: five strips of 1113 and one of 954 make
        // 6519, which is 41 rows.
        out.raw.insert(out.raw.end(), strip.begin(), strip.begin() + n);
    }
    std::vector<uint32_t> rgba(size_t(w) * h);
    // The orientation is asked for because libtiff's plain RGBA call puts the bottom row first. If
    // the rendering fails, rgb stays empty while ok still becomes true, because raw is complete by
    // then.
    if (TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
        for (uint32_t p : rgba) {
            out.rgb.push_back(static_cast<uint8_t>(TIFFGetR(p)));
            out.rgb.push_back(static_cast<uint8_t>(TIFFGetG(p)));
            out.rgb.push_back(static_cast<uint8_t>(TIFFGetB(p)));
        }
    }
    TIFFClose(tif);
    out.ok = true;
    return out;
}

// Nothing is read here and AttachFile's answer is not looked at, so path may name a file that does
// not exist yet; the writing test relies on that.
std::unique_ptr<QzXTiffImageDocFile> DocAt(const std::string& path) {
    std::unique_ptr<QzXTiffImageDocFile> doc(
        static_cast<QzXTiffImageDocFile*>(QzXTiffImageDocFile::CreateQzXTiffImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

// A 1-bit palette picture of two full colours, written by libtiff itself
// (the other tools write two-colour pictures as bilevel).
void WriteTwoColourPalette(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    // A fatal assertion needs a function returning void and leaves only that function. MakeMatrix
    // goes on after a failure here, and itself returns a value, so it can use only the EXPECT
    // forms.
    ASSERT_NE(tif, nullptr);
    const uint32_t w = 29, h = 13;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Colour map entries are 16 bits wide. 0x8000 becomes 128 when its high byte is taken but 127
    // when scaled by 255/65535 and cut down, so comparing pictures also checks how entries are
    // narrowed.
    uint16_t red[2] = {65535, 0x1234}, green[2] = {0x8000, 0}, blue[2] = {0, 65535};
    TIFFSetField(tif, TIFFTAG_COLORMAP, red, green, blue);
    std::vector<uint8_t> row((w + 7) / 8);
    for (uint32_t y = 0; y < h; ++y) {
        // Row 0 is 5A 5B 58 59. A row of 29 pixels fills 4 bytes with 3 bits over, and those
        // padding bits are not cleared, so the raw comparison covers them as well.
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(0x5A ^ (y * 37 + i));
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

// The files of the matrix: every base in every compression, byte order and
// strip layout tiffcp makes, plus the layouts only other tools make.
std::vector<std::string> MakeMatrix(const std::string& dir) {
    std::vector<std::string> files;
    int status = 0;
    ImageFileTest::WriteFile(dir + "/bases.py", kMakeBases);
    RunTiffTool(std::string(kPython) + " " + dir + "/bases.py " + dir + " 2>&1", &status);
    EXPECT_EQ(status, 0) << "Pillow could not make the pictures";
    // The status is not checked here: if a conversion fails, its base is missing and the tiffcp
    // runs below report it.
    RunTiffTool("convert " + dir + "/rgb.tif -colors 16 -type Palette -depth 4 " + dir +
                "/pal4.tif 2>&1 && convert " + dir + "/grey.tif -depth 4 -type Grayscale " + dir +
                "/grey4.tif 2>&1");
    // WhiteIsZero: the same bytes, read the other way round.
    RunTiffTool("cp " + dir + "/grey.tif " + dir + "/wiz8.tif && tiffset -s 262 0 " + dir +
                "/wiz8.tif && cp " + dir + "/bilevel.tif " + dir +
                "/wiz1.tif && tiffset -s 262 0 " + dir + "/wiz1.tif");
    WriteTwoColourPalette(dir + "/pal1.tif");
    // This one goes into the list as Pillow wrote it; it is not a base, so tiffcp never recodes
    // it.
    files.push_back(dir + "/ccitt.tif");
    const char* bases[] = {"rgb",  "grey",  "bilevel", "pal8", "pal4",
                           "pal1", "grey4", "rgba",    "wiz8", "wiz1"};
    for (const char* base : bases) {
        // lzw:2 is LZW with the horizontal predictor, which works on differences between whole
        // samples; libtiff does not take it for 1-bit or 4-bit ones, so those bases must skip it.
        const bool eightBit = std::string(base) == "rgb" || std::string(base) == "grey" ||
                              std::string(base) == "pal8" || std::string(base) == "rgba";
        for (const char* compression : {"none", "packbits", "lzw", "lzw:2"}) {
            if (std::string(compression) == "lzw:2" && !eightBit) continue;
            // -L writes little-endian and -B big-endian. Seven rows a strip cuts 41 rows into five
            // full strips and one of 6, while 1000 exceeds every base's height and gives a single
            // strip.
            for (const char* order : {"-L", "-B"})
                for (const char* rows : {"7", "1000"}) {
                    std::string name =
                        dir + "/" + base + "-" + compression + order + "-" + rows + ".tif";
                    // rgb-lzw:2-L-7.tif becomes rgb-lzw_2-L-7.tif. The whole path is rewritten, so
                    // the directory's own name must hold no colon.
                    for (char& c : name)
                        if (c == ':') c = '_';
                    RunTiffTool(std::string("tiffcp -c ") + compression + " " + order + " -r " +
                                    rows + " " + dir + "/" + base + ".tif " + name + " 2>&1",
                                &status);
                    EXPECT_EQ(status, 0) << name;
                    files.push_back(name);
                }
        }
        // FillOrder 2, in coded strips and in plain ones.
        for (const char* compression : {"packbits", "none"}) {
            // No status is checked for these files; one that was not made fails later, when
            // libtiff cannot open it.
            const std::string reversed = dir + "/" + base + "-fill2-" + compression + ".tif";
            RunTiffTool(std::string("tiffcp -f lsb2msb -c ") + compression + " -r 5 " + dir + "/" +
                        base + ".tif " + reversed + " 2>&1");
            files.push_back(reversed);
        }
    }
    return files;
}

}  // namespace

TEST(TiffPeer, MatrixDecodesAsLibtiffDecodes) {
    ImageFileTest::TempDir dir;
    std::vector<std::string> files = MakeMatrix(dir.path());
    // A full matrix has 157 files: 1 CCITT, 10 bases times 12 layouts, 16 with the predictor and
    // 20 with reversed fill order.
    ASSERT_GT(files.size(), 100u);
    int pictures = 0, refused = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        LibtiffRows expected = DecodeWithLibtiff(path);
        ASSERT_TRUE(expected.ok);

        // The file layer: exactly libtiff's decoded strips.
        QzXDiskFile file(path.c_str());
        ASSERT_TRUE(file.Open(QzFile::kModeRead));
        QzTiff::QzTiffFile t(&file);
        std::vector<uint8_t> rows(expected.raw.size() + 1);
        ASSERT_EQ(t.ReadRows(0, 0, expected.height, rows.data(), rows.size(), 1), expected.height)
            << t.LastError();
        // The buffer was one byte longer than libtiff's decode; without this cut the vectors would
        // differ by size alone.
        rows.resize(expected.raw.size());
        EXPECT_TRUE(rows == expected.raw);
        file.Close(0);

        // The document file: LZW main pictures are refused; everything else
        // renders as libtiff renders it (RGBA: as its colour samples).
        auto doc = DocAt(path);
        PictureTest::Picture p = PictureTest::ReadPicture(doc.get());
        // LZW files have already passed the file layer check above; the refusal belongs to the
        // document file alone. The text must name the compression, as result 7 and kBadData also
        // stand for other refusals.
        if (expected.compression == COMPRESSION_LZW) {
            EXPECT_EQ(p.result, 7);
            EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kBadData);
            EXPECT_NE(doc->GetRefusalText().find("compression 5"), std::string::npos);
            ++refused;
            continue;
        }
        ASSERT_EQ(p.result, 0) << doc->GetRefusalText();
        ++pictures;
        // libtiff's rendering multiplies unassociated alpha into the colours: 250 under alpha 77
        // would come out near 75. The expected picture is therefore built from the raw samples,
        // keeping three bytes of every four.
        if (expected.samples == 4) {
            std::vector<uint8_t> colour;
            for (size_t i = 0; i < expected.raw.size(); i += 4)
                colour.insert(colour.end(), expected.raw.begin() + i, expected.raw.begin() + i + 3);
            EXPECT_TRUE(p.Rgb() == colour);
        } else {
            EXPECT_TRUE(p.Rgb() == expected.rgb);
        }
    }
    // Of the 157 files, 56 are LZW and 101 are not. These floors keep the test from passing when
    // nearly all files take one branch.
    EXPECT_GT(pictures, 40);
    EXPECT_GT(refused, 40);
}

// CMYK has four 8-bit samples a pixel, just like the RGBA base that is read, so the sample count
// cannot tell them apart. The text is searched because the codes match those of the LZW refusal.
TEST(TiffPeer, RefusesCmykWithItsReason) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("cmyk.tif");
    int status = 0;
    RunTiffTool("convert -size 8x8 gradient:red-blue -colorspace CMYK -depth 8 " + path + " 2>&1",
                &status);
    ASSERT_EQ(status, 0);
    auto doc = DocAt(path);
    EXPECT_EQ(PictureTest::ReadPicture(doc.get()).result, 7);
    EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kBadData);
    EXPECT_NE(doc->GetRefusalText().find("CMYK"), std::string::npos);
}

TEST(TiffPeer, WrittenFilesPassTiffinfoAndReadBackInPillow) {
    ImageFileTest::TempDir dir;
    QzPalette palette(256);
    // Red wraps modulo 256, so entry 100 is (44, 100, 155). Green equals the index, which keeps
    // all entries distinct and makes a wrong index visible.
    for (int i = 0; i < 256; ++i)
        palette.SetColor(i, static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i),
                         static_cast<uint8_t>(255 - i));
    struct Case {
        const char* name;
        int mode, width, height;
    } cases[] = {
        {"rgb", QzDoc::kModeRgb, 1000, 100},  // 100 rows of 3000 bytes
        {"grey", QzDoc::kModeGray, 77, 51},
        {"indexed", QzDoc::kModeIndexed, 33, 70},
        {"bilevel", QzDoc::kModeBilevel, 45, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = PictureTest::MakeImage(
            c.mode, c.width, c.height, [](size_t i, int y) { return uint8_t(i * 5 + y * 11); },
            c.mode == QzDoc::kModeIndexed ? &palette : nullptr, 200);
        const std::string path = dir.Path(std::string(c.name) + ".tif");
        auto doc = DocAt(path);
        doc->TakeImageInfo(source.get());
        ASSERT_EQ(doc->WriteImage(source.get(), nullptr), 0);

        int status = 0;
        // -D makes tiffinfo decode the image data as well as list the tags. Warnings need not
        // change the exit status, so the captured text is searched too.
        std::string info = RunTiffTool("tiffinfo -D " + path + " 2>&1", &status);
        EXPECT_EQ(status, 0) << info;
        EXPECT_EQ(info.find("Error"), std::string::npos) << info;
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;

        // Pillow's RGB pixels, as hex, against our picture's.
        std::string hex = RunTiffTool(std::string(kPython) +
                                          " -c \"import sys; from PIL import Image; "
                                          "sys.stdout.write(Image.open('" +
                                          path + "').convert('RGB').tobytes().hex())\"",
                                      &status);
        ASSERT_EQ(status, 0);
        PictureTest::Picture ours;
        ours.mode = c.mode;
        ours.width = c.width;
        ours.height = c.height;
        ours.raw = PictureTest::RawOf(source.get());
        for (int i = 0; i < 256; ++i)
            ours.palette.push_back(
                {palette.Entry(i).red, palette.Entry(i).green, palette.Entry(i).blue});
        std::string expectedHex;
        // Two digits and the closing zero. %02x gives lower case with a leading zero, as Python's
        // hex() does.
        char two[3];
        for (uint8_t b : ours.Rgb()) {
            std::snprintf(two, sizeof two, "%02x", b);
            expectedHex += two;
        }
        EXPECT_TRUE(hex == expectedHex);

        // libtiff sees the strip layout: about 32 KB a strip.
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint32_t rowsPerStrip = 0;
        TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        const uint32_t rowBytes = static_cast<uint32_t>(PictureTest::RowBytes(c.mode, c.width));
        // The RGB case has 32768 / 3000 = 10 rows a strip, so 100 rows make 10 strips. The grey
        // case would fit 425 rows of 77 bytes, so its height of 51 is the limit.
        EXPECT_EQ(rowsPerStrip, std::min<uint32_t>(32768 / rowBytes, c.height));
        if (std::string(c.name) == "rgb") {
            EXPECT_EQ(rowsPerStrip, 10u);
            EXPECT_EQ(TIFFNumberOfStrips(tif), 10u);
        }
        TIFFClose(tif);
    }
}
