/*
 * Carries out the camera index's commands: downloading, protecting, deleting and opening pictures.
 * Settings, folder choosers, viewers and the camera object are reached through the callbacks in
 * Services, each tested for presence before it is called. MakeDownloadFileName settles what a
 * downloaded picture is called, from the camera's own name or from the next free number in the
 * folder. OpenCameraPictures uses it for temporary copies, with the naming setting switched over
 * meanwhile. Losses of the connection are noticed after camera queries by a shared check whose
 * flags keep one loss from being reported again and again.
 */
#include "browser/camera/VelmoraCameraContactSheetDocument.h"

#include <fnmatch.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>

#include "browser/QzBrowserText.h"
#include "browser/camera/VelmoraCameraDownload.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/QzMContactSheetView.h"
#include "camera/QzXVelmoraCamera.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzXProgress.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzCmdUI.h"
#include "resources/QzStringIds.h"

// What the numbered-name search found, for tracing a folder's numbers when
// a download takes an unexpected name.
Q_LOGGING_CATEGORY(lcCameraNames, "velmora.camera.names", QtWarningMsg)

namespace {

VelmoraCameraContactSheetDocument::Services& CameraServices() {
    static VelmoraCameraContactSheetDocument::Services services;
    return services;
}

QzString& CameraServerType() {
    static QzString type = [] {
        QzString text;
        text.LoadResourceString(kIdsCameraServerType);
        return text;
    }();
    return type;
}

// Each check reports a loss once: set by the check that finds the
// connection lost, cleared by the next one that finds it intact.
int CheckConnectionWithFlag(bool* reported) {
    // Despite the function's name, 0 means the connection is lost and any other answer that it is
    // intact; CheckCameraConnection and CheckTableConnection pass the answer on with that meaning.
    const int intact = QzCS_IsConnectionToDataLost(&CameraServerType());
    if (intact == 0) {
        if (!*reported) {
            if (CameraServices().setCameraConnected) CameraServices().setCameraConnected(0);
            *reported = true;
        }
    } else {
        *reported = false;
    }
    return intact;
}

// One flag for each check, so a loss that the table has reported does not silence the document's
// check, nor the other way round.
bool g_documentLossReported = false;
bool g_tableLossReported = false;

void ShowText(unsigned id) { QzShowMessage(QzBrowserText(id)); }

bool AppCameraConnected() {
    return CameraServices().isCameraConnected && CameraServices().isCameraConnected() != 0;
}

QString WithSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

}  // namespace

void VelmoraCameraContactSheetDocument::SetServices(Services services) {
    CameraServices() = std::move(services);
}

VelmoraCameraContactSheetDocument::Services& VelmoraCameraContactSheetDocument::GetServices() {
    return CameraServices();
}

VelmoraCameraContactSheetDocument::VelmoraCameraContactSheetDocument() {
    SetServerType(CameraServerType());
    using namespace QzIndexCmd;
    AddCommand(kCmdDownload, [this] { OnDownload(); });
    AddUpdateCommandUI(kCmdDownload, [this](QzCmdUI* ui) { OnUpdateDownload(ui); });
    AddCommand(kProtect, [this] { OnProtect(1); });
    AddCommand(kUnprotect, [this] { OnProtect(0); });
    AddUpdateCommandUI(kProtect, [this](QzCmdUI* ui) { OnUpdateProtect(ui, 1); });
    AddUpdateCommandUI(kUnprotect, [this](QzCmdUI* ui) { OnUpdateProtect(ui, 0); });
    AddCommand(kDelete, [this] { OnDelete(); });
    AddCommand(kProperties, [this] { OnProperties(); });
    AddUpdateCommandUI(kProperties, [this](QzCmdUI* ui) { ui->Enable(GetSelectionCount() == 1); });
    AddCommand(kCmdIndexOpen, [this] { OpenSelected(); });
    AddUpdateCommandUI(kCmdIndexOpen, [this](QzCmdUI* ui) { OnUpdateOpen(ui); });
    // The camera index stays while the program runs: its close command does
    // nothing.
    AddCommand(kCmdClose, [] {});
}

VelmoraCameraContactSheetDocument::~VelmoraCameraContactSheetDocument() = default;

// The program's own number store goes first; ReadSetting is the fallback. SetCameraSetting chooses
// by writeNumber in the same way, so readNumber and writeNumber have to be installed together:
// otherwise a value is written to one store and read from the other.
int VelmoraCameraContactSheetDocument::CameraSetting(const char* name, int fallback) {
    return CameraServices().readNumber ? CameraServices().readNumber(name, fallback)
                                       : ReadSetting(name, fallback);
}

void VelmoraCameraContactSheetDocument::SetCameraSetting(const char* name, int value) {
    if (CameraServices().writeNumber)
        CameraServices().writeNumber(name, value);
    else
        WriteSetting(name, value);
}

// Asks the camera object itself, whereas AppCameraConnected asks the program and
// CheckCameraConnection the catalog server. These are separate sources, so one may see a loss
// before another does.
bool VelmoraCameraContactSheetDocument::CameraObjectConnected() {
    QzXVelmoraCamera* camera = CameraServices().camera ? CameraServices().camera() : nullptr;
    return camera && camera->IsConnected();
}

int VelmoraCameraContactSheetDocument::CheckCameraConnection() {
    return CheckConnectionWithFlag(&g_documentLossReported);
}

int VelmoraCameraContactSheetDocument::CheckTableConnection() {
    return CheckConnectionWithFlag(&g_tableLossReported);
}

bool VelmoraCameraContactSheetDocument::OpenLocation(QzString* location, int subFolders) {
    location_ = QString::fromUtf8(location->GetText());
    return QzXContactSheetDocument::OpenLocation(location, subFolders);
}

bool VelmoraCameraContactSheetDocument::IsPlainName(const QString& name) {
    // Keeps a name from the camera from reaching outside the target folder: "A01.JPG" passes,
    // while "../A01.JPG", "a\b", ".." and an empty name do not. Control characters are refused as
    // well.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7F)
            return false;
    return true;
}

bool VelmoraCameraContactSheetDocument::UsesNumberedNames() {
    return CameraSetting("Name Setting", 0) != 0;
}

// Finds the greatest number in use and goes on from there; gaps are not filled, so 1, 2 and 9 give
// 10. Names ending in another extension do not count, so a movie and a picture can carry the same
// number. name is written only on kNameFound.
int VelmoraCameraContactSheetDocument::FindNextFreeFileName(const QString& folder, int offset,
                                                            QString* name,
                                                            const QString& extension) {
    const QString prefix = QzBrowserText(kIdsCameraNamePrefix);
    const QString format = QzBrowserText(kIdsCameraNumberFormat);
    QString pattern = QzBrowserText(kIdsCameraNamePattern);
    if (prefix.isEmpty() || format.isEmpty() || pattern.size() < 3) return kNameStringsMissing;
    if (extension.compare(QLatin1String(".mov"), Qt::CaseInsensitive) == 0)
        pattern = pattern.left(pattern.size() - 3) + QStringLiteral("mov");
    else if (extension.compare(QLatin1String(".tif"), Qt::CaseInsensitive) == 0)
        pattern = pattern.left(pattern.size() - 3) + QStringLiteral("tif");
    qCDebug(lcCameraNames) << "searching" << folder << "for" << pattern;

    // The folder's file system once ignored letter case; so does the match.
    const QByteArray glob = pattern.toUtf8();
    int greatest = 0;
    // Hidden and system files are listed too, since their numbers are taken just the same.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (::fnmatch(glob.constData(), entry.toUtf8().constData(), FNM_CASEFOLD) != 0) continue;
        // The pattern must begin with the prefix for this cut to be right. Eight characters leave
        // room for four digits and a four-character extension: "0042.JPG" loses ".JPG" in any
        // letter case and counts as 42, while "00a2.JPG" keeps a letter and is skipped.
        QString rest = entry.mid(prefix.size());
        if (rest.size() != 8) continue;
        const qsizetype at = rest.indexOf(extension, 0, Qt::CaseInsensitive);
        if (!extension.isEmpty() && at >= 0) rest.remove(at, extension.size());
        if (rest.isEmpty() || !std::all_of(rest.begin(), rest.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            continue;
        greatest = std::max(greatest, rest.toInt());
        qCDebug(lcCameraNames) << "found" << entry << "number" << rest.toInt();
    }
    // An empty folder gives 1 with offset 0. With 41 as the greatest, offset 0 gives 42 and offset
    // 2 gives 44.
    const int next = greatest + offset + 1;
    qCDebug(lcCameraNames) << "greatest number" << greatest << "next" << next;
    if (next > kLastNumber) return kNumbersUsedUp;
    QzString number;
    const QByteArray formatText = format.toUtf8();
    number.FormatFromString(QzString(formatText.constData()), next);
    *name = prefix + QString::fromUtf8(number.GetText()) + extension;
    return kNameFound;
}

// The camera's own name is used when the setting asks for it and the name is plain; otherwise the
// next free number in folder is taken. folder is read and written: when its numbers run out and
// the user picks another, the caller must go on with the changed folder. False means no name was
// made, through a failure or because the user gave up.
bool VelmoraCameraContactSheetDocument::MakeDownloadFileName(int32_t key, QString* name,
                                                             QString* folder) {
    if (!UsesNumberedNames()) {
        QzString cameraName;
        const int answer = QzCS_ImageFileName(key, &cameraName);
        CheckCameraConnection();
        if (answer != 0) return false;
        QString text = QString::fromUtf8(cameraName.GetText());
        QzXVelmoraCamera* camera = CameraServices().camera ? CameraServices().camera() : nullptr;
        if (camera && camera->NamesUnsupported())
            text = QzBrowserText(kIdsCameraNamePrefix) + text + QStringLiteral(".JPG");
        // A camera name becomes a path only as one plain name; anything
        // else takes the numbered name.
        if (IsPlainName(text)) {
            *name = text;
            return true;
        }
    }
    // Each round searches the current folder. Only used-up numbers lead to another round, since
    // missing name strings would fail in any folder.
    for (;;) {
        QzString extension;
        if (QzCS_ImageProperty(key, 20, &extension, nullptr) != 0) return false;
        QString ext = QString::fromUtf8(extension.GetText());
        // ".mov" is kept; "mov" without the dot, an empty text or one with a slash becomes ".JPG".
        if (!IsPlainName(ext) || !ext.startsWith(QLatin1Char('.'))) ext = QStringLiteral(".JPG");
        const int result = FindNextFreeFileName(*folder, 0, name, ext);
        if (result == kNameFound) return true;
        if (result != kNumbersUsedUp) return false;
        QString question = QzBrowserText(kIdsCameraNumbersUsedUp);
        question.replace(QStringLiteral("%s"), *folder);
        QzMessageBoxRequest ask;
        ask.text = question;
        ask.icon = QMessageBox::Question;
        ask.buttons = QMessageBox::Ok | QMessageBox::Cancel;
        if (QzMessageBox(ask) != QMessageBox::Ok) return false;
        QString chosen = *folder;
        if (!CameraServices().chooseDestinationFolder ||
            !CameraServices().chooseDestinationFolder(&chosen))
            return false;
        *folder = WithSlash(chosen);
    }
}

// Any setting but 1 shows the camera's name, and text is set even when the answer is false. For 1
// the caption is built from numbers: folder 3 and index 11 give "003-0012", no folder number gives
// "0012". addExtension acts only on these numbered captions.
bool VelmoraCameraContactSheetDocument::MakeCaption(int32_t key, QString* text, bool addExtension) {
    if (CameraSetting("ThumbNail Display", 0) != 1) {
        QzString name;
        const int answer = QzCS_ImageFileName(key, &name);
        CheckCameraConnection();
        *text = QString::fromUtf8(name.GetText());
        return answer == 0;
    }
    const int folderNumber =
        CameraServices().cameraFolderNumber ? CameraServices().cameraFolderNumber() : 0;
    const int index = QzCS_ImageKeyToImageIndex(key);
    CheckCameraConnection();
    *text = folderNumber <= 0 ? QStringLiteral("%1").arg(index + 1, 4, 10, QLatin1Char('0'))
                              : QStringLiteral("%1-%2")
                                    .arg(folderNumber, 3, 10, QLatin1Char('0'))
                                    .arg(index + 1, 4, 10, QLatin1Char('0'));
    if (addExtension) *text += QStringLiteral(".JPG");
    return true;
}

QzXDocument* VelmoraCameraContactSheetDocument::OpenImage(int32_t key, QzXDocumentFile* document) {
    return QzXContactSheetDocument::OpenImage(key, document);
}

int VelmoraCameraContactSheetDocument::Refresh() {
    QzXVelmoraCamera* camera = CameraServices().camera ? CameraServices().camera() : nullptr;
    int16_t count = 0;
    // The count is not used; the call is made for its answer, which is reported when it is not 0.
    // A missing camera counts as 255 and is reported too, and the refresh goes on in each case.
    const int answer = camera ? camera->GetPictureCount(count) : 255;
    if (answer != 0 && CameraServices().reportCameraError)
        CameraServices().reportCameraError(answer);
    return QzXContactSheetDocument::Refresh();
}

// A picture that fails does not end the run; stopping or cancelling does. The answer speaks for
// the pictures that were tried.
bool VelmoraCameraContactSheetDocument::DownloadToFolder(QString folder, bool selectedOnly) {
    failures_.clear();
    folder = WithSlash(folder);
    QzXProgress progress(QzXUIContext::GetDefault());
    VelmoraCameraDownload run(&progress);
    const int range = selectedOnly ? GetSelectionCount() : GetCount();
    progress.SetRange(0, range);
    progress.SetStep(1);
    bool allWent = true;
    // Downloading pumps events: walk a copy of the order.
    std::vector<int32_t> keys;
    for (int i = 0; i < GetCount(); ++i) {
        const int32_t key = GetKeyAt(i);
        if (!selectedOnly || IsSelected(key)) keys.push_back(key);
    }
    // The root is a lone backslash in the location but an empty folder name for the download.
    const QString cameraFolder = location_ == QLatin1String("\\") ? QString() : location_;
    for (int32_t key : keys) {
        // The folder goes in by address, so one that DownloadOne changes stays in force for the
        // pictures after it.
        if (!run.DownloadOne(key, cameraFolder, &folder)) allWent = false;
        progress.Step(1);
        if (run.IsStopped() || progress.IsCancelled()) break;
    }
    progress.Finish();
    failures_ = run.Failures();
    if (!failures_.isEmpty()) {
        QString text = QzBrowserText(kIdsCameraDownloadFailures);
        text.replace(QStringLiteral("%s"), failures_.join(QLatin1Char('\n')));
        QzShowMessage(text);
    }
    return allWent;
}

void VelmoraCameraContactSheetDocument::OnDownload() {
    if (CameraObjectConnected()) {
        Services& services = CameraServices();
        QString folder =
            services.readText ? services.readText("Download Folder") : QDir::homePath();
        if (services.chooseDestinationFolder && services.chooseDestinationFolder(&folder)) {
            if (services.writeText) services.writeText("Download Folder", folder);
            DownloadToFolder(folder, true);
        }
    }
    // Tested again after the work: the one message serves a camera that was not there at the start
    // and one lost on the way.
    if (!CameraObjectConnected()) ShowText(kIdsCameraConnectionLost);
    IsConnectionLost();
}

void VelmoraCameraContactSheetDocument::OnProtect(int protect) {
    QzXVelmoraCamera* camera = CameraServices().camera ? CameraServices().camera() : nullptr;
    if (!AppCameraConnected() || !camera) {
        ShowText(kIdsCameraConnectionLost);
        return;
    }
    if (camera->IsMemoryStatusBlocking()) {
        ShowText(kIdsCameraMemoryBlocked);
        return;
    }
    // A copy, so the loop does not depend on the document's selection staying the same. Pictures
    // handled before a loss are not set back.
    const std::vector<int32_t> keys = GetSelection();
    for (int32_t key : keys) {
        QzCS_ImageProtect(key, protect);
        if (IsConnectionLost() == 0) break;
    }
}

void VelmoraCameraContactSheetDocument::OnDelete() {
    QzXVelmoraCamera* camera = CameraServices().camera ? CameraServices().camera() : nullptr;
    if (camera && camera->IsMemoryStatusBlocking()) {
        ShowText(kIdsCameraMemoryBlocked);
        return;
    }
    DeleteSelected();
}

void VelmoraCameraContactSheetDocument::OnUpdateDownload(QzCmdUI* ui) {
    ui->Enable(HasSelection());
}

void VelmoraCameraContactSheetDocument::OnUpdateProtect(QzCmdUI* ui, int protect) {
    // For one picture the check mark shows its state, and the command that would change nothing is
    // disabled: on a protected picture Protect is checked and disabled, Unprotect unchecked and
    // enabled. With several selected no state is shown and both can be used.
    if (GetSelectionCount() == 1) {
        uint8_t isProtected = 0;
        QzCS_ImageIsProtected(GetSelection().front(), &isProtected);
        const bool already = protect ? isProtected != 0 : isProtected == 0;
        ui->SetCheck(already ? 1 : 0);
        ui->Enable(!already);
        return;
    }
    ui->SetCheck(0);
    ui->Enable(HasSelection());
}

namespace {

bool IsMovieKey(int32_t key) {
    QzString extension;
    return QzCS_ImageProperty(key, 20, &extension, nullptr) == 0 &&
           QString::fromUtf8(extension.GetText())
                   .compare(QLatin1String(".mov"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Follows OpenSelected, which leaves movies out of a selection of several: two movies disable the
// command, a movie and a picture enable it, and an empty selection disables it because any_of
// finds nothing.
void VelmoraCameraContactSheetDocument::OnUpdateOpen(QzCmdUI* ui) {
    const std::vector<int32_t>& selection = GetSelection();
    bool enable = false;
    if (selection.size() == 1)
        enable = true;
    else
        enable = std::any_of(selection.begin(), selection.end(),
                             [](int32_t key) { return !IsMovieKey(key); });
    ui->Enable(enable);
}

void VelmoraCameraContactSheetDocument::OpenSelected() {
    bool opened = false;
    if (CameraObjectConnected()) {
        // Each SleepCatalog needs its WakeUpCatalog; OpenCameraPictures makes its own pair inside
        // this one, so no return may be placed between them.
        SleepCatalog();
        std::vector<int32_t> keys;
        const std::vector<int32_t> selection = GetSelection();
        for (int32_t key : selection) {
            if (!QzCS_ImageDocFile(key)) continue;
            // Several movies at once would each take the screen: movies open
            // only alone.
            if (selection.size() > 1 && IsMovieKey(key)) continue;
            keys.push_back(key);
        }
        if (!keys.empty()) opened = OpenCameraPictures(keys);
        WakeUpCatalog();
    }
    if (!opened && !CameraObjectConnected()) ShowText(kIdsCameraConnectionLost);
}

// A picture that cannot be named or downloaded is skipped and leaves the answer true; one that
// cannot be opened ends the loop with false.
bool VelmoraCameraContactSheetDocument::OpenCameraPictures(const std::vector<int32_t>& keys) {
    Services& services = CameraServices();
    const QString folder =
        WithSlash(services.temporaryFolder ? services.temporaryFolder() : QDir::tempPath());
    QzXProgress progress(QzXUIContext::GetDefault());
    progress.SetRange(0, 2 * static_cast<int>(keys.size()));
    // Temporary copies keep the camera's names.
    const int kept = CameraSetting("Name Setting", 0);
    // The setting is changed in the store itself, since MakeDownloadFileName reads it from there.
    // The loop therefore leaves by break, not return, so that kept is written back and the catalog
    // woken.
    SetCameraSetting("Name Setting", 0);
    SleepCatalog();
    bool result = true;
    const QString cameraFolder = location_ == QLatin1String("\\") ? QString() : location_;
    for (int32_t key : keys) {
        if (!CameraObjectConnected() || !QzCS_ImageDocFile(key)) continue;
        QString name;
        QString target = folder;
        if (!MakeDownloadFileName(key, &name, &target)) continue;
        // The temporary copy, and its sound clip, never replace earlier ones.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The number goes before the extension: if "A01.JPG" exists, "A011.JPG" is tried, then
        // "A012.JPG". A name without a dot, or with one only at its start, gets the number in
        // front: "README" becomes "1README".
        const QString base = dot > 0 ? name.left(dot) : QString();
        const QString extension = dot > 0 ? name.mid(dot) : name;
        QString path = target + name;
        for (int n = 1;
             QFile::exists(path) || QFile::exists(VelmoraCameraDownload::SoundPathFor(path)); ++n)
            path = target + base + QString::number(n) + extension;
        VelmoraCameraDownload run(&progress);
        if (!run.DownloadToPath(key, cameraFolder, path)) {
            progress.Step(2);
            continue;
        }
        progress.Step(1);
        if (IsMovieKey(key)) {
            if (services.playMovie) services.playMovie(path);
        } else {
            QzXDocument* image = services.openPicture ? services.openPicture(path, key) : nullptr;
            if (!image) {
                result = false;
                break;
            }
            // The copy lives in the temporary folder: saving must ask where
            // the picture goes.
            image->MarkUntitled();
        }
        progress.Step(1);
    }
    WakeUpCatalog();
    SetCameraSetting("Name Setting", kept);
    return result;
}

void VelmoraCameraContactSheetDocument::OnProperties() {
    const Services& services = CameraServices();
    if (GetSelection().empty() || !services.properties) return;
    // With several pictures selected the first one is taken; nothing is shown when its document
    // file cannot be had.
    const int32_t key = GetSelection().front();
    if (QzCS_ImageDocFile(key)) services.properties(key);
}
