// The folder sheet's captions drawn on screen (offscreen platform) around
// pictures whose shot date exiftool wrote: the file name stays above the
// picture and the date shows below it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "browser/index/VelmoraDiskContactSheet.h"
#include "core/tiled/QzTmm.h"
#include "platform/broker/QzXCatalogServer.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

class CaptionedIndex : public IndexTest::FolderIndex
{
public:
    CaptionedIndex() {
        SetViews(&view, &table);
        view.AttachDocument(this);
    }
    VelmoraDiskContactSheet view;
};

// Text is drawn in the window-text colour (black); the pictures are red.
bool IsCaptionInk(QRgb pixel) {
    return qRed(pixel) < 110 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

// Dark pixels in rows [top, bottom) and columns [left, right) of shot.
int InkIn(const QImage& shot, int left, int top, int right, int bottom) {
    int ink = 0;
    for (int y = std::max(0, top); y < std::min(bottom, shot.height()); ++y)
        for (int x = std::max(0, left); x < std::min(right, shot.width()); ++x)
            if (IsCaptionInk(shot.pixel(x, y))) ++ink;
    return ink;
}

}  // namespace

TEST(DiskSheetCaptionBands, NameAbovePictureAndShotDateBelowIt) {
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (exiftool.isEmpty()) GTEST_SKIP() << "exiftool is not installed";
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "caption_bands";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the test program
    }
    ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    {
        TestTempDir dir;
        // 4:3 pictures fill the box whole, so every pixel of it is red.
        ImageFileTest::WriteFile(dir.Path("undated.jpg"), DiskServerTest::RedJpeg(320, 240));
        ImageFileTest::WriteFile(dir.Path("dated.jpg"), DiskServerTest::RedJpeg(320, 240));
        ASSERT_EQ(QProcess::execute(exiftool, {"-q", "-overwrite_original",
                                               "-DateTimeOriginal=2001:05:01 10:20:30",
                                               QString::fromStdString(dir.Path("dated.jpg"))}),
                  0);
        CaptionedIndex index;
        ASSERT_TRUE(index.Open(dir.path()));
        for (int position = 0; position < index.GetCount(); ++position)
            ASSERT_NE(QzCS_ThumbnailImage(index.GetKeyAt(position), 1), nullptr);
        index.view.resize(500, 400);
        index.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&index.view));
        QCoreApplication::processEvents();
        index.view.InvalidateRect(nullptr);
        QCoreApplication::processEvents();
        const QImage shot = index.view.grab().toImage();
        const QzXContactSheetGrid& grid = index.view.GetGrid();
        for (const char* name : {"undated.jpg", "dated.jpg"}) {
            SCOPED_TRACE(name);
            const int position = index.FindKeyPosition(index.KeyNamed(name));
            const QzXContactSheetGridRect cell = grid.CellRect(position);
            const QzXContactSheetGridRect box = grid.BoxIn(cell);
            // The picture is not written over by its name.
            EXPECT_EQ(InkIn(shot, box.left, box.top, box.right, box.bottom), 0);
            // The name stands above it, inside the cell's width.
            EXPECT_GT(InkIn(shot, cell.left, cell.top - 4, cell.right, box.top), 0);
            // The date below it, only for the dated picture.
            const int below = InkIn(shot, cell.left, box.bottom + 1, cell.right, cell.bottom + 8);
            if (std::string(name) == "dated.jpg")
                EXPECT_GT(below, 20);
            else
                EXPECT_EQ(below, 0);
        }
    }
    TmmTerminate();
}
