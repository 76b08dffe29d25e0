// The print dialog's page preview: a screen context that takes rectangles in
// printer units of the printable area and draws them scaled into the page
// rectangle, a rectangle of the paper's aspect centred in the preview
// rectangle. Size, resolution and paper geometry are the printer context's.
#pragma once

#include "framework/drawing/QzXScreenDC.h"

class QzXPrintDC;

class QzXPrintPreviewDC : public QzXScreenDC
{
public:
    // printer may be null (nothing is scaled then); preview is a rectangle
    // of the screen surface.
    QzXPrintPreviewDC(QzXPrintDC* printer, QzRect preview);
    ~QzXPrintPreviewDC() override = default;

    int GetWidth() override;
    int GetHeight() override;
    int GetResolution() override;
    int GetPhysicalWidth() override;
    int GetPhysicalHeight() override;
    int GetPhysicalOffsetX() override;
    int GetPhysicalOffsetY() override;
    int BeginDraw(const QzRect& rect) override;
    int DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& src,
                      QzXProgress* progress) override;
    // Draws with the font's point size scaled as the page is.
    void DrawText(const QzString& text, const QzRect& rect, QzXFontInfo* font, int align) override;

    // Printer units of the printable area to the preview, in place.
    virtual void MapToPreview(QzRect& rect);

    const QzRect& GetPageRect() const { return page_; }
    double GetScaleX() const { return scaleX_; }
    double GetScaleY() const { return scaleY_; }

private:
    QzXPrintDC* printer_;  // not owned; may be null
    QzRect preview_;
    QzRect page_;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    int16_t shiftX_ = 0;
    int16_t shiftY_ = 0;
};
