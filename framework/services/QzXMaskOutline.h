// The outline of a picture item's selection mask, drawn over a view. Editing
// supplies the renderer (SetFactory); the framework makes one for each
// picture item and calls it to draw, move and erase the outline. Without a
// factory items have no renderer and draw no outline.
#pragma once

#include <cstdint>
#include <functional>

class QzView;
class QzXImage;

class QzXMaskOutline
{
public:
    using Factory = std::function<QzXMaskOutline*()>;

    virtual ~QzXMaskOutline() = default;

    // Draws the outline of picture's mask at origin (document picture
    // coordinates); mode 0 in place, 1 while the item is being moved. With no
    // mask and mode 0 nothing is drawn. 0 or a picture status.
    virtual int Draw(QzView* view, QzXImage* picture, int16_t x, int16_t y, int mode) = 0;
    // Removes the outline drawn last from the view.
    virtual void Erase(QzView* view, QzXImage* picture, int16_t x, int16_t y) = 0;
    // Frees the cached outline; the next Draw builds it again.
    virtual void FreeBitmaps() = 0;

    // A new renderer (the caller's), or null without a factory.
    static QzXMaskOutline* Create();
    static void SetFactory(Factory factory);
};
