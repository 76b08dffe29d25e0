/*
 * Converts client points to picture points, or only narrows them, computing in 64 bits and leaving
 * the cut to 16 bits to ClampTo16.
 */
#include "editing/tools/QzToolPoints.h"

#include <algorithm>
#include <cstdint>

#include "framework/windows/QzXImageView.h"

namespace {
int16_t ClampTo16(int64_t v, int64_t low, int64_t high) {
    low = std::max<int64_t>(low, INT16_MIN);
    high = std::min<int64_t>(high, INT16_MAX);
    // std::clamp needs low <= high, which the inner max ensures.
    return int16_t(std::clamp(v, low, std::max(low, high)));
}
}  // namespace

QzPoint QzClientToImagePointClamped(const QzXImageView* view, QPoint client) {
    if (!view) return QzClampClientPoint(client);
    int numerator = 1, denominator = 1;
    view->GetZoom(&numerator, &denominator);
    const QzRect& visible = view->GetVisibleRect();
    // The scroll offset is in zoomed pixels, so it is added before scaling: at 1/4, 100 + 50
    // becomes 600, which a picture 200 wide limits to 400.
    const int64_t x = (int64_t(visible.left) + client.x()) * denominator / numerator;
    const int64_t y = (int64_t(visible.top) + client.y()) * denominator / numerator;
    const QSize size = view->GetPictureSize();
    const int64_t w = std::max(1, size.width()), h = std::max(1, size.height());
    return QzPoint{ClampTo16(x, -w, 2 * w), ClampTo16(y, -h, 2 * h)};
}

QzPoint QzClampClientPoint(QPoint client) {
    return QzPoint{ClampTo16(client.x(), INT16_MIN, INT16_MAX),
                   ClampTo16(client.y(), INT16_MIN, INT16_MAX)};
}
