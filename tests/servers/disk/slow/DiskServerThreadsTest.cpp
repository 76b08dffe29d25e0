// The folder server's threads: the thumbnail threads against the calls of
// the program's thread (deletes, property reads, pauses and closes while
// thumbnails are being made), and a folder listed on the pool's workers.
// Run in the address-sanitizer build and under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/threads/QzThreadPool.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

using DiskServerTest::DiskServer;
using DiskServerTest::MessageBoxScope;
using DiskServerTest::PictureFolder;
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

// The pool's workers read the files of a folder side by side: the catalog
// they build is the one a single thread builds, file for file and in the
// same order, across the runs the files are read in, with sub-folders,
// unreadable pictures and files that are no pictures in between.
TEST(VelmoraDiskServer, AFolderListedOnManyThreadsIsTheOneListedOnOne) {
    PictureFolder folder;
    const std::vector<std::string> kinds = {"a-thumb160.jpg", "e.tif", "f.bmp", "g.mov", "h.txt"};
    for (int i = 0; i < 300; ++i) {
        char name[32];
        const std::string& like = kinds[static_cast<size_t>(i) % kinds.size()];
        std::snprintf(name, sizeof name, "k%03d%s", i, like.substr(like.rfind('.')).c_str());
        std::filesystem::copy_file(folder.Path(like), folder.Path(name));
        if (i % 37 == 0) {
            std::snprintf(name, sizeof name, "k%03d-bad.jpg", i);
            ImageFileTest::WriteFile(folder.Path(name), "\xFF\xD8 not really a picture");
        }
        if (i % 101 == 0) {
            std::snprintf(name, sizeof name, "k%03d-sub", i);
            std::filesystem::create_directory(folder.Path(name));
            ImageFileTest::WriteFile(folder.Path(name) + "/x.jpg", DiskServerTest::RedJpeg(32, 16));
        }
    }
    // Name, kind and size of each picture, in catalog order.
    const auto listed = [&](int threads) {
        QzThreadPool::Shared().SetThreadCount(threads);
        DiskServer server;
        const int catalog = server.Open(folder.dir.path(), 1);
        std::vector<std::string> rows;
        for (int32_t key : server.Keys(catalog)) {
            QzXDocumentFile* document = server.broker.ImageDocFile(key);
            std::string row = server.Name(key);
            if (document) row += " kind " + std::to_string(document->GetKind());
            if (auto* picture = dynamic_cast<QzXImageDocFile*>(document))
                row += " " + std::to_string(picture->GetWidth()) + "x" +
                       std::to_string(picture->GetHeight());
            rows.push_back(row);
        }
        return rows;
    };
    const std::vector<std::string> alone = listed(1);
    const std::vector<std::string> together = listed(4);
    QzThreadPool::Shared().SetThreadCount(0);
    // 7 + 4 of every 5 copies + the unreadable ones + a picture per sub-folder.
    EXPECT_EQ(alone.size(), 7u + 240u + 9u + 3u + 1u);
    EXPECT_EQ(together, alone);
}
