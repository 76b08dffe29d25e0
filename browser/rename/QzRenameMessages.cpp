/*
 * Fills message box requests for the rename code and puts a value into their texts. Both box
 * functions block or return just as QzMessageBox does.
 */
#include "browser/rename/QzRenameMessages.h"

#include "framework/controls/QzMessageBox.h"

QString QzFormatPercentOne(QString text, const QString& value) {
    // Without a placeholder the text comes back unchanged; a "%1" inside value is not replaced
    // again.
    const int at = int(text.indexOf(QLatin1String("%1"), 0, Qt::CaseInsensitive));
    if (at >= 0) text.replace(at, 2, value);
    return text;
}

void QzRenameMessage(QWidget* owner, const QString& text) {
    QzMessageBoxRequest request;
    request.owner = owner;
    request.text = text;
    request.icon = QMessageBox::Information;
    QzMessageBox(request);
}

QMessageBox::StandardButton QzRenameQuestion(QWidget* owner, const QString& text,
                                             QMessageBox::StandardButtons buttons) {
    QzMessageBoxRequest request;
    request.owner = owner;
    request.text = text;
    request.icon = QMessageBox::Question;
    request.buttons = buttons;
    return QzMessageBox(request);
}
