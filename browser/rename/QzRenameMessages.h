// The message boxes of the rename dialogs and commands.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// text with its first "%1" (in either case of letters, as the string table
// writes it) replaced by value.
QString QzFormatPercentOne(QString text, const QString& value);

// An information box with OK.
void QzRenameMessage(QWidget* owner, const QString& text);

// A question; the button that closed it.
QMessageBox::StandardButton QzRenameQuestion(
    QWidget* owner, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No);
