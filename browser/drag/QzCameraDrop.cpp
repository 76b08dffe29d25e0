/*
 * Recognises camera drags by their marker and carries out their drop on a folder. While a drag
 * hovers, NamedPaths, Adjust and Ways answer from the marker and the listed paths. On the drop,
 * Run first settles a target name for each listed file, then sets the drag's folder, then asks for
 * the URLs, which starts the download, and finally copies file by file. The list of targets runs
 * parallel to the list of source paths, and that pairing ties a downloaded file to its new name.
 */
#include "browser/drag/QzCameraDrop.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <map>

#include "browser/QzBrowserText.h"
#include "browser/camera/CVelmoraCameraDataSource.h"
#include "browser/camera/VelmoraCameraContactSheetDocument.h"
#include "browser/drag/QzDragOutData.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/shell/QzFileOperations.h"
#include "platform/shell/QzShellSystem.h"
#include "resources/QzStringIds.h"

namespace {

using CameraDocument = VelmoraCameraContactSheetDocument;

QzShellSystem* g_cameraDropSystem = nullptr;

// Avoids a doubled slash at the root: "/" and "a.jpg" give "/a.jpg", "/pics" and "a.jpg" give
// "/pics/a.jpg".
QString InFolder(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The text of name from its last dot, empty when it has none.
QString ExtensionOf(const QString& name) {
    // Only the last dot counts: "a.b.jpg" gives ".jpg" here and "a.b" in TitleOf, so the two parts
    // joined give the name back.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// name without its extension.
QString TitleOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// Asking a camera drag for its URLs makes it download, so code that only looks at a drag goes
// through NamedPaths instead.
QStringList LocalPathsOf(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

QString WithPath(unsigned id, const QString& path) {
    QString text = QzBrowserText(id);
    const qsizetype at = text.indexOf(QStringLiteral("%1"));
    if (at >= 0) text.replace(at, 2, path);
    return text;
}

}  // namespace

CVelmoraCameraDataSource* QzCameraDrop::OwnDrag(const QMimeData* data) {
    if (!QzDragOutData::IsOwnDrag(data, kIdsCameraDragMarker)) return nullptr;
    auto* camera = dynamic_cast<const CVelmoraCameraDataSource*>(data);
    // A camera drag without a source counts as none. The const is dropped because Run takes the
    // data as a non-const object.
    return camera && camera->GetSource() ? const_cast<CVelmoraCameraDataSource*>(camera) : nullptr;
}

bool QzCameraDrop::HasMarker(const QMimeData* data) {
    return data && data->hasFormat(QzDragMarkerType(kIdsCameraDragMarker));
}

QStringList QzCameraDrop::NamedPaths(const QMimeData* data) {
    if (CVelmoraCameraDataSource* own = OwnDrag(data)) return own->GetSource()->ListedPaths();
    return LocalPathsOf(data);
}

Qt::DropAction QzCameraDrop::Adjust(const QMimeData* data, Qt::DropAction action,
                                    Qt::DropActions offered) {
    if (action == Qt::IgnoreAction) return action;
    // An own drag becomes a copy even when a link was asked for; foreign data with the marker is
    // changed only when a move was asked for. If the source offers no copy, say only move and
    // link, the drop is ignored.
    if (OwnDrag(data) || (action == Qt::MoveAction && HasMarker(data)))
        return (offered & Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction;
    return action;
}

Qt::DropActions QzCameraDrop::Ways(const QMimeData* data, Qt::DropActions offered) {
    return HasMarker(data) ? offered & ~Qt::DropActions(Qt::MoveAction) : offered;
}

// Each file adds exactly one entry to targets, in the same position; the sound file rule below and
// the lookup in Run depend on it. After false the list is incomplete and must not be used.
bool QzCameraDrop::TargetNames(const QStringList& files, const QString& folder, bool numbered,
                               QStringList* targets) {
    targets->clear();
    std::map<QString, int> counters;  // upper-case extension -> files named so far
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = QFileInfo(files[i]).fileName();
        const QString extension = ExtensionOf(name);
        // The names given out so far are not on disk yet, so the search for a free one has to be
        // told how many came before. For a.jpg, b.JPG and c.tif the values are 0, 1 and 0.
        const int earlier = counters[extension.toUpper()]++;
        if (!numbered) {
            targets->append(InFolder(folder, name));
            continue;
        }
        // A sound file follows its picture and keeps the picture's number.
        if (i > 0 && extension.compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0 &&
            TitleOf(QFileInfo(files[i - 1]).fileName())
                    .compare(TitleOf(name), Qt::CaseInsensitive) == 0) {
            // The entry before this one is the picture's full target path: if a.jpg became
            // /pics/n7.jpg, a.wav becomes /pics/n7.wav.
            targets->append(TitleOf(targets->at(i - 1)) + extension);
            continue;
        }
        QString numberedName;
        const int found =
            CameraDocument::FindNextFreeFileName(folder, earlier, &numberedName, extension);
        if (found == CameraDocument::kNumbersUsedUp) return false;
        if (found != CameraDocument::kNameFound) {
            // Without the name strings nothing can be numbered: the files
            // from here on keep their own names.
            numbered = false;
            targets->append(InFolder(folder, name));
            continue;
        }
        targets->append(InFolder(folder, numberedName));
    }
    return true;
}

QzCameraDrop::Outcome QzCameraDrop::Run(CVelmoraCameraDataSource* data, const QString& folder,
                                        QzShellPrompter* prompter, QWidget* owner) {
    Outcome outcome;
    CDelayedCameraFileDropSource* source = data ? data->GetSource() : nullptr;
    if (!source) return outcome;
    // Taken before the download, because targets and the lookup below are matched to this order.
    const QStringList listed = source->ListedPaths();
    QString into = folder;
    QStringList targets;
    // The names come first: a drop whose numbers run out fetches nothing.
    while (!TargetNames(listed, into, CameraDocument::UsesNumberedNames(), &targets)) {
        QzMessageBoxRequest ask;
        ask.owner = owner;
        ask.title = QzGetMessageCaption();
        ask.text = QzBrowserText(kIdsCameraNumbersUsedUp).replace(QStringLiteral("%s"), into);
        ask.icon = QMessageBox::Question;
        ask.buttons = QMessageBox::Ok | QMessageBox::Cancel;
        if (QzMessageBox(ask) != QMessageBox::Ok) return outcome;
        const auto& choose = CameraDocument::GetServices().chooseDestinationFolder;
        QString chosen = into;
        // No chooser, a cancelled one or an empty choice refuses the drop, with taken still false.
        // A new folder goes through the loop again, as its numbers may be used up too.
        if (!choose || !choose(&chosen) || chosen.isEmpty()) return outcome;
        into = chosen;
    }
    outcome.taken = true;
    source->SetTargetFolder(into);
    // Asking for the list makes the drag download its pictures.
    const QStringList files = LocalPathsOf(data);

    QzShellSystem* system = g_cameraDropSystem ? g_cameraDropSystem : QzShellSystem::Default();
    QzFileOperations operations(prompter, system);
    for (const QString& file : files) {
        // The downloaded list may lack entries, so a file's index in it says nothing about its
        // target; the name is found through its position in listed. Files that were not listed are
        // left alone.
        const qsizetype at = listed.indexOf(file);
        if (at < 0) continue;
        // After a cancel the loop goes on only to record the remaining files as kept.
        if (outcome.cancelled) {
            outcome.kept << file;
            continue;
        }
        const auto result = operations.Copy(QFile::encodeName(file).toStdString(),
                                            QFile::encodeName(targets[at]).toStdString(), false);
        if (result == QzFileOperations::kOk) {
            ++outcome.copied;
            // The downloaded file was ours alone, and its copy is complete.
            system->Unlink(QFile::encodeName(file).constData());
            continue;
        }
        // The file at which the user cancelled is kept as well; any other failure keeps just that
        // file and goes on to the next.
        if (result == QzFileOperations::kCancelled) outcome.cancelled = true;
        outcome.kept << file;
    }
    if (!outcome.kept.isEmpty()) {
        QzMessageBoxRequest told;
        told.owner = owner;
        told.title = QzGetMessageCaption();
        // The downloads share one temporary folder, so the first kept file is enough to name it.
        told.text = WithPath(kIdsCameraDropKept, QFileInfo(outcome.kept.first()).path());
        told.icon = QMessageBox::Warning;
        QzMessageBox(told);
    }
    return outcome;
}

void QzCameraDrop::SetShellSystem(QzShellSystem* system) { g_cameraDropSystem = system; }
