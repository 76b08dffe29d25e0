// Every pixel filter against hand-worked numbers: the tone tables, colour
// balance, the fixed-point convolution and blurs with their truncation, the
// threshold and amount rules, sharpening, the edge pipes and sepia.
#include "PipeTestSupport.h"

#include "core/filters/QzAdjustPipe.h"
#include "core/filters/QzColorPipe.h"
#include "core/filters/QzMTF3x3.h"
#include "core/filters/QzSharpFilter.h"
#include "core/filters/QzSmoothFilter.h"
#include "core/filters/QzXHSVPipe.h"
#include "core/filters/QzXNewSepia.h"
#include "core/filters/QzXRedEye.h"
#include "core/filters/QzXSobel.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace pipetest;

using Make = std::function<std::unique_ptr<QzImagePipe>()>;

// Runs pixel filters through a table of cases and compares each output byte for byte with values
// fixed in advance. Cases() pairs a factory with a source block and the expected bytes; EveryCase
// calls the factory, hands the new pipe to RunPipe and checks the result code and the pixels. The
// factory helpers capture their settings by value and build the pipe only when called, so the
// table holds recipes and no live pipes. The given width and height are those of the destination,
// and the source has to be larger by the pipe's margin on every side, or RunPipe's size checks
// fail. The sepia green curve is tested apart, straight from the pipe's table.
struct Case {
    // Goes into SCOPED_TRACE, so it is what tells the cases apart when one fails inside the shared
    // loop.
    std::string name;
    // Called once per run of the case; it has to return a fully configured pipe, since the loop
    // sets nothing afterwards.
    Make make;
    Block src;  // carries the pipe's margin
    // Destination width, not src.width: a 5-wide kernel has margin 2, so a source row of 9 pixels
    // yields width 5.
    int width;
    int height;
    // Tight rows without stride padding, width x height x bpp bytes in all; 4 x 3 RGB pixels need
    // 36.
    Bytes expected;
};

// The block is a single row high, so it suits only pipes of kernel size 1: with any margin,
// RunPipe would expect at least three source rows.
Block Gray(const Bytes& row) { return RowsOf(row, 1, 1); }
// Takes three bytes per pixel, so the row length must be a multiple of 3: six bytes make a width
// of 2. As with Gray, one row leaves no room for a margin.
Block Rgb(const Bytes& row) { return RowsOf(row, 3, 1); }

// The same gray row repeated over the 2m + 1 rows a one-row result needs.
Block GrayRows(const Bytes& row, int kernel) { return RowsOf(row, 1, kernel); }

// Pipe is named by the caller and Args are deduced. The arguments are captured by value because
// the lambda runs long after New has returned.
template <class Pipe, class... Args>
Make New(Args... args) {
    // The explicit base-class pointer gives the lambda the return type that Make expects, whatever
    // Pipe is.
    return [=] { return std::unique_ptr<QzImagePipe>(new Pipe(args...)); };
}

// The table the gamma filter hands over: g = tenths / 10, entry 0 is 0 and
// entry i is truncate(255 x ((i + 1) / 256)^(1 / g)).
Make Gamma(int tenths) {
    // The table is a local array that ends with this lambda, so the case relies on the QzRemapPipe
    // constructor copying the 256 bytes instead of keeping the pointer.
    return [=] {
        // Callers pass tenths from 8 to 22. Zero is not allowed, as 1 / g is the exponent below.
        const double g = tenths * 0.1;
        uint8_t table[256];
        // Set by hand because the formula does not reach 0 for every gamma: at 2.0 it would give
        // 255 x sqrt(1 / 256) = 15.9, so 15. The loop therefore starts at 1, where gamma 2.0 gives
        // 255 x sqrt(2 / 256) = 22.5, truncated to 22; input 63 gives 255 x sqrt(64 / 256) =
        // 127.5, so 127.
        table[0] = 0;
        for (int i = 1; i < 256; ++i)
            table[i] = uint8_t(std::trunc(255 * std::pow((i + 1) / 256.0, 1 / g)));
        return std::unique_ptr<QzImagePipe>(new QzRemapPipe(table));
    };
}

// Only the three levels vary between cases; the nine coefficients stay fixed, and the expected
// shifts scale with level / 100. Level a = 100 moves red by +25 and green by -15. At a = -50 that
// becomes -12.5 and +7.5, and the shift itself is truncated toward zero before it is added: 100
// turns into 88 and 107. Truncating the sum instead would give 87 for red.
Make Balance(int a, int b, int c) {
    return [=] {
        auto pipe = std::make_unique<QzColorBalance>();
        pipe->SetLevels(a, b, c, 25, 15, 15, 20, 20, 20, 35, 5, 5);
        return std::unique_ptr<QzImagePipe>(std::move(pipe));
    };
}

// Weights are listed row by row from the top left. The array is captured by value, so
// weights.data() still points at live numbers when the factory runs. With weights -1 left and +1
// right and bias 128, the neighbours 10 and 60 give 60 - 10 + 128 = 178. A weight of -0.5 on 3
// sums to -1.5, which the right shift takes down to -2, so bias 128 ends at 126 and not 127.
Make Kernel(std::array<double, 9> weights, int32_t bias) {
    return [=] {
        auto pipe = std::make_unique<QzMTF3x3>();
        pipe->SetKernel(weights.data());
        pipe->SetBias(bias);
        return std::unique_ptr<QzImagePipe>(std::move(pipe));
    };
}

// Works for any filter with SetAmount and SetThreshold. The threshold is judged on the full
// change, before the amount scales it. With amount 50 and threshold 10, a spike of 145 blurs to
// 109: its neighbours change by +9 and stay 100, while the spike changes by -36 and is blended.
// Each half is truncated separately, 145 x 50 / 100 = 72 and 109 x 50 / 100 = 54, so the result is
// 126 and not 127.
template <class Filter>
Make Smooth(int amount, int threshold) {
    return [=] {
        auto pipe = std::make_unique<Filter>();
        pipe->SetAmount(amount);
        pipe->SetThreshold(threshold);
        return std::unique_ptr<QzImagePipe>(std::move(pipe));
    };
}

// Sets nothing but the inversion. The other settings keep their defaults, under which even a noise
// source is expected to give 0 everywhere, or 255 when inverted.
Make Sobel(bool invert) {
    return [=] {
        auto pipe = std::make_unique<QzXSobel>();
        pipe->SetInvert(invert);
        return std::unique_ptr<QzImagePipe>(std::move(pipe));
    };
}

// The callback adjusts the new pipe before it is handed over as a base pointer, the last point
// where the QzXHSVPipe setters can be reached. An empty callback tests the pipe's default tables.
Make Hsv(std::function<void(QzXHSVPipe&)> set) {
    return [=] {
        auto pipe = std::make_unique<QzXHSVPipe>();
        set(*pipe);
        return std::unique_ptr<QzImagePipe>(std::move(pipe));
    };
}

// Cuts margin pixels off every side, which is what a kernel that copies its centre pixel must
// produce: 6 x 5 noise with margin 1 leaves 4 x 3. The block must be larger than twice the margin
// in both directions.
Block Centre(const Block& b, int margin) {
    Block c = Flat(b.width - 2 * margin, b.height - 2 * margin, b.bpp, 0);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int ch = 0; ch < b.bpp; ++ch) c.At(x, y, ch) = b.At(x + margin, y + margin, ch);
    return c;
}

// Entries follow the field order of Case: name, factory, source, destination width and height,
// expected bytes. When adding one, size the source row as width + kernel - 1 and its height
// likewise.
std::vector<Case> Cases() {
    // The fixed seed gives the same bytes on every run. The size is a 4 x 3 destination plus
    // margin 1, shared by the identity and Sobel cases.
    const Block noise3 = Random(6, 5, 3, 7);
    // A spike s in a row of 100: under five taps of 0.2 each neighbour moves
    // by (s - 100) / 5 and the spike itself by 4 (100 - s) / 5.
    auto spike = [](uint8_t s) { return GrayRows({100, 100, 100, 100, s, 100, 100, 100, 100}, 5); };

    // The spike is pixel 4 of nine, so all five windows of a 5-tap blur contain it and the
    // unthresholded result is flat: 150 gives (400 + 150) / 5 = 110 everywhere. The sharpening
    // step can be traced the same way: the first output pixel sees four 100s and one 200, smoothed
    // to 120, and 2 x 100 - 120 = 80; the next sees two 200s, smoothed to 140, giving 60. Past the
    // step the averages are 160 and 180, giving 240 and 220.
    return {
        // Brightness: clamp(i + amount x scale / 100).
        {"brightness 50x100",
         New<QzBrightnessAdjust>(int16_t(50), int16_t(100)),
         Gray({0, 100, 205, 206, 210, 255}),
         6,
         1,
         {50, 150, 255, 255, 255, 255}},
        {"brightness -300x100",
         New<QzBrightnessAdjust>(int16_t(-300), int16_t(100)),
         Gray({0, 128, 255}),
         3,
         1,
         {0, 0, 0}},
        {"brightness 1x60 truncates to 0",
         New<QzBrightnessAdjust>(int16_t(1), int16_t(60)),
         Gray({0, 100}),
         2,
         1,
         {0, 100}},
        {"brightness 2x60 adds 1",
         New<QzBrightnessAdjust>(int16_t(2), int16_t(60)),
         Gray({0, 100}),
         2,
         1,
         {1, 101}},
        {"brightness -100x60",
         New<QzBrightnessAdjust>(int16_t(-100), int16_t(60)),
         Gray({59, 60, 200}),
         3,
         1,
         {0, 0, 140}},
        {"brightness too large for 16 bits saturates",
         New<QzBrightnessAdjust>(int16_t(32767), int16_t(32767)),
         Gray({0, 255}),
         2,
         1,
         {255, 255}},
        {"brightness on RGB, same table",
         New<QzBrightnessAdjust>(int16_t(10), int16_t(100)),
         Rgb({0, 100, 250}),
         1,
         1,
         {10, 110, 255}},

        // Contrast: clamp(truncate(pivot + (amount x 0.01 + 1) x (i - pivot))).
        {"contrast -100 flattens to the pivot",
         New<QzContrastAdjust>(int16_t(-100), int16_t(150)),
         Gray({0, 100, 255}),
         3,
         1,
         {150, 150, 150}},
        {"contrast 0 is the identity",
         New<QzContrastAdjust>(int16_t(0), int16_t(150)),
         Gray({0, 1, 149, 150, 151, 254, 255}),
         7,
         1,
         {0, 1, 149, 150, 151, 254, 255}},
        {"contrast 100 doubles around 150",
         New<QzContrastAdjust>(int16_t(100), int16_t(150)),
         Gray({0, 74, 75, 76, 202, 203, 255}),
         7,
         1,
         {0, 0, 0, 2, 254, 255, 255}},
        {"contrast 50 truncates",
         New<QzContrastAdjust>(int16_t(50), int16_t(128)),
         Gray({101, 155}),
         2,
         1,
         {87, 168}},

        // Remap: null is the identity.
        {"remap of null is the identity",
         New<QzRemapPipe>(nullptr),
         Gray({0, 1, 128, 254, 255}),
         5,
         1,
         {0, 1, 128, 254, 255}},
        {"remap of gamma 1.0 is the identity",
         Gamma(10),
         Gray({0, 1, 63, 127, 200, 255}),
         6,
         1,
         {0, 1, 63, 127, 200, 255}},
        {"remap of gamma 2.0",
         Gamma(20),
         Gray({0, 1, 63, 127, 200, 255}),
         6,
         1,
         {0, 22, 127, 180, 225, 255}},
        {"remap of gamma 0.8",
         Gamma(8),
         Gray({0, 1, 63, 127, 200, 255}),
         6,
         1,
         {0, 0, 45, 107, 188, 255}},
        {"remap of gamma 2.2 on RGB",
         Gamma(22),
         Rgb({1, 63, 127, 200, 255, 0}),
         2,
         1,
         {28, 135, 186, 228, 255, 0}},

        // Colour balance with the standard coefficients.
        {"balance 0,0,0 changes nothing",
         Balance(0, 0, 0),
         Rgb({10, 20, 30, 0, 128, 255}),
         2,
         1,
         {10, 20, 30, 0, 128, 255}},
        {"balance 100,0,0: red +25, green -15",
         Balance(100, 0, 0),
         Rgb({10, 20, 30, 240, 10, 255}),
         2,
         1,
         {35, 5, 30, 255, 0, 255}},
        {"balance 0,100,0: green +20, red and blue -20",
         Balance(0, 100, 0),
         Rgb({10, 20, 30, 100, 240, 100}),
         2,
         1,
         {0, 40, 10, 80, 255, 80}},
        {"balance 0,0,100: blue +20, red and green -5",
         Balance(0, 0, 100),
         Rgb({10, 20, 30}),
         1,
         1,
         {5, 15, 50}},
        {"balance -50,0,0 truncates toward zero",
         Balance(-50, 0, 0),
         Rgb({100, 100, 100}),
         1,
         1,
         {88, 107, 100}},
        {"balance copies gray rows", Balance(100, 0, 0), Gray({10, 200}), 2, 1, {10, 200}},

        // 3 x 3 convolution: clamp(bias + (sum >> 16)).
        {"3x3 identity copies the centre", New<QzMTF3x3>(), noise3, 4, 3, Centre(noise3, 1).px},
        {"3x3 negative result clamps to 0",
         Kernel({0, 0, 0, 0, -1, 0, 0, 0, 0}, 0),
         Flat(3, 3, 1, 100),
         1,
         1,
         {0}},
        {"3x3 bias 128 lifts a flat emboss to grey",
         Kernel({-1, 0, 0, 0, 0, 0, 0, 0, 1}, 128),
         Flat(4, 3, 1, 77),
         2,
         1,
         {128, 128}},
        {"3x3 edge kernel with bias",
         Kernel({0, 0, 0, -1, 0, 1, 0, 0, 0}, 128),
         GrayRows({10, 30, 60, 100, 60, 30, 10}, 3),
         5,
         1,
         {178, 198, 128, 58, 78}},
        {"3x3 shift rounds toward minus infinity",
         Kernel({0, 0, 0, 0, -0.5, 0, 0, 0, 0}, 128),
         Flat(3, 3, 1, 3),
         1,
         1,
         {126}},
        {"3x3 large result clamps to 255",
         Kernel({0, 0, 0, 0, 2, 0, 0, 0, 0}, 0),
         Flat(3, 3, 1, 200),
         1,
         1,
         {255}},

        // Blurs: every table entry truncated on its own.
        {"blur 3 keeps flat 200", New<QzBlur2Pass3x3>(), Flat(5, 5, 1, 200), 3, 3, Bytes(9, 200)},
        {"blur 3 turns flat 1 into 0", New<QzBlur2Pass3x3>(), Flat(5, 5, 1, 1), 3, 3, Bytes(9, 0)},
        {"blur 3 darkens flat 255 to 253",
         New<QzBlur2Pass3x3>(),
         Flat(3, 3, 3, 255),
         1,
         1,
         {253, 253, 253}},
        {"blur 5 keeps flat 255", New<QzBlur2Pass5x5>(), Flat(6, 5, 1, 255), 2, 1, {255, 255}},
        {"blur 7 darkens flat 255 to 253", New<QzBlur2Pass7x7>(), Flat(7, 7, 1, 255), 1, 1, {253}},
        {"blur 9 darkens flat 255 to 253", New<QzBlur2Pass9x9>(), Flat(9, 9, 1, 255), 1, 1, {253}},
        {"gaussian darkens flat 100 to 98", New<QzGaussianBlur2Pass7x7>(), Flat(8, 7, 3, 100), 2, 1,
         Bytes(6, 98)},
        {"blur 5 of a spike",
         Smooth<QzBlur2Pass5x5>(100, 0),
         spike(150),
         5,
         1,
         {110, 110, 110, 110, 110}},

        // Threshold 10 keeps changes of +10 and more or -11 and less.
        {"threshold 10 keeps +10 and -40",
         Smooth<QzBlur2Pass5x5>(100, 10),
         spike(150),
         5,
         1,
         {110, 110, 110, 110, 110}},
        {"threshold 10 drops +9",
         Smooth<QzBlur2Pass5x5>(100, 10),
         spike(145),
         5,
         1,
         {100, 100, 109, 100, 100}},
        {"threshold 10 keeps -11",
         Smooth<QzBlur2Pass5x5>(100, 10),
         spike(45),
         5,
         1,
         {89, 89, 89, 89, 89}},
        {"threshold 10 drops -10",
         Smooth<QzBlur2Pass5x5>(100, 10),
         spike(50),
         5,
         1,
         {100, 100, 90, 100, 100}},
        // Threshold -10 keeps only changes from -10 to +9.
        {"threshold -10 drops +10 and -40",
         Smooth<QzBlur2Pass5x5>(100, -10),
         spike(150),
         5,
         1,
         {100, 100, 150, 100, 100}},
        {"threshold -10 keeps +9",
         Smooth<QzBlur2Pass5x5>(100, -10),
         spike(145),
         5,
         1,
         {109, 109, 145, 109, 109}},
        {"threshold -10 keeps -10",
         Smooth<QzBlur2Pass5x5>(100, -10),
         spike(50),
         5,
         1,
         {90, 90, 50, 90, 90}},
        {"threshold -10 drops -11",
         Smooth<QzBlur2Pass5x5>(100, -10),
         spike(45),
         5,
         1,
         {100, 100, 45, 100, 100}},
        {"threshold beyond 192 is 192",
         Smooth<QzBlur2Pass5x5>(100, 500),
         GrayRows({0, 0, 0, 0, 255, 0, 0, 0, 0}, 5),
         5,
         1,
         {0, 0, 51, 0, 0}},

        // Amount: o x (100 - a) / 100 + f x a / 100, each truncated.
        {"amount 0 gives the unfiltered pixels",
         Smooth<QzBlur2Pass5x5>(0, 0),
         spike(145),
         5,
         1,
         {100, 100, 145, 100, 100}},
        {"amount 50 halves both",
         Smooth<QzBlur2Pass5x5>(50, 0),
         spike(145),
         5,
         1,
         {104, 104, 126, 104, 104}},
        {"amount beyond 100 is 100",
         Smooth<QzBlur2Pass5x5>(250, 0),
         spike(145),
         5,
         1,
         {109, 109, 109, 109, 109}},
        {"threshold before amount",
         Smooth<QzBlur2Pass5x5>(50, 10),
         spike(145),
         5,
         1,
         {100, 100, 126, 100, 100}},

        // Sharpening: clamp(2 x original - smoothed).
        {"sharpen doubles a step",
         New<QzSharp2Pass5x5>(),
         GrayRows({100, 100, 100, 100, 200, 200, 200, 200}, 5),
         4,
         1,
         {80, 60, 240, 220}},
        {"sharpen saturates at 0 and 255",
         New<QzSharp2Pass5x5>(),
         GrayRows({0, 0, 0, 0, 255, 255, 255, 255}, 5),
         4,
         1,
         {0, 0, 255, 255}},
        {"sharpen 7 on RGB saturates",
         New<QzSharp2Pass7x7>(),
         RowsOf({0,   255, 0,   0,   255, 0,   0,   255, 0,   0,   255, 0,
                 255, 0,   255, 255, 0,   255, 255, 0,   255, 255, 0,   255},
                3, 7),
         2,
         1,
         {0, 255, 0, 255, 0, 255}},

        // Edges.
        {"sobel defaults give 0", Sobel(false), noise3, 4, 3, Bytes(36, 0)},
        {"sobel defaults inverted give 255", Sobel(true), noise3, 4, 3, Bytes(36, 255)},
        {"outline of a flat area is white", New<QzXOutline>(), Flat(5, 4, 3, 90), 3, 2,
         Bytes(18, 255)},
        {"outline of a black-white edge is black",
         New<QzXOutline>(),
         GrayRows({0, 0, 255, 255}, 3),
         2,
         1,
         {0, 0}},

        // Sepia.
        {"sepia of grey 128", New<QzXNewSepia>(), Rgb({128, 128, 128}), 1, 1, {143, 128, 107}},
        {"sepia keeps black and white",
         New<QzXNewSepia>(),
         Rgb({0, 0, 0, 255, 255, 255}),
         2,
         1,
         {0, 0, 0, 255, 255, 255}},
        {"sepia of pure red", New<QzXNewSepia>(), Rgb({255, 0, 0}), 1, 1, {92, 76, 56}},
        {"sepia copies gray rows", New<QzXNewSepia>(), Gray({3, 128}), 2, 1, {3, 128}},

        // Hue and saturation through HSV (H 0..251) and back.
        {"hsv identity keeps pure colours",
         Hsv([](QzXHSVPipe&) {}),
         Rgb({255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128}),
         4,
         1,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128}},
        {"hsv identity rounds a round trip",
         Hsv([](QzXHSVPipe&) {}),
         Rgb({10, 200, 30}),
         1,
         1,
         {10, 200, 28}},
        {"hsv without saturation is grey",
         Hsv([](QzXHSVPipe& p) { p.FillSaturationTable(0); }),
         Rgb({200, 100, 50, 10, 200, 30}),
         2,
         1,
         {200, 200, 200, 200, 200, 200}},
        {"hsv hue turned by a third",
         Hsv([](QzXHSVPipe& p) {
             // A local array, so the case relies on SetHueTable copying it: the pipe runs after
             // this callback has returned.
             uint8_t t[256];
             // A third of the 252 hue steps is 84. Red at 0 moves to 84, green, and blue at 168
             // reaches 252, which wraps to 0, red. The modulo keeps every entry within 0..251,
             // also for the indexes 252..255 that are no hues.
             for (int i = 0; i < 256; ++i) t[i] = uint8_t((i + 84) % 252);
             p.SetHueTable(t);
         }),
         Rgb({255, 0, 0, 0, 0, 255}),
         2,
         1,
         {0, 255, 0, 255, 0, 0}},
        {"hsv value filled",
         Hsv([](QzXHSVPipe& p) { p.FillValueTable(100); }),
         Rgb({255, 0, 0, 30, 30, 30}),
         2,
         1,
         {100, 0, 0, 100, 100, 100}},
        {"hsv copies gray rows",
         Hsv([](QzXHSVPipe& p) { p.FillValueTable(0); }),
         Gray({9, 250}),
         2,
         1,
         {9, 250}},

        // Red-eye, strength 100 (limit 252): saturation 253 and more loses
        // saturation and value; 126..252 with value 192 and more loses
        // saturation only; the rest keeps its exact colour.
        {"red-eye 100: saturation 255", New<QzXRedEye>(100), Rgb({255, 0, 0}), 1, 1, {63, 50, 50}},
        {"red-eye 100: saturation 254", New<QzXRedEye>(100), Rgb({255, 1, 1}), 1, 1, {63, 51, 51}},
        {"red-eye 100: saturation 252, bright",
         New<QzXRedEye>(100),
         Rgb({255, 3, 3}),
         1,
         1,
         {255, 205, 205}},
        {"red-eye 100: saturation 127, bright",
         New<QzXRedEye>(100),
         Rgb({255, 128, 128}),
         1,
         1,
         {255, 230, 230}},
        {"red-eye 100: saturation 128, value 191 kept",
         New<QzXRedEye>(100),
         Rgb({191, 95, 95}),
         1,
         1,
         {191, 95, 95}},
        {"red-eye 100: saturation 55 kept",
         New<QzXRedEye>(100),
         Rgb({255, 200, 200}),
         1,
         1,
         {255, 200, 200}},
        {"red-eye 100: a whole row",
         New<QzXRedEye>(100),
         Rgb({255, 0, 0, 191, 95, 95, 255, 3, 3, 0, 0, 0}),
         4,
         1,
         {63, 50, 50, 191, 95, 95, 255, 205, 205, 0, 0, 0}},
        {"red-eye 50: limit 126", New<QzXRedEye>(50), Rgb({255, 128, 128}), 1, 1, {63, 57, 57}},
        {"red-eye 0: every colour, not grey",
         New<QzXRedEye>(0),
         Rgb({10, 200, 30, 80, 80, 80}),
         2,
         1,
         {41, 50, 41, 80, 80, 80}},
        {"red-eye 60, the tool's strength",
         New<QzXRedEye>(60),
         Rgb({200, 40, 30}),
         1,
         1,
         {50, 42, 42}},
        {"red-eye strength above 100 is 100",
         New<QzXRedEye>(150),
         Rgb({255, 3, 3}),
         1,
         1,
         {255, 205, 205}},
        {"red-eye strength below 0 is 0", New<QzXRedEye>(-5), Rgb({255, 3, 3}), 1, 1, {63, 51, 51}},
        {"red-eye copies gray rows", New<QzXRedEye>(100), Gray({0, 255}), 2, 1, {0, 255}},
    };
}

TEST(PixelFilterCases, EveryCase) {
    // The temporary vector is bound directly by the range-for, so it stays alive for the whole
    // loop and c may be a reference into it.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new pipe for every case keeps tables, amounts and thresholds from carrying over into
        // the next one.
        auto pipe = c.make();
        // The source's bpp decides whether ProcessRgb or ProcessGray runs, so choosing Gray or Rgb
        // in the table also chooses the code path. The guard-byte and source checks run here for
        // every case too.
        const PipeRun run = RunPipe(*pipe, c.src, c.width, c.height);
        EXPECT_EQ(run.result, kQzOk);
        // Vector comparison includes the length, so an expected list of the wrong size fails as
        // well.
        EXPECT_EQ(run.out.px, c.expected);
    }
}

// The green curve is the identity but for 24 inputs where i x (1/255) x 255
// rounds just below i.
TEST(PixelFilterCases, SepiaGreenCurve) {
    // The inputs lie 4 apart from 33 to 61, 8 apart from 66 to 122 and 16 apart from 132 to 244.
    // The step doubles at each power of two, as the spacing of floating-point values does, so a
    // change in the order or precision of the arithmetic would show up here.
    const std::set<int> lower = {33, 37,  41,  45,  49,  53,  57,  61,  66,  74,  82,  90,
                                 98, 106, 114, 122, 132, 148, 164, 180, 196, 212, 228, 244};
    QzXNewSepia sepia;
    // Table 1 is green. Truncation turns a product just below 33 into 32, hence i - 1 for the
    // listed inputs. The index is streamed so that a failure names its input.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(sepia.GetTable(1)[i], lower.count(i) ? i - 1 : i) << i;
}

}  // namespace
