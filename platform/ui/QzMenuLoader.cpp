/*
 * Walks the menu table of the current resource module and builds QMenus from it. A pop-up entry's
 * id names another menu of the same table, so FillMenu calls itself for each nested pop-up;
 * LoadMenuBar starts that walk for a bar, and LoadContextMenu keeps only the first result. The
 * module read is the one that is current at the time of the call.
 */
#include "platform/ui/QzMenuLoader.h"

#include <QKeySequence>
#include <QMenu>
#include <QString>

#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzCommandAction.h"
#include "resources/QzResourceModule.h"

bool QzMenuLoader::HasMenu(unsigned id) {
    QzResourceModule* module = QzResourceModule::Current();
    return module != nullptr && module->HasMenu(id);
}

QList<QMenu*> QzMenuLoader::LoadMenuBar(unsigned id, QzCmdTarget* target, QWidget* parent) {
    QList<QMenu*> menus;
    QzResourceModule* module = QzResourceModule::Current();
    if (module == nullptr) return menus;
    for (const QzMenuItem& item : module->MenuItems(id)) {
        // A menu bar holds pop-ups only.
        if (item.kind != kQzMenuPopup) continue;
        auto* menu = new QMenu(QString::fromUtf8(item.text), parent);
        FillMenu(menu, item.id, target);
        menus.append(menu);
    }
    return menus;
}

QMenu* QzMenuLoader::LoadContextMenu(unsigned id, QzCmdTarget* target, QWidget* parent) {
    const QList<QMenu*> menus = LoadMenuBar(id, target, parent);
    // The whole bar has been built by now; the pop-ups after the first would otherwise stay with
    // parent unused.
    for (qsizetype i = 1; i < menus.size(); ++i) delete menus[i];
    if (menus.isEmpty()) return nullptr;
    QzCmdUI::UpdateOnShow(menus.front(), target);
    return menus.front();
}

void QzMenuLoader::FillMenu(QMenu* menu, unsigned id, QzCmdTarget* target) {
    QzResourceModule* module = QzResourceModule::Current();
    if (module == nullptr) return;
    for (const QzMenuItem& item : module->MenuItems(id)) {
        const QString text = QString::fromUtf8(item.text != nullptr ? item.text : "");
        switch (item.kind) {
        case kQzMenuSeparator:
            menu->addSeparator();
            break;
        case kQzMenuPopup:
            FillMenu(menu->addMenu(text), item.id, target);
            break;
        case kQzMenuCommand: {
            // A tab parts the label from the key: Save, tab, Ctrl+S gives the label Save and the
            // key Ctrl+S. Without a tab the index is -1, and left(-1) keeps the whole text.
            const qsizetype tab = text.indexOf(QLatin1Char('\t'));
            auto* action = new QzCommandAction(item.id, target, text.left(tab), menu);
            if (tab >= 0)
                action->setShortcut(QKeySequence(text.mid(tab + 1), QKeySequence::PortableText));
            menu->addAction(action);
            break;
        }
        }
    }
}
