// The display context of printers: pages between StartDoc and EndDoc, the
// paper's size and the printable area's offset on it, pictures sent at their
// own density so the printer enlarges them, and captions.
//
// Surface units are printer dots with (0, 0) at the printable area's corner.
// Every document and page call reports failure; EndDoc in particular answers
// kQzPrintFailed when the printer or the written file says the document did
// not come out whole.
#pragma once

#include "framework/drawing/QzXDisplayContext.h"
#include "framework/drawing/QzXPrintDCImage.h"

class QzXPrintDC : public QzXDisplayContext
{
public:
    QzXPrintDC() = default;
    ~QzXPrintDC() override = default;

    // The base attach, then the paper size and offsets; the sink takes the
    // context's resolution.
    void Attach(QzDC* dc) override;
    int GetPhysicalWidth() override;
    int GetPhysicalHeight() override;
    int GetPhysicalOffsetX() override;
    int GetPhysicalOffsetY() override;
    // The document is named title, or the application's title when title is
    // missing or empty.
    int StartDoc(const QzString* title) override;
    int StartPage() override;
    int EndPage() override;
    int EndDoc(int abort) override;
    QzXDCImage* GetImage() override;
    // Sends the picture at the density that makes its width fill rect, so
    // the printer, not the program, scales it to printer dots. The context
    // and its sink are back at the printer's resolution afterwards.
    int DrawImage(const QzRect& rect, QzXImage* picture, QzXProgress* progress) override;
    using QzXDisplayContext::DrawImage;
    // Word-wrapped text in rect at pointSize points, horizontal
    // kQzAlignCenter / kQzAlignRight (left otherwise), vertical
    // kQzCaptionMiddle / kQzCaptionBottom (top otherwise), clipped to rect.
    void DrawCaption(const char* text, const QzRect& rect, int pointSize, int horizontal,
                     int vertical) override;

    virtual void SetPhysicalWidth(int16_t width);
    virtual void SetPhysicalHeight(int16_t height);
    virtual void SetPhysicalOffsetX(int16_t x);
    virtual void SetPhysicalOffsetY(int16_t y);
    virtual int IsPreview();

private:
    QzXPrintDCImage sink_;
    int16_t physicalWidth_ = 0;
    int16_t physicalHeight_ = 0;
    int16_t physicalOffsetX_ = 0;
    int16_t physicalOffsetY_ = 0;
};
