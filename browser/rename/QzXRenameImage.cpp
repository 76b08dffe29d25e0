/*
 * Asks for one picture's new name and, on OK, renames the file and its sound. The paths come from
 * an image key or directly from the caller, and Build fills the dialog from them. accept checks
 * the name, asks about files in the way, moves those to the trash, and only then renames through
 * RenameFile. The derived dialog uses the same fields but its accept only chooses a path in
 * newPath_ and leaves the disk alone. An empty newPath_ after an accepted close means that no new
 * path was chosen.
 */
#include "browser/rename/QzXRenameImage.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

#include "browser/QzBrowserText.h"
#include "browser/QzMessageBoxPrompter.h"
#include "browser/rename/QzRenameMessages.h"
#include "core/base/QzString.h"
#include "framework/controls/QzPlainText.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/shell/QzFileOperations.h"
#include "platform/shell/QzShellSystem.h"
#include "resources/QzStringIds.h"

namespace {

QString QzStringAsQString(const QzString& text) { return QString::fromUtf8(text.GetText()); }

}  // namespace

// The open document is asked first, since it also knows its sound file. The fallback by key gives
// the picture's path alone. If both fail, oldPath_ stays empty and accept closes without renaming.
QzXRenameImage::QzXRenameImage(int32_t key, QWidget* parent)
    : QDialog(parent), key_(key), fileId_(QzFileIdOf) {
    QzXDocumentFile* document = QzCS_ImageDocFile(key);
    QzString path;
    if (document && document->GetFileName(&path) && !QzStringAsQString(path).isEmpty()) {
        oldPath_ = QzStringAsQString(path);
        if (document->HasSound()) {
            QzString sound;
            if (document->GetSoundFileName(&sound)) soundPath_ = QzStringAsQString(sound);
        }
    } else if (QzCS_ImageFileName(key, &path) == 0) {
        oldPath_ = QzStringAsQString(path);
    }
    Build();
}

QzXRenameImage::QzXRenameImage(const QString& path, const QString& soundPath, QWidget* parent)
    : QDialog(parent), oldPath_(path), soundPath_(soundPath), fileId_(QzFileIdOf) {
    Build();
}

QzXRenameImage::~QzXRenameImage() = default;

void QzXRenameImage::Build() {
    auto* old = QzNewPlainLabel(oldPath_, this);
    old->setTextInteractionFlags(Qt::TextSelectableByMouse);
    name_ = new QLineEdit(QFileInfo(oldPath_).fileName(), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Picture:"), old);
    form->addRow(QStringLiteral("&New name:"), name_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setWindowTitle(QStringLiteral("Rename"));
}

void QzXRenameImage::SetNewName(const QString& name) { name_->setText(name); }
QString QzXRenameImage::GetNewName() const { return name_->text(); }

// The dialog stays open with the refused name selected, so typing replaces it.
void QzXRenameImage::RefuseName(const QString& text) {
    QzRenameMessage(this, text);
    name_->selectAll();
    name_->setFocus();
}

bool QzXRenameImage::MayReplace(const QString& shown, bool noByDefault) {
    (void)noByDefault;  // every answer but Yes keeps the file
    return QzRenameQuestion(this, QzFormatPercentOne(QzBrowserText(kIdsRenameTargetExists),
                                                     shown)) == QMessageBox::Yes;
}

// Returns whether the file now has the name to; on failure error holds an errno value for
// strerror. It asks the user nothing: accept has settled the questions beforehand.
bool QzXRenameImage::RenameFile(const QString& from, const QString& to, int* error) {
    QzShellNoPrompter nobody;
    QzFileOperations operations(&nobody, system_);
    QzShellSystem* disk = system_ ? system_ : QzShellSystem::Default();
    // True for "A.jpg" to "a.jpg", but not for two identical paths.
    if (from.compare(to, Qt::CaseInsensitive) == 0 && from != to) {
        // A disk that ignores case sees the new name taken by the file
        // itself: the file steps aside under a name of our own first.
        const QString folder = QzRenameFolder(from);
        QString between;
        // Takes the first free name from number 0 upwards, in the same folder so that the file
        // stays on its disk.
        for (int n = 0; n < 1000; ++n) {
            between = folder + QStringLiteral(".vp-rename-%1.tmp").arg(n);
            if (!fileId_(between)) break;
        }
        if (disk->RenameNoReplace(QzNativePath(from).c_str(), QzNativePath(between).c_str()) != 0) {
            *error = errno;
            return false;
        }
        if (disk->RenameNoReplace(QzNativePath(between).c_str(), QzNativePath(to).c_str()) != 0) {
            *error = errno;
            // Puts the file back under its old name. errno is saved before this call, which may
            // overwrite it.
            disk->RenameNoReplace(QzNativePath(between).c_str(), QzNativePath(from).c_str());
            return false;
        }
        return true;
    }
    const QzFileOperations::Result result =
        operations.RenameNoReplace(QzNativePath(from), QzNativePath(to));
    *error = result == QzFileOperations::kExists ? EEXIST : operations.LastError();
    return result == QzFileOperations::kOk;
}

// Every plain return leaves the dialog open for another try; QDialog::accept closes it. Questions
// come before the first change on disk, so saying no to one leaves all files as they were.
void QzXRenameImage::accept() {
    replacedFile_ = false;
    newPath_.clear();
    const QString name = name_->text();
    const QString oldName = QFileInfo(oldPath_).fileName();
    if (key_ >= 0) {
        uint8_t isProtected = 0;
        // If the protection cannot be read, no question is asked. Any answer but Yes closes the
        // dialog with newPath_ empty and the file unrenamed.
        if (QzCS_ImageIsProtected(key_, &isProtected) == 0 && isProtected &&
            QzRenameQuestion(
                this, QzBrowserText(kIdsRenameProtected).replace(QLatin1String("%s"), oldName)) !=
                QMessageBox::Yes) {
            QDialog::accept();
            return;
        }
    }
    if (!QzIsPlainName(name)) {
        RefuseName(QzBrowserText(kIdsRenameNotAName).replace(QLatin1String("%s"), name));
        return;
    }
    if (!QzIsValidFileName(name)) {
        RefuseName(QzFormatPercentOne(QzBrowserText(kIdsRenameInvalidName), name));
        return;
    }
    // Nothing to do, so newPath_ stays empty and the dialog closes as accepted.
    if (name == oldName || oldPath_.isEmpty()) {
        QDialog::accept();
        return;
    }
    // With "/p/a.jpg" and the name "b", the picture goes to "/p/b.jpg" and its sound to
    // "/p/b.wav".
    const QString target = QzRenamedPath(oldPath_, name);
    const QString soundTarget = soundPath_.isEmpty() ? QString() : QzSoundPathFor(target);

    // Files that stand in the way: asked about before anything moves.
    QStringList giveUp;
    const std::optional<QzFileId> there = fileId_(target);
    // Same identity means the target leads to the picture itself, as with a change of case on a
    // disk that ignores it. Trashing it then would lose the very file to be renamed.
    if (there && there != fileId_(oldPath_)) {
        if (!MayReplace(QFileInfo(target).fileName(), false)) return;
        giveUp << target;
    }
    if (!soundTarget.isEmpty()) {
        const std::optional<QzFileId> soundThere = fileId_(soundTarget);
        if (soundThere && soundThere != fileId_(soundPath_)) {
            if (!MayReplace(QFileInfo(soundTarget).fileName(), false)) return;
            giveUp << soundTarget;
        }
    }
    QzMessageBoxPrompter boxes;
    QzFileOperations operations(&boxes, system_);
    // A file that cannot go to the trash ends the try before the picture is touched. replacedFile_
    // is set as soon as the first one has gone.
    for (const QString& path : giveUp) {
        if (operations.Trash(QzNativePath(path)) != QzFileOperations::kOk) return;
        replacedFile_ = true;
    }
    int error = 0;
    if (!RenameFile(oldPath_, target, &error)) {
        QzRenameMessage(
            this, QzFormatPercentOne(QzBrowserText(kIdsRenameStopped), oldPath_)
                      .replace(QLatin1String("%2"), QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    // Set only after the picture has moved, and before the sound, whose result does not count.
    newPath_ = target;
    // The sound companion follows quietly: its failure leaves it where it was.
    if (!soundTarget.isEmpty()) RenameFile(soundPath_, soundTarget, &error);
    if (key_ >= 0) {
        // Comes after both renames, so a search for the sound meets the files under their final
        // names.
        if (QzXDocumentFile* document = QzCS_ImageDocFile(key_)) document->FindSoundFile();
        QzString changed(target.toUtf8().constData());
        QzCS_ImageChanged(key_, &changed);
    }
    QDialog::accept();
}

// The base constructor has already run Build, so this title replaces the one set there.
QzXRotateRenameImage::QzXRotateRenameImage(int32_t key, QWidget* parent)
    : QzXRenameImage(key, parent) {
    setWindowTitle(QStringLiteral("Save Turned Picture As"));
}

QzXRotateRenameImage::QzXRotateRenameImage(const QString& path, QWidget* parent)
    : QzXRenameImage(path, QString(), parent) {
    setWindowTitle(QStringLiteral("Save Turned Picture As"));
}

// Checks the name and asks before an existing target is used, but moves and trashes nothing.
// Unlike the base dialog it also asks when the target is the picture's own file, because any file
// found there counts. Without an old path there is no folder to build on, and newPath_ stays
// empty.
void QzXRotateRenameImage::accept() {
    newPath_.clear();
    const QString name = name_->text();
    if (!QzIsPlainName(name) || !QzIsValidFileName(name)) {
        RefuseName(QzFormatPercentOne(QzBrowserText(kIdsRenameInvalidName), name));
        return;
    }
    if (!oldPath_.isEmpty()) {
        const QString target = QzRenamedPath(oldPath_, name);
        if (fileId_(target) && !MayReplace(target, true)) return;
        newPath_ = target;
    }
    QDialog::accept();
}
