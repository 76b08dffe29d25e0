// Drags for real: on an X server, the X server's test input presses on a
// picture of an index sheet, moves in steps onto the window of another
// program and lets go. That program reads the file list only at the drop,
// when the drag has already returned here; for a camera the pictures are
// downloaded while it waits. The files it copies must be the camera's or the
// folder's bytes. Runs only on an X display with xdotool (the offscreen runs
// skip it).
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "browser/camera/VelmoraCameraContactSheet.h"
#include "browser/index/QzXContactSheetTable.h"
#include "browser/index/QzXContactSheetTableColumns.h"
#include "core/tiled/QzTmm.h"
#include "tests/browser/camera/CameraIndexTestSupport.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

class RealDragIndex : public camera_index_test::CameraIndexDocument
{
public:
    RealDragIndex() {
        SetViews(&sheet, &table);
        sheet.AttachDocument(this);
        table.AttachDocument(this);
    }
    VelmoraCameraContactSheet sheet;
    VelmoraCameraContactSheetTable table;
};

// With VP_SCREENSHOT_DIR set (by hand, never in CI) the screen is saved
// there as <name>.png, for looking at the windows.
void RealDragScreenshot(const char* name) {
    const char* folder = std::getenv("VP_SCREENSHOT_DIR");
    if (!folder || !*folder || !QGuiApplication::primaryScreen()) return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) + ".png");
}

// A folder index shown by a real sheet.
// The folder table with the name and size columns.
class RealDragFolderTable : public QzXContactSheetTable
{
public:
    std::vector<int> GetColumnTypes() const override {
        return {QzXContactSheetTableColumns::kNameColumn, 3};
    }
};

// A folder index shown by a real sheet and a real table.
class RealDragFolderIndex : public IndexTest::FolderIndex
{
public:
    RealDragFolderIndex() {
        SetViews(&sheet, &rows);
        sheet.AttachDocument(this);
        rows.AttachDocument(this);
    }
    VelmoraContactSheet sheet;
    RealDragFolderTable rows;
};

std::string RealDragSha256(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::string RealDragSha256(const camsim::Bytes& bytes) {
    return RealDragSha256(QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<qsizetype>(bytes.size())));
}

// The idle passes the program's idle loop would make: thumbnails come in.
void RealDragIdle(QzXContactSheet& sheet, QzXContactSheetTable* table) {
    for (int pass = 0; pass < 200 && (sheet.HasIdleWork() || (table && table->HasIdleWork()));
         ++pass) {
        sheet.OnIdleEvent();
        if (table) table->OnIdleEvent();
        QTest::qWait(2);
    }
}

QPoint RealDragCellCentre(const QzXContactSheet& sheet, int32_t key) {
    QzRect cell;
    if (!sheet.GetKeyCellRect(key, &cell)) return QPoint(-1, -1);
    return sheet.mapToGlobal(QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
}

class RealDragOutTest : public camera_index_test::CameraIndexOnSim
{
protected:
    void SetUp() override {
        CameraIndexOnSim::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool_.isEmpty()) GTEST_SKIP() << "needs xdotool";
        targetProgram_ = QStringLiteral(VP_BINARY_DIR "/vp-droptarget");
        ASSERT_TRUE(QFile::exists(targetProgram_));
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
        tmm_ = true;
        VelmoraCameraContactSheetTable::SetColumnSettings(
            {[] {
                 // name, size, date taken, quality, protection
                 return std::vector<int>{QzXContactSheetTableColumns::kNameColumn, 3, 5, 16, 17};
             },
             {}});
    }
    void TearDown() override {
        if (target_.state() != QProcess::NotRunning) {
            target_.kill();
            target_.waitForFinished(5000);
        }
        VelmoraCameraContactSheetTable::SetColumnSettings({});
        if (tmm_) TmmTerminate();
        CameraIndexOnSim::TearDown();
    }

    // Starts the drop target on the screen rectangle given; true once it
    // painted.
    bool StartTarget(const QString& folder, const QRect& area) {
        if (target_.state() != QProcess::NotRunning) target_.waitForFinished(10000);
        output_.clear();
        target_.start(targetProgram_, {QStringLiteral("--once"), folder, QString::number(area.x()),
                                       QString::number(area.y()), QString::number(area.width()),
                                       QString::number(area.height())});
        if (!target_.waitForStarted(-1)) return false;
        // However long the machine takes to show it; a target that ends
        // before it is ready ends the wait.
        while (!output_.contains("ready\n") && target_.state() != QProcess::NotRunning) {
            QTest::qWait(20);
            output_ += target_.readAllStandardOutput();
        }
        output_ += target_.readAllStandardOutput();
        return output_.contains("ready\n");
    }

    // Presses at from, moves to to in small steps and lets go there, all
    // through the X server's test input; the drag runs in this process
    // while the events come in.
    void DragWithTheMouse(QPoint from, QPoint to) {
        QStringList args{
            QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
            QStringLiteral("sleep"),     QStringLiteral("0.3"),     QStringLiteral("mousedown"),
            QStringLiteral("1"),         QStringLiteral("sleep"),   QStringLiteral("0.3")};
        const int steps = 20;
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = from + (to - from) * i / steps;
            args << QStringLiteral("mousemove") << QString::number(at.x())
                 << QString::number(at.y()) << QStringLiteral("sleep") << QStringLiteral("0.05");
        }
        // The target has time to accept the drag before the button goes up:
        // a drop the target has not accepted yet is cancelled.
        args << QStringLiteral("sleep") << QStringLiteral("1.5") << QStringLiteral("mouseup")
             << QStringLiteral("1");
        mouse_.start(xdotool_, args);
    }

    // Waits for the drop target's report ("done <n>") and answers its file
    // lines, path to sha256.
    std::map<std::string, std::string> WaitForDrop() {
        QElapsedTimer waited;
        waited.start();
        while (!output_.contains("done ") && waited.elapsed() < 30000) {
            QTest::qWait(20);
            output_ += target_.readAllStandardOutput();
        }
        mouse_.waitForFinished(10000);
        std::map<std::string, std::string> files;
        for (const QByteArray& line : output_.split('\n')) {
            const int space = line.indexOf(' ');
            if (space == 64)
                files[line.mid(space + 1).toStdString()] = line.left(space).toStdString();
        }
        return files;
    }

    QString xdotool_;
    QString targetProgram_;
    QProcess target_;
    QProcess mouse_;
    QByteArray output_;
    bool tmm_ = false;
};

// The sheet drags a picture with its sound file, the table the picture
// alone: what it drags arrives in the other program's folder as the camera
// holds it.
TEST_F(RealDragOutTest, APictureDraggedIntoAnotherProgramArrivesWhole) {
    // Real JPEGs, each picture's bytes told apart after the image's end.
    camsim::Folder& a = AddFolderWithPictures("A", 3, {1});
    for (size_t i = 0; i < a.pictures.size(); ++i) {
        const std::string picture =
            DiskServerTest::RedJpeg(640, 480, 160, 120) + "picture " + std::to_string(i);
        const std::string thumbnail = DiskServerTest::RedJpeg(160, 120);
        a.pictures[i].data.assign(picture.begin(), picture.end());
        a.pictures[i].thumbnail.assign(thumbnail.begin(), thumbnail.end());
    }
    ConnectCamera(qzcam::kClassSound);
    RealDragIndex index;
    ASSERT_TRUE(index.Open("\\A"));
    index.sheet.setGeometry(40, 40, 420, 320);
    index.sheet.show();
    index.table.setGeometry(40, 420, 420, 200);
    index.table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&index.sheet));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&index.table));
    RealDragIdle(index.sheet, &index.table);
    RealDragScreenshot("z1-camera-index");

    const int32_t key = index.GetKeyAt(1);
    const camsim::Picture& picture = Folder("A").pictures[1];
    const QString name = QString::fromStdString(picture.fileName);
    QzRect row;
    ASSERT_TRUE(index.table.GetKeyRowRect(key, &row));
    const QPoint fromTable = index.table.mapToGlobal(QPoint(40, (row.top + row.bottom) / 2));
    const struct {
        const char* view;
        QPoint from;
        bool sound;
    } cases[] = {{"sheet", RealDragCellCentre(index.sheet, key), true},
                 {"table", fromTable, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        TestTempDir received;
        const QString folder = QString::fromStdString(received.path());
        const QRect targetArea(600, 40, 300, 300);
        ASSERT_TRUE(StartTarget(folder, targetArea)) << output_.constData();
        ASSERT_GE(c.from.x(), 0);
        DragWithTheMouse(c.from, targetArea.center());
        // Half way the drag runs in its own loop, where timers still fire.
        if (c.sound) QTimer::singleShot(1400, [] { RealDragScreenshot("z1-drag-in-progress"); });
        const std::map<std::string, std::string> files = WaitForDrop();

        std::map<std::string, std::string> expected{
            {(folder + QLatin1Char('/') + name).toStdString(), RealDragSha256(picture.data)}};
        if (c.sound) {
            const QString sound = name.left(name.lastIndexOf(QLatin1Char('.'))) + ".wav";
            expected[(folder + QLatin1Char('/') + sound).toStdString()] =
                RealDragSha256(picture.sound->bytes);
        }
        EXPECT_EQ(files, expected) << output_.constData();
        EXPECT_TRUE(output_.contains(c.sound ? "done 2\n" : "done 1\n")) << output_.constData();
    }
}

// A folder's sheet and table drag the files themselves; the drag has
// returned before the target reads the list, so the list must outlive it.
TEST_F(RealDragOutTest, AFileDraggedFromAFolderViewArrivesWhole) {
    TestTempDir pictures;
    std::map<std::string, std::string> bytes;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        // The same picture, told apart after its end.
        bytes[name] = DiskServerTest::RedJpeg(640, 480, 160, 120) + name;
        ImageFileTest::WriteFile(pictures.Path(name), bytes[name]);
    }
    RealDragFolderIndex index;
    index.sheet.setGeometry(40, 40, 420, 320);
    index.sheet.show();
    index.rows.setGeometry(40, 420, 420, 200);
    index.rows.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&index.sheet));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&index.rows));
    ASSERT_TRUE(index.Open(pictures.path()));
    RealDragIdle(index.sheet, &index.rows);
    RealDragScreenshot("z1-folder-index");

    auto rowCentre = [&](int32_t key) {
        QzRect row;
        if (!index.rows.GetKeyRowRect(key, &row)) return QPoint(-1, -1);
        return index.rows.mapToGlobal(QPoint(40, (row.top + row.bottom) / 2));
    };
    const struct {
        const char* view;
        int position;
        bool fromTable;
    } cases[] = {{"sheet", 1, false}, {"table", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        TestTempDir received;
        const QString folder = QString::fromStdString(received.path());
        const QRect targetArea(600, 40, 300, 300);
        ASSERT_TRUE(StartTarget(folder, targetArea)) << output_.constData();
        const int32_t key = index.GetKeyAt(c.position);
        const QPoint from = c.fromTable ? rowCentre(key) : RealDragCellCentre(index.sheet, key);
        ASSERT_GE(from.x(), 0);
        DragWithTheMouse(from, targetArea.center());
        const std::map<std::string, std::string> files = WaitForDrop();

        const std::string& dragged = bytes[index.NameOf(key)];
        const std::map<std::string, std::string> expected{
            {(folder + QLatin1Char('/')).toStdString() + index.NameOf(key),
             RealDragSha256(
                 QByteArrayView(dragged.data(), static_cast<qsizetype>(dragged.size())))},
        };
        EXPECT_EQ(files, expected) << output_.constData();
        EXPECT_TRUE(output_.contains("done 1\n")) << output_.constData();
    }
}

}  // namespace
