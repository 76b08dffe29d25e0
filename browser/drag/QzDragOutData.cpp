#include "browser/drag/QzDragOutData.h"

#include <QUrl>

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
