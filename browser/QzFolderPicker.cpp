/*
 * Asks for a folder through QzRunFolderPicker and hands it back in the caller's fixed buffer,
 * which also supplies the starting folder. The answer is checked with QzFolderPickerAccepts after
 * the picker returns, whoever answered it. On a false return the buffer keeps what it held.
 */
#include "browser/QzFolderPicker.h"

#include <QDir>
#include <cstring>

#include "browser/QzBrowserText.h"
#include "core/base/QzString.h"
#include "resources/QzStringIds.h"

namespace {

// The starting folder from the caller's buffer: a path that ends in a
// "*.*" pattern (what an earlier pick left) starts in its folder.
QString StartFolder(const char* buffer) {
    QString start = QString::fromUtf8(buffer);
    if (start.endsWith(QStringLiteral("/*.*"))) start.chop(4);
    if (start.isEmpty() && buffer[0] == '/') start = QStringLiteral("/");
    return start;
}

bool StoreInBuffer(char* buffer, const QByteArray& text) {
    // The size is counted in UTF-8 bytes and one place is kept for the NUL, so 263 bytes still fit
    // in a buffer of 264. The copy below takes the NUL along with the text.
    if (text.size() >= kQzFolderPickerBufferSize) return false;
    std::memcpy(buffer, text.constData(), static_cast<size_t>(text.size()) + 1);
    return true;
}

}  // namespace

bool BrowseForFolder(char* buffer, int purpose) {
    QzFolderPickerRequest request;
    request.title = QzBrowserText(kIdsPickFolderTitle);
    request.startFolder = StartFolder(buffer);
    request.purpose = purpose;
    if (!QzRunFolderPicker(request) || request.chosen.isEmpty()) return false;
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
    for (unsigned id :
         {kIdsKindJpeg, kIdsKindTiff, kIdsKindBmp, kIdsKindExifJpeg, kIdsKindExifTiff})
        request.kinds << QzBrowserText(id);
    request.kind = kQzConvertJpeg;
    if (!QzRunFolderPicker(request) || request.chosen.isEmpty()) return false;
    if (!QzFolderPickerAccepts(request.startFolder, request.chosen, purpose)) return false;
    QByteArray path = request.chosen.toUtf8();
    // Storing comes before the other two results, so a path too long for the buffer leaves folder
    // and kind untouched as well.
    if (!StoreInBuffer(buffer, path)) return false;
    if (folder) *folder = QzString(path.constData());
    if (kind) *kind = request.kind;
    return true;
}
