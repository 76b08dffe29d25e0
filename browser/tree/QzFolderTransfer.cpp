#include "browser/tree/QzFolderTransfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/shell/QzFileOperations.h"

namespace {

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool StatOf(const QString& path, struct stat* info, bool follow) {
    const QByteArray name = QFile::encodeName(path);
    return (follow ? ::stat(name.constData(), info) : ::lstat(name.constData(), info)) == 0;
}

bool SameIdentity(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString Inside(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString Cleaned(const QString& path) { return QDir::cleanPath(path); }

// True when the folder with identity folder is target or a folder above
// it. The walk goes up through "..", so the answer holds whatever names
// (links, bind mounts) lead to target.
bool HoldsTarget(const struct stat& folder, const QString& target) {
    int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat previous {
    };
    bool held = false;
    // No real tree is this deep; the bound only guards against a loop.
    for (int depth = 0; fd >= 0 && depth < 4096; ++depth) {
        struct stat here {
        };
        if (::fstat(fd, &here) != 0) break;
        if (SameIdentity(here, folder)) {
            held = true;
            break;
        }
        if (depth > 0 && SameIdentity(here, previous)) break;  // the root is its own parent
        previous = here;
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = up;
    }
    if (fd >= 0) ::close(fd);
    return held;
}

}  // namespace

Qt::DropAction QzFolderTransfer::ChooseAction(const QStringList& sources, const QString& target,
                                              Qt::DropActions offered, Qt::KeyboardModifiers keys) {
    if (sources.isEmpty()) return Qt::IgnoreAction;
    return ChooseActionFor(sources.first(), target, offered, keys);
}

Qt::DropAction QzFolderTransfer::ChooseActionFor(const QString& source, const QString& target,
                                                 Qt::DropActions offered,
                                                 Qt::KeyboardModifiers keys) {
    if (source.isEmpty() || target.isEmpty()) return Qt::IgnoreAction;
    const bool canCopy = offered & Qt::CopyAction;
    const bool canMove = offered & Qt::MoveAction;
    if ((keys & Qt::ControlModifier) && canCopy) return Qt::CopyAction;
    if ((keys & Qt::ShiftModifier) && canMove) return Qt::MoveAction;
    struct stat from {
    }, to{};
    const bool sameDevice =
        StatOf(source, &from, false) && StatOf(target, &to, true) && from.st_dev == to.st_dev;
    if (canMove && (sameDevice || !canCopy)) return Qt::MoveAction;
    return canCopy ? Qt::CopyAction : Qt::IgnoreAction;
}

bool QzFolderTransfer::IsPointless(const QString& source, const QString& target) {
    const QString from = Cleaned(source);
    struct stat item {
    }, into{}, parent{};
    if (!StatOf(from, &item, false) || !StatOf(target, &into, true)) return false;
    if (StatOf(QFileInfo(from).path(), &parent, true) && SameIdentity(parent, into)) return true;
    return S_ISDIR(item.st_mode) && HoldsTarget(item, target);
}

QzFolderTransfer::Outcome QzFolderTransfer::Run(const QStringList& sources, const QString& target,
                                                Qt::DropActions offered,
                                                Qt::KeyboardModifiers keys) {
    Outcome outcome;
    written_.clear();
    for (const QString& source : sources) {
        if (outcome.cancelled) break;
        const QString from = Cleaned(source);
        // Dropping a file where it already lies would copy it onto itself,
        // and a folder into itself would copy itself without end.
        if (IsPointless(from, target)) continue;
        const Qt::DropAction way = ChooseActionFor(from, target, offered, keys);
        if (way == Qt::IgnoreAction) {
            outcome.skipped << from;
            continue;
        }
        Carry(from, Inside(target, QFileInfo(from).fileName()), way == Qt::MoveAction, &outcome);
    }
    written_.clear();
    return outcome;
}

QzFolderTransfer::Outcome QzFolderTransfer::Run(const QStringList& sources, const QString& target,
                                                bool move) {
    return Run(sources, target, move ? Qt::MoveAction : Qt::CopyAction, {});
}

void QzFolderTransfer::Carry(const QString& from, const QString& to, bool move, Outcome* outcome) {
    if (outcome->cancelled) return;
    QzFileOperations operations(prompter_);
    struct stat info {
    };
    if (!StatOf(from, &info, false)) {
        outcome->failed << from;
        return;
    }
    if (!S_ISDIR(info.st_mode)) {
        // A copy keeps its source, so it is not flushed file by file (a move
        // is: its source goes).
        const auto result = move ? operations.Move(Native(from), Native(to))
                                 : operations.Copy(Native(from), Native(to), false, false);
        switch (result) {
        case QzFileOperations::kOk:
            ++outcome->done;
            break;
        case QzFileOperations::kExists:
        case QzFileOperations::kSameFile:
            outcome->skipped << from;
            break;
        case QzFileOperations::kCancelled:
            outcome->cancelled = true;
            break;
        case QzFileOperations::kFailed:
            outcome->failed << from;
            break;
        }
        return;
    }
    // A folder this transfer wrote into is part of the copy, not of what
    // is being copied.
    if (written_.count({info.st_dev, info.st_ino})) return;
    // A folder on the same file system moves by one rename that never
    // replaces; otherwise it is rebuilt file by file at the target.
    struct stat parent {
    };
    if (move && StatOf(QFileInfo(to).path(), &parent, true) && parent.st_dev == info.st_dev) {
        const auto result = operations.RenameNoReplace(Native(from), Native(to));
        if (result == QzFileOperations::kOk)
            ++outcome->done;
        else if (result == QzFileOperations::kExists)
            outcome->skipped << from;
        else
            outcome->failed << from;
        return;
    }
    struct stat existing {
    };
    if (StatOf(to, &existing, false) && !S_ISDIR(existing.st_mode)) {
        outcome->skipped << from;
        return;
    }
    // What is carried is what the folder held before anything was written.
    const QStringList names = QDir(from).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (!QFileInfo(to).isDir() && !QDir().mkdir(to)) {
        outcome->failed << from;
        return;
    }
    struct stat made {
    };
    if (StatOf(to, &made, false)) written_.insert({made.st_dev, made.st_ino});
    for (const QString& name : names) Carry(Inside(from, name), Inside(to, name), move, outcome);
    // The original folder goes only when everything in it was carried over.
    if (move && !outcome->cancelled) ::rmdir(QFile::encodeName(from).constData());
    ++outcome->done;
}
