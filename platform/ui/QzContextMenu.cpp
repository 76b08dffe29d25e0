/*
 * Loads and shows context menus and chains two command targets for them. A runner held in one
 * function-local static can take the place of QMenu::exec; while it is empty the real menu opens.
 */
#include "platform/ui/QzContextMenu.h"

#include <QMenu>
#include <QString>
#include <QWidget>

#include "platform/ui/QzMenuLoader.h"

namespace {

QzContextMenuRunner& ContextMenuRunner() {
    static QzContextMenuRunner runner;
    return runner;
}

}  // namespace

bool QzChainedCmdTarget::OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI) {
    if (first_ && first_->OnCmdMsg(id, code, cmdUI)) return true;
    // When both pointers name the same target, it is not asked a second time after it has
    // declined.
    return second_ && second_ != first_ && second_->OnCmdMsg(id, code, cmdUI);
}

QzCmdTarget* QzWindowCmdTarget(QWidget* widget) {
    // A cross-cast from QWidget: it gives null when the top-level window's class does not also
    // derive from QzCmdTarget.
    return widget ? dynamic_cast<QzCmdTarget*>(widget->window()) : nullptr;
}

std::unique_ptr<QMenu> QzLoadContextMenu(unsigned id, QzCmdTarget* target, QWidget* parent,
                                         const QString& name) {
    std::unique_ptr<QMenu> menu(QzMenuLoader::LoadContextMenu(id, target, parent));
    if (menu) menu->setObjectName(name);
    return menu;
}

void QzSetContextMenuRunner(QzContextMenuRunner runner) { ContextMenuRunner() = std::move(runner); }

void QzRunContextMenu(QMenu& menu, QPoint global) {
    // An empty std::function tests false, so setting an empty runner brings exec back.
    if (const QzContextMenuRunner& runner = ContextMenuRunner()) {
        // What opening does for the user: the items come up to date.
        emit menu.aboutToShow();
        runner(menu, global);
        return;
    }
    menu.exec(global);
}
