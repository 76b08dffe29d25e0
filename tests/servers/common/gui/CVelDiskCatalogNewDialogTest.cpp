/*
 * Checks the dialog that asks for the folder of a new catalog, first with a handler standing in
 * for the folder picker, then through the real picker. The first way captures the request the
 * dialog makes and answers as a cancel; the second drives the modal picker from a timer. Both need
 * the application object and the current resource module, which a global test environment sets up
 * before any test runs.
 */
#include "servers/common/CVelDiskCatalogNewDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <memory>

#include "framework/controls/QzCFolderPickerDialog.h"
#include "resources/QzResourceModule.h"
#include "tests/support/TestTempDir.h"

namespace {

class NewCatalogEnvironment : public ::testing::Environment
{
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv for as long as it lives, so they are
        // static and not locals.
        static int argc = 1;
        static char name[] = "new_catalog";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
        module.reset(QzResourceModule::OpenProgramModule());
        QzResourceModule::SetCurrent(module.get());
    }
    void TearDown() override {
        // The current module is unset before it is freed, so the global pointer never refers to a
        // deleted module.
        QzResourceModule::SetCurrent(nullptr);
        module.reset();
    }
    std::unique_ptr<QzResourceModule> module;
};
// Registered during static initialisation, so that it is in place before the tests run; GoogleTest
// owns the object and deletes it.
const auto* const kNewCatalogEnvironment =
    ::testing::AddGlobalTestEnvironment(new NewCatalogEnvironment);

TEST(NewCatalogDialog, OffersTheTypesWithThePictureTypeFirst) {
    CVelDiskCatalogNewDialog dialog;
    // The order matters because the filter is chosen by index: twelve single types take 0 to 11,
    // the pictures 12 and every type 13. PCX and PCC share one entry.
    const QStringList expected = {
        "*.AVI", "*.WAV", "*.BMP", "*.EPS", "*.FPX", "*.GIF", "*.JPG", "*.PCT", "*.PCX;*.PCC",
        "*.PCD", "*.PSD", "*.TIF",
        // the pictures: all but the sound clips
        "*.AVI;*.BMP;*.EPS;*.FPX;*.GIF;*.JPG;*.PCT;*.PCX;*.PCC;*.PCD;*.PSD;*.TIF",
        // every type
        "*.AVI;*.WAV;*.BMP;*.EPS;*.FPX;*.GIF;*.JPG;*.PCT;*.PCX;*.PCC;*.PCD;*.PSD;*.TIF"};
    EXPECT_EQ(dialog.FilterPatterns(), expected);
    ASSERT_EQ(dialog.FilterTexts().size(), 14);
    for (const QString& text : dialog.FilterTexts()) EXPECT_FALSE(text.isEmpty());

    QzFolderPickerRequest seen;
    QzFolderPickerHandler previous = QzSetFolderPickerHandler([&](QzFolderPickerRequest& request) {
        seen = request;
        // False stands for a cancelled picker, so the call below answers 0 and empties the folder.
        return false;
    });
    QzString folder("left over");
    EXPECT_EQ(dialog.RunAndGetFolder(&folder), 0);
    // Put back before the test ends, since the handler writes to the local variable seen.
    QzSetFolderPickerHandler(previous);
    EXPECT_STREQ(folder.GetText(), "");
    EXPECT_EQ(seen.filterIndex, 12);
    EXPECT_EQ(seen.filterPatterns, expected);
}

// Through the real dialog: the picture type is chosen, picture files show
// in the tree, a file stands for its folder, and the folder comes back
// without a trailing slash.
TEST(NewCatalogDialog, HandsBackTheFolderShown) {
    TestTempDir dir;
    std::filesystem::create_directory(dir.Path("shots"));
    std::ofstream(dir.Path("shots/a.jpg")) << "x";
    CVelDiskCatalogNewDialog dialog;
    // RunAndGetFolder blocks in the picker's own event loop, so the steps are queued beforehand
    // and run once that loop is going.
    QTimer::singleShot(0, qApp, [&] {
        auto* picker = qobject_cast<QzCFolderPickerDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        ASSERT_NE(picker->FilterList(), nullptr);
        EXPECT_EQ(picker->FilterList()->currentIndex(), 12);
        picker->SelectFolder(QString::fromStdString(dir.Path("shots/a.jpg")));
        EXPECT_EQ(picker->SelectedFolder(), QString::fromStdString(dir.Path("shots")));
        picker->Buttons()->button(QDialogButtonBox::Ok)->click();
    });
    QzString folder;
    EXPECT_EQ(dialog.RunAndGetFolder(&folder), 1);
    EXPECT_EQ(std::string(folder.GetText()), dir.Path("shots"));
}

}  // namespace
