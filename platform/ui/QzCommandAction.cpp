/*
 * Ties a QAction to a numbered command: the tips come from the id's resource string, and a trigger
 * passes the id to the target's OnCommand.
 */
#include "platform/ui/QzCommandAction.h"

#include "platform/ui/QzCmdTarget.h"
#include "resources/QzResourceModule.h"

QzCommandAction::QzCommandAction(unsigned id, QzCmdTarget* target, const QString& text,
                                 QObject* parent)
    : QAction(text, parent), id_(id) {
    if (const char* prompt = QzFindResourceString(id)) {
        const QString both = QString::fromUtf8(prompt);
        // "Open a file\nOpen" gives the status tip "Open a file" and the tool tip "Open". Without
        // a newline the index is -1, and left(-1) returns the whole string.
        const qsizetype newline = both.indexOf(QLatin1Char('\n'));
        setStatusTip(both.left(newline));
        if (newline >= 0) setToolTip(both.mid(newline + 1));
    }
    connect(this, &QAction::triggered, this, [this, target] {
        if (target != nullptr) target->OnCommand(id_);
    });
}

unsigned QzCommandAction::IdOf(const QAction* action) {
    auto* command = dynamic_cast<const QzCommandAction*>(action);
    return command != nullptr ? command->GetId() : 0;
}
