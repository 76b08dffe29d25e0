// A picture button that stays down once pressed, one of a group of which only
// one is down at a time (tool choices, view modes).
//
// The group is the run of sibling widgets from one that starts a group
// (SetGroupStart) up to the next one that does, in the parent's order of
// children. Checking a button unchecks the checked one of its group. A
// click on a checked button does nothing: no clicked() signal; a click on an
// unchecked one checks it and is then an ordinary click. Space checks an
// unchecked button too.
#pragma once

#include "framework/controls/QzCBitmapButton.h"

class CStateBitmapButton : public QzCBitmapButton
{
    Q_OBJECT
public:
    explicit CStateBitmapButton(QWidget* parent = nullptr);

    // Checking a checked button does nothing; otherwise the group's checked
    // button is unchecked and this one takes the flag.
    void SetCheck(int flag);
    int GetCheck() const { return m_checked; }

    // Marks a widget as the first of a group (the group runs up to the next
    // widget so marked).
    static void SetGroupStart(QWidget* widget, bool start);
    static bool IsGroupStart(const QWidget* widget);

protected:
    // Checked and enabled: drawn down.
    bool IsDrawnDown() const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void UncheckGroup();

    int m_checked = 0;
    int m_pressed = 0;
};
