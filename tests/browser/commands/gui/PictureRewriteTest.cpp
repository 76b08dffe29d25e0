// The folder index's picture rewrite commands over the real folder server:
// which way each turn goes and what it writes, what a failed write leaves,
// the convert command's name and kind checks and its duplicate answers, and
// a resize whose dialog is cancelled.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDialog>
#include <QPushButton>
#include <filesystem>
#include <functional>

#include "browser/QzXDuplicateFileDlg.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "browser/rename/QzXRenameImage.h"
#include "editing/filters/base/QzXImageFilterBase.h"
#include "editing/filters/geometry/QzXGeometryFilters.h"
#include "framework/controls/QzCFolderPickerDialog.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/jpeg/QzXExifJPEGImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/browser/commands/CommandsTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/platform/shell/ShellTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

using ImageFileTest::ReadFile;
using ImageFileTest::WriteFile;

using CommandsTest::RewriteIndex;

// Four quadrants of their own colours, so a turn the wrong way shows.
constexpr uint8_t kQuadrants[4][3] = {
    {230, 20, 20}, {20, 220, 20}, {20, 20, 230}, {240, 240, 240}};  // TL, TR, BL, BR
// The values are indexes into kQuadrants and must stay in its order. QuadrantJpeg counts the
// quadrants the same way, and QuadrantAt returns these numbers.
enum Quadrant { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

// Paints each quadrant in its own colour and encodes the result as a JPEG. The segments are pairs
// of a marker number and its bytes, which is how a test puts Exif data into the file.
std::string QuadrantJpeg(int width, int height,
                         std::vector<std::pair<int, std::string>> segments = {}) {
    // The cast makes the whole product a size_t, so it is not worked out in int first.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The row adds 0 or 2 and the column 0 or 1. In a 64 by 48 picture the pixel at x 40,
            // y 30 is past both halves, so it gets 2 + 1 = 3, the bottom right colour.
            const int q = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
            for (int c = 0; c < 3; ++c) rgb[(size_t(y) * width + x) * 3 + c] = kQuadrants[q][c];
        }
    ImageFileTest::JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.segments = std::move(segments);
    return ImageFileTest::EncodeJpeg(spec, &rgb);
}

// A picture read back from disk, with its pixels as rows of RGB triples from the top left.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Which quadrant colour the pixel a quarter in from the corner shows.
    int QuadrantAt(bool right, bool bottom) const {
        // Samples the middle of a quadrant, away from the borders where JPEG compression mixes
        // neighbouring colours. At 64 by 48 the columns are 16 and 48 and the rows 12 and 36.
        const int x = right ? width * 3 / 4 : width / 4, y = bottom ? height * 3 / 4 : height / 4;
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        // JPEG does not keep colours exactly, so each channel may be off by up to 23. Any two
        // quadrant colours differ by far more than twice that in some channel, so at most one can
        // match.
        for (int q = 0; q < 4; ++q)
            if (std::abs(p[0] - kQuadrants[q][0]) < 24 && std::abs(p[1] - kQuadrants[q][1]) < 24 &&
                std::abs(p[2] - kQuadrants[q][2]) < 24)
                return q;
        // No quadrant has this number, so a washed out or wrong colour fails the comparison
        // instead of passing for a neighbour.
        return -1;
    }
};

// Decodes the file's bytes with the tests' own helper and not through the index, so the checks see
// what was really written to disk.
Decoded DecodeFile(const std::string& path) {
    Decoded d;
    int components = 0;
    d.rgb = ImageFileTest::DecodeJpeg(ReadFile(path), &d.width, &d.height, &components);
    return d;
}

// Message boxes answered from a list; picker answers from the test.
class RewriteCommands : public ::testing::Test
{
protected:
    void SetUp() override {
        rename_test::EnsureApplication();
        QzXContactSheetDocument::SetSettings(
            {[](const char*, int fallback) { return fallback; }, [](const char*, int) {}});
    }
    // The picker handler and the dialog factory are set outside the fixture and would outlast it.
    // Some tests give the factory a lambda that refers to their local variables, which are gone by
    // the time another test runs.
    void TearDown() override {
        QzXContactSheetDocument::SetSettings({});
        QzSetFolderPickerHandler(nullptr);
        QzSetFilterDialogFactory(nullptr);
    }
    // Answers the folder picker without showing it: the target folder, the kind of file to convert
    // to, and true for a picker that was accepted. Folder and kind are captured by value because
    // the handler is called after this method has returned.
    void PickFolder(const std::string& folder, int kind) {
        QzSetFolderPickerHandler([folder, kind](QzFolderPickerRequest& request) {
            request.chosen = QString::fromStdString(folder);
            request.kind = kind;
            return true;
        });
    }
    TestConfigHome config;
    CommandsTest::TiledMemory tiledMemory;
};

TEST_F(RewriteCommands, EachTurnWritesTheTurnedPictureInPlace) {
    // Width and height are what a 64 by 48 picture must have after the command; the four quadrants
    // are the colours then expected in each corner of the new picture. Quarter turns swap the
    // sides to 48 by 64, a half turn keeps them.
    struct Case {
        unsigned command;
        int width, height;
        int topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        // Clockwise: the old left column becomes the top row.
        {QzIndexCmd::kRotateRight, 48, 64, kBottomLeft, kTopLeft, kBottomRight, kTopRight},
        // Counter-clockwise: the old right column becomes the top row.
        {QzIndexCmd::kRotateLeft, 48, 64, kTopRight, kBottomRight, kTopLeft, kBottomLeft},
        {QzIndexCmd::kRotate180, 64, 48, kBottomRight, kBottomLeft, kTopRight, kTopLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TestTempDir dir;
        // The file gets an unusual mode, 0604, right after this. A file newly made under a common
        // umask such as 022 would have 0644, so the mode can only match if the command carried it
        // over.
        WriteFile(dir.Path("p.jpg"), QuadrantJpeg(64, 48));
        ::chmod(dir.Path("p.jpg").c_str(), 0604);
        RewriteIndex index;
        ASSERT_TRUE(index.Open(dir.path()));
        index.Select({"p.jpg"});
        rename_test::ScriptedBoxes boxes;
        boxes.answers = {QMessageBox::No};  // replace the file
        index.Run(c.command);
        // The new file keeps the old one's permissions.
        struct stat info {
        };
        ASSERT_EQ(::stat(dir.Path("p.jpg").c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also holds and leaves the permissions.
        EXPECT_EQ(info.st_mode & 07777, 0604u);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0],
                  QStringLiteral("Save each turned picture under a new name?\n\nYes: you name "
                                 "each new file.\nNo: the turned picture replaces its file."));
        const Decoded turned = DecodeFile(dir.Path("p.jpg"));
        EXPECT_EQ(turned.width, c.width);
        EXPECT_EQ(turned.height, c.height);
        EXPECT_EQ(turned.QuadrantAt(false, false), c.topLeft);
        EXPECT_EQ(turned.QuadrantAt(true, false), c.topRight);
        EXPECT_EQ(turned.QuadrantAt(false, true), c.bottomLeft);
        EXPECT_EQ(turned.QuadrantAt(true, true), c.bottomRight);
        // The index's entry has the new shape, so its thumbnail is redrawn turned.
        QzXImageDocFile* entry =
            dynamic_cast<QzXImageDocFile*>(QzCS_ImageDocFile(index.KeyNamed("p.jpg")));
        ASSERT_NE(entry, nullptr);
        // The entry is looked up after the command and must agree with the file just decoded;
        // otherwise the index would go on laying out the old shape.
        EXPECT_EQ(entry->GetWidth(), c.width);
        EXPECT_EQ(entry->GetHeight(), c.height);
        // Replacing a file in place must not leave a half-way file beside it.
        EXPECT_EQ(ImageFileTest::TempFilesIn(dir.path()), 0);
    }
}

// The thumbnail is asked for before the turn as well as after. Without the first request there
// would be no earlier thumbnail, and one that wrongly survived the turn could not be noticed.
TEST_F(RewriteCommands, TheIndexShowsTheTurnedThumbnail) {
    TestTempDir dir;
    WriteFile(dir.Path("p.jpg"), QuadrantJpeg(64, 48));
    RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    // One key is used throughout: replacing the file must keep the picture's entry under the same
    // key.
    const int32_t key = index.KeyNamed("p.jpg");
    // The sheet has drawn the picture before it is turned.
    QzXImage* before = QzCS_ThumbnailImage(key, 1);
    ASSERT_NE(before, nullptr);
    // The starting shape is checked so that the opposite comparison after the turn means
    // something: 64 by 48 is wider than high, and a quarter turn makes it higher than wide.
    ASSERT_GT(before->GetWidth(), before->GetHeight());
    index.Select({"p.jpg"});
    rename_test::ScriptedBoxes boxes;
    boxes.answers = {QMessageBox::No};
    index.Run(QzIndexCmd::kRotateRight);
    QzXImage* after = QzCS_ThumbnailImage(key, 1);
    ASSERT_NE(after, nullptr);
    EXPECT_LT(after->GetWidth(), after->GetHeight());
    // The entry must still be known as a JPEG after its file was replaced.
    EXPECT_EQ(QzCS_ImageDocFile(key)->GetKind(), QzDoc::kKindJpeg);
}

TEST_F(RewriteCommands, TurnsDropTheMakerNoteAndKeepTheRestOfTheExif) {
    // The maker note describes the picture as the camera took it; a turned
    // picture no longer matches it. The camera's make and model stay, and
    // the camera type, which the upload to the camera checks, stays with a
    // half turn (the camera shows that picture the right size) but goes
    // with a quarter turn.
    const struct {
        unsigned command;
        bool keepsCameraType;
    } cases[] = {{QzIndexCmd::kRotateRight, false},
                 {QzIndexCmd::kRotateLeft, false},
                 {QzIndexCmd::kRotate180, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TestTempDir dir;
        // 0xE1 is the JPEG marker APP1, the segment in which Exif data is stored.
        WriteFile(dir.Path("e.jpg"), QuadrantJpeg(64, 48, {{0xE1, DiskServerTest::ExifSegment()}}));
        RewriteIndex index;
        ASSERT_TRUE(index.Open(dir.path()));
        auto* entry = dynamic_cast<QzXImageDocFile*>(QzCS_ImageDocFile(index.KeyNamed("e.jpg")));
        ASSERT_NE(entry, nullptr);
        // Makes sure there is a maker note to lose. If the source had none, its absence after the
        // turn would prove nothing.
        ASSERT_NE(entry->GetProperty(QzProp::kMakerNote), nullptr);
        // The camera type as the camera records it.
        ASSERT_NE(entry->GetPropertySet(), nullptr);
        // This changes the entry in memory and not the file on disk, so the value can reach the
        // new file only if the command takes the properties from the entry. The count of 8 is the
        // seven characters of TMPL100 and the closing zero.
        entry->GetPropertySet()->SetValue(QzProp::kMakerTemplateTag, QzProp::kAscii, 8, "TMPL100");
        index.Select({"e.jpg"});
        rename_test::ScriptedBoxes boxes;
        boxes.answers = {QMessageBox::No};
        index.Run(c.command);

        // The result is read back through a new document file, so the checks see what is on disk
        // and not the properties the index still holds in memory.
        std::unique_ptr<QzXDocumentFile> written(
            QzXExifJPEGImageDocFile::CreateQzXExifJPEGImageDocFile());
        auto* reread = static_cast<QzXImageDocFile*>(written.get());
        const QzXDiskFile file(dir.Path("e.jpg").c_str());
        reread->AttachFile(&file);
        // Zero is success here; the property checks below depend on the file having been opened.
        ASSERT_EQ(reread->Open(nullptr), 0);
        EXPECT_EQ(reread->GetProperty(QzProp::kMakerNote), nullptr);
        EXPECT_NE(reread->GetProperty(QzProp::kModel), nullptr);
        // Present after the half turn and absent after both quarter turns, as the table's second
        // column says.
        EXPECT_EQ(reread->GetProperty(QzProp::kMakerTemplateTag) != nullptr, c.keepsCameraType);
    }
}

// A write is made to fail by lowering the process's limit on file size. Everything the test needs
// on disk is written, and the folder opened, before the limit is set, because it applies to every
// file the process writes.
TEST_F(RewriteCommands, AFailedInPlaceWriteLeavesTheOldBytesAndSaysSo) {
    TestTempDir dir;
    // Noise does not compress: the new file cannot fit under the limit below.
    std::vector<uint8_t> noise(size_t(256) * 192 * 3);
    uint32_t seed = 12345;
    // A simple generator with a fixed seed, so each run has the same picture. The unsigned
    // arithmetic may wrap, and the top eight bits are taken because the low bits of such a
    // generator repeat after short cycles.
    for (uint8_t& v : noise) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    ImageFileTest::JpegSpec spec;
    spec.width = 256;
    spec.height = 192;
    const std::string original = ImageFileTest::EncodeJpeg(spec, &noise);
    // Twice the limit of 8192 bytes set below. Should the picture ever compress better than
    // expected, the test stops here and does not go on with a write that could succeed.
    ASSERT_GT(original.size(), 16384u);
    WriteFile(dir.Path("big.jpg"), original);
    RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.Select({"big.jpg"});
    rename_test::ScriptedBoxes boxes;
    boxes.answers = {QMessageBox::No};

    // The file-size limit makes the disk refuse the write part-way.
    struct rlimit saved {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, and that is the failure the command has to
    // handle.
    const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. A process without special rights cannot raise its hard limit
    // again, so lowering that one would leave the rest of the test run under the limit.
    small.rlim_cur = 8192;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The command runs alone under the limit; the old limit and signal handler are put back before
    // any check is made.
    index.Run(QzIndexCmd::kRotateRight);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    // The old bytes can survive only if the new picture is written elsewhere first and takes the
    // file's place once it is complete.
    EXPECT_EQ(ReadFile(dir.Path("big.jpg")), original);
    EXPECT_EQ(ImageFileTest::TempFilesIn(dir.path()), 0);
    // The first box is the question whether to save under new names, the second reports the
    // failure.
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], QString::fromStdString(dir.Path("big.jpg")) +
                                  QStringLiteral(" could not be written."));
    // The entry still has the old shape.
    auto* entry = dynamic_cast<QzXImageDocFile*>(QzCS_ImageDocFile(index.KeyNamed("big.jpg")));
    ASSERT_NE(entry, nullptr);
    // A quarter turn would have made this 192, so 256 shows the entry was not changed ahead of the
    // file.
    EXPECT_EQ(entry->GetWidth(), 256);
}

TEST_F(RewriteCommands, SavingUnderNewNamesKeepsTheOriginals) {
    TestTempDir dir;
    const std::string original = QuadrantJpeg(64, 48);
    WriteFile(dir.Path("p.jpg"), original);
    RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.Select({"p.jpg"});
    rename_test::ScriptedBoxes boxes;
    // Yes leads to a name dialog for the picture, which index.answer fills in; No, as in the tests
    // above, replaces the file without one.
    boxes.answers = {QMessageBox::Yes};
    index.answer = [](QDialog* dialog) {
        auto* rename = dynamic_cast<QzXRotateRenameImage*>(dialog);
        if (!rename) return int(QDialog::Rejected);
        rename->SetNewName(QStringLiteral("p-turned.jpg"));
        // The dialog's own accept is called and its result passed on, so the command hears what
        // the dialog decided about the name and not a fixed answer.
        rename->accept();
        return rename->result();
    };
    index.Run(QzIndexCmd::kRotateLeft);
    // Byte for byte the same, so the original was not even written again with the same picture.
    EXPECT_EQ(ReadFile(dir.Path("p.jpg")), original);
    const Decoded turned = DecodeFile(dir.Path("p-turned.jpg"));
    EXPECT_EQ(turned.width, 48);
    EXPECT_EQ(turned.height, 64);
    // After a left turn the old top right corner is at the top left, so the new file holds the
    // turned picture and not a copy.
    EXPECT_EQ(turned.QuadrantAt(false, false), kTopRight);
}

TEST_F(RewriteCommands, ConvertRefusesTwoPicturesOfOneNameBeforeWriting) {
    TestTempDir dir, out;
    // A.JPG and a.tif differ in letter case and extension, yet they count as one name: the
    // extension is replaced by that of the new kind, and the case is not enough to tell them
    // apart.
    WriteFile(dir.Path("A.JPG"), QuadrantJpeg(32, 16));
    std::unique_ptr<QzXDocumentFile> tiff(QzXTiffImageDocFile::CreateQzXTiffImageDocFile());
    DiskServerTest::WritePicture(static_cast<QzXImageDocFile*>(tiff.get()), dir.Path("a.tif"),
                                 QzDoc::kModeRgb, 32, 16);
    RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectAll();
    PickFolder(out.path(), 2);
    rename_test::ScriptedBoxes boxes;
    // No answers are listed, since the only box expected is a message and not a question.
    index.Run(QzIndexCmd::kConvert);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              QStringLiteral("Two or more of the selected pictures have the same name. Converted "
                             "pictures would replace each other, so nothing was converted."));
    // Not even the first of the two may have been converted, so the names are compared for the
    // whole selection before the first write.
    EXPECT_TRUE(rename_test::FilesIn(out.path()).isEmpty());
}

TEST_F(RewriteCommands, ConvertSkipsPicturesAlreadyOfTheKindAndConvertsTheRest) {
    TestTempDir dir, out;
    WriteFile(dir.Path("a.jpg"), QuadrantJpeg(32, 16));
    std::unique_ptr<QzXDocumentFile> tiff(QzXTiffImageDocFile::CreateQzXTiffImageDocFile());
    // A grey picture here and a colour one below, so both modes are taken through the conversion
    // to JPEG.
    DiskServerTest::WritePicture(static_cast<QzXImageDocFile*>(tiff.get()), dir.Path("b.tif"),
                                 QzDoc::kModeGray, 30, 20);
    std::unique_ptr<QzXDocumentFile> bmp(QzXBMPImageDocFile::CreateQzXBMPImageDocFile());
    DiskServerTest::WritePicture(static_cast<QzXImageDocFile*>(bmp.get()), dir.Path("c.bmp"),
                                 QzDoc::kModeRgb, 30, 20);
    RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectAll();
    PickFolder(out.path(), 0);  // JPEG
    rename_test::ScriptedBoxes boxes;
    index.Run(QzIndexCmd::kConvert);
    // One message for the picture passed over and none for the two that were converted.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              QStringLiteral("a.jpg is already a file of the chosen kind and was not converted."));
    // The picture already of the right kind is not copied to the chosen folder either; only the
    // converted ones are there.
    EXPECT_EQ(rename_test::FilesIn(out.path()), QStringList({"b.jpg", "c.jpg"}));
    for (const char* name : {"b.jpg", "c.jpg"}) {
        const Decoded picture = DecodeFile(out.Path(name));
        // Decoding shows that the files are JPEGs in content and not just in name, and that 30 by
        // 20 was kept.
        EXPECT_EQ(picture.width, 30) << name;
        EXPECT_EQ(picture.height, 20) << name;
    }
}

// Both targets exist beforehand, so each picture meets a duplicate. Overwrite and skip hold for
// one file, which makes two dialogs. Overwrite all settles the second file in advance and stop
// ends the command before reaching it, so those two need one dialog.
TEST_F(RewriteCommands, ConvertAnswersExistingTargetsAsTheDuplicateDialogSays) {
    struct Case {
        const char* what;
        int answer;
        bool firstReplaced, secondReplaced;
        int dialogs;
    } cases[] = {
        {"overwrite all", QzXDuplicateFileDlg::kOverwriteAll, true, true, 1},
        {"skip", QzXDuplicateFileDlg::kSkip, false, false, 2},
        {"stop", QzXDuplicateFileDlg::kStop, false, false, 1},
        {"overwrite", QzXDuplicateFileDlg::kOverwrite, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestTempDir dir, out;
        WriteFile(dir.Path("a.jpg"), QuadrantJpeg(32, 16));
        WriteFile(dir.Path("b.jpg"), QuadrantJpeg(32, 16));
        // Plain text takes the place of the old targets, so any real conversion is told apart from
        // an untouched file by comparing the contents.
        WriteFile(out.Path("a.bmp"), "old a");
        WriteFile(out.Path("b.bmp"), "old b");
        TestTrashHome trash;
        // The ledgers take note of both folders once the files are written and before the command
        // runs, so they describe what was there to be lost.
        ContentLedger sources, targets;
        sources.Record(dir.path(), trash.Trash());
        targets.Record(out.path(), trash.Trash());
        RewriteIndex index;
        ASSERT_TRUE(index.Open(dir.path()));
        index.SelectAll();
        PickFolder(out.path(), 2);  // BMP
        index.answer = [&c](QDialog* dialog) {
            auto* duplicate = dynamic_cast<QzXDuplicateFileDlg*>(dialog);
            if (!duplicate) return int(QDialog::Rejected);
            // Clicks the real button, so the way from the button to the dialog's result is tested
            // too. Any dialog of another type is rejected above.
            duplicate->Button(c.answer)->click();
            return duplicate->result();
        };
        rename_test::ScriptedBoxes boxes;
        index.Run(QzIndexCmd::kConvert);
        EXPECT_EQ(index.dialogs, c.dialogs);
        EXPECT_EQ(ReadFile(out.Path("a.bmp")) != "old a", c.firstReplaced);
        EXPECT_EQ(ReadFile(out.Path("b.bmp")) != "old b", c.secondReplaced);
        if (c.firstReplaced) {
            // A Windows bitmap starts with the two letters BM, so the new content is a bitmap and
            // not just something different.
            EXPECT_EQ(ReadFile(out.Path("a.bmp")).substr(0, 2), "BM");
        }
        EXPECT_EQ(ImageFileTest::TempFilesIn(out.path()), 0);
        // Nothing is lost but what the answers allowed to be replaced.
        EXPECT_TRUE(sources.Lost().empty());
        // The files the answer allowed to be overwritten are named to the ledger. Any other
        // content missing from the target folder counts as lost.
        std::set<std::string> replaced;
        if (c.firstReplaced) replaced.insert(out.Path("a.bmp"));
        if (c.secondReplaced) replaced.insert(out.Path("b.bmp"));
        EXPECT_TRUE(targets.Lost(replaced).empty());
    }
}

// Source and target are the same file, so the picture has to be read completely before its file is
// replaced, or it would be destroyed by its own conversion.
TEST_F(RewriteCommands, ConvertOntoTheSourceItselfReplacesItWhole) {
    TestTempDir dir;
    WriteFile(dir.Path("a.jpg"), QuadrantJpeg(32, 16));
    RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectAll();
    PickFolder(dir.path(), 3);  // Exif JPEG, same folder and name
    index.answer = [](QDialog* dialog) {
        auto* duplicate = dynamic_cast<QzXDuplicateFileDlg*>(dialog);
        if (!duplicate) return int(QDialog::Rejected);
        duplicate->Button(QzXDuplicateFileDlg::kOverwrite)->click();
        return duplicate->result();
    };
    rename_test::ScriptedBoxes boxes;
    index.Run(QzIndexCmd::kConvert);
    // No message appears, so a plain JPEG does not count as already being of the Exif JPEG kind,
    // whereas converting one to plain JPEG passes it over.
    EXPECT_TRUE(boxes.texts.empty());
    const std::string bytes = ReadFile(dir.Path("a.jpg"));
    // The source was made without any extra segments, so this word shows that the file really was
    // written anew as the other kind.
    EXPECT_NE(bytes.find("Exif"), std::string::npos);
    const Decoded picture = DecodeFile(dir.Path("a.jpg"));
    EXPECT_EQ(picture.width, 32);
    // Size and corner colour together show that the picture survived, not just that a file with a
    // valid header is there.
    EXPECT_EQ(picture.QuadrantAt(true, true), kBottomRight);
    EXPECT_EQ(ImageFileTest::TempFilesIn(dir.path()), 0);
}

// The resize dialog asks once, for the first picture; every picture of the
// selection is resized in the proportion chosen there, a portrait one too.
TEST_F(RewriteCommands, ResizeAsksOnceAndResizesEveryPictureInProportion) {
    TestTempDir dir;
    WriteFile(dir.Path("a.jpg"), QuadrantJpeg(64, 48));
    WriteFile(dir.Path("b.jpg"), QuadrantJpeg(48, 64));
    WriteFile(dir.Path("c.jpg"), QuadrantJpeg(80, 60));
    RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectAll();
    int asked = 0;
    // The factory takes the place of the filter's dialog: it receives the filter, may change it,
    // and returns 0 for accepted. The test for cancelling returns 1.
    QzSetFilterDialogFactory([&asked](int, QzXImageFilterBase* filter) {
        ++asked;
        auto* resize = static_cast<QzXFilterResize*>(filter);
        // The dialog opens at the first picture's size.
        EXPECT_EQ(resize->GetWidth(), 64);
        EXPECT_EQ(resize->GetHeight(), 48);
        // Half of the 64 by 48 the dialog opened with. The command must take from this the
        // proportion of one half and not the size 32 by 24 itself, which would distort the
        // portrait picture.
        resize->SetSize(32, 24);
        return 0;
    });
    rename_test::ScriptedBoxes boxes;
    boxes.answers = {QMessageBox::No};  // replace the files
    index.Run(QzIndexCmd::kResize);
    // Three pictures but one question; the other two follow the first.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              "Every selected picture is resized in the proportion you choose for the first "
              "one.\n\nSave each resized picture under a new name?\n\nYes: you name each new "
              "file.\nNo: the resized picture replaces its file.");
    // Each side is halved: 64 by 48 becomes 32 by 24, 48 by 64 becomes 24 by 32, and 80 by 60
    // becomes 40 by 30.
    const struct {
        const char* name;
        int width, height;
    } expected[] = {{"a.jpg", 32, 24}, {"b.jpg", 24, 32}, {"c.jpg", 40, 30}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const Decoded resized = DecodeFile(dir.Path(e.name));
        EXPECT_EQ(resized.width, e.width);
        EXPECT_EQ(resized.height, e.height);
        // The corner still has its own colour, so the picture was scaled and neither cropped nor
        // turned.
        EXPECT_EQ(resized.QuadrantAt(true, false), kTopRight);
        auto* entry = dynamic_cast<QzXImageDocFile*>(QzCS_ImageDocFile(index.KeyNamed(e.name)));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetWidth(), e.width);
    }
    // One redraw for each resized picture, counted on the sheet, which the test document marks as
    // the view being shown.
    EXPECT_EQ(index.sheet.redrawn.size(), 3u);
}

TEST_F(RewriteCommands, ResizeCancelledInItsDialogLeavesEveryPicture) {
    TestTempDir dir;
    const std::string first = QuadrantJpeg(64, 48), second = QuadrantJpeg(48, 64);
    WriteFile(dir.Path("a.jpg"), first);
    WriteFile(dir.Path("b.jpg"), second);
    RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectAll();
    int asked = 0;
    QzSetFilterDialogFactory([&asked](int, QzXImageFilterBase*) {
        ++asked;
        // Anything but the 0 of the other tests stands for a cancelled dialog.
        return 1;
    });
    rename_test::ScriptedBoxes boxes;
    // The save question is answered with No, replace the files, so nothing but the cancelled
    // dialog protects the originals.
    boxes.answers = {QMessageBox::No};
    index.Run(QzIndexCmd::kResize);
    // Cancelling ends the whole command: the dialog does not come up again for the second picture.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadFile(dir.Path("a.jpg")), first);
    EXPECT_EQ(ReadFile(dir.Path("b.jpg")), second);
    // Only the save question was shown. The user chose to cancel, so no message about it follows.
    EXPECT_EQ(boxes.texts.size(), 1u);
}

// Yes to the save question keeps every original: each resized picture is
// saved under the name the user gives it, and the index then shows it.
TEST_F(RewriteCommands, ResizeUnderNewNamesKeepsTheOriginals) {
    TestTempDir dir;
    const std::string first = QuadrantJpeg(64, 48), second = QuadrantJpeg(80, 60);
    WriteFile(dir.Path("a.jpg"), first);
    WriteFile(dir.Path("b.jpg"), second);
    RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectAll();
    // The same halving as before, but now the results go to new files.
    QzSetFilterDialogFactory([](int, QzXImageFilterBase* filter) {
        static_cast<QzXFilterResize*>(filter)->SetSize(32, 24);
        return 0;
    });
    std::vector<QString> titles;
    index.answer = [&titles](QDialog* dialog) {
        auto* rename = dynamic_cast<QzXRotateRenameImage*>(dialog);
        if (!rename) return int(QDialog::Rejected);
        titles.push_back(rename->windowTitle());
        // The title was added just before, so the count starts at 1 and the names come out as
        // small-1.jpg and small-2.jpg in the order the pictures are saved.
        rename->SetNewName(QStringLiteral("small-%1.jpg").arg(titles.size()));
        rename->accept();
        return rename->result();
    };
    rename_test::ScriptedBoxes boxes;
    boxes.answers = {QMessageBox::Yes};
    index.Run(QzIndexCmd::kResize);
    // Built with parentheses, this is two copies of the title, so it checks the wording and also
    // that each picture brought up one name dialog.
    EXPECT_EQ(titles, std::vector<QString>(2, QStringLiteral("Save Resized Picture As")));
    EXPECT_EQ(ReadFile(dir.Path("a.jpg")), first);
    EXPECT_EQ(ReadFile(dir.Path("b.jpg")), second);
    const Decoded a = DecodeFile(dir.Path("small-1.jpg")), b = DecodeFile(dir.Path("small-2.jpg"));
    EXPECT_EQ(a.width, 32);
    // Half of 80, while the first picture gives half of 64. The second keeps its own size as the
    // base and is not forced to the first one's 32 by 24.
    EXPECT_EQ(b.width, 40);
    EXPECT_EQ(b.height, 30);
    // KeyNamed gives -1 for a name the index does not hold, so the new files were added without
    // opening the folder again.
    EXPECT_NE(index.KeyNamed("small-1.jpg"), -1);
    EXPECT_NE(index.KeyNamed("small-2.jpg"), -1);
}

// A picture another program spoiled after the index read the folder cannot
// be read: the command does the others and names it when it ends, where it
// once passed it over without a word.
TEST_F(RewriteCommands, APictureThatCannotBeReadIsNamedAndTheOthersAreDone) {
    // Rotate and resize first ask how to save and are told to replace the files. Convert asks
    // nothing of the kind, since it writes to a chosen folder, so its list is empty.
    const struct {
        const char* what;
        unsigned command;
        std::vector<QMessageBox::StandardButton> answers;
    } cases[] = {
        {"rotate", QzIndexCmd::kRotateRight, {QMessageBox::No}},
        {"resize", QzIndexCmd::kResize, {QMessageBox::No}},
        {"convert", QzIndexCmd::kConvert, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestTempDir dir, out;
        WriteFile(dir.Path("a.jpg"), QuadrantJpeg(64, 48));
        WriteFile(dir.Path("b.jpg"), QuadrantJpeg(64, 48));
        WriteFile(dir.Path("c.jpg"), QuadrantJpeg(64, 48));
        RewriteIndex index;
        ASSERT_TRUE(index.Open(dir.path()));
        index.SelectAll();
        // Spoiled only after the index was opened and the selection made, so the entry still
        // describes a good picture and the command finds out when it reads the file.
        WriteFile(dir.Path("b.jpg"), "no longer a picture");
        // The picker and the filter dialog are both prepared in every row, though only convert
        // uses the first and only resize the second.
        PickFolder(out.path(), 2);  // BMP
        QzSetFilterDialogFactory([](int, QzXImageFilterBase* filter) {
            static_cast<QzXFilterResize*>(filter)->SetSize(32, 24);
            return 0;
        });
        rename_test::ScriptedBoxes boxes;
        boxes.answers.assign(c.answers.begin(), c.answers.end());
        index.Run(c.command);
        ASSERT_FALSE(boxes.texts.empty());
        // The last box is the one to look at, because rotate and resize have shown their save
        // question before it.
        EXPECT_EQ(boxes.texts.back(),
                  "These pictures could not be read and were left as they were:\nb.jpg");
        // The spoiled file must be left exactly as found, not replaced by an empty or partial
        // picture.
        EXPECT_EQ(ReadFile(dir.Path("b.jpg")), "no longer a picture");
        // These two stand before and after the spoiled picture, so c shows that the command went
        // on after the failure.
        for (const char* name : {"a", "c"}) {
            if (c.command == QzIndexCmd::kConvert) {
                EXPECT_TRUE(ImageFileTest::FileExists(out.Path(std::string(name) + ".bmp")))
                    << name;
            } else {
                // One check fits both commands: the quarter turn makes the picture 48 wide and the
                // resize 32, so a width of 64 would mean it was not touched.
                EXPECT_NE(DecodeFile(dir.Path(std::string(name) + ".jpg")).width, 64) << name;
            }
        }
    }
}

}  // namespace
