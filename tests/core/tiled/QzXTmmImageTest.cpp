// Tiled-memory pictures: creation by type, the cached selection rectangle with
// its flags, clones that share tiles, masked writes and fills.
#include "core/image/QzPalette.h"
#include "core/image/QzXMemoryImage.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzX90LImage.h"
#include "core/views/QzXFramedImage.h"

#include <gtest/gtest.h>

#include <vector>
#include "tests/core/CoreTestSupport.h"

namespace {

// Checks tiled pictures from the outside: each test starts the tile manager with a budget of 64
// tiles, changes a picture through its calls and reads pixels, selection flags or tile counts
// back. The selection tests rely on an order: a mask write drops the cached rectangle, and the
// next GetSelectionRect computes it again and settles the full flag. Clones and copies are then
// compared with the picture they came from, to see which answers travel along and which must be
// found anew.
bool Same(const QzRect& a, const QzRect& b) { return QzRect::IsEqual(a, b) != 0; }

class QzXTmmImageTest : public ::testing::Test
{
protected:
    // The assertion is fatal, so the test body does not run when the manager cannot start.
    void SetUp() override {
        ASSERT_EQ(TmmInitialize(0, 64 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }

    // Returns tightly packed rows with `bytes` bytes a pixel, so it suits 8-bit pictures and not
    // packed bilevel rows. The 0xEE filling makes bytes that GetPixels left alone stand out.
    // EXPECT is needed here because a fatal assertion cannot be used in a function returning a
    // value.
    static std::vector<uint8_t> Read(QzXImage& img, QzRect r, int channels, int bytes) {
        std::vector<uint8_t> rows(size_t(r.Width()) * r.Height() * bytes, 0xEE);
        EXPECT_EQ(img.GetPixels(rows.data(), size_t(r.Width()) * bytes, r, channels, 1), kQzOk);
        return rows;
    }

    // Takes one mask byte a pixel, which a bilevel picture does not use. A failed assertion leaves
    // only this helper, not the calling test.
    static void WriteMask(QzXImage& img, QzRect r, uint8_t value) {
        std::vector<uint8_t> rows(size_t(r.Width()) * r.Height(), value);
        ASSERT_EQ(img.PutPixels(rows.data(), r.Width(), r, kQzChanMask, 1, 0), kQzOk);
    }
};

TEST_F(QzXTmmImageTest, CreateCarriesTheMaskBesideTheColours) {
    QzPalette palette(4);
    palette.SetColor(1, 200, 0, 0);
    struct Case {
        int type;
        int mask;
        int bits;
    };
    // The top bit of each set is the mask and the low bits are the colours: 0x87 is a mask and
    // three colours, so its pixels read as four bytes.
    const Case cases[] = {
        {kQzPixBilevel, 0x81, 1}, {kQzPixGray, 0x81, 8}, {kQzPixIndexed, 0x81, 8},
        {kQzPixRGB, 0x87, 8},     {kQzPixCMYK, 0x8F, 8},
    };
    for (const Case& c : cases) {
        QzXTmmImage img;
        ASSERT_EQ(img.Create(c.type, 300, 200, c.type == kQzPixIndexed ? &palette : nullptr),
                  kQzOk);
        EXPECT_EQ(img.GetChannelMask(), c.mask) << c.type;
        EXPECT_NE(img.GetHandle(), 0);
        QzTmmPictureTable::LayerInfo info;
        ASSERT_EQ(TmmGetLayerInfo(img.GetHandle(), &info), kQzOk);
        EXPECT_EQ(info.bits, c.bits);
        EXPECT_EQ(img.GetPalette() != nullptr, c.type == kQzPixIndexed);
        EXPECT_EQ(img.HasMask(), 0);
        EXPECT_EQ(img.IsMaskFull(), 0);
        EXPECT_EQ(img.IsSelectionRectValid(), 0);
        // Bilevel rows hold bits, which Read does not size for. In the others a new picture reads
        // as 255 in each channel, the mask included.
        if (c.bits == 8) {
            std::vector<uint8_t> all =
                Read(img, img.GetBounds(), c.mask, std::popcount(unsigned(c.mask)));
            EXPECT_EQ(std::count(all.begin(), all.end(), 255), std::ptrdiff_t(all.size()));
        }
        // The first look at an unchanged mask finds it full.
        QzRect sel;
        // This call must come before the flag checks: it is what turns both flags from 0 to 1.
        img.GetSelectionRect(sel);
        EXPECT_TRUE(Same(sel, img.GetBounds()));
        EXPECT_EQ(img.IsMaskFull(), 1) << c.type;
        EXPECT_EQ(img.IsSelectionRectValid(), 1);
    }
    // Reading and looking for the selection must not allocate tiles either. The pictures are gone
    // by now, so a tile one of them kept would also show.
    EXPECT_EQ(TmmGetStatistics().liveTiles, 0u) << "nothing was written";

    QzXTmmImage bad;
    // A zero width is refused, and the picture stays without a handle.
    EXPECT_EQ(bad.Create(kQzPixRGB, 0, 5, nullptr), kQzNotSupported);
    EXPECT_EQ(bad.GetErrorCode(), kQzSubBadInput);
    EXPECT_EQ(bad.GetHandle(), 0);
    TmmTerminate();
    // The size is valid this time, so only the stopped manager can make Create fail. TearDown then
    // calls TmmTerminate a second time.
    EXPECT_EQ(bad.Create(kQzPixRGB, 5, 5, nullptr), kQzTmmFailure) << "manager stopped";
}

// The selection rectangle after each change of the mask: the bounding box of
// the non-zero bytes, the whole picture when there are none.
TEST_F(QzXTmmImageTest, SelectionRectangleFollowsTheMask) {
    for (int type : {kQzPixRGB, kQzPixBilevel}) {
        SCOPED_TRACE(type);
        QzXTmmImage img;
        ASSERT_EQ(img.Create(type, 300, 260, nullptr), kQzOk);
        struct Step {
            QzRect area;
            int value;
            QzRect expected;
            int full;
        };
        // The steps build on each other. After the third, the boxes 10..30 by 20..25 and 200..201
        // by 250..260 are selected, which gives 10,20,201,260. Its value 128 counts as selected in
        // both types: as a byte it is not zero, and as a bit row its first bit is set, the only
        // one a one-pixel row uses.
        const Step steps[] = {
            {R(0, 0, 300, 260), 0, R(0, 0, 300, 260), 0},  // nothing selected: whole picture
            {R(10, 20, 30, 25), 255, R(10, 20, 30, 25), 0},
            {R(200, 250, 201, 260), 128, R(10, 20, 201, 260), 0},
            {R(10, 20, 30, 25), 0, R(200, 250, 201, 260), 0},
            {R(0, 0, 300, 260), 255, R(0, 0, 300, 260), 1},
            {R(299, 259, 300, 260), 0, R(0, 0, 300, 260), 0},  // a corner off: not full
        };
        for (const Step& s : steps) {
            // Whole-picture steps go through FillValue and the others through PutPixels, so both
            // ways of changing the mask must drop the cache.
            if (QzRect::IsEqual(s.area, img.GetBounds()))
                ASSERT_EQ(img.FillValue(s.value, s.area, kQzChanMask, 0), kQzOk);
            else if (type == kQzPixBilevel) {
                // Bit rows round up to whole bytes: 20 pixels take (20 + 7) / 8 = 3.
                const size_t rowBytes = (size_t(s.area.Width()) + 7) / 8;
                std::vector<uint8_t> bits(rowBytes * s.area.Height(), uint8_t(s.value));
                ASSERT_EQ(img.PutPixels(bits.data(), rowBytes, s.area, kQzChanMask, 1, 0), kQzOk);
            } else
                WriteMask(img, s.area, uint8_t(s.value));
            for (int look = 0; look < 2; ++look) {  // computed, then from the cache
                QzRect sel;
                img.GetSelectionRect(sel);
                EXPECT_TRUE(Same(sel, s.expected))
                    << sel.left << "," << sel.top << "," << sel.right << "," << sel.bottom;
                EXPECT_EQ(img.IsMaskFull(), s.full);
                EXPECT_EQ(img.IsSelectionRectValid(), 1);
            }
        }
    }
}

// A copy of a framed or turned view keeps the selection of the pixels it
// copied, in its own coordinates, not the rectangle the view's source had.
TEST_F(QzXTmmImageTest, ACopyOfAViewFindsItsOwnSelectionRectangle) {
    QzXTmmImage source;
    ASSERT_EQ(source.Create(kQzPixRGB, 120, 80, nullptr), kQzOk);
    // A new picture's mask is full, so it is cleared before one area is selected.
    ASSERT_EQ(source.FillValue(0, source.GetBounds(), kQzChanMask, 0), kQzOk);
    WriteMask(source, R(30, 20, 90, 50), 255);
    QzRect sel;
    // Fills the source's cache, so that a copy wrongly taking over this rectangle would be
    // noticed.
    source.GetSelectionRect(sel);
    ASSERT_TRUE(Same(sel, R(30, 20, 90, 50)));

    QzXFramedImage framed;
    ASSERT_EQ(framed.Attach(&source, R(30, 20, 90, 50)), kQzOk);
    QzXTmmImage lifted;
    ASSERT_EQ(lifted.CopyFrom(&framed, nullptr), kQzOk);
    lifted.GetSelectionRect(sel);
    EXPECT_TRUE(Same(sel, R(0, 0, 60, 30)))
        << sel.left << "," << sel.top << "," << sel.right << "," << sel.bottom;
    // The frame holds exactly the selected pixels, so the copy's mask is full although the
    // source's is not.
    EXPECT_EQ(lifted.IsMaskFull(), 1);

    // Turned left, the source's (x, y) lands at (y, 119 - x).
    QzX90LImage turned;
    ASSERT_EQ(turned.Attach(&source), kQzOk);
    QzXTmmImage copy;
    ASSERT_EQ(copy.CopyFrom(&turned, nullptr), kQzOk);
    copy.GetSelectionRect(sel);
    // Columns 30..89 become rows 119 - 89 = 30 to 119 - 30 = 89, and rows 20..49 become columns
    // 20..49. With exclusive right and bottom edges that is 20,30,50,90.
    EXPECT_TRUE(Same(sel, R(20, 30, 50, 90)))
        << sel.left << "," << sel.top << "," << sel.right << "," << sel.bottom;
}

TEST_F(QzXTmmImageTest, FillingTheWholeMaskSelectsAllWithoutLooking) {
    QzXTmmImage img;
    ASSERT_EQ(img.Create(kQzPixRGB, 400, 300, nullptr), kQzOk);
    WriteMask(img, R(0, 0, 400, 300), 0);
    QzRect sel;
    img.GetSelectionRect(sel);
    EXPECT_EQ(img.IsMaskFull(), 0);
    // A stale cached rectangle shows that the mask was not read again.
    img.SetSelectionRect(R(1, 2, 3, 4));
    ASSERT_EQ(img.FillValue(255, img.GetBounds(), kQzChanMask, 0), kQzOk);
    // Both flags are checked before GetSelectionRect is called, so the fill itself must have set
    // them.
    EXPECT_EQ(img.IsSelectionRectValid(), 1);
    EXPECT_EQ(img.IsMaskFull(), 1);
    img.GetSelectionRect(sel);
    EXPECT_TRUE(Same(sel, img.GetBounds()));

    // Any other mask fill drops the cache and the full flag.
    ASSERT_EQ(img.FillValue(255, R(0, 0, 10, 10), kQzChanMask, 0), kQzOk);
    // The fill changed no byte, as the mask was already 255 everywhere, yet the cache is dropped:
    // what counts is that the area is not the whole picture.
    EXPECT_EQ(img.IsSelectionRectValid(), 0);
    EXPECT_EQ(img.IsMaskFull(), 0);
    // Colour fills leave the cache alone.
    img.GetSelectionRect(sel);
    const uint8_t red[3] = {255, 0, 0};
    ASSERT_EQ(img.FillColor(red, R(0, 0, 50, 50), kQzChanThree, 0), kQzOk);
    EXPECT_EQ(img.IsSelectionRectValid(), 1);
    // Pixel 49,49 is the last one inside the fill. Its mask byte comes first and is still 255,
    // followed by the red.
    EXPECT_EQ(Read(img, R(49, 49, 50, 50), 0x87, 4), (std::vector<uint8_t>{255, 255, 0, 0}));
}

TEST_F(QzXTmmImageTest, PointsAreSelectedOnlyWithTheMaskFlag) {
    QzXTmmImage img;
    ASSERT_EQ(img.Create(kQzPixGray, 50, 40, nullptr), kQzOk);
    WriteMask(img, R(0, 0, 10, 40), 0);
    struct Case {
        int hasMask;
        int x, y;
        int selected;
    };
    // The mask is cleared in columns 0 to 9 only. Points at x = -1 and x = 50 lie just outside the
    // 50 pixels and are never selected, while 49,39 is the last pixel inside.
    const Case cases[] = {
        {0, 20, 20, 0},  // selected mask byte, but no selection
        {1, 20, 20, 1}, {1, 5, 20, 0}, {1, -1, 0, 0}, {1, 50, 0, 0}, {1, 49, 39, 1},
    };
    for (const Case& c : cases) {
        img.SetHasMask(c.hasMask);
        EXPECT_EQ(img.IsPointSelected(QzPoint{int16_t(c.x), int16_t(c.y)}), c.selected)
            << c.hasMask << " " << c.x << "," << c.y;
    }
}

// Writing through the mask blends the new pixels by the mask byte.
TEST_F(QzXTmmImageTest, MaskedWritesBlendByTheMask) {
    QzXTmmImage img;
    ASSERT_EQ(img.Create(kQzPixRGB, 3, 1, nullptr), kQzOk);
    const uint8_t old[9] = {10, 10, 10, 10, 10, 10, 10, 10, 10};
    ASSERT_EQ(img.PutPixels(old, 9, R(0, 0, 3, 1), kQzChanThree, 1, 0), kQzOk);
    const uint8_t mask[3] = {0, 128, 255};
    // The final 0 writes directly; only the later write of the fresh pixels passes 1 to go through
    // the mask.
    ASSERT_EQ(img.PutPixels(mask, 3, R(0, 0, 3, 1), kQzChanMask, 1, 0), kQzOk);
    img.SetHasMask(1);
    const uint8_t fresh[9] = {200, 200, 200, 200, 200, 200, 200, 200, 200};
    ASSERT_EQ(img.PutPixels(fresh, 9, R(0, 0, 3, 1), kQzChanThree, 1, 1), kQzOk);
    // Mask 128 weighs the new pixel 129 of 256: (1270 + 25800) >> 8 = 105. Masks 0 and 255 must
    // give exactly the old and the new value.
    const uint8_t half = uint8_t((127 * 10 + 129 * 200) >> 8);
    EXPECT_EQ(Read(img, R(0, 0, 3, 1), kQzChanThree, 3),
              (std::vector<uint8_t>{10, 10, 10, half, half, half, 200, 200, 200}));
}

// A clone shares every tile; writes on either side stay on that side.
TEST_F(QzXTmmImageTest, ClonesShareTilesCopyOnWrite) {
    QzXTmmImage img;
    ASSERT_EQ(img.Create(kQzPixRGB, 300, 200, nullptr), kQzOk);
    const uint8_t blue[3] = {0, 0, 255};
    ASSERT_EQ(img.FillColor(blue, img.GetBounds(), kQzChanThree, 0), kQzOk);
    img.SetHasMask(1);
    // This rectangle does not match the mask, which is still full, so the clone can only return it
    // by having copied the cache.
    img.SetSelectionRect(R(1, 2, 3, 4));
    img.SetSelectionRectValid(1);
    const unsigned live = TmmGetStatistics().liveTiles;

    QzXImage* clone = img.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(TmmGetStatistics().liveTiles, live);
    EXPECT_EQ(clone->HasMask(), 1);
    QzRect sel;
    clone->GetSelectionRect(sel);
    EXPECT_TRUE(Same(sel, R(1, 2, 3, 4)));

    const uint8_t green[3] = {0, 255, 0};
    ASSERT_EQ(clone->FillColor(green, R(0, 0, 1, 1), kQzChanThree, 0), kQzOk);
    // Writing one pixel costs one tile: only the tile under it is duplicated.
    EXPECT_EQ(TmmGetStatistics().liveTiles, live + 1);
    // The neighbour at 1,0 is still blue, so the tile's old contents were carried over before the
    // write.
    EXPECT_EQ(Read(*clone, R(0, 0, 2, 1), kQzChanThree, 3),
              (std::vector<uint8_t>{0, 255, 0, 0, 0, 255}));
    EXPECT_EQ(Read(img, R(0, 0, 2, 1), kQzChanThree, 3),
              (std::vector<uint8_t>{0, 0, 255, 0, 0, 255}));
    // The caller owns the clone. Deleting it releases its private tile and leaves the shared ones
    // to img.
    delete clone;
    EXPECT_EQ(TmmGetStatistics().liveTiles, live);
}

TEST_F(QzXTmmImageTest, CopyFromTakesPixelsAndSelectionAnswers) {
    QzXMemoryImage source;
    ASSERT_EQ(source.Create(kQzPixRGB, 4, 2, nullptr), kQzOk);
    source.SetResolution(300);
    std::vector<uint8_t> rgb(24);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 9);
    ASSERT_EQ(source.PutPixels(rgb.data(), 12, source.GetBounds(), 0, 1, 0), kQzOk);

    QzXTmmImage img;
    ASSERT_EQ(img.CopyFrom(&source, nullptr), kQzOk);
    EXPECT_EQ(img.GetResolution(), 300);
    // The copy has a mask channel of its own, but no selection is switched on and no rectangle is
    // cached yet.
    EXPECT_EQ(img.GetChannelMask(), 0x87);
    EXPECT_EQ(Read(img, img.GetBounds(), kQzChanThree, 3), rgb);
    EXPECT_EQ(img.HasMask(), 0);
    EXPECT_EQ(img.IsSelectionRectValid(), 0);

    // From another tiled picture: its selection comes along.
    img.SetHasMask(1);
    // Clears the mask first, then selects the single pixel 1,1.
    WriteMask(img, R(0, 0, 4, 2), 0);
    WriteMask(img, R(1, 1, 2, 2), 255);
    QzXTmmImage copy;
    ASSERT_EQ(copy.CopyFrom(&img, nullptr), kQzOk);
    EXPECT_EQ(copy.HasMask(), 1);
    QzRect sel;
    copy.GetSelectionRect(sel);
    EXPECT_TRUE(Same(sel, R(1, 1, 2, 2)));
    EXPECT_EQ(Read(copy, copy.GetBounds(), 0x87, 4), Read(img, img.GetBounds(), 0x87, 4));
}

// Colour fills of an indexed picture store the palette index nearest the
// colour; one-byte colour fills store the byte.
TEST_F(QzXTmmImageTest, FillsByType) {
    QzPalette palette(3);
    palette.SetColor(0, 0, 0, 0);
    palette.SetColor(1, 250, 10, 10);
    palette.SetColor(2, 10, 10, 250);
    const uint8_t blueish[3] = {0, 0, 200};
    struct Case {
        int type;
        const QzPalette* palette;
        uint8_t expected;
    };
    // By squared distance, (0, 0, 200) is 2700 from entry 2, 40000 from entry 0 and 98700 from
    // entry 1, so index 2 is stored. Gray takes the first byte, 0.
    const Case cases[] = {
        {kQzPixIndexed, &palette, 2},
        {kQzPixGray, nullptr, 0},
    };
    for (const Case& c : cases) {
        QzXTmmImage img;
        ASSERT_EQ(img.Create(c.type, 20, 20, c.palette), kQzOk);
        ASSERT_EQ(img.FillColor(blueish, R(2, 2, 5, 5), kQzChanOne, 0), kQzOk);
        EXPECT_EQ(Read(img, R(3, 3, 4, 4), kQzChanOne, 1)[0], c.expected) << c.type;
        EXPECT_EQ(Read(img, R(3, 3, 4, 4), kQzChanMask, 1)[0], 255);
        // FillValue stores 7 as it is, with no palette lookup, even though this palette has only
        // three entries.
        ASSERT_EQ(img.FillValue(7, R(0, 0, 20, 1), kQzChanOne, 0), kQzOk);
        EXPECT_EQ(Read(img, R(19, 0, 20, 1), kQzChanOne, 1)[0], 7);
    }
}

TEST_F(QzXTmmImageTest, ChannelSetsMustBeGiven) {
    QzXTmmImage img;
    ASSERT_EQ(img.Create(kQzPixRGB, 8, 8, nullptr), kQzOk);
    std::vector<uint8_t> rows(8 * 8 * 4);
    // DoGetPixels refuses an empty channel set. The buffer fits 0x87: 8 pixels of 4 bytes make the
    // 32-byte rows.
    EXPECT_EQ(img.DoGetPixels(rows.data(), 32, R(0, 0, 8, 8), 0, 1), kQzTmmFailure);
    EXPECT_EQ(img.GetPixels(rows.data(), 32, R(0, 0, 8, 8), 0x87, 1), kQzOk);
}

}  // namespace
