#include <QCoreApplication>
#include <QKeyEvent>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTest>

#include "camera/windows/QzXCamView.h"
#include "camera/windows/QzXCameraTreeDoc.h"
#include "tests/camera/windows/CameraWindowTestSupport.h"

using camera_windows_test::RecordingWindowHost;

class CameraTreeTest : public CameraOnSim
{
protected:
    void SetUp() override { camera_windows_test::EnsureApplication(); }
    void TearDown() override {
        view_.reset();
        CameraOnSim::TearDown();
    }
    // The camera: root folders X (holding Y, holding Y1) and Z, added Z
    // first so the tree has to sort them.
    void StartWithFolders() {
        StartCamera();
        sim_->Camera().SetText(22, "TRIP CAMERA");
        camsim::CameraModel& cam = sim_->Camera();
        cam.AddFolder(cam.Root(), "Z");
        camsim::Folder& x = cam.AddFolder(cam.Root(), "X");
        camsim::Folder& y = cam.AddFolder(x, "Y");
        cam.AddFolder(y, "Y1");
    }
    void MakeView() {
        view_ = std::make_unique<QzXCamView>();
        view_->SetDocument(&document_);
        view_->resize(300, 300);
    }
    // The tree as text: each item's label, children in brackets.
    static std::string Shape(const QStandardItem* item) {
        std::string text = item->text().toStdString();
        if (item->rowCount() == 0) return text;
        text += "(";
        for (int row = 0; row < item->rowCount(); ++row) {
            if (row > 0) text += " ";
            text += Shape(item->child(row));
        }
        return text + ")";
    }
    void Choose(const QString& path) {
        QStandardItem* item = view_->FindItemByPath(path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        view_->setCurrentIndex(view_->Model()->indexFromItem(item));
        view_->SetPendingFolder(item->text());
        QCoreApplication::processEvents();
    }

    RecordingWindowHost windowHost_{host_, camera_};
    QzXCameraTreeDoc document_{windowHost_};
    std::unique_ptr<QzXCamView> view_;
};

TEST_F(CameraTreeTest, ThreeLevelsLandUnderTheirOwnParents) {
    StartWithFolders();
    ConnectAs(9);
    windowHost_.connectedFlag = 1;
    MakeView();
    EXPECT_FALSE(view_->BuildTree(QString()));
    EXPECT_EQ(Shape(view_->RootItem()), "TRIP CAMERA(X(Y(Y1)) Z)");
    EXPECT_EQ(QzXCamView::GetItemPath(view_->FindItemByPath("X\\Y\\Y1")), "X\\Y\\Y1");

    Choose("X\\Y\\Y1");
    Choose("X\\Y");
    Choose("Z");
    EXPECT_EQ(windowHost_.openedFolders, (std::vector<QString>{"X\\Y\\Y1", "X\\Y", "Z"}));
}

TEST_F(CameraTreeTest, BuildTreeSelectsAPathItFinds) {
    StartWithFolders();
    ConnectAs(9);
    MakeView();
    EXPECT_TRUE(view_->BuildTree("X\\Y\\Y1"));
    EXPECT_EQ(view_->GetCurrentFolder(), "X\\Y\\Y1");
    EXPECT_EQ(view_->currentIndex().data(QzXCamView::kPathRole).toString(), "X\\Y\\Y1");
    EXPECT_FALSE(view_->BuildTree("X\\Nowhere"));
}

TEST_F(CameraTreeTest, CameraWithoutFoldersShowsOnlyItsRoot) {
    StartCamera();
    sim_->Camera().SetText(22, "TRIP CAMERA");
    ConnectAs(3);
    windowHost_.connectedFlag = 1;
    MakeView();
    view_->BuildTree(QString());
    EXPECT_EQ(Shape(view_->RootItem()), "TRIP CAMERA");
    Choose(QString());
    EXPECT_EQ(windowHost_.openedFolders, std::vector<QString>{QString()});
}

TEST_F(CameraTreeTest, RootChosenBeforeAConnectConnectsAndOpensTheFirstFolder) {
    StartWithFolders();
    SetModelClass(9);
    SetCameraClockOffBy(0);
    MakeView();
    EXPECT_EQ(view_->RootItem()->text(), view_->RootLabel());
    Choose(QString());
    EXPECT_TRUE(camera_->IsConnected());
    EXPECT_EQ(windowHost_.connectedFlag, 1);
    EXPECT_EQ(Shape(view_->RootItem()), "TRIP CAMERA(X(Y(Y1)) Z)");
    // The first folder, and the first below it as it has one.
    EXPECT_EQ(windowHost_.openedFolders, std::vector<QString>{"X\\Y"});
}

TEST_F(CameraTreeTest, FailedConnectOpensNothing) {
    StartCamera();
    sim_->Camera().SetText(48, "OTHERCO");
    SetCameraClockOffBy(0);
    MakeView();
    Choose(QString());
    EXPECT_EQ(windowHost_.reportedErrors, std::vector<int>{qzcam::kNotMakersCamera});
    EXPECT_TRUE(windowHost_.openedFolders.empty());
    EXPECT_EQ(view_->RootItem()->text(), view_->RootLabel());
}

TEST_F(CameraTreeTest, ClicksAndArrowKeysOpenTheChosenFolder) {
    StartWithFolders();
    ConnectAs(9);
    windowHost_.connectedFlag = 1;
    MakeView();
    view_->BuildTree(QString());
    view_->show();
    const QModelIndex z = view_->Model()->indexFromItem(view_->FindItemByPath("Z"));
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, view_->visualRect(z).center());
    QCoreApplication::processEvents();
    // Up from Z is Y1, the last item shown above it.
    QTest::keyClick(view_.get(), Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(windowHost_.openedFolders, (std::vector<QString>{"Z", "X\\Y\\Y1"}));
}

TEST_F(CameraTreeTest, SkipOnceSwallowsOnePendingFolder) {
    StartWithFolders();
    ConnectAs(9);
    windowHost_.connectedFlag = 1;
    MakeView();
    view_->BuildTree(QString());
    view_->SkipNextPendingFolder();
    Choose("Z");
    Choose("Z");
    EXPECT_EQ(windowHost_.openedFolders, std::vector<QString>{"Z"});
}
