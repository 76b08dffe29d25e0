// The framework's drawing surface: one object bound to a QzDC (a window
// surface, a printer or a memory image) that knows the surface's size and
// resolution, draws pictures into rectangles of it and draws single-line
// text.
//
// Pictures never reach the device directly: every context owns a sink picture
// (QzXDCImage) and drawing is a copy of a picture rectangle into a rectangle
// of the sink (CopyImageRect), which resizes and converts on the way.
//
// Calling order: Attach, then per picture BeginDraw, one or more
// DrawImagePart, EndDraw (or DrawImage, which does the three); text at any
// time while attached; Detach last. Printing puts StartDoc, StartPage /
// EndPage per page and EndDoc around the drawing.
//
// Rectangles are in surface units (device pixels; for the preview kind,
// printer units of the printable area); source rectangles in picture pixels.
// Drawing answers 0 or an image status (kQzCancelled, kQzOutOfMemory,
// kQzNotSupported, kQzTmmFailure); the document calls answer kQzPrintOk or
// kQzPrintFailed.
#pragma once

#include <cstdint>

#include "core/base/QzRect.h"
#include "core/base/QzString.h"
#include "imagefiles/docfiles/QzDocFileDrawTarget.h"

class QFont;
class QzDC;
class QzXDCImage;
class QzXFontInfo;
class QzXImage;
class QzXProgress;

// A document file draws its thumbnail or its no-picture mark into any
// display context (file dialogs, the browser, printing).
class QzXDisplayContext : public QzDocFileDrawTarget
{
public:
    QzXDisplayContext() = default;
    ~QzXDisplayContext() override = default;
    QzXDisplayContext(const QzXDisplayContext&) = delete;
    QzXDisplayContext& operator=(const QzXDisplayContext&) = delete;

    // Keeps dc (not owned) and takes its size and resolution.
    virtual void Attach(QzDC* dc);
    virtual void Detach();
    virtual QzDC* GetHDC();
    virtual int GetWidth();
    virtual int GetHeight();
    virtual int GetResolution();
    virtual void SetWidth(int16_t width);
    virtual void SetHeight(int16_t height);
    // Width and height follow the resolution in proportion, unless the old
    // resolution was 0.
    virtual void SetResolution(int16_t dpi);
    virtual int GetPhysicalWidth();
    virtual int GetPhysicalHeight();
    virtual int GetPhysicalOffsetX();
    virtual int GetPhysicalOffsetY();
    virtual int StartDoc(const QzString* title);
    virtual int StartPage();
    virtual int EndPage();
    virtual int EndDoc(int abort);
    virtual QzXDCImage* GetImage() = 0;
    virtual int GetScalingQuality();
    virtual void SetScalingQuality(int quality);
    // Starts a drawing clipped to rect: the sink is bound to rect.
    virtual int BeginDraw(const QzRect& rect);
    virtual int EndDraw();
    // The whole picture into rect.
    virtual int DrawImage(const QzRect& rect, QzXImage* picture, QzXProgress* progress);
    // QzDocFileDrawTarget: source of picture scaled into destination, as one
    // drawing of its own; and a line in the surface's current pen.
    int DrawImage(QzXImage* picture, const QzRect& source, const QzRect& destination) override;
    void DrawLine(int x0, int y0, int x1, int y1) override;
    // src of picture into dst; only the part of dst inside the drawing's
    // rectangle is drawn, with the pixels a full drawing of dst would have.
    virtual int DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& src,
                              QzXProgress* progress);
    virtual void SetTransparency(int mode, const uint8_t* key);
    virtual void SetCompositeMode(int flag);
    virtual int GetCompositeMode();
    // text shortened until it fits width, one character a round, ending with
    // the abbreviation mark; unchanged without a font.
    virtual void FitText(QzString& out, const QzString& text, int16_t width, QzXFontInfo* font);
    // One line of text at the top of rect, fitted to its width; align
    // kQzAlignCenter or kQzAlignRight, left otherwise.
    virtual void DrawText(const QzString& text, const QzRect& rect, QzXFontInfo* font, int align);
    // A hook no kind fills.
    virtual void DrawTitle(const QzString& text, const QzRect& rect, int pointSize, int align);
    // Word-wrapped caption; only the printer kind draws.
    virtual void DrawCaption(const char* text, const QzRect& rect, int pointSize, int horizontal,
                             int vertical);

    const QzRect& GetClipRect() const { return clip_; }

protected:
    // DrawImagePart of the base: the visible part of dst through the sink.
    int DrawPartThrough(QzXImage* sink, const QzRect& dst, QzXImage* picture, const QzRect& src,
                        int channels, int throughMask, QzXProgress* progress);
    // dst cut to the drawing's rectangle; false when nothing is visible.
    bool VisiblePart(const QzRect& dst, QzRect& visible) const;

    QzDC* dc_ = nullptr;  // not owned; null when detached
    int16_t width_ = 0;
    int16_t height_ = 0;
    int16_t resolution_ = 0;
    QzRect clip_;
    int quality_ = 1;
};
