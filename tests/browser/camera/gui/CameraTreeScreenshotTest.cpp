// Pictures of the camera pane for a person to look at: the camera tree
// beside the camera index of the folder chosen in it, and the camera's
// settings dialog collapsed and expanded. Runs only with VP_SCREENSHOT_DIR
// set and a display (e.g. under Xvfb).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTest>
#include <cstdlib>
#include <string>

#include "browser/camera/VelmoraCameraContactSheet.h"
#include "camera/windows/QzXCamView.h"
#include "camera/windows/QzXCameraSettings.h"
#include "camera/windows/QzXCameraTreeDoc.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "platform/broker/QzXCatalogServer.h"
#include "tests/browser/camera/CameraIndexTestSupport.h"
#include "tests/camera/windows/CameraWindowTestSupport.h"

namespace {

class CameraPaneIndex : public camera_index_test::CameraIndexDocument
{
public:
    CameraPaneIndex() {
        SetViews(&sheet, &table);
        sheet.AttachDocument(this);
        table.AttachDocument(this);
    }
    VelmoraCameraContactSheet sheet;
    VelmoraCameraContactSheetTable table;
};

// A small real JPEG for a picture's thumbnail, so the index shows
// something: sky, a hill and a sun whose place moves with n.
camsim::Bytes ThumbnailJpeg(int n) {
    QImage image(80, 60, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(120, 170, 230));
    painter.setBrush(QColor(250, 210, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(12 + 10 * n, 18), 9, 9);
    painter.setBrush(QColor(60, 140, 70));
    painter.drawEllipse(QRect(-20, 38, 130, 60));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return camsim::Bytes(bytes.begin(), bytes.end());
}

// The window's part of the screen, saved as name.png in folder.
void SaveWindowShot(const char* folder, QWidget& window, const std::string& name) {
    QTest::qWait(100);
    const QRect frame = window.frameGeometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
        0, frame.x(), frame.y(), frame.width(), frame.height());
    EXPECT_TRUE(shot.save(QString::fromStdString(std::string(folder) + "/" + name + ".png")));
}

}  // namespace

class CameraPaneScreenshotTest : public camera_index_test::CameraIndexOnSim
{
protected:
    void SetUp() override {
        CameraIndexOnSim::SetUp();
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override {
        TmmTerminate();
        CameraIndexOnSim::TearDown();
    }
};

TEST_F(CameraPaneScreenshotTest, TreeBesideIndexAndSettingsBothWays) {
    const char* folder = std::getenv("VP_SCREENSHOT_DIR");
    if (!folder) GTEST_SKIP() << "VP_SCREENSHOT_DIR not set";
    camsim::Folder& trip = AddFolderWithPictures("TRIP", 6);
    camsim::CameraModel& cam = sim_->Camera();
    cam.AddPictures(cam.AddFolder(trip, "DAY2"), 2, 3000, 200);
    AddFolderWithPictures("HOME", 3);
    cam.SetText(22, "HOLIDAY CAMERA");
    // Adding a folder moves its siblings: TRIP is looked up again.
    for (size_t i = 0; i < Folder("TRIP").pictures.size(); ++i)
        Folder("TRIP").pictures[i].thumbnail = ThumbnailJpeg(int(i));
    ConnectCamera(9);

    camera_windows_test::RecordingWindowHost windowHost(host_, camera_);
    windowHost.connectedFlag = 1;
    QzXCameraTreeDoc treeDoc(windowHost);
    QSplitter pane;
    auto* tree = new QzXCamView(&pane);
    tree->SetDocument(&treeDoc);
    CameraPaneIndex index;
    ASSERT_TRUE(index.Open("\\TRIP"));
    // The thumbnails read now, in place of the index's idle-time reading.
    for (int i = 0; i < index.GetCount(); ++i) QzCS_ThumbnailImage(index.GetKeyAt(i), 1);
    pane.addWidget(tree);
    pane.addWidget(&index.sheet);
    // The sheet belongs to the index: the splitter must not delete it.
    struct GiveBack {
        QWidget* sheet;
        ~GiveBack() { sheet->setParent(nullptr); }
    } giveBack{&index.sheet};
    pane.setSizes({220, 620});
    pane.resize(840, 480);
    pane.move(0, 0);
    tree->BuildTree(QStringLiteral("TRIP"));
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    SaveWindowShot(folder, pane, "z2-camera-tree-with-index");

    for (const bool expanded : {false, true}) {
        QzXCameraSettings dialog(windowHost);
        ASSERT_TRUE(dialog.Initialize());
        dialog.move(0, 0);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        if (expanded) {
            ASSERT_TRUE(dialog.MoreButton()->isEnabled());
            dialog.MoreButton()->click();
            QCoreApplication::processEvents();
        }
        SaveWindowShot(folder, dialog,
                       expanded ? "z2-camera-settings-expanded" : "z2-camera-settings-collapsed");
    }
}
