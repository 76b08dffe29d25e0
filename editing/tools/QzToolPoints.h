// Client and picture coordinates for the tools, worked out in 32 bits.
//
// Mouse points come in 32 bits and a captured drag can run far past the
// window; at a small zoom such a point times the zoom's denominator no longer
// fits the 16 bits picture coordinates keep, and narrowing it first made a
// drag at 1/16 wrap round into a huge mask. So the conversion is done wide
// and the result is clamped to the picture plus a margin of one picture size
// before it is narrowed.
#pragma once

#include <QPoint>

#include "core/base/QzRect.h"

class QzXImageView;

namespace qztools {

// The picture point under the client point (truncated toward zero, as the
// view converts), clamped to the picture plus a margin.
QzPoint ClientToImage(const QzXImageView& view, QPoint client);
// A client point clamped to what 16 bits hold, less one so a pixel's
// rectangle around it fits as well.
QzPoint NarrowClientPoint(QPoint client);
// The client point of a picture point (truncated toward zero), clamped to
// what 16-bit figures on the window can hold.
QzPoint ImageToClient(const QzXImageView& view, QzPoint image);
// The client rectangle of picture rectangle (right and bottom exclusive,
// rounded up as the view rounds them), clamped the same way.
QzRect ImageToClientRect(const QzXImageView& view, const QzRect& image);

}  // namespace qztools
