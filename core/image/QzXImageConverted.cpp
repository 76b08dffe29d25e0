// The paths of QzXImage that change pixel type on the way, through a
// mode-changed view of the picture: blending by the selection mask only means
// something on grey levels and colours, never on bits or palette indexes, so
// masked writes and fills of bilevel and indexed pictures happen in grey or
// RGB and are converted back.
#include "core/image/QzXImage.h"

#include <cstring>

#include "core/base/QzAllocator.h"
#include "core/base/QzScratchBlock.h"
#include "core/convert/QzConvertRows.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzPalette.h"

namespace {

size_t PaddedRow(size_t bytes) { return (bytes + 3) & ~size_t(3); }

}  // namespace

int QzXImage::PutThroughMaskConverted(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                      int channels, int flag) {
    const int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0) return kQzOk;
    QzXModeChangedImage view;

    if (pixelType_ == kQzPixBilevel) {
        int err = view.Attach(this, kQzPixGray, nullptr, kQzDitherMethodThreshold);
        if (err != kQzOk) return err;
        // Mask bytes with data bytes are bytes already; bit rows (the data
        // channel or the mask alone) widen to 0 and 255.
        if (!MovesBits(channels)) return view.PutPixels(buffer, rowBytes, rect, channels, flag, 1);
        const size_t row = PaddedRow(size_t(w));
        QzScratchBlock wide(row, size_t(h));
        if (!wide.get()) return kQzOutOfMemory;
        ConvertBilevelToGrayRows(buffer, wide.get(), h, w, rowBytes, row);
        return view.PutPixels(wide.get(), row, rect, channels, flag, 1);
    }

    // An indexed picture written in its index channel: the new indexes widen
    // to their palette colours (after the mask byte when there is one).
    const bool withMask = (channels & kQzChanMask) != 0;
    const int inBytes = withMask ? 2 : 1, outBytes = withMask ? 4 : 3;
    const size_t row = PaddedRow(size_t(outBytes) * size_t(w));
    QzScratchBlock wide(row, size_t(h));
    if (!wide.get()) return kQzOutOfMemory;
    const int at = withMask ? 1 : 0;
    ConvertIndexedToRgbRows(buffer + at, wide.get() + at, h, w, rowBytes, row, palette_, inBytes,
                            outBytes);
    if (withMask) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wide.get()[y * row + size_t(x) * 4] = buffer[y * rowBytes + size_t(x) * 2];
    }
    int err = view.Attach(this, kQzPixRGB, nullptr, kQzDitherMethodThreshold);
    if (err != kQzOk) return err;
    return view.PutPixels(wide.get(), row, rect,
                          withMask ? kQzChanMask | kQzChanThree : kQzChanThree, flag, 1);
}

int QzXImage::FillValueConverted(int value, const QzRect& rect, int channels, int throughMask) {
    QzXModeChangedImage view;
    if (pixelType_ == kQzPixBilevel) {
        int err = view.Attach(this, kQzPixGray, nullptr, kQzDitherMethodThreshold);
        if (err != kQzOk) return err;
        return view.FillValue(value, rect, channels, throughMask);
    }
    // Indexed, in its index channel: the palette colour of the index, filled
    // through an RGB view; the mask, when asked for, gets the value itself.
    uint8_t rgb[3] = {0, 0, 0};
    if (palette_ && value >= 0 && value < palette_->GetCount()) {
        const QzColorEntry& e = palette_->Entry(value);
        rgb[0] = e.red;
        rgb[1] = e.green;
        rgb[2] = e.blue;
    }
    int err = view.Attach(this, kQzPixRGB, nullptr, kQzDitherMethodThreshold);
    if (err == kQzOk)
        err = view.FillColor(rgb, rect, view.GetChannelMask() & kQzChanColorBits, throughMask);
    if (err == kQzOk && (channels & kQzChanMask))
        err = FillValue(value, rect, kQzChanMask, throughMask);
    return err;
}
