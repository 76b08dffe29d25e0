/*
 * Finds and deletes the sound file that belongs to a document file. QzDeleteSoundClip gets the
 * path from QzSoundClipPath, asks through AskAboutClip where needed, and tries the trash before a
 * permanent removal. A refusal, or a removal that fails, ends it with false.
 */
#include "framework/documents/QzSoundClip.h"

#include <QFile>
#include <QFileInfo>

#include "core/base/QzString.h"
#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/shell/QzShellSystem.h"
#include "resources/QzStringIds.h"

namespace {

// Anything but Yes counts as a refusal, closing the box included.
bool AskAboutClip(QWidget* owner, unsigned id, const QString& path) {
    QzString text;
    text.LoadResourceString(id);
    QzMessageBoxRequest request;
    request.owner = owner;
    // replace does not rescan what it inserts, so a path that itself contains %1 stays intact.
    request.text = QString::fromUtf8(text.GetText()).replace(QStringLiteral("%1"), path);
    request.icon = QMessageBox::Question;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    return QzMessageBox(request) == QMessageBox::Yes;
}

}  // namespace

QString QzSoundClipPath(const QzXDocumentFile* file) {
    QzString path;
    if (!file || !file->HasSound() || !file->GetSoundFileName(&path)) return QString();
    return QString::fromUtf8(path.GetText());
}

bool QzDeleteSoundClip(QzXDocumentFile* file, QWidget* owner,
                       const std::function<void()>& beforeDeleting) {
    const QString path = QzSoundClipPath(file);
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    // Read-only means no write bits, for root as for everyone else.
    const bool readOnly =
        !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    if (readOnly && !AskAboutClip(owner, kIdsDeleteReadOnlySound, path)) return false;
    if (beforeDeleting) beforeDeleting();
    // The clip goes to the trash, where it can be taken back.
    if (!QzShellSystem::Default()->MoveToTrash(QFile::encodeName(path).toStdString())) {
        if (!AskAboutClip(owner, kIdsSoundNotTrashed, path)) return false;
        // A file without a write bit can resist removal on some systems, so the owner's bit is
        // added first.
        QFile::setPermissions(path, info.permissions() | QFile::WriteOwner);
        if (!QFile::remove(path)) return false;
    }
    // Runs after the removal, so the new search meets the folder without the clip.
    file->FindSoundFile();
    return true;
}
