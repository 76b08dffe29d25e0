/*
 * Turns directory notifications into delayed rescan calls. A notification is checked against the
 * sub-folder names remembered for that folder: a difference goes to FolderReported, while other
 * changes in the selected folder go to SelectedReported. Both share one single-shot timer, whose
 * end runs the rescan handler. Sync decides from folders_, selected_ and pauses_ whether a path
 * needs a system watch, so these must be updated before it is called.
 */
#include "platform/shell/QzFolderWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include "platform/shell/QzFolderListing.h"

QzFolderWatcher::QzFolderWatcher(QObject* parent)
    : QObject(parent), watcher_(new QFileSystemWatcher(this)) {
    timer_.setSingleShot(true);
    // A coarse timer may end 5 % early, before the burst it gathers is over.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kSettleMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Settle(); });
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& folder) { DirectoryChanged(folder); });
}

QzFolderWatcher::~QzFolderWatcher() = default;

void QzFolderWatcher::SetRescanHandler(std::function<void(const QString&)> handler) {
    rescan_ = std::move(handler);
}

void QzFolderWatcher::SetVolumeRoots(const QStringList& roots) { roots_ = roots; }

void QzFolderWatcher::WatchFolder(const QString& folder) {
    if (folder.isEmpty() || folders_.contains(folder)) return;
    folders_.insert(folder, SubFolders(folder));
    Sync(folder);
}

void QzFolderWatcher::UnwatchFolder(const QString& folder) {
    // The closing slash keeps siblings out: unwatching /a/b also drops /a/b/c, but not /a/bc.
    const QString below = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (it.key() == folder || it.key().startsWith(below)) {
            const QString gone = it.key();
            it = folders_.erase(it);
            // With the entry erased, the system watch goes too, unless the folder is also the
            // selected one and not paused.
            Sync(gone);
        } else {
            ++it;
        }
    }
}

QStringList QzFolderWatcher::WatchedFolders() const { return folders_.keys(); }

void QzFolderWatcher::WatchSelected(const QString& folder) {
    if (folder == selected_) return;
    const QString before = selected_;
    selected_ = folder;
    // selected_ already names the new folder, so the old one keeps its watch only if it is in
    // folders_.
    Sync(before);
    Sync(selected_);
}

void QzFolderWatcher::PauseSelected() {
    if (pauses_++ == 0) Sync(selected_);
}

void QzFolderWatcher::ResumeSelected() {
    if (pauses_ == 0) return;
    if (--pauses_ == 0) Sync(selected_);
}

void QzFolderWatcher::Clear() {
    // The pause count is left alone, so a QzFolderWatchPause still alive stays in balance.
    const QStringList watched = watcher_->directories();
    if (!watched.isEmpty()) watcher_->removePaths(watched);
    folders_.clear();
    selected_.clear();
    timer_.stop();
    volumeStarted_ = false;
    lastVolume_.clear();
}

void QzFolderWatcher::FolderReported(const QString& folder) {
    const QString volume = VolumeOf(folder);
    if (timer_.isActive() && volumeStarted_) {
        // The settling runs from the first report of a burst: later ones
        // only say where the burst ended.
        lastVolume_ = volume;
        return;
    }
    // Reached only when no volume settling runs; a report that joined one above leaves the flag
    // set.
    if (ignoreNext_) {
        ignoreNext_ = false;
        return;
    }
    lastVolume_ = volume;
    volumeStarted_ = true;
    timer_.start();
    ++settlingsBegun_;
}

void QzFolderWatcher::SelectedReported() {
    if (timer_.isActive() && volumeStarted_) return;
    volumeStarted_ = false;
    // Starting an active timer restarts it: selected reports at 0 and 1000 ms settle at 2500 ms,
    // whereas folder reports at those times settle at 1500 ms.
    timer_.start();
    ++settlingsBegun_;
}

void QzFolderWatcher::Settle() {
    timer_.stop();
    volumeStarted_ = false;
    if (!lastVolume_.isEmpty() && rescan_) rescan_(lastVolume_);
}

void QzFolderWatcher::Sync(const QString& folder) {
    if (folder.isEmpty()) return;
    const bool wanted = folders_.contains(folder) || (folder == selected_ && pauses_ == 0);
    // The watcher is asked each time because QFileSystemWatcher drops removed directories by
    // itself.
    const bool watched = watcher_->directories().contains(folder);
    if (wanted && !watched) watcher_->addPath(folder);
    if (!wanted && watched) watcher_->removePath(folder);
}

QSet<QString> QzFolderWatcher::SubFolders(const QString& folder) {
    const QStringList names = QzListSubFolders(folder);
    return QSet<QString>(names.begin(), names.end());
}

QString QzFolderWatcher::VolumeOf(const QString& folder) const {
    QString best;
    for (const QString& root : roots_) {
        const QString below = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        // With roots / and /media/usb, /media/usb/x belongs to /media/usb but /media/usb2 to /. A
        // folder under no root stands for itself.
        if ((folder == root || folder.startsWith(below)) && root.size() > best.size()) best = root;
    }
    return best.isEmpty() ? folder : best;
}

void QzFolderWatcher::DirectoryChanged(const QString& folder) {
    bool reported = false;
    auto known = folders_.find(folder);
    if (known != folders_.end()) {
        // inotify tells of files as well: only folders change the tree.
        QSet<QString> now = SubFolders(folder);
        if (now != known.value()) {
            known.value() = std::move(now);
            FolderReported(folder);
            reported = true;
        }
        // A folder that went away leaves the watch by itself.
        if (!QFileInfo::exists(folder)) folders_.erase(known);
    }
    // reported is set even when FolderReported passed the change over, so an ignored folder does
    // not start a settling here instead.
    if (folder == selected_ && pauses_ == 0 && !reported) SelectedReported();
}
