#include "browser/tree/QzFolderTransfer.h"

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

QString Inside(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString Cleaned(const QString& path) { return QDir::cleanPath(path); }

}  // namespace

Qt::DropAction QzFolderTransfer::ChooseAction(const QStringList& sources, const QString& target,
                                              Qt::DropActions offered, Qt::KeyboardModifiers keys) {
    if (sources.isEmpty() || target.isEmpty()) return Qt::IgnoreAction;
    const bool canCopy = offered & Qt::CopyAction;
    const bool canMove = offered & Qt::MoveAction;
    if ((keys & Qt::ControlModifier) && canCopy) return Qt::CopyAction;
    if ((keys & Qt::ShiftModifier) && canMove) return Qt::MoveAction;
    struct stat from {
    }, to{};
    const bool sameDevice = StatOf(sources.first(), &from, false) && StatOf(target, &to, true) &&
                            from.st_dev == to.st_dev;
    if (canMove && (sameDevice || !canCopy)) return Qt::MoveAction;
    return canCopy ? Qt::CopyAction : Qt::IgnoreAction;
}

bool QzFolderTransfer::IsPointless(const QString& source, const QString& target) {
    const QString from = Cleaned(source);
    const QString into = Cleaned(target);
    if (from == into || into.startsWith(from.endsWith(QLatin1Char('/')) ? from : from + '/'))
        return true;
    return QFileInfo(from).path() == into;
}

QzFolderTransfer::Outcome QzFolderTransfer::Run(const QStringList& sources, const QString& target,
                                                bool move) {
    Outcome outcome;
    for (const QString& source : sources) {
        if (outcome.cancelled) break;
        const QString from = Cleaned(source);
        // Dropping a file where it already lies would copy it onto itself.
        if (IsPointless(from, target)) continue;
        Carry(from, Inside(target, QFileInfo(from).fileName()), move, &outcome);
    }
    return outcome;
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
    if (!QFileInfo(to).isDir() && !QDir().mkdir(to)) {
        outcome->failed << from;
        return;
    }
    const QStringList names = QDir(from).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) Carry(Inside(from, name), Inside(to, name), move, outcome);
    // The original folder goes only when everything in it was carried over.
    if (move && !outcome->cancelled) ::rmdir(QFile::encodeName(from).constData());
    ++outcome->done;
}
