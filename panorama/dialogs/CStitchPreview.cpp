/*
 * Draws a scaled copy of a picture and lets the user drag two indicators over it. SetImage builds
 * the copy once, at the size the widget has then; painting and scrolling only choose which part of
 * it is seen. ToWindow and ToPicture convert through the shared scale and HorizontalOffset, so the
 * indicators keep their place in the picture while it scrolls. Fit mode, alignment and scroll bar
 * should be set before SetImage, which reads all three. paintEvent records where the copy lies,
 * and mouseMoveEvent accepts drags only there.
 */
#include "panorama/dialogs/CStitchPreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The hit box of an indicator, centred on it, and its icon's half size.
constexpr int kPanoIndicatorHit = 32;
// The icon is 28 pixels wide and the hit box 32, so a click up to about 2 pixels beside the icon
// still takes hold of it.
constexpr int kPanoIndicatorHalf = 14;

// One channel of the picture at (x, y), bilinear; false when a needed
// pixel lies outside.
bool PreviewSample(const PanoBuffer& p, double x, double y, uint8_t out[3]) {
    // floor, not a cast, so that -0.3 becomes -1 and is rejected instead of being taken for column
    // 0.
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    if (fx0 < 0 || fy0 < 0 || fx0 >= p.width || fy0 >= p.height) return false;
    const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
    const double fx = x - x0, fy = y - y0;
    // On a whole coordinate the neighbour is the pixel itself, so the last column can still be
    // read. With a width of 100, x = 99 works, while x = 99.5 would need column 100 and fails.
    const int x1 = fx > 0 ? x0 + 1 : x0, y1 = fy > 0 ? y0 + 1 : y0;
    if (x1 >= p.width || y1 >= p.height) return false;
    // Rows are packed at 3 bytes a pixel without padding; the cast keeps the index of a large
    // panorama from overflowing int.
    auto at = [&p](int px, int py) {
        return p.data + (static_cast<std::size_t>(py) * p.width + px) * 3;
    };
    const uint8_t *a = at(x0, y0), *b = at(x1, y0), *c = at(x0, y1), *d = at(x1, y1);
    for (int ch = 0; ch < 3; ++ch) {
        // Blends along x in the upper and lower row, then between the two rows along y. The
        // fraction is cut off, not rounded.
        const double top = a[ch] + (b[ch] - a[ch]) * fx;
        const double bottom = c[ch] + (d[ch] - c[ch]) * fx;
        out[ch] = static_cast<uint8_t>(std::clamp(top + (bottom - top) * fy, 0.0, 255.0));
    }
    return true;
}

}  // namespace

CStitchPreview::CStitchPreview(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background, so paintEvent has to fill the whole drawing area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

CStitchPreview::~CStitchPreview() = default;

void CStitchPreview::SetFitMode(int mode) {
    // The range test relies on the modes having consecutive values. A new mode takes effect at the
    // next SetImage, as the existing copy is not rescaled.
    if (mode >= kPanoFitInside && mode <= kPanoFitHeight) fitMode_ = mode;
}

void CStitchPreview::SetAlignment(int alignment) {
    if (alignment >= kPanoAlignLeft && alignment <= kPanoAlignEnd) alignment_ = alignment;
}

void CStitchPreview::SetIndicatorMode(int mode) {
    if (mode != kPanoIndicatorsHidden && mode != kPanoIndicatorsShown) return;
    indicatorMode_ = mode;
    update();
}

void CStitchPreview::ShowHorizontalScrollBar(bool show) {
    // The bar is made once and afterwards only shown or hidden. The copy is not rescaled to the
    // changed height until the next SetImage.
    if (show && hBar_ == nullptr) {
        hBar_ = new QScrollBar(Qt::Horizontal, this);
        hBar_->setObjectName("previewScrollBar");
        hBar_->setPageStep(100);
        connect(hBar_, &QScrollBar::valueChanged, this, [this] { update(); });
        PlaceScrollBar();
    }
    if (hBar_ != nullptr) hBar_->setVisible(show);
}

QRect CStitchPreview::DrawingArea() const {
    // isHidden tells whether the bar itself was hidden, so it already counts while the preview or
    // its dialog is not yet on screen; isVisible would be false then.
    const int bar = hBar_ != nullptr && !hBar_->isHidden() ? hBar_->sizeHint().height() : 0;
    return QRect(0, 0, width(), std::max(0, height() - bar));
}

void CStitchPreview::PlaceScrollBar() {
    if (hBar_ == nullptr) return;
    const int bar = hBar_->sizeHint().height();
    hBar_->setGeometry(0, height() - bar, width(), bar);
}

// The copy keeps its scale here; only the bar and its range follow the new size. The range has to
// be updated before its maximum is used.
void CStitchPreview::resizeEvent(QResizeEvent*) {
    PlaceScrollBar();
    UpdateScrollBar();
    // A preview laid out after its picture was set keeps showing the end its
    // alignment asks for.
    if (hBar_ != nullptr && alignment_ != kPanoAlignLeft) hBar_->setValue(hBar_->maximum());
}

void CStitchPreview::UpdateScrollBar() {
    if (hBar_ == nullptr) return;
    const int area = DrawingArea().width();
    const int wide = copy_.width();
    hBar_->setPageStep(std::max(1, area));
    // The value is the copy's first visible column. A copy of 900 pixels in an area of 300 scrolls
    // from 0 to 600; one that fits gets the range 0 to 0 and a disabled bar.
    hBar_->setRange(0, std::max(0, wide - area));
    hBar_->setEnabled(wide > area);
}

int CStitchPreview::SetImage(const PanoBuffer* picture, bool resetIndicators) {
    if (picture == nullptr || !PanoHasPixels(picture)) {
        copy_ = QImage();
        limitRect_ = QRect();
        // Scale 0 marks the missing picture: ToPicture then returns (0, 0) and ResetIndicators
        // does nothing.
        scaleX_ = scaleY_ = 0;
        UpdateScrollBar();
        update();
        return 1;
    }
    limitRect_ = QRect(0, 0, picture->width, picture->height);
    const QRect area = DrawingArea();
    // For a picture of 4000 x 800 in an area of 400 x 200 the scales are 0.1 and 0.25. Fitting the
    // height gives a copy of 1000 x 200 that scrolls; fitting the width or inside gives 400 x 80.
    const double sx = static_cast<double>(area.width()) / picture->width;
    const double sy = static_cast<double>(area.height()) / picture->height;
    const double s = fitMode_ == kPanoFitWidth    ? sx
                     : fitMode_ == kPanoFitHeight ? sy
                                                  : std::min(sx, sy);
    const int w = static_cast<int>(picture->width * s);
    const int h = static_cast<int>(picture->height * s);
    // A widget without height or a very thin picture can end here. The old copy and its scale both
    // stay, so they still match each other.
    if (s <= 0 || w < 1 || h < 1) return 0;
    QImage made(w, h, QImage::Format_RGB888);
    if (made.isNull()) return 0;
    // A new QImage holds undefined pixels, and those without a full sample are not written below.
    made.fill(Qt::black);
    for (int j = 0; j < h; ++j) {
        // QImage pads its rows to 4 bytes, so each row start is asked for instead of being
        // computed from the width.
        uchar* row = made.scanLine(j);
        const double y = (j - h / 2) / s + picture->height / 2;
        for (int i = 0; i < w; ++i) {
            // Columns are mapped around the middle of copy and picture. For a width of 100 doubled
            // to 200, column 0 reads x = 0 and column 199 reads 99.5, which has no right neighbour
            // and stays black.
            const double x = (i - w / 2) / s + picture->width / 2;
            uint8_t value[3];
            if (PreviewSample(*picture, x, y, value)) std::copy(value, value + 3, row + i * 3);
        }
    }
    copy_ = made;
    scaleX_ = scaleY_ = s;
    // The order matters: the range comes from the new copy, the scroll position from the range,
    // and ResetIndicators converts window places with the new scale and scroll position.
    UpdateScrollBar();
    if (hBar_ != nullptr) hBar_->setValue(alignment_ == kPanoAlignLeft ? 0 : hBar_->maximum());
    if (resetIndicators) ResetIndicators();
    update();
    return 1;
}

// May be negative: a copy of 100 pixels aligned right in an area of 300 gives -200, so ToWindow
// moves points 200 to the right, just where DestinationX puts the copy.
int CStitchPreview::HorizontalOffset() const {
    const int area = DrawingArea().width();
    const int wide = copy_.width();
    if (wide > area && hBar_ != nullptr && !hBar_->isHidden()) return hBar_->value();
    switch (alignment_) {
    case kPanoAlignRight:
        return wide - area;
    case kPanoAlignCentre:
        return (wide - area) / 2;
    case kPanoAlignEnd:
        return wide > area ? wide - area : 0;
    default:
        return 0;
    }
}

int CStitchPreview::DestinationX() const {
    const int area = DrawingArea().width();
    const int wide = copy_.width();
    if (wide > area) return 0;
    if (alignment_ == kPanoAlignRight) return area - wide;
    if (alignment_ == kPanoAlignCentre) return (area - wide) / 2;
    return 0;
}

QPoint CStitchPreview::ToWindow(QPoint p) const {
    return QPoint(static_cast<int>(p.x() * scaleX_ - HorizontalOffset()),
                  static_cast<int>(p.y() * scaleY_));
}

QPoint CStitchPreview::ToPicture(QPoint w) const {
    if (scaleX_ == 0 || scaleY_ == 0) return QPoint(0, 0);
    // Undoes the scrolling before the scale: at scale 0.25 and offset 600, window x 10 is picture
    // x 2440. The fraction is cut off, so converting there and back can lose a pixel.
    return QPoint(static_cast<int>((w.x() + HorizontalOffset()) / scaleX_),
                  static_cast<int>(w.y() / scaleY_));
}

void CStitchPreview::ResetIndicators() {
    if (scaleX_ == 0 || scaleY_ == 0) return;
    dragIndex_ = -1;
    topIndicator_ = 0;
    const QRect area = DrawingArea();
    // In an area of 300 x 240 aligned right, both indicators start at x = 240, with red at y = 80
    // and blue at y = 160; aligned left, x is 60. In a facing pair they thus start towards the
    // common edge.
    int x = area.width() / 5;
    if (alignment_ == kPanoAlignRight || alignment_ == kPanoAlignEnd)
        x = area.width() - area.width() / 5;
    else if (alignment_ == kPanoAlignCentre)
        x = area.width() / 2;
    indicators_[0] = ToPicture(QPoint(x, area.height() / 3));
    indicators_[1] = ToPicture(QPoint(x, 2 * (area.height() / 3)));
}

void CStitchPreview::GetIndicators(QPoint* red, QPoint* blue) const {
    if (red != nullptr) *red = indicators_[0];
    if (blue != nullptr) *blue = indicators_[1];
}

void CStitchPreview::SetIndicators(QPoint red, QPoint blue) {
    indicators_[0] = red;
    indicators_[1] = blue;
    update();
}

void CStitchPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = DrawingArea();
    painter.setClipRect(area);
    painter.fillRect(area, palette().color(QPalette::Button));
    if (copy_.isNull()) {
        // An empty rectangle contains no point, so no drag can move an indicator while there is no
        // copy.
        imageRect_ = QRect();
        return;
    }
    const int wide = copy_.width();
    const int destX = DestinationX();
    const int srcX = wide > area.width() ? HorizontalOffset() : 0;
    const int destY = alignment_ == kPanoAlignCentre && area.height() > copy_.height()
                          ? (area.height() - copy_.height()) / 2
                          : 0;
    imageRect_ = QRect(destX, destY, std::min(area.width(), wide), copy_.height());
    painter.drawImage(QPoint(destX, destY), copy_,
                      QRect(srcX, 0, std::min(area.width(), wide), copy_.height()));
    if (indicatorMode_ != kPanoIndicatorsShown) return;
    painter.setRenderHint(QPainter::Antialiasing);
    // The top indicator is drawn last. The index, not the drawing order, fixes the colour: 0 is
    // red and 1 is blue.
    for (int k : {1 - topIndicator_, topIndicator_}) {
        const QPoint at = ToWindow(indicators_[k]);
        const QColor colour = k == 0 ? QColor(220, 0, 0) : QColor(0, 60, 230);
        const QRect icon(at.x() - kPanoIndicatorHalf, at.y() - kPanoIndicatorHalf,
                         2 * kPanoIndicatorHalf, 2 * kPanoIndicatorHalf);
        // A wider white ring under the coloured one keeps the circle visible on dark pictures and
        // on those of a similar colour.
        painter.setPen(QPen(Qt::white, 3));
        painter.drawEllipse(icon.adjusted(4, 4, -4, -4));
        painter.setPen(QPen(colour, 2));
        painter.drawEllipse(icon.adjusted(4, 4, -4, -4));
        painter.drawLine(at.x() - kPanoIndicatorHalf, at.y(), at.x() + kPanoIndicatorHalf, at.y());
        painter.drawLine(at.x(), at.y() - kPanoIndicatorHalf, at.x(), at.y() + kPanoIndicatorHalf);
    }
}

void CStitchPreview::mousePressEvent(QMouseEvent* event) {
    dragIndex_ = -1;
    if (event->button() != Qt::LeftButton) return;
    const QPoint click = event->position().toPoint();
    // Tests the top indicator first, so that where the two overlap the click takes the one drawn
    // above.
    for (int k : {topIndicator_, 1 - topIndicator_}) {
        const QPoint at = ToWindow(indicators_[k]);
        const QRect hit(at.x() - kPanoIndicatorHit / 2, at.y() - kPanoIndicatorHit / 2,
                        kPanoIndicatorHit, kPanoIndicatorHit);
        if (hit.contains(click)) {
            dragIndex_ = k;
            topIndicator_ = k;
            // Remembers where inside the hit box the press was. With the indicator at (100, 50)
            // and a click at (108, 55) the offset is (8, 5), and the indicator does not jump to
            // the pointer when the drag starts.
            dragOffset_ = click - at;
            return;
        }
    }
}

void CStitchPreview::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // mousePressEvent does not look at the indicator mode, so hidden indicators are kept from
    // moving here.
    if (!imageRect_.contains(point) || indicatorMode_ != kPanoIndicatorsShown || dragIndex_ < 0 ||
        !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint moved = ToPicture(point - dragOffset_);
    // Outside the picture the indicator stays at its last place inside.
    if (!limitRect_.contains(moved)) return;
    indicators_[dragIndex_] = moved;
    update();
}

void CStitchPreview::mouseReleaseEvent(QMouseEvent*) {
    dragIndex_ = -1;
    dragOffset_ = QPoint();
}
