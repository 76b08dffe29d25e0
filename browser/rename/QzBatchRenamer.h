// Renames the files of a batch rename, one after the other, in the order the
// dialog proved safe. A rename never replaces a file: should a target be
// taken after all (another program made it meanwhile) or the system refuse,
// the batch stops there and names the file, and every file is either at its
// old name or at its new one. A picture's sound companion follows it; a
// sound file already at the companion's new name is replaced only when the
// user says so (twice for a read-only one), and then goes to the trash.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;
class QzShellPrompter;
class QzShellSystem;

class QzBatchRenamer
{
public:
    struct Item {
        QString path;       // the picture
        QString soundPath;  // its sound companion, empty when it has none
    };
    struct Done {
        int index = 0;
        QString newPath;
        QString newSoundPath;  // empty when no sound moved
    };

    // Questions go to message boxes owned by owner; system stands for the
    // disk (the real one when null). Neither is owned.
    explicit QzBatchRenamer(QWidget* owner = nullptr, QzShellSystem* system = nullptr,
                            QzShellPrompter* prompter = nullptr);

    // Renames item i to newNames[i] in its folder, from the first item to the
    // last, or from the last to the first with reverse. False when it
    // stopped at a failure.
    bool Run(const std::vector<Item>& items, const QStringList& newNames, bool reverse);

    const std::vector<Done>& GetDone() const { return done_; }
    // The item the batch stopped at, -1 when none; the system's errno.
    int GetFailedIndex() const { return failedIndex_; }
    int GetError() const { return error_; }
    // The message that tells where and why the batch stopped.
    QString FailureText() const;

private:
    QString MoveSound(const QString& from, const QString& to);

    QWidget* owner_;
    QzShellSystem* system_;
    QzShellPrompter* prompter_;
    std::vector<Done> done_;
    int failedIndex_ = -1;
    int error_ = 0;
    QString failedPath_;
};
