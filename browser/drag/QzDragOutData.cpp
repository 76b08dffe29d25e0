#include "browser/drag/QzDragOutData.h"

#include <QDrag>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>
#include <utility>

#include "browser/QzBrowserText.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/broker/QzXCatalogServer.h"

const char kQzUriListType[] = "text/uri-list";

QByteArray QzUriList(const QStringList& paths) {
    QByteArray list;
    for (const QString& path : paths) {
        list += QUrl::fromLocalFile(path).toEncoded();
        list += "\r\n";
    }
    return list;
}

QString QzDragMarkerType(unsigned stringId) { return QzBrowserText(stringId); }

QzDragOutData::QzDragOutData(unsigned markerId) : markerId_(markerId) {
    setData(QzDragMarkerType(markerId), QByteArray());
}

QzDragOutData::QzDragOutData(const QStringList& paths, unsigned markerId)
    : QzDragOutData(markerId) {
    SetPaths(paths);
}

void QzDragOutData::SetPaths(const QStringList& paths) {
    paths_ = paths;
    setData(QString::fromLatin1(kQzUriListType), QzUriList(paths));
}

bool QzDragOutData::IsOwnDrag(const QMimeData* data, unsigned markerId) {
    const auto* own = dynamic_cast<const QzDragOutData*>(data);
    return own && own->markerId_ == markerId;
}

QStringList QzSelectedFilePaths(QzXContactSheetDocument* document, bool withSound) {
    QStringList paths;
    if (!document) return paths;
    for (int32_t key : document->GetSelection()) {
        QzXDocumentFile* file = QzCS_ImageDocFile(key);
        QzString path;
        if (!file || !file->GetFileName(&path) || path.IsEmpty()) continue;
        paths.append(QString::fromUtf8(path.GetText()));
        QzString sound;
        if (withSound && file->HasSound() && file->GetSoundFileName(&sound) && !sound.IsEmpty())
            paths.append(QString::fromUtf8(sound.GetText()));
    }
    return paths;
}

namespace {

QzDragRunner& DragRunner() {
    static QzDragRunner runner;
    return runner;
}

}  // namespace

void QzSetDragRunner(QzDragRunner runner) { DragRunner() = std::move(runner); }

void QzDragSelectedOut(QWidget* source, QzXContactSheetDocument* document, QMimeData* data) {
    if (!data) return;
    QStringList paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    const QPointer<QWidget> view(source);
    // Not deleted here: on X the target reads the file list only after the
    // drop, and the window system deletes the drag once it has.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    if (DragRunner())
        DragRunner()(drag, offered);
    else
        drag->exec(offered, Qt::CopyAction);
    // Targets report a copy whatever they did (the program's own do, so a
    // source never deletes what it gave), so the files tell: a picture the
    // index still lists whose file is gone was moved away. A target of the
    // program that read the folder again already shows it as it is.
    if (!view || !document) return;
    QSet<QString> gone;
    for (const QString& path : paths)
        if (!QFileInfo::exists(path)) gone.insert(path);
    if (gone.isEmpty()) return;
    for (int position = 0; position < document->GetCount(); ++position) {
        QzXDocumentFile* file = QzCS_ImageDocFile(document->GetKeyAt(position));
        QzString path;
        if (file && file->GetFileName(&path) && gone.contains(QString::fromUtf8(path.GetText()))) {
            document->Refresh();
            return;
        }
    }
}
