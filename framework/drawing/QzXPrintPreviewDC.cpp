/*
 * Shows a printer's page on the screen by mapping rectangles from printer dots into a page
 * rectangle and handing them to the screen context. The page, scales and shifts are computed once
 * in the constructor, while the size getters ask the printer on each call, so a change of paper
 * needs a new preview object.
 */
#include "framework/drawing/QzXPrintPreviewDC.h"

#include <cmath>

#include "framework/drawing/QzXPrintDC.h"
#include "framework/text/QzXFontInfo.h"

QzXPrintPreviewDC::QzXPrintPreviewDC(QzXPrintDC* printer, QzRect preview)
    : printer_(printer), preview_(preview), page_(preview) {
    // Without a printer the scales stay 1 and the shifts 0, so mapping only adds the page's
    // corner.
    if (!printer) return;
    const int paperWidth = printer->GetPhysicalWidth();
    const int paperHeight = printer->GetPhysicalHeight();
    page_.FitAspect(int16_t(paperWidth), int16_t(paperHeight));
    // Aligned after the fit, which decides the page's size.
    page_.AlignTo(&preview_, 2, 2);
    // Guards the divisions; a page 500 wide for paper 4000 wide gives a scale of 0.125.
    if (paperWidth > 0 && paperHeight > 0) {
        scaleX_ = double(page_.Width()) / paperWidth;
        scaleY_ = double(page_.Height()) / paperHeight;
    }
    // Stored negated: subtracting it in MapToPreview adds the offset, turning a position in the
    // printable area into one on the paper.
    shiftX_ = int16_t(-printer->GetPhysicalOffsetX());
    shiftY_ = int16_t(-printer->GetPhysicalOffsetY());
}

int QzXPrintPreviewDC::GetWidth() { return printer_ ? printer_->GetWidth() : 0; }

int QzXPrintPreviewDC::GetHeight() { return printer_ ? printer_->GetHeight() : 0; }

int QzXPrintPreviewDC::GetResolution() { return printer_ ? printer_->GetResolution() : 0; }

int QzXPrintPreviewDC::GetPhysicalWidth() {
    return printer_ ? printer_->GetPhysicalWidth() : width_;
}

int QzXPrintPreviewDC::GetPhysicalHeight() {
    return printer_ ? printer_->GetPhysicalHeight() : height_;
}

int QzXPrintPreviewDC::GetPhysicalOffsetX() {
    return printer_ ? printer_->GetPhysicalOffsetX() : 0;
}

int QzXPrintPreviewDC::GetPhysicalOffsetY() {
    return printer_ ? printer_->GetPhysicalOffsetY() : 0;
}

void QzXPrintPreviewDC::MapToPreview(QzRect& rect) {
    // With offset 100, scale 0.125 and page_.left 10, x = 700 becomes (700 + 100) * 0.125 + 10 =
    // 110.
    const auto mapX = [&](int x) {
        return int16_t(int(std::trunc((x - shiftX_) * scaleX_)) + page_.left);
    };
    const auto mapY = [&](int y) {
        return int16_t(int(std::trunc((y - shiftY_) * scaleY_)) + page_.top);
    };
    rect = QzRect(mapX(rect.left), mapY(rect.top), mapX(rect.right), mapY(rect.bottom));
}

int QzXPrintPreviewDC::BeginDraw(const QzRect& rect) {
    QzRect mapped = rect;
    MapToPreview(mapped);
    return QzXScreenDC::BeginDraw(mapped);
}

int QzXPrintPreviewDC::DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& src,
                                     QzXProgress* progress) {
    QzRect mapped = dst;
    MapToPreview(mapped);
    return QzXScreenDC::DrawImagePart(mapped, picture, src, progress);
}

void QzXPrintPreviewDC::DrawText(const QzString& text, const QzRect& rect, QzXFontInfo* font,
                                 int align) {
    QzRect mapped = rect;
    MapToPreview(mapped);
    if (!font) {
        QzXScreenDC::DrawText(text, mapped, font, align);
        return;
    }
    const int size = font->GetPointSize();
    // The font is the caller's, so its size is changed only for this call and put back below. At
    // scale 0.125, 24 points become 3.
    font->SetPointSize(int(std::trunc(size * scaleY_)));
    QzXScreenDC::DrawText(text, mapped, font, align);
    font->SetPointSize(size);
}
