#include "browser/QzMessageBoxPrompter.h"

#include <QApplication>

#include "browser/QzBrowserText.h"
#include "framework/controls/QzMessageBox.h"
#include "resources/QzStringIds.h"

bool QzMessageBoxPrompter::Ask(Question question, const std::string& path) {
    unsigned id = 0;
    switch (question) {
    case Question::DeleteForGood:
        id = kIdsDeleteForGood;
        break;
    }
    QzMessageBoxRequest request;
    request.owner = QApplication::activeWindow();
    request.title = QzGetMessageCaption();
    // The path goes where the text's %1 is, by hand: a path may hold '%'.
    QString text = QzBrowserText(id);
    int at = text.indexOf(QStringLiteral("%1"));
    if (at >= 0) text.replace(at, 2, QString::fromStdString(path));
    request.text = text;
    request.icon = QMessageBox::Warning;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    // Anything but a plain yes (no, the window closed, no one to ask) keeps the file.
    return QzMessageBox(request) == QMessageBox::Yes;
}
