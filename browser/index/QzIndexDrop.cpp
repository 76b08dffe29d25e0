/*
 * Turns a drag over a folder index into an action and a highlight, and a drop into one transfer
 * followed by a refresh of the document. DragOver and Drop both take their decision from ActionOf,
 * which needs a folder to drop into and something to bring; an ignored action refuses the event.
 * Drop then splits in two: the program's camera drags go to QzCameraDrop, other local files
 * through Run to QzFolderTransfer. Both branches use the shared prompter when one is set, and
 * otherwise make a progress prompter for the length of the transfer.
 */
#include "browser/index/QzIndexDrop.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <memory>

#include "browser/QzBrowserText.h"
#include "browser/drag/QzCameraDrop.h"
#include "browser/drag/QzDropProgressPrompter.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "framework/controls/QzMessageBox.h"
#include "resources/QzStringIds.h"

namespace {

// One pointer for the drops on all views. Whoever sets it must set it back to null before the
// object dies, since Drop uses whatever stands here.
QzShellPrompter* g_indexDropPrompter = nullptr;

// lstat does not follow links, so a symbolic link to a file is no plain file here and is not
// brought by a drop. A path that cannot be examined answers false too.
bool IsPlainFile(const QString& path) {
    struct stat info {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// A link to a folder is not a folder here, neither as something dropped nor as the place to drop
// into.
bool IsFolder(const QString& path) {
    struct stat info {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QStringList LocalFilesOfDrag(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

// The folder a disk index shows; empty for a find result or another index.
QString LocationOf(QzXContactSheetDocument* document) {
    // The cast gives null for a null document as well as for another kind of index; the empty
    // string then makes ChooseAction refuse the drag.
    auto* disk = dynamic_cast<VelmoraDiskContactSheetDocument*>(document);
    if (!disk || disk->ShowsFindResult()) return QString();
    const QString location = disk->GetLocation();
    return IsFolder(location) ? location : QString();
}

// The frame drawn over a view while a drag it would take is over it.
class DropHighlightFrame : public QWidget
{
public:
    explicit DropHighlightFrame(QWidget* view) : QWidget(view) {
        setObjectName(QLatin1String(QzIndexDrop::kHighlightName));
        // The frame covers the whole view, so mouse events have to pass through it, and without a
        // system background the pictures beneath stay visible.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor color = palette().color(QPalette::Active, QPalette::Highlight);
        const int width = QzIndexDrop::kHighlightWidth;
        const QRect all = rect();
        painter.fillRect(QRect(0, 0, all.width(), width), color);
        painter.fillRect(QRect(0, all.height() - width, all.width(), width), color);
        painter.fillRect(QRect(0, 0, width, all.height()), color);
        painter.fillRect(QRect(all.width() - width, 0, width, all.height()), color);
    }
};

void ShowDropHighlight(QWidget* view, bool shown) {
    if (!view) return;
    // Each view gets one frame, made at the first drag and found again by its name; hiding keeps
    // it for the next drag. Looking at direct children only leaves the frame of a nested view
    // alone.
    auto* frame = view->findChild<DropHighlightFrame*>(QLatin1String(QzIndexDrop::kHighlightName),
                                                       Qt::FindDirectChildrenOnly);
    if (!shown) {
        if (frame) frame->hide();
        return;
    }
    if (!frame) frame = new DropHighlightFrame(view);
    // The view may have been resized, or have got new children, since the last drag, so size and
    // stacking are set each time.
    frame->setGeometry(view->rect());
    frame->raise();
    frame->show();
}

}  // namespace

QStringList QzIndexDrop::FilesOf(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        if (IsPlainFile(path)) {
            files << path;
        } else if (IsFolder(path)) {
            const QDir folder(path);
            // Hidden files come along too. Each name is tested again because QDir::Files also
            // lists links to files, which IsPlainFile turns away.
            for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
                if (IsPlainFile(folder.filePath(name))) files << folder.filePath(name);
        }
    }
    return files;
}

Qt::DropAction QzIndexDrop::ChooseAction(const QStringList& paths, const QString& location,
                                         Qt::DropActions offered, Qt::KeyboardModifiers keys) {
    // Tested before FilesOf, so that no dropped folder is listed when there is nowhere to put its
    // files.
    if (location.isEmpty()) return Qt::IgnoreAction;
    const QStringList files = FilesOf(paths);
    if (files.isEmpty()) return Qt::IgnoreAction;
    return QzFolderTransfer::ChooseAction(files, location, offered, keys);
}

QzFolderTransfer::Outcome QzIndexDrop::Run(const QStringList& paths, const QString& location,
                                           Qt::DropActions ways, Qt::KeyboardModifiers keys,
                                           QzShellPrompter* prompter) {
    return QzFolderTransfer(prompter).Run(FilesOf(paths), location, ways, keys);
}

Qt::DropAction QzIndexDrop::ActionOf(const QDropEvent* event, QzXContactSheetDocument* document) {
    const QMimeData* data = event->mimeData();
    const QString location = LocationOf(document);
    // The camera's files do not exist before the drop: the drag only names
    // them.
    if (QzCameraDrop::OwnDrag(data)) {
        // FilesOf looks on the disk and would find none of these files, so a location and at least
        // one name are enough for a copy.
        const bool any = !location.isEmpty() && !QzCameraDrop::NamedPaths(data).isEmpty();
        return QzCameraDrop::Adjust(data, any ? Qt::CopyAction : Qt::IgnoreAction,
                                    event->possibleActions());
    }
    return QzCameraDrop::Adjust(data,
                                ChooseAction(LocalFilesOfDrag(data), location,
                                             event->possibleActions(), event->modifiers()),
                                event->possibleActions());
}

void QzIndexDrop::DragOver(QDropEvent* event, QzXContactSheetDocument* document, QWidget* view) {
    const Qt::DropAction action = ActionOf(event, document);
    ShowDropHighlight(view, action != Qt::IgnoreAction);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void QzIndexDrop::DragLeave(QWidget* view) { ShowDropHighlight(view, false); }

bool QzIndexDrop::Drop(QDropEvent* event, QzXContactSheetDocument* document, QWidget* owner) {
    // Hidden before any return: Qt sends a drop in place of a leave event, so DragLeave would not
    // do it.
    ShowDropHighlight(owner, false);
    const QString location = LocationOf(document);
    const Qt::DropAction action = ActionOf(event, document);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return false;
    }
    if (CVelmoraCameraDataSource* camera = QzCameraDrop::OwnDrag(event->mimeData())) {
        QzCameraDrop::Outcome outcome;
        {
            std::unique_ptr<QzDropProgressPrompter> progress;
            QzShellPrompter* prompter = g_indexDropPrompter;
            if (!prompter) {
                progress = std::make_unique<QzDropProgressPrompter>(owner);
                prompter = progress.get();
            }
            // Qt stacks override cursors, so each one set here needs exactly one restore.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            outcome = QzCameraDrop::Run(camera, location, prompter, owner);
            QApplication::restoreOverrideCursor();
        }
        // The refresh depends on taken, the answer to the source on copied: the index may be read
        // again although the drop is then refused.
        if (outcome.taken) document->Refresh();
        // The source hears of the copies: a drop that copied nothing is no
        // drop.
        if (outcome.copied == 0) {
            event->ignore();
            return false;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }
    const QStringList paths = LocalFilesOfDrag(event->mimeData());
    QzFolderTransfer::Outcome outcome;
    {
        // The prompter made here lives only in this block, so it is gone before the refresh and
        // the message box below.
        std::unique_ptr<QzDropProgressPrompter> progress;
        QzShellPrompter* prompter = g_indexDropPrompter;
        if (!prompter) {
            progress = std::make_unique<QzDropProgressPrompter>(owner);
            prompter = progress.get();
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        outcome =
            Run(paths, location, QzCameraDrop::Ways(event->mimeData(), event->possibleActions()),
                event->modifiers(), prompter);
        QApplication::restoreOverrideCursor();
    }
    document->Refresh();
    // Skipped files come first: the message names the first skipped one, or the first failed one
    // when none was skipped.
    const QStringList leftAlone = outcome.skipped + outcome.failed;
    if (!leftAlone.isEmpty()) {
        QzMessageBoxRequest request;
        request.owner = owner;
        request.title = QzGetMessageCaption();
        QString text = QzBrowserText(kIdsDropLeftAlone);
        // The mark is replaced by hand, two characters long; a text without it is shown unchanged.
        const int at = int(text.indexOf(QStringLiteral("%1")));
        if (at >= 0) text.replace(at, 2, leftAlone.first());
        request.text = text;
        request.icon = QMessageBox::Warning;
        QzMessageBox(request);
    }
    // The source is told a copy: it must not delete what it gave.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // A transfer that ran counts as taken even when files were left alone; the camera branch above
    // asks for at least one copy.
    return true;
}

void QzIndexDrop::SetPrompter(QzShellPrompter* prompter) { g_indexDropPrompter = prompter; }
