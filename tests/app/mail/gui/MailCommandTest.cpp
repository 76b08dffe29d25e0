// The folder index's mail command through the program's own media host to a
// fake xdg-email on the search path: pictures of 1,000,000 bytes in all go
// without a question, one byte more asks first, and what xdg-email is
// handed is the selected pictures in the index's order.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application/QzVelmoraMediaHost.h"
#include "browser/index/QzIndexCommandIds.h"
#include "tests/browser/commands/CommandsTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

class MailCommand : public ::testing::Test
{
protected:
    void SetUp() override {
        rename_test::EnsureApplication();
        previousHost_ = QzSetMediaHost(&host_);
        // xdg-email that writes its arguments, each ended by a NUL, to a log.
        std::filesystem::create_directory(bin_.Path("bin"));
        const std::string script = bin_.Path("bin/xdg-email");
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << LogPath() << "'\n";
        ::chmod(script.c_str(), 0755);
        if (const char* path = ::getenv("PATH")) savedPath_ = path;
        ::setenv("PATH", (bin_.Path("bin") + ":" + savedPath_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        QzSetMediaHost(previousHost_);
    }
    std::string LogPath() const { return bin_.Path("argv.log"); }
    // xdg-email's arguments once it has run, however long that takes.
    std::vector<std::string> WaitForArguments() {
        while (!std::filesystem::exists(LogPath())) QTest::qWait(5);
        // The process ends and removes itself through the event loop.
        QTest::qWait(50);
        std::ifstream in(LogPath(), std::ios::binary);
        std::vector<std::string> arguments;
        std::string argument;
        while (std::getline(in, argument, '\0')) arguments.push_back(argument);
        std::filesystem::remove(LogPath());
        return arguments;
    }

    QzVelmoraMediaHost host_;
    TestConfigHome config_;
    TestTempDir bin_;

private:
    QzMediaHost* previousHost_ = nullptr;
    std::string savedPath_;
};

TEST_F(MailCommand, AMillionBytesGoUnaskedAndOneMoreIsAskedAbout) {
    const struct {
        size_t secondSize;
        bool asks;
    } cases[] = {{400000, false}, {400001, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondSize);
        TestTempDir folder;
        // Pictures padded after their end to exact sizes: 600,000 bytes and
        // the second size.
        for (auto [name, size] : {std::pair<const char*, size_t>{"a.jpg", 600000},
                                  std::pair<const char*, size_t>{"b.jpg", c.secondSize}}) {
            std::string bytes = DiskServerTest::RedJpeg(16, 16);
            bytes.resize(size, '\0');
            ImageFileTest::WriteFile(folder.Path(name), bytes);
        }
        CommandsTest::RewriteIndex index;
        ASSERT_TRUE(index.Open(folder.path()));
        index.Select({"b.jpg", "a.jpg"});
        rename_test::ScriptedBoxes boxes;
        boxes.answers = {QMessageBox::Yes};
        index.Run(QzIndexCmd::kMail);
        ASSERT_EQ(boxes.texts.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(
                boxes.texts[0],
                QStringLiteral("The selected files add up to more than 1,000,000 bytes. Large "
                               "mails may not reach everyone. Send them anyway?"));
        }
        // Copies of the pictures, in the index's order.
        const std::vector<std::string> arguments = WaitForArguments();
        ASSERT_EQ(arguments.size(), 4u);
        for (size_t i = 0; i < 2; ++i) {
            const std::string name = i == 0 ? "a.jpg" : "b.jpg";
            EXPECT_EQ(arguments[2 * i], "--attach");
            EXPECT_EQ(std::filesystem::path(arguments[2 * i + 1]).filename(), name);
            EXPECT_NE(arguments[2 * i + 1], folder.Path(name));
            EXPECT_EQ(ImageFileTest::ReadFile(arguments[2 * i + 1]),
                      ImageFileTest::ReadFile(folder.Path(name)));
        }
    }
}

}  // namespace
