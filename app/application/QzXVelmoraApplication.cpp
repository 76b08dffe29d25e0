#include "app/application/QzXVelmoraApplication.h"

#include "editing/filters/base/QzFilterTable.h"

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
#include <QSplashScreen>
#include <QUrl>

#include "app/application/QzMToleranceTool.h"
#include "app/application/QzVelmoraIds.h"
#include "app/config/QzXVelmoraConfig.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "app/image/QzXVelmoraDocument.h"
#include "app/image/QzXVelmoraView.h"
#include "app/panes/QzFolderIndexDocument.h"
#include "app/panes/QzXCamView.h"
#include "app/panes/QzXVelmoraDocumentFrameWindow.h"
#include "camera/QzCameraHost.h"
#include "camera/QzXVelmoraCamera.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXImage.h"
#include "framework/app/QzXClipboard.h"
#include "framework/app/QzXProfile.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/services/QzXFilterRegistry.h"
#include "framework/services/QzXToolManager.h"
#include "imagefiles/bmp/QzXBMPImageDocFile.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/jpeg/QzXJFIFTemplateImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "imagefiles/movie/QzXQuickTimeDocFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "platform/os/QzTempFolder.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzDocTemplate.h"
#include "platform/ui/QzView.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

QString g_programTempFolder;
QzXVelmoraApplication::PhotoDeviceHandover g_photoDeviceHandover;

// The camera reads its port and speed from the configuration and writes a
// speed it found back into it.
class VelmoraConfigCameraHost : public QzCameraSystemHost
{
public:
    explicit VelmoraConfigCameraHost(QzXVelmoraConfig* config) : config_(config) {}
    int GetComPort() override { return config_ ? config_->comPort : 0; }
    int GetBaudRate() override { return config_ ? config_->baudRate : 0; }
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
    AddCommand(kCmdCloseAllImages, [this] { CloseAllDocuments(); });
    AddUpdateCommandUI(kCmdCloseAllImages,
                       [this](QzCmdUI* cmdUI) { UpdateCloseAllDocumentsUI(cmdUI); });
    AddCommand(kCmdRefresh, [this] {
        if (QzFolderIndexDocument* index = GetFolderIndexDocument()) index->Refresh();
        if (frame_) frame_->RefreshDriveTree(QString());
    });
    // Downloading is always offered; it tells by itself when no camera answers.
    AddUpdateCommandUI(kCmdDownloadAll, [](QzCmdUI* cmdUI) { cmdUI->Enable(true); });
    AddUpdateCommandUI(kCmdAppAbout, [](QzCmdUI* cmdUI) { cmdUI->Enable(true); });
}

QzXVelmoraApplication::~QzXVelmoraApplication() {
    // Normally gone with ExitApplicationData; a start-up that failed early
    // leaves them here.
    delete camera_;
    delete config_;
    delete splash_;
}

QzXVelmoraApplication* QzXVelmoraApplication::Get() {
    return dynamic_cast<QzXVelmoraApplication*>(QzApp::Get());
}

void QzXVelmoraApplication::SetPhotoDeviceHandover(PhotoDeviceHandover handover) {
    g_photoDeviceHandover = std::move(handover);
}

bool QzXVelmoraApplication::InitInstance() {
    if (ActivatePreviousInstance()) return false;
    const bool ok = QzXImageApplication::InitInstance();
    // Files dropped on the window are taken by the area of the child windows.
    if (frame_) frame_->setAcceptDrops(false);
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
    if (frame_ && frame_->GetCamView()) frame_->GetCamView()->SetCamera(camera_);
    HandCameraToBroker();
    const int result = InitRecentFilters(4);
    SetMovieFlag(StartMovies());
    ResetTempFolder();
    return result;
}

int QzXVelmoraApplication::ExitApplicationData() {
    if (frame_ && frame_->GetCamView()) frame_->GetCamView()->SetCamera(nullptr);
    delete camera_;
    camera_ = nullptr;
    if (config_) {
        config_->Save();
        delete config_;
        config_ = nullptr;
    }
    cameraHost_.reset();
    QzTempFolder::Remove();
    g_programTempFolder.clear();
    return QzXImageApplication::ExitApplicationData();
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
    // The Exif kinds join once their document files exist; a JPEG or TIFF
    // with an Exif block opens as its plain kind until then.
    kinds->RegisterKindWithStringId(&QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile,
                                    QzDoc::kKindJpeg, kIdsKindJpeg, ".jpg");
    kinds->RegisterKindWithStringId(&QzXTiffImageDocFile::CreateQzXTiffImageDocFile,
                                    QzDoc::kKindTiff, kIdsKindTiff, ".tif");
    kinds->RegisterKindWithStringId(&QzXBMPImageDocFile::CreateQzXBMPImageDocFile, QzDoc::kKindBmp,
                                    kIdsKindBmp, ".bmp");
    kinds->RegisterKindWithStringId(&QzXJFIFTemplateImageDocFile::CreateQzXJFIFTemplateImageDocFile,
                                    QzDoc::kKindJfifTemplate, kIdsKindJfifTemplate, ".jpg");
    kinds->RegisterKindWithStringId(&QzXQuickTimeDocFile::CreateQzXQuickTimeDocFile,
                                    QzDoc::kKindQuickTime, kIdsKindQuickTime, ".mov");
    return 1;
}

void QzXVelmoraApplication::ShowSplash() {
    if (splash_) return;
    splash_ = new QSplashScreen(SplashPicture(LoadText(kIdsAppTitle)));
    splash_->show();
    SetSplashTick(TickCount());
    SetSplashShown(1);
}

void QzXVelmoraApplication::CloseSplash(int reason) {
    (void)reason;
    if (!splash_) return;
    delete splash_;
    splash_ = nullptr;
    SetSplashShown(0);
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
    // The camera index shares the folder index's window until the camera's
    // own catalog is there to show.
    AddDocTemplate(new QzDocTemplate(
                       kResCameraIndexTemplate, [] { return new QzFolderIndexDocument; },
                       [] { return new QzXVelmoraDocumentFrameWindow; },
                       [] { return new QzFolderIndexSheet; }),
                   kKindCameraIndex);
    AddDocTemplate(new QzDocTemplate(
                       kResFolderIndexTemplate, [] { return new QzFolderIndexDocument; },
                       [] { return new QzXVelmoraDocumentFrameWindow; },
                       [] { return new QzFolderIndexSheet; }),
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
    auto* registry = new QzXFilterRegistry;
    SetFilterRegistry(registry);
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

QzFolderIndexDocument* QzXVelmoraApplication::GetFolderIndexDocument() const {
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

void QzXVelmoraApplication::ShowFolderInIndex(const QString& folder) {
    QzFolderIndexDocument* index = GetFolderIndexDocument();
    if (!index) {
        index = dynamic_cast<QzFolderIndexDocument*>(NewDocument(qzvelmora::kKindFolderIndex));
        folderIndex_ = index;
        if (!index) return;
        if (frame_ && !index->GetViews().empty())
            if (QzChildFrame* child = index->GetViews().front()->GetParentFrame())
                PlaceFolderIndex(child);
    }
    if (!index->OpenLocation(folder)) return;
    folderShown_ = index->GetLocation();
    indexMode_ = 0;
    if (config_) config_->SetLastFolder(QzString(folderShown_.toUtf8().constData()));
    if (!index->GetViews().empty())
        if (QzChildFrame* child = index->GetViews().front()->GetParentFrame()) {
            child->show();
            child->ActivateFrame();
        }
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
    if (QFileInfo::exists(helpFile_)) QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile_));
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

void QzXVelmoraApplication::SetCameraConnected(int connected) { cameraConnected_ = connected; }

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
    }
    // Movies are played by the media code once it is there; until then a
    // movie no picture kind takes opens nothing.
    return document;
}

QzDocTemplate* QzXVelmoraApplication::MakeImageTemplate() {
    return new QzDocTemplate(
        qzvelmora::kResImageTemplate, [] { return new QzXVelmoraDocument; },
        [] { return new QzXVelmoraFrameWindow; }, [] { return new QzXVelmoraView; });
}
