// The drag out of the folder index's views: the sheet offers each selected
// picture with its sound file, the table the pictures only, both with the
// folder marker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QUrl>
#include <memory>

#include "browser/drag/QzDragOutData.h"
#include "browser/index/QzXContactSheet.h"
#include "browser/index/QzXContactSheetTable.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

QStringList DraggedPaths(const QMimeData* data) {
    QStringList paths;
    for (const QByteArray& line : data->data("text/uri-list").split('\n'))
        if (!line.trimmed().isEmpty())
            paths.append(QUrl::fromEncoded(line.trimmed()).toLocalFile());
    return paths;
}

TEST(FolderDragOut, TheSheetAddsSoundFilesAndTheTableDoesNot) {
    if (!QCoreApplication::instance()) {
        // QApplication keeps references to argc and argv, so both must stay valid as long as it
        // does.
        static int argc = 1;
        static char name[] = "folder_drag";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the test program
    }
    static std::unique_ptr<QzResourceModule> module;
    if (!QzResourceModule::Current()) {
        module.reset(QzResourceModule::OpenProgramModule());
        QzResourceModule::SetCurrent(module.get());
    }
    // Tile memory is set up before the index and views exist, and the inner block destroys them
    // before TmmTerminate runs.
    ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    {
        TestTempDir dir;
        ImageFileTest::WriteFile(dir.Path("a.jpg"), DiskServerTest::RedJpeg(16, 16));
        ImageFileTest::WriteFile(dir.Path("b.jpg"), DiskServerTest::RedJpeg(16, 16));
        // Only b.jpg has a sound file of the same title, so one drag covers a picture with sound
        // and one without.
        ImageFileTest::WriteFile(dir.Path("b.wav"), "RIFF");
        IndexTest::FolderIndex index;
        ASSERT_TRUE(index.Open(dir.path()));
        QzXContactSheet sheet;
        QzXContactSheetTable table;
        // Both views share one document, so a single selection feeds both drags.
        sheet.AttachDocument(&index);
        table.AttachDocument(&index);
        // With nothing selected there is no drag data at all, rather than an empty list.
        EXPECT_EQ(std::unique_ptr<QMimeData>(sheet.MakeDragOutData()), nullptr);
        // The pictures are selected against name order, and both expected lists begin with b.jpg,
        // so a list sorted by name would fail.
        index.SelectKey(index.KeyNamed("b.jpg"));
        index.AddToSelection(index.KeyNamed("a.jpg"));

        std::unique_ptr<QMimeData> fromSheet(sheet.MakeDragOutData());
        ASSERT_NE(fromSheet, nullptr);
        const QString folder = QString::fromStdString(dir.path()) + "/";
        EXPECT_EQ(DraggedPaths(fromSheet.get()),
                  (QStringList{folder + "b.jpg", folder + "b.wav", folder + "a.jpg"}));
        EXPECT_TRUE(QzDragOutData::IsOwnDrag(fromSheet.get(), kIdsFolderDragMarker));

        std::unique_ptr<QMimeData> fromTable(table.MakeDragOutData());
        ASSERT_NE(fromTable, nullptr);
        EXPECT_EQ(DraggedPaths(fromTable.get()), (QStringList{folder + "b.jpg", folder + "a.jpg"}));
        EXPECT_TRUE(QzDragOutData::IsOwnDrag(fromTable.get(), kIdsFolderDragMarker));
    }
    TmmTerminate();
}

}  // namespace
