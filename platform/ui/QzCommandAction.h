// A menu item or tool-bar button of a numbered command: a QAction that
// carries the command id and, when triggered, hands the id to its command
// target (QzCmdTarget::OnCommand; for the main window's menus and bars that
// is the main frame, where routing starts). Its status-bar prompt and tool
// tip are the two parts of the id's string "prompt\ntip" in the current
// resource module.
#pragma once

#include <QAction>

class QzCmdTarget;

class QzCommandAction : public QAction
{
public:
    // target must outlive the action (the main frame owns its menus).
    QzCommandAction(unsigned id, QzCmdTarget* target, const QString& text = {},
                    QObject* parent = nullptr);

    unsigned GetId() const { return id_; }
    // The command id of action, or 0 when it is not a command item.
    static unsigned IdOf(const QAction* action);

private:
    unsigned id_;
};
