// The thumbnail threads of several catalogs against the exports' thread.
// These cases are about timing: run them under the thread sanitizer as well
// as the address sanitizer, which catches a thread that still uses a
// document after Sleep let it be freed.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "servers/common/CCatalogEvents.h"
#include "tests/servers/common/CatalogTestSupport.h"

namespace {

TEST(CatalogThreads, PausingOneCatalogEndsAnothersLoopButRestartsOnlyItsOwn) {
    TestCatalogCache a(1, QzString("/a"), nullptr);
    TestCatalogCache b(2, QzString("/b"), nullptr);
    for (int i = 0; i < 200; ++i) {
        a.AddImage(new TestCatalogDoc(1000));
        b.AddImage(new TestCatalogDoc(1000));
    }
    ASSERT_TRUE(a.StartThumbnailThread());
    ASSERT_TRUE(b.StartThumbnailThread());
    EXPECT_TRUE(a.Running());
    EXPECT_TRUE(b.Running());

    EXPECT_EQ(a.Sleep(), 1);
    EXPECT_FALSE(a.Running());
    // The shared event ends b's loop too, before its next picture.
    ASSERT_TRUE(b.WaitUntilStopped());
    int bLeft = b.ToDoCount();
    EXPECT_GT(bLeft, 0);  // b keeps its list, and is not paused
    EXPECT_EQ(b.Flags() & CCatalogImageCache::kPaused, 0);
    // a was paused: its list was emptied by its thread on the way out.
    EXPECT_EQ(a.ToDoCount(), 0);

    EXPECT_EQ(a.WakeUp(), 1);
    EXPECT_TRUE(a.Running());
    EXPECT_FALSE(b.Running());
    EXPECT_EQ(b.ToDoCount(), bLeft);

    // b runs again when asked to make its thumbnails.
    ASSERT_TRUE(b.StartThumbnailThread());
    EXPECT_TRUE(b.Running());
}

TEST(CatalogThreads, OneThreadPerCatalogAndNoDocumentTwiceInTheList) {
    TestCatalogCache cache(1, QzString("/a"), nullptr);
    std::vector<TestCatalogDoc*> docs;
    for (int i = 0; i < 30; ++i) {
        docs.push_back(new TestCatalogDoc(500));
        cache.AddImage(docs.back());
    }
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(cache.StartThumbnailThread());
    EXPECT_LE(cache.ToDoCount(), 30);
    ASSERT_TRUE(cache.WaitUntilStopped());
    // Each document was made once: one thread, a list without repeats.
    for (auto* doc : docs) EXPECT_EQ(doc->reads, 1);
}

// Sleep answers only when the thread has let go: everything the exports
// then free (removed pictures, replaced documents, the whole catalog) is out
// of the thread's hands.
TEST(CatalogThreads, SleepNeverReturnsWhileTheThreadStillWorks) {
    std::mt19937 random(42);
    for (int round = 0; round < 40; ++round) {
        auto cache = std::make_unique<TestCatalogCache>(round, QzString("/a"), nullptr);
        std::vector<TestCatalogDoc*> docs;
        for (int i = 0; i < 50; ++i) {
            docs.push_back(new TestCatalogDoc(200 + static_cast<int>(random() % 400)));
            cache->AddImage(docs.back());
        }
        ASSERT_TRUE(cache->StartThumbnailThread());
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        int paused = cache->Sleep();
        EXPECT_EQ(ThumbnailsInProgress().load(), 0);
        EXPECT_FALSE(cache->Running());
        // Free some documents while paused, then resume and change more.
        for (int i = 0; i < 10; ++i) cache->RemoveImage(docs[static_cast<size_t>(i) * 5]);
        if (paused) cache->WakeUp();
        cache->ReplaceDocFile(static_cast<int32_t>(round << 16 | 1), new TestCatalogDoc(100));
        cache->RemoveImage(docs[2]);
        cache->GetThumbnail(static_cast<int32_t>(round << 16 | 3), 1);
        // Deleting the catalog with its thread running.
        cache.reset();
        EXPECT_EQ(ThumbnailsInProgress().load(), 0);
    }
}

// Asking for thumbnails and pausing from the exports' thread while the
// catalogs' threads run, over and over.
TEST(CatalogThreads, ExportsAndThreadsSideBySide) {
    std::vector<std::unique_ptr<TestCatalogCache>> catalogs;
    for (int id = 1; id <= 3; ++id) {
        catalogs.push_back(std::make_unique<TestCatalogCache>(id, QzString("/c"), nullptr));
        for (int i = 0; i < 100; ++i) catalogs.back()->AddImage(new TestCatalogDoc(50));
    }
    std::mt19937 random(7);
    for (int step = 0; step < 600; ++step) {
        TestCatalogCache& catalog = *catalogs[random() % 3];
        switch (random() % 5) {
        case 0:
            catalog.StartThumbnailThread();
            break;
        case 1:
            catalog.Sleep();
            break;
        case 2:
            catalog.WakeUp();
            break;
        case 3:
            catalog.GetThumbnail(
                catalog.ImageKeys()[random() % static_cast<unsigned>(catalog.KeyCount())],
                static_cast<int>(random() % 2));
            break;
        case 4:
            catalog.AddImage(new TestCatalogDoc(50));
            break;
        }
    }
    for (auto& catalog : catalogs) catalog->Sleep();
    for (auto& catalog : catalogs) EXPECT_FALSE(catalog->Running());
}

}  // namespace
