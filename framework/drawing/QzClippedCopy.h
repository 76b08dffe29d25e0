// Copies a picture rectangle "as drawn into a destination" when only part of
// that destination is visible.
//
// A partial repaint must show exactly the pixels a full drawing would put
// there. Squeezing the whole source rectangle into the visible part would
// mis-scale it, so the source is resized to the WHOLE destination (a lazy
// view: only the visible part is ever computed) and the visible part is cut
// out of that. Where the whole destination is too large for a picture
// (sides beyond 32767, deep zooms of big pictures), the source is cut first
// to a span that maps onto whole destination pixels with the same sampling,
// and only when even that is too large is it cut in proportion.
#pragma once

#include "core/base/QzRect.h"

class QzProgress;
class QzXImage;

// Copies sourceRect of source, resized to a destination of destWidth x
// destHeight, restricted to the part (visibleX, visibleY, visibleX + the
// target rectangle's size) of that destination, into targetRect of target.
// channels, throughMask, progress and quality as for CopyImageRect. Sizes
// and offsets are in whole pixels; an empty part copies nothing and answers 0.
int CopyImageRectClipped(QzXImage* target, const QzRect& targetRect, QzXImage* source,
                         const QzRect& sourceRect, int destWidth, int destHeight, int visibleX,
                         int visibleY, int channels, int throughMask, QzProgress* progress,
                         int quality);
