#include "browser/commands/QzPictureRewrite.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <memory>
#include <set>

#include "browser/QzBrowserText.h"
#include "browser/QzFolderPicker.h"
#include "browser/QzXDuplicateFileDlg.h"
#include "browser/index/QzMContactSheetView.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "browser/rename/QzXRenameImage.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzX180Image.h"
#include "core/views/QzX90LImage.h"
#include "core/views/QzX90RImage.h"
#include "editing/filters/geometry/QzXGeometryFilters.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzXProgress.h"
#include "framework/drawing/QzCursor.h"
#include "imagefiles/bmp/QzXBMPImageDocFile.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXExifJPEGImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "imagefiles/tiff/QzXExifTiffImageDocFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

QString PathOf(const QzXDocumentFile* file) {
    QzString path;
    file->GetFileName(&path);
    return QString::fromUtf8(path.GetText());
}

void ShowRewriteMessage(unsigned id, const QString& name = QString(),
                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                        QMessageBox::StandardButton* answer = nullptr) {
    QzMessageBoxRequest request;
    request.owner = QApplication::activeWindow();
    request.text = QzBrowserText(id);
    if (!name.isEmpty()) request.text.replace(QStringLiteral("%1"), name);
    request.buttons = buttons;
    request.icon = buttons == QMessageBox::Ok ? QMessageBox::Warning : QMessageBox::Question;
    const QMessageBox::StandardButton pressed = QzMessageBox(request);
    if (answer) *answer = pressed;
}

// Drops the properties that describe the picture as the camera took it: a
// turned or resized picture no longer matches them.
void RemoveCameraProperties(QzXImageDocFile* file, bool keepCameraType) {
    QzXImageFilePropertySet* set = file->GetPropertySet();
    if (!set) return;
    for (uint32_t id : {QzProp::kMakerTemplateTag, QzProp::kMakerNote}) {
        if (keepCameraType && id == QzProp::kMakerTemplateTag) continue;
        while (QzXImageFileProperty* property = set->Find(id)) {
            set->Remove(property);
            delete property;
        }
    }
}

struct ConvertKind {
    uint32_t kind;
    QzXDocumentFile* (*create)();
    const char* extension;
};

// The convert picker's list, in its order (QzConvertKind).
constexpr ConvertKind kConvertKinds[] = {
    {QzDoc::kKindJpeg, &QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile, ".jpg"},
    {QzDoc::kKindTiff, &QzXTiffImageDocFile::CreateQzXTiffImageDocFile, ".tif"},
    {QzDoc::kKindBmp, &QzXBMPImageDocFile::CreateQzXBMPImageDocFile, ".bmp"},
    {QzDoc::kKindExifJpeg, &QzXExifJPEGImageDocFile::CreateQzXExifJPEGImageDocFile, ".jpg"},
    {QzDoc::kKindExifTiff, &QzXExifTiffImageDocFile::CreateQzXExifTiffImageDocFile, ".tif"},
};

// Sets the busy cursor for a scope; the normal one comes back however the
// scope ends.
class BusyCursor
{
public:
    BusyCursor() { QzSetCursor(1); }
    ~BusyCursor() { QzSetCursor(0); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Holds the index's refresh off while pictures are rewritten: the progress
// dialog pumps events, and a refresh in between would drop the keys the
// command is walking.
class RefreshHold
{
public:
    explicit RefreshHold(QzXContactSheetDocument* document) : document_(document) {
        document_->SetRefreshAllowed(false);
    }
    ~RefreshHold() { document_->SetRefreshAllowed(true); }
    RefreshHold(const RefreshHold&) = delete;
    RefreshHold& operator=(const RefreshHold&) = delete;

private:
    QzXContactSheetDocument* document_;
};

}  // namespace

QzPictureRewrite::QzPictureRewrite(QzXContactSheetDocument* document, DialogRunner runDialog,
                                   SettingReader readSetting)
    : document_(document), runDialog_(std::move(runDialog)), readSetting_(std::move(readSetting)) {}

int QzPictureRewrite::JpegQualityFor(int compression) {
    switch (compression) {
    case 0:
        return 95;
    case 1:
        return 85;
    default:
        return 75;
    }
}

void QzPictureRewrite::ApplyJpegQuality(QzXImageDocFile* file, int compression) {
    if (auto* jpeg = dynamic_cast<QzXJPEGImageDocFile*>(file))
        jpeg->SetQuality(JpegQualityFor(compression));
}

int QzPictureRewrite::Compression() const {
    return readSetting_ ? readSetting_("JPEG Compression", 0) : 0;
}

std::vector<int32_t> QzPictureRewrite::SelectedInOrder() const {
    std::vector<int32_t> keys;
    for (int position = 0; position < document_->GetCount(); ++position) {
        const int32_t key = document_->GetKeyAt(position);
        if (document_->IsSelected(key)) keys.push_back(key);
    }
    return keys;
}

QzXImageDocFile* QzPictureRewrite::PictureOf(int32_t key) {
    QzXDocumentFile* file = QzCS_ImageDocFile(key);
    if (!file || file->GetKind() == QzDoc::kKindQuickTime || file->IsMovie()) return nullptr;
    return dynamic_cast<QzXImageDocFile*>(file);
}

void QzPictureRewrite::Rotate(Turn turn) {
    RefreshHold hold(document_);
    QMessageBox::StandardButton answer = QMessageBox::No;
    ShowRewriteMessage(kIdsRotateSaveAsNew, QString(), QMessageBox::Yes | QMessageBox::No, &answer);
    const bool asNew = answer == QMessageBox::Yes;
    const std::vector<int32_t> keys = SelectedInOrder();
    if (keys.empty()) return;
    const bool quarter = turn != Turn::kHalf;

    QzXProgress progress(QzXUIContext::GetDefault());
    progress.SetRange(0, int(keys.size()));
    for (size_t index = 0; index < keys.size(); ++index) {
        progress.SetPos(int(index));
        const int32_t key = keys[index];
        QzXImageDocFile* file = PictureOf(key);
        if (!file) continue;
        const QString path = PathOf(file);
        QString text = QzBrowserText(kIdsRotateProgress);
        text.replace(QStringLiteral("%1"), QFileInfo(path).fileName());
        progress.SetText(text.toUtf8().constData());

        auto picture = std::make_unique<QzXTmmImage>();
        const int width = quarter ? file->GetHeight() : file->GetWidth();
        const int height = quarter ? file->GetWidth() : file->GetHeight();
        if (picture->Create(file->GetPixelMode(), width, height, file->GetPalette()) != 0) continue;
        // The file is read through a view of the working picture: what the
        // view shows turned one way, the picture holds turned the other.
        std::unique_ptr<QzXImage> view;
        if (turn == Turn::kLeft)
            view = std::make_unique<QzX90RImage>();
        else if (turn == Turn::kRight)
            view = std::make_unique<QzX90LImage>();
        else
            view = std::make_unique<QzX180Image>();
        int status = 0;
        if (auto* turned = dynamic_cast<QzXTurnedImage*>(view.get()))
            status = turned->Attach(picture.get());
        if (status != 0) continue;
        {
            std::unique_ptr<QzProgress> nested = progress.MakeChild();
            nested->SetRange(0, 2);
            status = file->ReadImage(view.get(), nested.get());
            if (status != 0) {
                if (progress.IsCancelled()) break;
                continue;
            }
            nested->Step(1);
        }
        view.reset();
        if (asNew) {
            SaveRotatedAs(key, file, picture.get(), QString());
        } else {
            std::unique_ptr<QzXImageDocFile> clone(static_cast<QzXImageDocFile*>(file->Clone()));
            if (!clone) continue;
            clone->TakeImageInfo(picture.get());
            clone->MakeThumbnail(picture.get());
            RemoveCameraProperties(clone.get(), !quarter);
            ApplyJpegQuality(clone.get(), Compression());
            QzXProgress writing(QzXUIContext::GetDefault());
            const int result = clone->WriteImage(picture.get(), &writing);
            if (result == 0) {
                file->TakeImageInfo(picture.get());
                QzString changed(path.toUtf8().constData());
                QzCS_ImageChanged(key, &changed);
            } else if (result == 7) {
                ShowRewriteMessage(kIdsPictureWriteFailed, path);
            }
        }
        if (progress.IsCancelled()) break;
    }
}

bool QzPictureRewrite::SaveRotatedAs(int32_t key, QzXImageDocFile* file, QzXImage* picture,
                                     const QString& name) {
    std::unique_ptr<QzXImageDocFile> clone(static_cast<QzXImageDocFile*>(file->Clone()));
    if (!clone) return false;
    QString newPath = name;
    if (newPath.isEmpty()) {
        QzXRotateRenameImage dialog(key, QApplication::activeWindow());
        if (runDialog_(&dialog) != QDialog::Accepted) return false;
        newPath = dialog.GetNewPath();
        if (newPath.isEmpty()) return false;
    }
    clone->ReleaseFile();
    const QzXDiskFile target(newPath.toUtf8().constData());
    clone->AttachFile(&target);
    clone->TakeImageInfo(picture);
    clone->MakeThumbnail(picture);
    RemoveCameraProperties(clone.get(), false);
    ApplyJpegQuality(clone.get(), Compression());
    QzXProgress writing(QzXUIContext::GetDefault());
    if (clone->WriteImage(picture, &writing) == 7)
        ShowRewriteMessage(kIdsPictureWriteFailed, newPath);
    return true;
}

void QzPictureRewrite::Convert() {
    char buffer[kQzFolderPickerBufferSize] = {};
    const QByteArray start = document_->GetTitleText().GetText();
    if (size_t(start.size()) < sizeof buffer) std::copy(start.begin(), start.end(), buffer);
    QzString chosen;
    int kindIndex = 0;
    if (!BrowseForFolderWithKind(buffer, 2, &chosen, &kindIndex)) return;
    const std::vector<int32_t> keys = SelectedInOrder();

    // Two pictures with one title would write the same target: refuse the
    // whole run before anything is written.
    std::set<QString> titles;
    for (int32_t key : keys) {
        QzXDocumentFile* file = QzCS_ImageDocFile(key);
        if (!file) continue;
        const QString title = QFileInfo(PathOf(file)).completeBaseName().toUpper();
        if (!titles.insert(title).second) {
            ShowRewriteMessage(kIdsConvertSameTitle);
            return;
        }
    }
    if (kindIndex < 0 || kindIndex >= int(std::size(kConvertKinds))) return;
    const ConvertKind& kind = kConvertKinds[kindIndex];
    std::unique_ptr<QzXImageDocFile> target(dynamic_cast<QzXImageDocFile*>(kind.create()));
    if (!target) return;
    target->SetKind(kind.kind);

    QString folder = QString::fromUtf8(chosen.GetText());
    BusyCursor busy;
    bool ask = true, stop = false;
    // Converting many large pictures takes a while: show how far it got and
    // let the user stop between pictures.
    QzXProgress progress(QzXUIContext::GetDefault());
    progress.SetRange(0, int(keys.size()));
    for (size_t index = 0; index < keys.size() && !stop; ++index) {
        progress.SetPos(int(index));
        if (progress.IsCancelled()) break;
        const int32_t key = keys[index];
        QzXImageDocFile* source = PictureOf(key);
        if (!source) continue;
        if (source->GetKind() == kind.kind) {
            QzString name;
            QzCS_ImageFileName(key, &name);
            QzSetCursor(0);
            ShowRewriteMessage(kIdsConvertSameKind, QString::fromUtf8(name.GetText()));
            QzSetCursor(1);
            continue;
        }
        ConvertPictureFile(source, target.get(), folder, &ask, &stop);
    }
}

int QzPictureRewrite::AskDuplicate(const QString& path, QString* otherFolder) {
    const QzPathName target(path.toUtf8().constData());
    QzXDuplicateFileDlg dialog(&target, QApplication::activeWindow());
    runDialog_(&dialog);
    if (dialog.Result() == QzXDuplicateFileDlg::kOtherFolder)
        *otherFolder = QString::fromUtf8(dialog.GetOtherFolder().GetText());
    // A dialog closed without an answer skips the picture, as Escape does.
    return dialog.Result() ? dialog.Result() : QzXDuplicateFileDlg::kSkip;
}

void QzPictureRewrite::ConvertPictureFile(QzXImageDocFile* source, QzXImageDocFile* target,
                                          QString folder, bool* ask, bool* stop) {
    const ConvertKind* kind = nullptr;
    for (const ConvertKind& entry : kConvertKinds)
        if (entry.kind == target->GetKind()) kind = &entry;
    if (!kind) return;
    const QString title = QFileInfo(PathOf(source)).completeBaseName();
    auto targetPath = [&] {
        QString base = folder;
        if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
        return base + title + QLatin1String(kind->extension);
    };
    QString path = targetPath();
    while (QFileInfo::exists(path) && *ask) {
        QzSetCursor(0);
        QString other;
        const int answer = AskDuplicate(path, &other);
        QzSetCursor(1);
        if (answer == QzXDuplicateFileDlg::kOverwrite) break;
        if (answer == QzXDuplicateFileDlg::kOverwriteAll) {
            *ask = false;
            break;
        }
        if (answer == QzXDuplicateFileDlg::kStop) *stop = true;
        if (answer == QzXDuplicateFileDlg::kSkip || answer == QzXDuplicateFileDlg::kStop) return;
        if (answer == QzXDuplicateFileDlg::kOtherFolder && !other.isEmpty()) {
            folder = other;
            path = targetPath();
        }
    }
    // A target that is the source itself is written through a temporary file
    // and renamed over it, so the source is whole until the new one is.
    const QzXDiskFile file(path.toUtf8().constData());
    target->AttachFile(&file);
    auto picture = std::make_unique<QzXTmmImage>();
    if (picture->Create(source->GetPixelMode(), source->GetWidth(), source->GetHeight(),
                        source->GetPalette()) != 0 ||
        source->ReadImage(picture.get(), nullptr) != 0)
        return;
    int mode = source->GetPixelMode();
    target->CanStoreMode(mode, &mode);
    QzXModeChangedImage view;
    if (view.Attach(picture.get(), mode, source->GetPalette(), 2) != 0) return;
    target->TakeImageInfo(&view);
    target->SetPropertySet(source->GetPropertySet()
                               ? new QzXImageFilePropertySet(*source->GetPropertySet())
                               : nullptr);
    target->MakeThumbnail(&view);
    ApplyJpegQuality(target, Compression());
    if (target->WriteImage(&view, nullptr) == 7) ShowRewriteMessage(kIdsPictureWriteFailed, path);
    target->ReleaseFile();
}

void QzPictureRewrite::Resize() {
    bool written = false;
    for (int32_t key : SelectedInOrder()) {
        QzXImageDocFile* file = PictureOf(key);
        if (!file) continue;
        auto picture = std::make_unique<QzXTmmImage>();
        if (picture->Create(file->GetPixelMode(), file->GetWidth(), file->GetHeight(), nullptr) !=
                0 ||
            file->ReadImage(picture.get(), nullptr) != 0)
            continue;
        std::unique_ptr<QzXImage> resized(picture->Clone());
        if (!resized) continue;
        QzXFilterResize filter;
        filter.SetSource(picture.get(), nullptr);
        filter.SetTarget(resized.get(), nullptr);
        if (filter.Execute() != 0) continue;
        std::unique_ptr<QzXImageDocFile> clone(static_cast<QzXImageDocFile*>(file->Clone()));
        if (!clone) continue;
        clone->TakeImageInfo(resized.get());
        // The embedded thumbnail shows the picture as it is written.
        clone->MakeThumbnail(resized.get());
        ApplyJpegQuality(clone.get(), Compression());
        if (clone->WriteImage(resized.get(), nullptr) == 0) {
            file->TakeImageInfo(resized.get());
            const QString path = PathOf(file);
            QzString changed(path.toUtf8().constData());
            QzCS_ImageChanged(key, &changed);
            written = true;
        }
    }
    if (!written) return;
    for (int32_t key : SelectedInOrder()) {
        if (QzMContactSheetView* view = document_->GetViewMode() == 4
                                            ? document_->GetTableView()
                                            : document_->GetThumbnailView())
            view->RedrawKey(key);
    }
}
