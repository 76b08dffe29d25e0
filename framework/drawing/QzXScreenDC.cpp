#include "framework/drawing/QzXScreenDC.h"

#include <QImage>
#include <QPainter>

#include "core/image/QzImageTypes.h"
#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXSurfaceImage.h"
#include "platform/ui/QzDC.h"

QzXScreenDC::QzXScreenDC() { quality_ = kQzScaleNearest; }

QzXDCImage* QzXScreenDC::GetImage() { return &sink_; }

QImage* QzXScreenDC::DirectSurface() {
    if (!dc_ || !sink_.IsAttached() || sink_.GetTransparencyMode() == kQzTransparencyColorKey)
        return nullptr;
    QPaintDevice* device = dc_->GetDevice();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* surface = static_cast<QImage*>(device);
    const QImage::Format format = surface->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    // An opaque block drawn one to one by the painter lands as its pixels:
    // the same as writing them, as long as nothing transforms, clips or
    // blends. The painter is begun here as a block would begin it, so the
    // surface's rows are its own (not shared) from now on.
    QPainter* painter = dc_->GetPainter();
    if (!painter || !painter->deviceTransform().isIdentity() || painter->hasClipping() ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter->opacity() != 1.0)
        return nullptr;
    return surface;
}

int QzXScreenDC::DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& src,
                               QzXProgress* progress) {
    if (!picture) return kQzNotSupported;
    QzRect visible;
    QImage* surface = nullptr;
    if (VisiblePart(dst, visible) && !src.IsEmpty()) surface = DirectSurface();
    if (!surface) return QzXDisplayContext::DrawImagePart(dst, picture, src, progress);
    // The painter writes these very rows; constBits does not detach them
    // from it.
    QzXSurfaceImage rows;
    int err =
        rows.Attach(const_cast<uint8_t*>(surface->constBits()), size_t(surface->bytesPerLine()),
                    surface->width(), surface->height(), clip_);
    if (err != kQzOk) return err;
    err = DrawPartThrough(&rows, dst, picture, src, picture->GetChannelMask() & kQzChanColorBits, 0,
                          progress);
    dc_->MarkDrawn(QRect(visible.left, visible.top, visible.Width(), visible.Height()));
    return err;
}
