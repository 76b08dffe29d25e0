#include "editing/tools/QzToolPoints.h"

#include <algorithm>
#include <cstdint>

#include "framework/windows/QzXImageView.h"

namespace {

// Figures on the window are clipped to it; far outside they only need to
// stay far outside.
constexpr int64_t kClientLimit = 16384;

int16_t Narrow(int64_t value, int64_t low, int64_t high) {
    return int16_t(std::clamp<int64_t>(value, std::max<int64_t>(low, INT16_MIN),
                                       std::min<int64_t>(high, INT16_MAX)));
}

struct Zoom {
    int64_t numerator = 1;
    int64_t denominator = 1;
    explicit Zoom(const QzXImageView& view) {
        int n = 1, d = 1;
        view.GetZoom(&n, &d);
        numerator = std::max(1, n);
        denominator = std::max(1, d);
    }
};

int64_t ToClient(int64_t image, int64_t visibleOrigin, const Zoom& zoom, bool roundUp) {
    const int64_t up = roundUp ? zoom.denominator - 1 : 0;
    return (image * zoom.numerator + up) / zoom.denominator - visibleOrigin;
}

}  // namespace

namespace qztools {

QzPoint ClientToImage(const QzXImageView& view, QPoint client) {
    const Zoom zoom(view);
    const QzRect& visible = view.GetVisibleRect();
    const int64_t x = (int64_t(visible.left) + client.x()) * zoom.denominator / zoom.numerator;
    const int64_t y = (int64_t(visible.top) + client.y()) * zoom.denominator / zoom.numerator;
    const QSize size = view.GetPictureSize();
    const int64_t margin = std::max(size.width(), size.height());
    return QzPoint{Narrow(x, -margin, int64_t(size.width()) + margin),
                   Narrow(y, -margin, int64_t(size.height()) + margin)};
}

QzPoint NarrowClientPoint(QPoint client) {
    return QzPoint{Narrow(client.x(), INT16_MIN, INT16_MAX - 1),
                   Narrow(client.y(), INT16_MIN, INT16_MAX - 1)};
}

QzPoint ImageToClient(const QzXImageView& view, QzPoint image) {
    const Zoom zoom(view);
    const QzRect& visible = view.GetVisibleRect();
    return QzPoint{
        Narrow(ToClient(image.x, visible.left, zoom, false), -kClientLimit, kClientLimit),
        Narrow(ToClient(image.y, visible.top, zoom, false), -kClientLimit, kClientLimit)};
}

QzRect ImageToClientRect(const QzXImageView& view, const QzRect& image) {
    const Zoom zoom(view);
    const QzRect& visible = view.GetVisibleRect();
    return QzRect(
        Narrow(ToClient(image.left, visible.left, zoom, false), -kClientLimit, kClientLimit),
        Narrow(ToClient(image.top, visible.top, zoom, false), -kClientLimit, kClientLimit),
        Narrow(ToClient(image.right, visible.left, zoom, true), -kClientLimit, kClientLimit),
        Narrow(ToClient(image.bottom, visible.top, zoom, true), -kClientLimit, kClientLimit));
}

}  // namespace qztools
