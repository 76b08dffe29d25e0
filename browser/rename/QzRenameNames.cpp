/*
 * Splits and builds paths as plain text for renaming, and asks the disk only in QzFileIdOf.
 */
#include "browser/rename/QzRenameNames.h"

#include <sys/stat.h>

#include <QFile>

QString QzRenameExtension(const QString& path) {
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    const int dot = int(path.lastIndexOf(QLatin1Char('.')));
    // In "/a.b/c" the last dot belongs to the folder, so the extension is empty. With neither dot
    // nor slash both are -1, which also gives empty.
    return dot > slash ? path.mid(dot) : QString();
}

QString QzRenameFolder(const QString& path) {
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? QString() : path.left(slash + 1);
}

bool QzIsPlainName(const QString& name) {
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':'));
}

bool QzIsValidFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
        if (QStringLiteral("/\\:*?<>|\"").contains(c)) return false;
    }
    return true;
}

QString QzRenamedPath(const QString& oldPath, const QString& name) {
    const QString extension = QzRenameExtension(oldPath);
    QString path = QzRenameFolder(oldPath) + name;
    // For "/p/a.jpg", the name "b" gives "/p/b.jpg", "b.JPG" stays as typed, and "b.png" gives
    // "/p/b.png.jpg".
    if (!extension.isEmpty() &&
        QzRenameExtension(name).compare(extension, Qt::CaseInsensitive) != 0)
        path += extension;
    return path;
}

QString QzSoundPathFor(const QString& path) {
    const QString extension = QzRenameExtension(path);
    return path.left(path.size() - extension.size()) + QStringLiteral(".wav");
}

std::optional<QzFileId> QzFileIdOf(const QString& path) {
    struct stat info {
    };
    // lstat does not follow a link, so a link whose target is gone still counts as taking the
    // name.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return QzFileId{info.st_dev, info.st_ino};
}

std::string QzNativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }
