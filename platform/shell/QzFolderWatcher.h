// Keeps the folder tree in step with the disk. The folders whose sub-folders
// the tree shows (its expanded items) are watched for folders that come and
// go, the selected folder for files that come and go. Reports are gathered
// for a settling time that starts with the first one, so that a burst of
// changes (a program making ten folders) gives one rescan of the volume
// concerned, not ten.
//
// Everything runs on the UI thread: inotify, through QFileSystemWatcher,
// tells the event loop, and no other thread touches the tree.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QFileSystemWatcher;

class QzFolderWatcher : public QObject
{
public:
    static constexpr int kSettleMs = 1500;

    explicit QzFolderWatcher(QObject* parent = nullptr);
    ~QzFolderWatcher() override;

    // Called when the reports have settled, with the root of the volume
    // last reported; never called while nothing was reported.
    void SetRescanHandler(std::function<void(const QString&)> handler);

    // The volumes' roots: a change in a folder is reported for the volume
    // with the longest root that holds it.
    void SetVolumeRoots(const QStringList& roots);

    // Watches folder for sub-folders that come and go (an expanded item).
    void WatchFolder(const QString& folder);
    // Stops watching folder and every folder below it (a collapsed item).
    void UnwatchFolder(const QString& folder);
    // The folders watched for sub-folders.
    QStringList WatchedFolders() const;

    // Watches folder (the selected one) for files that come and go, in place
    // of the one watched before; empty stops that watch.
    void WatchSelected(const QString& folder);
    // Stops and resumes the watch of the selected folder, for the time the
    // program renames files in it itself. Pauses nest.
    void PauseSelected();
    void ResumeSelected();

    // The tree has just made a folder itself: its first report is not news.
    void IgnoreNextFolderReport() { ignoreNext_ = true; }

    // Stops every watch and drops the pending report (the drive list is
    // built again).
    void Clear();

    // A folder's sub-folders changed: the volume-started settling begins, or
    // a running one just takes the newer volume.
    void FolderReported(const QString& folder);
    // The selected folder's files changed: the settling (re)starts unless a
    // volume report started it.
    void SelectedReported();
    // The settling has ended: the handler runs for the last volume reported.
    void Settle();

    bool IsSettling() const { return timer_.isActive(); }
    int SettleIntervalMs() const { return timer_.interval(); }
    // How many settlings have begun: a report that joins a running one, or
    // that is passed over, starts none.
    int SettlingsBegun() const { return settlingsBegun_; }

private:
    // Sub-folder names of folder, to tell a folder change from a file change.
    static QSet<QString> SubFolders(const QString& folder);
    QString VolumeOf(const QString& folder) const;
    // Adds folder to the system's watch or takes it out, by whether it is
    // watched for sub-folders or is the selected folder and not paused.
    void Sync(const QString& folder);
    void DirectoryChanged(const QString& folder);

    QFileSystemWatcher* watcher_;
    QTimer timer_;
    std::function<void(const QString&)> rescan_;
    QStringList roots_;
    QHash<QString, QSet<QString>> folders_;  // watched folder -> its sub-folders
    QString selected_;
    int pauses_ = 0;
    bool volumeStarted_ = false;
    bool ignoreNext_ = false;
    int settlingsBegun_ = 0;
    QString lastVolume_;
};

// Pauses the watch of the selected folder for its lifetime.
class QzFolderWatchPause
{
public:
    explicit QzFolderWatchPause(QzFolderWatcher* watcher) : watcher_(watcher) {
        if (watcher_) watcher_->PauseSelected();
    }
    ~QzFolderWatchPause() {
        if (watcher_) watcher_->ResumeSelected();
    }
    QzFolderWatchPause(const QzFolderWatchPause&) = delete;
    QzFolderWatchPause& operator=(const QzFolderWatchPause&) = delete;

private:
    QzFolderWatcher* watcher_;
};
