// The folder server's thumbnail threads against the calls of the program's
// thread: deletes, property reads, pauses and closes while thumbnails are
// being made. Run in the address-sanitizer build and under ThreadSanitizer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/servers/disk/DiskServerTestSupport.h"

using DiskServerTest::DiskServer;
using DiskServerTest::MessageBoxScope;
using DiskServerTest::TrashScope;

namespace {

// A folder of count pictures without thumbnails of their own, so every one
// is decoded on a thumbnail thread.
void FillFolder(const TestTempDir& dir, int count) {
    const std::string picture = DiskServerTest::RedJpeg(320, 240);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%03d.jpg", i);
        ImageFileTest::WriteFile(dir.Path(name), picture);
    }
}

}  // namespace

TEST(DiskServerThreads, CallsOfTheProgramWhileThumbnailsAreMade) {
    TrashScope trash;
    TestTempDir dir;
    FillFolder(dir, 24);
    DiskServer server;
    MessageBoxScope boxes(QMessageBox::No);
    const int first = server.Open(dir.path());
    const int second = server.Open(dir.path());
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_EQ(server.broker.GenerateThumbnails(first, 1), 0);
    ASSERT_EQ(server.broker.GenerateThumbnails(second, 1), 0);
    for (int round = 0; round < 6; ++round) {
        std::vector<int32_t> keys = server.Keys(first);
        ASSERT_FALSE(keys.empty());
        QzString text, format("%d x %d");
        EXPECT_EQ(server.broker.ImageProperty(keys.back(), 2, &text, &format), 0);
        EXPECT_STREQ(text.GetText(), "320 x 240");
        EXPECT_EQ(server.broker.ImageDelete(keys.front()), 0);
        server.broker.CatalogSleep(second);
        server.broker.CatalogWakeUp(second);
        EXPECT_NE(server.broker.ThumbnailImage(keys.back(), 1), nullptr);
    }
    EXPECT_EQ(server.broker.NumberOfImages(first), 18);
    // Closing a catalog while its thread may still be working.
    server.broker.DoneWithCatalog(second);
    ASSERT_EQ(server.broker.RefreshCatalog(first), 0);
    ASSERT_EQ(server.broker.GenerateThumbnails(first, 1), 0);
    EXPECT_EQ(server.broker.NumberOfImages(first), 18);
}
