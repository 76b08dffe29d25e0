/*
 * Turns a count and an area into rectangles, and lays those on the windows that ArrangedWindows
 * picks. The nth window of the list gets the nth rectangle, so the order of the list decides which
 * window lies where. NewWindowPlace uses the same step and run as Cascade, so a new window opens
 * on the same diagonal.
 */
#include "platform/ui/QzMdiArrange.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <algorithm>
#include <cmath>

namespace {

// How many windows one cascade run holds before the next starts again at
// the top left: every window keeps at least two thirds of the area.
int CascadeRun(const QRect& area, int step) {
    // step must be at least 1, since it divides. An area of 900 by 600 with step 30 gives across
    // 11 and down 7, so a run is 7 windows: its 6 steps take 180 off the height and leave 420,
    // above the 400 that two thirds ask for.
    const int across = area.width() / 3 / step + 1;
    const int down = area.height() / 3 / step + 1;
    return std::max(1, std::min(across, down));
}

}  // namespace

std::vector<QRect> QzMdiArrange::CascadeRects(int count, const QRect& area, int step) {
    std::vector<QRect> rects;
    if (count <= 0 || area.isEmpty()) return rects;
    step = std::max(step, 1);
    const int run = CascadeRun(area, step);
    // The size shrinks by the steps between windows, not by their number: three windows at step 30
    // in 900 by 600 are 840 by 540 each, and the third, moved by 60, ends exactly at the area's
    // edges.
    const int steps = std::min(count, run) - 1;
    const QSize size(std::max(area.width() - steps * step, 1),
                     std::max(area.height() - steps * step, 1));
    for (int i = 0; i < count; ++i) {
        const int k = i % run;
        rects.emplace_back(area.topLeft() + QPoint(k * step, k * step), size);
    }
    return rects;
}

std::vector<QRect> QzMdiArrange::TileRects(int count, const QRect& area, bool sideBySide) {
    std::vector<QRect> rects;
    if (count <= 0 || area.isEmpty()) return rects;
    const int lines =
        count <= 3 ? count : static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    // Five windows give 3 lines (the root 2.24 rounded up), base 1 and extra 2, so the lines hold
    // 1, 2 and 2 windows.
    const int base = count / lines;
    const int extra = count % lines;
    // Lines run across the area (columns when side by side); the last lines
    // take one window more.
    const int length = sideBySide ? area.width() : area.height();
    const int breadth = sideBySide ? area.height() : area.width();
    for (int line = 0; line < lines; ++line) {
        const int inLine = base + (line >= lines - extra ? 1 : 0);
        // Both ends are worked out from the whole length, so rounding leaves no gap or overlap:
        // 100 over 3 lines is cut at 0, 33, 66 and 100.
        const int from = length * line / lines;
        const int to = length * (line + 1) / lines;
        for (int i = 0; i < inLine; ++i) {
            const int start = breadth * i / inLine;
            const int end = breadth * (i + 1) / inLine;
            if (sideBySide)
                rects.emplace_back(area.left() + from, area.top() + start, to - from, end - start);
            else
                rects.emplace_back(area.left() + start, area.top() + from, end - start, to - from);
        }
    }
    return rects;
}

QList<QMdiSubWindow*> QzMdiArrange::ArrangedWindows(QMdiArea* area) {
    QList<QMdiSubWindow*> windows;
    if (!area) return windows;
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::StackingOrder))
        if (!window->isHidden() && window->isEnabled() && !window->isMinimized())
            windows.append(window);
    return windows;
}

int QzMdiArrange::CascadeStep(QMdiArea* area) {
    if (!area) return 1;
    QStyleOptionTitleBar title;
    title.initFrom(area);
    const int bar = area->style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, nullptr);
    const int frame =
        area->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, nullptr);
    // NewWindowPlace hands this value to CascadeRun unchecked, so it must stay above 0 whatever
    // the style reports.
    return std::max(bar + frame, 8);
}

void QzMdiArrange::Cascade(QMdiArea* area) {
    const QList<QMdiSubWindow*> windows = ArrangedWindows(area);
    for (QMdiSubWindow* window : windows)
        if (window->isMaximized()) window->showNormal();
    const std::vector<QRect> rects =
        CascadeRects(static_cast<int>(windows.size()), area->viewport()->rect(), CascadeStep(area));
    for (qsizetype i = 0; i < windows.size(); ++i)
        windows[i]->setGeometry(rects[static_cast<size_t>(i)]);
}

void QzMdiArrange::Tile(QMdiArea* area, bool sideBySide) {
    QList<QMdiSubWindow*> windows = ArrangedWindows(area);
    for (QMdiSubWindow* window : windows)
        if (window->isMaximized()) window->showNormal();
    // The top of the stack first, the active window before all.
    std::reverse(windows.begin(), windows.end());
    // The active window may be one the list leaves out, such as a minimised one; then stacking
    // order alone decides.
    if (QMdiSubWindow* active = area->activeSubWindow(); active && windows.contains(active)) {
        windows.removeOne(active);
        windows.prepend(active);
    }
    const std::vector<QRect> rects =
        TileRects(static_cast<int>(windows.size()), area->viewport()->rect(), sideBySide);
    for (qsizetype i = 0; i < windows.size(); ++i)
        windows[i]->setGeometry(rects[static_cast<size_t>(i)]);
}

QPoint QzMdiArrange::NewWindowPlace(QMdiArea* area, const QMdiSubWindow* window) {
    if (!area) return QPoint(0, 0);
    const int step = CascadeStep(area);
    const int run = CascadeRun(area->viewport()->rect(), step);
    const QList<QMdiSubWindow*> shown = ArrangedWindows(area);
    for (int k = 0; k < run; ++k) {
        const QPoint place(k * step, k * step);
        const bool taken = std::any_of(shown.begin(), shown.end(), [&](QMdiSubWindow* other) {
            return other != window && !other->isMaximized() && other->pos() == place;
        });
        if (!taken) return place;
    }
    // With every place taken, the places are used again by count: 9 shown windows and a run of 7
    // give place 2.
    const int k = static_cast<int>(shown.size()) % run;
    return QPoint(k * step, k * step);
}
