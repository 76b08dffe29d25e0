/*
 * Turns a drop into calls on the hooks. A selection drag from this program takes a short way out;
 * otherwise the URLs are first gathered into a list, with dropped folders walked on the spot, and
 * nothing is opened until that list and its file count are complete. Files and folders are then
 * opened in the order of the URLs.
 */
#include "app/windows/QzWorkspaceDropTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

bool QzWorkspaceDropTarget::Accepts(const QMimeData* data) { return data && data->hasUrls(); }

namespace {

// depth is the number of folder levels still allowed: at 0 the folder's own files are listed but
// no subfolder is entered.
void CollectFiles(const QString& folder, int depth, QStringList& out) {
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() && entry.isDir()) continue;  // never leave the tree through a link
        if (entry.isDir()) {
            if (depth > 0) CollectFiles(entry.filePath(), depth - 1, out);
        } else if (entry.isFile()) {
            out << entry.filePath();
        }
    }
}

}  // namespace

QStringList QzWorkspaceDropTarget::FilesBelow(const QString& folder, int maxDepth) {
    QStringList files;
    CollectFiles(folder, maxDepth, files);
    // The walk orders names within each folder, this orders whole paths: the walk gives a/x before
    // a.txt, the sort puts a.txt first because '.' comes before '/'.
    std::sort(files.begin(), files.end());
    return files;
}

bool QzWorkspaceDropTarget::IsOurDragCopy(const QString& path) const {
    if (m_cameraDragFolder.isEmpty()) return false;
    const QFileInfo file(path);
    // isFile() follows links, so a link must be refused separately.
    if (file.isSymLink() || !file.isFile()) return false;
    const QString folder = QFileInfo(m_cameraDragFolder).canonicalFilePath();
    // Both sides are resolved, so another spelling of the folder still matches, but a file in a
    // subfolder does not. A vanished folder resolves to an empty string, which must not count as a
    // match.
    return !folder.isEmpty() && QFileInfo(file.canonicalPath()).canonicalFilePath() == folder;
}

bool QzWorkspaceDropTarget::Drop(const QMimeData* data, bool fromThisProcess) {
    if (!data) return false;
    if (fromThisProcess && data->hasFormat(kIndexSelectionMime)) {
        if (m_hooks.openIndexSelection) m_hooks.openIndexSelection();
        return true;
    }
    if (!data->hasUrls()) return false;
    if (m_hooks.activateWorkspace) m_hooks.activateWorkspace();
    const bool cameraDrag = fromThisProcess && data->hasFormat(kCameraDragMime);

    struct Item {
        QString path;
        bool folder;
        QStringList files;
    };
    std::vector<Item> items;
    qsizetype folderFiles = 0;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (!info.exists()) continue;  // gone since the drag began
        if (info.isDir()) {
            QStringList files = FilesBelow(path);
            folderFiles += files.size();
            items.push_back({path, true, std::move(files)});
        } else {
            items.push_back({path, false, {}});
        }
    }
    // One question covers all dropped folders: 200 and 150 files make 350, above 300, so it is
    // asked. A refusal skips the folders, while files dropped singly still open.
    const bool openFolders = folderFiles <= kAskAboveFiles || !m_hooks.confirmManyFiles ||
                             m_hooks.confirmManyFiles(static_cast<int>(folderFiles));
    for (const Item& item : items) {
        if (item.folder) {
            if (openFolders && m_hooks.openFolder) m_hooks.openFolder(item.path, item.files);
            continue;
        }
        if (m_hooks.openPath) m_hooks.openPath(item.path);
        // Our camera drag's copies exist only for the drag; anything else
        // belongs to the user and stays.
        if (cameraDrag && IsOurDragCopy(item.path)) QFile::remove(item.path);
    }
    return true;
}
