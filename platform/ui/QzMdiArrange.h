// How the document windows of the main window's MDI area are arranged: the
// Window menu's Cascade and Tile, and the place a new window opens at.
//
// Cascade lays the windows over one another, each one title bar further
// down and right, the topmost last; every window is as large as the area
// less the steps of its run, and a run never leaves a window smaller than
// two thirds of the area (the next run starts at the top left again). Tile
// gives each window its own part of the area: side by side (vertical
// tiling) or one above the other, up to three in a line and more in a grid.
// Only windows that are shown, enabled and not minimised take part; a
// maximised one comes back to its normal size first.
//
// A new window opens at the first cascade place that no shown window holds,
// so that windows opened one after another never land exactly on top of one
// another.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <vector>

class QMdiArea;
class QMdiSubWindow;

class QzMdiArrange
{
public:
    // The rectangles of count cascaded windows inside area, first to last.
    static std::vector<QRect> CascadeRects(int count, const QRect& area, int step);
    // The rectangles of count tiled windows inside area, first to last.
    static std::vector<QRect> TileRects(int count, const QRect& area, bool sideBySide);

    // The windows that take part in an arrangement, from the bottom of the
    // stack to its top.
    static QList<QMdiSubWindow*> ArrangedWindows(QMdiArea* area);
    // One step of the cascade: the height of a window's title bar.
    static int CascadeStep(QMdiArea* area);

    static void Cascade(QMdiArea* area);
    // The active window gets the first part.
    static void Tile(QMdiArea* area, bool sideBySide);

    // Where window, about to be shown for the first time, opens.
    static QPoint NewWindowPlace(QMdiArea* area, const QMdiSubWindow* window);
};
