/*
 * Turns, converts and resizes the selected pictures on disk. For each key a clone of the catalog's
 * document does the reading and writing, a working picture holds the pixels, and the result goes
 * over the original (ReplacePicture), under a new name (SaveAs) or, for Convert, into a chosen
 * folder. Pictures that could not be processed collect in notDone_, which Finish shows once before
 * it refreshes the index or redraws the changed keys. Rotate and Resize hold refreshes off and
 * keep the catalog asleep while they walk their keys, and call Finish only after both holds have
 * ended.
 */
#include "browser/commands/QzPictureRewrite.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "browser/QzBrowserText.h"
#include "browser/QzFolderPicker.h"
#include "browser/QzXDuplicateFileDlg.h"
#include "browser/index/QzCatalogSleep.h"
#include "browser/index/QzMContactSheetView.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "browser/rename/QzXRenameImage.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzX180Image.h"
#include "core/views/QzX90LImage.h"
#include "core/views/QzX90RImage.h"
#include "core/views/QzXTurnedImage.h"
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

// The name comes as UTF-8 bytes and must be decoded as such, or names outside ASCII would no
// longer match their files.
QString PathOf(const QzXDocumentFile* file) {
    QzString path;
    file->GetFileName(&path);
    return QString::fromUtf8(path.GetText());
}

QString NameOf(const QzXDocumentFile* file) { return QFileInfo(PathOf(file)).fileName(); }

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

// Asks whether the changed pictures go under new names: true for Yes.
bool AskSaveAsNew(unsigned id) {
    QMessageBox::StandardButton answer = QMessageBox::No;
    ShowRewriteMessage(id, QString(), QMessageBox::Yes | QMessageBox::No, &answer);
    return answer == QMessageBox::Yes;
}

// A write that did not go through says so; a cancelled one was asked for.
void ReportWriteResult(int result, const QString& path) {
    if (result != 0 && result != QzDoc::kCancelled)
        ShowRewriteMessage(kIdsPictureWriteFailed, path);
}

// Drops the properties that describe the picture as the camera took it: a
// turned or resized picture no longer matches them.
void RemoveCameraProperties(QzXImageDocFile* file, bool keepCameraType) {
    QzXImageFilePropertySet* set = file->GetPropertySet();
    if (!set) return;
    for (uint32_t id : {QzProp::kMakerTemplateTag, QzProp::kMakerNote}) {
        // A half turn keeps width and height, and Rotate keeps this entry for it; a quarter turn
        // swaps the sides and drops it.
        if (keepCameraType && id == QzProp::kMakerTemplateTag) continue;
        while (QzXImageFileProperty* property = set->Find(id)) {
            // Each property leaves the set before it is deleted, and the loop goes on until none
            // with this id is found.
            set->Remove(property);
            delete property;
        }
    }
}

// A copy of the catalog's document to read and write through: it has its
// own file object and header, which nothing else touches.
std::unique_ptr<QzXImageDocFile> OwnCopyOf(const QzXImageDocFile* file) {
    // Callers must test the result: a missing clone ends here as an empty pointer.
    return std::unique_ptr<QzXImageDocFile>(dynamic_cast<QzXImageDocFile*>(file->Clone()));
}

// Plain and Exif JPEG files can be turned without coding them anew; a
// template picture stores coded pixel values and only fits the camera's
// screen the way it is.
bool TurnsLosslessly(const QzXImageDocFile* file) {
    // The class alone does not decide: a document of a JPEG class with another kind is coded anew.
    return dynamic_cast<const QzXJPEGImageDocFile*>(file) &&
           (file->GetKind() == QzDoc::kKindJpeg || file->GetKind() == QzDoc::kKindExifJpeg);
}

struct ConvertKind {
    uint32_t kind;
    QzXDocumentFile* (*create)();
    // Holds its own dot, as ConvertPictureFile puts it straight after the title.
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
    // Sets true and not an earlier value, so a hold inside another one would let refreshes in too
    // early.
    ~RefreshHold() { document_->SetRefreshAllowed(true); }
    RefreshHold(const RefreshHold&) = delete;
    RefreshHold& operator=(const RefreshHold&) = delete;

private:
    QzXContactSheetDocument* document_;
};

// The view that shows a picture turned: what the view shows turned one way,
// the picture under it holds turned the other.
std::unique_ptr<QzXTurnedImage> TurningView(QzJpegTurn turn) {
    // For kLeft the file is read into a view that turns right, which leaves the picture beneath
    // turned left. A half turn is its own opposite and leaves the switch for the last line.
    switch (turn) {
    case QzJpegTurn::kLeft:
        return std::make_unique<QzX90RImage>();
    case QzJpegTurn::kRight:
        return std::make_unique<QzX90LImage>();
    case QzJpegTurn::kHalf:
        break;
    }
    return std::make_unique<QzX180Image>();
}

// The side of another picture resized in the proportion the user chose for
// the first one, within what the resize filter takes.
int16_t ScaledSide(int side, double scale) {
    // A side of 1001 at scale 0.5 gives 500.5, which lround takes to 501. The limits are applied
    // to the long value, before it is narrowed to int16_t.
    const long scaled = std::lround(side * scale);
    return static_cast<int16_t>(
        std::clamp<long>(scaled, QzXFilterResize::kMinSide, QzXFilterResize::kMaxSide));
}

}  // namespace

QzPictureRewrite::QzPictureRewrite(QzXContactSheetDocument* document, DialogRunner runDialog,
                                   SettingReader readSetting)
    : document_(document), runDialog_(std::move(runDialog)), readSetting_(std::move(readSetting)) {}

// A higher level means a smaller file and a lower quality. Anything but 0 and 1, a negative
// setting included, gives 75.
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
    // Documents of other formats have no such quality and pass through untouched.
    if (auto* jpeg = dynamic_cast<QzXJPEGImageDocFile*>(file))
        jpeg->SetQuality(JpegQualityFor(compression));
}

int QzPictureRewrite::Compression() const {
    // Without a setting reader the level is 0, which JpegQualityFor turns into quality 95.
    return readSetting_ ? readSetting_("JPEG Compression", 0) : 0;
}

// Goes by index position, so the pictures are handled in the order shown and not in the order they
// were picked.
std::vector<int32_t> QzPictureRewrite::SelectedInOrder() const {
    std::vector<int32_t> keys;
    for (int position = 0; position < document_->GetCount(); ++position) {
        const int32_t key = document_->GetKeyAt(position);
        if (document_->IsSelected(key)) keys.push_back(key);
    }
    return keys;
}

// Null means that the key is to be passed over, not that it failed: the loops go on without adding
// it to notDone_.
QzXImageDocFile* QzPictureRewrite::PictureOf(int32_t key) {
    QzXDocumentFile* file = QzCS_ImageDocFile(key);
    if (!file || file->GetKind() == QzDoc::kKindQuickTime || file->IsMovie()) return nullptr;
    return dynamic_cast<QzXImageDocFile*>(file);
}

// Tries the way that loses least first: the file's own coded blocks moved, then new coding with
// the file's own tables, then new coding at the quality of the setting. turn is null when there
// are no blocks to move.
int QzPictureRewrite::WritePicture(QzXImageDocFile* writer, QzXImage* picture,
                                   QzJpegLosslessTurn* turn, Turn how) {
    QzXProgress writing(QzXUIContext::GetDefault());
    auto* jpeg = dynamic_cast<QzXJPEGImageDocFile*>(writer);
    if (jpeg && turn && TurnsLosslessly(writer)) {
        if (turn->Turn(how) == QzJpegLosslessTurn::kTurned)
            return jpeg->WriteCodedImage(picture, turn->Coded(), &writing);
        // The edge blocks cannot move whole: the picture is coded anew, with
        // the tables it was coded with, so it keeps its quality.
        QzJpegQuantTables tables;
        // tables is handed over by address and lives only in this block, so the write takes place
        // inside it. When the tables cannot be had, the quality of the setting below applies.
        if (turn->QuantTables(&tables)) {
            jpeg->SetQuantTables(&tables);
            return writer->WriteImage(picture, &writing);
        }
    }
    ApplyJpegQuality(writer, Compression());
    return writer->WriteImage(picture, &writing);
}

// writer is a clone still attached to the original's file, so the write goes over the original.
// The catalog's document and the server learn of the new picture only after that write went
// through; a failed or cancelled one leaves both describing the old picture.
bool QzPictureRewrite::ReplacePicture(int32_t key, QzXImageDocFile* catalogFile,
                                      QzXImageDocFile* writer, QzXImage* picture,
                                      QzJpegLosslessTurn* turn, Turn how) {
    const QString path = PathOf(catalogFile);
    // The document must describe the new picture before it is written, since a quarter turn or a
    // resize changes the sides.
    writer->TakeImageInfo(picture);
    // The embedded thumbnail shows the picture as it is written.
    writer->MakeThumbnail(picture);
    const int result = WritePicture(writer, picture, turn, how);
    ReportWriteResult(result, path);
    if (result != 0) return false;
    // The catalog's thread is asleep: its document is ours to change.
    catalogFile->TakeImageInfo(picture);
    // The path is the same as before; the call tells the server that the contents behind the key
    // have changed.
    QzString changed(path.toUtf8().constData());
    QzCS_ImageChanged(key, &changed);
    return true;
}

bool QzPictureRewrite::SaveAs(int32_t key, QzXImageDocFile* file, QzXImage* picture,
                              const QString& title, QzJpegLosslessTurn* turn, Turn how) {
    // A further clone is made because its file is exchanged below, while the document passed in
    // stays on the original's file.
    std::unique_ptr<QzXImageDocFile> clone = OwnCopyOf(file);
    if (!clone) return false;
    QzXRotateRenameImage dialog(key, QApplication::activeWindow());
    dialog.setWindowTitle(title);
    // A cancelled dialog or an empty path leaves nothing written. Rotate and Resize do not look at
    // the answer and go on to the next picture.
    if (runDialog_(&dialog) != QDialog::Accepted) return false;
    const QString newPath = dialog.GetNewPath();
    if (newPath.isEmpty()) return false;
    // The clone starts out on the original's file. It lets go of it and takes the new path before
    // anything is written, so the original keeps its bytes.
    clone->ReleaseFile();
    const QzXDiskFile target(newPath.toUtf8().constData());
    clone->AttachFile(&target);
    clone->TakeImageInfo(picture);
    clone->MakeThumbnail(picture);
    const int result = WritePicture(clone.get(), picture, turn, how);
    ReportWriteResult(result, newPath);
    // Only a finished write counts: the flag makes Finish reload the folder, which is needed only
    // when it holds a new file.
    if (result == 0) savedNew_ = true;
    return true;
}

void QzPictureRewrite::RedrawKeys(const std::vector<int32_t>& keys) {
    // View mode 4 is the table, and any other mode redraws in the thumbnail view. Without a view
    // there is nothing to redraw.
    QzMContactSheetView* view =
        document_->GetViewMode() == 4 ? document_->GetTableView() : document_->GetThumbnailView();
    if (!view) return;
    for (int32_t key : keys) view->RedrawKey(key);
}

void QzPictureRewrite::Finish(const std::vector<int32_t>& changed) {
    if (!notDone_.isEmpty()) ShowRewriteMessage(kIdsPicturesNotRead, notDone_.join('\n'));
    // Emptied after the message, so the next command on this object does not name the same
    // pictures again.
    notDone_.clear();
    if (savedNew_) {
        // The new files lie in the folder the index shows.
        savedNew_ = false;
        // The refresh takes the place of redrawing single keys, so changed is not used on this
        // path.
        document_->Refresh();
        return;
    }
    RedrawKeys(changed);
}

void QzPictureRewrite::Rotate(Turn turn) {
    // Declared outside the block, since Finish needs it after the holds inside have ended.
    std::vector<int32_t> changed;
    {
        // Taken before the question is asked: a message box pumps events, and a refresh meanwhile
        // could change the keys read below.
        RefreshHold hold(document_);
        const bool asNew = AskSaveAsNew(kIdsRotateSaveAsNew);
        const std::vector<int32_t> keys = SelectedInOrder();
        if (keys.empty()) return;
        const bool quarter = turn != Turn::kHalf;
        QzCatalogSleep asleep(document_);

        QzXProgress progress(QzXUIContext::GetDefault());
        progress.SetRange(0, int(keys.size()));
        for (size_t index = 0; index < keys.size(); ++index) {
            progress.SetPos(int(index));
            const int32_t key = keys[index];
            QzXImageDocFile* file = PictureOf(key);
            if (!file) continue;
            QString text = QzBrowserText(kIdsRotateProgress);
            text.replace(QStringLiteral("%1"), NameOf(file));
            progress.SetText(text.toUtf8().constData());

            std::unique_ptr<QzXImageDocFile> source = OwnCopyOf(file);
            auto picture = std::make_unique<QzXTmmImage>();
            std::unique_ptr<QzXTurnedImage> view = TurningView(turn);
            // The view must show the sides of the file, so for a quarter turn the picture beneath
            // has them swapped: a 640 x 480 file is read into a 480 x 640 picture. Without a clone
            // both sides are 0, and the test that follows ends before Create is called.
            const int width = !source ? 0 : quarter ? source->GetHeight() : source->GetWidth();
            const int height = !source ? 0 : quarter ? source->GetWidth() : source->GetHeight();
            if (!source ||
                picture->Create(source->GetPixelMode(), width, height, source->GetPalette()) != 0 ||
                view->Attach(picture.get()) != 0) {
                notDone_ << NameOf(file);
                continue;
            }
            {
                // The file is read through a view of the working picture.
                std::unique_ptr<QzProgress> nested = progress.MakeChild();
                nested->SetRange(0, 2);
                if (source->ReadImage(view.get(), nested.get()) != 0) {
                    // A read broken off by the user's cancel is not listed among the pictures that
                    // failed.
                    if (progress.IsCancelled()) break;
                    notDone_ << NameOf(file);
                    continue;
                }
                nested->Step(1);
            }
            // The view has done its work once the file is read: picture now holds the turned
            // pixels and is used directly from here on.
            view.reset();
            // A JPEG's own blocks, to turn without coding them anew.
            QzJpegLosslessTurn lossless;
            // The blocks are loaded before anything is written, as the write may go over the file
            // they come from. Null sends WritePicture to the coding at the setting's quality.
            QzJpegLosslessTurn* blocks =
                TurnsLosslessly(source.get()) && lossless.Load(source->GetFile()) ? &lossless
                                                                                  : nullptr;
            RemoveCameraProperties(source.get(), !quarter);
            if (asNew) {
                SaveAs(key, source.get(), picture.get(), QStringLiteral("Save Turned Picture As"),
                       blocks, turn);
            } else if (ReplacePicture(key, file, source.get(), picture.get(), blocks, turn)) {
                changed.push_back(key);
            }
            // A cancel ends the loop after the current picture. Those already replaced stay
            // replaced and are still redrawn by Finish.
            if (progress.IsCancelled()) break;
        }
    }
    // Called after the block, when refreshes are allowed again, because Finish may refresh the
    // document.
    Finish(changed);
}

void QzPictureRewrite::Convert() {
    char buffer[kQzFolderPickerBufferSize] = {};
    const QByteArray start = document_->GetTitleText().GetText();
    // The path must be shorter than the buffer, so that at least one of the zeros set above stays
    // behind it as the end mark. A longer path is not copied, and the picker then gets an empty
    // start folder.
    if (size_t(start.size()) < sizeof buffer) std::copy(start.begin(), start.end(), buffer);
    QzString chosen;
    int kindIndex = 0;
    if (!BrowseForFolderWithKind(buffer, 2, &chosen, &kindIndex)) return;
    const std::vector<int32_t> keys = SelectedInOrder();
    QzCatalogSleep asleep(document_);

    // Two pictures with one title would write the same target: refuse the
    // whole run before anything is written.
    std::set<QString> titles;
    for (int32_t key : keys) {
        QzXDocumentFile* file = QzCS_ImageDocFile(key);
        if (!file) continue;
        // Only the part after the last dot is cut, so "a.b.jpg" gives "A.B". Upper case makes
        // "a.jpg" and "A.tif" one title, as their targets would be the same file where case is
        // ignored.
        const QString title = QFileInfo(PathOf(file)).completeBaseName().toUpper();
        if (!titles.insert(title).second) {
            ShowRewriteMessage(kIdsConvertSameTitle);
            return;
        }
    }
    // The index comes from the picker and is tested before it reaches the table.
    if (kindIndex < 0 || kindIndex >= int(std::size(kConvertKinds))) return;
    const ConvertKind& kind = kConvertKinds[kindIndex];
    // One target document serves the whole run: ConvertPictureFile attaches a file to it for each
    // picture and releases it after the write.
    std::unique_ptr<QzXImageDocFile> target(dynamic_cast<QzXImageDocFile*>(kind.create()));
    if (!target) return;
    // ConvertPictureFile looks up the table entry, and with it the extension, by this kind.
    target->SetKind(kind.kind);

    QString folder = QString::fromUtf8(chosen.GetText());
    {
        BusyCursor busy;
        // Both live outside the loop and are passed by address, so an overwrite-all or a stop
        // given for one picture holds for the rest. The folder is passed by value, so another
        // folder holds for one picture only.
        bool ask = true, stop = false;
        // Converting many large pictures takes a while: show how far it got
        // and let the user stop between pictures.
        QzXProgress progress(QzXUIContext::GetDefault());
        progress.SetRange(0, int(keys.size()));
        for (size_t index = 0; index < keys.size() && !stop; ++index) {
            progress.SetPos(int(index));
            if (progress.IsCancelled()) break;
            const int32_t key = keys[index];
            QzXImageDocFile* file = PictureOf(key);
            if (!file) continue;
            // A picture that already has the chosen kind is named in a message and left alone. The
            // normal cursor is back while the box is open.
            if (file->GetKind() == kind.kind) {
                QzString name;
                QzCS_ImageFileName(key, &name);
                QzSetCursor(0);
                ShowRewriteMessage(kIdsConvertSameKind, QString::fromUtf8(name.GetText()));
                QzSetCursor(1);
                continue;
            }
            std::unique_ptr<QzXImageDocFile> source = OwnCopyOf(file);
            if (!source || !ConvertPictureFile(source.get(), target.get(), folder, &ask, &stop))
                notDone_ << NameOf(file);
        }
    }
    Finish({});
}

int QzPictureRewrite::AskDuplicate(const QString& path, QString* otherFolder) {
    const QzPathName target(path.toUtf8().constData());
    // The answer is read from the dialog itself and not from what runDialog_ returns. otherFolder
    // is written only for the answer that names one.
    QzXDuplicateFileDlg dialog(&target, QApplication::activeWindow());
    runDialog_(&dialog);
    if (dialog.Result() == QzXDuplicateFileDlg::kOtherFolder)
        *otherFolder = QString::fromUtf8(dialog.GetOtherFolder().GetText());
    // A dialog closed without an answer skips the picture, as Escape does.
    return dialog.Result() ? dialog.Result() : QzXDuplicateFileDlg::kSkip;
}

// False means that the picture could not be read or prepared, and Convert then lists it. A skip, a
// stop or a failed write, which has shown its own message, returns true, so that it is not listed
// as well.
bool QzPictureRewrite::ConvertPictureFile(QzXImageDocFile* source, QzXImageDocFile* target,
                                          QString folder, bool* ask, bool* stop) {
    const ConvertKind* kind = nullptr;
    for (const ConvertKind& entry : kConvertKinds)
        if (entry.kind == target->GetKind()) kind = &entry;
    if (!kind) return true;
    const QString title = QFileInfo(PathOf(source)).completeBaseName();
    // Takes folder by reference, so a call after the user chose another folder gives a path there.
    // Folder "/pics", title "a.b" and ".tif" give "/pics/a.b.tif".
    auto targetPath = [&] {
        QString base = folder;
        if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
        return base + title + QLatin1String(kind->extension);
    };
    QString path = targetPath();
    // The question comes again when the other folder has a file of that name too. Once *ask is
    // false, an existing file is replaced without asking.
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
        // A stop also skips this picture; the flag then ends the loop in Convert.
        if (answer == QzXDuplicateFileDlg::kStop) *stop = true;
        if (answer == QzXDuplicateFileDlg::kSkip || answer == QzXDuplicateFileDlg::kStop)
            return true;
        // An empty folder changes nothing, so the same path is asked about once more.
        if (answer == QzXDuplicateFileDlg::kOtherFolder && !other.isEmpty()) {
            folder = other;
            path = targetPath();
        }
    }
    auto picture = std::make_unique<QzXTmmImage>();
    if (picture->Create(source->GetPixelMode(), source->GetWidth(), source->GetHeight(),
                        source->GetPalette()) != 0 ||
        source->ReadImage(picture.get(), nullptr) != 0)
        return false;
    int mode = source->GetPixelMode();
    // The call is given the address of mode and may change it. The view then presents the picture
    // in the mode found there, which is the one the target writes.
    target->CanStoreMode(mode, &mode);
    QzXModeChangedImage view;
    if (view.Attach(picture.get(), mode, source->GetPalette(), 2) != 0) return false;
    // A target that is the source itself is written through a temporary file
    // and renamed over it, so the source is whole until the new one is.
    const QzXDiskFile file(path.toUtf8().constData());
    target->AttachFile(&file);
    target->TakeImageInfo(&view);
    // The target gets a copy, so the two documents do not share one set. As the target is reused,
    // null is passed on purpose: it clears what the picture before left there.
    target->SetPropertySet(source->GetPropertySet()
                               ? new QzXImageFilePropertySet(*source->GetPropertySet())
                               : nullptr);
    target->MakeThumbnail(&view);
    ApplyJpegQuality(target, Compression());
    ReportWriteResult(target->WriteImage(&view, nullptr), path);
    // Lets go of this picture's file before the target is used for the next one.
    target->ReleaseFile();
    return true;
}

void QzPictureRewrite::Resize() {
    std::vector<int32_t> changed;
    {
        const std::vector<int32_t> keys = SelectedInOrder();
        if (keys.empty()) return;
        RefreshHold hold(document_);
        const bool asNew = AskSaveAsNew(kIdsResizeSaveAsNew);
        QzCatalogSleep asleep(document_);
        // One filter for the run: its dialog is shown for the first picture
        // only.
        QzXFilterResize filter;
        // Turns true only when a picture was resized. If the first one cannot be read or its
        // filter fails, the next picture brings up the dialog instead.
        bool sizeChosen = false;
        double scaleX = 1.0, scaleY = 1.0;

        QzXProgress progress(QzXUIContext::GetDefault());
        progress.SetRange(0, int(keys.size()));
        for (size_t index = 0; index < keys.size(); ++index) {
            progress.SetPos(int(index));
            const int32_t key = keys[index];
            QzXImageDocFile* file = PictureOf(key);
            if (!file) continue;
            QString text = QzBrowserText(kIdsResizeProgress);
            text.replace(QStringLiteral("%1"), NameOf(file));
            progress.SetText(text.toUtf8().constData());

            std::unique_ptr<QzXImageDocFile> source = OwnCopyOf(file);
            auto picture = std::make_unique<QzXTmmImage>();
            if (!source ||
                picture->Create(source->GetPixelMode(), source->GetWidth(), source->GetHeight(),
                                nullptr) != 0 ||
                source->ReadImage(picture.get(), nullptr) != 0) {
                notDone_ << NameOf(file);
                continue;
            }
            // Execute works from picture into resized, so the two must be separate images.
            std::unique_ptr<QzXImage> resized(picture->Clone());
            if (!resized) {
                notDone_ << NameOf(file);
                continue;
            }
            filter.SetSource(picture.get(), nullptr);
            filter.SetTarget(resized.get(), nullptr);
            if (sizeChosen) {
                filter.SetSize(ScaledSide(picture->GetWidth(), scaleX),
                               ScaledSide(picture->GetHeight(), scaleY));
                // From here on the size comes from the stored proportion, and the filter runs
                // without asking.
                filter.SetDialogEnabled(0);
            }
            const int status = filter.Execute();
            if (!sizeChosen) {
                // A cancelled dialog ends the command: nothing was written.
                if (status == kQzCancelled) break;
                if (status == 0) {
                    sizeChosen = true;
                    // The division is done in double, as whole numbers would give 0 for any
                    // reduction. A first picture taken from 1000 x 800 to 500 x 200 gives 0.5 and
                    // 0.25, so one of 640 x 480 becomes 320 x 120, sides within the filter's
                    // limits provided.
                    scaleX = double(filter.GetWidth()) / picture->GetWidth();
                    scaleY = double(filter.GetHeight()) / picture->GetHeight();
                }
            }
            if (status != 0) {
                notDone_ << NameOf(file);
                continue;
            }
            // Resized pixels cannot reuse the file's coded blocks, so both calls pass no lossless
            // turn. kHalf only fills the parameter, and a JPEG is coded at the quality of the
            // setting.
            if (asNew) {
                SaveAs(key, source.get(), resized.get(), QStringLiteral("Save Resized Picture As"),
                       nullptr, Turn::kHalf);
            } else if (ReplacePicture(key, file, source.get(), resized.get(), nullptr,
                                      Turn::kHalf)) {
                changed.push_back(key);
            }
            if (progress.IsCancelled()) break;
        }
    }
    // As in Rotate, the holds end with the block above, before Finish may refresh the document.
    Finish(changed);
}
