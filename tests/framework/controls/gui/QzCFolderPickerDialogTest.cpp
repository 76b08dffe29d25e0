/*
 * Checks the folder picker at two levels: a dialog built on a temporary folder, whose OK button
 * must follow the selection, and the bare acceptance rule, run as a table of start folder,
 * candidate folder and purpose. The first test shows the rule at work through the dialog. The
 * second pins down which spellings count as the start folder itself.
 */
#include "framework/controls/QzCFolderPickerDialog.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <filesystem>

#include "tests/framework/support/DrawingTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(FolderPickerDialog, StartsOnTheFolderAndAllowsOkOnlyWhereThePurposeDoes) {
    drawing_test::EnsureApplication();
    TestTempDir dir;
    fs::create_directory(dir.Path("inner"));
    QzFolderPickerRequest request;
    request.startFolder = QString::fromStdString(dir.path());
    request.purpose = kQzPickOtherFolder4;
    QzCFolderPickerDialog dialog(request, nullptr);
    EXPECT_EQ(dialog.SelectedFolder(), QString::fromStdString(dir.path()));
    QPushButton* ok = dialog.Buttons()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    // The button pointer fetched above is read again afterwards, so the dialog has to switch this
    // same button on when the selection changes, not build a new one.
    dialog.SelectFolder(QString::fromStdString(dir.Path("inner")));
    EXPECT_EQ(dialog.SelectedFolder(), QString::fromStdString(dir.Path("inner")));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.KindList(), nullptr);
}

TEST(FolderPickerDialog, AcceptsAnotherFolderOnlyWhereThePurposeAsks) {
    struct {
        const char* start;
        const char* folder;
        int purpose;
        bool accepted;
    } cases[] = {
        {"/a/b", "/a/b", kQzPickDestination, true},
        {"/a/b", "/a/b", kQzPickPlainFolder, true},
        {"/a/b", "/a/B/", kQzPickOtherFolder4, false},  // case and a trailing slash do not count
        {"/a/b", "/a/c", kQzPickOtherFolder5, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QzFolderPickerAccepts(c.start, c.folder, c.purpose), c.accepted)
            << c.folder << " " << c.purpose;
}

}  // namespace
