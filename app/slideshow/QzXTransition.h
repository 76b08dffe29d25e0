// A slide transition: the order in which the parts of a new slide are painted
// over the old one. It knows nothing of pictures: given the area that changes
// (top-left corner at 0, 0), it hands out one rectangle after another, and the
// slide paints its picture inside each. Rectangles may reach past the area;
// the slide clips them. Together they cover every pixel of the area.
//
// One transition serves one slide change: made by CreateQzXTransition, First
// once, Next until it answers 0, then deleted.
#pragma once

#include <cstdint>

#include "core/base/QzRect.h"

// The kinds, as the slide show and its settings number them.
enum TransitionType : int {
    RandomTrans = -1,
    ShowOwnTrans = -2,  // the show's own choice; the factory makes a downward wipe
    WipeDownTrans = 1,
    WipeUpTrans = 2,
    WipeLeftTrans = 3,
    WipeRightTrans = 4,
    DissolveQuickTrans = 5,
    DissolveTrans = 6,
    HorzBlindsTrans = 7,
    VertBlindsTrans = 8,
    BoxInTrans = 9,
    BoxOutTrans = 10,
    CheckerBoardDownTrans = 11,
    CheckerBoardAcrossTrans = 12,
    RandomBlocksTrans = 13,
};

class QzXTransition
{
public:
    virtual ~QzXTransition();
    QzXTransition(const QzXTransition&) = delete;
    QzXTransition& operator=(const QzXTransition&) = delete;

    // A new transition of the kind; null when memory runs out. RandomTrans
    // picks one of the slide show's kinds (QzTransitionRandom); every value
    // outside 1..13 gives WipeDownTrans.
    static QzXTransition* CreateQzXTransition(int type);

    // rect holds the area on entry; the transition keeps it and puts the
    // first rectangle to paint in rect. The answer means nothing.
    virtual int First(QzRect& rect) = 0;
    // rect holds the previous rectangle on entry (some kinds move it in
    // place, so pass the same one back each time). Answers 1 with the next
    // rectangle in rect, or 0 when the transition is over.
    virtual int Next(QzRect& rect) = 0;

protected:
    QzXTransition() = default;

    // A coordinate worked out in int, stored in a rectangle: sides reach at
    // most 32767, and a rectangle reaching past that is clipped anyway.
    static int16_t Coordinate(int value);
    static QzRect MakeRect(int left, int top, int right, int bottom);

    QzRect m_area;
};
