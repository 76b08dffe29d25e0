// Tells when a file system is mounted or unmounted. The kernel flags the
// process's mount table with an exceptional condition whenever it changes;
// the table is then read again and only a real difference is told, so that
// remounts with the same lines do not rebuild the folder tree.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

class QzMountWatcher : public QObject
{
public:
    // Watches table (the process's mount table unless a test gives another)
    // and calls changed on the UI thread after each difference.
    explicit QzMountWatcher(std::function<void()> changed, QObject* parent = nullptr,
                            const QString& table = QStringLiteral("/proc/self/mountinfo"));
    ~QzMountWatcher() override;

    // Reads the table again and calls the handler when it differs from the
    // last reading. The kernel's flag comes here; a caller that knows of a
    // change the kernel cannot flag (a table that is a plain file) too.
    void Poll();

    // The table as last read.
    const QByteArray& Table() const { return table_; }

private:
    QByteArray Read();

    std::function<void()> changed_;
    QString path_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray table_;
};
