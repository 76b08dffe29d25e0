#include "servers/common/CCatalogImageCache.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tests/servers/common/CatalogTestSupport.h"

namespace {

int32_t ExpectedKey(int catalogId, uint32_t serial) {
    return static_cast<int32_t>(static_cast<uint32_t>(catalogId) << 16 | serial);
}

TEST(CatalogImageCache, KeysGrowInSteps_KeepTheirOrderAndCloseGaps) {
    TestCatalogCache cache(7, QzString("/pictures"), nullptr);
    std::vector<TestCatalogDoc*> docs;
    for (uint32_t i = 0; i < 130; ++i) {
        docs.push_back(new TestCatalogDoc());
        ASSERT_EQ(cache.AddImage(docs.back()), ExpectedKey(7, i));
        // 64 keys at first, 64 more at each growth.
        EXPECT_EQ(cache.KeyCapacity(), 64 * (static_cast<int>(i) / 64 + 1));
    }
    for (uint32_t i = 0; i < 130; ++i) EXPECT_EQ(cache.ImageKeys()[i], ExpectedKey(7, i));

    // Removing the 6th and the last pictures closes the gaps.
    ASSERT_TRUE(cache.RemoveImage(docs[5]));
    ASSERT_TRUE(cache.RemoveImage(docs[129]));
    EXPECT_FALSE(cache.RemoveImage(docs[5]));  // gone already (and freed: only compared)
    ASSERT_EQ(cache.KeyCount(), 128);
    for (uint32_t i = 0, serial = 0; i < 128; ++i, ++serial) {
        if (serial == 5) ++serial;
        EXPECT_EQ(cache.ImageKeys()[i], ExpectedKey(7, serial));
    }
    EXPECT_EQ(cache.FindEntry(ExpectedKey(7, 5)), nullptr);
    EXPECT_EQ(cache.GetDocFile(ExpectedKey(7, 6)), docs[6]);

    // A removed key is never given again.
    EXPECT_EQ(cache.AddImage(new TestCatalogDoc()), ExpectedKey(7, 130));
}

TEST(CatalogImageCache, RefusesThe65536thPicture) {
    // Catalog id 0xFFFF: serial 0xFFFF would make key -1, "no key".
    TestCatalogCache cache(0xFFFF, QzString(""), nullptr);
    for (uint32_t i = 0; i < 65535; ++i) {
        int32_t key = cache.AddImage(new TestCatalogDoc());
        if (key != ExpectedKey(0xFFFF, i)) FAIL() << "picture " << i << " got key " << key;
    }
    EXPECT_FALSE(cache.IsFull());
    auto* refused = new TestCatalogDoc();
    EXPECT_EQ(cache.AddImage(refused), -1);
    delete refused;  // not taken
    EXPECT_TRUE(cache.IsFull());
    EXPECT_EQ(cache.KeyCount(), 65535);
    EXPECT_NE(cache.ImageKeys()[65534], -1);
}

TEST(CatalogImageCache, MakesAThumbnailNowOnlyWhenAsked) {
    TestCatalogCache cache(1, QzString("/p"), nullptr);
    auto* good = new TestCatalogDoc();
    auto* none = new TestCatalogDoc(0, true);
    int32_t goodKey = cache.AddImage(good);
    int32_t noneKey = cache.AddImage(none);
    EXPECT_EQ(cache.GetThumbnail(goodKey, 0), nullptr);
    EXPECT_EQ(good->reads, 0);
    QzXImage* thumbnail = cache.GetThumbnail(goodKey, 1);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetWidth(), 4);
    // The catalog keeps the picture the document read; the document keeps
    // none, so its next read cannot free what the windows hold.
    EXPECT_EQ(good->GetImage(), nullptr);
    EXPECT_EQ(cache.GetThumbnail(goodKey, 1), thumbnail);
    EXPECT_EQ(good->reads, 1);
    EXPECT_EQ(cache.GetThumbnail(noneKey, 1), nullptr);
    EXPECT_EQ(cache.GetThumbnail(12345, 1), nullptr);
}

TEST(CatalogImageCache, SleepOnACatalogWithoutThreadAnswersAtOnce) {
    TestCatalogCache cache(1, QzString("/p"), nullptr);
    EXPECT_EQ(cache.Sleep(), 0);
    EXPECT_EQ(cache.Flags() & CCatalogImageCache::kPaused, 0);
    // A thread that ran out of work has ended: again nothing to do.
    cache.AddImage(new TestCatalogDoc());
    ASSERT_TRUE(cache.StartThumbnailThread());
    ASSERT_TRUE(cache.WaitUntilStopped());
    EXPECT_EQ(cache.Sleep(), 0);
    EXPECT_EQ(cache.ToDoCount(), 0);
    EXPECT_EQ(cache.Flags() & CCatalogImageCache::kWorkPending, 0);
}

TEST(CatalogImageCache, AFailedThumbnailLeavesTheList) {
    TestCatalogCache cache(1, QzString("/p"), nullptr);
    auto* failing = new TestCatalogDoc(0, true);
    int32_t key = cache.AddImage(failing);
    ASSERT_TRUE(cache.StartThumbnailThread());
    ASSERT_TRUE(cache.WaitUntilStopped());
    EXPECT_EQ(failing->reads, 1);
    EXPECT_EQ(cache.ToDoCount(), 0);
    EXPECT_EQ(cache.GetThumbnail(key, 0), nullptr);
}

TEST(CatalogImageCache, ChangesAreToldToTheManagersCallbacks) {
    static std::vector<std::string> told;
    told.clear();
    TestCatalogManager manager;
    manager.SetModifiedCallback(
        [](int32_t key) { told.push_back("modified " + std::to_string(key)); });
    manager.SetDeletedCallback(
        [](int32_t key) { told.push_back("deleted " + std::to_string(key)); });
    manager.SetAddedCallback([](QzString* path, int id) {
        told.push_back(std::string("added ") + path->GetText() + " " + std::to_string(id));
    });
    TestCatalogCache cache(3, QzString("/p"), &manager);
    cache.SetExpectedFileCount(10);
    cache.SetLastChange(0x30002, QzString("/p/new.jpg"), nullptr);
    for (int type : {1, 2, 3, 3, 9}) cache.NotifyChange(type);
    EXPECT_EQ(told, (std::vector<std::string>{"modified 196610", "deleted 196610",
                                              "added /p/new.jpg 3", "added /p/new.jpg 3"}));
    EXPECT_EQ(cache.ExpectedFileCount(), 11);  // 10 - 1 + 2
}

}  // namespace

// A window asking for thumbnails that are not made yet puts their pictures
// at the front of the to-do list in the order it asks for them, the order it
// draws its cells in; asking again for one already waiting ends that run,
// and the next asks (a later paint) go before it. The pictures a window
// waits for are made at normal priority, the rest at idle priority (the
// thread drops to idle as the folder server's loop does).
class GatedCatalogCache : public TestCatalogCache
{
public:
    using TestCatalogCache::TestCatalogCache;
    void ThumbnailLoop() override {
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        bool wanted = false;
        while (QzXDocumentFile* document = NextToDo(&wanted)) {
            if (!wanted) EnterIdlePriority();
            made.push_back(document);
            wants.push_back(wanted);
            policies.push_back(::sched_getscheduler(0));
            document->ReadThumbnail();
            ThumbnailDone(document);
        }
    }
    std::atomic<bool> go{false};
    std::vector<QzXDocumentFile*> made;
    std::vector<bool> wants;
    std::vector<int> policies;
};

TEST(CatalogImageCache, AMissPutsThePictureFirstInTheOrderTheWindowAsks) {
    struct Case {
        const char* what;
        std::vector<int> asks;
        std::vector<int> made;
    };
    const Case cases[] = {
        {"one paint", {3, 4, 4}, {3, 4, 0, 1, 2, 5}},
        {"a later paint goes first", {3, 4, 3, 1, 5}, {1, 5, 3, 4, 0, 2}},
        {"the first cell asked last", {5, 0}, {5, 0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GatedCatalogCache cache(1, QzString("/p"), nullptr);
        std::vector<QzXDocumentFile*> documents;
        std::vector<int32_t> keys;
        for (int i = 0; i < 6; ++i) {
            documents.push_back(new TestCatalogDoc());
            keys.push_back(cache.AddImage(documents.back()));
        }
        ASSERT_TRUE(cache.StartThumbnailThread());
        for (int ask : c.asks) EXPECT_EQ(cache.GetThumbnail(keys[ask], 0), nullptr);
        cache.go = true;
        ASSERT_TRUE(cache.WaitUntilStopped());
        std::vector<int> made;
        for (QzXDocumentFile* document : cache.made)
            made.push_back(static_cast<int>(
                std::find(documents.begin(), documents.end(), document) - documents.begin()));
        EXPECT_EQ(made, c.made);
        const size_t asked = std::set<int>(c.asks.begin(), c.asks.end()).size();
        std::vector<bool> wants(6, false);
        std::fill(wants.begin(), wants.begin() + asked, true);
        EXPECT_EQ(cache.wants, wants);
        std::vector<int> policies(6, SCHED_IDLE);
        std::fill(policies.begin(), policies.begin() + asked, SCHED_OTHER);
        EXPECT_EQ(cache.policies, policies);
        EXPECT_NE(cache.GetThumbnail(keys[0], 0), nullptr);
    }
}

// Before any window asks, the thread (which starts before the window shows)
// makes the catalog's first pictures at normal priority: they are the ones
// an index shows first.
TEST(CatalogImageCache, BeforeAWindowAsksTheFirstPicturesAreMadeAtNormalPriority) {
    GatedCatalogCache cache(1, QzString("/p"), nullptr);
    std::vector<QzXDocumentFile*> documents;
    for (int i = 0; i < 3; ++i) {
        documents.push_back(new TestCatalogDoc());
        cache.AddImage(documents.back());
    }
    ASSERT_TRUE(cache.StartThumbnailThread());
    cache.go = true;
    ASSERT_TRUE(cache.WaitUntilStopped());
    EXPECT_EQ(cache.made, documents);
    EXPECT_EQ(cache.wants, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(cache.policies, (std::vector<int>{SCHED_OTHER, SCHED_OTHER, SCHED_OTHER}));
}
