// Drops on the real views of the folder index, with synthetic drag data:
// the files land in the folder shown and the index lists them at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/index/QzIndexDrop.h"
#include "browser/index/VelmoraDiskContactSheet.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "core/tiled/QzTmm.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/platform/shell/ShellTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

// A folder index with both of its real views.
class DropIndex : public VelmoraDiskContactSheetDocument
{
public:
    VelmoraDiskContactSheet sheet;
    VelmoraDiskContactSheetTable table;

    DropIndex() {
        SetViews(&sheet, &table);
        sheet.AttachDocument(this);
        table.AttachDocument(this);
        sheet.resize(400, 300);
        table.resize(400, 300);
    }
    bool Open(const std::string& folder) {
        QzString location(folder.c_str());
        return OpenLocation(&location, 0);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int position = 0; position < GetCount(); ++position) {
            QzString name;
            QzCS_ImageFileName(GetKeyAt(position), &name);
            names.push_back(name.GetText());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

protected:
    bool IncludeSubFolders() override { return false; }
};

// Drags paths over view and drops them; answers whether the drop was taken
// and the action the drag was shown.
bool DropOnView(QWidget* view, const std::vector<std::string>& paths, Qt::DropActions offered,
                Qt::DropAction* shown) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data.setUrls(urls);
    const QPoint at(50, 50);
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &enter);
    QDragMoveEvent over(at, offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &over);
    *shown = over.isAccepted() ? over.dropAction() : Qt::IgnoreAction;
    if (!over.isAccepted()) return false;
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &drop);
    return drop.isAccepted();
}

class IndexDropView : public ::testing::Test
{
protected:
    void SetUp() override {
        rename_test::EnsureApplication();
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
        QzXContactSheetDocument::SetSettings(
            {[](const char*, int fallback) { return fallback; }, [](const char*, int) {}});
        QzIndexDrop::SetPrompter(&prompter);
    }
    void TearDown() override {
        QzIndexDrop::SetPrompter(nullptr);
        QzXContactSheetDocument::SetSettings({});
        TmmTerminate();
    }
    TestConfigHome config;
    ScriptedPrompter prompter;
};

// On one file system with a move offered the sheet moves the picture in;
// offered only a copy, the table copies; either way the index lists the new
// picture, and nothing is lost.
TEST_F(IndexDropView, BothViewsTakeDropsIntoTheFolderShown) {
    TestTempDir dir;
    const std::string shown = dir.path() + "/shown";
    const std::string outside = dir.path() + "/outside";
    std::filesystem::create_directories(shown);
    std::filesystem::create_directories(outside);
    ImageFileTest::WriteFile(shown + "/here.jpg", DiskServerTest::RedJpeg(32, 24));
    ImageFileTest::WriteFile(outside + "/moved.jpg", DiskServerTest::RedJpeg(32, 24));
    ImageFileTest::WriteFile(outside + "/copied.jpg", DiskServerTest::RedJpeg(16, 16));
    ContentLedger ledger;
    ledger.Record(dir.path(), dir.path() + "/no-trash");
    DropIndex index;
    ASSERT_TRUE(index.Open(shown));
    ASSERT_EQ(index.Names(), std::vector<std::string>{"here.jpg"});

    Qt::DropAction shownAction = Qt::IgnoreAction;
    EXPECT_TRUE(DropOnView(&index.sheet, {outside + "/moved.jpg"}, Qt::CopyAction | Qt::MoveAction,
                           &shownAction));
    EXPECT_EQ(shownAction, Qt::MoveAction);
    EXPECT_FALSE(std::filesystem::exists(outside + "/moved.jpg"));
    EXPECT_EQ(index.Names(), (std::vector<std::string>{"here.jpg", "moved.jpg"}));

    EXPECT_TRUE(DropOnView(&index.table, {outside + "/copied.jpg"}, Qt::CopyAction, &shownAction));
    EXPECT_EQ(shownAction, Qt::CopyAction);
    EXPECT_TRUE(std::filesystem::exists(outside + "/copied.jpg"));
    EXPECT_EQ(index.Names(), (std::vector<std::string>{"copied.jpg", "here.jpg", "moved.jpg"}));

    // The sheet's own pictures dropped back on it: nothing is copied onto
    // itself.
    EXPECT_TRUE(DropOnView(&index.sheet, {shown + "/here.jpg"}, Qt::CopyAction | Qt::MoveAction,
                           &shownAction));
    EXPECT_EQ(index.Names(), (std::vector<std::string>{"copied.jpg", "here.jpg", "moved.jpg"}));
    EXPECT_EQ(ledger.Lost({}, {{outside + "/moved.jpg", shown + "/moved.jpg"}}),
              std::vector<std::string>{});
}

}  // namespace
