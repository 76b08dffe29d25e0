// Showing context menus. A context menu comes from the resource module
// (QzMenuLoader::LoadContextMenu); its commands go to the window under the
// mouse first (the view, then its document), and on to the main window's
// routing for the program's own commands.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

#include "platform/ui/QzCmdTarget.h"

class QMenu;
class QWidget;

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

// The command target of widget's top-level window, null when it has none.
QzCmdTarget* QzWindowCmdTarget(QWidget* widget);

// Context menu id of the resource module, its commands going to target
// (which must outlive it), named name for whoever looks at it; null when
// the module has no such menu.
std::unique_ptr<QMenu> QzLoadContextMenu(unsigned id, QzCmdTarget* target, QWidget* parent,
                                         const QString& name);

// Shows menu at global until it closes. Tests see the menu in place of the
// user: a runner set here is called instead (an empty one restores it).
using QzContextMenuRunner = std::function<void(QMenu& menu, QPoint global)>;
void QzSetContextMenuRunner(QzContextMenuRunner runner);
void QzRunContextMenu(QMenu& menu, QPoint global);
