/*
 * Ties a document to the document file it is read from and saved into. Opening takes over the
 * pending document file and then calls LoadDocument; saving goes through SaveToFile, directly for
 * a named document and after the Save As dialog for an untitled one. untitledNumber_ steers this:
 * 0 means the document has a file name of its own, anything else sends Save to Save As and keeps
 * the path empty.
 */
#include "framework/documents/QzXDocument.h"

#include <QFileInfo>
#include <memory>

#include "framework/app/QzXApplication.h"
#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/files/QzXFile.h"
#include "platform/ui/QzCmdUI.h"
#include "resources/QzCommandIds.h"
#include "resources/QzStringIds.h"

namespace {

QString DiskPathOf(const QzXDocumentFile* file) {
    if (!file) return QString();
    QzString name;
    file->GetFileName(&name);
    return QString::fromUtf8(name.GetText());
}

}  // namespace

QzXDocument::QzXDocument() = default;

QzXDocument::~QzXDocument() { delete docFile_; }

void QzXDocument::AddSaveCommands() {
    AddCommand(kIdFileSave, [this] { OnFileSave(); });
    // An untitled document can be saved even when unmodified, since it has no file of its own yet.
    AddUpdateCommandUI(kIdFileSave, [this](QzCmdUI* cmdUI) {
        cmdUI->Enable(IsModified() || untitledNumber_ != 0);
    });
    AddCommand(kIdFileSaveAs, [this] { OnFileSaveAs(); });
}

int QzXDocument::CloseDocument() {
    OnCloseDocument();
    return 1;
}

int QzXDocument::SaveToFile(QzXDocumentFile*) { return 0; }

void QzXDocument::SetPathName(const QString&, bool addToRecent) {
    // Callers set untitledNumber_ first: while it is not 0, the document file's path is not used
    // even when there is one.
    const QString diskPath = untitledNumber_ == 0 ? DiskPathOf(docFile_) : QString();
    if (!diskPath.isEmpty()) {
        QzDocument::SetPathName(diskPath, addToRecent);
        SetTitle(QFileInfo(diskPath).fileName());
    } else {
        // No disk path to keep: the document stays known by its title.
        QzDocument::SetPathName(QString(), false);
        SetTitle(GetTitle());
    }
}

bool QzXDocument::OnNewDocument() {
    if (!QzDocument::OnNewDocument()) return false;
    if (!InitNewDocument()) return false;
    const QString base = GetUntitledBaseName();
    QString title = QStringLiteral(" ");
    if (!base.isEmpty()) {
        untitledNumber_ = NextUntitledNumber();
        // A base of "Picture" and number 3 give "Picture3".
        title = base + QString::number(untitledNumber_);
    }
    // The title has to be in place before SetPathName, which for an untitled document sets
    // GetTitle() again.
    SetTitle(title);
    SetPathName(QString(), true);
    return true;
}

bool QzXDocument::OnOpenDocument(const QString& path) {
    QzXDocumentFile* pending = QzXDocumentFile::GetOpeningDocumentFile();
    if (!pending) return false;
    const QString filePath = DiskPathOf(pending);
    // The opener named the file by its canonical path or as given; both name
    // the same file, compared exactly.
    auto canonical = [](const QString& p) {
        // canonicalFilePath is empty for a file that does not exist; the path as given is then
        // compared instead.
        const QString c = QFileInfo(p).canonicalFilePath();
        return c.isEmpty() ? p : c;
    };
    // One empty path and one filled path never match; two empty ones do. Until this test has
    // passed, the pending file still belongs to the opener.
    if (path.isEmpty() != filePath.isEmpty() ||
        (!path.isEmpty() && canonical(path) != canonical(filePath)))
        return false;
    QzDocument::OnOpenDocument(path);
    delete docFile_;
    docFile_ = pending;
    // docFile_ owns the file from here, so the pending slot is emptied and no later opening can
    // pick it up too.
    QzXDocumentFile::SetOpeningDocumentFile(nullptr);
    if (!LoadDocument()) return false;
    untitledNumber_ = 0;
    if (filePath.isEmpty()) {
        // Without a path there is nothing to save back to, so the first Save asks for a name.
        untitledNumber_ = 1;
        SetTitle(QString());
    } else {
        SetTitle(filePath);
    }
    return true;
}

bool QzXDocument::SaveModified() {
    if (!IsModified()) return true;
    QzMessageBoxRequest request;
    request.text =
        QzXApplication::LoadText(kIdsAskToSave).replace(QStringLiteral("%1"), GetTitle());
    request.icon = QMessageBox::Question;
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    const QMessageBox::StandardButton answer = QzMessageBox(request);
    if (answer == QMessageBox::No) return true;
    if (answer != QMessageBox::Yes) return false;
    OnFileSave();
    // The flag tells whether the save went through: a cancelled Save As or a failed write leaves
    // it set, and the close is called off.
    return !IsModified();
}

void QzXDocument::OnFileSave() {
    if (untitledNumber_ != 0) {
        OnFileSaveAs();
        return;
    }
    const int code = SaveToFile(docFile_);
    if (code == 0)
        SetModifiedFlag(false);
    else
        ReportSaveError(code, docFile_);
}

void QzXDocument::OnFileSaveAs() {
    std::unique_ptr<QzXSaveAsDialog> dialog(CreateSaveAsDialog());
    if (!dialog) return;
    std::unique_ptr<QzXDocumentFile> file(dialog->Run(this));
    // The dialog is destroyed before the writing starts; file is held separately and outlives it.
    dialog.reset();
    if (!file) return;
    const int code = SaveToFile(file.get());
    if (code != 0) {
        ReportSaveError(code, file.get());
        return;
    }
    // The old document file is given up once the new one has been written, so a failed Save As
    // leaves the document bound as before.
    delete docFile_;
    docFile_ = file.release();
    // Must come before SetPathName, which would otherwise treat the document as untitled and drop
    // the new path.
    untitledNumber_ = 0;
    SetModifiedFlag(false);
    SetPathName(QString(), true);
}

void QzXDocument::ReportSaveError(int code, QzXDocumentFile* file) {
    QString text = QzXApplication::LoadText(kIdsSaveFailed);
    if (code == kSaveErrorFile && file && file->GetFile()) {
        QzString fileError;
        if (file->GetFile()->GetErrorText(&fileError) && fileError.GetLength() > 0)
            text += '\n' + QString::fromUtf8(fileError.GetText());
    } else if (code == kSaveErrorDocument) {
        // The cast gives null for other kinds of document file, and the report then stays at the
        // general text.
        auto* imageFile = dynamic_cast<QzXImageDocFile*>(file);
        if (imageFile && imageFile->GetErrorDetail() == kDetailDiskFull)
            text += '\n' + QzXApplication::LoadText(kIdsDiskFullDetail);
    }
    QzMessageBoxRequest request;
    request.text = text;
    request.icon = QMessageBox::Warning;
    request.buttons = QMessageBox::Ok;
    QzMessageBox(request);
}
