// File commands as the user meets them in the program's own windows, the
// application started as the program starts it: a delete from the folder
// index for a user without a data folder, mail from the index of pictures
// with crafted names, and drops on the drive tree of a folder into itself
// through a link and of files from two file systems at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application/QzXVelmoraApplication.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "browser/tree/QzXDriveView.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/os/QzTempFolder.h"
#include "tests/platform/shell/ShellTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"
#include "tests/support/TestWait.h"
#include "tests/support/TestWorkingFolder.h"

namespace {

namespace fs = std::filesystem;

class FileCommandsApp : public QzXVelmoraApplication
{
public:
    QString serverName;
    QString InstanceServerName() const override { return serverName; }
    QStringList CommandLineArguments() const override {
        return {QStringLiteral("velmora-pixenta"), QStringLiteral("-nosplash")};
    }
    void LoadProfileSettings() override {}
};

int32_t IndexKeyNamed(VelmoraDiskContactSheetDocument* index, const QString& name) {
    for (int position = 0; position < index->GetCount(); ++position) {
        QzString shown;
        QzCS_ImageFileName(index->GetKeyAt(position), &shown);
        if (name == QString::fromUtf8(shown.GetText())) return index->GetKeyAt(position);
    }
    return -1;
}

class FileCommandsInTheProgram : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        app_ = std::make_unique<FileCommandsApp>();
        app_->serverName = QStringLiteral("velmora-files-%1").arg(::getpid());
        ASSERT_TRUE(app_->InitInstance());
        started_ = true;
        app_->GetAppFrame()->GetDriveView()->SetOpenFolderHandler(nullptr);
    }
    void TearDown() override {
        QzSetMessageBoxHandler({});
        if (started_) app_->ExitInstance();
        app_.reset();
    }

    // The folder index showing folder, with count pictures listed.
    VelmoraDiskContactSheetDocument* ShowFolder(const std::string& folder, int count) {
        app_->ShowFolderInIndex(QString::fromStdString(folder));
        VelmoraDiskContactSheetDocument* index = app_->GetFolderIndexDocument();
        EXPECT_NE(index, nullptr);
        if (index) {
            EXPECT_EQ(index->GetCount(), count);
        }
        return index;
    }
    // Idle passes until the index lists count pictures.
    void IdleUntilCount(VelmoraDiskContactSheetDocument* index, int count) {
        for (int pass = 0; pass < 20 && index->GetCount() != count; ++pass) {
            app_->OnIdle(pass);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(index->GetCount(), count);
    }

    TestTrashHome trash_;
    TestConfigHome configHome_;
    TestTempDir cache_;
    TestTempDir runtime_;
    ScopedEnvVar cacheEnv_{"XDG_CACHE_HOME", cache_.path()};
    ScopedEnvVar runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
    std::unique_ptr<FileCommandsApp> app_;
    bool started_ = false;
};

// A user whose data folder does not exist yet deletes a picture from the
// folder index: it goes to the trash in the data folder, which is made for
// it, and nothing lands in the folder the program was started from.
TEST_F(FileCommandsInTheProgram, ADeleteWithoutADataFolderGoesToTheTrashItMakes) {
    TestTempDir dir;
    ImageFileTest::WriteFile(dir.Path("p1.jpg"), DiskServerTest::RedJpeg(40, 30));
    ImageFileTest::WriteFile(dir.Path("p2.jpg"), DiskServerTest::RedJpeg(41, 30));
    const std::string picture = ReadFileBytes(dir.Path("p1.jpg"));
    TestTempDir home;
    TestTempDir work;
    ScopedEnvVar homeVar("HOME", home.path());
    ScopedEnvVar noDataHome("XDG_DATA_HOME", ScopedEnvVar::Unset{});
    ScopedWorkingFolder started(work.path());

    VelmoraDiskContactSheetDocument* index = ShowFolder(dir.path(), 2);
    ASSERT_NE(index, nullptr);
    index->SelectKey(IndexKeyNamed(index, QStringLiteral("p1.jpg")));
    std::vector<QString> asked;
    QzSetMessageBoxHandler([&asked](const QzMessageBoxRequest& request) {
        asked.push_back(request.text);
        return QMessageBox::Yes;
    });
    ASSERT_TRUE(index->OnCommand(QzIndexCmd::kDelete));
    QzSetMessageBoxHandler({});
    IdleUntilCount(index, 1);
    EXPECT_EQ(asked.size(), 1u);  // only the question whether to delete
    EXPECT_TRUE(fs::is_empty(work.path()));
    EXPECT_FALSE(fs::exists(dir.Path("p1.jpg")));
    const std::string trash = home.path() + "/.local/share/Trash";
    EXPECT_EQ(ReadFileBytes(trash + "/files/p1.jpg"), picture);
    EXPECT_EQ(ContentLedger::OriginalPath(trash + "/info/p1.jpg.trashinfo"), dir.Path("p1.jpg"));
}

// Mail from the folder index of a picture whose name was made to break out
// of the text xdg-email builds: the mail program is handed a copy under a
// safe name in the program's private temporary folder, with the picture's
// bytes.
TEST_F(FileCommandsInTheProgram, MailFromTheIndexAttachesSafelyNamedCopies) {
    TestTempDir dir;
    const std::string crafted = dir.Path("b',subject='owned.jpg");
    ImageFileTest::WriteFile(crafted, DiskServerTest::RedJpeg(40, 30));
    TestTempDir bin;
    const std::string log = bin.Path("argv.log");
    fs::create_directory(bin.Path("bin"));
    std::ofstream(bin.Path("bin/xdg-email")) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << log
                                             << ".part'\nmv '" << log << ".part' '" << log << "'\n";
    ::chmod(bin.Path("bin/xdg-email").c_str(), 0755);
    const char* oldPath = ::getenv("PATH");
    ScopedEnvVar path("PATH", bin.Path("bin") + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));

    VelmoraDiskContactSheetDocument* index = ShowFolder(dir.path(), 1);
    ASSERT_NE(index, nullptr);
    index->SelectKey(IndexKeyNamed(index, QStringLiteral("b',subject='owned.jpg")));
    ASSERT_TRUE(index->OnCommand(QzIndexCmd::kMail));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(log); }, test_wait::kAsLongAsItTakes));
    std::vector<std::string> arguments;
    std::ifstream in(log, std::ios::binary);
    for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0], "--attach");
    const fs::path copy = arguments[1];
    EXPECT_EQ(copy.filename(), "b__subject__owned.jpg");
    EXPECT_EQ(copy.string().rfind(QzTempFolder::Path() + "/", 0), 0u) << copy;
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(crafted));
}

// Drags paths over the drive tree's item for folder and drops them there;
// answers whether the drop was taken.
bool DropOnFolder(QzXDriveView* tree, const QString& folder, const QStringList& paths,
                  Qt::DropActions offered, Qt::KeyboardModifiers keys = {}) {
    if (!tree->SelectPath(folder, true)) {
        ADD_FAILURE() << "the tree has no item for " << folder.toStdString();
        return false;
    }
    const QModelIndex item = tree->currentIndex();
    tree->scrollTo(item);
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = tree->visualRect(item).center();
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent over(at, offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(tree->viewport(), &over);
    if (!over.isAccepted()) return false;
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(tree->viewport(), &drop);
    return drop.isAccepted();
}

// On the drive tree a folder named through a linked folder is not dropped
// into its own sub-folder (no copy of it is made); and of two files dropped at once
// the one on the target's file system moves while the one from another
// file system is copied.
TEST_F(FileCommandsInTheProgram, DropsOnTheDriveTreeGoEachTheirOwnWayAndNeverIntoThemselves) {
    QzXDriveView* tree = app_->GetAppFrame()->GetDriveView();
    ScriptedPrompter prompter;
    tree->SetPrompter(&prompter);
    TestTempDir disk;
    const std::string folder = disk.Path("pictures");
    fs::create_directories(folder + "/sub");
    fs::create_directory(disk.Path("into"));  // before the tree lists the folder
    ImageFileTest::WriteFile(folder + "/a.jpg", DiskServerTest::RedJpeg(40, 30));
    // The folder as another name of its folder shows it.
    ASSERT_EQ(::symlink(disk.path().c_str(), disk.Path("view").c_str()), 0);
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;

    EXPECT_FALSE(DropOnFolder(tree, QString::fromStdString(folder + "/sub"),
                              {QString::fromStdString(disk.Path("view/pictures"))}, both,
                              Qt::ControlModifier));
    EXPECT_TRUE(fs::is_empty(folder + "/sub"));

    TestMemoryDir memory;
    if (!memory.OtherDeviceThan(disk.path())) {
        tree->SetPrompter(nullptr);
        GTEST_SKIP() << "no second file system";
    }
    WriteFileBytes(disk.Path("here.jpg"), "here");
    WriteFileBytes(memory.path() + "/there.jpg", "there");
    EXPECT_TRUE(DropOnFolder(tree, QString::fromStdString(disk.Path("into")),
                             {QString::fromStdString(memory.path() + "/there.jpg"),
                              QString::fromStdString(disk.Path("here.jpg"))},
                             both));
    tree->SetPrompter(nullptr);
    EXPECT_FALSE(fs::exists(disk.Path("here.jpg")));
    EXPECT_EQ(ReadFileBytes(disk.Path("into/here.jpg")), "here");
    EXPECT_EQ(ReadFileBytes(memory.path() + "/there.jpg"), "there");
    EXPECT_EQ(ReadFileBytes(disk.Path("into/there.jpg")), "there");
}

}  // namespace
