// Message boxes. Every message box of the program goes through
// QzMessageBox, and QzMessageBox through one handler: the real dialog, or
// what a test installs to read the message and answer it.
//
// The utilities' own boxes (QzShowMessage, QzShowErrorMessage) take the
// message caption as their title; nothing in this program sets it, so their
// titles are empty.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

struct QzMessageBoxRequest {
    QWidget* owner = nullptr;  // null: a box of its own
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

using QzMessageBoxHandler = std::function<QMessageBox::StandardButton(const QzMessageBoxRequest&)>;

// Installs the handler that answers every message box and answers the one it
// replaces; an empty handler brings back the real dialog.
QzMessageBoxHandler QzSetMessageBoxHandler(QzMessageBoxHandler handler);
// Shows the box (modal) and answers the button that closed it. Without a
// widget application the text goes to the log and NoButton is answered.
QMessageBox::StandardButton QzMessageBox(const QzMessageBoxRequest& request);

// The title of the utilities' message boxes.
const QString& QzGetMessageCaption();

// The text with an OK button, owned by the window that has the focus.
void QzShowMessage(const QString& text);

// Codes of QzShowErrorMessage, taken as signed 16-bit values.
constexpr int kQzErrorAlreadyReported = -12345;  // as id or code: nothing is shown
constexpr int kQzErrorDiskWrite = -7003;         // a write to disk failed

// An error text with its code, e.g. QzShowErrorMessage(-6001, -6001) shows
// resource string 6001 followed by " (-6001)". The text is resource string
// -id (callers pass negative ids), or the disk-full text when the code is
// kQzErrorDiskWrite, or when the id is and errno says the disk is full or
// the file cannot be written (ENOSPC, EBADF). Nothing is shown when the id
// or the code is kQzErrorAlreadyReported.
void QzShowErrorMessage(int id, int code);
