/*
 * Draws pictures into an off-screen sink. With composite mode off the base class does the work.
 * With it on, a picture takes up to three passes over one rectangle, each run only if the one
 * before succeeded: mask, colours, then a refill of the mask with 255.
 */
#include "framework/drawing/QzXMemoryDC.h"

#include "core/convert/QzXModeChangedImage.h"

QzXDCImage* QzXMemoryDC::GetImage() { return &sink_; }

void QzXMemoryDC::SetCompositeMode(int flag) { composite_ = flag; }

int QzXMemoryDC::GetCompositeMode() { return composite_; }

int QzXMemoryDC::DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& src,
                               QzXProgress* progress) {
    if (!composite_) return QzXDisplayContext::DrawImagePart(dst, picture, src, progress);
    if (!picture) return kQzNotSupported;
    QzRect visible;
    if (!VisiblePart(dst, visible)) return kQzOk;

    // Bits cannot be blended: a bilevel picture is laid over as grey.
    QzXModeChangedImage gray;
    QzXImage* from = picture;
    if (picture->GetPixelType() == kQzPixBilevel) {
        const int err = gray.Attach(picture, kQzPixGray, nullptr, 0);
        if (err != kQzOk) return err;
        from = &gray;
    }

    sink_.SetHasMask(1);
    // The mask has to be in the sink first, because the colour pass is weighted by it.
    int err = DrawPartThrough(&sink_, dst, from, src, kQzChanMask, 0, progress);
    if (err == kQzOk)
        err = DrawPartThrough(&sink_, dst, from, src, from->GetChannelMask() & kQzChanColorBits, 1,
                              progress);
    if (err == kQzOk) {
        // The fill works in sink coordinates: visible left 120 with clip_.left 100 becomes 20.
        QzRect target = visible;
        target.Offset(int16_t(-clip_.left), int16_t(-clip_.top));
        err = sink_.FillValue(255, target, kQzChanMask, 0);
    }
    // Reached after a failed pass too, so the mask flag does not outlive the call.
    sink_.SetHasMask(0);
    return err;
}
