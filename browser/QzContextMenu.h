// The browser's context menus: a table of command items becomes a QMenu of
// QzCommandAction items, brought up to date as it opens. The commands go
// to the view under the mouse first (the view, then its document), and on
// to the main window's routing for the program's own commands.
#pragma once

#include <QPoint>
#include <functional>
#include <memory>
#include <span>

#include "platform/ui/QzCmdTarget.h"

class QMenu;
class QWidget;

// One item: a command and its text; id 0 is a separator.
struct QzContextMenuItem {
    unsigned id;
    const char* text;
};

// Asks first, then second, for each command; neither is owned.
class QzChainedCmdTarget : public QzCmdTarget
{
public:
    QzChainedCmdTarget(QzCmdTarget* first, QzCmdTarget* second) : first_(first), second_(second) {}
    bool OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI) override;

private:
    QzCmdTarget* first_;
    QzCmdTarget* second_;
};

// A menu of items whose commands go to target (which must outlive it).
std::unique_ptr<QMenu> QzMakeContextMenu(std::span<const QzContextMenuItem> items,
                                         QzCmdTarget* target, QWidget* parent);

// The command target of widget's top-level window, null when it has none.
QzCmdTarget* QzWindowCmdTarget(QWidget* widget);

// Shows menu at global until it closes. Tests see the menu in place of the
// user: a runner set here is called instead (an empty one restores it).
using QzContextMenuRunner = std::function<void(QMenu& menu, QPoint global)>;
void QzSetContextMenuRunner(QzContextMenuRunner runner);
void QzRunContextMenu(QMenu& menu, QPoint global);
