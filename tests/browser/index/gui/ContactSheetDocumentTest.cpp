// The index document over the real folder server, on real files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <numeric>

#include "browser/index/QzXFolderLoadProgress.h"
#include "framework/controls/QzMessageBox.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

using IndexTest::FolderIndex;

// Pictures with case twins (same bytes, so the same size) and sizes apart.
struct SortFolder {
    TestTempDir dir;
    SortFolder() {
        using ImageFileTest::WriteFile;
        const std::string twin = DiskServerTest::RedJpeg(64, 48);
        WriteFile(dir.Path("Ab.jpg"), twin);
        WriteFile(dir.Path("aB.jpg"), twin);
        WriteFile(dir.Path("c.jpg"), DiskServerTest::RedJpeg(320, 240));
        WriteFile(dir.Path("B.jpg"), DiskServerTest::RedJpeg(16, 16));
        WriteFile(dir.Path("a.jpg"), DiskServerTest::RedJpeg(200, 100));
        WriteFile(dir.Path("d.jpg"), twin);
    }
};

void RunPostedEvents() { QCoreApplication::processEvents(); }

}  // namespace

// Every index document of a test starts from the same configuration.
class ContactSheetDocument : public ::testing::Test
{
protected:
    void SetUp() override {
        QzXContactSheetDocument::SetSettings(
            {[this](const char* name, int fallback) {
                 const auto found = settings.find(name);
                 return found == settings.end() ? fallback : found->second;
             },
             [this](const char* name, int value) { settings[name] = value; }});
    }
    void TearDown() override { QzXContactSheetDocument::SetSettings({}); }
    std::map<std::string, int> settings;
};

TEST_F(ContactSheetDocument, OpensAFolderWithItsConfiguredModesAndDropsATrailingSlash) {
    SortFolder folder;
    settings["ThumbNail Size"] = 1;
    FolderIndex index;
    ASSERT_TRUE(index.Open(folder.dir.path() + "/"));
    EXPECT_EQ(index.GetCount(), 6);
    EXPECT_EQ(index.GetViewMode(), QzXContactSheetDocument::kViewSmall);
    EXPECT_EQ(index.sheet.displayOption, QzXContactSheetDocument::kViewSmall);
    EXPECT_EQ(index.sheet.status, "6 pictures");
    EXPECT_EQ(index.GetTitleText().GetText(), folder.dir.path());
    EXPECT_EQ(index.sheet.resets, 1);
    EXPECT_EQ(index.table.resets, 1);
    EXPECT_EQ(index.GetSelectionCount(), 0);
    EXPECT_EQ(index.Names(), index.CatalogNames());

    // A folder the server refuses: an empty sheet saying so.
    FolderIndex missing;
    EXPECT_FALSE(missing.Open(folder.dir.Path("no-such-folder")));
    EXPECT_EQ(missing.GetCount(), 0);
    EXPECT_EQ(missing.sheet.status, "0 pictures");
    EXPECT_TRUE(missing.Order().empty());
}

// The expected orders are worked out from the file system, not the sorters.
TEST_F(ContactSheetDocument, SortsByNameAndSizeOverTheRealCatalog) {
    SortFolder folder;
    FolderIndex index;
    ASSERT_TRUE(index.Open(folder.dir.path()));
    const std::vector<std::string> catalog = index.CatalogNames();
    const auto at = [&](const std::string& name) {
        return std::find(catalog.begin(), catalog.end(), name) - catalog.begin();
    };

    index.SetSortMode(QzXContactSheetDocument::kSortName);
    std::vector<std::string> twins = {"Ab.jpg", "aB.jpg"};
    if (at("aB.jpg") < at("Ab.jpg")) std::swap(twins[0], twins[1]);
    EXPECT_EQ(index.Names(),
              (std::vector<std::string>{"a.jpg", twins[0], twins[1], "B.jpg", "c.jpg", "d.jpg"}));
    EXPECT_EQ(settings["ThumbNail Sort"], 1);
    EXPECT_EQ(index.sheet.invalidations, 1);

    index.SetSortMode(QzXContactSheetDocument::kSortSize);
    std::vector<std::string> bySize = catalog;
    std::stable_sort(bySize.begin(), bySize.end(), [&](const std::string& a, const std::string& b) {
        const auto sa = std::filesystem::file_size(folder.dir.Path(a));
        const auto sb = std::filesystem::file_size(folder.dir.Path(b));
        return sa != sb ? sa > sb : at(a) > at(b);
    });
    EXPECT_EQ(index.Names(), bySize);

    // Back to the catalog's order after a reload in mode 0.
    index.SetSortMode(QzXContactSheetDocument::kSortCatalog);
    index.LoadCatalog(index.GetCatalog());
    EXPECT_EQ(index.Names(), catalog);
}

// Sort values are read once per load: a file that grows unannounced keeps its
// place; once the server reports it modified, the next sort sees its size.
TEST_F(ContactSheetDocument, SortValuesAreReadOncePerLoadAndAgainForAModifiedPicture) {
    SortFolder folder;
    FolderIndex index;
    ASSERT_TRUE(index.Open(folder.dir.path()));
    index.SetSortMode(QzXContactSheetDocument::kSortSize);
    const std::vector<std::string> before = index.Names();
    ASSERT_EQ(before.front(), "c.jpg");  // the 320 x 240 picture is the largest

    // B.jpg, the smallest, grows past every other file.
    const std::string path = folder.dir.Path("B.jpg");
    std::filesystem::resize_file(path, std::filesystem::file_size(folder.dir.Path("c.jpg")) + 4096);
    index.SetSortMode(QzXContactSheetDocument::kSortName);
    index.SetSortMode(QzXContactSheetDocument::kSortSize);
    EXPECT_EQ(index.Names(), before);

    QzXContactSheetDocument::ContactSheetModifiedCallback(index.KeyNamed("B.jpg"));
    RunPostedEvents();
    index.ApplyQueuedChanges();
    EXPECT_EQ(index.Names(), before);  // a modified picture keeps its place until a sort
    index.SetSortMode(QzXContactSheetDocument::kSortName);
    index.SetSortMode(QzXContactSheetDocument::kSortSize);
    std::vector<std::string> after = before;
    after.erase(std::find(after.begin(), after.end(), "B.jpg"));
    after.insert(after.begin(), "B.jpg");
    EXPECT_EQ(index.Names(), after);

    // A reload reads every value again: c.jpg shrinks below all others.
    std::filesystem::resize_file(folder.dir.Path("c.jpg"), 10);
    index.LoadCatalog(index.GetCatalog());
    EXPECT_EQ(index.Names().back(), "c.jpg");
}

// A folder load that takes a while shows a dialog counting the files; its
// Cancel stops the load and the index keeps what was read by then. The
// dialog's delay is 0 here, so the first file already shows it.
TEST_F(ContactSheetDocument, ALongLoadShowsProgressAndCancelStopsIt) {
    TestTempDir dir;
    const std::string picture = DiskServerTest::RedJpeg(8, 8);
    for (int i = 0; i < 30; ++i)
        ImageFileTest::WriteFile(dir.Path("p" + std::to_string(i) + ".jpg"), picture);
    const int delay = QzXFolderLoadProgress::SetShowDelay(0);

    struct Seen {
        bool shown = false;
        QString label;
        int filesRead = 0;
    };
    // Runs inside the load, from the events the dialog lets through.
    const auto watch = [](Seen* seen, bool cancel) {
        QTimer::singleShot(0, [seen, cancel] {
            QzXFolderLoadProgress* load = QzXFolderLoadProgress::Current();
            QProgressDialog* dialog = load ? load->GetDialog() : nullptr;
            if (!dialog) return;
            seen->shown = dialog->isVisible() && dialog->isModal();
            seen->label = dialog->labelText();
            seen->filesRead = load->GetFilesRead();
            if (cancel) dialog->cancel();
        });
    };

    FolderIndex index;
    Seen cancelled;
    watch(&cancelled, true);
    ASSERT_TRUE(index.Open(dir.path()));
    EXPECT_TRUE(cancelled.shown);
    EXPECT_TRUE(cancelled.label.contains(QString::fromStdString(dir.path())))
        << cancelled.label.toStdString();
    EXPECT_EQ(cancelled.filesRead, 1);
    // Stopped at the first file, before it was taken.
    EXPECT_EQ(index.GetCount(), 0);
    EXPECT_EQ(QzXFolderLoadProgress::Current(), nullptr);

    Seen read;
    watch(&read, false);
    index.Refresh();
    EXPECT_TRUE(read.shown);
    EXPECT_EQ(index.GetCount(), 30);
    EXPECT_EQ(QzXFolderLoadProgress::Current(), nullptr);
    QzXFolderLoadProgress::SetShowDelay(delay);
}

TEST_F(ContactSheetDocument, SelectionKeepsEachKeyOnceAndRedrawsTheShownView) {
    SortFolder folder;
    FolderIndex index;
    ASSERT_TRUE(index.Open(folder.dir.path()));
    const std::vector<int32_t> order = index.Order();
    EXPECT_TRUE(index.CanSelectAll());
    index.SelectKey(order[2]);
    index.SelectKey(order[2]);
    index.AddToSelection(order[4]);
    EXPECT_EQ(index.GetSelection(), (std::vector<int32_t>{order[2], order[4]}));
    index.SelectAll();
    EXPECT_EQ(index.GetSelection(), order);
    EXPECT_FALSE(index.CanSelectAll());
    index.RemoveFromSelection(order[0]);
    EXPECT_EQ(index.GetSelectionCount(), 5);
    EXPECT_TRUE(index.CanSelectAll());
    index.sheet.selectionChanges.clear();
    EXPECT_EQ(index.ClearSelection(), 5);
    EXPECT_EQ(index.sheet.selectionChanges.size(), 5u);
    EXPECT_TRUE(index.table.selectionChanges.empty());
    EXPECT_FALSE(index.HasSelection());

    // In table mode the table shows the marks.
    index.SetViewMode(QzXContactSheetDocument::kViewTable);
    EXPECT_TRUE(index.table.shown);
    EXPECT_FALSE(index.sheet.shown);
    EXPECT_EQ(settings["ThumbNail Size"], 2);
    index.SelectKey(order[1]);
    EXPECT_EQ(index.table.selectionChanges, (std::vector<int32_t>{order[1]}));
}

// Changes come through the callbacks, posted to the UI thread, and are applied
// at the sheet's idle pass: a deletion in the queue reloads, a queue that is
// "modified" at the end only redraws its keys.
TEST_F(ContactSheetDocument, ChangeQueueTakesTheLatestKind) {
    SortFolder folder;
    FolderIndex index;
    ASSERT_TRUE(index.Open(folder.dir.path()));
    const std::vector<int32_t> order = index.Order();

    QzXContactSheetDocument::ContactSheetModifiedCallback(order[0]);
    QzXContactSheetDocument::ContactSheetDeletedCallback(order[1]);
    EXPECT_EQ(index.GetQueueKind(), QzXContactSheetDocument::kQueueNone);  // not yet posted
    RunPostedEvents();
    EXPECT_EQ(index.GetQueueKind(), QzXContactSheetDocument::kQueueDeleted);
    EXPECT_EQ(index.GetDisplayOrder(), nullptr);  // busy until applied
    index.ApplyQueuedChanges();
    EXPECT_EQ(index.sheet.resets, 2);
    EXPECT_TRUE(index.sheet.redrawn.empty());
    EXPECT_NE(index.GetDisplayOrder(), nullptr);

    QzXContactSheetDocument::ContactSheetDeletedCallback(order[2]);
    QzXContactSheetDocument::ContactSheetModifiedCallback(order[3]);
    QzXContactSheetDocument::ContactSheetModifiedCallback(order[3]);
    RunPostedEvents();
    index.ApplyQueuedChanges();
    EXPECT_EQ(index.sheet.resets, 2);
    EXPECT_EQ(index.sheet.redrawn, (std::vector<int32_t>{order[2], order[3]}));
    EXPECT_EQ(index.table.redrawn, (std::vector<int32_t>{order[2], order[3]}));
    EXPECT_NE(index.GetDisplayOrder(), nullptr);

    // A catalog no window shows: nothing happens.
    const int32_t foreignKey = ((index.GetCatalog() + 100) << 16) | 1;
    QzXContactSheetDocument::ContactSheetModifiedCallback(foreignKey);
    QzXContactSheetDocument::ContactSheetAddedCallback(nullptr, index.GetCatalog() + 100);
    RunPostedEvents();
    EXPECT_EQ(index.GetQueueKind(), QzXContactSheetDocument::kQueueNone);
    EXPECT_TRUE(index.GetQueue().empty());
}

// Five selected, one of them read-only and its question answered No: the
// other four go to the trash and the catalog is rebuilt without them.
TEST_F(ContactSheetDocument, DeletesEverySelectedPictureTheServerTakes) {
    DiskServerTest::TrashScope trash;
    SortFolder folder;
    ::chmod(folder.dir.Path("c.jpg").c_str(), 0444);
    FolderIndex index;
    ASSERT_TRUE(index.Open(folder.dir.path()));
    for (const char* name : {"a.jpg", "Ab.jpg", "c.jpg", "B.jpg", "d.jpg"})
        index.SelectKey(index.KeyNamed(name));
    std::vector<std::string> asked;
    QzMessageBoxHandler old = QzSetMessageBoxHandler([&](const QzMessageBoxRequest& request) {
        asked.push_back(request.text.toStdString());
        return request.text.contains("read-only") ? QMessageBox::No : QMessageBox::Yes;
    });
    index.DeleteSelected();
    QzSetMessageBoxHandler(old);

    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Delete the 5 selected pictures?");
    for (const char* name : {"a.jpg", "Ab.jpg", "B.jpg", "d.jpg"}) {
        EXPECT_TRUE(trash.Holds(name)) << name;
        EXPECT_FALSE(std::filesystem::exists(folder.dir.Path(name))) << name;
    }
    EXPECT_FALSE(trash.Holds("c.jpg"));
    EXPECT_EQ(index.Names(), (std::vector<std::string>{"aB.jpg", "c.jpg"}));
    EXPECT_EQ(index.GetSelectionCount(), 0);
}

// The third of five selected pictures is gone: the first two open, then the
// message names the folder it was in, and nothing after it opens.
TEST_F(ContactSheetDocument, OpenSelectedStopsAtAMissingFile) {
    SortFolder folder;
    FolderIndex index;
    ASSERT_TRUE(index.Open(folder.dir.path()));
    const std::vector<std::string> names = {"a.jpg", "B.jpg", "c.jpg", "d.jpg", "Ab.jpg"};
    for (const std::string& name : names) index.SelectKey(index.KeyNamed(name));
    std::filesystem::remove(folder.dir.Path("c.jpg"));
    std::vector<std::string> shown;
    QzMessageBoxHandler old = QzSetMessageBoxHandler([&](const QzMessageBoxRequest& request) {
        shown.push_back(request.text.toStdString());
        return QMessageBox::Ok;
    });
    index.OpenSelected();
    QzSetMessageBoxHandler(old);
    EXPECT_EQ(index.opened,
              (std::vector<std::string>{folder.dir.Path("a.jpg"), folder.dir.Path("B.jpg")}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              "The picture cannot be reached. Check that " + folder.dir.path() + " is available.");
}

TEST_F(ContactSheetDocument, ColumnTexts) {
    SortFolder folder;
    FolderIndex index;
    ASSERT_TRUE(index.Open(folder.dir.path()));
    const int32_t key = index.KeyNamed("a.jpg");
    const auto kilobytes =
        static_cast<int>((std::filesystem::file_size(folder.dir.Path("a.jpg")) + 1023) / 1024);
    struct Column {
        int type;
        bool answered;
        std::string text;
    };
    const Column columns[] = {
        {0, true, "JPEG"},   {2, true, "200 x 100"},
        {10, true, "a.jpg"}, {13, true, folder.dir.path()},
        {17, true, "No"},    {6, false, ""},
        {99, false, ""},
    };
    for (const Column& column : columns) {
        QzString text;
        EXPECT_EQ(index.GetColumnText(column.type, key, &text), column.answered) << column.type;
        EXPECT_EQ(text.GetText(), column.text) << column.type;
    }
    QzString size;
    ASSERT_TRUE(index.GetColumnText(3, key, &size));
    // Rounded up or down to whole kilobytes, as the server counts them.
    const std::string text = size.GetText();
    EXPECT_TRUE(text == std::to_string(kilobytes) + " KB" ||
                text == std::to_string(kilobytes - 1) + " KB")
        << text;
}
