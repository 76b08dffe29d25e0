/*
 * Draws either straight into the window or through an off-screen memory context. BeginDraw picks
 * the path, and direct_ then steers DrawImagePart and EndDraw, so the calls have to come in that
 * order. EndDraw finishes the picture: it copies the memory picture to the window, or paints white
 * around covered_ on the direct path.
 */
#include "framework/drawing/QzXScreenXDC.h"

#include <QPainter>

#include "platform/ui/QzDC.h"

// Both paths then resample a picture alike.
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
    covered_ = QzRect();
    // Copied at the start, so SetSinglePicture called during a drawing affects only later ones.
    direct_ = single_;
    // One opaque picture needs no composing: making, filling and copying a
    // frame-sized tiled picture would cost several times the drawing itself.
    if (direct_) return QzXScreenDC::BeginDraw(rect);
    return memory_.BeginDraw(rect);
}

void QzXScreenXDC::FillUncovered(const QzRect& covered) {
    QPainter* painter = dc_ ? dc_->GetPainter() : nullptr;
    if (!painter) return;
    const QColor white(255, 255, 255);
    const auto fill = [&](int l, int t, int r, int b) {
        if (l < r && t < b) painter->fillRect(QRect(l, t, r - l, b - t), white);
    };
    const QzRect& a = drawRect_;
    if (covered.IsEmpty()) return fill(a.left, a.top, a.right, a.bottom);
    // Top and bottom strips span the full width and the side strips only the covered rows, so
    // nothing is painted twice. A 100 by 100 area covered from 20 to 80 both ways gets two strips
    // of 100 by 20 and two of 20 by 60.
    fill(a.left, a.top, a.right, covered.top);
    fill(a.left, covered.bottom, a.right, a.bottom);
    fill(a.left, covered.top, covered.left, covered.bottom);
    fill(covered.right, covered.top, a.right, covered.bottom);
}

int QzXScreenXDC::EndDraw() {
    if (direct_) {
        direct_ = false;
        FillUncovered(covered_);
        return QzXScreenDC::EndDraw();
    }
    // Without an off-screen picture (its making failed) there is nothing to show.
    if (!memory_.GetMemoryImage()->IsAttached()) {
        memory_.EndDraw();
        return kQzOk;
    }
    int err = QzXScreenDC::BeginDraw(drawRect_);
    if (err == kQzOk) {
        QzXMemoryDCImage* buffer = memory_.GetMemoryImage();
        // The qualified call bypasses this class's override, which would send the buffer back into
        // the memory context because direct_ is false here.
        err = QzXScreenDC::DrawImagePart(drawRect_, buffer, buffer->GetBounds(), nullptr);
        QzXScreenDC::EndDraw();
    }
    // Ended after the copy, which still reads the memory context's picture, and also when the
    // screen drawing failed.
    memory_.EndDraw();
    return err;
}

int QzXScreenXDC::DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& src,
                                QzXProgress* progress) {
    if (!direct_) return memory_.DrawImagePart(dst, picture, src, progress);
    // A non-empty covered_ means this drawing already has its one picture.
    if (memory_.GetCompositeMode() || !covered_.IsEmpty()) return kQzNotSupported;
    QzRect visible;
    // A call that shows nothing leaves covered_ empty, so it does not count as that picture.
    if (!picture || !VisiblePart(dst, visible) || src.IsEmpty())
        return QzXScreenDC::DrawImagePart(dst, picture, src, progress);
    covered_ = visible;
    return QzXScreenDC::DrawImagePart(dst, picture, src, progress);
}

void QzXScreenXDC::SetCompositeMode(int flag) { memory_.SetCompositeMode(flag); }

int QzXScreenXDC::GetCompositeMode() { return memory_.GetCompositeMode(); }
