// The picture clipboard in one process: a copy promises BMP and PNG and
// pastes back equal, a second copy replaces the first, text on the
// clipboard pastes nothing, and pictures from outside are checked before
// they are used.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>

#include "core/image/QzXMemoryImage.h"
#include "framework/app/QzXClipboard.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace clipboard_test {

// A picture whose pixel (x, y) is (x * 7, y * 11, x + y), all different
// in a small picture.
inline QzXTmmImage* PatternPicture(int width, int height) {
    // The caller owns the returned picture; the tests here hold it in a unique_ptr.
    auto* picture = new QzXTmmImage;
    picture->Create(kQzPixRGB, width, height, nullptr);
    std::vector<uint8_t> row(size_t(width) * 3);
    // One row is written at a time through a rectangle one pixel high. At 37 x 23 the largest
    // values are 36 * 7 = 252, 22 * 11 = 242 and 58, so no byte wraps round.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[size_t(x) * 3] = uint8_t(x * 7);
            row[size_t(x) * 3 + 1] = uint8_t(y * 11);
            row[size_t(x) * 3 + 2] = uint8_t(x + y);
        }
        picture->PutPixels(row.data(), row.size(),
                           QzRect(0, int16_t(y), int16_t(width), int16_t(y + 1)), kQzChanThree, 1,
                           0);
    }
    return picture;
}

inline std::vector<uint8_t> AllRgb(QzXImage* picture) {
    // Rows are packed at width * 3 bytes with no padding, so two pictures compare with a plain ==.
    // The vector does not carry the width: a 2 x 3 and a 3 x 2 picture of one colour would compare
    // equal.
    std::vector<uint8_t> all(size_t(picture->GetWidth()) * 3 * size_t(picture->GetHeight()));
    picture->GetPixels(all.data(), size_t(picture->GetWidth()) * 3, picture->GetBounds(),
                       kQzChanThree, 1);
    return all;
}

inline uint32_t Le32At(const QByteArray& b, int at) {
    uint32_t v = 0;
    // The highest byte is taken first and pushed up by the later ones: 36 00 00 00 in hex gives
    // 54. Without the cast to uint8_t, a byte above 127 could be sign-extended and spoil the upper
    // bits.
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + i]);
    return v;
}

inline void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // Overwrites four bytes in place and never grows the vector, so at + 3 must lie inside it.
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A 24-bit BMP file of width x height written out byte by byte: file
// header, 40-byte information header, bottom-up rows padded to 4 bytes.
inline std::vector<uint8_t> HandMadeBmp(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
    // Rounds the row up to a multiple of 4: a width of 3 has 9 colour bytes and takes 12, a width
    // of 4 has 12 and stays at 12.
    const size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
    // The zero fill also supplies the fields not set below, such as the compression at 30 and the
    // colour count at 46, as well as the row padding.
    std::vector<uint8_t> file(54 + rowBytes * size_t(height), 0);
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(file, 2, uint32_t(file.size()));
    // The pixels start right after the 14-byte file header and the 40-byte information header.
    PutLe32(file, 10, 54);
    PutLe32(file, 14, 40);
    PutLe32(file, 18, uint32_t(width));
    PutLe32(file, 22, uint32_t(height));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &file[54 + size_t(y) * rowBytes + size_t(x) * 3];
            // BMP stores blue first, so the arguments b, g, r land in the order they are passed.
            p[0] = b, p[1] = g, p[2] = r;
        }
    return file;
}

// Counts the picture clipboards that went away.
class CountedClipboard : public QzXImageClipboard
{
public:
    explicit CountedClipboard(int* deleted) : deleted_(deleted) {}
    ~CountedClipboard() override { ++*deleted_; }

private:
    int* deleted_;
};

}  // namespace clipboard_test

using clipboard_test::AllRgb;
using clipboard_test::CountedClipboard;
using clipboard_test::HandMadeBmp;
using clipboard_test::Le32At;
using clipboard_test::PatternPicture;

class QzXImageClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(world_.Started()); }
    // Takes the last clipboard object away from the application while world_ is still alive; the
    // fixture's members are destroyed only after TearDown.
    void TearDown() override { world_.App().SetClipboard(nullptr, 0); }
    static QClipboard* System() { return QGuiApplication::clipboard(); }
    static void PutOnSystem(const char* mime, const QByteArray& bytes) {
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(mime), bytes);
        // QClipboard takes ownership of the mime data, so each call makes a new object and nothing
        // here deletes it. The new data replaces whatever was offered before, leaving one format
        // on the clipboard.
        System()->setMimeData(data);
    }

    image_doc_test::ImageDocWorld world_;
};

TEST_F(QzXImageClipboardTest, ACopiedPicturePastesBackEqualThroughBothFormats) {
    std::unique_ptr<QzXTmmImage> picture(PatternPicture(37, 23));
    auto* copy = new QzXImageClipboard;
    copy->CopyImage(picture.get());
    EXPECT_EQ(QzXClipboard::GetCurrent(), copy);
    EXPECT_EQ(world_.App().GetClipboard(), copy);
    ASSERT_EQ(QzXImageClipboard::IsPictureAvailable(), 1);

    // The BMP is a 24-bit file: 14 + 40 header bytes, then 23 rows of
    // 37 x 3 = 111 bytes padded to 112.
    const QByteArray bmp = System()->mimeData()->data("image/bmp");
    // The size is asserted, not just expected, because the checks below index into the bytes. It
    // comes to 2630.
    ASSERT_EQ(bmp.size(), 54 + 112 * 23);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(Le32At(bmp, 2), uint32_t(bmp.size()));
    EXPECT_EQ(Le32At(bmp, 10), 54u);
    EXPECT_EQ(Le32At(bmp, 18), 37u);
    // A positive height means the rows run from the bottom up, which is why picture row 22 comes
    // first in the file.
    EXPECT_EQ(Le32At(bmp, 22), 23u);
    EXPECT_EQ(uint8_t(bmp[28]), 24);
    // Pixel (2, 22) is the first row of the file: B, G, R = 24, 242, 14.
    EXPECT_EQ(uint8_t(bmp[54 + 6]), 24);
    EXPECT_EQ(uint8_t(bmp[54 + 7]), 242);
    EXPECT_EQ(uint8_t(bmp[54 + 8]), 14);

    QImage png;
    ASSERT_TRUE(png.loadFromData(System()->mimeData()->data("image/png"), "PNG"));
    EXPECT_EQ(png.size(), QSize(37, 23));
    // (5 * 7, 3 * 11, 5 + 3) = (35, 33, 8). Qt decodes the PNG here, so the check does not lean on
    // the program's own reader.
    EXPECT_EQ(png.pixel(5, 3), qRgb(35, 33, 8));

    // The paster takes the place of copy as the application's clipboard object, so copy must not
    // be used from here on.
    auto* paste = new QzXImageClipboard;
    ASSERT_EQ(paste->Paste(), kQzOk);
    EXPECT_EQ(world_.App().GetClipboard(), paste);
    // The caller owns the picture that CreatePastedImage returns.
    std::unique_ptr<QzXTmmImage> pasted(paste->CreatePastedImage());
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(AllRgb(pasted.get()), AllRgb(picture.get()));
    // The promise outlives the copying object: the paster keeps it.
    EXPECT_EQ(System()->mimeData()->data("image/bmp"), bmp);
}

TEST_F(QzXImageClipboardTest, ASecondCopyReleasesTheFirst) {
    int deleted = 0;
    std::unique_ptr<QzXTmmImage> first(PatternPicture(4, 4));
    std::unique_ptr<QzXTmmImage> second(image_doc_test::MakeTmmPicture(6, 2, 9, 8, 7));
    auto* one = new CountedClipboard(&deleted);
    one->CopyImage(first.get());
    auto* two = new CountedClipboard(&deleted);
    two->CopyImage(second.get());
    // The second copy removed only the first object; the second is still the application's.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(QzXClipboard::GetCurrent(), two);
    QImage png;
    ASSERT_TRUE(png.loadFromData(System()->mimeData()->data("image/png"), "PNG"));
    // The two pictures differ in size, 4 x 4 and 6 x 2, so the size alone tells which one is
    // offered.
    EXPECT_EQ(png.size(), QSize(6, 2));
}

TEST_F(QzXImageClipboardTest, TextOnTheClipboardPastesNothing) {
    System()->setText(QStringLiteral("words"));
    EXPECT_EQ(QzXImageClipboard::IsPictureAvailable(), 0);
    // This object may live on the stack only because a paste that brings nothing does not hand it
    // to the application, which would delete it.
    QzXImageClipboard paste;
    // An absent picture has its own answer, apart from kQzNotSupported, which the refused pictures
    // below get.
    EXPECT_EQ(paste.Paste(), QzXClipboard::kNothingToPaste);
    EXPECT_EQ(paste.GetImage(), nullptr);
}

TEST_F(QzXImageClipboardTest, AForeignPngAndBmpPaste) {
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    // A single odd pixel in the far corner shows up flipped rows or columns, and its three unequal
    // values show up swapped channels.
    image.setPixel(4, 2, qRgb(200, 100, 50));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    PutOnSystem("image/png", png);
    // A pasting object becomes the application's, which deletes it.
    auto* fromPng = new QzXImageClipboard;
    ASSERT_EQ(fromPng->Paste(), kQzOk);
    EXPECT_EQ(image_doc_test::RgbAt(fromPng->GetImage(), 4, 2), (std::vector<int>{200, 100, 50}));
    EXPECT_EQ(image_doc_test::RgbAt(fromPng->GetImage(), 0, 0), (std::vector<int>{10, 20, 30}));

    const std::vector<uint8_t> bmp = HandMadeBmp(3, 2, 1, 2, 3);
    PutOnSystem("image/bmp",
                QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())));
    auto* fromBmp = new QzXImageClipboard;
    ASSERT_EQ(fromBmp->Paste(), kQzOk);
    // The second paste has replaced fromPng, which must not be used any more.
    EXPECT_EQ(world_.App().GetClipboard(), fromBmp);
    EXPECT_EQ(fromBmp->GetImage()->GetWidth(), 3);
    // The file was made with B, G, R = 1, 2, 3, so the picture reads back as R, G, B = 3, 2, 1.
    EXPECT_EQ(image_doc_test::RgbAt(fromBmp->GetImage(), 2, 1), (std::vector<int>{3, 2, 1}));
}

TEST_F(QzXImageClipboardTest, AMalformedForeignPictureIsRefusedAndNothingIsHeld) {
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    // Each case spoils an otherwise good 4 x 4 file of 54 + 4 * 12 = 102 bytes, so the refusal can
    // be traced to that edit.
    struct Case {
        const char* what;
        Edit edit;
    };
    auto set32 = [](size_t at, uint32_t v) {
        // The offset and value are captured by copy, since set32's parameters are gone by the time
        // the edit runs.
        return [at, v](std::vector<uint8_t>& b) { clipboard_test::PutLe32(b, at, v); };
    };
    // The numbers are chosen against the 102 bytes: a header of 4000 and an offset of 100000 run
    // past the end, and an offset of 20 falls inside the 54 header bytes. With 8 bits and a colour
    // count of 0 the table would need 256 * 4 = 1024 bytes, but only 48 follow the headers.
    const Case cases[] = {
        {"not BM", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"header size 12", set32(14, 12)},
        {"header larger than the file", set32(14, 4000)},
        {"width 0", set32(18, 0)},
        {"width 40000", set32(18, 40000)},
        {"height 0", set32(22, 0)},
        {"bit count 16", [](std::vector<uint8_t>& b) { b[28] = 16; }},
        {"bit count 8 and no room for its table", [](std::vector<uint8_t>& b) { b[28] = 8; }},
        {"300 colours for 8 bits",
         [](std::vector<uint8_t>& b) {
             b[28] = 8;
             // Eight bits can tell only 256 colours apart, so a table of 300 cannot be right.
             clipboard_test::PutLe32(b, 46, 300);
         }},
        {"rows cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 5); }},
        {"bits offset past the end", set32(10, 100000)},
        {"bits offset inside the header", set32(10, 20)},
        {"compressed", set32(30, 1)},
        {"only the file header", [](std::vector<uint8_t>& b) { b.resize(20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh file for each case keeps the edits from adding up.
        std::vector<uint8_t> bmp = HandMadeBmp(4, 4, 9, 9, 9);
        c.edit(bmp);
        PutOnSystem("image/bmp",
                    QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())));
        auto* paste = new QzXImageClipboard;
        EXPECT_EQ(paste->Paste(), kQzNotSupported);
        EXPECT_EQ(paste->GetImage(), nullptr);
        EXPECT_NE(world_.App().GetClipboard(), paste);
        // The application did not take the refused object, as the line above checks, so the test
        // deletes it itself.
        delete paste;
    }
    // A PNG that names a picture too large for the program is refused
    // before its pixels are decoded.
    QImage wide(33000, 1, QImage::Format_Grayscale8);
    wide.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));
    PutOnSystem("image/png", png);
    QzXImageClipboard paste;
    EXPECT_EQ(paste.Paste(), kQzNotSupported);
    // The eight signature bytes are those of a real PNG, but no valid chunk follows, so it is
    // recognised as a PNG and still cannot be decoded.
    PutOnSystem("image/png", QByteArray("\x89PNG\r\n\x1a\n garbage"));
    // The same object is used again, so a refused paste must leave it fit for another try.
    EXPECT_EQ(paste.Paste(), kQzNotSupported);
    EXPECT_EQ(paste.GetImage(), nullptr);
}
