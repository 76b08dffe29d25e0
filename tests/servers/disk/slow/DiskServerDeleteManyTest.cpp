// Deleting more pictures at once than a 16-bit count holds: the servers
// read the count of one call as 16 bits, and every picture must still go.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/servers/disk/DiskServerTestSupport.h"
#include "tests/support/TestEnvVar.h"

using DiskServerTest::DiskServer;
using DiskServerTest::MessageBoxScope;

TEST(DiskServerDeleteMany, MorePicturesThanASixteenBitCountAllGo) {
    constexpr int kPictures = 32768;  // one more than the count holds
    TestTempDir dir;
    const std::string picture = DiskServerTest::RedJpeg(8, 8);
    for (int i = 0; i < kPictures; ++i)
        ImageFileTest::WriteFile(dir.Path("p" + std::to_string(i) + ".jpg"), picture);
    // No trash can be made (the data folder would lie below a file): each
    // picture is asked about and, on yes, deleted for good, which is quicker
    // than filling a trash with them.
    TestTempDir data;
    ImageFileTest::WriteFile(data.Path("file"), "not a folder");
    ScopedEnvVar noTrash("XDG_DATA_HOME", data.Path("file/data"));
    DiskServer server;
    MessageBoxScope boxes(QMessageBox::Yes);
    const int catalog = server.Open(dir.path());
    ASSERT_GT(catalog, 0);
    std::vector<int32_t> keys = server.Keys(catalog);
    ASSERT_EQ(keys.size(), size_t(kPictures));
    EXPECT_EQ(server.broker.ImageDeleteMultiple(keys.data(), kPictures), 0);
    EXPECT_EQ(server.broker.NumberOfImages(catalog), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_EQ(boxes.texts.size(), size_t(kPictures));
}
