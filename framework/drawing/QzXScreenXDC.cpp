#include "framework/drawing/QzXScreenXDC.h"

QzXScreenXDC::QzXScreenXDC() { memory_.SetScalingQuality(quality_); }

void QzXScreenXDC::Attach(QzDC* dc) {
    memory_.Attach(dc);
    QzXScreenDC::Attach(dc);
}

void QzXScreenXDC::Detach() {
    memory_.Detach();
    QzXScreenDC::Detach();
}

int QzXScreenXDC::BeginDraw(const QzRect& rect) {
    drawRect_ = rect;
    return memory_.BeginDraw(rect);
}

int QzXScreenXDC::EndDraw() {
    // Without an off-screen picture (its making failed) there is nothing to show.
    if (!memory_.GetMemoryImage()->IsAttached()) {
        memory_.EndDraw();
        return kQzOk;
    }
    int err = QzXScreenDC::BeginDraw(drawRect_);
    if (err == kQzOk) {
        QzXMemoryDCImage* buffer = memory_.GetMemoryImage();
        err = QzXScreenDC::DrawImagePart(drawRect_, buffer, buffer->GetBounds(), nullptr);
        QzXScreenDC::EndDraw();
    }
    memory_.EndDraw();
    return err;
}

int QzXScreenXDC::DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& src,
                                QzXProgress* progress) {
    return memory_.DrawImagePart(dst, picture, src, progress);
}

void QzXScreenXDC::SetCompositeMode(int flag) { memory_.SetCompositeMode(flag); }

int QzXScreenXDC::GetCompositeMode() { return memory_.GetCompositeMode(); }
