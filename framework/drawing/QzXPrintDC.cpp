/*
 * Runs print jobs and draws pictures and captions on a printer surface. A surface has to be
 * attached first: without one the document and page calls answer kQzPrintFailed and captions draw
 * nothing. DrawImage moves the context and its sink to a resolution derived from the picture, lets
 * the base draw, then puts both back, so callers keep working in printer dots throughout.
 */
#include "framework/drawing/QzXPrintDC.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "framework/drawing/QzDrawConstants.h"
#include "platform/ui/QzDC.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

// Saturates instead of wrapping: 40000 becomes 32767, not -25536.
int16_t Clamp16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

QString ApplicationTitle() {
    char title[256] = {};
    // The resource string is preferred; Qt's application name stands in when loading answers zero
    // or less.
    if (QzLoadString(kIdsApplicationName, title, sizeof(title)) > 0)
        return QString::fromUtf8(title);
    return QCoreApplication::applicationName();
}

}  // namespace

void QzXPrintDC::Attach(QzDC* dc) {
    QzXDisplayContext::Attach(dc);
    if (!dc) return;
    physicalWidth_ = Clamp16(dc->GetPhysicalWidth());
    physicalHeight_ = Clamp16(dc->GetPhysicalHeight());
    physicalOffsetX_ = Clamp16(dc->GetPhysicalOffsetX());
    physicalOffsetY_ = Clamp16(dc->GetPhysicalOffsetY());
    sink_.SetResolution(resolution_);
}

int QzXPrintDC::GetPhysicalWidth() { return physicalWidth_; }

int QzXPrintDC::GetPhysicalHeight() { return physicalHeight_; }

int QzXPrintDC::GetPhysicalOffsetX() { return physicalOffsetX_; }

int QzXPrintDC::GetPhysicalOffsetY() { return physicalOffsetY_; }

void QzXPrintDC::SetPhysicalWidth(int16_t width) { physicalWidth_ = width; }

void QzXPrintDC::SetPhysicalHeight(int16_t height) { physicalHeight_ = height; }

void QzXPrintDC::SetPhysicalOffsetX(int16_t x) { physicalOffsetX_ = x; }

void QzXPrintDC::SetPhysicalOffsetY(int16_t y) { physicalOffsetY_ = y; }

int QzXPrintDC::IsPreview() { return 0; }

int QzXPrintDC::StartDoc(const QzString* title) {
    if (!dc_) return kQzPrintFailed;
    const QString name =
        title && !title->IsEmpty() ? QString::fromUtf8(title->GetText()) : ApplicationTitle();
    return dc_->StartDoc(name) ? kQzPrintOk : kQzPrintFailed;
}

int QzXPrintDC::StartPage() { return dc_ && dc_->StartPage() ? kQzPrintOk : kQzPrintFailed; }

int QzXPrintDC::EndPage() { return dc_ && dc_->EndPage() ? kQzPrintOk : kQzPrintFailed; }

int QzXPrintDC::EndDoc(int abort) {
    return dc_ && dc_->EndDoc(abort != 0) ? kQzPrintOk : kQzPrintFailed;
}

QzXDCImage* QzXPrintDC::GetImage() { return &sink_; }

// Example: a picture 600 pixels wide for a rectangle from 0 to 2400 at 600 dpi. The rectangle is 4
// inches wide, so the density is 600 / 4 = 150 and the right edge 2400 is rescaled to 600. The
// sink later multiplies by 600 / 150 and arrives at dot 2400 again.
int QzXPrintDC::DrawImage(const QzRect& rect, QzXImage* picture, QzXProgress* progress) {
    if (!picture) return kQzNotSupported;
    const int r = resolution_;
    const int rectWidth = int(rect.right) - int(rect.left);
    // Both the resolution and the width end up as divisors below, so zero or negative values take
    // the plain path.
    if (r <= 0 || rectWidth <= 0 || rect.IsEmpty())
        return QzXDisplayContext::DrawImage(rect, picture, progress);

    // The density at which the picture's width fills the rectangle: the copy
    // into the sink is then (nearly) one to one.
    double density = std::trunc(picture->GetWidth() / (double(rectWidth) / r));
    // Kept where the rectangle, rescaled, still fits 16-bit coordinates and
    // the density a 16-bit resolution; a smaller density only makes the copy
    // reduce the picture a little on our side.
    const int far = std::max({std::abs(int(rect.left)), std::abs(int(rect.top)),
                              std::abs(int(rect.right)), std::abs(int(rect.bottom)), 1});
    // With r = 600 and far = 6000 the cap is floor(32767 * 600 / 6000) = 3276, which rescales 6000
    // to 32760, still within 16 bits.
    density = std::min({density, std::floor(32767.0 * r / far), 32767.0});
    // A picture with fewer pixels than the rectangle has inches would truncate to 0, which cannot
    // serve as a resolution.
    const int p = std::max(1, int(density));

    // Saved before SetResolution, which rescales them.
    const int16_t width = width_;
    const int16_t height = height_;
    SetResolution(int16_t(p));
    // The sink has to hold the same p as the context: it converts from p back to printer dots, so
    // a mismatch would put the picture in the wrong place and size.
    sink_.SetResolution(p);
    const auto scale = [&](int v) { return int16_t(std::trunc(double(v) * p / r)); };
    const QzRect scaled(scale(rect.left), scale(rect.top), scale(rect.right), scale(rect.bottom));
    // The status is kept rather than returned at once, so the restoring below also runs after a
    // failed drawing.
    const int result = QzXDisplayContext::DrawImage(scaled, picture, progress);
    // Restored exactly: scaling there and back would lose a dot to truncation.
    // The sink goes back to device units too, so that later drawings in
    // device units land where they are asked to.
    resolution_ = int16_t(r);
    width_ = width;
    height_ = height;
    sink_.SetResolution(r);
    return result;
}

void QzXPrintDC::DrawCaption(const char* text, const QzRect& rect, int pointSize, int horizontal,
                             int vertical) {
    if (!dc_ || !text || rect.IsEmpty()) return;
    QPainter* painter = dc_->GetPainter();
    // Points to printer dots: at 72 points to the inch, 12 points at 600 dpi are 100 pixels. The
    // division truncates, and a size that comes to zero is not drawn.
    const int pixels = pointSize * resolution_ / kQzPointsPerInch;
    if (!painter || pixels <= 0) return;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);

    int flags = Qt::TextWordWrap | Qt::AlignTop;
    flags |= horizontal == kQzAlignCenter  ? Qt::AlignHCenter
             : horizontal == kQzAlignRight ? Qt::AlignRight
                                           : Qt::AlignLeft;
    const QString caption = QString::fromUtf8(text);
    const QRect box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // The wrapped text's height, never more than the rectangle's.
    const QFontMetrics metrics(font, dc_->GetDevice());
    const int height = std::min(metrics.boundingRect(box, flags, caption).height(), box.height());
    // Only the top moves; the width stays the rectangle's, so the wrapping matches what was
    // measured. With a box 300 high and text 120 high, bottom adds 180 and middle adds 90.
    int top = box.top();
    if (vertical == kQzCaptionBottom)
        top = box.top() + box.height() - height;
    else if (vertical == kQzCaptionMiddle)
        top += (box.height() - height) / 2;
    const QRect place(box.left(), top, box.width(), height);

    // The painter is shared with other drawing on this surface, so the font, pen and background
    // mode are put back afterwards.
    painter->save();
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->setBackgroundMode(Qt::TransparentMode);
    painter->drawText(place, flags, caption);  // clipped to place
    painter->restore();
    dc_->MarkDrawn(place);
}
