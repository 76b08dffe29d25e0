// Mouse points of the tools in picture coordinates. A captured drag can end
// far outside the window, and at a small zoom such a point lies beyond what
// 16 bits hold: the point is worked out in 32 bits and kept within the
// picture plus a margin of the picture's own size before it is narrowed.
#pragma once

#include <QPoint>

#include "core/base/QzRect.h"

class QzXImageView;

// The picture point under the client point of view (truncated as the view
// truncates), clamped to [-width, 2 width] x [-height, 2 height] of the base
// picture and to 16 bits.
QzPoint QzClientToImagePointClamped(const QzXImageView* view, QPoint client);
// The client point, clamped to 16 bits.
QzPoint QzClampClientPoint(QPoint client);
