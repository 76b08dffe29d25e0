#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <map>

#include "camera/QzCameraMessages.h"
#include "camera/windows/QzCameraUpload.h"
#include "camera/windows/QzXCamView.h"
#include "camera/windows/QzXCameraTreeDoc.h"
#include "resources/QzStringIds.h"
#include "tests/camera/windows/CameraWindowTestSupport.h"
#include "tests/support/TestTempDir.h"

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

// ---- files dropped on the tree go into the camera ---------------------------

namespace {

QByteArray Sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

class CameraUploadDropTest : public CameraTreeTest
{
protected:
    // A class-3 camera (uploads, no folders) known to the program as
    // connected, and its tree built and shown.
    void StartUploadCamera(int modelClass = 3) {
        StartCamera();
        ConnectAs(modelClass);
        windowHost_.connectedFlag = 1;
        MakeView();
        view_->BuildTree(QString());
        view_->show();
    }
    // A file of generated picture bytes in the test folder.
    QString WriteFile(const std::string& name, size_t size, uint32_t seed) {
        const QString path = QString::fromStdString(dir_.Path(name));
        QDir().mkpath(QFileInfo(path).path());
        const camsim::Bytes bytes = camsim::MakeJpegLikeBytes(size, seed);
        {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        }
        ledger_[path] = Sha256Of(path);
        return path;
    }
    static std::unique_ptr<QMimeData> FilesData(const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }
    struct DropAnswer {
        bool entered = false;
        bool moved = false;
        Qt::DropAction action = Qt::IgnoreAction;
        bool dropped = false;
    };
    // Enter, move over the item of path, drop: what the tree answered, the
    // source offering copy and move and preferring move.
    DropAnswer DropOn(const QString& path, const QMimeData* data) {
        QStandardItem* item = view_->FindItemByPath(path);
        EXPECT_NE(item, nullptr);
        const QPoint at = view_->visualRect(view_->Model()->indexFromItem(item)).center();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        DropAnswer answer;
        QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(view_->viewport(), &enter);
        answer.entered = enter.isAccepted();
        if (!answer.entered) return answer;
        QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(view_->viewport(), &move);
        answer.moved = move.isAccepted();
        answer.action = move.dropAction();
        if (!answer.moved) return answer;
        QDropEvent drop(QPointF(at), offered, data, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(view_->viewport(), &drop);
        answer.dropped = drop.isAccepted();
        sim_->Advance(camsim::Ms(1000));  // the camera stores the last one when its action ends
        return answer;
    }
    // The bytes the camera holds, in its order.
    std::vector<camsim::Bytes> CameraPictures() {
        std::vector<camsim::Bytes> held;
        for (const camsim::Picture& p : sim_->Camera().Root().pictures) held.push_back(p.data);
        return held;
    }
    static camsim::Bytes BytesOf(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray all = file.readAll();
        return camsim::Bytes(all.begin(), all.end());
    }
    // Every file the test wrote still holds its first bytes.
    void ExpectSourcesUnchanged() {
        for (const auto& [path, hash] : ledger_)
            EXPECT_EQ(Sha256Of(path), hash) << path.toStdString();
    }

    TestTempDir dir_;
    std::map<QString, QByteArray> ledger_;
};

// Only the root takes files, and always as a copy, whatever the source
// prefers; a drag of this program's camera pictures is refused anywhere,
// while a foreign drag that merely carries the same marker is files like any.
TEST_F(CameraUploadDropTest, TakenOnTheRootAsACopyRefusedOnFoldersAndForOwnCameraDrags) {
    StartCamera();
    sim_->Camera().AddFolder(sim_->Camera().Root(), "X");
    ConnectAs(9);
    windowHost_.connectedFlag = 1;
    MakeView();
    view_->BuildTree(QString());
    view_->show();
    const QString file = WriteFile("a.jpg", 3000, 1);
    ASSERT_FALSE(QzCameraWindowHost::LoadText(kIdsCameraDragMarker).isEmpty());
    enum Origin { Files, OwnCameraDrag, ForeignWithMarker };
    struct Case {
        const char* target;
        Origin origin;
        bool entered, moved;
    };
    const Case cases[] = {
        {"", Files, true, true},
        {"X", Files, true, false},
        {"", OwnCameraDrag, false, false},
        {"X", OwnCameraDrag, false, false},
        {"", ForeignWithMarker, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " origin " << c.origin);
        std::unique_ptr<QMimeData> data = FilesData({file});
        if (c.origin != Files)
            data->setData(QzCameraWindowHost::LoadText(kIdsCameraDragMarker), QByteArray());
        windowHost_.ownCameraDrag = c.origin == OwnCameraDrag ? data.get() : nullptr;
        const size_t before = sim_->Camera().Root().pictures.size();
        const DropAnswer answer = DropOn(c.target, data.get());
        EXPECT_EQ(answer.entered, c.entered);
        EXPECT_EQ(answer.moved, c.moved);
        if (c.moved) {
            EXPECT_EQ(answer.action, Qt::CopyAction);
            EXPECT_TRUE(answer.dropped);
            ASSERT_EQ(sim_->Camera().Root().pictures.size(), before + 1);
            EXPECT_EQ(sim_->Camera().Root().pictures.back().data, BytesOf(file));
        } else {
            EXPECT_EQ(sim_->Camera().Root().pictures.size(), before);
        }
    }
    ExpectSourcesUnchanged();
}

// Three files, the second refused by the picture check: one question; Yes
// sends the third, No stops after the second.
TEST_F(CameraUploadDropTest, SecondOfThreeFailingAsksOnceYesGoesOnNoStops) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        StartUploadCamera();
        ledger_.clear();
        const QStringList files = {WriteFile("one.jpg", 2000, 1), WriteFile("two.jpg", 2100, 2),
                                   WriteFile("three.jpg", 2200, 3)};
        windowHost_.answerYes = yes;
        windowHost_.questions.clear();
        windowHost_.uploadCheck = [&](const QString& path) {
            return path == files[1] ? kQzUploadIncompatible : 0;
        };
        std::unique_ptr<QMimeData> data = FilesData(files);
        EXPECT_TRUE(DropOn("", data.get()).dropped);
        EXPECT_EQ(windowHost_.questions, std::vector<unsigned>{kIdsCameraUploadGoOn});
        std::vector<camsim::Bytes> expected = {BytesOf(files[0])};
        if (yes) expected.push_back(BytesOf(files[2]));
        EXPECT_EQ(CameraPictures(), expected);
        EXPECT_TRUE(windowHost_.messages.empty());
        ExpectSourcesUnchanged();
    }
}

// A failure ends the run with its own message and no question when it is
// a camera without room (the files after it would not fit either) or the
// only file; a memory that takes no changes refuses before any file.
TEST_F(CameraUploadDropTest, FailuresThatEndTheRunAtOnceSayWhy) {
    enum Fault { NoRoom, Unsuitable, MemoryBlocked };
    struct Case {
        int files;
        Fault fault;
        unsigned message;
    };
    const Case cases[] = {
        {1, NoRoom, kIdsCameraMemoryTooSmall},
        {3, NoRoom, kIdsCameraMemoryTooSmall},
        {1, Unsuitable, kIdsCameraPictureUnsuitable},
        {3, MemoryBlocked, kIdsCameraMemoryBlocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.files << " files, fault " << c.fault);
        StartUploadCamera();
        windowHost_.messages.clear();
        windowHost_.questions.clear();
        windowHost_.checkedUploads.clear();
        windowHost_.uploadCheck = [&](const QString&) {
            return c.fault == Unsuitable ? kQzUploadIncompatible : 0;
        };
        QStringList files;
        for (int i = 0; i < c.files; ++i)
            files.append(WriteFile("p" + std::to_string(i) + ".jpg", 1000, uint32_t(i)));
        camsim::CameraModel& cam = sim_->Camera();
        // 1000 bytes need 1000 + 1000 / 2 = 1500 free.
        if (c.fault == NoRoom) cam.settings.capacity = cam.UsedMemory() + 1499;
        if (c.fault == MemoryBlocked) cam.settings.memoryStatus = qzcam::kMemoryBlocksUpload;
        std::unique_ptr<QMimeData> data = FilesData(files);
        EXPECT_TRUE(DropOn("", data.get()).dropped);
        EXPECT_EQ(windowHost_.messages, std::vector<unsigned>{c.message});
        EXPECT_TRUE(windowHost_.questions.empty());
        EXPECT_EQ(windowHost_.checkedUploads.size(), c.fault == MemoryBlocked ? 0u : 1u);
        EXPECT_TRUE(CameraPictures().empty());
        ExpectSourcesUnchanged();
    }
}

// Cancelled while the third of four files is on its way: the two before it
// stay in the camera, nothing of the third or fourth arrives.
TEST_F(CameraUploadDropTest, CancelKeepsWhatWasSentAndStops) {
    StartUploadCamera();
    QStringList files;
    for (int i = 0; i < 4; ++i)
        files.append(WriteFile("c" + std::to_string(i) + ".jpg", 40000, uint32_t(10 + i)));
    windowHost_.cancelAtPosition = 2;
    std::unique_ptr<QMimeData> data = FilesData(files);
    EXPECT_TRUE(DropOn("", data.get()).dropped);
    EXPECT_EQ(CameraPictures(), (std::vector<camsim::Bytes>{BytesOf(files[0]), BytesOf(files[1])}));
    EXPECT_TRUE(windowHost_.questions.empty());
    ExpectSourcesUnchanged();
}

// A camera that the program no longer counts as connected is connected
// again by the drop, which then goes on; when that connect fails the drop
// is refused after the error and nothing is sent.
TEST_F(CameraUploadDropTest, DropConnectsFirstWhenTheProgramLostTheCamera) {
    for (const bool connects : {true, false}) {
        SCOPED_TRACE(connects);
        StartUploadCamera();
        windowHost_.connectedFlag = 0;
        windowHost_.connectedSets = 0;
        windowHost_.reportedErrors.clear();
        const QString file = WriteFile("k.jpg", 2000, 5);
        if (!connects) sim_->Camera().SetText(48, "OTHERCO");
        std::unique_ptr<QMimeData> data = FilesData({file});
        EXPECT_EQ(DropOn("", data.get()).dropped, connects);
        EXPECT_EQ(windowHost_.connectedFlag, connects ? 1 : 0);
        if (connects) {
            EXPECT_EQ(CameraPictures(), std::vector<camsim::Bytes>{BytesOf(file)});
            EXPECT_TRUE(windowHost_.reportedErrors.empty());
        } else {
            EXPECT_TRUE(CameraPictures().empty());
        }
    }
}

// One folder dropped alone: its own files whose names hold ".jpg", in any
// case; other names and the files of its sub-folders stay behind.
TEST_F(CameraUploadDropTest, FolderDropSendsOnlyItsJpgNamedFiles) {
    StartUploadCamera();
    const QString upper = WriteFile("trip/B.JPG", 1500, 1);
    const QString lower = WriteFile("trip/a.jpg", 1600, 2);
    const QString mixed = WriteFile("trip/c.Jpg", 1700, 3);
    WriteFile("trip/d.jpeg", 1800, 4);
    WriteFile("trip/e.png", 1900, 5);
    WriteFile("trip/inner/f.jpg", 2000, 6);
    std::unique_ptr<QMimeData> data = FilesData({QString::fromStdString(dir_.Path("trip"))});
    EXPECT_TRUE(DropOn("", data.get()).dropped);
    std::vector<camsim::Bytes> held = CameraPictures();
    std::vector<camsim::Bytes> expected = {BytesOf(upper), BytesOf(lower), BytesOf(mixed)};
    std::sort(held.begin(), held.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(held, expected);
    ExpectSourcesUnchanged();
}

TEST_F(CameraUploadDropTest, LongPathsAreShortenedForTheProgress) {
    const QString forty = "/" + QString(33, 'd') + "/a.jpg";
    ASSERT_EQ(forty.size(), 40);
    const QString fortyOne = "/" + QString(34, 'd') + "/a.jpg";
    EXPECT_EQ(QzCameraUpload::DisplayName(forty), forty);
    EXPECT_EQ(QzCameraUpload::DisplayName(fortyOne), "/.../a.jpg");
}

// ---- dragging out, the wheel, the catalog's check ---------------------------

// A press on an item and a move beyond the drag distance drag that item's
// location out (the whole camera for the root or a camera without folders);
// an empty folder says so and drags nothing; nothing is armed while the
// program does not know the camera as connected.
TEST_F(CameraTreeTest, PressAndMoveDragsTheItemsPicturesOut) {
    struct Case {
        int modelClass;
        const char* item;
        int programConnected;
        std::vector<QString> dragged;
        std::vector<unsigned> messages;
    };
    const Case cases[] = {
        {9, "X", 1, {"X"}, {}}, {9, "X\\Y", 1, {"X\\Y"}, {}},
        {9, "", 1, {""}, {}},   {9, "Z", 1, {}, {kIdsCameraNoPictures}},
        {9, "X", 0, {}, {}},    {3, "", 1, {""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.modelClass << " " << c.item << " " << c.programConnected);
        StartCamera();
        camsim::CameraModel& cam = sim_->Camera();
        if (c.modelClass >= 9) {
            camsim::Folder& x = cam.AddFolder(cam.Root(), "X");
            cam.AddPictures(x, 2, 1000, 100);
            cam.AddPictures(cam.AddFolder(x, "Y"), 1, 1000, 100);
            cam.AddFolder(cam.Root(), "Z");
        } else {
            cam.AddPictures(cam.Root(), 2, 1000, 100);
        }
        ConnectAs(c.modelClass);
        windowHost_.connectedFlag = c.programConnected;
        windowHost_.draggedLocations.clear();
        windowHost_.messages.clear();
        MakeView();
        view_->BuildTree(QString());
        view_->show();
        QStandardItem* item = view_->FindItemByPath(c.item);
        ASSERT_NE(item, nullptr);
        const QPoint at = view_->visualRect(view_->Model()->indexFromItem(item)).center();
        QTest::mousePress(view_->viewport(), Qt::LeftButton, {}, at);
        const QPoint away = at + QPoint(QApplication::startDragDistance() + 5, 0);
        QMouseEvent move(QEvent::MouseMove, away, view_->viewport()->mapToGlobal(away),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view_->viewport(), &move);
        EXPECT_EQ(windowHost_.draggedLocations, c.dragged);
        EXPECT_EQ(windowHost_.messages, c.messages);
        QTest::mouseRelease(view_->viewport(), Qt::LeftButton, {}, away);
    }
}

// A turn of the wheel moves the tree one line, whatever the turn's size.
TEST_F(CameraTreeTest, WheelScrollsOneLinePerTurn) {
    StartCamera();
    camsim::CameraModel& cam = sim_->Camera();
    for (int i = 0; i < 30; ++i) cam.AddFolder(cam.Root(), "F" + std::to_string(10 + i));
    ConnectAs(9);
    windowHost_.connectedFlag = 1;
    MakeView();
    view_->resize(200, 120);
    view_->BuildTree(QString());
    view_->show();
    QScrollBar* bar = view_->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10);
    bar->setValue(5);
    struct Case {
        int delta;
        int expected;
    };
    for (const Case c : {Case{-120, 6}, Case{-360, 7}, Case{120, 6}, Case{480, 5}}) {
        SCOPED_TRACE(c.delta);
        const QPointF at(50, 50);
        QWheelEvent wheel(at, view_->viewport()->mapToGlobal(at), QPoint(), QPoint(0, c.delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view_->viewport(), &wheel);
        EXPECT_EQ(bar->value(), c.expected);
    }
}

// A drag held within ten pixels of the top or bottom edge scrolls the tree
// one line at each move; elsewhere it stays.
TEST_F(CameraTreeTest, DragNearAnEdgeScrollsOneLine) {
    StartCamera();
    camsim::CameraModel& cam = sim_->Camera();
    for (int i = 0; i < 30; ++i) cam.AddFolder(cam.Root(), "F" + std::to_string(10 + i));
    ConnectAs(9);
    windowHost_.connectedFlag = 1;
    MakeView();
    view_->resize(200, 120);
    view_->BuildTree(QString());
    view_->show();
    QScrollBar* bar = view_->verticalScrollBar();
    bar->setValue(5);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.jpg")});
    const int height = view_->viewport()->height();
    QDragEnterEvent enter(QPoint(50, height / 2), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(view_->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    struct Case {
        int y;
        int expected;
    };
    for (const Case c : {Case{height - 5, 6}, Case{height - 11, 6}, Case{height / 2, 6}, Case{4, 5},
                         Case{9, 4}, Case{10, 4}}) {
        SCOPED_TRACE(c.y);
        QDragMoveEvent move(QPoint(50, c.y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view_->viewport(), &move);
        EXPECT_EQ(bar->value(), c.expected);
    }
}

// The root chosen before a connect lets the camera catalog check its link
// first when the camera object still holds one, and only then.
TEST_F(CameraTreeTest, RootClickChecksTheCatalogsLinkOfAConnectedCameraObject) {
    for (const bool objectConnected : {true, false}) {
        SCOPED_TRACE(objectConnected);
        StartWithFolders();
        SetModelClass(9);
        SetCameraClockOffBy(0);
        if (objectConnected) {
            ASSERT_EQ(camera_->Connect(), 0);
        }
        windowHost_.connectedFlag = 0;
        windowHost_.catalogChecks = 0;
        windowHost_.openedFolders.clear();
        MakeView();
        Choose(QString());
        EXPECT_EQ(windowHost_.catalogChecks, objectConnected ? 1 : 0);
        EXPECT_EQ(windowHost_.openedFolders, std::vector<QString>{"X\\Y"});
    }
}
