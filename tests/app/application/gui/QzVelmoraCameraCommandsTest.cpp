// The application's camera side on the camera simulator: the connected flag
// and what its loss tells, the messages of camera answers, the refresh that
// reconnects, the camera index taking the folder index's place, the
// destination folder and the upload check; on a real X server, camera
// pictures dragged by the pointer onto the folder index and the drive tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/application/QzXVelmoraApplication.h"
#include "app/camera/QzCameraIndexDocument.h"
#include "app/config/QzXVelmoraConfig.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "app/image/QzXVelmoraDocument.h"
#include "app/properties/QzVelPropertyPages.h"
#include "browser/camera/VelmoraCameraContactSheetDocument.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/QzXContactSheet.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "browser/tree/QzXDriveView.h"
#include "core/image/QzXMemoryImage.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzCFolderPickerDialog.h"
#include "framework/controls/QzCProgressDlg.h"
#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzMessageEvent.h"
#include "platform/ui/QzView.h"
#include "tests/camera/CameraTestSupport.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"
#include "tests/support/TestWait.h"

namespace {

// The messages the camera commands show, as the user reads them.
const QString kConnectionLost = QStringLiteral(
    "The connection to the camera was lost. Check the cable and that the camera is switched on, "
    "then connect again.");

}  // namespace

// The program with its camera on the simulator's host.
class SimCameraVelmoraApp : public QzXVelmoraApplication
{
public:
    explicit SimCameraVelmoraApp(QzCameraHost& host) : host_(host) {}
    QString serverName;

    QString InstanceServerName() const override { return serverName; }
    QStringList CommandLineArguments() const override {
        return {QStringLiteral("velmora-pixenta"), QStringLiteral("-nosplash")};
    }
    QzXVelmoraCamera* CreateCamera() override { return new QzXVelmoraCamera(host_); }

private:
    QzCameraHost& host_;
};

class VelmoraCameraCommandsTest : public CameraOnSim
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        QDir().mkpath(Pictures());
        std::ofstream(configHome_.path() + "/user-dirs.dirs")
            << "XDG_PICTURES_DIR=\"" << Pictures().toStdString() << "\"\n";
        camsim::SimConfig config;
        config.asleep = false;
        Start(config);
        m_simPointer = sim_.get();
        auto& cam = sim_->Camera();
        cam.AddPictures(cam.AddFolder(cam.Root(), "100ABCDE"), 5, 3000, 300);
        cam.AddPictures(cam.AddFolder(cam.Root(), "B"), 3, 3000, 300);
        SetModelClass(qzcam::kClassFolders);
        SetCameraClockOffBy(0);
        oldBoxes_ = QzSetMessageBoxHandler([this](const QzMessageBoxRequest& request) {
            boxes.push_back(request.text);
            return QMessageBox::Ok;
        });
        // The camera reaches the camera server through the broker, as the
        // program's start sets it up.
        QzXVelmoraApplication::SetPhotoDeviceHandover(
            [](QzPhotoCamera* camera, const QzString& type) {
                QzString serverType(type);
                QzCS_SetPhotoDevice(dynamic_cast<QzXVelmoraCamera*>(camera), &serverType);
                return 0;
            });
        app_ = std::make_unique<SimCameraVelmoraApp>(host_);
        app_->serverName =
            QStringLiteral("velmora-camera-test-%1-%2").arg(::getpid()).arg(++serial_);
        ASSERT_TRUE(app_->InitInstance());
        started_ = true;
    }
    void TearDown() override {
        QzXVelmoraApplication::SetConnectionLostNotice(nullptr);
        QzXVelmoraApplication::SetPhotoDeviceHandover(nullptr);
        QzXVelmoraApplication::SetDownloadAllHandler(nullptr);
        QzSetFolderPickerHandler(nullptr);
        if (app_ && started_) app_->ExitInstance();
        app_.reset();
        QzSetMessageBoxHandler(oldBoxes_);
        QCoreApplication::setApplicationName(QStringLiteral("test_ui_gui"));
        CameraOnSim::TearDown();
    }
    QString Pictures() const { return QString::fromStdString(data_.path()) + "/Pictures"; }
    QzXVelmoraCamera* Camera() const { return app_->GetCamera(); }
    QzChildFrame* FrameOf(QzDocument* document) const {
        return document && !document->GetViews().empty()
                   ? document->GetViews().front()->GetParentFrame()
                   : nullptr;
    }
    // The camera's type text, as the simulator is set up to answer it.
    static std::string CameraType() {
        for (const auto& m : qzcam::kModelCodes)
            if (m.modelClass == qzcam::kClassFolders) return std::string(m.code) + " X";
        return std::string();
    }

    TestConfigHome configHome_;
    TestTempDir data_;
    TestTempDir cache_;
    TestTempDir runtime_;
    ScopedEnvVar cacheEnv_{"XDG_CACHE_HOME", cache_.path()};
    ScopedEnvVar runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
    std::unique_ptr<SimCameraVelmoraApp> app_;
    std::vector<QString> boxes;
    bool started_ = false;
    static inline int serial_ = 0;

private:
    QzMessageBoxHandler oldBoxes_;
};

// The flag's fall from set to clear tells the user and the camera server,
// once; setting it, or clearing it again, tells nobody.
TEST_F(VelmoraCameraCommandsTest, LosingTheConnectionIsToldOnce) {
    std::vector<std::string> notices;
    QzXVelmoraApplication::SetConnectionLostNotice(
        [&](const QzString& type) { notices.push_back(type.GetText()); });
    app_->SetCameraConnected(1);
    app_->SetCameraConnected(1);
    EXPECT_TRUE(boxes.empty());
    app_->SetCameraConnected(0);
    app_->SetCameraConnected(0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), kConnectionLost);
    EXPECT_EQ(notices, std::vector<std::string>{"Camera"});
}

// Asked whether the camera is there, a camera that answers keeps the flag;
// one that no longer answers clears it, with the message.
TEST_F(VelmoraCameraCommandsTest, ConnectedFlagFollowsTheCamerasAnswer) {
    EXPECT_EQ(app_->IsCameraConnected(), 0) << "never connected: the camera is not asked";
    ASSERT_EQ(Camera()->Connect(), 0);
    app_->SetCameraConnected(1);
    Forget();
    EXPECT_EQ(app_->IsCameraConnected(), 1);
    EXPECT_GT(ToCamera(camsim::kFrameCommand), 0u) << "the camera was asked";
    EXPECT_TRUE(boxes.empty());

    // A new camera object that has not connected answers "not connected".
    std::unique_ptr<QzXVelmoraCamera> unplugged = std::make_unique<QzXVelmoraCamera>(host_);
    char type[CAM_TYPE_BUFFER] = {};
    ASSERT_EQ(unplugged->CheckAlive(type), qzcam::kNotConnected);
    sim_.reset();  // the line goes dead
    m_simPointer = nullptr;
    port_.reset();
    clock_.reset();
    DravlinkUseBackends(nullptr, nullptr);
    EXPECT_EQ(app_->IsCameraConnected(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), kConnectionLost);
}

// The message each camera answer gives while connected; without a
// connection every answer says the connection is lost.
TEST_F(VelmoraCameraCommandsTest, CameraAnswersGiveTheirMessages) {
    struct Case {
        int code;
        const char* message;  // null: none
    };
    const Case cases[] = {
        {1, "This picture cannot be sent to the camera connected."},
        {250, "This picture cannot be sent to the camera connected."},
        {251, "There is no memory card in the camera."},
        {252, "The camera's battery is low. Replace it or use the power adapter."},
        {253, "The camera connected is not a Velmora camera."},
        {255,
         "The connection to the camera was lost. Check the cable and that the camera is "
         "switched on, then connect again."},
        {7, nullptr},
    };
    app_->SetCameraConnected(1);
    for (const Case& c : cases) {
        boxes.clear();
        EXPECT_EQ(app_->ReportCameraError(c.code), c.code);
        if (!c.message) {
            EXPECT_TRUE(boxes.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << c.code;
        EXPECT_EQ(boxes.front(), QString::fromUtf8(c.message)) << c.code;
    }
    app_->SetCameraConnected(0);
    boxes.clear();
    app_->ReportCameraError(252);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), kConnectionLost);
}

// The camera index takes the folder index's place, maximised as it was; the
// folder index comes back in its place. The count of the location shown is
// in the status bar, and the location's number is kept for captions.
TEST_F(VelmoraCameraCommandsTest, CameraIndexTakesTheFolderIndexsPlace) {
    for (const char* name : {"a.jpg", "b.JPG"}) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(Pictures() + "/" + name, "JPEG"));
    }
    std::ofstream((Pictures() + "/notes.txt").toStdString()) << "not a picture";
    app_->ShowFolderInIndex(Pictures());
    QzXVelmoraAppFrameWindow* frame = app_->GetAppFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetPaneText(1), QStringLiteral("2 pictures"));
    QzChildFrame* folderFrame = FrameOf(app_->GetFolderIndexDocument());
    ASSERT_NE(folderFrame, nullptr);
    folderFrame->showMaximized();

    ASSERT_EQ(Camera()->Connect(), 0);
    app_->SetCameraConnected(1);
    app_->ShowCameraFolderInIndex(QStringLiteral("\\100ABCDE"));
    QzCameraIndexDocument* camera = app_->GetCameraIndexDocument();
    ASSERT_NE(camera, nullptr);
    QzChildFrame* cameraFrame = FrameOf(camera);
    ASSERT_NE(cameraFrame, nullptr);
    EXPECT_EQ(camera->GetCount(), 5);
    // The window shows the camera's sheet, its table ready beside it.
    EXPECT_NE(dynamic_cast<QzCameraIndexSheet*>(camera->GetThumbnailView()), nullptr);
    EXPECT_NE(dynamic_cast<QzCameraIndexTable*>(camera->GetTableView()), nullptr);
    EXPECT_EQ(frame->GetPaneText(1), QStringLiteral("5 pictures"));
    EXPECT_EQ(app_->GetCameraFolderNumber(), 100);
    EXPECT_EQ(app_->GetIndexMode(), 1);
    EXPECT_TRUE(cameraFrame->isVisible());
    EXPECT_TRUE(cameraFrame->isMaximized());
    EXPECT_FALSE(folderFrame->isVisible());
    EXPECT_FALSE(folderFrame->isEnabled());

    app_->ShowCameraFolderInIndex(QStringLiteral("\\B"));
    EXPECT_EQ(camera->GetCount(), 3);
    EXPECT_EQ(app_->GetCameraFolderNumber(), 0);

    app_->ShowFolderInIndex(Pictures());
    EXPECT_EQ(app_->GetIndexMode(), 0);
    EXPECT_TRUE(folderFrame->isVisible());
    EXPECT_TRUE(folderFrame->isEnabled());
    EXPECT_TRUE(folderFrame->isMaximized());
    EXPECT_FALSE(cameraFrame->isVisible());
    EXPECT_EQ(frame->GetPaneText(1), QStringLiteral("2 pictures"));

    // Whatever showed the other index again, it steps aside when the frame
    // tidies up, in either mode.
    cameraFrame->show();
    frame->HideInactiveIndexWindow();
    EXPECT_FALSE(cameraFrame->isVisible());
    EXPECT_TRUE(folderFrame->isVisible());
    app_->ShowCameraFolderInIndex(QStringLiteral("\\B"));
    folderFrame->show();
    frame->HideInactiveIndexWindow();
    EXPECT_FALSE(folderFrame->isVisible());
    EXPECT_TRUE(cameraFrame->isVisible());
}

// Refresh in front of the camera reconnects and shows the camera again; a
// second press while the camera tree's guard runs sends nothing.
TEST_F(VelmoraCameraCommandsTest, CameraRefreshReconnectsOnceWithinTheGuard) {
    app_->ShowCameraFolderInIndex(QStringLiteral("\\B"));
    QzCameraIndexDocument* camera = app_->GetCameraIndexDocument();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetCount(), -1) << "no camera connected yet";
    EXPECT_EQ(app_->GetCameraConnectedFlag(), 0);

    app_->OnCommand(qzvelmora::kCmdRefresh);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(app_->GetCameraConnectedFlag(), 1);
    EXPECT_TRUE(Camera()->IsConnected());
    EXPECT_NE(app_->GetAppFrame()->GetCameraGuard(), 0);

    Forget();
    app_->OnCommand(qzvelmora::kCmdRefresh);
    EXPECT_EQ(ToCamera(camsim::kFrameCommand), 0u);
}

// A refresh whose reconnect fails tells why and leaves the camera index as
// it was.
TEST_F(VelmoraCameraCommandsTest, FailedCameraRefreshReportsAndStops) {
    app_->ShowCameraFolderInIndex(QStringLiteral("\\B"));
    port_->Attach(1, SimPort::Line::Missing);
    app_->OnCommand(qzvelmora::kCmdRefresh);
    EXPECT_EQ(app_->GetCameraConnectedFlag(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), kConnectionLost);
    EXPECT_EQ(app_->GetAppFrame()->GetCameraGuard(), 0) << "the tree was not built";
}

// The destination picker: a folder without write bits is refused with its
// message (root included); the folder shown in the index is read again the
// next time it is shown.
TEST_F(VelmoraCameraCommandsTest, DestinationFolderMustBeWritable) {
    const QString locked = QString::fromStdString(data_.path()) + "/locked";
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(::chmod(locked.toLocal8Bit().constData(), 0555), 0);
    QString answer;
    QzSetFolderPickerHandler([&](QzFolderPickerRequest& request) {
        request.chosen = answer;
        return true;
    });
    answer = locked;
    QString folder = Pictures();
    EXPECT_FALSE(app_->ChooseDestinationFolder(&folder));
    EXPECT_EQ(folder, Pictures());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(),
              QStringLiteral("Pictures cannot be saved in this folder. Choose a folder "
                             "you can write to."));
    ::chmod(locked.toLocal8Bit().constData(), 0755);

    app_->ShowFolderInIndex(Pictures());
    QString shown;
    ASSERT_TRUE(app_->GetIndexFolder(&shown));
    answer = Pictures();
    folder.clear();
    ASSERT_TRUE(app_->ChooseDestinationFolder(&folder));
    EXPECT_EQ(folder, Pictures());
    EXPECT_FALSE(app_->GetIndexFolder(&shown)) << "the index must read the folder again";

    QzSetFolderPickerHandler([](QzFolderPickerRequest&) { return false; });
    EXPECT_FALSE(app_->ChooseDestinationFolder(&folder));
}

namespace {

// A JPEG whose picture information records camera type.
void WritePictureOfCamera(const std::string& path, const char* type) {
    std::unique_ptr<QzXJPEGImageDocFile> doc(
        static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    auto* props = new QzXImageFilePropertySet;
    props->SetOriginTag(QzProp::kOriginPictureInfo);
    props->SetValue(QzProp::kMakerTemplateTag, QzProp::kAscii,
                    static_cast<uint32_t>(std::strlen(type) + 1), type);
    doc->SetPropertySet(props);
    QzXMemoryImage picture;
    ASSERT_EQ(picture.Create(kQzPixRGB, 80, 60, nullptr), 0);
    std::vector<uint8_t> pattern = ImageFileTest::TestPattern(80, 60, 3);
    ASSERT_EQ(picture.PutPixels(pattern.data(), 80 * 3, QzRect(0, 0, 80, 60), kQzChanThree, 1, 0),
              0);
    ASSERT_EQ(doc->MakeThumbnail(&picture), 0);
    ASSERT_EQ(doc->WriteImage(&picture, nullptr), 0) << doc->GetErrorDetail();
}

}  // namespace

// A picture suits the camera whose type its file recorded (in any letter
// case), and a template picture suits every camera; anything else, a picture
// that recorded no camera and a file that is no picture, does not.
TEST_F(VelmoraCameraCommandsTest, UploadCheckComparesTheRecordedCameraType) {
    const std::string folder = data_.path();
    const std::string own = CameraType();
    std::string lower = own;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::string recorded;  // empty: no picture information
        int expected;
    };
    const Case cases[] = {
        {"own.jpg", own + " 1.0", 0},
        {"lower.jpg", lower, 0},
        {"template.jpg", "tmpl-7", 0},
        {"other.jpg", "VDC-20 X", kQzUploadIncompatible},
        {"short.jpg", own.substr(0, 3), kQzUploadIncompatible},
        {"plain.jpg", "", kQzUploadIncompatible},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        if (c.recorded.empty()) {
            QImage picture(16, 16, QImage::Format_RGB32);
            picture.fill(Qt::green);
            ASSERT_TRUE(picture.save(QString::fromStdString(path), "JPEG"));
        } else {
            WritePictureOfCamera(path, c.recorded.c_str());
        }
    }
    std::ofstream(folder + "/text.jpg") << "no picture here";

    const QString first = QString::fromStdString(folder + "/own.jpg");
    EXPECT_EQ(app_->CheckUploadCompatibility(first), qzcam::kNotConnected);
    ASSERT_EQ(Camera()->Connect(), 0);
    for (const Case& c : cases)
        EXPECT_EQ(app_->CheckUploadCompatibility(QString::fromStdString(folder + "/" + c.name)),
                  c.expected)
            << c.name;
    EXPECT_EQ(app_->CheckUploadCompatibility(QString::fromStdString(folder + "/text.jpg")),
              kQzUploadIncompatible);
    EXPECT_EQ(app_->CheckUploadCompatibility(QString::fromStdString(folder + "/missing.jpg")),
              kQzUploadIncompatible);
}

// Download All is always offered and reaches the downloads' handler.
TEST_F(VelmoraCameraCommandsTest, DownloadAllReachesItsHandler) {
    int downloads = 0;
    QzXVelmoraApplication::SetDownloadAllHandler([&] { ++downloads; });
    app_->OnCommand(qzvelmora::kCmdDownloadAll);
    EXPECT_EQ(downloads, 1);
}

// Reconnecting asks a camera marked connected to connect again and leaves
// the status line empty; a camera not marked connected is left alone.
TEST_F(VelmoraCameraCommandsTest, ReconnectOnlyWhileMarkedConnected) {
    ASSERT_EQ(Camera()->Connect(), 0);
    Forget();
    app_->ReconnectCamera();
    EXPECT_EQ(ToCamera(camsim::kFrameCommand), 0u) << "not marked connected";

    app_->SetCameraConnected(1);
    Forget();
    app_->ReconnectCamera();
    EXPECT_GT(ToCamera(camsim::kFrameCommand), 0u);
    EXPECT_TRUE(Camera()->IsConnected());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(app_->GetAppFrame()->GetPaneText(0).isEmpty());
}

// The camera index's properties: the sheet of the one selected picture, read
// from the camera; the protection ticked on its details page reaches the
// camera only when the sheet ends with OK.
TEST_F(VelmoraCameraCommandsTest, CameraPropertiesProtectThePictureOnlyOnOk) {
    ASSERT_EQ(Camera()->Connect(), 0);
    app_->SetCameraConnected(1);
    app_->ShowCameraFolderInIndex(QStringLiteral("\\100ABCDE"));
    QzCameraIndexDocument* index = app_->GetCameraIndexDocument();
    ASSERT_NE(index, nullptr);
    const camsim::Picture& picture = sim_->Camera().Root().folders[0].pictures[1];
    ASSERT_EQ(picture.protection, 0u);
    index->ClearSelection();
    index->AddToSelection(index->GetKeyAt(1));
    struct Seen {
        QString caption, name;
        bool protectEnabled = false;
    };
    std::vector<Seen> sheets;
    int answer = QDialog::Rejected;
    QzVelPropertySheet::SetRunner([&](QzVelPropertySheet& sheet) {
        Seen seen;
        seen.caption = sheet.windowTitle();
        if (QzVelPropertyPage* general = sheet.GetPage(0)) {
            general->Make();
            if (auto* name = qobject_cast<QLabel*>(general->Control(QzVelGeneralPage::kIdFileName)))
                seen.name = name->text();
        }
        if (QzVelPropertyPage* detail = sheet.GetPage(1)) {
            detail->Make();
            if (auto* box =
                    qobject_cast<QCheckBox*>(detail->Control(QzVelDetailPage::kIdProtect))) {
                seen.protectEnabled = box->isEnabled();
                box->setChecked(true);
            }
        }
        sheets.push_back(seen);
        return answer;
    });
    EXPECT_TRUE(index->OnCommand(QzIndexCmd::kProperties));
    EXPECT_EQ(picture.protection, 0u);
    answer = QDialog::Accepted;
    EXPECT_TRUE(index->OnCommand(QzIndexCmd::kProperties));
    QzVelPropertySheet::SetRunner({});
    EXPECT_NE(picture.protection, 0u);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].caption, QStringLiteral("Properties"));
    EXPECT_EQ(sheets[0].name.toStdString(), picture.fileName);
    EXPECT_TRUE(sheets[0].protectEnabled);
}

// A camera picture opens in an image window from a temporary copy, untitled
// so that saving asks for a name, showing what the camera says of it.
TEST_F(VelmoraCameraCommandsTest, OpenedCameraPictureIsUntitledWithTheCamerasValues) {
    camsim::Picture& picture = sim_->Camera().Root().folders[0].pictures[0];
    ImageFileTest::JpegSpec spec;
    spec.width = 40;
    spec.height = 30;
    const std::string jpeg = ImageFileTest::EncodeJpeg(spec);
    picture.data.assign(jpeg.begin(), jpeg.end());
    picture.protection = 1;
    ASSERT_EQ(Camera()->Connect(), 0);
    app_->SetCameraConnected(1);
    app_->ShowCameraFolderInIndex(QStringLiteral("\\100ABCDE"));
    QzCameraIndexDocument* index = app_->GetCameraIndexDocument();
    ASSERT_NE(index, nullptr);
    // Watch what the program's opening hands back.
    auto& services = VelmoraCameraContactSheetDocument::GetServices();
    const auto open = services.openPicture;
    ASSERT_TRUE(open);
    QzXVelmoraDocument* opened = nullptr;
    QString copy;
    services.openPicture = [&](const QString& path, int32_t key) {
        copy = path;
        QzXDocument* document = open(path, key);
        opened = dynamic_cast<QzXVelmoraDocument*>(document);
        return document;
    };
    index->ClearSelection();
    index->AddToSelection(index->GetKeyAt(0));
    EXPECT_TRUE(index->OnCommand(QzXContactSheetDocument::kCmdIndexOpen));
    services.openPicture = open;
    ASSERT_NE(opened, nullptr) << copy.toStdString();
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(jpeg.data(), static_cast<qsizetype>(jpeg.size())));
    EXPECT_EQ(opened->GetUntitledNumber(), 1);
    const QzVelmoraDisplayValues& values = opened->DisplayValues();
    EXPECT_EQ(values.diskPicture, 0);
    EXPECT_EQ(values.fileName.toStdString(), picture.fileName);
    EXPECT_EQ(values.protectedFlag, 1);
    EXPECT_EQ(values.commentReadOnly, 1);
    EXPECT_FALSE(values.pictureSize.isEmpty());
    EXPECT_TRUE(boxes.empty());
}

// Deleting camera pictures shows each picture's name as it goes; Cancel
// stops after the picture in hand, and the pictures deleted stay deleted.
TEST_F(VelmoraCameraCommandsTest, CancelledCameraDeleteKeepsWhatWasDeleted) {
    ASSERT_EQ(Camera()->Connect(), 0);
    app_->SetCameraConnected(1);
    app_->ShowCameraFolderInIndex(QStringLiteral("\\100ABCDE"));
    QzCameraIndexDocument* index = app_->GetCameraIndexDocument();
    ASSERT_NE(index, nullptr);
    const std::vector<camsim::Picture>& pictures = sim_->Camera().Root().folders[0].pictures;
    ASSERT_EQ(pictures.size(), 5u);
    index->ClearSelection();
    for (int i : {1, 2, 3}) index->AddToSelection(index->GetKeyAt(i));
    QzXUIContext* ui = QzXUIContext::GetDefault();
    ASSERT_NE(ui, nullptr);
    ui->SetShowDelay(0);
    std::vector<QString> told;
    QzSetMessageBoxHandler([&told](const QzMessageBoxRequest& request) {
        told.push_back(request.text);
        return request.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    });
    QStringList texts;
    bool pressed = false;
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QzCProgressDlg* dialog = ui->GetDialog();
        if (!dialog || pressed) return;
        if (auto* text = dialog->findChild<QLabel*>(QString::number(QzCProgressDlg::kIdText)))
            if (texts.isEmpty() || texts.back() != text->text()) texts << text->text();
        if (pictures.size() != 4) return;
        pressed = true;
        dialog->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    user.start();
    const std::string first = pictures[1].fileName;
    EXPECT_TRUE(index->OnCommand(QzIndexCmd::kDelete));
    user.stop();
    ui->SetShowDelay(2000);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(pictures.size(), 4u);
    EXPECT_TRUE(texts.contains(QStringLiteral("Deleting %1").arg(QString::fromStdString(first))))
        << texts.join('|').toStdString();
    ASSERT_EQ(told.size(), 2u);  // the question, then how far it went
    EXPECT_EQ(told[1],
              QStringLiteral("Deleting was stopped: 1 of the 3 selected pictures were deleted."));
}

// The camera table builds its columns anew when the details settings tell
// it the "Camera Details" list changed.
TEST_F(VelmoraCameraCommandsTest, CameraTableFollowsTheChangedDetailsList) {
    ASSERT_EQ(Camera()->Connect(), 0);
    app_->SetCameraConnected(1);
    app_->ShowCameraFolderInIndex(QStringLiteral("\\100ABCDE"));
    QzCameraIndexDocument* index = app_->GetCameraIndexDocument();
    ASSERT_NE(index, nullptr);
    auto* table = dynamic_cast<QzCameraIndexTable*>(index->GetTableView());
    ASSERT_NE(table, nullptr);
    const auto shownTypes = [&] {
        std::vector<int> types;
        for (const auto& column : table->GetColumns().Columns()) types.push_back(column.type);
        return types;
    };
    QzXVelmoraConfig* config = app_->GetConfig();
    std::vector<int> configured(config->GetCameraColumns(),
                                config->GetCameraColumns() + config->GetCameraColumnCount());
    ASSERT_GE(configured.size(), 2u);
    EXPECT_EQ(shownTypes(), configured);
    config->RemoveCameraDetailsColumn(configured.back());
    configured.pop_back();
    QzSendMessageToDescendants(app_->GetAppFrame(), QzIndexMessage::kDetailsChanged);
    EXPECT_EQ(shownTypes(), configured);
}

// Real drags of camera pictures on a real X server: the pointer is driven
// by xdotool from outside the program, so the drag runs through the
// windowing system and the target gets what the drag hands it there, not a
// mime object a test made up. Runs only under xcb.
class CameraDragOnScreenTest : public VelmoraCameraCommandsTest
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X server";
        xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool_.isEmpty()) GTEST_SKIP() << "needs xdotool";
        set_ = true;
        VelmoraCameraCommandsTest::SetUp();
    }
    void TearDown() override {
        if (set_) VelmoraCameraCommandsTest::TearDown();
    }

    // Presses at from, moves to to in steps and releases there, all by
    // xdotool while this loop keeps running (the drag runs inside it).
    // With VP_DRAG_SHOTS set, the screen is saved there mid-drag as name.
    void DragWithPointer(QPoint from, QPoint to, const QString& name) {
        QStringList args = {
            QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
            QStringLiteral("sleep"),     QStringLiteral("0.2"),     QStringLiteral("mousedown"),
            QStringLiteral("1"),         QStringLiteral("sleep"),   QStringLiteral("0.2")};
        const int steps = 12;
        for (int step = 1; step <= steps; ++step) {
            const QPoint at = from + (to - from) * step / steps;
            args << QStringLiteral("mousemove") << QString::number(at.x())
                 << QString::number(at.y()) << QStringLiteral("sleep") << QStringLiteral("0.05");
        }
        // Some more moves on the target before the release: the drag's
        // messages to the target and its answers go through the X server,
        // and a release before the target has answered drops nothing.
        for (int wiggle : {1, -1, 1, -1, 0})
            args << QStringLiteral("mousemove") << QString::number(to.x() + wiggle)
                 << QString::number(to.y()) << QStringLiteral("sleep") << QStringLiteral("0.15");
        // One process does it all: the drag runs in a loop inside this
        // one until the release, so nothing here can wait for a first part.
        QString script = xdotool_ + QLatin1Char(' ') + args.join(QLatin1Char(' '));
        if (!qEnvironmentVariableIsEmpty("VP_DRAG_SHOTS"))
            script +=
                QStringLiteral("; import -window root \"$VP_DRAG_SHOTS/z2f-%1.png\"").arg(name);
        script += QStringLiteral("; ") + xdotool_ + QStringLiteral(" mouseup 1");
        QProcess pointer;
        pointer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        ASSERT_TRUE(pointer.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; },
                                    test_wait::kAsLongAsItTakes))
            << "the pointer script did not end";
        ASSERT_EQ(pointer.exitCode(), 0) << pointer.readAllStandardError().toStdString();
        QTest::qWait(200);
    }

    // The centre of the sheet's cell of the picture at position, on screen.
    static QPoint CellOnScreen(QWidget* sheet, int position, QzCameraIndexDocument* index) {
        QzRect cell;
        if (!dynamic_cast<QzXContactSheet*>(sheet)->GetKeyCellRect(index->GetKeyAt(position),
                                                                   &cell))
            return {};
        return sheet->mapToGlobal(
            QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    }

    QString xdotool_;
    bool set_ = false;
};

// Two camera pictures dragged from the camera index's sheet onto the folder
// index, then one onto a folder of the drive tree: the files arrive as the
// camera holds them, under the next free numbered names.
TEST_F(CameraDragOnScreenTest, PicturesDraggedOntoTheFolderIndexAndTheDriveTreeArrive) {
    const QString root = QString::fromStdString(data_.path());
    const QString shown = root + QStringLiteral("/shown");
    const QString other = root + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(shown));
    ASSERT_TRUE(QDir().mkpath(other));
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(shown + QStringLiteral("/P0041.JPG"), "JPEG"));
    }
    // Real pictures, so that the folder index lists them once they arrive.
    for (int i = 0; i < 3; ++i) {
        ImageFileTest::JpegSpec spec;
        spec.width = 40 + i;
        spec.height = 30;
        const std::string jpeg = ImageFileTest::EncodeJpeg(spec);
        camsim::Picture& picture = sim_->Camera().Root().folders[0].pictures[i];
        picture.data.assign(jpeg.begin(), jpeg.end());
    }
    app_->GetConfig()->nameSetting = 1;
    QzXVelmoraAppFrameWindow* frame = app_->GetAppFrame();
    ASSERT_NE(frame, nullptr);
    QzXDriveView* tree = frame->GetDriveView();
    tree->SetOpenFolderHandler(nullptr);
    tree->SetVolumeSource([root] {
        return std::vector<QzVolume>{{root, root, QzVolumeKind::Fixed}};
    });

    app_->ShowFolderInIndex(shown);
    QzChildFrame* folderFrame = FrameOf(app_->GetFolderIndexDocument());
    ASSERT_NE(folderFrame, nullptr);
    ASSERT_EQ(Camera()->Connect(), 0);
    app_->SetCameraConnected(1);
    app_->ShowCameraFolderInIndex(QStringLiteral("\\100ABCDE"));
    QzCameraIndexDocument* index = app_->GetCameraIndexDocument();
    ASSERT_NE(index, nullptr);
    QzChildFrame* cameraFrame = FrameOf(index);
    ASSERT_NE(cameraFrame, nullptr);

    // Both indexes side by side in the program's window, mapped and raised.
    frame->setGeometry(0, 0, 1200, 900);
    frame->show();
    frame->raise();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    folderFrame->show();
    folderFrame->setEnabled(true);
    for (QzChildFrame* child : {cameraFrame, folderFrame}) child->showNormal();
    const QSize area = frame->GetMDIClient()->viewport()->size();
    cameraFrame->setGeometry(0, 0, area.width() / 2, area.height());
    folderFrame->setGeometry(area.width() / 2, 0, area.width() / 2, area.height());
    tree->expand(tree->GetRootItem()->child(0)->index());
    QTest::qWait(300);

    auto* sheet = dynamic_cast<QWidget*>(index->GetThumbnailView());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    QWidget* folderView = nullptr;
    for (QzMContactSheetView* view : {app_->GetFolderIndexDocument()->GetThumbnailView(),
                                      app_->GetFolderIndexDocument()->GetTableView()})
        if (auto* widget = dynamic_cast<QWidget*>(view); widget && widget->isVisible())
            folderView = widget;
    ASSERT_NE(folderView, nullptr);
    const std::vector<camsim::Picture>& pictures = sim_->Camera().Root().folders[0].pictures;
    ASSERT_GE(index->GetCount(), 3);

    // Two pictures onto the folder index: P0042 and P0043 follow P0041.
    index->ClearSelection();
    index->AddToSelection(index->GetKeyAt(0));
    index->AddToSelection(index->GetKeyAt(1));
    const QPoint fromFirst = CellOnScreen(sheet, 0, index);
    ASSERT_FALSE(fromFirst.isNull());
    DragWithPointer(fromFirst, folderView->mapToGlobal(folderView->rect().center()),
                    QStringLiteral("folder-index"));
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    const auto cameraBytes = [](const camsim::Picture& picture) {
        return QByteArray(reinterpret_cast<const char*>(picture.data.data()),
                          static_cast<qsizetype>(picture.data.size()));
    };
    const QString extension = QFileInfo(QString::fromStdString(pictures[0].fileName)).suffix();
    EXPECT_EQ(bytesOf(shown + QStringLiteral("/P0042.") + extension), cameraBytes(pictures[0]));
    EXPECT_EQ(bytesOf(shown + QStringLiteral("/P0043.") + extension), cameraBytes(pictures[1]));
    EXPECT_EQ(QDir(shown).entryList(QDir::Files).size(), 3);
    // The folder index shows what arrived.
    VelmoraDiskContactSheetDocument* folderIndex = app_->GetFolderIndexDocument();
    EXPECT_TRUE(QTest::qWaitFor([folderIndex] { return folderIndex->GetCount() == 3; },
                                test_wait::kAsLongAsItTakes))
        << "the folder index shows " << folderIndex->GetCount() << " pictures";

    // The third picture onto the folder "other" of the drive tree: the
    // first numbered name there.
    QStandardItem* volume = tree->GetRootItem()->child(0);
    QStandardItem* target = nullptr;
    for (int row = 0; row < volume->rowCount(); ++row)
        if (volume->child(row)->text() == QStringLiteral("other")) target = volume->child(row);
    ASSERT_NE(target, nullptr);
    const QPoint onTree = tree->viewport()->mapToGlobal(tree->visualRect(target->index()).center());
    index->ClearSelection();
    index->AddToSelection(index->GetKeyAt(2));
    DragWithPointer(CellOnScreen(sheet, 2, index), onTree, QStringLiteral("drive-tree"));
    EXPECT_EQ(QDir(other).entryList(QDir::Files), QStringList{QStringLiteral("P0001.") + extension})
        << "the tree noted " << tree->GetNotedDropFolder().toStdString();
    EXPECT_EQ(bytesOf(other + QStringLiteral("/P0001.") + extension), cameraBytes(pictures[2]));
    EXPECT_TRUE(boxes.empty());
    // The downloaded copies went once they were copied in, wherever under
    // the program's temporary folder the drag put them.
    const QString temporary = GetProgramTempFolder();
    ASSERT_FALSE(temporary.isEmpty());
    QStringList left;
    QDirIterator walk(temporary, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) left << walk.next();
    EXPECT_EQ(left, QStringList{});
}
