// Carries dropped files and folders into a folder: one transfer per drop,
// every file through QzFileOperations, so that a copy never replaces what
// is there and a move removes an original only after its copy was proven.
//
// Which way each dropped item goes follows the desktop's rule: Control
// copies, Shift moves; without either, an item is moved when the source
// offers a move and the item lies on the target's file system (a rename,
// nothing can be lost), else copied. The cursor of a drag shows the way of
// its first item.
//
// A folder is never carried into itself: whether the target lies inside a
// dropped folder is told by identity (device and inode of the target and
// every folder above it), so that no other name of the same folder, such
// as a symbolic link, can hide it; and a folder is listed before anything
// is written into its copy, whose folders the transfer never enters.
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <Qt>
#include <set>
#include <utility>

class QzShellPrompter;

class QzFolderTransfer
{
public:
    struct Outcome {
        int done = 0;         // files and folders carried over
        QStringList skipped;  // sources left alone: their name was taken
        QStringList failed;   // sources the system refused
        bool cancelled = false;
    };

    // The action of a drop of sources into target, as the drag shows it:
    // the way of the first source (ChooseActionFor), or Qt::IgnoreAction
    // when nothing may be dropped.
    static Qt::DropAction ChooseAction(const QStringList& sources, const QString& target,
                                       Qt::DropActions offered, Qt::KeyboardModifiers keys);
    // The way one source goes into target: Qt::CopyAction, Qt::MoveAction,
    // or Qt::IgnoreAction when the source offers neither.
    static Qt::DropAction ChooseActionFor(const QString& source, const QString& target,
                                          Qt::DropActions offered, Qt::KeyboardModifiers keys);

    // True when dropping source into target would change nothing or harm
    // itself: target is source or lies inside it, by whatever name, or is
    // the folder source is already in.
    static bool IsPointless(const QString& source, const QString& target);

    // The prompter answers the file operations' questions and may cancel
    // between steps; not owned.
    explicit QzFolderTransfer(QzShellPrompter* prompter) : prompter_(prompter) {}

    // Carries sources into target, each the way ChooseActionFor gives it.
    Outcome Run(const QStringList& sources, const QString& target, Qt::DropActions offered,
                Qt::KeyboardModifiers keys);
    // Copies (move false) or moves every source into target.
    Outcome Run(const QStringList& sources, const QString& target, bool move);

private:
    using Identity = std::pair<dev_t, ino_t>;

    void Carry(const QString& from, const QString& to, bool move, Outcome* outcome);

    QzShellPrompter* prompter_;
    // The folders this transfer wrote into: never a source to descend into.
    std::set<Identity> written_;
};
