/*
 * Sends each message through one replaceable handler, or to a modal box while that handler is
 * empty. QzShowMessage and QzShowErrorMessage just build a request and pass it to QzMessageBox, so
 * an installed handler receives theirs too.
 */
#include "framework/controls/QzMessageBox.h"

#include <QApplication>
#include <cerrno>
#include <cstdint>

#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

QzMessageBoxHandler& Handler() {
    static QzMessageBoxHandler handler;
    return handler;
}

QMessageBox::StandardButton ShowDialog(const QzMessageBoxRequest& request) {
    // The cast also gives null when there is no application object at all, so both cases end in
    // the log.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No windows to show it in: the message still reaches someone.
        qWarning("%s", qUtf8Printable(request.text));
        return QMessageBox::NoButton;
    }
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.owner);
    // Messages name files, folders and pictures from outside: shown as the
    // words they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}

QString ResourceText(unsigned id) {
    const char* text = QzFindResourceString(id);
    return text ? QString::fromUtf8(text) : QString();
}

}  // namespace

QzMessageBoxHandler QzSetMessageBoxHandler(QzMessageBoxHandler handler) {
    QzMessageBoxHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

QMessageBox::StandardButton QzMessageBox(const QzMessageBoxRequest& request) {
    const QzMessageBoxHandler& handler = Handler();
    return handler ? handler(request) : ShowDialog(request);
}

const QString& QzGetMessageCaption() {
    static const QString caption;
    return caption;
}

void QzShowMessage(const QString& text) {
    QzMessageBoxRequest request;
    request.owner = QApplication::activeWindow();
    request.title = QzGetMessageCaption();
    request.text = text;
    QzMessageBox(request);
}

void QzShowErrorMessage(int id, int code) {
    // Only the low 16 bits count: 53191 becomes -12345 and is taken as already reported.
    const int id16 = int16_t(id);
    const int code16 = int16_t(code);
    if (id16 == kQzErrorAlreadyReported || code16 == kQzErrorAlreadyReported) return;
    // Read before the calls below, which could overwrite errno.
    const int error = errno;
    const bool diskFull = code16 == kQzErrorDiskWrite ||
                          (id16 == kQzErrorDiskWrite && (error == ENOSPC || error == EBADF));
    QzMessageBoxRequest request;
    request.title = QzGetMessageCaption();
    // Id -6001 looks up string 6001; if there is none, the message is just the code in brackets.
    // Id -7003 with another errno shows string 7003, unless the code is -7003 too.
    request.text = (diskFull ? ResourceText(kIdsDiskFullOrUnwritable) : ResourceText(-id16)) +
                   QStringLiteral(" (%1)").arg(code16);
    QzMessageBox(request);
}
