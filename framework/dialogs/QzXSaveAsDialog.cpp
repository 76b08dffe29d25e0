/*
 * Runs the save dialog and keeps in held_ an empty document file of the chosen type. Prepare fills
 * in name, folder and type from the document, then calls OnTypeChange once for the first type;
 * later filter changes come through the same method, which replaces held_ and adapts the typed
 * name. Finish attaches the chosen path to held_ and hands it to the caller, or deletes it. kinds_
 * and extensions_ follow the order of the dialog's name filters, so one index serves all of them.
 */
#include "framework/dialogs/QzXSaveAsDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include "framework/app/QzXApplication.h"
#include "framework/dialogs/QzFileDialogFilters.h"
#include "framework/documents/QzXDocument.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/files/QzXFile.h"
#include "resources/QzStringIds.h"

namespace {

// The name field of the toolkit's own file dialog.
QLineEdit* NameField(QFileDialog* dialog) {
    return dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
}

}  // namespace

QzXSaveAsDialog::QzXSaveAsDialog(uint32_t mask, int options) : mask_(mask), options_(options) {}

QzXSaveAsDialog::~QzXSaveAsDialog() {
    delete held_;
    delete dialog_.data();
}

QzXDocumentFile* QzXSaveAsDialog::Run(QzXDocument* document) {
    QzXApplication* app = QzXApplication::Get();
    if (!Prepare(document, app ? app->GetMainWnd() : nullptr)) return nullptr;
    const int result = dialog_->exec();
    QzXDocumentFile* answer = Finish(result);
    if (app && app->GetMainWnd()) app->GetMainWnd()->update();
    return answer;
}

bool QzXSaveAsDialog::Prepare(QzXDocument* document, QWidget* owner) {
    delete held_;
    held_ = nullptr;
    delete dialog_.data();
    QzXApplication* app = QzXApplication::Get();
    QString folder = app ? app->GetCurrentFolder() : QString();
    QString name;
    // Stays 0 for a document without a file on disk, and ForSaving then picks the first type
    // unless a kind 0 is listed.
    uint32_t currentKind = 0;
    if (document) {
        QzXDocumentFile* file = document->GetDocFile();
        // A document with a file offers that file's name and folder; one with no document file
        // offers its title in the current folder.
        if (file && file->GetFile()) {
            QzString path;
            file->GetFileName(&path);
            const QFileInfo info(QString::fromUtf8(path.GetText()));
            name = info.fileName();
            folder = info.absolutePath();
            currentKind = file->GetKind();
        } else if (!file) {
            name = document->GetTitle();
        }
    }
    const QzFileDialogFilters filters =
        QzFileDialogFilters::ForSaving(mask_ ? mask_ : kQzKindFamilyMask, currentKind);
    if (filters.names.isEmpty()) return false;
    kinds_ = filters.kinds;
    extensions_ = filters.extensions;

    auto* dialog = new QFileDialog(owner, QzXApplication::LoadText(kIdsFileDialogTitle));
    dialog_ = dialog;
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(filters.names);
    dialog->selectNameFilter(filters.names.value(filters.selected));
    if (!folder.isEmpty()) dialog->setDirectory(folder);
    if (!name.isEmpty()) SetTypedName(name);
    QObject::connect(dialog, &QFileDialog::filterSelected, [this](const QString& filter) {
        // The signal carries the filter's text, so its position is looked up; an unknown text
        // gives -1 and changes nothing.
        const int index = int(dialog_->nameFilters().indexOf(filter));
        if (index >= 0) OnTypeChange(index);
    });
    // Marks the coming call as the first, so the name set above keeps its extension. Prepare may
    // run again, so it is reset here.
    index_ = -1;
    OnTypeChange(filters.selected);
    // Called last, when the dialog, the name and the first type are in place.
    OnInitDialog();
    return true;
}

void QzXSaveAsDialog::OnTypeChange(int index) {
    if (index < 0 || index >= kinds_.size()) return;
    const uint32_t kind = kinds_[index];
    // Qt wants the suffix without its dot, ".jpg" as "jpg", and adds it to a name typed without
    // one.
    if (dialog_) dialog_->setDefaultSuffix(extensions_[index].mid(1));
    // A held file of this kind is kept, and the typed name with it.
    if (held_ && held_->GetKind() == kind) {
        index_ = index;
        return;
    }
    QzXApplication* app = QzXApplication::Get();
    QzXFileManagerList* registry = app ? app->GetFileManagerList() : nullptr;
    QzXDocumentFile* made = registry ? registry->CreateForKind(nullptr, kind) : nullptr;
    if (made) {
        // Deleted only once its replacement exists, so held_ is not emptied when CreateForKind
        // answers null.
        delete held_;
        held_ = made;
        // The first type is the one the document already has: its name
        // keeps the extension it has.
        const QString typed = GetTypedName();
        // "scan.bmp" becomes "scan.png" when the type changes from ".bmp" to ".png"; an empty
        // field stays empty.
        if (index_ >= 0 && !typed.isEmpty())
            SetTypedName(
                QzFileDialogFilters::ChangeExtension(typed, extensions_[index], extensions_));
    }
    index_ = index;
}

QString QzXSaveAsDialog::GetTypedName() const {
    // Without the field the name reads as empty, and OnTypeChange then leaves it alone.
    if (QLineEdit* field = NameField(dialog_)) return field->text();
    return QString();
}

void QzXSaveAsDialog::SetTypedName(const QString& name) {
    if (QLineEdit* field = NameField(dialog_))
        field->setText(name);
    else if (dialog_)
        dialog_->selectFile(name);
}

QzXDocumentFile* QzXSaveAsDialog::Finish(int result) {
    const QString path = dialog_ ? dialog_->selectedFiles().value(0) : QString();
    QzXDocumentFile* answer = nullptr;
    if (result == QDialog::Accepted && held_ && !path.isEmpty()) {
        const QByteArray bytes = path.toUtf8();
        QzXDiskFile file(bytes.constData());
        held_->AttachFile(&file);
        // A null GetFile means the path was not attached: nothing is answered and the current
        // folder stays.
        if (held_->GetFile()) {
            answer = held_;
            // Cleared so that the delete below does not destroy the answer. After a cancel or a
            // failed attach held_ is still set, and the delete frees it.
            held_ = nullptr;
            if (QzXApplication* app = QzXApplication::Get()) app->SetCurrentFolder(path);
        }
    }
    delete held_;
    held_ = nullptr;
    return answer;
}
