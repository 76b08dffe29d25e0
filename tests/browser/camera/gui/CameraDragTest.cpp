// Dragging camera pictures out: the files named before the drop, the sound
// files of the sheet's drag, downloads made once when a target first asks,
// a refused drag without a camera, and a cancel that keeps what was written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "browser/camera/CVelmoraCameraDataSource.h"
#include "core/image/QzProgress.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzCProgressDlg.h"
#include "tests/browser/camera/CameraIndexTestSupport.h"

namespace {

// A progress that asks to cancel after a number of steps.
class CancelAfterSteps : public QzNullProgress
{
public:
    explicit CancelAfterSteps(int steps) : steps_(steps) {}
    void Step(int n) override { taken_ += n; }
    int IsCancelled() override { return taken_ >= steps_ ? 1 : 0; }

private:
    int steps_;
    int taken_ = 0;
};

QStringList PathsOf(const QByteArray& uriList) {
    QStringList paths;
    for (const QByteArray& line : uriList.split('\n')) {
        const QByteArray url = line.trimmed();
        if (!url.isEmpty()) paths.append(QUrl::fromEncoded(url).toLocalFile());
    }
    return paths;
}

class CameraDragTest : public camera_index_test::CameraIndexOnSim
{
protected:
    QByteArray Bytes(const camsim::Bytes& bytes) const {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    }
    QByteArray ReadAll(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString Temp() const { return QString::fromStdString(temp_.path()); }
};

// The sheet's drag names each picture and its sound file, the table's the
// pictures only; nothing exists until a target asks, then every file
// arrives as the camera holds it, downloaded once.
TEST_F(CameraDragTest, FilesAreNamedFirstAndDownloadedOnceWhenAsked) {
    AddFolderWithPictures("A", 2, {0});
    ConnectCamera(qzcam::kClassSound);
    camera_index_test::CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\A"));
    index.SelectAll();
    const camsim::Folder& a = Folder("A");
    const QString base = Temp() + "/A/";
    const QString first = base + QString::fromStdString(a.pictures[0].fileName);
    const QString second = base + QString::fromStdString(a.pictures[1].fileName);
    const QString sound = first.left(first.lastIndexOf('.')) + ".wav";

    VelmoraCameraDrag table;
    ASSERT_TRUE(MakeCameraDrag(&index, index.GetLocation(), false, &table));
    EXPECT_EQ(table.source->ListedPaths(), (QStringList{first, second}));

    VelmoraCameraDrag sheet;
    ASSERT_TRUE(MakeCameraDrag(&index, index.GetLocation(), true, &sheet));
    EXPECT_EQ(sheet.source->ListedPaths(), (QStringList{first, sound, second}));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(sheet.data->hasFormat("text/uri-list"));
    EXPECT_TRUE(sheet.data->hasFormat("application/x-velmora-camera-drag"));
    EXPECT_FALSE(sheet.data->IsRendered());

    const QByteArray list = sheet.data->data("text/uri-list");
    EXPECT_EQ(PathsOf(list), (QStringList{first, sound, second}));
    EXPECT_EQ(ReadAll(first), Bytes(a.pictures[0].data));
    EXPECT_EQ(ReadAll(sound), Bytes(a.pictures[0].sound->bytes));
    EXPECT_EQ(ReadAll(second), Bytes(a.pictures[1].data));
    Forget();
    EXPECT_EQ(sheet.data->data("text/uri-list"), list);
    EXPECT_EQ(ToCamera(camsim::kFrameCommand), 0u) << "rendered once per drag";
}

TEST_F(CameraDragTest, ADisconnectedCameraRefusesTheDrag) {
    AddFolderWithPictures("A", 1);
    ConnectCamera();
    camera_index_test::CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\A"));
    index.SelectAll();
    camera_ = std::make_unique<QzXVelmoraCamera>(host_);  // never connected
    VelmoraCameraDrag drag;
    EXPECT_FALSE(MakeCameraDrag(&index, index.GetLocation(), true, &drag));
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral(
                         "The connection to the camera was lost. Check the cable and that the "
                         "camera is switched on, then connect again.")});
    EXPECT_FALSE(drag.data);
}

// Cancelled after two of five pictures: the drop keeps the two written.
TEST_F(CameraDragTest, ACancelAfterTwoOfFiveDropsTheTwo) {
    AddFolderWithPictures("A", 5);
    ConnectCamera();
    camera_index_test::CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\A"));
    index.SelectAll();
    VelmoraCameraDrag drag;
    ASSERT_TRUE(MakeCameraDrag(&index, index.GetLocation(), false, &drag));
    CancelAfterSteps progress(2);
    drag.data->SetProgress(&progress);
    const QStringList dropped = PathsOf(drag.data->data("text/uri-list"));
    EXPECT_EQ(drag.data->GetRenderResult(), CDelayedCameraFileDropSource::kCancelled);
    ASSERT_EQ(dropped, drag.source->ListedPaths().mid(0, 2));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ReadAll(dropped[i]), Bytes(Folder("A").pictures[size_t(i)].data));
    EXPECT_FALSE(QFile::exists(drag.source->ListedPaths()[2]));
}

// Without a progress of its own the drag reports to the program's context:
// its dialog comes up while the pictures download, names each one, and its
// Cancel button, pressed while the second is shown, keeps the two written
// and drops them.
TEST_F(CameraDragTest, TheDialogNamesEachPictureAndItsCancelKeepsTheFilesWritten) {
    AddFolderWithPictures("A", 4);
    ConnectCamera();
    camera_index_test::CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\A"));
    index.SelectAll();
    VelmoraCameraDrag drag;
    ASSERT_TRUE(MakeCameraDrag(&index, index.GetLocation(), false, &drag));
    const QStringList listed = drag.source->ListedPaths();
    ASSERT_EQ(listed.size(), 4);
    auto shownFor = [&](int i) {
        return QStringLiteral("Downloading ") + listed[i].mid(listed[i].lastIndexOf('/') + 1);
    };

    QzXBasicUIContext context;
    ASSERT_EQ(QzXUIContext::GetDefault(), &context) << "another progress context is live";
    // Every reading of the clock is a second later: the dialog is due at
    // the first step. The dialog pumps events as it reports, so a timer
    // looks at it then and, while it names the second picture, presses
    // Cancel.
    int64_t now = 0;
    context.SetClock([&now] { return now += 1000; });
    QStringList texts;
    bool shown = false;
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QzCProgressDlg* dialog = context.GetDialog();
        if (!dialog || !dialog->isVisible()) return;
        shown = true;
        const QString text = dialog->TextLabel()->text();
        if (!text.isEmpty() && (texts.isEmpty() || texts.back() != text)) texts.append(text);
        if (text == shownFor(1)) dialog->CancelButton()->click();
    });
    look.start();

    const QStringList dropped = PathsOf(drag.data->data("text/uri-list"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(texts, (QStringList{shownFor(0), shownFor(1)}));
    EXPECT_EQ(drag.data->GetRenderResult(), CDelayedCameraFileDropSource::kCancelled);
    EXPECT_EQ(context.GetDialog(), nullptr) << "the dialog goes with the rendering";
    ASSERT_EQ(dropped, listed.mid(0, 2));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ReadAll(dropped[i]), Bytes(Folder("A").pictures[size_t(i)].data));
    EXPECT_FALSE(QFile::exists(listed[2]));
    EXPECT_FALSE(QFile::exists(listed[3]));
}

// The window system keeps the drag's data past the drag, and a target may
// read the list only then: the data keeps what it needs of the drag.
TEST_F(CameraDragTest, TheDataOutlivesTheDragThatMadeIt) {
    AddFolderWithPictures("A", 2);
    ConnectCamera();
    camera_index_test::CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\A"));
    index.SelectAll();
    std::unique_ptr<CVelmoraCameraDataSource> data;
    QStringList listed;
    {
        VelmoraCameraDrag drag;
        ASSERT_TRUE(MakeCameraDrag(&index, index.GetLocation(), false, &drag));
        listed = drag.source->ListedPaths();
        data = std::move(drag.data);
    }
    QzNullProgress progress;
    data->SetProgress(&progress);
    EXPECT_EQ(PathsOf(data->data("text/uri-list")), listed);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ReadAll(listed[i]), Bytes(Folder("A").pictures[size_t(i)].data));
}

// A drop into a folder of the program that cannot take files is told once
// and downloads nothing; a writable one takes every file.
TEST_F(CameraDragTest, AReadOnlyTargetFolderIsToldOnceAndGetsNothing) {
    AddFolderWithPictures("A", 3);
    ConnectCamera();
    camera_index_test::CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\A"));
    index.SelectAll();
    TestTempDir target;
    const QString folder = QString::fromStdString(target.path());
    ASSERT_EQ(::chmod(target.path().c_str(), 0555), 0);
    VelmoraCameraDrag drag;
    ASSERT_TRUE(MakeCameraDrag(&index, index.GetLocation(), false, &drag));
    drag.source->SetTargetFolder(folder);
    EXPECT_TRUE(drag.data->data("text/uri-list").isEmpty());
    drag.data->data("text/uri-list");
    EXPECT_EQ(
        boxes,
        (std::vector<QString>{QStringLiteral("The pictures cannot be saved in this folder.")}));
    for (const QString& path : drag.source->ListedPaths()) EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(::chmod(target.path().c_str(), 0755), 0);

    boxes.clear();
    VelmoraCameraDrag again;
    ASSERT_TRUE(MakeCameraDrag(&index, index.GetLocation(), false, &again));
    again.source->SetTargetFolder(folder);
    EXPECT_EQ(PathsOf(again.data->data("text/uri-list")), again.source->ListedPaths());
    EXPECT_TRUE(boxes.empty());
}

// The camera tree drags a folder with every folder below it, each
// picture into a folder that repeats its camera folder, or the whole
// camera; a folder without pictures makes no drag.
TEST_F(CameraDragTest, TreeDragNamesEveryPictureBelowItsFolder) {
    camsim::Folder& a = AddFolderWithPictures("A", 2);
    camsim::Picture inner = camsim::MakePicture(90, 1500, 200);
    sim_->Camera().AddPicture(sim_->Camera().AddFolder(a, "B"), inner);
    AddFolderWithPictures("C", 1);
    AddFolderWithPictures("E", 0);
    ConnectCamera(9);
    const camsim::Folder& b = Folder("A").folders[0];
    auto name = [](const camsim::Picture& p) { return QString::fromStdString(p.fileName); };
    const QString base = Temp() + "/";
    const QStringList inA = {base + "A/" + name(Folder("A").pictures[0]),
                             base + "A/" + name(Folder("A").pictures[1]),
                             base + "A/B/" + name(b.pictures[0])};
    const QString inC = base + "C/" + name(Folder("C").pictures[0]);
    struct Case {
        QString location;
        QStringList listed;
    };
    for (const Case& c : {Case{"A", inA}, Case{"", inA + QStringList{inC}}, Case{"E", {}}}) {
        SCOPED_TRACE(c.location.toStdString());
        VelmoraCameraTreeDrag drag;
        EXPECT_EQ(MakeCameraTreeDrag(c.location, &drag), !c.listed.isEmpty());
        if (c.listed.isEmpty()) continue;
        ASSERT_TRUE(drag.data);
        EXPECT_EQ(drag.source->ListedPaths(), c.listed);
        EXPECT_EQ(PathsOf(drag.data->data("text/uri-list")), c.listed);
        EXPECT_EQ(ReadAll(c.listed[0]), Bytes(Folder("A").pictures[0].data));
        EXPECT_EQ(ReadAll(inA[2]), Bytes(b.pictures[0].data));
    }
}

}  // namespace
