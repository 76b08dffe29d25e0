/*
 * Renames pictures one at a time and takes each picture's sound file along. Run builds every
 * target from the item's own folder, stops at the first picture that cannot be renamed, and
 * records the finished items in done_. The failure fields it sets are what FailureText turns into
 * a message. A sound that cannot be moved does not stop the batch: MoveSound returns an empty
 * string and the picture keeps its new name.
 */
#include "browser/rename/QzBatchRenamer.h"

#include <sys/stat.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "browser/QzBrowserText.h"
#include "browser/QzMessageBoxPrompter.h"
#include "browser/rename/QzRenameMessages.h"
#include "browser/rename/QzRenameNames.h"
#include "platform/shell/QzFileOperations.h"
#include "resources/QzStringIds.h"

namespace {

// Read-only means no write bits, whoever runs the program.
bool HasNoWriteBits(const QString& path) {
    struct stat info {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

QzBatchRenamer::QzBatchRenamer(QWidget* owner, QzShellSystem* system, QzShellPrompter* prompter)
    : owner_(owner), system_(system), prompter_(prompter) {}

bool QzBatchRenamer::Run(const std::vector<Item>& items, const QStringList& newNames,
                         bool reverse) {
    done_.clear();
    // failedPath_ keeps its old value here, so failedIndex_ alone tells whether a failure belongs
    // to this run.
    failedIndex_ = -1;
    error_ = 0;
    QzMessageBoxPrompter boxes;
    QzFileOperations operations(prompter_ ? prompter_ : &boxes, system_);
    const int count = int(std::min<size_t>(items.size(), size_t(newNames.size())));
    for (int step = 0; step < count; ++step) {
        // With a1 to a2 and a2 to a3, going from the last item to the first frees a2 before a1
        // needs it.
        const int index = reverse ? count - 1 - step : step;
        const Item& item = items[size_t(index)];
        const QString target = QzRenameFolder(item.path) + newNames[index];
        Done done{index, target, QString()};
        // An unchanged name needs no rename, but its sound is still looked at and the item still
        // counts as done.
        if (target != item.path) {
            const QzFileOperations::Result result =
                operations.RenameNoReplace(QzNativePath(item.path), QzNativePath(target));
            if (result != QzFileOperations::kOk) {
                failedIndex_ = index;
                failedPath_ = item.path;
                error_ = result == QzFileOperations::kExists ? EEXIST : operations.LastError();
                return false;
            }
        }
        if (!item.soundPath.isEmpty())
            done.newSoundPath = MoveSound(item.soundPath, QzSoundPathFor(target));
        done_.push_back(done);
    }
    return true;
}

// Returns the sound's new path, or an empty string when it stays put: same name already, the user
// said no, or a step was refused.
QString QzBatchRenamer::MoveSound(const QString& from, const QString& to) {
    if (from == to) return QString();
    const std::optional<QzFileId> there = QzFileIdOf(to);
    // Two spellings can lead to one file on a disk that ignores case; then there is no other sound
    // to give up and no question to ask.
    const bool sameFile = there && there == QzFileIdOf(from);
    QzMessageBoxPrompter boxes;
    QzFileOperations operations(prompter_ ? prompter_ : &boxes, system_);
    if (there && !sameFile) {
        if (QzRenameQuestion(owner_, QzFormatPercentOne(QzBrowserText(kIdsRenameTargetExists),
                                                        to)) != QMessageBox::Yes)
            return QString();
        if (HasNoWriteBits(to) &&
            QzRenameQuestion(
                owner_, QzBrowserText(kIdsReplaceReadOnlyWave).replace(QLatin1String("%s"), to)) !=
                QMessageBox::Yes)
            return QString();
        // The user gave the old sound up; it still goes where it can be
        // brought back from.
        if (operations.Trash(QzNativePath(to)) != QzFileOperations::kOk) return QString();
    }
    if (operations.RenameNoReplace(QzNativePath(from), QzNativePath(to)) != QzFileOperations::kOk)
        return QString();
    return to;
}

QString QzBatchRenamer::FailureText() const {
    if (failedIndex_ < 0) return QString();
    QString text = QzFormatPercentOne(QzBrowserText(kIdsRenameStopped), failedPath_);
    return text.replace(QLatin1String("%2"), QString::fromLocal8Bit(std::strerror(error_)));
}
