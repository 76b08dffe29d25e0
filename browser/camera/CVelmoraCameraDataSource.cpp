/*
 * Lets camera pictures be dragged out as files that are downloaded only when the drop target asks
 * for them. The file source works out in advance the path of each picture and sound below a
 * temporary folder; the mime data calls its RenderFiles on the first request for the file list and
 * keeps the resulting list for later requests. MakeCameraDrag fills the source from a document's
 * selection, MakeCameraTreeDrag from the catalogs of the camera's folders, and RunCameraDrag
 * carries out either drag. Source and mime data have to outlive the drag call, because the request
 * may come after the drop.
 */
#include "browser/camera/CVelmoraCameraDataSource.h"

#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QDrag>
#include <QFile>
#include <memory>

#include "browser/QzBrowserText.h"
#include "browser/camera/VelmoraCameraContactSheetDocument.h"
#include "browser/camera/VelmoraCameraDownload.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "camera/QzXVelmoraCamera.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzXProgress.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

using CameraDocument = VelmoraCameraContactSheetDocument;

// A name of the system's own making in folder, for a camera name that
// cannot become a path.
QString MadeUpName(const QString& folder, const char* pattern) {
    // The pattern must end in six X characters, which mkstemp replaces in place. The file it
    // creates is removed again, since only the name is wanted, and folder is cut off the front of
    // the result.
    QByteArray path = QFile::encodeName(folder) + pattern;
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return QString();
    ::close(fd);
    ::unlink(path.constData());
    return QFile::decodeName(path).mid(folder.size());
}

}  // namespace

CDelayedCameraFileDropSource::CDelayedCameraFileDropSource(std::vector<int32_t> keys,
                                                           const QString& location,
                                                           const QString& temporaryFolder,
                                                           bool withSound)
    : temporaryFolder_(temporaryFolder), withSound_(withSound) {
    AddFolder(keys, location);
}

void CDelayedCameraFileDropSource::AddFolder(const std::vector<int32_t>& keys,
                                             const QString& location) {
    // The camera separates folder levels with backslashes, and a lone backslash means its root,
    // which adds no level. "DCIM\100" below "/tmp" gives the base "/tmp/DCIM/100/".
    const QString cameraFolder = location == QLatin1String("\\") ? QString() : location;
    QString base = temporaryFolder_;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    // Each level of the camera folder becomes a folder below the temporary
    // one, as a plain name only.
    for (const QString& level : cameraFolder.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        QString name = CameraDocument::IsPlainName(level) ? level : QString();
        if (name.isEmpty()) {
            QByteArray made = QFile::encodeName(base) + "DIRXXXXXX";
            // If no folder can be made, the remaining levels are dropped and the pictures go into
            // the folder reached so far.
            if (!::mkdtemp(made.data())) break;
            name = QFile::decodeName(made).mid(base.size());
        }
        // The result is not looked at: the folder may exist already, from an earlier drag or from
        // the mkdtemp call above.
        QDir().mkdir(base + name);
        base += name + QLatin1Char('/');
    }
    QzXVelmoraCamera* camera =
        CameraDocument::GetServices().camera ? CameraDocument::GetServices().camera() : nullptr;
    for (int32_t key : keys) {
        QzString cameraName;
        QString name;
        if (QzCS_ImageFileName(key, &cameraName) == 0) {
            name = QString::fromUtf8(cameraName.GetText());
            // A camera that does not support names gets a prefix and an extension put around what
            // the catalog answers.
            if (camera && camera->NamesUnsupported())
                name = QzBrowserText(kIdsCameraNamePrefix) + name + QStringLiteral(".JPG");
        }
        if (!CameraDocument::IsPlainName(name)) {
            name = MadeUpName(base, "PICXXXXXX");
            if (name.isEmpty()) continue;
            name += QStringLiteral(".JPG");
        }
        Entry entry{key, cameraFolder, base + name, QString()};
        // The picture goes into the list directly before its sound, in the order of entries_,
        // because FinishFileList takes a partial result from the front of this list.
        listed_.append(entry.picture);
        QzXDocumentFile* document = QzCS_ImageDocFile(key);
        if (withSound_ && document && document->HasSound()) {
            entry.sound = VelmoraCameraDownload::SoundPathFor(entry.picture);
            listed_.append(entry.sound);
        }
        entries_.push_back(entry);
    }
}

int CDelayedCameraFileDropSource::RenderFiles(QzProgress* progress, int* written) {
    *written = 0;
    if (entries_.empty()) return kRendered;
    // The folder is checked before the first download, so an unwritable one costs a single message
    // and no camera traffic. Without a target folder the check is left out.
    if (!targetFolder_.isEmpty() && !VelmoraCameraDownload::IsWritableFolder(targetFolder_)) {
        QzShowMessage(QzBrowserText(kIdsCameraFolderNotWritable));
        return kWriteFailed;
    }
    if (progress) {
        // The range counts pictures, whereas written counts files, sounds included.
        progress->SetRange(0, static_cast<int>(entries_.size()));
        progress->SetStep(1);
    }
    VelmoraCameraDownload run(progress);
    // The files are the drag's own: an earlier drag's copy is replaced.
    run.SetAskOnDuplicates(false);
    int result = kRendered;
    for (const Entry& entry : entries_) {
        if (!run.DownloadInto(entry.key, entry.cameraFolder, entry.picture)) {
            result = QFile::exists(entry.picture) ? kWriteFailed : 2;
            break;
        }
        // Counted before the cancel check below, so a picture that was finished when the user
        // cancelled still belongs to the drop.
        ++*written;
        if (!entry.sound.isEmpty() && QFile::exists(entry.sound)) ++*written;
        if (progress) {
            progress->Step(1);
            if (progress->IsCancelled()) {
                result = kCancelled;
                break;
            }
        }
    }
    return result;
}

// Cuts the list by the count from RenderFiles. If two pictures have sounds and the user cancels
// after the first pair is written, written is 2 and the list holds that picture and its sound.
QStringList CDelayedCameraFileDropSource::FinishFileList(int result, int written) const {
    if (result == kRendered) return listed_;
    // The drop goes on with the files written so far.
    return listed_.mid(0, written);
}

CVelmoraCameraDataSource::CVelmoraCameraDataSource(
    std::shared_ptr<CDelayedCameraFileDropSource> source)
    : QzDragOutData(kIdsCameraDragMarker), source_(std::move(source)) {}

QStringList CVelmoraCameraDataSource::formats() const {
    QStringList types = QzDragOutData::formats();
    // The file list stands first for targets that take the earliest format they understand.
    types.prepend(QString::fromLatin1(kQzUriListType));
    return types;
}

bool CVelmoraCameraDataSource::hasFormat(const QString& type) const {
    return type == QLatin1String(kQzUriListType) || QzDragOutData::hasFormat(type);
}

QVariant CVelmoraCameraDataSource::retrieveData(const QString& type, QMetaType metaType) const {
    // Only these types start the download; any other request is answered by the base class without
    // touching the camera. For the two besides the file list the base class still gives the
    // answer, after the download.
    if (type != QLatin1String(kQzUriListType) && type != QLatin1String("text/plain") &&
        type != QLatin1String("application/x-qt-mime-type-name"))
        return QzDragOutData::retrieveData(type, metaType);
    if (!rendered_ && source_) {
        // Set before the work starts, so a request that arrives while the progress is showing does
        // not begin a second download. A failed run is not repeated either.
        rendered_ = true;
        // Holds a progress made here until the run and any error report are over; one supplied
        // through progress_ is used as it is and not owned.
        std::unique_ptr<QzXProgress> own;
        QzProgress* progress = progress_;
        if (!progress) {
            own = std::make_unique<QzXProgress>(QzXUIContext::GetDefault());
            progress = own.get();
        }
        int written = 0;
        result_ = source_->RenderFiles(progress, &written);
        // An incomplete run is reported here only if the camera is no longer connected.
        if (result_ != CDelayedCameraFileDropSource::kRendered &&
            !CameraDocument::CameraObjectConnected() &&
            CameraDocument::GetServices().reportCameraError)
            CameraDocument::GetServices().reportCameraError(result_);
        uriList_ = QzUriList(source_->FinishFileList(result_, written));
    }
    if (type == QLatin1String(kQzUriListType)) return uriList_;
    return QzDragOutData::retrieveData(type, metaType);
}

bool MakeCameraDrag(QzXContactSheetDocument* document, const QString& location, bool withSound,
                    VelmoraCameraDrag* drag) {
    if (!CameraDocument::CameraObjectConnected()) {
        QzShowMessage(QzBrowserText(kIdsCameraConnectionLost));
        return false;
    }
    if (!document || document->GetSelectionCount() == 0) return false;
    const CameraDocument::Services& services = CameraDocument::GetServices();
    const QString temporary =
        services.temporaryFolder ? services.temporaryFolder() : QDir::tempPath();
    drag->source = std::make_unique<CDelayedCameraFileDropSource>(document->GetSelection(),
                                                                  location, temporary, withSound);
    // The source is shared: the mime data keeps it alive after the drag structure is gone.
    drag->data = std::make_unique<CVelmoraCameraDataSource>(drag->source);
    return true;
}

void RunCameraDrag(QWidget* view, QzXContactSheetDocument* document, VelmoraCameraDrag& drag) {
    // The document's catalog sleeps while exec() runs and is woken once it returns. A drag from
    // the tree has no document and passes null.
    if (document) document->SleepCatalog();
    auto* qdrag = new QDrag(view);
    // The QDrag takes over the mime data, so drag.data is empty afterwards and the structure
    // serves for one drag only.
    qdrag->setMimeData(drag.data.release());
    // Not deleted here: on X the target asks for the file list only after
    // the drop, and the window system keeps the drag object until then.
    qdrag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    if (document) document->WakeUpCatalog();
}

CDelayedCameraFileDropSource::~CDelayedCameraFileDropSource() {
    // The catalogs stay held until the last owner of the source goes, because the keys in its
    // entries come from them and are needed by a late download.
    for (int catalog : heldCatalogs_) QzCS_DoneWithCatalog(catalog);
}

bool MakeCameraTreeDrag(const QString& location, VelmoraCameraTreeDrag* drag) {
    const CameraDocument::Services& services = CameraDocument::GetServices();
    QzXVelmoraCamera* camera = services.camera ? services.camera() : nullptr;
    if (!camera) return false;
    std::vector<std::string> folders;
    if (camera->HasFolders()) {
        if (!location.isEmpty()) folders.push_back(location.toLocal8Bit().toStdString());
        camera->ListFolders(folders);
    }
    // With no folder to name, one empty entry makes the loop below run once, and its pictures go
    // straight into the temporary folder.
    if (folders.empty()) folders.emplace_back();
    const QString temporary =
        services.temporaryFolder ? services.temporaryFolder() : QDir::tempPath();
    // The tree lists no sound files: its drag names what the camera holds
    // as pictures.
    drag->source = std::make_unique<CDelayedCameraFileDropSource>(temporary, false);
    QzString type;
    type.LoadResourceString(kIdsCameraServerType);
    for (const std::string& folder : folders) {
        QzString place(folder.c_str());
        int catalog = -1;
        // Creating the catalog is tried a second time before the folder is passed over; the other
        // folders still go into the drag.
        for (int attempt = 0; attempt < 2 && catalog == -1; ++attempt)
            catalog = QzCS_CreateSpecificCatalogOnLocation(&place, &type, 0);
        if (catalog == -1) continue;
        // Handed over before the count is known, so a catalog without pictures is passed to the
        // source as well.
        drag->source->HoldCatalog(catalog);
        const int count = QzCS_NumberOfImages(catalog);
        const int32_t* keys = QzCS_ImageKeys(catalog);
        if (count > 0 && keys)
            drag->source->AddFolder(std::vector<int32_t>(keys, keys + count),
                                    QString::fromLocal8Bit(folder.c_str()));
    }
    // Without a single picture there is nothing to drag, and drag->data stays unset.
    if (drag->source->ListedPaths().isEmpty()) return false;
    drag->data = std::make_unique<CVelmoraCameraDataSource>(drag->source);
    return true;
}

void RunCameraTreeDrag(QWidget* view, const QString& location) {
    VelmoraCameraTreeDrag drag;
    // The local structure ends with this call, but the source lives on in the mime data that the
    // QDrag owns.
    if (MakeCameraTreeDrag(location, &drag)) RunCameraDrag(view, nullptr, drag);
}
