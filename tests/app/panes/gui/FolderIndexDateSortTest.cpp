// Sort by Date in the program's folder index: pictures go by the date they
// were taken, and those without one by their file's date, newest first.
#include <gtest/gtest.h>

#include <QStringList>

#include "app/panes/QzXVelmoraDocumentFrameWindow.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "platform/broker/QzXCatalogServer.h"
#include "tests/app/ProgramWindowsTestSupport.h"

namespace {

using namespace program_test;

// The names of the index in the order it shows them.
QStringList ShownNames(VelmoraDiskContactSheetDocument* index) {
    QStringList names;
    for (int position = 0; position < index->GetCount(); ++position) {
        QzString name;
        QzCS_ImageFileName(index->GetKeyAt(position), &name);
        names << QString::fromUtf8(name.GetText());
    }
    return names;
}

using FolderIndexDateSort = ProgramTest;

}  // namespace

TEST_F(FolderIndexDateSort, PicturesGoByTheirShotDateThenTheirFilesDateNewestFirst) {
    TestTempDir dir;
    struct Picture {
        const char* name;
        QColor colour;
        const char* shot;  // the Exif date, or none
        QDateTime file;    // the file's own date
    };
    const QDateTime now = QDateTime::currentDateTime();
    const Picture pictures[] = {
        {"alps.jpg", QColor(40, 110, 180), "2003:01:05 10:00:00", now},
        {"beach.jpg", QColor(220, 170, 60), "2001:07:20 08:30:00", now},
        // No shot date: the file's date places it between the two above.
        {"city.jpg", QColor(120, 120, 130), nullptr, QDateTime(QDate(2002, 3, 3), QTime(12, 0))},
        {"dunes.jpg", QColor(200, 120, 60), "2004:12:24 18:00:00", now},
        {"elm.jpg", QColor(60, 150, 70), nullptr, QDateTime(QDate(2000, 1, 1), QTime(9, 0))},
        // Taken a minute after beach.jpg on the same day.
        {"fjord.jpg", QColor(30, 60, 120), "2001:07:20 08:31:00", now},
    };
    for (const Picture& p : pictures) {
        const std::string path = dir.Path(p.name);
        ASSERT_TRUE(
            WriteBytes(path, CameraJpeg(320, 240, p.colour, QString::fromLatin1(p.name), p.shot)));
        ASSERT_TRUE(SetFileTime(path, p.file));
    }

    VelmoraDiskContactSheetDocument* index = StartIn(dir.path(), 6);
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(ChooseMenuCommand(Frame(), QzIndexCmd::kSortDate));
    EXPECT_EQ(index->GetSortMode(), VelmoraDiskContactSheetDocument::kSortDate);
    EXPECT_EQ(ShownNames(index), QStringList({"dunes.jpg", "alps.jpg", "city.jpg", "fjord.jpg",
                                              "beach.jpg", "elm.jpg"}));

    // The order holds when the folder is read again.
    ASSERT_TRUE(ChooseMenuCommand(Frame(), qzvelmora::kCmdRefresh));
    ASSERT_TRUE(WaitFor([&] { return index->GetCount() == 6; }));
    EXPECT_EQ(ShownNames(index), QStringList({"dunes.jpg", "alps.jpg", "city.jpg", "fjord.jpg",
                                              "beach.jpg", "elm.jpg"}));
}
