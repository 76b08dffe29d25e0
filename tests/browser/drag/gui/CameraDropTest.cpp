// Camera pictures dropped on the program's folders: the folder index's two
// views and the drive tree, each a real widget fed synthetic drag events,
// with the pictures on the simulated camera.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardItem>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "browser/camera/CVelmoraCameraDataSource.h"
#include "browser/drag/QzCameraDrop.h"
#include "browser/drag/QzDragOutData.h"
#include "browser/index/QzIndexDrop.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "tests/browser/camera/CameraIndexTestSupport.h"
#include "tests/browser/index/IndexDropTestSupport.h"
#include "tests/browser/tree/DriveViewTestSupport.h"
#include "tests/platform/shell/ShellTestSupport.h"

namespace camera_drop_test {

// What a drag showed and whether its drop was taken.
struct DragSeen {
    bool overAccepted = false;
    Qt::DropAction shown = Qt::IgnoreAction;
    bool dropped = false;
    Qt::DropAction answered = Qt::IgnoreAction;  // what the source is told
};

// Enters target at at with data, moves over it, then (when drop) drops.
DragSeen DragOnto(QWidget* target, QPoint at, QMimeData* data, Qt::DropActions offered,
                  bool drop = true, Qt::KeyboardModifiers keys = {}) {
    DragSeen seen;
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent over(at, offered, data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &over);
    seen.overAccepted = over.isAccepted();
    seen.shown = over.isAccepted() ? over.dropAction() : Qt::IgnoreAction;
    if (!drop || !seen.overAccepted) return seen;
    QDropEvent dropped(QPointF(at), offered, data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &dropped);
    seen.dropped = dropped.isAccepted();
    seen.answered = dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
    return seen;
}

std::string Std(const QString& path) { return QFile::encodeName(path).toStdString(); }

QByteArray FileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray AsBytes(const camsim::Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// The names in folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

enum class Target { Sheet, Table, Tree };

const char* NameOf(Target target) {
    switch (target) {
    case Target::Sheet:
        return "sheet";
    case Target::Table:
        return "table";
    case Target::Tree:
        return "tree";
    }
    return "?";
}

class CameraDropTest : public camera_index_test::CameraIndexOnSim
{
protected:
    void SetUp() override {
        CameraIndexOnSim::SetUp();
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
        QzIndexDrop::SetPrompter(&prompter);
    }
    void TearDown() override {
        QzCameraDrop::SetShellSystem(nullptr);
        QzIndexDrop::SetPrompter(nullptr);
        TmmTerminate();
        CameraIndexOnSim::TearDown();
    }

    // A camera drag of every picture of camera folder A, as the sheet makes
    // it (each picture's sound file listed after it).
    void MakeDrag(VelmoraCameraDrag* drag) {
        index_ = std::make_unique<camera_index_test::CameraIndexDocument>();
        ASSERT_TRUE(index_->Open("\\A"));
        index_->SelectAll();
        ASSERT_TRUE(MakeCameraDrag(index_.get(), index_->GetLocation(), true, drag));
    }

    // Drags data onto folder shown by target: an index whose two views show
    // folder, or a drive tree over folder's parent with folder's item hit.
    // check runs between the hover and the drop.
    DragSeen DropOn(Target target, const std::string& folder, QMimeData* data,
                    Qt::DropActions offered, const std::function<void()>& check = {}) {
        const QString path = QString::fromStdString(folder);
        if (target == Target::Tree) {
            drive_tree_test::TreeFixture tree;
            tree.root = QFileInfo(path).path();
            tree.view.SetVolumeSource([&tree] {
                return std::vector<QzVolume>{{tree.root, tree.root, QzVolumeKind::Fixed}};
            });
            tree.view.SetPrompter(&prompter);
            tree.view.expand(tree.Volume()->index());
            QStandardItem* item = nullptr;
            for (int row = 0; row < tree.Volume()->rowCount(); ++row)
                if (tree.Volume()->child(row)->text() == QFileInfo(path).fileName())
                    item = tree.Volume()->child(row);
            EXPECT_NE(item, nullptr);
            if (!item) return {};
            const QPoint at = tree.view.visualRect(item->index()).center();
            DragSeen seen = DragOnto(tree.view.viewport(), at, data, offered, false);
            if (check) check();
            if (!seen.overAccepted) return seen;
            QDropEvent dropped(QPointF(at), offered, data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(tree.view.viewport(), &dropped);
            seen.dropped = dropped.isAccepted();
            seen.answered = dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
            return seen;
        }
        index_drop_test::DropIndex disk;
        EXPECT_TRUE(disk.Open(folder));
        QWidget* view = target == Target::Sheet ? static_cast<QWidget*>(&disk.sheet) : &disk.table;
        DragSeen seen = DragOnto(view, QPoint(50, 50), data, offered, false);
        if (check) check();
        if (!seen.overAccepted) return seen;
        QDropEvent dropped(QPointF(50, 50), offered, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view, &dropped);
        seen.dropped = dropped.isAccepted();
        seen.answered = dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
        return seen;
    }

    std::string Temp() const { return temp_.path(); }

    ScriptedPrompter prompter;
    std::unique_ptr<camera_index_test::CameraIndexDocument> index_;
    const Qt::DropActions all_ = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
};

// With "Name Setting" 1, three pictures and the second one's sound take the
// three numbers after the greatest in the folder, the sound its picture's;
// hovering downloads nothing; the drop downloads once, the files arrive as
// the camera holds them, the downloaded copies go, and the source is told
// a copy. Every target does the same.
TEST_F(CameraDropTest, NumberedNamesPairTheSoundWithItsPicture) {
    AddFolderWithPictures("A", 3, {1});
    ConnectCamera(qzcam::kClassSound);
    settings["Name Setting"] = 1;
    const camsim::Folder& a = Folder("A");
    // The prefix "P" and four digits are the program's numbered names.
    const std::map<std::string, QByteArray> expected = {
        {"P0007.JPG", "older picture"},
        {"P0008.JPG", AsBytes(a.pictures[0].data)},
        {"P0009.JPG", AsBytes(a.pictures[1].data)},
        {"P0009.wav", AsBytes(a.pictures[1].sound->bytes)},
        {"P0010.JPG", AsBytes(a.pictures[2].data)},
        {"notes.txt", "not a picture"},
    };
    for (Target target : {Target::Sheet, Target::Table, Target::Tree}) {
        SCOPED_TRACE(NameOf(target));
        TestTempDir disk;
        const std::string folder = disk.path() + "/target";
        std::filesystem::create_directories(folder);
        WriteFileBytes(folder + "/P0007.JPG", "older picture");
        WriteFileBytes(folder + "/notes.txt", "not a picture");
        ContentLedger ledger;
        ledger.Record(disk.path(), disk.path() + "/no-trash");
        VelmoraCameraDrag drag;
        MakeDrag(&drag);
        const QStringList downloaded = drag.source->ListedPaths();
        ASSERT_EQ(downloaded.size(), 4);

        const DragSeen seen = DropOn(target, folder, drag.data.get(), all_, [&drag] {
            EXPECT_FALSE(drag.data->IsRendered()) << "a drag passing over fetched the pictures";
        });
        EXPECT_EQ(seen.shown, Qt::CopyAction);
        EXPECT_TRUE(seen.dropped);
        EXPECT_EQ(seen.answered, Qt::CopyAction);
        std::vector<std::string> names;
        for (const auto& [name, bytes] : expected) {
            names.push_back(name);
            EXPECT_EQ(FileBytes(folder + "/" + name), bytes) << name;
        }
        EXPECT_EQ(NamesIn(folder), names);
        for (const QString& file : downloaded) EXPECT_FALSE(QFile::exists(file)) << Std(file);
        EXPECT_EQ(ledger.Lost(), std::vector<std::string>{});
        EXPECT_TRUE(boxes.empty());
        boxes.clear();
    }
}

// Without numbered names the files keep the camera's names.
TEST_F(CameraDropTest, WithoutNumberedNamesTheCameraNamesStay) {
    AddFolderWithPictures("A", 2);
    ConnectCamera();
    const camsim::Folder& a = Folder("A");
    for (Target target : {Target::Table, Target::Tree}) {
        SCOPED_TRACE(NameOf(target));
        TestTempDir disk;
        const std::string folder = disk.path() + "/target";
        std::filesystem::create_directories(folder);
        VelmoraCameraDrag drag;
        MakeDrag(&drag);
        EXPECT_TRUE(DropOn(target, folder, drag.data.get(), all_).dropped);
        for (const auto& picture : a.pictures)
            EXPECT_EQ(FileBytes(folder + "/" + picture.fileName), AsBytes(picture.data));
        EXPECT_EQ(NamesIn(folder).size(), a.pictures.size());
    }
}

// A folder whose numbers are used up is told with the numbers' message, and
// (the user declining another folder) nothing is downloaded or copied; a
// folder that cannot be written is told so and gets nothing either.
TEST_F(CameraDropTest, AFolderThatCannotTakeThePicturesGetsNothing) {
    AddFolderWithPictures("A", 2);
    ConnectCamera();
    settings["Name Setting"] = 1;
    const char* const kNumbersUsedUp =
        "All picture numbers are used in %s. Do you want to choose another folder?";
    const char* const kNotWritable = "The pictures cannot be saved in this folder.";
    struct Case {
        const char* what;
        Target target;
        bool readOnly;
        const char* message;  // %s: the folder
    } const cases[] = {
        {"numbers used up, table", Target::Table, false, kNumbersUsedUp},
        {"numbers used up, tree", Target::Tree, false, kNumbersUsedUp},
        {"read-only, sheet", Target::Sheet, true, kNotWritable},
        {"read-only, tree", Target::Tree, true, kNotWritable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestTempDir disk;
        const std::string folder = disk.path() + "/target";
        std::filesystem::create_directories(folder);
        if (!c.readOnly) WriteFileBytes(folder + "/P9999.JPG", "the last number");
        ContentLedger ledger;
        ledger.Record(disk.path(), disk.path() + "/no-trash");
        if (c.readOnly) {
            ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        }
        VelmoraCameraDrag drag;
        MakeDrag(&drag);
        boxes.clear();
        boxAnswer = QMessageBox::Cancel;
        const DragSeen seen = DropOn(c.target, folder, drag.data.get(), all_);
        boxAnswer = QMessageBox::Ok;
        ::chmod(folder.c_str(), 0755);
        EXPECT_FALSE(seen.dropped);
        ASSERT_EQ(boxes.size(), 1u);
        QString text = QString::fromUtf8(c.message);
        text.replace(QStringLiteral("%s"), QString::fromStdString(folder));
        EXPECT_EQ(boxes[0], text);
        for (const QString& file : drag.source->ListedPaths())
            EXPECT_FALSE(QFile::exists(file)) << Std(file);
        EXPECT_EQ(NamesIn(folder).size(), c.readOnly ? 0u : 1u);
        EXPECT_EQ(ledger.Lost(), std::vector<std::string>{});
    }
}

// With the numbers of the target used up, the user may name another folder:
// the pictures go there under its next numbers.
TEST_F(CameraDropTest, UsedUpNumbersMayGoToAnotherFolder) {
    AddFolderWithPictures("A", 2);
    ConnectCamera();
    settings["Name Setting"] = 1;
    TestTempDir disk;
    const std::string folder = disk.path() + "/target";
    const std::string other = disk.path() + "/other";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(other);
    WriteFileBytes(folder + "/P9999.JPG", "the last number");
    WriteFileBytes(other + "/P0100.JPG", "another folder's picture");
    ContentLedger ledger;
    ledger.Record(disk.path(), disk.path() + "/no-trash");
    std::vector<QString> offered;
    VelmoraCameraContactSheetDocument::GetServices().chooseDestinationFolder =
        [&offered, &other](QString* chosen) {
            offered.push_back(*chosen);
            *chosen = QString::fromStdString(other);
            return true;
        };
    VelmoraCameraDrag drag;
    MakeDrag(&drag);
    EXPECT_TRUE(DropOn(Target::Table, folder, drag.data.get(), all_).dropped);
    EXPECT_EQ(offered, std::vector<QString>{QString::fromStdString(folder)});
    const camsim::Folder& a = Folder("A");
    EXPECT_EQ(FileBytes(other + "/P0101.JPG"), AsBytes(a.pictures[0].data));
    EXPECT_EQ(FileBytes(other + "/P0102.JPG"), AsBytes(a.pictures[1].data));
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"P9999.JPG"});
    EXPECT_EQ(ledger.Lost(), std::vector<std::string>{});
}

// Released over the tree's top item, a camera drag is refused without
// fetching a picture.
TEST_F(CameraDropTest, ADropOnTheTreesTopItemFetchesNothing) {
    AddFolderWithPictures("A", 2);
    ConnectCamera();
    drive_tree_test::TreeFixture tree;
    tree.view.SetPrompter(&prompter);
    VelmoraCameraDrag drag;
    MakeDrag(&drag);
    const QPoint top = tree.view.visualRect(tree.view.GetRootItem()->index()).center();
    const DragSeen seen = DragOnto(tree.view.viewport(), top, drag.data.get(), all_, false);
    EXPECT_FALSE(seen.overAccepted);
    QDropEvent dropped(QPointF(top), all_, drag.data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree.view.viewport(), &dropped);
    EXPECT_FALSE(dropped.isAccepted());
    EXPECT_FALSE(drag.data->IsRendered());
    for (const QString& file : drag.source->ListedPaths()) EXPECT_FALSE(QFile::exists(file));
}

// The disk fills up during the first copy: that picture's downloaded file
// stays, the user is told where, and only the files copied are removed.
TEST_F(CameraDropTest, ACopyThatFailsKeepsTheDownloadedFile) {
    AddFolderWithPictures("A", 3);
    ConnectCamera();
    const camsim::Folder& a = Folder("A");
    for (Target target : {Target::Sheet, Target::Tree}) {
        SCOPED_TRACE(NameOf(target));
        TestTempDir disk;
        const std::string folder = disk.path() + "/target";
        std::filesystem::create_directories(folder);
        FaultyDisk full;
        full.failWriteAt = 1;
        QzCameraDrop::SetShellSystem(&full);
        VelmoraCameraDrag drag;
        MakeDrag(&drag);
        const QStringList downloaded = drag.source->ListedPaths();
        boxes.clear();
        EXPECT_TRUE(DropOn(target, folder, drag.data.get(), all_).dropped);
        QzCameraDrop::SetShellSystem(nullptr);
        EXPECT_EQ(FileBytes(Std(downloaded[0])), AsBytes(a.pictures[0].data));
        EXPECT_FALSE(QFile::exists(downloaded[1]));
        EXPECT_FALSE(QFile::exists(downloaded[2]));
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + a.pictures[0].fileName));
        EXPECT_EQ(FileBytes(folder + "/" + a.pictures[1].fileName), AsBytes(a.pictures[1].data));
        EXPECT_EQ(FileBytes(folder + "/" + a.pictures[2].fileName), AsBytes(a.pictures[2].data));
        const QString told =
            QStringLiteral(
                "Not every picture from the camera could be copied. The downloaded "
                "files that were not copied are kept in ") +
            QFileInfo(downloaded[0]).path() + QLatin1Char('.');
        EXPECT_EQ(boxes, std::vector<QString>{told});
        QFile::remove(downloaded[0]);
    }
}

// Another program's data with the camera marker is a plain file drop that
// never moves: the files are copied in and stay where they were.
TEST_F(CameraDropTest, AForeignDragWithTheCameraMarkerDeletesNothing) {
    for (Target target : {Target::Sheet, Target::Table, Target::Tree}) {
        SCOPED_TRACE(NameOf(target));
        TestTempDir disk;
        const std::string folder = disk.path() + "/target";
        const std::string from = disk.path() + "/from";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(from);
        WriteFileBytes(from + "/PIC1.JPG", "first");
        WriteFileBytes(from + "/PIC2.JPG", "second");
        ContentLedger ledger;
        ledger.Record(disk.path(), disk.path() + "/no-trash");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(from + "/PIC1.JPG")),
                      QUrl::fromLocalFile(QString::fromStdString(from + "/PIC2.JPG"))});
        data.setData(QzDragMarkerType(kIdsCameraDragMarker), QByteArray());
        const DragSeen seen = DropOn(target, folder, &data, Qt::CopyAction | Qt::MoveAction);
        EXPECT_EQ(seen.shown, Qt::CopyAction);
        EXPECT_TRUE(seen.dropped);
        EXPECT_EQ(FileBytes(folder + "/PIC1.JPG"), "first");
        EXPECT_EQ(FileBytes(folder + "/PIC2.JPG"), "second");
        EXPECT_EQ(ledger.Lost(), std::vector<std::string>{});
    }
}

// The names of a numbered drop, worked out before anything is fetched:
// each extension counts on its own from the greatest number of its kind in
// the folder; a sound file takes the name of the picture just before it
// when their titles match (in any letter case).
TEST(CameraDropNamesTest, NumberedNamesByExtension) {
    camera_index_test::EnsureApplication();
    struct Case {
        const char* what;
        std::vector<std::string> present;
        QStringList files;
        bool numbered;
        QStringList names;  // empty: the numbers are used up
    } const cases[] = {
        {"own names", {"P0001.JPG"}, {"/t/a.JPG", "/t/a.wav"}, false, {"a.JPG", "a.wav"}},
        {"empty folder", {}, {"/t/x.JPG", "/t/y.JPG"}, true, {"P0001.JPG", "P0002.JPG"}},
        {"after the greatest",
         {"P0003.JPG", "P0041.jpg", "P0050.txt"},
         {"/t/a.JPG", "/t/a.WAV", "/t/b.JPG"},
         true,
         {"P0042.JPG", "P0042.WAV", "P0043.JPG"}},
        {"a movie counts apart",
         {"P0005.JPG", "P0002.MOV"},
         {"/t/a.JPG", "/t/m.MOV", "/t/b.JPG"},
         true,
         {"P0006.JPG", "P0003.MOV", "P0007.JPG"}},
        {"used up", {"P9998.JPG"}, {"/t/a.JPG", "/t/b.JPG"}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestTempDir disk;
        for (const std::string& name : c.present) WriteFileBytes(disk.path() + "/" + name, "x");
        const QString folder = QString::fromStdString(disk.path());
        QStringList targets;
        const bool named = QzCameraDrop::TargetNames(c.files, folder, c.numbered, &targets);
        EXPECT_EQ(named, !c.names.isEmpty());
        if (!named) continue;
        QStringList expected;
        for (const QString& name : c.names) expected << folder + "/" + name;
        EXPECT_EQ(targets, expected);
    }
}

}  // namespace camera_drop_test
