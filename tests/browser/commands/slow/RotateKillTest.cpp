// A picture turned in place while the program is killed at a random moment:
// the file is afterwards the old picture byte for byte or a whole new one
// (jpeginfo checks it), with its permissions. The turning runs in a child
// process, this test program again with a filter and a folder to work in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <chrono>
#include <random>
#include <thread>

#include "browser/index/QzIndexCommandIds.h"
#include "tests/browser/commands/CommandsTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

constexpr char kKillFolderVariable[] = "VP_ROTATE_KILL_FOLDER";

// The child's work: turn the picture again and again until killed.
TEST(RotateKill, ChildTurnsThePictureUntilKilled) {
    const char* folder = ::getenv(kKillFolderVariable);
    if (!folder) GTEST_SKIP() << "runs only as the child of the kill test";
    rename_test::EnsureApplication();
    TestConfigHome config;
    CommandsTest::TiledMemory tiledMemory;
    QzXContactSheetDocument::SetSettings(
        {[](const char*, int fallback) { return fallback; }, [](const char*, int) {}});
    CommandsTest::RewriteIndex index;
    ASSERT_TRUE(index.Open(folder));
    index.Select({"p.jpg"});
    rename_test::ScriptedBoxes boxes;
    for (int round = 0; round < 200; ++round) {
        boxes.answers = {QMessageBox::No};
        index.Run(QzIndexCmd::kRotateRight);
        // Standing by the output lets the parent know a turn is done.
        std::printf("turned %d\n", round);
        std::fflush(stdout);
    }
}

TEST(RotateKill, AKillDuringAnInPlaceTurnLeavesTheOldOrAWholeNewPicture) {
    if (::getenv(kKillFolderVariable)) GTEST_SKIP() << "the child runs the other test";
    if (QStandardPaths::findExecutable("jpeginfo").isEmpty()) GTEST_SKIP() << "jpeginfo missing";
    rename_test::EnsureApplication();
    // A noisy picture large enough that writing it takes a while.
    std::vector<uint8_t> noise(size_t(1024) * 768 * 3);
    uint32_t seed = 99;
    for (uint8_t& v : noise) v = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    ImageFileTest::JpegSpec spec;
    spec.width = 1024;
    spec.height = 768;
    const std::string original = ImageFileTest::EncodeJpeg(spec, &noise);

    std::mt19937 random(20261217);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        TestTempDir folder;
        const std::string path = folder.Path("p.jpg");
        ImageFileTest::WriteFile(path, original);
        ::chmod(path.c_str(), 0640);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kKillFolderVariable, QString::fromStdString(folder.path()));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=RotateKill.ChildTurnsThePictureUntilKilled"});
        ASSERT_TRUE(child.waitForStarted(30000));
        // Wait for the first whole turn, then kill at a random moment of a
        // later one.
        bool turned = false;
        while (!turned && child.state() == QProcess::Running) {
            if (!child.canReadLine() && !child.waitForReadyRead(100)) continue;
            while (child.canReadLine()) turned = turned || child.readLine().startsWith("turned");
        }
        ASSERT_TRUE(turned) << "the child ended before its first turn";
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(30000);

        struct stat info {
        };
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        const std::string bytes = ImageFileTest::ReadFile(path);
        if (bytes == original) continue;
        QProcess check;
        check.start("jpeginfo", {"-c", QString::fromStdString(path)});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    }
}

}  // namespace
