/*
 * Turns a table of command items into a menu and runs it at a point on the screen. A chosen
 * command goes to the menu's target, which may be a chain that offers it to a second target when
 * the first declines. A runner, when set, takes the place of the menu's own event loop.
 */
#include "browser/QzContextMenu.h"

#include <QMenu>
#include <QString>
#include <QWidget>

#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzCommandAction.h"

namespace {

QzContextMenuRunner& ContextMenuRunner() {
    static QzContextMenuRunner runner;
    return runner;
}

}  // namespace

bool QzChainedCmdTarget::OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI) {
    if (first_ && first_->OnCmdMsg(id, code, cmdUI)) return true;
    // A target given as both first and second is not asked again about a command it has just
    // declined.
    return second_ && second_ != first_ && second_->OnCmdMsg(id, code, cmdUI);
}

std::unique_ptr<QMenu> QzMakeContextMenu(std::span<const QzContextMenuItem> items,
                                         QzCmdTarget* target, QWidget* parent) {
    auto menu = std::make_unique<QMenu>(parent);
    for (const QzContextMenuItem& item : items) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        menu->addAction(
            new QzCommandAction(item.id, target, QString::fromUtf8(item.text), menu.get()));
    }
    QzCmdUI::UpdateOnShow(menu.get(), target);
    return menu;
}

QzCmdTarget* QzWindowCmdTarget(QWidget* widget) {
    return widget ? dynamic_cast<QzCmdTarget*>(widget->window()) : nullptr;
}

void QzSetContextMenuRunner(QzContextMenuRunner runner) { ContextMenuRunner() = std::move(runner); }

void QzRunContextMenu(QMenu& menu, QPoint global) {
    // exec() emits aboutToShow itself; a runner does not open the menu, so that signal has to be
    // sent for it.
    if (const QzContextMenuRunner& runner = ContextMenuRunner()) {
        // What opening does for the user: the items come up to date.
        emit menu.aboutToShow();
        runner(menu, global);
        return;
    }
    menu.exec(global);
}
