// The state of one command's menu item or tool-bar button while the targets
// bring it up to date: an update handler calls Enable, SetCheck, SetRadio or
// SetText, and the item's QAction follows. Without an action it only keeps
// the state (OnCommand asks that way whether a command is still enabled).
//
// Items are brought up to date when their menu is about to show
// (QMenu::aboutToShow, through UpdateOnShow) and, for tool bars and items
// with a key, on idle pass 0 (the main frame's OnIdleUpdateCmdUI). An item whose enabled state no
// update handler set is enabled only when some target has a handler for its command.
#pragma once

#include <QList>
#include <QString>

class QAction;
class QMenu;
class QzCmdTarget;

class QzCmdUI
{
public:
    explicit QzCmdUI(unsigned id, QAction* action = nullptr);

    unsigned GetId() const { return id_; }
    QAction* GetAction() const { return action_; }

    void Enable(bool on = true);
    // 0 clear, 1 checked, 2 indeterminate (an action shows it checked).
    void SetCheck(int check = 1);
    // Checked or not, drawn as an option among others.
    void SetRadio(bool on = true);
    void SetText(const QString& text);

    bool IsEnabled() const { return enabled_; }
    int GetCheck() const { return check_; }
    // Whether an update handler set the enabled state since DoUpdate began.
    bool IsEnableChanged() const { return enableChanged_; }

    // Asks target, and the targets it routes to, to update this item; then,
    // when disableIfNoHandler and no handler set the enabled state, enables
    // the item only when a target handles the command. Answers whether an
    // update handler ran.
    bool DoUpdate(QzCmdTarget* target, bool disableIfNoHandler = true);

    // Brings every command item among actions up to date through target;
    // other actions (separators, sub-menus, plain actions) are left alone.
    static void UpdateActions(const QList<QAction*>& actions, QzCmdTarget* target,
                              bool disableIfNoHandler = true);
    // Has menu bring its command items up to date through target each time
    // it is about to show; its sub-menus do the same as they open. target
    // must outlive the menu.
    static void UpdateOnShow(QMenu* menu, QzCmdTarget* target);

private:
    unsigned id_;
    QAction* action_;
    bool enabled_ = true;
    int check_ = 0;
    bool enableChanged_ = false;
};
