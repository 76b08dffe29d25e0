// Document files of still pictures, independent of the format: error codes,
// thumbnail geometry, the reduced picture, clones, the sound companion and
// drawing of the thumbnail.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/image/QzPalette.h"
#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzDocFileDrawTarget.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"

using namespace ImageFileTest;

namespace {

// A format whose "file" is a picture held in memory: the header comes from
// the picture, ReadImage writes its rows in its own pixel type.
class PictureDocFile : public QzXImageDocFile
{
public:
    // The picture is borrowed: the document never deletes it, a clone points to the same one, and
    // it must outlive them both. Without a picture, reading the header fails, which the tests use
    // as a broken file.
    explicit PictureDocFile(QzXImage* picture = nullptr) : m_picture(picture) {}
    QzXDocumentFile* Clone() const override { return new PictureDocFile(*this); }
    // Counted before the check, so failed reads show in headerReads as well.
    int ReadHeader(QzProgress*) override {
        ++headerReads;
        if (!m_picture) return SetError(QzDoc::kCannotOpen);
        SetHeader(m_picture->GetWidth(), m_picture->GetHeight(), m_picture->GetPixelType(), 96, 96);
        // The document takes over the palette it is given, so it gets a copy; handing over the
        // picture's own would leave two owners for one palette.
        if (m_picture->GetPalette()) SetPaletteOwned(new QzPalette(*m_picture->GetPalette()));
        return SetError(0);
    }
    // Needs a picture and does not check for one: a document without it already fails at the
    // header, so loading stops before this step. The whole picture goes through one buffer, with
    // the same row length for reading and writing. The failures carry different codes, 12 for
    // reading the source and 11 for writing the target, which GetErrorDetail keeps apart although
    // SetError returns kFailed for both.
    int ReadImage(QzXImage* target, QzProgress*) override {
        const int w = m_picture->GetWidth(), h = m_picture->GetHeight();
        const size_t rowBytes = m_picture->RowLength(w, 0);
        std::vector<uint8_t> rows(rowBytes * h);
        // Rectangles hold 16-bit coordinates, so a side may be at most 32767; the largest picture
        // here has 4000.
        QzRect all(0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h));
        if (m_picture->GetPixels(rows.data(), rowBytes, all, m_picture->GetChannelMask(), 1))
            return SetError(12);
        if (target->PutPixels(rows.data(), rowBytes, all, m_picture->GetChannelMask(), 1, 0))
            return SetError(11);
        return SetError(0);
    }
    int WriteImage(QzXImage*, QzProgress*) override { return SetError(QzDoc::kFailed); }
    // Counts the call and leaves the work to the base class, so that the drawing test can see
    // whether a failed thumbnail is tried again.
    int ReadThumbnail() override {
        ++thumbnailReads;
        return QzXImageDocFile::ReadThumbnail();
    }

    int headerReads = 0;
    int thumbnailReads = 0;

private:
    QzXImage* m_picture;
};

// Records what a document draws.
class RecordingTarget : public QzDocFileDrawTarget
{
public:
    void DrawLine(int x0, int y0, int x1, int y1) override { lines.push_back({x0, y0, x1, y1}); }
    // Keeps just the destination, since the tests check where a thumbnail lands and not its
    // pixels.
    int DrawImage(QzXImage*, const QzRect&, const QzRect& destination) override {
        images.push_back(destination);
        return 0;
    }
    std::vector<std::vector<int>> lines;
    std::vector<QzRect> images;
};

// Makes a picture whose halves can still be told apart after scaling and conversion. The palette
// maps index i to (i, 255 - i, 0), so the indices 20 and 230 become colours whose first component
// is again 20 or 230. A check on the first byte of a pixel therefore works for grey, RGB and
// converted indexed pictures alike.
std::unique_ptr<QzXMemoryImage> Picture(int type, int width, int height) {
    auto image = std::unique_ptr<QzXMemoryImage>(new QzXMemoryImage);
    QzPalette palette(256);
    for (int i = 0; i < 256; ++i)
        palette.SetColor(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0);
    EXPECT_EQ(image->Create(type, width, height, type == kQzPixIndexed ? &palette : nullptr), 0);
    // Left half dark, right half light, in every type.
    const size_t rowBytes = image->RowLength(width, 0);
    // Starts as zeros, which is already the dark half of a bilevel row; there the loop has to set
    // just the light bits.
    std::vector<uint8_t> row(rowBytes, 0);
    for (int x = 0; x < width; ++x) {
        bool light = x >= width / 2;
        if (type == kQzPixBilevel) {
            // The leftmost pixel is the highest bit: x = 10 falls in byte 1 with the mask 0x20.
            if (light) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        } else {
            // The division drops padding at the row's end as long as it is shorter than the width:
            // 50 RGB pixels give 3 whether the row has 150 or 152 bytes.
            int bpp = static_cast<int>(rowBytes / width);
            for (int c = 0; c < bpp; ++c) row[x * bpp + c] = light ? 230 : 20;
        }
    }
    // Written as rectangles one row high; the bottom edge is exclusive, so row y runs from y to y
    // + 1.
    for (int y = 0; y < height; ++y)
        image->PutPixels(row.data(), rowBytes,
                         QzRect(0, static_cast<int16_t>(y), static_cast<int16_t>(width),
                                static_cast<int16_t>(y + 1)),
                         image->GetChannelMask(), 1, 0);
    return image;
}

// Returns one row without padding, so pixel x starts at x * bpp. RGB has three bytes a pixel, and
// other types are read as one, which suits the grey and RGB thumbnails the tests look at.
std::vector<uint8_t> Row(QzXImage* image, int y) {
    const int bpp = image->GetPixelType() == kQzPixRGB ? 3 : 1;
    std::vector<uint8_t> row(static_cast<size_t>(image->GetWidth()) * bpp);
    image->GetPixels(
        row.data(), row.size(),
        QzRect(0, static_cast<int16_t>(y), image->GetWidth(), static_cast<int16_t>(y + 1)),
        bpp == 3 ? kQzChanThree : kQzChanOne, 1);
    return row;
}

}  // namespace

// Codes 0 to 2 come back unchanged and 3 to 13 come back as kFailed, while GetErrorDetail keeps
// the code as given: SetError(11) returns kFailed and leaves 11 as the detail.
TEST(ImageDocFile, ErrorCodesFoldToFour) {
    PictureDocFile doc;
    for (int code = 0; code <= 13; ++code) {
        int expected = code <= 2 ? code : QzDoc::kFailed;
        EXPECT_EQ(doc.SetError(code), expected) << code;
        EXPECT_EQ(doc.GetErrorDetail(), code);
    }
}

// The result keeps the centre of the given rectangle. A 160 x 120 picture in 100 x 100 needs a
// height of 75, which leaves 25 over; with whole margins of 12 above and below, the result runs
// from 12 to 88 and is 76 high. For 200 x 50 in 80 x 40 the height is 20 and the margins are 10.
TEST(ImageDocFile, FitThumbnailRectKeepsTheImageShape) {
    struct Case {
        int w, h;
        QzRect in, out;
    };
    const Case cases[] = {
        {160, 120, QzRect(0, 0, 100, 100), QzRect(0, 12, 100, 88)},
        {120, 160, QzRect(0, 0, 100, 100), QzRect(12, 0, 88, 100)},
        {100, 100, QzRect(10, 10, 60, 60), QzRect(10, 10, 60, 60)},
        {200, 50, QzRect(0, 0, 80, 40), QzRect(0, 10, 80, 30)},
    };
    for (const Case& c : cases) {
        PictureDocFile doc;
        // The document becomes the owner of the image, hence release(). The shape must come from
        // this image, as the document has no picture to read a header from.
        doc.SetImage(Picture(kQzPixGray, c.w, c.h).release());
        QzRect r = c.in;
        doc.FitThumbnailRect(&r);
        EXPECT_TRUE(QzRect::IsEqual(r, c.out)) << c.w << "x" << c.h << " -> " << r.left << ","
                                               << r.top << "," << r.right << "," << r.bottom;
    }
    // With neither image nor header there is no shape to keep, and the rectangle stays as it was.
    PictureDocFile empty;
    QzRect r(0, 0, 100, 100);
    empty.FitThumbnailRect(&r);
    EXPECT_TRUE(QzRect::IsEqual(r, QzRect(0, 0, 100, 100)));
}

// The kind chooses the box. Exif thumbnails are 160 x 120 throughout, with white beside the
// picture: 480 x 640 shrinks to 90 x 120, leaving (160 - 90) / 2 = 35 columns on each side. JPEG
// thumbnails take the picture's shape within 80 x 60: 50 x 40 grows by 1.5 to 75 x 60. No side
// falls below 1, so 4000 x 10, which would be 0.2 rows high, gets one.
TEST(ImageDocFile, ThumbnailGeometry) {
    struct Case {
        const char* name;
        uint32_t kind;
        int type, w, h;
        int thumbType, tw, th;
        int band;  // white columns (or rows, when negative) on each side of a letterboxed picture
    };
    const Case cases[] = {
        {"Exif 640 x 480 fills the box", QzDoc::kKindExifJpeg, kQzPixRGB, 640, 480, kQzPixRGB, 160,
         120, 0},
        {"Exif 480 x 640 between white bands", QzDoc::kKindExifJpeg, kQzPixRGB, 480, 640, kQzPixRGB,
         160, 120, 35},
        {"Exif 4000 x 10", QzDoc::kKindExifJpeg, kQzPixGray, 4000, 10, kQzPixGray, 160, 120, -59},
        {"JPEG 640 x 480", QzDoc::kKindJpeg, kQzPixRGB, 640, 480, kQzPixRGB, 80, 60, 0},
        {"JPEG 4000 x 10 grey", QzDoc::kKindJpeg, kQzPixGray, 4000, 10, kQzPixGray, 80, 1, 0},
        {"JPEG 10 x 4000", QzDoc::kKindJpeg, kQzPixRGB, 10, 4000, kQzPixRGB, 1, 60, 0},
        {"JPEG small picture enlarged", QzDoc::kKindJpeg, kQzPixRGB, 50, 40, kQzPixRGB, 75, 60, 0},
        {"bilevel becomes grey", QzDoc::kKindJpeg, kQzPixBilevel, 160, 80, kQzPixGray, 80, 40, 0},
        {"indexed becomes RGB", QzDoc::kKindJpeg, kQzPixIndexed, 90, 90, kQzPixRGB, 60, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureDocFile doc;
        doc.SetKind(c.kind);
        auto picture = Picture(c.type, c.w, c.h);
        ASSERT_EQ(doc.MakeThumbnail(picture.get()), 0);
        QzXImage* thumb = doc.GetImage();
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->GetPixelType(), c.thumbType);
        EXPECT_EQ(thumb->GetWidth(), c.tw);
        EXPECT_EQ(thumb->GetHeight(), c.th);
        const int bpp = c.thumbType == kQzPixRGB ? 3 : 1;
        std::vector<uint8_t> mid = Row(thumb, c.th / 2);
        // For a band of 35 the picture covers columns 35 to 124: 34 and 125 must be white, 35 dark
        // and 124 light. An error of one column on either side would show.
        if (c.band > 0) {
            EXPECT_EQ(mid[0], 255);
            EXPECT_EQ(mid[(c.band - 1) * bpp], 255) << "last band column";
            EXPECT_EQ(mid[c.band * bpp], 20) << "first picture column";
            EXPECT_EQ(mid[(c.tw - c.band) * bpp], 255) << "first column of the right band";
            EXPECT_EQ(mid[(c.tw - c.band - 1) * bpp], 230) << "last picture column";
        } else if (c.band < 0) {
            EXPECT_EQ(Row(thumb, 0)[0], 255);
            EXPECT_EQ(Row(thumb, -c.band - 1)[0], 255);
            EXPECT_NE(Row(thumb, -c.band)[0], 255);
        } else if (c.tw > 1) {
            // Dark left, light right: the halves survive the reduction.
            EXPECT_LT(mid[0], 128);
            EXPECT_GT(mid[(c.tw - 1) * bpp], 128);
        }
    }
}

// The reduced picture fits in 96 x 96 and, unlike the JPEG thumbnail, is never enlarged: 1600 x
// 1200 becomes 96 x 72, while 50 x 40 keeps its size. Bilevel turns to grey and indexed to RGB,
// because the averages of a reduction need more values than those types hold.
TEST(ImageDocFile, ReducedPictureThroughTheFilesOwnMode) {
    struct Case {
        int type;
        int w, h;
        int reducedType, rw, rh;
    };
    const Case cases[] = {
        {kQzPixRGB, 1600, 1200, kQzPixRGB, 96, 72},
        {kQzPixGray, 50, 40, kQzPixGray, 50, 40},
        {kQzPixBilevel, 400, 100, kQzPixGray, 96, 24},
        {kQzPixIndexed, 300, 300, kQzPixRGB, 96, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.w << "x" << c.h);
        auto picture = Picture(c.type, c.w, c.h);
        // Declared after the picture it borrows, so it is destroyed first.
        PictureDocFile doc(picture.get());
        ASSERT_EQ(doc.LoadImage(nullptr), 0);
        QzXImage* image = doc.GetImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetPixelType(), c.reducedType);
        EXPECT_EQ(image->GetWidth(), c.rw);
        EXPECT_EQ(image->GetHeight(), c.rh);
        std::vector<uint8_t> row = Row(image, c.rh / 2);
        const int bpp = c.reducedType == kQzPixRGB ? 3 : 1;
        EXPECT_LT(row[0], 128);
        EXPECT_GT(row[(c.rw - 1) * bpp], 128);
    }
    PictureDocFile missing;
    EXPECT_EQ(missing.LoadImage(nullptr), QzDoc::kFailed);
    EXPECT_EQ(missing.GetErrorDetail(), QzDoc::kCannotOpen);
}

// The first getter reads the header and the other two use what it stored, so three questions cost
// one read. A failure is not stored: two calls of Open on the broken document read twice.
TEST(ImageDocFile, HeaderIsReadOnceAndRetriedAfterFailure) {
    auto picture = Picture(kQzPixRGB, 30, 20);
    PictureDocFile doc(picture.get());
    EXPECT_EQ(doc.GetWidth(), 30);
    EXPECT_EQ(doc.GetHeight(), 20);
    EXPECT_EQ(doc.GetPixelMode(), kQzPixRGB);
    EXPECT_EQ(doc.headerReads, 1);
    // Plants an old error, to show that Open clears it even when it has nothing to read.
    doc.SetError(5);
    EXPECT_EQ(doc.Open(nullptr), 0);
    EXPECT_EQ(doc.GetErrorDetail(), 0) << "a cached header answers success";

    PictureDocFile broken;
    EXPECT_EQ(broken.Open(nullptr), QzDoc::kFailed);
    EXPECT_EQ(broken.Open(nullptr), QzDoc::kFailed);
    EXPECT_EQ(broken.headerReads, 2);
}

// The shot date has no entry of its own: asking for it returns the very entry of DateTimeOriginal,
// as the equal pointers show, and null while that is not set.
TEST(ImageDocFile, ShotDateAnswersDateTimeOriginal) {
    PictureDocFile doc;
    EXPECT_EQ(doc.GetProperty(QzProp::kShotDate), nullptr);
    const char date[] = "2001:02:03 04:05:06";
    // sizeof counts the closing zero, so 20 bytes are stored for 19 characters.
    EXPECT_EQ(doc.SetProperty(QzProp::kDateTimeOriginal, QzProp::kAscii, sizeof date, date), 0);
    ASSERT_NE(doc.GetProperty(QzProp::kShotDate), nullptr);
    EXPECT_EQ(doc.GetProperty(QzProp::kShotDate), doc.GetProperty(QzProp::kDateTimeOriginal));
}

TEST(ImageDocFile, ClonesAreIndependent) {
    TempDir dir;
    std::string path = dir.Path("c.jpg");
    JpegSpec spec;
    // The two densities differ, so a clone that swapped them or copied one twice would be caught.
    spec.xDensity = 240;
    spec.yDensity = 180;
    WriteFile(path, EncodeJpeg(spec));
    auto source = std::unique_ptr<QzXJPEGImageDocFile>(
        static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    QzXDiskFile file(path.c_str());
    source->AttachFile(&file);
    ASSERT_EQ(source->Open(nullptr), 0);
    // Loaded before cloning, so that there is an image the clone must copy and not share.
    ASSERT_EQ(source->LoadImage(nullptr), 0);
    const char text[] = "model";
    source->SetProperty(QzProp::kModel, QzProp::kAscii, sizeof text, text);
    source->Name() = QzString("PIC00001.JPG");

    std::unique_ptr<QzXDocumentFile> copy(source->Clone());
    ASSERT_NE(copy, nullptr);
    // Kept just to compare addresses; once the source is deleted it must not be followed.
    QzXImage* sourceImage = source->GetImage();
    source.reset();          // the copy must own everything it uses (ASan)
    ::unlink(path.c_str());  // and answer its header without reading the file

    auto* clone = static_cast<QzXJPEGImageDocFile*>(copy.get());
    int16_t xy[2] = {};
    EXPECT_EQ(clone->GetResolution(1, xy), 1);
    EXPECT_EQ(xy[0], 240);
    EXPECT_EQ(xy[1], 180);
    // The spec sets no size, so 64 is the fixture's own width. It is below 96, so the loaded image
    // has the same width.
    EXPECT_EQ(clone->GetWidth(), 64);
    EXPECT_EQ(clone->GetErrorDetail(), 0);
    ASSERT_NE(clone->GetImage(), nullptr);
    EXPECT_NE(clone->GetImage(), sourceImage);
    EXPECT_EQ(clone->GetImage()->GetWidth(), 64);
    EXPECT_EQ(Row(clone->GetImage(), 0).size(), 64u * 3);
    ASSERT_NE(clone->GetProperty(QzProp::kModel), nullptr);
    EXPECT_STREQ(clone->Name().GetText(), "PIC00001.JPG");
    ASSERT_NE(clone->GetFile(), nullptr);
    EXPECT_STREQ(clone->GetFile()->GetPathName()->GetPath(), path.c_str());
}

// BorrowFile keeps the caller's pointer, where AttachFile leaves the document with a copy. The
// file lives on the stack outside the inner block, so it has to be usable after the document is
// gone.
TEST(ImageDocFile, BorrowedFilesStayTheLendersOwn) {
    QzXMemoryFile file;
    {
        PictureDocFile doc;
        doc.BorrowFile(&file);
        EXPECT_TRUE(doc.IsFileBorrowed());
        EXPECT_EQ(doc.GetFile(), &file);
    }  // deleting the document must not delete the file (ASan)
    EXPECT_EQ(file.Open(QzFile::kModeFillMemory), 1);
}

TEST(ImageDocFile, SoundCompanionIsFoundBesideThePicture) {
    struct Case {
        const char* name;
        const char* folder;
        const char* picture;
        const char* sound;  // created beside the picture; null: none
        bool found;
    };
    const Case cases[] = {
        {"same name", "photos", "pic01.jpg", "pic01.wav", true},
        {"any letter case", "photos", "pic01.jpg", "PIC01.WAV", true},
        {"folder with a dot", "my.photos", "pic01.jpg", "pic01.wav", true},
        {"name without extension", "photos", "pic01", "pic01.wav", true},
        {"name with two dots", "photos", "pic.01.jpg", "pic.01.wav", true},
        {"other name", "photos", "pic01.jpg", "pic02.wav", false},
        {"no sound", "my.photos", "pic01.jpg", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string folder = dir.Path(c.folder);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        std::string picture = folder + "/" + c.picture;
        WriteFile(picture, "x");
        if (c.sound) WriteFile(folder + "/" + c.sound, "RIFF");
        // A sound named after the cut at the folder's dot must never be taken.
        WriteFile(dir.Path("my.wav"), "RIFF");
        PictureDocFile doc;
        QzXDiskFile file(picture.c_str());
        doc.AttachFile(&file);
        // HasSound and GetSoundFileName must agree: a missing clip gives 0 from one and an empty
        // name from the other.
        EXPECT_EQ(doc.HasSound() != 0, c.found);
        QzString sound;
        doc.GetSoundFileName(&sound);
        // The name comes back as spelled in the folder: for "pic01.jpg" beside "PIC01.WAV" the
        // answer ends in "PIC01.WAV", not in a name made from the picture's.
        EXPECT_EQ(std::string(sound.GetText()), c.found ? folder + "/" + c.sound : "");
    }
    // A file in memory has no folder to search, so there is no sound, and its name is empty.
    PictureDocFile memory;
    QzXMemoryFile file;
    memory.AttachFile(&file);
    EXPECT_EQ(memory.HasSound(), 0);
    QzString name;
    EXPECT_STREQ(memory.GetFileName(&name)->GetText(), "");
}

// Without a thumbnail, Draw crosses out the rectangle with two diagonals and returns 0. Two calls
// give four lines but one thumbnail read, so the failed attempt is remembered and not repeated at
// every redraw.
TEST(ImageDocFile, DrawReadsTheThumbnailOnce) {
    PictureDocFile doc;
    RecordingTarget target;
    QzRect rect(0, 0, 100, 50);
    EXPECT_EQ(doc.Draw(&target, &rect, 0), 0);
    EXPECT_EQ(doc.Draw(&target, &rect, 0), 0);
    EXPECT_EQ(doc.thumbnailReads, 1);
    ASSERT_EQ(target.lines.size(), 4u);
    EXPECT_EQ(target.lines[0], (std::vector<int>{0, 0, 100, 50}));
    EXPECT_EQ(target.lines[1], (std::vector<int>{100, 0, 0, 50}));
    EXPECT_TRUE(target.images.empty());

    // An image set later is drawn despite the earlier failure. Draw then returns 1 and fits 160 x
    // 120 into the box as FitThumbnailRect does, with margins of 12.
    doc.SetImage(Picture(kQzPixRGB, 160, 120).release());
    QzRect box(0, 0, 100, 100);
    EXPECT_EQ(doc.Draw(&target, &box, 0), 1);
    ASSERT_EQ(target.images.size(), 1u);
    EXPECT_TRUE(QzRect::IsEqual(target.images[0], QzRect(0, 12, 100, 88)));
}

TEST(ImageDocFile, OpeningDocumentIsHandedOver) {
    PictureDocFile doc;
    EXPECT_EQ(QzXDocumentFile::GetOpeningDocumentFile(), nullptr);
    QzXDocumentFile::SetOpeningDocumentFile(&doc);
    EXPECT_EQ(QzXDocumentFile::GetOpeningDocumentFile(), &doc);
    // The pointer is shared by the whole program and the document lives on this stack, so it is
    // cleared before the test returns.
    QzXDocumentFile::SetOpeningDocumentFile(nullptr);
}

// Modes 2 and 4 can be stored and are their own nearest. Those below 2 go to 2, and 3, 5 and 10 go
// to 4.
TEST(ImageDocFile, StorableModesAndTheNearestOne) {
    struct Case {
        int mode;
        int stored;
        int nearest;
    };
    const Case cases[] = {{0, 0, 2}, {1, 0, 2}, {2, 1, 2}, {3, 0, 4},
                          {4, 1, 4}, {5, 0, 4}, {10, 0, 4}};
    PictureDocFile doc;
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a call that leaves it unset fails the check.
        int nearest = -1;
        EXPECT_EQ(doc.CanStoreMode(c.mode, &nearest), c.stored) << c.mode;
        EXPECT_EQ(nearest, c.nearest) << c.mode;
    }
}

TEST(ImageDocFile, TakesTheHeaderOfAPictureToWrite) {
    auto picture = Picture(kQzPixIndexed, 33, 22);
    // One value sets both directions, so 150 is expected for x and y.
    picture->SetResolution(150);
    PictureDocFile doc;
    EXPECT_EQ(doc.TakeImageInfo(nullptr), 0);
    EXPECT_EQ(doc.TakeImageInfo(picture.get()), 1);
    EXPECT_TRUE(doc.IsHeaderRead());
    EXPECT_EQ(doc.GetWidth(), 33);
    EXPECT_EQ(doc.GetHeight(), 22);
    EXPECT_EQ(doc.GetPixelMode(), kQzPixIndexed);
    EXPECT_EQ(doc.headerReads, 0) << "the header came from the picture";
    ASSERT_NE(doc.GetPalette(), nullptr);
    EXPECT_NE(doc.GetPalette(), picture->GetPalette()) << "the document keeps its own copy";
    // Deleted before the palette is asked again, so a palette still tied to the picture would be
    // read after its end.
    picture.reset();
    EXPECT_EQ(doc.GetPalette()->GetCount(), 256);
    int16_t xy[2];
    doc.GetResolution(1, xy);
    EXPECT_EQ(xy[0], 150);
    EXPECT_EQ(xy[1], 150);
}
