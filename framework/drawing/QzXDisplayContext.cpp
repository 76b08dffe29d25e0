/*
 * Implements the common behaviour of display contexts: size bookkeeping, picture drawing through a
 * sink and fitted single-line text. BeginDraw stores the clip rectangle and binds the sink to it;
 * DrawImagePart cuts each destination to that clip, shifts it into sink coordinates and copies;
 * EndDraw unbinds the sink. Text and lines bypass the sink: they use the device's painter and
 * report the area they touched with MarkDrawn. The document calls simply answer success, and
 * composite mode, title and caption do nothing here.
 */
#include "framework/drawing/QzXDisplayContext.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <string>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/views/QzCopyImage.h"
#include "framework/controls/QzXProgress.h"
#include "framework/drawing/QzClippedCopy.h"
#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXDCImage.h"
#include "framework/text/QzXFontInfo.h"
#include "platform/ui/QzDC.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

// Limits before the cast, because converting an out-of-range double to int16_t is undefined; 40000
// becomes 32767.
int16_t Clamp16(double value) { return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0)); }

// The byte where the character before end starts (0 at the text's start).
size_t PreviousChar(const std::string& text, size_t end) {
    while (end > 0) {
        --end;
        // UTF-8 continuation bytes look like 10xxxxxx, so the walk goes on back to a lead byte and
        // a cut does not split a character.
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) break;
    }
    return end;
}

size_t CharCount(const std::string& text) {
    size_t n = 0;
    // Counts every byte that is not a continuation byte, so a three-byte character adds 1.
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

}  // namespace

void QzXDisplayContext::Attach(QzDC* dc) {
    dc_ = dc;
    // Without a device the last size and resolution stay, as they do after Detach.
    if (!dc) return;
    width_ = Clamp16(dc->GetWidth());
    height_ = Clamp16(dc->GetHeight());
    resolution_ = Clamp16(dc->GetResolution());
}

void QzXDisplayContext::Detach() { dc_ = nullptr; }

QzDC* QzXDisplayContext::GetHDC() { return dc_; }

int QzXDisplayContext::GetWidth() { return width_; }

int QzXDisplayContext::GetHeight() { return height_; }

int QzXDisplayContext::GetResolution() { return resolution_; }

void QzXDisplayContext::SetWidth(int16_t width) { width_ = width; }

void QzXDisplayContext::SetHeight(int16_t height) { height_ = height; }

void QzXDisplayContext::SetResolution(int16_t dpi) {
    const int16_t old = resolution_;
    resolution_ = dpi;
    // With no old resolution there is no ratio to scale by. Otherwise a width of 100 going from
    // 300 to 72 dpi becomes 24, the fraction being dropped.
    if (old == 0) return;
    const double factor = double(dpi) / double(old);
    width_ = Clamp16(std::trunc(width_ * factor));
    height_ = Clamp16(std::trunc(height_ * factor));
}

int QzXDisplayContext::GetPhysicalWidth() { return GetWidth(); }

int QzXDisplayContext::GetPhysicalHeight() { return GetHeight(); }

int QzXDisplayContext::GetPhysicalOffsetX() { return 0; }

int QzXDisplayContext::GetPhysicalOffsetY() { return 0; }

int QzXDisplayContext::StartDoc(const QzString*) { return kQzPrintOk; }

int QzXDisplayContext::StartPage() { return kQzPrintOk; }

int QzXDisplayContext::EndPage() { return kQzPrintOk; }

int QzXDisplayContext::EndDoc(int) { return kQzPrintOk; }

int QzXDisplayContext::GetScalingQuality() { return quality_; }

void QzXDisplayContext::SetScalingQuality(int quality) { quality_ = quality; }

int QzXDisplayContext::BeginDraw(const QzRect& rect) {
    // Kept even after EndDraw; DrawPartThrough cuts and offsets by it, so it must be the same
    // rectangle the sink is bound to.
    clip_ = rect;
    QzXDCImage* sink = GetImage();
    if (!sink) return kQzNotSupported;
    return sink->Attach(dc_, rect);
}

int QzXDisplayContext::EndDraw() {
    if (QzXDCImage* sink = GetImage()) sink->Detach();
    return kQzOk;
}

int QzXDisplayContext::DrawImage(const QzRect& rect, QzXImage* picture, QzXProgress* progress) {
    if (!picture) return kQzNotSupported;
    const int err = BeginDraw(rect);
    // After a failed BeginDraw no EndDraw follows, so the sink's Detach is not called for that
    // drawing.
    if (err != kQzOk) return err;
    const int result = DrawImagePart(rect, picture, picture->GetBounds(), progress);
    EndDraw();
    return result;
}

int QzXDisplayContext::DrawImage(QzXImage* picture, const QzRect& source,
                                 const QzRect& destination) {
    if (!picture) return kQzNotSupported;
    const int err = BeginDraw(destination);
    if (err != kQzOk) return err;
    const int result = DrawImagePart(destination, picture, source, nullptr);
    EndDraw();
    return result;
}

void QzXDisplayContext::DrawLine(int x0, int y0, int x1, int y1) {
    QPainter* painter = dc_ ? dc_->GetPainter() : nullptr;
    if (!painter) return;
    painter->drawLine(x0, y0, x1, y1);
    // The line may run in any direction, while QRect wants the top-left corner first and includes
    // both corners: (9,2) to (3,5) marks columns 3 to 9 and rows 2 to 5.
    dc_->MarkDrawn(QRect(QPoint(std::min(x0, x1), std::min(y0, y1)),
                         QPoint(std::max(x0, x1), std::max(y0, y1))));
}

int QzXDisplayContext::DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& src,
                                     QzXProgress* progress) {
    if (!picture) return kQzNotSupported;
    // Only the colours go to a device; the mask channel never does.
    return DrawPartThrough(GetImage(), dst, picture, src,
                           picture->GetChannelMask() & kQzChanColorBits, 0, progress);
}

bool QzXDisplayContext::VisiblePart(const QzRect& dst, QzRect& visible) const {
    if (dst.IsEmpty()) return false;
    visible = dst;
    return visible.Intersect(clip_) != 0;
}

int QzXDisplayContext::DrawPartThrough(QzXImage* sink, const QzRect& dst, QzXImage* picture,
                                       const QzRect& src, int channels, int throughMask,
                                       QzXProgress* progress) {
    if (!sink || !picture) return kQzNotSupported;
    QzRect visible;
    // Nothing visible is a success, not an error, so callers may pass parts that lie outside the
    // clip.
    if (!VisiblePart(dst, visible) || src.IsEmpty()) return kQzOk;
    // The sink's (0, 0) is the corner of the drawing's rectangle.
    QzRect target = visible;
    // With the clip at left 100 and right 300 and dst from 80 to 180, the visible part is 100 to
    // 180 and the target 0 to 80.
    target.Offset(int16_t(-clip_.left), int16_t(-clip_.top));
    if (QzRect::IsEqual(visible, dst))
        return CopyImageRect(sink, target, picture, src, channels, throughMask, progress, quality_);
    // A partly visible dst needs its full size and the hidden offset (20 in that example), so that
    // the scale stays that of the whole drawing.
    return CopyImageRectClipped(sink, target, picture, src, int(dst.right) - int(dst.left),
                                int(dst.bottom) - int(dst.top), visible.left - dst.left,
                                visible.top - dst.top, channels, throughMask, progress, quality_);
}

void QzXDisplayContext::SetTransparency(int mode, const uint8_t* key) {
    if (QzXDCImage* sink = GetImage()) sink->SetTransparency(mode, key);
}

void QzXDisplayContext::SetCompositeMode(int) {}

int QzXDisplayContext::GetCompositeMode() { return 0; }

void QzXDisplayContext::FitText(QzString& out, const QzString& text, int16_t width,
                                QzXFontInfo* font) {
    QFont qfont;
    if (!font || !font->GetLogFont().MakeFont(qfont)) {
        out = text;
        return;
    }
    // Measured for the device being drawn on, since one font can have different advances at
    // another resolution.
    const QFontMetrics metrics(qfont, dc_ ? dc_->GetDevice() : nullptr);
    const auto measure = [&](const std::string& s) {
        return metrics.horizontalAdvance(QString::fromUtf8(s.data(), qsizetype(s.size())));
    };

    char markText[16] = {};
    // If the mark cannot be loaded it is empty, and the text is simply cut.
    const std::string mark = QzLoadString(kIdsAbbreviationMark, markText, sizeof(markText)) > 0
                                 ? std::string(markText)
                                 : std::string();
    // Each round takes one character off the whole: the first round makes
    // room for the mark as well, later rounds shorten the text before it.
    std::string body(text.GetText(), size_t(text.GetLength()));
    bool marked = false;
    std::string copy = body;
    while (width < measure(copy)) {
        // With a three-character mark, ten characters first lose four, leaving six plus the mark;
        // the next round leaves five plus the mark.
        size_t drop = marked ? 1 : 1 + CharCount(mark);
        size_t end = body.size();
        while (drop-- > 0 && end > 0) end = PreviousChar(body, end);
        body.resize(end);
        marked = true;
        // Also ends the loop when even an empty string is wider than the width, as with a negative
        // one.
        if (body.empty()) {
            // Nothing but the mark would be left: nothing is drawn.
            copy.clear();
            break;
        }
        copy = body + mark;
    }
    out.SetText(copy.c_str());
}

void QzXDisplayContext::DrawText(const QzString& text, const QzRect& rect, QzXFontInfo* font,
                                 int align) {
    QFont qfont;
    if (!font || !font->GetLogFont().MakeFont(qfont) || !dc_) return;
    QPainter* painter = dc_->GetPainter();
    if (!painter) return;
    QzString fitted;
    FitText(fitted, text, int16_t(rect.right - rect.left), font);

    // Font, pen and background are changed only between save and restore, because DrawLine draws
    // with whatever pen the painter holds.
    painter->save();
    painter->setFont(qfont);
    const uint8_t* ink = font->GetTextColor();
    const uint8_t* back = font->GetBackColor();
    painter->setPen(QColor(ink[0], ink[1], ink[2]));
    if (font->GetBackgroundMode() == kQzBackTransparent) {
        painter->setBackgroundMode(Qt::TransparentMode);
    } else {
        painter->setBackgroundMode(Qt::OpaqueMode);
        painter->setBackground(QColor(back[0], back[1], back[2]));
    }
    // Clipping is off, so glyph parts reaching beyond the box are still drawn; the bounding
    // rectangle Qt returns, not the box, is therefore what gets marked.
    int flags = Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    flags |= align == kQzAlignCenter  ? Qt::AlignHCenter
             : align == kQzAlignRight ? Qt::AlignRight
                                      : Qt::AlignLeft;
    const QRect box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QRect drawn;
    painter->drawText(box, flags, QString::fromUtf8(fitted.GetText()), &drawn);
    painter->restore();
    dc_->MarkDrawn(drawn);
}

void QzXDisplayContext::DrawTitle(const QzString&, const QzRect&, int, int) {}

void QzXDisplayContext::DrawCaption(const char*, const QzRect&, int, int, int) {}
