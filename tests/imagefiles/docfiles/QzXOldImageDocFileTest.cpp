// The strip-based driver with a scripted format: band sizes, the grey palette
// remapping, hook failures and cancelling turned into detail codes, and a
// failed write that leaves the old file alone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/image/QzProgress.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXOldImageDocFile.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/PictureTestSupport.h"

namespace {

// A format whose picture is width x height grey bytes (x + y) with hooks
// that can be made to fail.
class ScriptedStripFormat : public QzXOldImageDocFile
{
public:
    // With one grey byte per pixel a row is 100 bytes, which makes bands of 128 rows.
    int width = 100, height = 300;
    // Any value but 0 is returned from BeginWrite before the descriptor is touched.
    int failBeginWrite = 0;
    // Compared with the first row of each band, so only 0, 128 or 256 has an effect with the
    // default height. No band starts at -1, which means no failure.
    int failReadRowsAt = -1;  // first row of the band that fails
    int readResult = -1;
    // Gets one entry for each call of ReadRows, in reading order. A band that fails is counted
    // too, because its rows are noted before the check.
    std::vector<int> bandRows;
    // Runs last in BeginRead, so it may override what was set there. When empty, the picture has
    // no palette.
    std::function<void(QzXOldImageDescriptor*)> palette;

    QzXDocumentFile* Clone() const override { return new ScriptedStripFormat(*this); }
    int BeginWrite(QzXOldImageDescriptor* d) override {
        if (failBeginWrite) return failBeginWrite;
        d->planeCount = 1;
        d->planes[0] = {8, d->width, d->height, d->bytesPerRow, 1};
        return 0;
    }
    int BeginWritePlane(QzXOldImageDescriptor*) override { return 0; }
    int WriteRows(QzXOldImageDescriptor*) override { return 0; }
    int EndWritePlane(QzXOldImageDescriptor*) override { return 0; }
    int EndWrite(QzXOldImageDescriptor*) override { return 0; }
    int BeginRead(QzXOldImageDescriptor* d) override {
        d->bitsPerPixel = 8;
        d->colourClass = QzXOldImageDescriptor::kClassGray;
        d->width = static_cast<int16_t>(width);
        d->height = static_cast<int16_t>(height);
        d->bytesPerRow = width;
        d->planeCount = 1;
        d->planes[0] = {8, d->width, d->height, width, 1};
        if (palette) palette(d);
        return 0;
    }
    int BeginReadPlane(QzXOldImageDescriptor*) override { return 0; }
    // Fills the band with rows packed at width bytes each, without padding. The value uses the row
    // within the whole picture, firstRow + y, so a band put in the wrong place shows in the
    // pixels.
    int ReadRows(QzXOldImageDescriptor* d) override {
        bandRows.push_back(d->rows);
        if (d->firstRow == failReadRowsAt) return readResult;
        for (int y = 0; y < d->rows; ++y)
            for (int x = 0; x < width; ++x)
                d->pixels[size_t(y) * width + x] = static_cast<uint8_t>(x + d->firstRow + y);
        return 0;
    }
    int EndReadPlane(QzXOldImageDescriptor*) override { return 0; }
    int EndRead(QzXOldImageDescriptor*) override { return 0; }
    // Answers 1 for success, unlike the reading and writing hooks, where 0 means go on. The file
    // is put into the descriptor before BeginRead fills in the rest.
    int ReadHeaderInfo(QzXFile* file, QzXOldImageDescriptor* d) override {
        d->file = file;
        return BeginRead(d) >= 0;
    }
    // 0 says that there is no thumbnail, which ReadThumbnail turns into a failure.
    int ReadThumbnailInfo(QzXFile*, QzXOldImageDescriptor*, std::vector<uint8_t>*) override {
        return 0;
    }
};

// The file object ends with this function while the document lives on, so the tests rely on
// AttachFile not holding on to the pointer.
std::unique_ptr<ScriptedStripFormat> FormatOn(const std::string& path) {
    auto doc = std::make_unique<ScriptedStripFormat>();
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

}  // namespace

// The rows that fit into 131072 bytes are rounded down to a power of two and kept between 1 and
// 128. Rows of 100 bytes would allow 1310 but get 128; for 2000 bytes 65 becomes 64; a row of
// 200000 bytes does not fit at all and still gets a band of 1.
TEST(OldImageDocFile, BandsHoldAbout128KBytesInPowersOfTwo) {
    EXPECT_EQ(QzXOldImageDocFile::RowsPerBand(18000), 4);  // 6000 RGB pixels: 131072 / 18000 = 7
    EXPECT_EQ(QzXOldImageDocFile::RowsPerBand(100), 128);
    EXPECT_EQ(QzXOldImageDocFile::RowsPerBand(1000), 128);  // 131 reaches 128
    EXPECT_EQ(QzXOldImageDocFile::RowsPerBand(2000), 64);
    EXPECT_EQ(QzXOldImageDocFile::RowsPerBand(200000), 1);
}

TEST(OldImageDocFile, ReadsInBandsAndRemapsThroughAGreyPalette) {
    ImageFileTest::TempDir dir;
    // The hooks make up the picture themselves, so the contents of the file do not matter.
    ImageFileTest::WriteFile(dir.Path("p.x"), "x");
    auto doc = FormatOn(dir.Path("p.x"));
    PictureTest::Picture p = PictureTest::ReadPicture(doc.get());
    ASSERT_EQ(p.result, 0);
    // 128 + 128 + 44 are the 300 rows; the last band holds only what is left.
    EXPECT_EQ(doc->bandRows, (std::vector<int>{128, 128, 44}));
    EXPECT_EQ(p.raw[size_t(299) * 100 + 99], static_cast<uint8_t>(99 + 299));

    // Entry j holds 255 - j: every byte b is read as 255 - b.
    auto inverted = FormatOn(dir.Path("p.x"));
    inverted->palette = [](QzXOldImageDescriptor* d) {
        d->paletteCount = 256;
        for (int j = 0; j < 256; ++j)
            d->palette[j][0] = d->palette[j][1] = d->palette[j][2] = static_cast<uint8_t>(255 - j);
    };
    p = PictureTest::ReadPicture(inverted.get());
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.raw[5], static_cast<uint8_t>(255 - 5));
    // Row 200 lies in the second band, so the palette must be applied beyond the first. The byte
    // there is 7 + 200 = 207 and is read as 48.
    EXPECT_EQ(p.raw[size_t(200) * 100 + 7], static_cast<uint8_t>(255 - ((7 + 200) & 0xFF)));
}

TEST(OldImageDocFile, HookFailuresBecomeDetailCodes) {
    ImageFileTest::TempDir dir;
    ImageFileTest::WriteFile(dir.Path("p.x"), "x");
    struct Case {
        int result;
        int folded, detail;
    } cases[] = {
        {QzXOldImageDocFile::kHookCancelled, 1, QzDoc::kCancelled},
        {-1, 7, QzDoc::kBadData},
    };
    for (const Case& c : cases) {
        auto doc = FormatOn(dir.Path("p.x"));
        // The second band fails, after the first has been read without trouble.
        doc->failReadRowsAt = 128;
        doc->readResult = c.result;
        // The caller gets a coarse result, 1 for cancelled and 7 for a failure, and the cause is
        // kept in the document as the detail code.
        EXPECT_EQ(PictureTest::ReadPicture(doc.get()).result, c.folded);
        EXPECT_EQ(doc->GetErrorDetail(), c.detail);
    }
    // No thumbnail in the format: detail 4.
    auto doc = FormatOn(dir.Path("p.x"));
    EXPECT_EQ(doc->ReadThumbnail(), 7);
    EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kBadData);
}

TEST(OldImageDocFile, AFailedBeginWriteKeepsTheOldFile) {
    ImageFileTest::TempDir dir;
    const std::string path = dir.Path("old.x");
    ImageFileTest::WriteFile(path, "old contents");
    auto source =
        PictureTest::MakeImage(QzDoc::kModeGray, 10, 10, [](size_t i, int) { return uint8_t(i); });
    auto doc = FormatOn(path);
    doc->failBeginWrite = -7;
    doc->TakeImageInfo(source.get());
    // The 7 is the general failure result and not the hook's -7 with its sign turned: a reading
    // hook that answers -1 ends in 7 as well.
    EXPECT_EQ(doc->WriteImage(source.get(), nullptr), 7);
    EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kBadData);
    // The failure has to leave the target untouched and no temporary file beside it.
    EXPECT_EQ(ImageFileTest::ReadFile(path), "old contents");
    EXPECT_EQ(ImageFileTest::TempFilesIn(dir.path()), 0);
}
