// Files dropped on either view of the folder index go into the folder it
// shows, in one transfer, after which the index reads the folder again.
// A dropped folder brings only the files directly inside it, not itself
// and not its sub-folders. Nothing is dropped while the index shows a find
// result or the computer; a file dropped into the folder it lies in stays
// as it is.
#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include "browser/tree/QzFolderTransfer.h"

class QDropEvent;
class QWidget;
class QzShellPrompter;
class QzXContactSheetDocument;

class QzIndexDrop
{
public:
    // The files a drop of paths brings.
    static QStringList FilesOf(const QStringList& paths);
    // The action of a drop of paths onto an index that shows location
    // (empty for a find result): ignored without files or location.
    static Qt::DropAction ChooseAction(const QStringList& paths, const QString& location,
                                       Qt::DropActions offered, Qt::KeyboardModifiers keys);
    // Copies or moves the files of paths into location, each file the way
    // the offered ways and the keys held give it; prompter (not owned)
    // answers the questions and may cancel.
    static QzFolderTransfer::Outcome Run(const QStringList& paths, const QString& location,
                                         Qt::DropActions ways, Qt::KeyboardModifiers keys,
                                         QzShellPrompter* prompter);

    // The frame drawn over a view while a drag it takes is over it: a child
    // of the view by this name, the highlight colour this many pixels wide.
    static constexpr char kHighlightName[] = "qzDropHighlight";
    static constexpr int kHighlightWidth = 3;

    // The action a drag gets over an index of document.
    static Qt::DropAction ActionOf(const QDropEvent* event, QzXContactSheetDocument* document);
    // The views' drag handling: accepts a drag of files over an index of
    // document with its action, or refuses it; view (may be null) shows the
    // highlight while it would take the drop.
    static void DragOver(QDropEvent* event, QzXContactSheetDocument* document,
                         QWidget* view = nullptr);
    // The drag left view: its highlight goes.
    static void DragLeave(QWidget* view);
    // Runs a drop on owner's index of document, then refreshes the
    // document; true when the drop was taken. The program's own camera
    // drags go through QzCameraDrop, and are taken when a file was copied.
    static bool Drop(QDropEvent* event, QzXContactSheetDocument* document, QWidget* owner);
    // Who answers the questions of drops on the views; null: message boxes
    // with a progress dialog. Not owned.
    static void SetPrompter(QzShellPrompter* prompter);
};
