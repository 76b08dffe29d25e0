// Carries dropped files and folders into a folder: one transfer per drop,
// every file through QzFileOperations, so that a copy never replaces what
// is there and a move removes an original only after its copy was proven.
//
// Which way a drop goes follows the desktop's rule: Control copies, Shift
// moves; without either, a move is made when the source offers one and the
// first dropped item lies on the target's file system (a rename, nothing
// can be lost), else a copy.
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <Qt>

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

    // The action a drop of sources into target gets: Qt::CopyAction,
    // Qt::MoveAction, or Qt::IgnoreAction when nothing may be dropped.
    static Qt::DropAction ChooseAction(const QStringList& sources, const QString& target,
                                       Qt::DropActions offered, Qt::KeyboardModifiers keys);

    // True when dropping source into target would change nothing or harm
    // itself: target is source, lies inside it, or is the folder source is
    // already in.
    static bool IsPointless(const QString& source, const QString& target);

    // The prompter answers the file operations' questions and may cancel
    // between steps; not owned.
    explicit QzFolderTransfer(QzShellPrompter* prompter) : prompter_(prompter) {}

    // Copies (move false) or moves sources into target.
    Outcome Run(const QStringList& sources, const QString& target, bool move);

private:
    void Carry(const QString& from, const QString& to, bool move, Outcome* outcome);

    QzShellPrompter* prompter_;
};
