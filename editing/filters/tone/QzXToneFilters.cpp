/*
 * Turns the parameter words of each tone command into settings of the point pipe its constructor
 * creates. Where there are words, SetPipe checks them before it touches the pipe, so a rejected
 * block leaves the earlier settings in place. Automatic levels takes no words: its Apply counts
 * the selection's levels, derives a table from them and only then runs the pipe. That run, like
 * the sepia preview, attaches the pipeline to the picture through a filtered view and lets
 * ApplyPipeline write the target.
 */
#include "editing/filters/tone/QzXToneFilters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "core/convert/QzXModeChangedImage.h"
#include "core/filters/QzAdjustPipe.h"
#include "core/filters/QzColorPipe.h"
#include "core/filters/QzXFilteredImage.h"
#include "core/filters/QzXNewSepia.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/tiled/QzTmm.h"

namespace {
bool ToneAmountInRange(int value) { return value >= -100 && value <= 100; }
}  // namespace

// The base gets the number of int16 parameter words and the pipe. A failed allocation passes null
// instead of throwing out of the constructor.
QzXFilterBrightness::QzXFilterBrightness()
    : QzXPipeFilter(1, new (std::nothrow) QzBrightnessAdjust(0, 60)) {
    progressTextId = 34002;
    dialogTemplateId = 856;
}

int QzXFilterBrightness::SetPipe(const int16_t* params) {
    if (!ToneAmountInRange(params[0])) return kQzNothingDone;
    static_cast<QzBrightnessAdjust*>(pipe_)->SetBrightness(params[0]);
    return kQzOk;
}

QzXFilterContrast::QzXFilterContrast()
    : QzXPipeFilter(1, new (std::nothrow) QzContrastAdjust(0, 150)) {
    progressTextId = 34003;
    dialogTemplateId = 857;
}

int QzXFilterContrast::SetPipe(const int16_t* params) {
    if (!ToneAmountInRange(params[0])) return kQzNothingDone;
    static_cast<QzContrastAdjust*>(pipe_)->SetContrast(params[0]);
    return kQzOk;
}

QzXFilterColorBalance::QzXFilterColorBalance()
    : QzXPipeFilter(3, new (std::nothrow) QzColorBalance) {
    progressTextId = 34005;
    dialogTemplateId = 219;
}

int QzXFilterColorBalance::SetPipe(const int16_t* params) {
    // All three words are checked before SetLevels, so 10, 0, 120 is refused as a whole and no
    // channel moves.
    for (int i = 0; i < 3; ++i)
        if (!ToneAmountInRange(params[i])) return kQzNothingDone;
    static_cast<QzColorBalance*>(pipe_)->SetLevels(params[0], params[1], params[2], 25, 15, 15, 20,
                                                   20, 20, 35, 5, 5);
    return kQzOk;
}

int QzXFilterColorBalance::Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
                                 const QzRect& targetRect) {
    // Room for the pass that follows; whether a tile could be spilled does
    // not matter to the result.
    TmmReleaseMemory();
    return QzXPipeFilter::Apply(source, sourceRect, target, targetRect);
}

QzXFilterGamma::QzXFilterGamma() : QzXPipeFilter(1, new (std::nothrow) QzRemapPipe) {
    progressTextId = 34008;
    dialogTemplateId = 169;
    // The starting value must lie in SetPipe's range of 8 to 22; a zero word would be refused
    // there.
    SetWord(0, 10);
    BuildTable(10, table_);
}

void QzXFilterGamma::BuildTable(int tenths, uint8_t table[256]) {
    const double g = tenths * 0.1;
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    if (g == 0) return;
    table[0] = 0;
    // Counting from i + 1 over 256 lets level 255 reach the full 255 and makes 10 tenths an exact
    // identity: 255 (i + 1) / 256 truncates to i. With 22 tenths, level 63 gives 0.25 to the power
    // 1 / 2.2, about 0.5325, and so 135.
    for (int i = 1; i < 256; ++i)
        table[i] = static_cast<uint8_t>(255.0 * std::pow((i + 1) / 256.0, 1.0 / g));
}

int QzXFilterGamma::SetPipe(const int16_t* params) {
    if (params[0] < 8 || params[0] > 22) return kQzNothingDone;
    BuildTable(params[0], table_);
    static_cast<QzRemapPipe*>(pipe_)->SetTable(table_);
    return kQzOk;
}

QzXFilterAutoHighShadow::QzXFilterAutoHighShadow()
    : QzXPipeFilter(0, new (std::nothrow) QzRemapPipe) {
    progressTextId = 34013;
    flags1 = static_cast<uint16_t>(flags1 & ~kHasDialog);
}

int QzXFilterAutoHighShadow::BuildTable(const uint32_t histograms[3][256], uint64_t n,
                                        uint8_t table[256]) {
    // The number of pixels to clip at each end: 250 of 10000. Below 40 pixels it is 0, the cuts
    // stay at 0 and 255, and the table comes out as the identity.
    const uint64_t t = n * 25 / 1000;
    int low = 255;
    int high = 0;
    for (int c = 0; c < 3; ++c) {
        int lowCut = 0;
        uint64_t sum = 0;
        for (int i = 0; i < 255; ++i) {
            sum += histograms[c][i];
            if (sum >= t) {
                lowCut = i;
                break;
            }
        }
        int highCut = 255;
        sum = 0;
        for (int i = 255; i > 0; --i) {
            sum += histograms[c][i];
            if (sum >= t) {
                highCut = i;
                break;
            }
        }
        // The lowest low cut and the highest high cut of the three channels count, as one table
        // serves them all.
        if (lowCut < low) low = lowCut;
        if (highCut > high) high = highCut;
    }
    if (high <= low) return 0;
    // Fixed point with 7 fraction bits: 32768 is 256 x 128. For cuts 55 and 183 the step is 256,
    // so 56 maps to 2 and 119 to 128. At 183 the sum would be 32768, which wraps to 0 in a byte;
    // the cap of 32640 makes it 255.
    const int step = 32768 / (high - low);
    int accumulator = 0;
    for (int v = 0; v < 256; ++v) {
        if (v < low) {
            table[v] = 0;
        } else if (v > high) {
            table[v] = 255;
        } else {
            table[v] = static_cast<uint8_t>(accumulator >> 7);
            accumulator += step;
            if (accumulator > 32640) accumulator = 32640;
        }
    }
    return 1;
}

int QzXFilterAutoHighShadow::Apply(QzXImage* source, const QzRect&, QzXImage* target,
                                   const QzRect&) {
    if (!pipe_ || !source || !target) return kQzNothingDone;
    QzRect rect;
    source->GetSelectionRect(rect);

    // The histograms count levels of R, G and B: pictures of other types are
    // read through an RGB view, so every block holds three bytes a pixel.
    QzXImage* reader = source;
    // Declared outside the branch because reader points to it until the counting is done.
    QzXModeChangedImage rgbView;
    if (source->GetPixelType() != kQzPixRGB) {
        if (rgbView.Attach(source, kQzPixRGB, nullptr, 0) != kQzOk) return kQzNothingDone;
        reader = &rgbView;
    }
    struct Histograms {
        uint32_t counts[3][256];
    };
    std::unique_ptr<Histograms> histograms(new (std::nothrow) Histograms());
    uint8_t table[256];
    // Without memory for the histograms this identity table is what the pipe gets, and the levels
    // are not stretched.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    if (histograms) {
        constexpr int kBlock = 64;
        std::vector<uint8_t> buffer(size_t(kBlock) * kBlock * 3);
        uint64_t n = 0;
        for (int top = rect.top; top < rect.bottom; top += kBlock) {
            for (int left = rect.left; left < rect.right; left += kBlock) {
                const QzRect block(int16_t(left), int16_t(top),
                                   int16_t(std::min<int>(left + kBlock, rect.right)),
                                   int16_t(std::min<int>(top + kBlock, rect.bottom)));
                // Rows are packed without padding, which lets the counting loop index pixels as 3
                // * p across row ends. A block clipped to 26 pixels has rows of 78 bytes.
                const size_t rowBytes = size_t(block.Width()) * 3;
                const int status =
                    reader->GetPixels(buffer.data(), rowBytes, block, kQzChanThree, 1);
                if (status != kQzOk) return status;
                const size_t count = size_t(block.Width()) * block.Height();
                n += count;
                for (size_t p = 0; p < count; ++p)
                    for (int c = 0; c < 3; ++c) ++histograms->counts[c][buffer[3 * p + c]];
            }
        }
        // Levels that cannot be stretched (one colour, say) leave nothing
        // to do rather than run an unset table.
        if (!BuildTable(histograms->counts, n, table)) return kQzNothingDone;
    }
    static_cast<QzRemapPipe*>(pipe_)->SetTable(table);
    QzXFilteredImage filtered;
    // The filter reads source itself; the RGB view served the counting only.
    if (filtered.Attach(source, &pipeline) != kQzOk) return kQzNothingDone;
    return ApplyPipeline(&filtered, target);
}

QzXFilterNewSepia::QzXFilterNewSepia() : QzXPipeFilter(0, new (std::nothrow) QzXNewSepia) {
    progressTextId = 34031;
}

int QzXFilterNewSepia::Preview(QzXImage* before, QzXImage* after, const void*, size_t) {
    if (!pipe_ || !before || !after) return kQzNothingDone;
    QzXFilteredImage filtered;
    if (filtered.Attach(before, &pipeline) != kQzOk) return kQzNothingDone;
    return ApplyPipeline(&filtered, after);
}
