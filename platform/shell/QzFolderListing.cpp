/*
 * Walks a folder once with readdir and hands on the names of its real, visible sub-folders. The
 * callback can end the walk early, so listing the names and merely asking whether there are any
 * share one filter and agree on what counts. A folder that cannot be opened answers like an empty
 * one.
 */
#include "platform/shell/QzFolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QLoggingCategory>
#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcFolders, "vp.shell.folders")

// Calls take(name) for each sub-folder the tree shows until it answers false.
template <typename Take>
void VisitSubFolders(const QString& folder, Take take) {
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.') continue;
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            // Some file systems do not say; lstat does, and a link stays a link.
            struct stat info {
            };
            const QByteArray full = path + '/' + raw;
            isDir = ::lstat(full.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (!isDir) continue;
        const QByteArray bytes(raw);
        const QString name = QString::fromUtf8(bytes);
        // Bytes that are not valid UTF-8 decode to U+FFFD, which encodes back differently: a lone
        // E9 returns as EF BF BD.
        if (name.toUtf8() != bytes) {
            qCWarning(lcFolders, "skipping a folder whose name is not UTF-8 in %s",
                      path.constData());
            continue;
        }
        if (!take(name)) break;
    }
    ::closedir(dir);
}

}  // namespace

bool QzFolderNameLess(const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    // Names equal but for case are ordered by code unit, "Music" before "music"; only identical
    // names tie, so readdir's order never shows in the sorted list.
    return folded != 0 ? folded < 0 : a < b;
}

QStringList QzListSubFolders(const QString& folder) {
    QStringList names;
    VisitSubFolders(folder, [&names](const QString& name) {
        names.push_back(name);
        return true;
    });
    std::sort(names.begin(), names.end(), QzFolderNameLess);
    return names;
}

bool QzHasSubFolders(const QString& folder) {
    bool found = false;
    VisitSubFolders(folder, [&found](const QString&) {
        found = true;
        return false;
    });
    return found;
}
