/*
 * Carries the state of one command from update handlers to its QAction. UpdateActions builds a
 * short-lived QzCmdUI for each command item and DoUpdate routes it through the target, where
 * handlers call the setters. UpdateOnShow hooks this to a menu's aboutToShow and reaches sub-menus
 * as their parents open.
 */
#include "platform/ui/QzCmdUI.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "platform/ui/QzCmdTarget.h"
#include "platform/ui/QzCommandAction.h"

namespace {

// Marks a menu whose aboutToShow already brings its items up to date.
constexpr char kUpdatesOnShow[] = "qzUpdatesOnShow";

}  // namespace

QzCmdUI::QzCmdUI(unsigned id, QAction* action) : id_(id), action_(action) {}

void QzCmdUI::Enable(bool on) {
    enabled_ = on;
    enableChanged_ = true;
    if (action_ != nullptr) action_->setEnabled(on);
}

void QzCmdUI::SetCheck(int check) {
    check_ = check;
    if (action_ == nullptr) return;
    // Made checkable only when a mark is needed, so clearing a plain item leaves it plain. With
    // check 2 the action shows checked while check_ keeps the 2.
    if (check != 0) action_->setCheckable(true);
    if (action_->isCheckable()) action_->setChecked(check != 0);
}

void QzCmdUI::SetRadio(bool on) {
    check_ = on ? 1 : 0;
    if (action_ == nullptr) return;
    // A menu draws an option mark for an action of an exclusive group; a
    // group of its own keeps the action free of any other's state.
    if (action_->actionGroup() == nullptr) {
        // The group is a child of the action and goes with it. ExclusiveOptional lets its single
        // member be unchecked again, which a strictly exclusive group would refuse.
        auto* group = new QActionGroup(action_);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(action_);
    }
    action_->setCheckable(true);
    action_->setChecked(on);
}

void QzCmdUI::SetText(const QString& text) {
    if (action_ != nullptr) action_->setText(text);
}

bool QzCmdUI::DoUpdate(QzCmdTarget* target, bool disableIfNoHandler) {
    // Cleared first, so that only an Enable call made during this update, even one that enables,
    // holds off the fallback below.
    enableChanged_ = false;
    const bool updated = target->OnCmdMsg(id_, QzCmdCode::kUpdateCommandUI, this);
    if (disableIfNoHandler && !enableChanged_)
        Enable(target->OnCmdMsg(id_, QzCmdCode::kHasHandler, nullptr));
    return updated;
}

void QzCmdUI::UpdateActions(const QList<QAction*>& actions, QzCmdTarget* target,
                            bool disableIfNoHandler) {
    if (target == nullptr) return;
    for (QAction* action : actions) {
        const unsigned id = QzCommandAction::IdOf(action);
        if (id == 0) continue;
        QzCmdUI cmdUI(id, action);
        cmdUI.DoUpdate(target, disableIfNoHandler);
    }
}

void QzCmdUI::UpdateOnShow(QMenu* menu, QzCmdTarget* target) {
    // The mark keeps the menu to one connection although its parent comes here at each showing.
    // Items without a sub-menu arrive as null.
    if (menu == nullptr || menu->property(kUpdatesOnShow).toBool()) return;
    menu->setProperty(kUpdatesOnShow, true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, target] {
        const QList<QAction*> actions = menu->actions();
        UpdateActions(actions, target);
        for (QAction* action : actions) UpdateOnShow(action->menu(), target);
    });
}
