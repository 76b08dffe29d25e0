// The Properties command of the folder index on pictures of several cameras:
// the general page's "Taken" date and the details page's exposure and focal
// length, as the property sheet shows them.
#include <gtest/gtest.h>

#include <QLabel>
#include <string>

#include "app/properties/QzVelPropertyPages.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "tests/app/panes/FolderIndexAppTestSupport.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

std::string Be16(uint16_t v) { return std::string{char(v >> 8), char(v)}; }
std::string Be32(uint32_t v) { return Be16(uint16_t(v >> 16)) + Be16(uint16_t(v)); }

// Another maker's maker note, in its own TIFF structure: ISO 200 and
// quality "FINE".
std::string OtherMakersNote() {
    std::string ifd = Be16(2);
    ifd += Be16(0x0002) + Be16(3) + Be32(2) + Be16(0) + Be16(200);
    ifd += Be16(0x0004) + Be16(2) + Be32(4) + "FINE";
    ifd += Be32(0);
    return std::string("Nikon\0\x02\x10\0\0", 10) + "MM" + Be16(42) + Be32(8) + ifd;
}

// A JPEG with the Exif values given as exiftool arguments.
bool WriteExifJpeg(const TestTempDir& dir, const std::string& name, const std::string& tags) {
    const std::string path = dir.Path(name);
    MediaTest::WriteWhole(path, DiskServerTest::RedJpeg(64, 48));
    bool ok = false;
    MediaTest::RunTool("exiftool -q -overwrite_original " + tags + " " + path, &ok);
    return ok;
}

struct Shown {
    QString taken, exposure, focalLength;
};

Shown PropertiesOf(VelmoraDiskContactSheetDocument* index, const QString& name) {
    Shown shown;
    EXPECT_TRUE(folder_index_test::SelectOnly(index, name));
    QzVelPropertySheet::SetRunner([&](QzVelPropertySheet& sheet) {
        auto text = [](QzVelPropertyPage* page, int id) {
            page->Make();
            auto* label = qobject_cast<QLabel*>(page->Control(id));
            return label ? label->text() : QStringLiteral("(none)");
        };
        shown.taken = text(sheet.GetPage(0), QzVelGeneralPage::kIdShotDate);
        shown.exposure = text(sheet.GetPage(1), QzVelDetailPage::kIdExposure);
        shown.focalLength = text(sheet.GetPage(1), QzVelDetailPage::kIdFocalLength);
        return int(QDialog::Rejected);
    });
    index->OnCommand(QzIndexCmd::kProperties);
    QzVelPropertySheet::SetRunner({});
    return shown;
}

class FolderIndexProperties : public folder_index_test::FolderIndexApp
{
};

TEST_F(FolderIndexProperties, TakenExposureAndFocalLengthOfPicturesFromSeveralCameras) {
    TestTempDir dir;
    const std::string note = dir.Path("note.bin");
    MediaTest::WriteWhole(note, OtherMakersNote());
    const std::string shot = "-Make=NIKON -Model=D70 -ExposureTime=1/125 -FNumber=5.6 ";
    ASSERT_TRUE(WriteExifJpeg(dir, "nikon.jpg",
                              shot +
                                  "-DateTimeOriginal='2004:06:12 10:20:30' -FocalLength=50 "
                                  "'-MakerNotes<=" +
                                  note + "'"));
    ASSERT_TRUE(WriteExifJpeg(dir, "late.jpg",
                              shot + "-DateTimeOriginal='2099:08:12 19:59:29' -FocalLength=7.5"));
    ASSERT_TRUE(WriteExifJpeg(dir, "none.jpg", "-Make=NIKON"));
    MediaTest::WriteWhole(
        dir.Path("velmo.jpg"),
        DiskServerTest::RedJpeg(64, 48, 0, 0, {{0xE1, DiskServerTest::ExifSegment()}}));
    ::remove(note.c_str());

    VelmoraDiskContactSheetDocument* index = ShowFolder(dir.path());
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->GetCount(), 4);
    const struct {
        const char* name;
        Shown shown;
    } pictures[] = {
        {"nikon.jpg", {"12 Jun 2004 10:20:30", "1/125 sec.", "50.0 mm"}},
        // A date the program cannot write in the locale's form stands as
        // the file holds it, as in the index's table.
        {"late.jpg", {"2099:08:12 19:59:29", "1/125 sec.", "7.5 mm"}},
        {"none.jpg", {"", "", ""}},
        // The maker's own camera: exposure from its Exif block.
        {"velmo.jpg", {"", "1/60 sec.", ""}},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const Shown shown = PropertiesOf(index, picture.name);
        EXPECT_EQ(shown.taken.toStdString(), picture.shown.taken.toStdString());
        EXPECT_EQ(shown.exposure.toStdString(), picture.shown.exposure.toStdString());
        EXPECT_EQ(shown.focalLength.toStdString(), picture.shown.focalLength.toStdString());
    }
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
