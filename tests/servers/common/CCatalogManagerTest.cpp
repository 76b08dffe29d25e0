/*
 * Checks how a catalog manager answers by catalog id and by picture key, using the miniature
 * manager and caches of the shared test support. A key carries its catalog's id in the upper 16
 * bits and the picture's serial in the lower 16, so one number leads to both. Creating builds a
 * catalog and counts it, refreshing goes through the same build step without counting again, and
 * the connection-lost flag decides whether pausing and resuming act.
 */
#include "servers/common/CCatalogManager.h"

#include <gtest/gtest.h>

#include "tests/servers/common/CatalogTestSupport.h"

namespace {

TEST(CatalogManager, UnknownIdsAndKeysNeverFault) {
    TestCatalogManager manager;
    // No catalog has been made, so id 4 is unknown, and 0x40000 is serial 0 of that same id.
    EXPECT_EQ(manager.NumberOfImages(4), 0);
    EXPECT_EQ(manager.ImageKeys(4), nullptr);
    EXPECT_EQ(manager.ImageDocFile(0x40000), nullptr);
    EXPECT_EQ(manager.ThumbnailImage(0x40000, 1), nullptr);
    // The output starts with leftover text, and the flag below with 7, so the test sees that a
    // failed call still clears them.
    QzString name("left over");
    EXPECT_EQ(manager.ImageFileName(0x40000, &name), kCatalogFailed);
    EXPECT_STREQ(name.GetText(), "");
    uint8_t isProtected = 7;
    EXPECT_EQ(manager.ImageIsProtected(0x40000, &isProtected), kCatalogFailed);
    EXPECT_EQ(isProtected, 0);
    EXPECT_EQ(manager.CatalogSleep(4), 0);
    EXPECT_EQ(manager.DrawServerIcon(nullptr, 0), 0);
    manager.DoneWithCatalog(4);
}

TEST(CatalogManager, CatalogsByIdAndDoneTwice) {
    TestCatalogManager manager;
    manager.picturesPerCatalog = 0;
    QzString location("/pictures");
    ASSERT_EQ(manager.CreateCatalogOnLocation(&location, 2, 0), kCatalogOk);
    ASSERT_NE(manager.ImageKeys(2), nullptr);  // empty, but there
    EXPECT_EQ(manager.NumberOfImages(2), 0);
    EXPECT_EQ(manager.CatalogCount(), 1);
    manager.DoneWithCatalog(2);
    // The second call finds no catalog and must leave the count at 0, not take it to -1.
    manager.DoneWithCatalog(2);
    EXPECT_EQ(manager.CatalogCount(), 0);
    EXPECT_EQ(manager.FindCatalog(2), nullptr);
}

// The rebuilt catalog numbers on after the old one's last serial (3 built,
// one added: serials 0 to 3), so a key kept from before names nothing.
TEST(CatalogManager, RefreshKeepsLocationAndSubFoldersAndNumbersOn) {
    TestCatalogManager manager;
    QzString location("/pictures");
    ASSERT_EQ(manager.CreateCatalogOnLocation(&location, 5, 1), kCatalogOk);
    CCatalogImageCache* before = manager.FindCatalog(5);
    before->AddImage(new TestCatalogDoc());  // serial 3
    manager.ConnectionToDataLost();
    EXPECT_EQ(manager.RefreshCatalog(5), kCatalogOk);
    EXPECT_EQ(manager.IsConnectionToDataLost(), 0);
    CCatalogImageCache* after = manager.FindCatalog(5);
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after->Location().GetText(), "/pictures");
    EXPECT_TRUE(after->SubFolders());
    ASSERT_EQ(manager.NumberOfImages(5), 3);
    // Id 5 gives 5 << 16 = 0x50000, and serials 0 to 3 are used up, so the three rebuilt pictures
    // get 4, 5 and 6.
    EXPECT_EQ(manager.ImageKeys(5)[0], 0x50004);
    EXPECT_EQ(manager.ImageKeys(5)[2], 0x50006);
    EXPECT_EQ(manager.ImageDocFile(0x50000), nullptr);
    // Only CreateCatalogOnLocation raises the count; a rebuild replaces the catalog and leaves it
    // at 1.
    EXPECT_EQ(manager.CatalogCount(), 1);
}

TEST(CatalogManager, RefreshOfAListCatalogChangesNothingButTheFlag) {
    TestCatalogManager manager;
    QzString none("");
    ASSERT_EQ(manager.CreateCatalogOnLocation(&none, 6, 0), kCatalogOk);
    CCatalogImageCache* before = manager.FindCatalog(6);
    manager.ConnectionToDataLost();
    EXPECT_EQ(manager.RefreshCatalog(6), kCatalogOk);
    // The same object and a build count still at 1 show that nothing was rebuilt, so the flag was
    // not cleared by BuildCatalog.
    EXPECT_EQ(manager.FindCatalog(6), before);
    EXPECT_EQ(manager.builds, 1);
    EXPECT_EQ(manager.IsConnectionToDataLost(), 0);
}

TEST(CatalogManager, LostConnectionRefusesPauseAndResume) {
    TestCatalogManager manager;
    manager.picturesPerCatalog = 0;
    QzString location("/pictures");
    ASSERT_EQ(manager.CreateCatalogOnLocation(&location, 8, 0), kCatalogOk);
    auto* catalog = static_cast<TestCatalogCache*>(manager.FindCatalog(8));
    // Forty thumbnails of at least 2 ms each make some 80 ms of work, which keeps the thread busy
    // when the connection is lost.
    for (int i = 0; i < 40; ++i) catalog->AddImage(new TestCatalogDoc(2000));
    ASSERT_TRUE(catalog->StartThumbnailThread());
    manager.ConnectionToDataLost();  // pauses every catalog
    EXPECT_FALSE(catalog->Running());
    EXPECT_TRUE(catalog->Flags() & CCatalogImageCache::kPaused);
    EXPECT_EQ(manager.CatalogWakeUp(8), 1);  // refused: the flag
    EXPECT_FALSE(catalog->Running());
    EXPECT_EQ(manager.CatalogSleep(8), 1);
    EXPECT_TRUE(catalog->Flags() & CCatalogImageCache::kPaused);
}

}  // namespace
