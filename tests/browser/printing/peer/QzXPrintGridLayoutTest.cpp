// The thumbnail view's grid printing over the real folder server: movies take
// no place, each picture is decoded at its own size with its name as caption,
// and a picture that cannot be read ends the job with its code.
#include <gtest/gtest.h>

#include "browser/printing/QzXLayoutPrint.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzTmmConstants.h"
#include "tests/app/printing/PrintTestSupport.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/platform/movies/MovieTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

// Runs the grid printing over a FolderIndex opened on files written to a temporary folder, and
// checks its return value beside what a recording paper received. The paper notes each source
// picture's width before passing the draw on, so pictures 16, 24 and 32 pixels wide can be told
// apart without looking at pixels. The fixture sets up the application, the settings and the tile
// manager before each test and undoes the last two afterwards. Both tests write their files before
// they open the index, and the second then spoils one of them.
class GridLayoutPaper : public print_test::RecordingPaper
{
public:
    GridLayoutPaper() : RecordingPaper(100, 8.5, 11) {}
    int DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& source,
                      QzXProgress* progress) override {
        widths.push_back(picture->GetWidth());
        return RecordingPaper::DrawImagePart(dst, picture, source, progress);
    }
    std::vector<int> widths;
};

class PrintGridLayout : public ::testing::Test
{
protected:
    void SetUp() override {
        rename_test::EnsureApplication();
        // Every read returns the caller's fallback and every write is dropped, so stored settings
        // play no part in the results.
        QzXContactSheetDocument::SetSettings(
            {[](const char*, int fallback) { return fallback; }, [](const char*, int) {}});
        // True only when this fixture started the tile manager itself; TearDown then leaves one
        // that was already running alone.
        started_ =
            !TmmIsStarted() && TmmInitialize(0, 512 * kTmmTileBytes, 0, nullptr, nullptr) == 0;
    }
    void TearDown() override {
        if (started_) TmmTerminate();
        QzXContactSheetDocument::SetSettings({});
    }
    TestConfigHome config;
    TestTempDir dir;
    bool started_ = false;
};

TEST_F(PrintGridLayout, PicturesFillTheCellsAndMoviesTakeNone) {
    ImageFileTest::WriteFile(dir.Path("a.jpg"), DiskServerTest::RedJpeg(16, 16));
    ImageFileTest::WriteFile(
        dir.Path("b.mov"),
        MovieTest::Atom("ftyp", "qt  " + MovieTest::Be32Bytes(0x200) + "qt  ") +
            MovieTest::Atom("moov", MovieTest::Mvhd(0, 3029529600ull, 3029529600ull, 600, 0)));
    ImageFileTest::WriteFile(dir.Path("c.jpg"), DiskServerTest::RedJpeg(24, 16));
    ImageFileTest::WriteFile(dir.Path("d.jpg"), DiskServerTest::RedJpeg(32, 16));
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    // The movie counts in the index, so its absence from the widths below comes from the printing.
    ASSERT_EQ(index.GetCount(), 4);
    GridLayoutPaper paper;
    EXPECT_EQ(QzXPrintGridLayout(&index, index.Order(), &paper, 4, true), 0);
    EXPECT_EQ(paper.widths, (std::vector<int>{16, 24, 32}));
    EXPECT_EQ(paper.pages, 1);
    std::vector<std::string> names;
    for (const auto& text : paper.texts)
        if (text.text.find(".jpg") != std::string::npos) names.push_back(text.text);
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "c.jpg", "d.jpg"}));

    GridLayoutPaper unknown;
    // Kind 5 is answered with code 4, and no picture is drawn.
    EXPECT_EQ(QzXPrintGridLayout(&index, index.Order(), &unknown, 5, true), 4);
    EXPECT_TRUE(unknown.widths.empty());
}

TEST_F(PrintGridLayout, APictureThatCannotBeReadEndsTheJob) {
    ImageFileTest::WriteFile(dir.Path("a.jpg"), DiskServerTest::RedJpeg(16, 16));
    ImageFileTest::WriteFile(dir.Path("b.jpg"), DiskServerTest::RedJpeg(24, 16));
    ImageFileTest::WriteFile(dir.Path("c.jpg"), DiskServerTest::RedJpeg(32, 16));
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    // Spoiled only after the index was opened, so the bad file is met while printing. Width 16
    // alone below shows that c.jpg is not drawn after the failure.
    ImageFileTest::WriteFile(dir.Path("b.jpg"), "no picture any more");
    GridLayoutPaper paper;
    EXPECT_NE(QzXPrintGridLayout(&index, index.Order(), &paper, 4, false), 0);
    EXPECT_EQ(paper.widths, std::vector<int>{16});
}

}  // namespace
