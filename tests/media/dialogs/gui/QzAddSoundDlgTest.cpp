/*
 * Drives the sound list dialog through its one text format, in which '*' ends each path: the
 * constructor splits the text into list items, the handlers add, move or remove items, and
 * accept() joins what is left into the text GetResult() returns. The tests call the handlers
 * directly and replace the file chooser with a function, so no file box opens. Warnings are read
 * back from the MessageCatcher, which each dialog test creates before its dialog.
 */
#include "media/dialogs/QzAddSoundDlg.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeWidget>

#include "tests/media/dialogs/MediaDialogTestSupport.h"

namespace {

using media_dialog_test::MessageCatcher;

// The list's paths in order.
std::vector<std::string> SoundPaths(const QzAddSoundDlg& dialog) {
    std::vector<std::string> paths;
    for (int i = 0; i < dialog.GetItemCount(); ++i) paths.push_back(dialog.GetItemPath(i));
    return paths;
}

// Replaces the selection through the tree's own items, so the dialog sees it change as it would
// under a user's hand. Each row must exist, because topLevelItem() gives null for an index outside
// the list.
void SelectRows(QzAddSoundDlg& dialog, std::initializer_list<int> rows) {
    dialog.List()->clearSelection();
    for (int row : rows) dialog.List()->topLevelItem(row)->setSelected(true);
}

TEST(AddSoundDlg, TheListTextComesBackUnchangedThroughOk) {
    MessageCatcher catcher;
    // The folder name with a space must survive, and a file directly in the root must come back as
    // /c.mid with a single slash.
    QzAddSoundDlg dialog("/m/a.wav*/m/b b/b.mp3*/c.mid*");
    ASSERT_EQ(dialog.GetItemCount(), 3);
    EXPECT_EQ(dialog.List()->topLevelItem(1)->text(0), "b.mp3");
    EXPECT_EQ(dialog.List()->topLevelItem(1)->text(1), "/m/b b");
    dialog.accept();
    EXPECT_EQ(dialog.GetResult(), "/m/a.wav*/m/b b/b.mp3*/c.mid*");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(AddSoundDlg, EmptyPiecesAreSkippedAndAnEmptyListGivesEmptyText) {
    MessageCatcher catcher;
    // Leading and doubled separators make empty pieces, which must not become items. The last path
    // counts even without a closing '*'.
    QzAddSoundDlg some("**/m/a.wav**/m/b.mid");
    EXPECT_EQ(SoundPaths(some), (std::vector<std::string>{"/m/a.wav", "/m/b.mid"}));
    QzAddSoundDlg none("");
    EXPECT_EQ(none.GetItemCount(), 0);
    none.accept();
    EXPECT_EQ(none.GetResult(), "");
}

TEST(AddSoundDlg, OnlyFourCharacterSoundExtensionsAreAccepted) {
    const struct {
        const char* path;
        int accepted;
    } cases[] = {
        {"/m/clip.wav", 1},   {"/m/clip.WAV", 1}, {"/m/clip.Mp3", 1},  {"/m/clip.mid", 1},
        {"/m/clip.wave", 0},  {"/m/clip.mp", 0},  {"/m/clip.midi", 0}, {"/m/clip", 0},
        {"/m/x.wav/clip", 0}, {"/m/a*b.wav", 0},  {"/m/clip.txt", 0},  {".wav", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QzAddSoundDlg::IsAcceptedSoundFile(c.path), c.accepted) << c.path;
}

TEST(AddSoundDlg, TwelveFilesAtOnceAddTenAndWarnOnce) {
    MessageCatcher catcher;
    QzAddSoundDlg dialog("");
    QStringList twelve;
    for (int i = 0; i < 12; ++i) twelve << QString("/m/s%1.wav").arg(i);
    int asked = 0;
    dialog.SetFileChooser([&](QWidget*, const QString& filter) {
        ++asked;
        EXPECT_EQ(filter.toStdString(), "Sound files (*.wav *.mp3 *.mid)");
        return twelve;
    });
    // Ten of the twelve fit; the two left over share one warning instead of getting one each.
    dialog.OnAdd();
    EXPECT_EQ(dialog.GetItemCount(), 10);
    EXPECT_EQ(dialog.GetItemPath(9), "/m/s9.wav");
    EXPECT_EQ(catcher.Count("The list holds ten sound files at most."), 1);
    EXPECT_EQ(catcher.messages.size(), 1u);
    // A full list warns before asking for files.
    dialog.OnAdd();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(catcher.Count("The list holds ten sound files at most."), 2);
}

TEST(AddSoundDlg, RefusedFilesAreNamedAndSkipped) {
    MessageCatcher catcher;
    QzAddSoundDlg dialog("");
    dialog.SetFileChooser([](QWidget*, const QString&) {
        return QStringList{"/m/clip.wave", "/m/clip.WAV", "/m/clip.mp"};
    });
    dialog.OnAdd();
    EXPECT_EQ(SoundPaths(dialog), (std::vector<std::string>{"/m/clip.WAV"}));
    auto named = [](const std::string& path) {
        return path + " is not a sound file the slide show can play (.wav, .mp3, .mid).";
    };
    // Comparing the whole vector also proves the order of the warnings and that the accepted .WAV
    // file caused none.
    EXPECT_EQ(catcher.messages,
              (std::vector<std::string>{named("/m/clip.wave"), named("/m/clip.mp")}));
    // Nothing is selected after adding: the moves are off.
    EXPECT_FALSE(dialog.MoveUpButton()->isEnabled());
    EXPECT_FALSE(dialog.MoveDownButton()->isEnabled());
}

TEST(AddSoundDlg, BlocksMoveByOneAndGapsDisableTheMoves) {
    MessageCatcher catcher;
    const struct {
        const char* what;
        std::initializer_list<int> rows;
        bool up;
        std::vector<std::string> after;
    } cases[] = {
        {"block up", {1, 2}, true, {"b", "c", "a", "d", "e"}},
        {"block down", {1, 2}, false, {"a", "d", "b", "c", "e"}},
        {"first block up", {0, 1}, true, {"a", "b", "c", "d", "e"}},
        {"last block down", {3, 4}, false, {"a", "b", "c", "d", "e"}},
        {"one down", {0}, false, {"b", "a", "c", "d", "e"}},
    };
    for (const auto& c : cases) {
        // These paths have no sound extension, yet they become items: the extension check applies
        // to files added with OnAdd, not to the text given to the constructor.
        QzAddSoundDlg dialog("/a*/b*/c*/d*/e*");
        SelectRows(dialog, c.rows);
        if (c.up)
            dialog.OnMoveUp();
        else
            dialog.OnMoveDown();
        std::vector<std::string> expected;
        for (const std::string& name : c.after) expected.push_back("/" + name);
        // A block already at the edge stays as it is: moving {0, 1} up must neither wrap around
        // nor swap the two items with each other.
        EXPECT_EQ(SoundPaths(dialog), expected) << c.what;
        // The block stays selected where it went.
        EXPECT_EQ(dialog.List()->selectedItems().size(), qsizetype(c.rows.size())) << c.what;
    }
    QzAddSoundDlg dialog("/a*/b*/c*/d*");
    // Rows 0 and 2 leave row 1 between them, so there is no single block to move.
    SelectRows(dialog, {0, 2});
    EXPECT_FALSE(dialog.MoveUpButton()->isEnabled());
    EXPECT_FALSE(dialog.MoveDownButton()->isEnabled());
    SelectRows(dialog, {1, 2, 3});
    EXPECT_TRUE(dialog.MoveUpButton()->isEnabled());
    EXPECT_TRUE(dialog.MoveDownButton()->isEnabled());
    dialog.List()->clearSelection();
    // An empty selection does not by itself turn the moves off: cleared after a block they stay
    // on, while after OnAdd they are off.
    EXPECT_TRUE(dialog.MoveUpButton()->isEnabled());
}

TEST(AddSoundDlg, RemoveTakesEverySelectedItem) {
    MessageCatcher catcher;
    QzAddSoundDlg dialog("/a*/b*/c*/d*/e*");
    SelectRows(dialog, {0, 2, 4});
    // Removing an item shifts the rows below it, so rows 0, 2 and 4 must be taken as they stood at
    // the start; otherwise the wrong items would be left.
    dialog.OnRemove();
    EXPECT_EQ(SoundPaths(dialog), (std::vector<std::string>{"/b", "/d"}));
    dialog.accept();
    EXPECT_EQ(dialog.GetResult(), "/b*/d*");
}

}  // namespace
