/*
 * Runs the open dialog and keeps one document file, held_, for the current selection. A selection
 * replaces held_ and starts a timer; the timer repaints the pane, and a paint that finds no
 * picture starts the worker. The worker's result returns to the UI thread in a queued call, which
 * checks that its file is still held before repainting. DropHeldFile joins the worker before the
 * held file or its serial changes, and Finish passes the file to the caller.
 */
#include "framework/dialogs/QzXOpenDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QTimer>
#include <memory>

#include "core/image/QzXImage.h"
#include "framework/app/QzXApplication.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/dialogs/QzFileDialogFilters.h"
#include "framework/dialogs/QzPreviewPane.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "resources/QzStringIds.h"

namespace {

// Starts at 1, so that 0 can stand for no held file.
uint64_t g_nextSerial = 1;

QString PathOf(const QzXDocumentFile* file) {
    QzString name;
    file->GetFileName(&name);
    return QString::fromUtf8(name.GetText());
}

bool IsPictureKind(uint32_t kind) { return (kind & kQzKindFamilyMask) == kQzKindPictures; }

}  // namespace

QzXOpenDialog::QzXOpenDialog() = default;

QzXOpenDialog::~QzXOpenDialog() {
    // Comes first: the worker has to end while this class's OnThumbnailDone and the pane still
    // exist.
    DropHeldFile();
    delete dialog_.data();
}

QzXDocumentFile* QzXOpenDialog::Run(uint32_t mask) {
    QzXApplication* app = QzXApplication::Get();
    if (!Prepare(mask, app ? app->GetMainWnd() : nullptr)) return nullptr;
    return Finish(dialog_->exec());
}

bool QzXOpenDialog::Prepare(uint32_t mask, QWidget* owner) {
    DropHeldFile();
    delete dialog_.data();
    mask_ = mask;
    QzXApplication* app = QzXApplication::Get();
    const QzFileDialogFilters filters = QzFileDialogFilters::ForOpening(mask);
    if (filters.names.isEmpty()) return false;

    auto* dialog = new QFileDialog(owner, QzXApplication::LoadText(kIdsFileDialogTitle));
    dialog_ = dialog;
    // Our own dialog, not the desktop's: the preview lives inside it.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(filters.names);
    dialog->selectNameFilter(filters.names.value(filters.selected));
    if (app && !app->GetCurrentFolder().isEmpty()) dialog->setDirectory(app->GetCurrentFolder());

    pane_ = new QzPreviewPane(dialog);
    pane_->SetNothingDrawn([this] { OnNothingDrawn(); });
    // The pane gets a new column to the right of the existing ones and spans all rows.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        grid->addWidget(pane_, 0, grid->columnCount(), grid->rowCount(), 1);
    timer_ = new QTimer(dialog);
    timer_->setSingleShot(true);
    // Repainting is what sets a preview going: the paint calls OnNothingDrawn when the file has no
    // picture.
    QObject::connect(timer_, &QTimer::timeout, pane_, [this] { pane_->update(); });
    QObject::connect(dialog, &QFileDialog::currentChanged,
                     [this](const QString& path) { OnSelectionChanged(path); });
    return true;
}

QzXDocumentFile* QzXOpenDialog::Finish(int result) {
    // dialog_ is a QPointer, so it is null when an owner has already deleted the dialog.
    if (!dialog_) return nullptr;
    const QString path = dialog_->selectedFiles().value(0);
    if (result == QDialog::Accepted && !path.isEmpty()) {
        // The accepted name wins over the last selection: a name typed after
        // clicking another file is the file the user asked for.
        if (!held_ || QFileInfo(PathOf(held_)) != QFileInfo(path)) {
            DropHeldFile();
            held_ = MakeDocumentFile(path);
        }
        if (!held_) {
            QzMessageBoxRequest request;
            request.owner = dialog_;
            request.text = QStringLiteral("Unknown file type or invalid file format");
            request.icon = QMessageBox::Warning;
            QzMessageBox(request);
        } else if (QzXApplication* app = QzXApplication::Get()) {
            app->SetCurrentFolder(path);
        }
    } else {
        DropHeldFile();
    }
    // The worker may still be decoding for a file that is about to leave. A result already queued
    // is ignored later, because held_ is null by then.
    Stop();
    QzXDocumentFile* answer = held_;
    // The caller owns the file now; clearing held_ keeps DropHeldFile from deleting it.
    held_ = nullptr;
    pane_->SetFile(nullptr);
    return answer;
}

QzXDocumentFile* QzXOpenDialog::MakeDocumentFile(const QString& path) const {
    QzXApplication* app = QzXApplication::Get();
    if (!app || !app->GetFileManagerList() || path.isEmpty() || QFileInfo(path).isDir())
        return nullptr;
    // Kept in a variable, since constData points into it.
    const QByteArray bytes = path.toUtf8();
    QzXDiskFile file(bytes.constData());
    return app->GetFileManagerList()->OpenDocumentFile(&file, mask_, 1, 1);
}

void QzXOpenDialog::DropHeldFile() {
    // The worker reads its own copy, but its result belongs to this file:
    // it is stopped before the file goes.
    Stop();
    if (pane_) pane_->SetFile(nullptr);
    delete held_;
    held_ = nullptr;
    heldSerial_ = 0;
    previewTried_ = false;
}

void QzXOpenDialog::OnSelectionChanged(const QString& path) {
    DropHeldFile();
    selectedPath_ = path;
    held_ = MakeDocumentFile(path);
    heldSerial_ = held_ ? g_nextSerial++ : 0;
    pane_->SetFile(held_);
    // A negative previewDelay_ means unset: a double-click time of 400 ms then gives 800 ms.
    // Starting a running timer restarts it, so quick moves through the list leave just the last
    // selection's timeout.
    const int delay = previewDelay_ >= 0 ? previewDelay_ : 2 * QApplication::doubleClickInterval();
    timer_->start(delay);
}

void QzXOpenDialog::OnNothingDrawn() {
    // previewTried_ breaks a loop: the finished worker causes a repaint, and if that again drew
    // nothing, the same file would be decoded over and over.
    if (!held_ || previewTried_ || !IsPictureKind(held_->GetKind())) return;
    previewTried_ = true;
    Start(held_);
}

void QzXOpenDialog::OnThumbnailDone(QzXDocumentFile* file, QzXImage* preview) {
    // Worker thread: the preview crosses to the UI thread in a queued call
    // and is adopted there only when its file is still the one held.
    std::unique_ptr<QzXImage> owned(preview);
    QzPreviewPane* pane = pane_;
    if (!pane) return;
    // Read on the worker without a lock: the UI thread changes pane_ and heldSerial_ only after
    // DropHeldFile has joined this thread.
    const uint64_t serial = heldSerial_;
    // Boxed so that a call that never runs (the pane went first) frees it.
    auto box = std::make_shared<std::unique_ptr<QzXImage>>(std::move(owned));
    QMetaObject::invokeMethod(
        pane,
        [this, file, serial, box] {
            // The pointer alone is not enough, as a new file may be allocated at the address of a
            // deleted one; the serial tells them apart.
            if (held_ != file || heldSerial_ != serial) return;
            if (*box) held_->SetImage(box->release());
            // Repaints without delay, also when no preview was made.
            timer_->start(0);
        },
        Qt::QueuedConnection);
}
