/*
 * Keeps the mount table open and compares its full text with the last reading whenever the
 * notifier fires or Poll is called. If the table cannot be opened, there is no notifier and the
 * text stays empty.
 */
#include "platform/shell/QzMountWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

QzMountWatcher::QzMountWatcher(std::function<void()> changed, QObject* parent, const QString& table)
    : QObject(parent), changed_(std::move(changed)), path_(table) {
    fd_ = ::open(path_.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    table_ = Read();
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Poll(); });
}

QzMountWatcher::~QzMountWatcher() {
    // The notifier must go before its descriptor is closed; as a child it would otherwise outlive
    // the close.
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

QByteArray QzMountWatcher::Read() {
    QByteArray text;
    if (fd_ < 0) return text;
    // Reading the table to its end from the start clears the kernel's flag.
    ::lseek(fd_, 0, SEEK_SET);
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, got);
    }
    return text;
}

void QzMountWatcher::Poll() {
    QByteArray now = Read();
    if (now == table_) return;
    // Stored before the handler runs, so Table() already gives it the new text.
    table_ = std::move(now);
    if (changed_) changed_();
}
