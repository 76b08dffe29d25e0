// A bilevel picture moves its colour channel and its selection mask as bit
// rows, each on its own: every view over such a picture and the copy must
// size, clip and place those rows as bits. Each case reads or writes a
// rectangle that reaches past one side (or all sides) of a view and compares
// every pixel with a plain model of the picture, one value a pixel: a view
// pixel shows the model pixel its geometry names, and a pixel beyond the
// picture reads as the background (white in the colour, unselected in the
// mask). The buffers are exactly as long as the rows, so a row counted in
// bytes where it holds bits overruns them under AddressSanitizer.
#include "ViewTestSupport.h"

#include "core/convert/QzXModeChangedImage.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzX180Image.h"
#include "core/views/QzX90LImage.h"
#include "core/views/QzX90RImage.h"
#include "core/views/QzXCompositeImage.h"
#include "core/views/QzXFlipImage.h"
#include "core/views/QzXFramedImage.h"
#include "core/views/QzXMirrorImage.h"
#include "core/views/QzXOneChannelImage.h"

#include <functional>
#include <memory>
#include <string>

namespace bitrows {

using viewtest::Hash;

// One value a pixel (0 or 1) for the colour channel and for the mask.
struct Model {
    int w = 0, h = 0;
    std::vector<uint8_t> colour, mask;

    Model() = default;
    Model(int width, int height, int seed) : w(width), h(height) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                colour.push_back(Hash(x, y, seed) & 1);
                mask.push_back(Hash(x, y, seed + 1) & 1);
            }
    }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    uint8_t& At(int x, int y, int channel) {
        return (channel == kQzChanMask ? mask : colour)[size_t(y) * w + x];
    }
    // Beyond the picture: white in the colour, unselected in the mask.
    int Get(int x, int y, int channel) const {
        if (!Inside(x, y)) return channel == kQzChanMask ? 0 : 1;
        return (channel == kQzChanMask ? mask : colour)[size_t(y) * w + x];
    }
};

// Rows of a rectangle in one channel: 8 pixels a byte, most significant bit
// first (bits), or one byte a pixel, 0 or 255.
size_t RowBytesFor(int width, bool bits) { return bits ? size_t(width + 7) / 8 : size_t(width); }

int PixelOf(const std::vector<uint8_t>& rows, size_t rowBytes, int x, int y, bool bits) {
    if (bits) return (rows[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
    const uint8_t v = rows[y * rowBytes + x];
    return v == 255 ? 1 : v == 0 ? 0 : -int(v);  // anything else is wrong
}

void SetPixel(std::vector<uint8_t>& rows, size_t rowBytes, int x, int y, bool bits, int v) {
    if (bits) {
        if (v) rows[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    } else {
        rows[y * rowBytes + x] = v ? 255 : 0;
    }
}

// Puts a model into a picture whose pixels are bits (bilevel) or bytes
// (grey, 0 / 255), with its mask when the picture has one.
void Store(QzXImage& img, const Model& m) {
    const bool bits = img.GetPixelType() == kQzPixBilevel;
    const size_t rb = RowBytesFor(m.w, bits);
    for (int channel : {kQzChanOne, kQzChanMask}) {
        if (!(img.GetChannelMask() & channel)) continue;
        std::vector<uint8_t> rows(rb * m.h, 0);
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) SetPixel(rows, rb, x, y, bits, m.Get(x, y, channel));
        ASSERT_EQ(img.PutPixels(rows.data(), rb, R(0, 0, m.w, m.h), channel, 1, 0), kQzOk);
    }
}

// Checks that a picture holds the model, in every channel it has.
void ExpectHolds(QzXImage& img, const Model& m, const std::string& what) {
    const bool bits = img.GetPixelType() == kQzPixBilevel;
    const size_t rb = RowBytesFor(m.w, bits);
    for (int channel : {kQzChanOne, kQzChanMask}) {
        if (!(img.GetChannelMask() & channel)) continue;
        std::vector<uint8_t> rows(rb * m.h, 0);
        ASSERT_EQ(img.GetPixels(rows.data(), rb, R(0, 0, m.w, m.h), channel, 1), kQzOk);
        int wrong = 0;
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x)
                if (PixelOf(rows, rb, x, y, bits) != m.Get(x, y, channel) && wrong++ < 3)
                    ADD_FAILURE() << what << ": channel " << channel << " pixel " << x << "," << y;
    }
}

// A view over stored pictures, with its geometry written out: Map names the
// stored pixel a view pixel shows (also for pixels beyond the view, as the
// views hand such rectangles on for their source to clip).
struct Scene {
    std::vector<std::unique_ptr<QzXImage>> pictures;  // stored pictures first, then views
    QzXImage* view = nullptr;
    Model model;             // the pixels of pictures[0]
    Model overlay;           // the composite's upper picture
    QzPoint at{0, 0};        // where the overlay lies
    bool composite = false;  // reads blend the overlay; no writes
    bool clipsWrites = false;
    std::function<void(int, int, int&, int&)> map;

    ~Scene() {
        while (!pictures.empty()) pictures.pop_back();  // views before what they show
    }
    bool Bits() const { return view->GetPixelType() == kQzPixBilevel; }
    int Expected(int x, int y, int channel) const {
        int sx = 0, sy = 0;
        map(x, y, sx, sy);
        int v = model.Get(sx, sy, channel);
        if (!composite || !model.Inside(x, y) || !overlay.Inside(x - at.x, y - at.y)) return v;
        // The overlay goes on top where its mask is set, its mask too.
        if (overlay.Get(x - at.x, y - at.y, kQzChanMask))
            v = overlay.Get(x - at.x, y - at.y, channel);
        return v;
    }
};

enum class Kind {
    Tmm,
    Memory,
    Framed,
    Flip,
    Mirror,
    Half,
    Left,
    Right,
    OneChannel,
    BilevelOfGrey,
    GreyOfBilevel,
    Composite
};

const char* Name(Kind k) {
    static const char* names[] = {"tmm",
                                  "memory",
                                  "framed",
                                  "flip",
                                  "mirror",
                                  "180",
                                  "90L",
                                  "90R",
                                  "one channel",
                                  "bilevel of grey",
                                  "grey of bilevel",
                                  "composite"};
    return names[int(k)];
}

constexpr int kW = 21, kH = 7;  // partial bytes at the end of every row

template <typename View>
View* Add(Scene& s, View* v) {
    s.pictures.emplace_back(v);
    return v;
}

QzXTmmImage* NewTmm(Scene& s, int type, const Model& m) {
    auto* img = Add(s, new QzXTmmImage);
    EXPECT_EQ(img->Create(type, m.w, m.h, nullptr), kQzOk);
    Store(*img, m);
    img->SetHasMask(1);
    return img;
}

void Build(Scene& s, Kind kind) {
    s.model = Model(kW, kH, 3);
    const int type = kind == Kind::BilevelOfGrey ? kQzPixGray : kQzPixBilevel;
    QzXImage* stored = nullptr;
    if (kind == Kind::Memory) {
        auto* img = Add(s, new QzXMemoryImage);
        ASSERT_EQ(img->Create(kQzPixBilevel, kW, kH, nullptr), kQzOk);
        Store(*img, s.model);
        stored = img;
    } else {
        stored = NewTmm(s, type, s.model);
    }
    s.map = [](int x, int y, int& sx, int& sy) { sx = x, sy = y; };
    switch (kind) {
    case Kind::Tmm:
    case Kind::Memory:
        s.view = stored;
        break;
    case Kind::Framed: {
        auto* v = Add(s, new QzXFramedImage);
        ASSERT_EQ(v->Attach(stored, R(3, 1, 17, 6)), kQzOk);
        s.map = [](int x, int y, int& sx, int& sy) { sx = x + 3, sy = y + 1; };
        s.clipsWrites = true;
        s.view = v;
        break;
    }
    case Kind::Flip: {
        auto* v = Add(s, new QzXFlipImage);
        ASSERT_EQ(v->Attach(stored), kQzOk);
        s.map = [](int x, int y, int& sx, int& sy) { sx = x, sy = kH - 1 - y; };
        s.view = v;
        break;
    }
    case Kind::Mirror: {
        auto* v = Add(s, new QzXMirrorImage);
        ASSERT_EQ(v->Attach(stored), kQzOk);
        s.map = [](int x, int y, int& sx, int& sy) { sx = kW - 1 - x, sy = y; };
        s.view = v;
        break;
    }
    case Kind::Half: {
        auto* v = Add(s, new QzX180Image);
        ASSERT_EQ(v->Attach(stored), kQzOk);
        s.map = [](int x, int y, int& sx, int& sy) { sx = kW - 1 - x, sy = kH - 1 - y; };
        s.view = v;
        break;
    }
    case Kind::Left: {  // turned counter-clockwise: the top row becomes the left column
        auto* v = Add(s, new QzX90LImage);
        ASSERT_EQ(v->Attach(stored), kQzOk);
        s.map = [](int x, int y, int& sx, int& sy) { sx = kW - 1 - y, sy = x; };
        s.view = v;
        break;
    }
    case Kind::Right: {  // turned clockwise: the top row becomes the right column
        auto* v = Add(s, new QzX90RImage);
        ASSERT_EQ(v->Attach(stored), kQzOk);
        s.map = [](int x, int y, int& sx, int& sy) { sx = y, sy = kH - 1 - x; };
        s.view = v;
        break;
    }
    case Kind::OneChannel: {
        auto* v = Add(s, new QzXOneChannelImage);
        ASSERT_EQ(v->Attach(stored, kQzChan0), kQzOk);
        s.view = v;
        break;
    }
    case Kind::BilevelOfGrey:
    case Kind::GreyOfBilevel: {
        auto* v = Add(s, new QzXModeChangedImage);
        const int shown = kind == Kind::BilevelOfGrey ? kQzPixBilevel : kQzPixGray;
        ASSERT_EQ(v->Attach(stored, shown, nullptr, kQzDitherMethodThreshold), kQzOk);
        s.view = v;
        break;
    }
    case Kind::Composite: {
        // The overlay hangs over the base's right edge.
        s.overlay = Model(9, 4, 11);
        s.at = QzPoint{15, 2};
        QzXTmmImage* overlay = NewTmm(s, kQzPixBilevel, s.overlay);
        auto* v = Add(s, new QzXCompositeImage);
        ASSERT_EQ(v->Attach(stored, overlay, s.at), kQzOk);
        s.composite = true;
        s.view = v;
        break;
    }
    }
}

const Kind kAllKinds[] = {Kind::Tmm,           Kind::Memory,        Kind::Framed,
                          Kind::Flip,          Kind::Mirror,        Kind::Half,
                          Kind::Left,          Kind::Right,         Kind::OneChannel,
                          Kind::BilevelOfGrey, Kind::GreyOfBilevel, Kind::Composite};

// Rectangles reaching past each side, past all four, lying wholly outside,
// and one inside that starts inside a byte.
std::vector<QzRect> RectsFor(int w, int h) {
    return {R(-5, 1, 6, h - 1),        R(w - 6, 1, w + 5, h - 1), R(1, -3, w - 1, 3),
            R(2, h - 3, w - 2, h + 2), R(-9, -2, w + 7, h + 2),   R(w + 1, 0, w + 12, 2),
            R(3, 1, w - 2, h - 1)};
}

std::string Describe(Kind kind, const QzRect& r, int channel) {
    return std::string(Name(kind)) + " rect " + std::to_string(r.left) + "," +
           std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom) +
           " channel " + std::to_string(channel);
}

class BilevelBitRows : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_EQ(TmmInitialize(0, 64 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }
};

TEST_F(BilevelBitRows, ReadsReachingOutsideShowThePictureAndTheBackground) {
    for (Kind kind : kAllKinds)
        for (int channel : {kQzChanOne, kQzChanMask}) {
            Scene s;
            Build(s, kind);
            if (HasFatalFailure()) return;
            if (!(s.view->GetChannelMask() & channel)) continue;
            const bool bits = s.Bits();
            for (const QzRect& r : RectsFor(s.view->GetWidth(), s.view->GetHeight())) {
                const std::string what = Describe(kind, r, channel);
                const size_t rb = RowBytesFor(r.Width(), bits);
                std::vector<uint8_t> rows(rb * r.Height(), 0xA5);
                ASSERT_EQ(s.view->GetPixels(rows.data(), rb, r, channel, 1), kQzOk) << what;
                int wrong = 0;
                for (int y = 0; y < r.Height(); ++y)
                    for (int x = 0; x < r.Width(); ++x) {
                        const int want = s.Expected(r.left + x, r.top + y, channel);
                        if (PixelOf(rows, rb, x, y, bits) != want && wrong++ < 3)
                            ADD_FAILURE() << what << ": pixel " << r.left + x << "," << r.top + y
                                          << " should be " << want;
                    }
            }
        }
}

// Writes a pattern through the view and applies it to the model: a pixel
// inside the view that shows a stored pixel takes the new value; with
// throughMask only where the stored mask is set (and a masked write of the
// mask leaves unselected pixels unselected).
void WriteAndCheck(Kind kind, const QzRect& r, int channels, int throughMask) {
    Scene s;
    Build(s, kind);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string what =
        Describe(kind, r, channels) + " through mask " + std::to_string(throughMask);
    const bool bits = s.Bits() && channels != (kQzChanMask | kQzChanOne);
    const int perPixel = bits ? 1 : BytesPerPixel(channels);
    const size_t rb = bits ? RowBytesFor(r.Width(), true) : size_t(r.Width()) * perPixel;
    std::vector<uint8_t> rows(rb * r.Height(), 0);
    Model expected = s.model;
    const Model old = s.model;
    // A picture without a mask takes every write whole.
    const bool masked = throughMask && (s.pictures[0]->GetChannelMask() & kQzChanMask);
    const int vw = s.view->GetWidth(), vh = s.view->GetHeight();
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) {
            const int vx = r.left + x, vy = r.top + y;
            // One new value a channel, in the channel set's order (mask first).
            int values[2] = {Hash(vx, vy, 21) & 1, Hash(vx, vy, 22) & 1};
            if (bits)
                SetPixel(rows, rb, x, y, true, values[0]);
            else
                for (int c = 0; c < perPixel; ++c)
                    rows[y * rb + size_t(x) * perPixel + c] = values[c] ? 255 : 0;
            int sx = 0, sy = 0;
            s.map(vx, vy, sx, sy);
            const bool reaches = (!s.clipsWrites || (vx >= 0 && vy >= 0 && vx < vw && vy < vh)) &&
                                 old.Inside(sx, sy);
            if (!reaches || (masked && !old.Get(sx, sy, kQzChanMask))) continue;
            int i = 0;
            for (int channel : {kQzChanMask, kQzChanOne})
                if (channels & channel) expected.At(sx, sy, channel) = uint8_t(values[i++]);
        }
    ASSERT_EQ(s.view->PutPixels(rows.data(), rb, r, channels, 1, throughMask), kQzOk) << what;
    ExpectHolds(*s.pictures[0], expected, what);
}

TEST_F(BilevelBitRows, WritesReachingOutsideChangeOnlyWhatTheViewShows) {
    for (Kind kind : kAllKinds) {
        if (kind == Kind::Composite) continue;  // read-only
        for (int channel : {kQzChanOne, kQzChanMask})
            for (int throughMask : {0, 1}) {
                if (kind == Kind::Memory && channel == kQzChanMask) continue;  // no mask
                for (const QzRect& r :
                     RectsFor(kind == Kind::Left || kind == Kind::Right ? kH : kW,
                              kind == Kind::Left || kind == Kind::Right ? kW : kH))
                    WriteAndCheck(kind, r, channel, throughMask);
            }
    }
}

// Masked writes of a bilevel picture's mask and colour together move a mask
// byte and a colour byte (0 or 255) a pixel.
TEST_F(BilevelBitRows, MaskedWritesOfMaskAndColourTogetherReachingOutside) {
    for (Kind kind : {Kind::Tmm, Kind::Framed, Kind::Flip, Kind::Mirror, Kind::OneChannel})
        for (const QzRect& r : RectsFor(kW, kH))
            WriteAndCheck(kind, r, kQzChanMask | kQzChanOne, 1);
}

// A copy from a rectangle reaching outside the source gives the target the
// background where the rectangle leaves the source, placed in the target's
// own rectangle, and leaves the rest of the target alone.
TEST_F(BilevelBitRows, CopiesFromRectanglesReachingOutside) {
    const Model source(kW, kH, 3);
    for (bool memoryTarget : {false, true})
        for (int channels : {kQzChanOne, kQzChanMask, kQzChanOne | kQzChanMask})
            for (const QzRect& from : RectsFor(kW, kH)) {
                if (memoryTarget && (channels & kQzChanMask)) continue;  // no mask to copy into
                Scene s;
                QzXTmmImage* src = NewTmm(s, kQzPixBilevel, source);
                // The target: larger than the rectangle, its copy starting inside a byte.
                const QzRect to = R(5, 2, 5 + from.Width(), 2 + from.Height());
                Model expected(from.Width() + 11, from.Height() + 4, 31);
                QzXImage* target = nullptr;
                if (memoryTarget) {
                    auto* img = Add(s, new QzXMemoryImage);
                    ASSERT_EQ(img->Create(kQzPixBilevel, expected.w, expected.h, nullptr), kQzOk);
                    target = img;
                } else {
                    auto* img = Add(s, new QzXTmmImage);
                    ASSERT_EQ(img->Create(kQzPixBilevel, expected.w, expected.h, nullptr), kQzOk);
                    target = img;
                }
                Store(*target, expected);
                if (HasFatalFailure()) return;
                for (int y = 0; y < from.Height(); ++y)
                    for (int x = 0; x < from.Width(); ++x)
                        for (int channel : {kQzChanOne, kQzChanMask})
                            if (channels & channel)
                                expected.At(to.left + x, to.top + y, channel) =
                                    uint8_t(source.Get(from.left + x, from.top + y, channel));
                const std::string what = Describe(Kind::Tmm, from, channels) +
                                         (memoryTarget ? " into memory" : " into tmm");
                ASSERT_EQ(CopyImageRect(target, to, src, from, channels, 0, nullptr, 0), kQzOk)
                    << what;
                ExpectHolds(*target, expected, what);
            }
}

}  // namespace bitrows
