// The folder index's media commands over the real folder server: which
// panorama selections stitch and in what order, the mail size question, a
// movie among a new movie's pictures, and a sound clip deleted to the trash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

#include "browser/commands/QzMediaCommands.h"
#include "browser/index/QzIndexCommandIds.h"
#include "core/image/QzXImage.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "media/dialogs/QzSaveVRMovieDlg.h"
#include "tests/browser/commands/CommandsTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/platform/shell/ShellTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

// The pictures differ only in width, slot and direction. The width serves the tests as a name tag:
// the stitcher set in SetUp notes widths and nothing else, so a test that cares about order gives
// each slot its own.
void WritePanoramaPicture(const std::string& path, int width, uint32_t slot,
                          uint32_t direction = 1) {
    ImageFileTest::WriteFile(path, DiskServerTest::PanoramaJpeg(width, 24, slot, direction));
}

// The application's side: what it was handed.
class RecordingMediaHost : public QzMediaHost
{
public:
    int IsMailAvailable() override { return 1; }
    // One entry per call, holding the number of files in that call, so {2} means one mail with two
    // files and {1, 1} would mean two mails.
    void SendFilesByMail(QzXDocumentFile* const*, int count) override { mailed.push_back(count); }
    // The host becomes the owner of both pointers. Each reset frees what an earlier command left,
    // so a test sees the picture and properties of the last window opened.
    bool OpenNewImage(QzXImage* picture, QzXImageFilePropertySet* properties) override {
        opened.reset(picture);
        openedProperties.reset(properties);
        return true;
    }
    // The folder belongs to this host, so a test can look into it after a command to see whether a
    // working file stayed behind.
    QString GetProgramTempFolder() override { return QString::fromStdString(temp.path()); }
    void PlaySound(const QString& path) override { played.push_back(path); }

    std::vector<int> mailed;
    std::unique_ptr<QzXImage> opened;
    std::unique_ptr<QzXImageFilePropertySet> openedProperties;
    std::vector<QString> played;
    TestTempDir temp;
};

class MediaCommands : public ::testing::Test
{
protected:
    void SetUp() override {
        rename_test::EnsureApplication();
        // Reading a setting gives back the caller's own fallback and writing one does nothing, so
        // the commands run on their defaults and no test changes what the next one sees.
        QzXContactSheetDocument::SetSettings(
            {[](const char*, int fallback) { return fallback; }, [](const char*, int) {}});
        // The setter hands back the host it replaces, which TearDown puts back.
        previous_ = QzSetMediaHost(&host);
        // The stitch stands in for the panorama library's dialog: it notes
        // the pictures' widths in the order it got them.
        QzMediaCommands::SetStitcher([this](QzXImage** pictures, int16_t count, QzXImage* result,
                                            int direction, float, float, const char*, bool closed) {
            // Widths are copied out here, so the record does not depend on the pictures living
            // past the call.
            std::vector<int> widths;
            for (int i = 0; i < count; ++i) widths.push_back(pictures[i]->GetWidth());
            stitched.push_back(widths);
            stitchedDirection = direction;
            stitchedClosed = closed;
            // The command gets a real picture to go on with, as wide as the test asked, and
            // Create's own success or failure as the stitch's answer.
            return result->Create(4, panoramaWidth, 48, nullptr);
        });
    }
    void TearDown() override {
        // The stitcher holds a pointer to this fixture. It has to be taken out before the fixture
        // is destroyed, or a later stitch would write into a dead object.
        QzMediaCommands::SetStitcher(nullptr);
        QzSetMediaHost(previous_);
        QzXContactSheetDocument::SetSettings({});
    }

    RecordingMediaHost host;
    std::vector<std::vector<int>> stitched;
    int stitchedDirection = -1;
    bool stitchedClosed = false;
    // Read at the moment of the stitch, so a test may change it any time before it runs the
    // command.
    int panoramaWidth = 16;
    TestConfigHome config;
    TestTempDir dir;
    CommandsTest::TiledMemory tiledMemory;

private:
    QzMediaHost* previous_ = nullptr;
};

// Every row is refused or stitched in a folder and index of its own. Only the number of stitches
// counts here, so all pictures have one width; the order is tested separately below.
TEST_F(MediaCommands, OnlyOneUnbrokenSeriesInOneDirectionStitches) {
    struct Picture {
        uint32_t slot, direction;
    };
    // The rows mark the ends of the series: 18, 19 stitches and 19, 20 does not. In the last row
    // uint32_t(-1) is 4294967295, and adding one wraps round to 0, so a check that merely compared
    // each number with the one before plus one would accept the pair.
    const struct {
        const char* what;
        std::vector<Picture> pictures;
        bool stitches;
    } cases[] = {
        {"3, 4, 5", {{3, 1}, {4, 1}, {5, 1}}, true},
        {"18, 19", {{18, 2}, {19, 2}}, true},
        {"3, 5: a gap", {{3, 1}, {5, 1}}, false},
        {"3, 3: one number twice", {{3, 1}, {3, 1}}, false},
        {"two directions", {{3, 1}, {4, 2}}, false},
        {"19, 20: past the last number", {{19, 1}, {20, 1}}, false},
        {"-1, 0: before the first", {{uint32_t(-1), 1}, {0, 1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestTempDir folder;
        for (size_t i = 0; i < c.pictures.size(); ++i)
            WritePanoramaPicture(folder.Path("p" + std::to_string(i) + ".jpg"), 32,
                                 c.pictures[i].slot, c.pictures[i].direction);
        CommandsTest::RewriteIndex index;
        ASSERT_TRUE(index.Open(folder.path()));
        index.SelectAll();
        // The list lives in the fixture and would otherwise still hold the stitches of earlier
        // rows, which the count below would include.
        stitched.clear();
        rename_test::ScriptedBoxes boxes;
        index.Run(QzIndexCmd::kPanorama);
        EXPECT_EQ(stitched.size(), c.stitches ? 1u : 0u);
        if (c.stitches) {
            EXPECT_TRUE(boxes.texts.empty());
            EXPECT_NE(host.opened, nullptr);
        } else {
            // An ASSERT, because the next line reads the first text and must not do so on an empty
            // list.
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0],
                      QStringLiteral("The selected pictures are not consecutive pictures of one "
                                     "panorama series taken in one direction."));
        }
    }
}

// Slots 0 to 10 form an unbroken series in one direction, so their number is the only reason left
// to refuse them. Starting the names at p10 gives each two digits, which keeps name order and slot
// order the same.
TEST_F(MediaCommands, ElevenPicturesAreTooManyBeforeAnyIsRead) {
    for (uint32_t slot = 0; slot < 11; ++slot)
        WritePanoramaPicture(dir.Path("p" + std::to_string(10 + slot) + ".jpg"), 32, slot);
    CommandsTest::RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectAll();
    rename_test::ScriptedBoxes boxes;
    index.Run(QzIndexCmd::kPanorama);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("A panorama can be made of at most 10 pictures."));
    EXPECT_TRUE(stitched.empty());
}

TEST_F(MediaCommands, PicturesStitchInSeriesOrderWhateverTheSelectionsOrder) {
    // Named so the index shows them as 4, 2, 3; each number has its own width.
    WritePanoramaPicture(dir.Path("a.jpg"), 64, 4, 2);
    // Slot 2 is 32 wide, slot 3 is 48 and slot 4 is 64. The index order would give 64, 32, 48 and
    // the selection order 48, 64, 32, so neither can be mistaken for the expected 32, 48, 64.
    WritePanoramaPicture(dir.Path("b.jpg"), 32, 2, 2);
    WritePanoramaPicture(dir.Path("c.jpg"), 48, 3, 2);
    CommandsTest::RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.Select({"c.jpg", "a.jpg", "b.jpg"});
    rename_test::ScriptedBoxes boxes;
    index.Run(QzIndexCmd::kPanorama);
    EXPECT_TRUE(boxes.texts.empty());
    ASSERT_EQ(stitched.size(), 1u);
    EXPECT_EQ(stitched[0], (std::vector<int>{32, 48, 64}));
    // The direction comes from the pictures, which were all written with 2 instead of the helper's
    // default of 1.
    EXPECT_EQ(stitchedDirection, 2);
    // The panorama command stitches an open strip; the closed, full-turn case belongs to the VR
    // movie command below.
    EXPECT_FALSE(stitchedClosed);
    // The new window gets the camera's properties without the picture mode.
    ASSERT_NE(host.opened, nullptr);
    ASSERT_NE(host.openedProperties, nullptr);
    // The maker note goes as a whole while the model stays, which shows that the properties were
    // filtered and not simply left out.
    EXPECT_EQ(host.openedProperties->Find(QzProp::kMakerNote), nullptr);
    EXPECT_NE(host.openedProperties->Find(QzProp::kModel), nullptr);
}

// The limit itself is still allowed: 600,000 + 400,000 is exactly 1,000,000 and goes out unasked,
// while 600,000 + 400,001 brings up the question.
TEST_F(MediaCommands, MailAsksAboveAMillionBytesAndNotAtIt) {
    const struct {
        size_t secondSize;
        bool asks;
    } cases[] = {{400000, false}, {400001, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondSize);
        TestTempDir folder;
        // Pictures padded after their end to exact sizes: 1,000,000 bytes in
        // all, and one more.
        for (auto [name, size] : {std::pair<const char*, size_t>{"a.jpg", 600000},
                                  std::pair<const char*, size_t>{"b.jpg", c.secondSize}}) {
            std::string bytes = DiskServerTest::RedJpeg(16, 16);
            // This lengthens the string only because a 16 by 16 JPEG is far smaller than either
            // size; a larger picture would be cut short instead.
            bytes.resize(size, '\0');
            ImageFileTest::WriteFile(folder.Path(name), bytes);
        }
        CommandsTest::RewriteIndex index;
        ASSERT_TRUE(index.Open(folder.path()));
        index.SelectAll();
        host.mailed.clear();
        rename_test::ScriptedBoxes boxes;
        // The answer matters only in the row that asks. There No must keep the mail from being
        // sent, as the empty list below checks.
        boxes.answers = {QMessageBox::No};
        index.Run(QzIndexCmd::kMail);
        EXPECT_EQ(boxes.texts.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(boxes.texts[0],
                      QStringLiteral("The selected files add up to more than 1,000,000 bytes. "
                                     "Large mails may not reach everyone. Send them anyway?"));
            EXPECT_TRUE(host.mailed.empty());
        } else {
            EXPECT_EQ(host.mailed, std::vector<int>{2});
        }
    }
}

TEST_F(MediaCommands, AMovieCannotBeAFrameOfANewMovie) {
    ImageFileTest::WriteFile(dir.Path("a.jpg"), DiskServerTest::RedJpeg(16, 16));
    // A movie with a file type atom and a movie header but no tracks. That is enough for the
    // command to recognise it, and its frames are of no interest because the refusal comes first.
    ImageFileTest::WriteFile(
        dir.Path("b.mov"),
        MovieTest::Atom("ftyp", "qt  " + MovieTest::Be32Bytes(0x200) + "qt  ") +
            MovieTest::Atom("moov", MovieTest::Mvhd(0, 3029529600ull, 3029529600ull, 600, 0)));
    CommandsTest::RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectAll();
    rename_test::ScriptedBoxes boxes;
    index.Run(QzIndexCmd::kCreateMovie);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              QStringLiteral("A movie cannot be part of a new movie. Select pictures only."));
    // The count covers every dialog the document runs, so zero shows that the refusal comes before
    // the command puts up any of its own.
    EXPECT_EQ(index.dialogs, 0);
}

// The sound belongs to the picture by its name: p.wav beside p.jpg. The command is run on the
// picture, and the tests then look for the sound in the folder, in the trash and in the index
// entry.
TEST_F(MediaCommands, ADeletedSoundGoesToTheTrashAndAReadOnlyOneIsAskedAbout) {
    const struct {
        const char* what;
        bool readOnly;
        QMessageBox::StandardButton answer;
        // The first says whether the question appears, the second whether the sound is still in
        // the folder afterwards. In the writable row the Yes is spare, since nothing is asked.
        bool asks, kept;
    } cases[] = {
        {"writable", false, QMessageBox::Yes, false, false},
        {"read-only, kept", true, QMessageBox::No, true, true},
        {"read-only, deleted", true, QMessageBox::Yes, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A trash for each row, so a p.wav deleted in one row cannot satisfy the check in the
        // next.
        TestTrashHome trash;
        TestTempDir folder;
        ImageFileTest::WriteFile(folder.Path("p.jpg"), DiskServerTest::RedJpeg(16, 16));
        ImageFileTest::WriteFile(folder.Path("p.wav"), "RIFF....WAVE");
        // On POSIX systems, moving or removing a file needs write permission on its folder, not on
        // the file. The system would therefore let this one go, and the question has to come from
        // the command.
        if (c.readOnly) ::chmod(folder.Path("p.wav").c_str(), 0444);
        CommandsTest::RewriteIndex index;
        ASSERT_TRUE(index.Open(folder.path()));
        index.Select({"p.jpg"});
        rename_test::ScriptedBoxes boxes;
        boxes.answers = {c.answer};
        index.Run(QzIndexCmd::kDeleteSound);
        EXPECT_EQ(boxes.texts.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(ImageFileTest::FileExists(folder.Path("p.wav")), c.kept);
        // Nothing is lost: what left the folder is in the trash.
        EXPECT_EQ(ImageFileTest::FileExists(trash.Trash() + "/files/p.wav"), !c.kept);
        // The entry must follow the disk: once the sound has left the folder the picture may no
        // longer claim to have one, and after a No it still must.
        EXPECT_EQ(QzCS_ImageDocFile(index.KeyNamed("p.jpg"))->HasSound() != 0, c.kept);
    }
}

TEST_F(MediaCommands, AVRMovieIsSavedWhereTheUserSaysAndNoTemporaryMovieStays) {
    if (QStandardPaths::findExecutable("ffprobe").isEmpty()) GTEST_SKIP() << "no FFmpeg tools";
    WritePanoramaPicture(dir.Path("a.jpg"), 32, 0);
    WritePanoramaPicture(dir.Path("b.jpg"), 32, 1);
    // Set before the command runs, because the stitcher takes the width when it is called.
    panoramaWidth = 256;
    TestTempDir saved;
    const std::string target = saved.Path("vr.mov");
    CommandsTest::RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectAll();
    bool previewed = false;
    // Stands in for the user at both dialogs: the preview is accepted, and the file dialog is
    // given the target before it is accepted. Any other dialog is rejected, so an unexpected one
    // would end in a missing movie.
    index.answer = [&](QDialog* dialog) {
        if (dynamic_cast<QzSaveVRMovieDlg*>(dialog)) {
            previewed = true;
            return int(QDialog::Accepted);
        }
        if (auto* save = dynamic_cast<QFileDialog*>(dialog)) {
            save->selectFile(QString::fromStdString(target));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    rename_test::ScriptedBoxes boxes;
    index.Run(QzIndexCmd::kVRMovie);
    EXPECT_TRUE(boxes.texts.empty());
    ASSERT_EQ(stitched.size(), 1u);
    EXPECT_TRUE(stitchedClosed);  // the thumbnail view makes a full turn
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(ImageFileTest::FileExists(target));
    // The working movie is made in the host's temporary folder and must be gone once the user's
    // copy exists.
    EXPECT_FALSE(ImageFileTest::FileExists(host.temp.Path("QzVRTemp.mov")));

    // The table stitches an open panorama; a cancelled preview saves nothing.
    index.SetViewMode(4);
    // The earlier answer is replaced as a whole, so from here every dialog is rejected.
    index.answer = [](QDialog*) { return int(QDialog::Rejected); };
    ::unlink(target.c_str());
    index.Run(QzIndexCmd::kVRMovie);
    // The list was not cleared, so two means one stitch for each run. The second took place
    // although its dialog was then rejected, so stitching comes before the preview.
    ASSERT_EQ(stitched.size(), 2u);
    EXPECT_FALSE(stitchedClosed);
    // The movie of the first run was unlinked above, so a file here could only come from the
    // cancelled run.
    EXPECT_FALSE(ImageFileTest::FileExists(target));
    EXPECT_FALSE(ImageFileTest::FileExists(host.temp.Path("QzVRTemp.mov")));
}

}  // namespace
