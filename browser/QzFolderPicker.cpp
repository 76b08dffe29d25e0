#include "browser/QzFolderPicker.h"

#include <QApplication>
#include <QDir>
#include <cstring>

#include "browser/QzBrowserText.h"
#include "browser/QzCFolderPickerDialog.h"
#include "core/base/QzString.h"
#include "resources/QzStringIds.h"

namespace {

QzFolderPickerHandler& Handler() {
    static QzFolderPickerHandler handler;
    return handler;
}

bool RunPicker(QzFolderPickerRequest& request) {
    if (Handler()) return Handler()(request);
    // The pickers are modal over the window the user works in.
    QzCFolderPickerDialog dialog(request, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    request.chosen = dialog.SelectedFolder();
    request.kind = dialog.Kind();
    return !request.chosen.isEmpty();
}

// The starting folder from the caller's buffer: a path that ends in a
// "*.*" pattern (what an earlier pick left) starts in its folder.
QString StartFolder(const char* buffer) {
    QString start = QString::fromUtf8(buffer);
    if (start.endsWith(QStringLiteral("/*.*"))) start.chop(4);
    if (start.isEmpty() && buffer[0] == '/') start = QStringLiteral("/");
    return start;
}

bool StoreInBuffer(char* buffer, const QByteArray& text) {
    if (text.size() >= kQzFolderPickerBufferSize) return false;
    std::memcpy(buffer, text.constData(), static_cast<size_t>(text.size()) + 1);
    return true;
}

}  // namespace

QzFolderPickerHandler QzSetFolderPickerHandler(QzFolderPickerHandler handler) {
    QzFolderPickerHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

bool QzFolderPickerAccepts(const QString& start, const QString& folder, int purpose) {
    if (purpose != kQzPickOtherFolder4 && purpose != kQzPickOtherFolder5) return true;
    return QDir::cleanPath(start).compare(QDir::cleanPath(folder), Qt::CaseInsensitive) != 0;
}

bool BrowseForFolder(char* buffer, int purpose) {
    QzFolderPickerRequest request;
    request.title = QzBrowserText(kIdsPickFolderTitle);
    request.startFolder = StartFolder(buffer);
    request.purpose = purpose;
    if (!RunPicker(request) || request.chosen.isEmpty()) return false;
    if (!QzFolderPickerAccepts(request.startFolder, request.chosen, purpose)) return false;
    QString path = request.chosen;
    if (purpose != kQzPickPlainFolder) {
        // The root keeps its one slash: "/*.*", never "//*.*".
        while (path.size() > 1 && path.endsWith('/')) path.chop(1);
        if (!path.endsWith('/')) path += '/';
        path += QStringLiteral("*.*");
    }
    return StoreInBuffer(buffer, path.toUtf8());
}

bool BrowseForFolderWithKind(char* buffer, int purpose, QzString* folder, int* kind) {
    QzFolderPickerRequest request;
    request.title = QzBrowserText(kIdsPickFolderKindTitle);
    request.caption = QzBrowserText(kIdsPickFolderKindCaption);
    request.startFolder = StartFolder(buffer);
    request.purpose = purpose;
    request.withKind = true;
    request.kind = kQzConvertJpeg;
    if (!RunPicker(request) || request.chosen.isEmpty()) return false;
    if (!QzFolderPickerAccepts(request.startFolder, request.chosen, purpose)) return false;
    QByteArray path = request.chosen.toUtf8();
    if (!StoreInBuffer(buffer, path)) return false;
    if (folder) *folder = QzString(path.constData());
    if (kind) *kind = request.kind;
    return true;
}
