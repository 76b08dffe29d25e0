// What a document file needs of a display context to draw its thumbnail or
// the no-picture mark. The picture files have no windows of their own; the
// framework's display contexts implement this with their drawing surface.
#pragma once

#include "core/base/QzRect.h"

class QzXImage;

class QzDocFileDrawTarget
{
public:
    virtual ~QzDocFileDrawTarget() = default;
    // A line with the pen currently chosen on the surface.
    virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
    // Draws the source rectangle of image scaled into the destination
    // rectangle; 0 on success, else an image status code.
    virtual int DrawImage(QzXImage* image, const QzRect& source, const QzRect& destination) = 0;
};
