#include "app/application/QzXVelmoraApplication.h"

#include "editing/dialogs/QzFilterDialogs.h"
#include "editing/filters/base/QzFilterTable.h"
#include "editing/outline/QzDashClock.h"
#include "editing/outline/QzXSelectionOutline.h"
#include "editing/tools/QzXImageToolBase.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QLocale>
#include <QMdiArea>
#include <QPainter>
#include <QUrl>
#include <cstring>

#include "app/application/QzMToleranceTool.h"
#include "app/application/QzVelmoraIds.h"
#include "app/application/QzVelmoraMediaHost.h"
#include "app/application/QzVelmoraUploadHost.h"
#include "app/camera/QzCameraIndexDocument.h"
#include "app/camera/QzCameraIndexServices.h"
#include "app/config/QzXVelmoraConfig.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "app/image/QzXVelmoraDocument.h"
#include "app/image/QzXVelmoraView.h"
#include "app/options/QzXOptionsDialog.h"
#include "app/panes/QzXVelmoraDocumentFrameWindow.h"
#include "app/panes/VelmoraFolderIndex.h"
#include "app/printing/QzContactSheetPrint.h"
#include "app/slideshow/QzXSlideShow.h"
#include "app/slideshow/QzXSlideShowWindow.h"
#include "app/windows/CSplash.h"
#include "app/windows/VelmoraMDIClientWnd.h"
#include "browser/QzFolderPicker.h"
#include "browser/camera/VelmoraCameraDownloadAll.h"
#include "browser/commands/QzContactSheetPrintHook.h"
#include "browser/index/VelmoraDiskContactSheet.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "browser/tree/QzXDriveView.h"
#include "camera/QzCameraConstants.h"
#include "camera/QzCameraHost.h"
#include "camera/QzCameraMessages.h"
#include "camera/QzXVelmoraCamera.h"
#include "camera/windows/QzXCamView.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXImage.h"
#include "framework/app/QzXClipboard.h"
#include "framework/app/QzXProfile.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/services/QzXFilterRegistry.h"
#include "framework/services/QzXToolManager.h"
#include "imagefiles/bmp/QzXBMPImageDocFile.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXExifJPEGImageDocFile.h"
#include "imagefiles/jpeg/QzXJFIFTemplateImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "imagefiles/movie/QzXQuickTimeDocFile.h"
#include "imagefiles/tiff/QzXExifTiffImageDocFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "media/dialogs/QzPlayMovieDlg.h"
#include "media/dialogs/QzPlayVRMovieDlg.h"
#include "media/movie/CQuickTime.h"
#include "media/movie/QzMovieSoundPlayer.h"
#include "panorama/PanoramaLibrary.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/os/QzTempFolder.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzDocTemplate.h"
#include "platform/ui/QzView.h"
#include "resources/QzCommandIds.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

// The send-to-camera command reaches the camera through this.
QzVelmoraUploadHost g_uploadHost;
// And the media commands reach mail, new picture windows and sound through this.
QzVelmoraMediaHost g_mediaHost;

QString g_programTempFolder;
QzXVelmoraApplication::PhotoDeviceHandover g_photoDeviceHandover;
QzXVelmoraApplication::ConnectionLostNotice g_connectionLostNotice;
QzXVelmoraApplication::DownloadAllHandler g_downloadAllHandler;

// The wait cursor for the life of the object.
class VelmoraWaitCursor
{
public:
    VelmoraWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~VelmoraWaitCursor() { EndAppWaitCursor(); }
    VelmoraWaitCursor(const VelmoraWaitCursor&) = delete;
    VelmoraWaitCursor& operator=(const VelmoraWaitCursor&) = delete;
};

// The panorama library's busy hook: the wait cursor while it works.
void ShowPanoramaBusy(bool busy) {
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        EndAppWaitCursor();
}

// Where an index window stood when the other one took its place.
struct IndexPlacement {
    bool taken = false;
    bool maximised = false;
    QRect rect;
};

// The window of an index document, or null.
QzChildFrame* IndexFrameOf(QzDocument* document) {
    if (!document || document->GetViews().empty()) return nullptr;
    return document->GetViews().front()->GetParentFrame();
}

// The index window steps aside: its place is noted, and it is hidden and
// disabled, so that it keeps no place of its own when the program ends.
IndexPlacement StepAside(QzChildFrame* frame) {
    IndexPlacement placement;
    if (!frame || frame->isHidden()) return placement;
    placement.taken = true;
    placement.maximised = frame->isMaximized();
    placement.rect = frame->geometry();
    frame->setEnabled(false);
    frame->hide();
    return placement;
}

// The index window comes forward, in the place of the one that stepped
// aside when there was one; a minimised window comes back restored.
void ComeForward(QzChildFrame* frame, const IndexPlacement& placement) {
    if (!frame) return;
    frame->setEnabled(true);
    if (placement.taken && placement.maximised) {
        frame->ActivateFrame(kQzShowMaximized);
    } else {
        if (placement.taken) {
            if (frame->isMaximized() || frame->isMinimized()) frame->showNormal();
            frame->setGeometry(placement.rect);
        } else if (frame->isMinimized()) {
            frame->showNormal();
        }
        frame->ActivateFrame(kQzShow);
    }
    frame->raise();
}

// The number a camera location starts with: "\\100ABCDE" is folder 100.
int CameraFolderNumber(const QString& location) {
    if (location.size() < 2) return 0;
    int at = 0;
    while (at < location.size() && !location[at].isDigit()) ++at;
    int number = 0;
    for (; at < location.size() && location[at].isDigit() && number < 100000000; ++at)
        number = number * 10 + location[at].digitValue();
    return number;
}

// The camera reads its port and speed from the configuration and writes a
// speed it found back into it.
class VelmoraConfigCameraHost : public QzCameraSystemHost
{
public:
    explicit VelmoraConfigCameraHost(QzXVelmoraConfig* config) : config_(config) {}
    int GetComPort() override { return config_ ? config_->comPort : 0; }
    int GetBaudRate() override { return config_ ? config_->baudRate : 0; }
    std::optional<std::string> GetSerialPortPath(int port) override {
        if (!config_) return std::nullopt;
        return std::string(config_->GetSerialPortPath(port).GetText());
    }
    void SetComPort(int code) override {
        if (!config_) return;
        config_->comPort = code;
        config_->MarkChanged();
    }
    void SetBaudRate(int code) override {
        if (!config_) return;
        config_->baudRate = code;
        config_->MarkChanged();
    }

private:
    QzXVelmoraConfig* config_;
};

// The splash's picture: the program's name on the maker's dark band.
QPixmap SplashPicture(const QString& title) {
    QPixmap picture(480, 280);
    QPainter painter(&picture);
    QLinearGradient band(0, 0, 0, picture.height());
    band.setColorAt(0, QColor(24, 40, 72));
    band.setColorAt(1, QColor(8, 12, 24));
    painter.fillRect(picture.rect(), band);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, title);
    font.setPointSize(10);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, 0, 0, -16), Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("Pictures from your digital camera"));
    return picture;
}

}  // namespace

QzXVelmoraApplication::QzXVelmoraApplication() {
    print_.millimetres = QLocale::system().measurementSystem() == QLocale::MetricSystem ? 1 : 0;
    using namespace qzvelmora;
    AddCommand(kCmdFileNew, [this] { OnFileNew(); });
    AddCommand(kCmdFileNewAlternate, [this] { OnFileNew(); });
    AddCommand(kCmdHelpFinder, [this] { OnHelpFinder(); });
    AddCommand(kCmdOptions, [this] { OnOptions(); });
    AddCommand(kCmdCloseAllImages, [this] { CloseAllDocuments(); });
    AddUpdateCommandUI(kCmdCloseAllImages,
                       [this](QzCmdUI* cmdUI) { UpdateCloseAllDocumentsUI(cmdUI); });
    AddCommand(kCmdRefresh, [this] { OnRefresh(); });
    AddCommand(kCmdDownloadAll, [this] { OnDownloadAll(); });
    // Downloading is always offered; it tells by itself when no camera answers.
    AddUpdateCommandUI(kCmdDownloadAll, [](QzCmdUI* cmdUI) { cmdUI->Enable(true); });
    AddUpdateCommandUI(kCmdAppAbout, [](QzCmdUI* cmdUI) { cmdUI->Enable(true); });
    AddCommand(kCmdAppAbout, [this] { OnAppAbout(); });
    AddCommand(kCmdSlideShow, [this] { OnSlideShow(); });
    AddCommand(QzIndexCmd::kFindPictures, [this] { OnFindPictures(); });
    // The slide show is the folder index's: with no index there is nothing to show.
    AddUpdateCommandUI(kCmdSlideShow, [this](QzCmdUI* cmdUI) {
        cmdUI->Enable(GetFolderIndexDocument() != nullptr);
    });
    QzSetUploadHost(&g_uploadHost);
    QzSetMediaHost(&g_mediaHost);
    QzSetContactSheetPrintHook(QzContactSheetPrint::MakeHook());
}

QzXVelmoraApplication::~QzXVelmoraApplication() {
    if (QzGetUploadHost() == &g_uploadHost) QzSetUploadHost(nullptr);
    if (QzGetMediaHost() == &g_mediaHost) QzSetMediaHost(nullptr);
    QzSetContactSheetPrintHook({});
    // Normally gone with ExitApplicationData; a start-up that failed early
    // leaves them here.
    delete camera_;
    delete config_;
    delete splash_;
}

QzXVelmoraApplication* QzXVelmoraApplication::Get() {
    return dynamic_cast<QzXVelmoraApplication*>(QzApp::Get());
}

void QzXVelmoraApplication::InstallProgramServices() {
    QzMovieSoundPlayer::Install();
    SetPhotoDeviceHandover([](QzPhotoCamera* camera, const QzString& type) {
        QzString serverType(type);
        QzCS_SetPhotoDevice(dynamic_cast<QzXVelmoraCamera*>(camera), &serverType);
        return 0;
    });
    SetConnectionLostNotice([](const QzString& type) {
        QzString serverType(type);
        QzCS_ConnectionToDataLost(&serverType);
    });
}

void QzXVelmoraApplication::SetPhotoDeviceHandover(PhotoDeviceHandover handover) {
    g_photoDeviceHandover = std::move(handover);
}

void QzXVelmoraApplication::SetConnectionLostNotice(ConnectionLostNotice notice) {
    g_connectionLostNotice = std::move(notice);
}

void QzXVelmoraApplication::SetDownloadAllHandler(DownloadAllHandler handler) {
    g_downloadAllHandler = std::move(handler);
}

bool QzXVelmoraApplication::InitInstance() {
    if (ActivatePreviousInstance()) return false;
    // The panorama library needs its resource module; without it the
    // program does not start, and says why.
    std::string missing;
    if (StartPanoramaLibrary(&missing) != 0) {
        QApplication::beep();
        QzMessageBoxRequest request;
        request.text = QString::fromStdString(missing);
        request.icon = QMessageBox::Critical;
        QzMessageBox(request);
        return false;
    }
    // The library's long work that pumps no events shows the wait cursor.
    PanoSetBusyHook(ShowPanoramaBusy);
    const bool ok = QzXImageApplication::InitInstance();
    // Files dropped on the window are taken by the area of the child windows.
    if (frame_) frame_->setAcceptDrops(false);
    // The splash stands for the start-up only: once the main window is up
    // and ready for work it goes, rather than cover the window in use.
    if (frame_ && frame_->isVisible()) CloseSplash(1);
    helpFile_ = GetProgramFolder() + LoadText(kIdsHelpFile);
    return ok;
}

int QzXVelmoraApplication::InitApplicationData() {
    // A failing step of the picture services leaves the ones after it out;
    // the program still starts.
    QzXImageApplication::InitApplicationData();
    const QString applicationName = LoadText(kIdsApplicationName);
    config_ = CreateConfig(applicationName);
    if (!config_) return 0;
    static const uint8_t kWhite[3] = {255, 255, 255};
    static const uint8_t kBlack[3] = {0, 0, 0};
    SetForegroundColor(kWhite);
    SetBackgroundColor(kBlack);
    LoadConfig();
    ApplyWandTolerance();
    if (!startFolder_.isEmpty())
        config_->SetLastFolder(QzString(startFolder_.toUtf8().constData()));
    SelectLastFolder();
    camera_ = CreateCamera();
    QzInstallCameraIndexServices(this);
    HandCameraToBroker();
    const int result = InitRecentFilters(4);
    SetMovieFlag(StartMovies());
    ResetTempFolder();
    return result;
}

int QzXVelmoraApplication::ExitApplicationData() {
    QzRemoveCameraIndexServices();
    if (QzCameraIndexDocument* index = GetCameraIndexDocument()) index->SetCamera(nullptr);
    // The camera server must not keep a camera that is about to go.
    if (camera_ && g_photoDeviceHandover) {
        const QByteArray type = LoadText(kIdsCameraServerType).toUtf8();
        g_photoDeviceHandover(nullptr, QzString(type.constData()));
    }
    delete camera_;
    camera_ = nullptr;
    if (config_) {
        config_->Save();
        delete config_;
        config_ = nullptr;
    }
    cameraHost_.reset();
    CloseSplash(1);
    PanoSetBusyHook(nullptr);
    PanoramaShutdown();
    QzTempFolder::Remove();
    g_programTempFolder.clear();
    return QzXImageApplication::ExitApplicationData();
}

int QzXVelmoraApplication::StartPanoramaLibrary(std::string* message) {
    return PanoramaInitialize(message);
}

QzXVelmoraConfig* QzXVelmoraApplication::CreateConfig(const QString& applicationName) {
    return new QzXVelmoraConfig("Software", qzvelmora::kRegistryCompany,
                                applicationName.toUtf8().constData());
}

void QzXVelmoraApplication::LoadConfig() {
    if (config_) config_->Load();
}

void QzXVelmoraApplication::SelectLastFolder() {
    if (frame_) frame_->SelectFolder(nullptr);
}

QzXVelmoraCamera* QzXVelmoraApplication::CreateCamera() {
    cameraHost_ = std::make_unique<VelmoraConfigCameraHost>(config_);
    return new QzXVelmoraCamera(*cameraHost_);
}

void QzXVelmoraApplication::HandCameraToBroker() {
    if (!g_photoDeviceHandover) return;
    const QByteArray type = LoadText(kIdsCameraServerType).toUtf8();
    g_photoDeviceHandover(camera_, QzString(type.constData()));
}

int QzXVelmoraApplication::PlayMovieFile(const QString& path) {
    const std::string file = path.toStdString();
    QWidget* owner = QApplication::activeWindow();
    CQuickTime probe;
    if (probe.IsVRMovieFile(file.c_str())) {
        QzPlayVRMovieDlg dialog(file, 0, owner);
        return dialog.exec();
    }
    QzPlayMovieDlg dialog(file, owner);
    return dialog.exec();
}

int QzXVelmoraApplication::StartMovies() {
    // The movie libraries are linked in; nothing further to start.
    return 1;
}

bool QzXVelmoraApplication::ResetTempFolder() {
    const std::string path = QzTempFolder::Reset();
    g_programTempFolder = path.empty() ? QString() : QString::fromStdString(path) + '/';
    return !path.empty();
}

QString GetProgramTempFolder() { return g_programTempFolder; }

void EndAppWaitCursor() {
    if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

int QzXVelmoraApplication::RegisterDocumentFileKinds() {
    QzXFileManagerList* kinds = GetFileManagerList();
    // The plain kinds come first: they read the Exif block of a picture too,
    // and the Exif kinds are there for saving as them.
    kinds->RegisterKindWithStringId(&QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile,
                                    QzDoc::kKindJpeg, kIdsKindJpeg, ".jpg");
    kinds->RegisterKindWithStringId(&QzXTiffImageDocFile::CreateQzXTiffImageDocFile,
                                    QzDoc::kKindTiff, kIdsKindTiff, ".tif");
    kinds->RegisterKindWithStringId(&QzXBMPImageDocFile::CreateQzXBMPImageDocFile, QzDoc::kKindBmp,
                                    kIdsKindBmp, ".bmp");
    kinds->RegisterKindWithStringId(&QzXExifJPEGImageDocFile::CreateQzXExifJPEGImageDocFile,
                                    QzDoc::kKindExifJpeg, kIdsKindExifJpeg, ".jpg");
    kinds->RegisterKindWithStringId(&QzXExifTiffImageDocFile::CreateQzXExifTiffImageDocFile,
                                    QzDoc::kKindExifTiff, kIdsKindExifTiff, ".tif");
    kinds->RegisterKindWithStringId(&QzXJFIFTemplateImageDocFile::CreateQzXJFIFTemplateImageDocFile,
                                    QzDoc::kKindJfifTemplate, kIdsKindJfifTemplate, ".jpg");
    kinds->RegisterKindWithStringId(&QzXQuickTimeDocFile::CreateQzXQuickTimeDocFile,
                                    QzDoc::kKindQuickTime, kIdsKindQuickTime, ".mov");
    return 1;
}

void QzXVelmoraApplication::ShowSplash() {
    if (splash_) return;
    // It closes itself once it has been up a while and the main window is
    // there; CloseSplash ends it earlier.
    splash_ = CSplash::ShowSplash(SplashPicture(LoadText(kIdsAppTitle)).toImage(),
                                  [this]() -> QWidget* { return frame_.data(); });
    SetSplashTick(TickCount());
    SetSplashShown(1);
}

void QzXVelmoraApplication::CloseSplash(int reason) {
    (void)reason;
    if (!splash_) return;
    CSplash::CloseSplash(splash_);
    SetSplashShown(0);
}

void QzXVelmoraApplication::OnAppAbout() {
    CloseSplash(1);
    CSplash::RunAboutBox(GetMainWnd(), SplashPicture(LoadText(kIdsAppTitle)).toImage(),
                         LoadText(kIdsAppTitle));
}

int QzXVelmoraApplication::RunSlideShowWindow(QzXSlideShow& show) {
    return QzXSlideShowWindow::RunShow(show);
}

int QzXVelmoraApplication::RunSlideShow(const QStringList& paths) {
    // The show keeps the files it shows, not owns them.
    std::vector<std::unique_ptr<QzXDocumentFile>> files;
    QzXSlideShow show;
    for (const QString& path : paths) {
        const QByteArray name = path.toUtf8();
        QzXDiskFile disk(name.constData());
        std::unique_ptr<QzXDocumentFile> file(
            GetFileManagerList()->OpenDocumentFile(&disk, 0xFFFF0000u, 1, 1));
        auto* picture = dynamic_cast<QzXImageDocFile*>(file.get());
        if (!picture || file->GetKind() == QzXSlideShow::kDocKindMovie) continue;
        show.AddSlide(picture);
        files.push_back(std::move(file));
    }
    if (config_) {
        if (config_->playBackgroundSound) {
            show.SetBackgroundSound(config_->GetBackgroundSound());
            show.SetPlayBackgroundSound(1);
        }
        show.SetPlayLinkedSound(config_->playLinkedSound != 0);
        // The options page lists the transitions in its own order.
        static const int kTransitions[] = {2, 1, 3, 4, 7, 8, 13, -1};
        const int index = config_->slideTransition;
        const int transition = index >= 0 && index < 8 ? kTransitions[index] : 1;
        const int interval = config_->slideShowAdvance ? 0 : config_->slideInterval;
        show.SetOptions(config_->slideShowLooping, static_cast<int16_t>(interval), transition);
    }
    show.SetRunner([this](QzXSlideShow& running) { return RunSlideShowWindow(running); });
    return show.Run();
}

void QzXVelmoraApplication::OnFindPictures() {
    // What is found shows in the folder index: it comes forward first.
    if (!GetFolderIndexDocument()) OnFileNew();
    if (VelmoraDiskContactSheetDocument* index = GetFolderIndexDocument())
        index->OnCommand(QzIndexCmd::kFindPictures);
}

void QzXVelmoraApplication::OnSlideShow() {
    // The folder index shows its selection, or its folder.
    VelmoraDiskContactSheetDocument* index = GetFolderIndexDocument();
    if (index && !index->GetViews().empty()) index->OnSlideShow();
}

QzWorkspaceDropTarget* QzXVelmoraApplication::GetWorkspaceDropTarget() const {
    VelmoraMDIClientWnd* workspace = frame_ ? frame_->GetWorkspace() : nullptr;
    return workspace ? &workspace->GetDropTarget() : nullptr;
}

bool QzXVelmoraApplication::ConfirmManyFiles(int files) {
    QzMessageBoxRequest request;
    request.owner = GetMainWnd();
    request.text = LoadText(kIdsOpenManyFiles).arg(files);
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    return QzMessageBox(request) == QMessageBox::Yes;
}

QzResourceModule* QzXVelmoraApplication::LoadResourceModule() {
    QzResourceModule* module = QzResourceModule::OpenProgramModule();
    // The settings are kept under the program's name in the module's
    // language, as the configuration names them.
    if (module)
        if (const char* name = module->FindString(kIdsApplicationName))
            QCoreApplication::setApplicationName(QString::fromUtf8(name));
    return module;
}

QString QzXVelmoraApplication::GetRegistryKey() {
    return QString::fromLatin1(qzvelmora::kRegistryCompany);
}

int QzXVelmoraApplication::AddDocTemplates() {
    using namespace qzvelmora;
    imageTemplate_ = MakeImageTemplate();
    if (!imageTemplate_) return 0;
    AddDocTemplate(imageTemplate_, kKindImage);
    AddDocTemplate(new QzDocTemplate(
                       kResCameraIndexTemplate, [] { return new QzCameraIndexDocument; },
                       [] { return new QzXVelmoraDocumentFrameWindow; },
                       [] { return new QzCameraIndexSheet; }),
                   kKindCameraIndex);
    AddDocTemplate(new QzDocTemplate(
                       kResFolderIndexTemplate, [] { return VelmoraMakeFolderIndexDocument(); },
                       [] { return new QzXVelmoraDocumentFrameWindow; },
                       [] { return new VelmoraDiskContactSheet; }),
                   kKindFolderIndex);
    return 1;
}

QzMainFrame* QzXVelmoraApplication::CreateMainFrame() {
    auto* frame = new QzXVelmoraAppFrameWindow;
    if (!frame->Create(qzvelmora::kResMainFrame)) {
        delete frame;
        return nullptr;
    }
    frame_ = frame;
    return frame;
}

void QzXVelmoraApplication::AdjustWindowPlacement(QzWindowPlacement& placement) {
    // A program that was closed minimised would come back as no window.
    if (placement.showCommand == kQzShowMinimized) placement.showCommand = kQzShowNormal;
}

QStringList QzXVelmoraApplication::CommandLineArguments() const {
    return QCoreApplication::arguments();
}

void QzXVelmoraApplication::ParseCommandLine(QzCommandLineInfo& info) {
    ParseArguments(CommandLineArguments(), info);
    if (info.fileName.isEmpty()) return;
    const QFileInfo given(info.fileName);
    if (!given.isDir()) return;
    // The folder as the disk spells it, whatever the command line said.
    startFolder_ = given.canonicalFilePath();
    info.fileName.clear();
}

int QzXVelmoraApplication::CloseAllDocuments() {
    if (!imageTemplate_) return 0;
    const std::vector<QzDocument*> documents = imageTemplate_->GetDocuments();
    for (QzDocument* document : documents) {
        if (!document->SaveModified()) break;
        document->OnCloseDocument();
    }
    return 0;
}

void QzXVelmoraApplication::UpdateCloseAllDocumentsUI(QzCmdUI* cmdUI) {
    cmdUI->Enable(imageTemplate_ && !imageTemplate_->GetDocuments().empty());
}

bool QzXVelmoraApplication::SaveAllImageDocuments() {
    return !imageTemplate_ || imageTemplate_->SaveAllModified();
}

int QzXVelmoraApplication::RegisterFilters() {
    // Picture items draw their selections with the marching outline.
    QzRegisterSelectionOutline();
    // One clock moves the outlines' dashes for every window.
    QzDashClock::Start();
    auto* registry = new QzXFilterRegistry;
    SetFilterRegistry(registry);
    QzInstallFilterDialogs();
    return QzRegisterEditingFilters(registry);
}

int QzXVelmoraApplication::InitZoomSteps() {
    static const QzZoomStep kSteps[] = {{4, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 4}, {1, 8}};
    QzXZoomConfig& zoom = GetZoomConfig();
    if (zoom.SetSteps(kSteps, 6) != 0) return 0;
    // Zooming moves along the table only: nothing beyond it is offered.
    zoom.SetDoubling(0, 0);
    zoom.SetDoubling(1, 0);
    return 1;
}

bool QzXVelmoraApplication::SystemClipboardIsOurs() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && clipboard->ownsClipboard();
}

void QzXVelmoraApplication::SetClipboard(QzXClipboard* clipboard, int keepSystemData) {
    QzXImageApplication::SetClipboard(clipboard, keepSystemData || !SystemClipboardIsOurs());
}

VelmoraDiskContactSheetDocument* QzXVelmoraApplication::GetFolderIndexDocument() const {
    // The user may have closed the window, and its document with it.
    QzDocTemplate* docTemplate = FindDocTemplate(qzvelmora::kKindFolderIndex);
    if (!docTemplate || !folderIndex_) return nullptr;
    for (QzDocument* document : docTemplate->GetDocuments())
        if (document == folderIndex_) return folderIndex_;
    return nullptr;
}

void QzXVelmoraApplication::PlaceFolderIndex(QzChildFrame* child) {
    // Where the window stood when the program last ended, on a screen no
    // larger than this one; else it fills the area beside the trees.
    QzXProfile settings("Software", qzvelmora::kRegistryCompany,
                        QCoreApplication::applicationName().toUtf8().constData(),
                        qzvelmora::kSectionSettings, nullptr);
    QzString stored;
    settings.GetString(stored, qzvelmora::kValueIndexPos, QzString("*"));
    QRect normal;
    bool maximised = false;
    if (!QzXVelmoraDocumentFrameWindow::ParseIndexPos(QString::fromUtf8(stored.GetText()),
                                                      ScreenSize(), &normal, &maximised)) {
        child->setGeometry(QRect(QPoint(0, 0), frame_->GetMDIClient()->viewport()->size()));
        return;
    }
    indexRect[0] = normal.left();
    indexRect[1] = normal.top();
    indexRect[2] = normal.width();
    indexRect[3] = normal.height();
    child->setGeometry(normal);
    if (maximised) child->showMaximized();
}

void QzXVelmoraApplication::ShowPictureCount(int count) {
    if (!frame_) return;
    QString text = LoadText(QzCountTextId(kIdsPictureCount, count));
    text.replace(QStringLiteral("%d"), QString::number(count));
    frame_->SetPaneText(1, text);
}

void QzXVelmoraApplication::ShowFolderInIndex(const QString& folder, int force) {
    if (folder.isEmpty()) return;
    IndexPlacement placement;
    // A window that was active when the index is first made stays so: the
    // index opens behind it (a picture named on the command line, say).
    QPointer<QzChildFrame> active;
    VelmoraDiskContactSheetDocument* index = GetFolderIndexDocument();
    if (index) {
        if (indexMode_ == 1) placement = StepAside(IndexFrameOf(GetCameraIndexDocument()));
    } else {
        active = frame_ ? frame_->MDIGetActive() : nullptr;
        index = dynamic_cast<VelmoraDiskContactSheetDocument*>(
            NewDocument(qzvelmora::kKindFolderIndex));
        folderIndex_ = index;
        if (!index) return;
        // Renaming in the index pauses the tree's watch of the folder.
        if (QzXDriveView* drives = frame_ ? frame_->GetDriveView() : nullptr)
            index->SetFolderWatcher(drives->GetFolderWatcher());
        if (frame_)
            if (QzChildFrame* child = IndexFrameOf(index)) PlaceFolderIndex(child);
        if (QzChildFrame* camera = IndexFrameOf(GetCameraIndexDocument());
            camera && indexMode_ == 1)
            placement = StepAside(camera);
    }
    // Showing the folder shown already costs nothing, unless asked.
    const bool readAgain = force || folder != folderShown_ || index->GetLocation().isEmpty();
    if (readAgain) {
        VelmoraWaitCursor wait;
        if (!index->OpenLocation(folder)) return;
    }
    folderShown_ = index->GetLocation();
    if (config_) config_->SetLastFolder(QzString(folderShown_.toUtf8().constData()));
    // The count of what the index shows, however the folder came to be shown.
    ShowPictureCount(index->GetCount());
    indexMode_ = 0;
    if (QzChildFrame* child = IndexFrameOf(index)) ComeForward(child, placement);
    if (frame_) frame_->ActivateTreePane(0);
    if (active && !active->IsDestroyed() && frame_) frame_->MDIActivate(active);
}

QzCameraIndexDocument* QzXVelmoraApplication::GetCameraIndexDocument() const {
    QzDocTemplate* docTemplate = FindDocTemplate(qzvelmora::kKindCameraIndex);
    if (!docTemplate || !cameraIndex_) return nullptr;
    for (QzDocument* document : docTemplate->GetDocuments())
        if (document == cameraIndex_) return cameraIndex_;
    return nullptr;
}

void QzXVelmoraApplication::ShowCameraFolderInIndex(const QString& location, int force) {
    cameraFolderNumber_ = CameraFolderNumber(location);
    IndexPlacement placement;
    if (indexMode_ == 0) placement = StepAside(IndexFrameOf(GetFolderIndexDocument()));
    const bool folders = camera_ && camera_->HasFolders();
    // A camera without folders has one place: its root.
    const QString open = folders ? location : QString();
    QzCameraIndexDocument* index = GetCameraIndexDocument();
    const bool made = index == nullptr;
    if (made) {
        index = dynamic_cast<QzCameraIndexDocument*>(NewDocument(qzvelmora::kKindCameraIndex));
        cameraIndex_ = index;
        if (!index) return;
    }
    index->SetCamera(camera_);
    if (made || force || location != cameraLocationShown_) {
        cameraLocationShown_ = location;
        VelmoraWaitCursor wait;
        if (folders && open.isEmpty()) {
            index->CloseCatalog();
            std::string id;
            if (camera_->GetCameraId(id) == 0 && !id.empty())
                index->SetTitle(QString::fromStdString(id));
        } else {
            index->OpenLocation(open, 0);
        }
    }
    if (index->GetCount() >= 0) ShowPictureCount(index->GetCount());
    if (QzChildFrame* child = IndexFrameOf(index)) {
        if (made && !placement.taken && frame_)
            child->setGeometry(QRect(QPoint(0, 0), frame_->GetMDIClient()->viewport()->size()));
        ComeForward(child, placement);
    }
    indexMode_ = 1;
    if (frame_) frame_->ActivateTreePane(1);
}

void QzXVelmoraApplication::HideIndexWindow(int folderIndex) {
    QzDocument* document = folderIndex ? static_cast<QzDocument*>(GetFolderIndexDocument())
                                       : static_cast<QzDocument*>(GetCameraIndexDocument());
    if (QzChildFrame* frame = IndexFrameOf(document)) frame->hide();
}

bool QzXVelmoraApplication::GetIndexFolder(QString* folder) const {
    if (folder) *folder = folderShown_;
    return !folderShown_.isEmpty();
}

void QzXVelmoraApplication::SetCameraConnected(int connected) {
    const bool lost = cameraConnected_ && !connected;
    cameraConnected_ = connected;
    if (!lost) return;
    QzShowMessage(LoadText(kIdsCameraConnectionLost));
    if (g_connectionLostNotice) {
        const QByteArray type = LoadText(kIdsCameraServerType).toUtf8();
        g_connectionLostNotice(QzString(type.constData()));
    }
}

int QzXVelmoraApplication::IsCameraConnected() {
    if (!cameraConnected_) return 0;
    char type[CAM_TYPE_BUFFER] = {};
    const int answer = camera_ ? camera_->CheckAlive(type) : qzcam::kNotConnected;
    if (answer != 0 && answer != qzcam::kBusy) SetCameraConnected(0);
    return cameraConnected_;
}

int QzXVelmoraApplication::ReportCameraError(int code) {
    if (code == 0) return 0;
    // Whose code it is decides its message; the camera object knows for
    // the answer it gave last. Otherwise the codes from 250 up are the
    // object's own: the library does not answer them.
    QzCameraAnswer answer{code, code >= kQzUploadIncompatible};
    if (camera_) {
        const QzCameraAnswer last = camera_->LastAnswer();
        if (last.code == code) answer.own = last.own;
    }
    const unsigned id = QzCameraMessageId(answer, cameraConnected_ != 0);
    if (id != 0) QzShowMessage(LoadText(id));
    return code;
}

void QzXVelmoraApplication::ReconnectCamera() {
    if (!IsCameraConnected() || !camera_) return;
    VelmoraWaitCursor wait;
    if (frame_) frame_->SetPaneText(0, LoadText(kIdsConnectingToCamera));
    const int answer = camera_->Connect();
    if (answer != 0) ReportCameraError(answer);
    if (frame_) frame_->SetPaneText(0, QString());
}

void QzXVelmoraApplication::OnRefresh() {
    VelmoraWaitCursor wait;
    if (indexMode_ == 0) {
        if (frame_) frame_->RefreshDriveTree(folderShown_);
        if (VelmoraDiskContactSheetDocument* index = GetFolderIndexDocument()) index->Refresh();
        return;
    }
    // A second press while the camera tree is still being built does nothing.
    if (frame_ && frame_->GetCameraGuard()) return;
    if (QzCameraIndexDocument* index = GetCameraIndexDocument()) index->CloseCatalog();
    const int answer = camera_ ? camera_->Reconnect() : qzcam::kNotConnected;
    if (answer != 0) {
        ReportCameraError(answer);
        return;
    }
    SetCameraConnected(1);
    if (frame_ && !frame_->RebuildCameraTree(cameraLocationShown_)) cameraLocationShown_.clear();
    ShowCameraFolderInIndex(cameraLocationShown_, 1);
}

void QzXVelmoraApplication::OnDownloadAll() {
    if (g_downloadAllHandler)
        g_downloadAllHandler();
    else
        VelmoraCameraDownloadAll::Run();
}

bool QzXVelmoraApplication::ChooseDestinationFolder(QString* folder) {
    if (!folder) return false;
    char buffer[kQzFolderPickerBufferSize] = {};
    const QByteArray start = QFileInfo(*folder).isDir() ? folder->toUtf8() : QByteArray();
    if (start.size() < kQzFolderPickerBufferSize)
        std::memcpy(buffer, start.constData(), static_cast<size_t>(start.size()));
    if (!BrowseForFolder(buffer, kQzPickDestination)) return false;
    QString chosen = QString::fromUtf8(buffer);
    const qsizetype tail = chosen.lastIndexOf(QStringLiteral("/*.*"));
    if (tail >= 0) chosen.truncate(tail == 0 ? 1 : tail);
    // A folder without write bits is read-only even to root, who may
    // write anywhere.
    struct stat status {
    };
    const QByteArray native = chosen.toLocal8Bit();
    if (::stat(native.constData(), &status) != 0 || (status.st_mode & 0222) == 0 ||
        ::access(native.constData(), W_OK) != 0) {
        QzShowMessage(LoadText(kIdsDestinationNotWritable));
        return false;
    }
    *folder = chosen;
    // Pictures downloaded into the folder on show must appear when it is
    // next shown.
    if (chosen == folderShown_) folderShown_.clear();
    return true;
}

int QzXVelmoraApplication::CheckUploadCompatibility(const QString& path) {
    char cameraType[CAM_TYPE_BUFFER] = {};
    const int alive = camera_ ? camera_->CheckAlive(cameraType) : qzcam::kNotConnected;
    if (alive != 0) return alive;
    const QByteArray name = path.toUtf8();
    QzXDiskFile file(name.constData());
    std::unique_ptr<QzXDocumentFile> document(
        GetFileManagerList()->OpenDocumentFile(&file, 0x10000, 0, 1));
    auto* picture = dynamic_cast<QzXImageDocFile*>(document.get());
    if (!picture) return kQzUploadIncompatible;
    const QzXImageFileProperty* recorded = picture->GetProperty(QzProp::kMakerTemplateTag);
    const uint8_t* data = nullptr;
    if (!recorded || recorded->GetData(&data) != 0 || !data) return kQzUploadIncompatible;
    const QString type =
        QString::fromLatin1(reinterpret_cast<const char*>(data),
                            static_cast<qsizetype>(::strnlen(reinterpret_cast<const char*>(data),
                                                             recorded->GetByteSize())));
    const QString camera = QString::fromLatin1(cameraType);
    // A template picture suits every camera.
    if (type.startsWith(QStringLiteral("TMPL"), Qt::CaseInsensitive)) return 0;
    if (!camera.isEmpty() && type.startsWith(camera, Qt::CaseInsensitive)) return 0;
    return kQzUploadIncompatible;
}

void QzXVelmoraApplication::OnFileNew() {
    CloseSplash(1);
    // A new, empty index window would show nothing and could only be got rid
    // of by closing it; File New brings the folder index forward instead.
    QString folder = folderShown_;
    if (folder.isEmpty() && config_) folder = QString::fromUtf8(config_->GetLastFolder().GetText());
    if (folder.isEmpty()) folder = QString::fromUtf8(QzXVelmoraConfig::SamplesFolder().GetText());
    ShowFolderInIndex(folder);
}

void QzXVelmoraApplication::OnHelpFinder() {
    // The pages are shown by the desktop's own viewer; when there is none,
    // or the pages are missing, the user is told where they should be.
    if (!QFileInfo::exists(helpFile_)) {
        QzShowMessage(LoadText(kIdsHelpMissing).arg(helpFile_));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile_)))
        QzShowMessage(LoadText(kIdsHelpNotShown).arg(helpFile_));
}

void QzXVelmoraApplication::OpenPathRecursively(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return;
    const QDir folder(path);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith('.')) continue;
        if (entry.isDir())
            OpenPathRecursively(entry.absoluteFilePath());
        else
            OpenDocumentFile(entry.absoluteFilePath());
    }
}

void QzXVelmoraApplication::OnOptions() {
    if (!config_) return;
    QzXOptionsDialog::Run(*config_, frame_, [this] { ApplyWandTolerance(); });
}

int QzXVelmoraApplication::InitToolManager() {
    auto* tools = new (std::nothrow) VelmoraAppToolManager;
    // Without tools the pictures can still be shown and filtered.
    if (!tools) return 1;
    tools->RegisterTools();
    SetToolManager(tools);
    return 1;
}

void QzXVelmoraApplication::ApplyWandTolerance() {
    QzXToolManager* tools = GetToolManager();
    if (!tools || !config_) return;
    if (auto* wand =
            dynamic_cast<QzMToleranceTool*>(tools->FindToolByKind(qzvelmora::kToolMagicWand))) {
        int16_t tolerances[6] = {};
        wand->GetParameters(tolerances);
        for (int16_t& value : tolerances) value = static_cast<int16_t>(config_->wandTolerance);
        wand->SetParameters(tolerances);
    }
}

QzDocument* QzXVelmoraApplication::OpenPath(const QString& path) {
    QzDocument* document = QzXImageApplication::OpenPath(path);
    if (auto* picture = dynamic_cast<QzXVelmoraDocument*>(document)) {
        QzXDocumentFile* file = picture->GetDocFile();
        QzXImage* image = picture->GetBaseImage();
        const auto* jpeg = dynamic_cast<const QzXJPEGImageDocFile*>(file);
        const QzPalette* palette = image ? image->GetPalette() : nullptr;
        picture->FillFileValues(path, file ? file->GetKind() : 0, jpeg ? jpeg->HasExif() : 0,
                                image ? image->GetPixelType() : -1,
                                palette ? palette->GetCount() : 0, image ? image->GetWidth() : 0,
                                image ? image->GetHeight() : 0);
        picture->FillShootingValues(dynamic_cast<const QzXImageDocFile*>(file));
    }
    // A movie opens no window of its own: it plays in the movie dialog.
    if (!document && GetMovieFlag() &&
        QFileInfo(path).suffix().compare(QStringLiteral("mov"), Qt::CaseInsensitive) == 0)
        PlayMovie(path);
    return document;
}

void QzXVelmoraApplication::PlayMovie(const QString& path) { PlayMovieFile(path); }

QzDocTemplate* QzXVelmoraApplication::MakeImageTemplate() {
    return new QzDocTemplate(
        qzvelmora::kResImageTemplate, [] { return new QzXVelmoraDocument; },
        [] { return new QzXVelmoraFrameWindow; }, [] { return new QzXVelmoraView; });
}
