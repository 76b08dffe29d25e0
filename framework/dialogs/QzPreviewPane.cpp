/*
 * Paints the held file into an off-screen image and copies that to the widget. When the file draws
 * no picture, Render reports it through the callback, which is how the owner learns that a preview
 * has to be made.
 */
#include "framework/dialogs/QzPreviewPane.h"

#include <QPainter>

#include "framework/drawing/QzXScreenDC.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/ui/QzDC.h"

QzPreviewPane::QzPreviewPane(QWidget* parent) : QWidget(parent) { setFixedSize(kSide, kSide); }

QzRect QzPreviewPane::PreviewRect() const {
    int left = 0, top = 0, w = width(), h = height();
    if (w > h) {
        // Rounds up, so 11 x 8 leaves 2 pixels on the left and 1 on the right.
        left = (w - h + 1) / 2;
        w = h;
    } else {
        top = (h - w + 1) / 2;
        h = w;
    }
    QzRect rect(int16_t(left), int16_t(top), int16_t(left + w), int16_t(top + h));
    rect.Deflate(2, 2);
    return rect;
}

void QzPreviewPane::Render() {
    shown_ = QImage(size(), QImage::Format_RGB32);
    shown_.fill(palette().color(QPalette::Window));
    if (!file_) return;
    bool drawn = false;
    {
        QzDC dc(&shown_);
        QzXScreenDC context;
        context.Attach(&dc);
        QzRect rect = PreviewRect();
        drawn = file_->Draw(&context, &rect, 0) != 0;
        context.Detach();
    }
    // Runs after the block above has closed the drawing contexts on shown_.
    if (!drawn && nothingDrawn_) nothingDrawn_();
}

void QzPreviewPane::paintEvent(QPaintEvent*) {
    Render();
    QPainter painter(this);
    painter.drawImage(0, 0, shown_);
}
