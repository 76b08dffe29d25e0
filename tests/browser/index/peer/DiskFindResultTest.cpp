// The folder index shows what the find dialog found as a catalog of its
// own, titled as a find result, over the real folder server.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

#include "browser/find/QzXFindImageDlg.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

// Plays the user of the find dialog: OnFindPictures reaches RunDialog, which fills in the search
// and accepts it, and the document then shows what was found.
class FindingDocument : public VelmoraDiskContactSheetDocument
{
public:
    IndexTest::RecordingView sheet;
    IndexTest::RecordingView table;
    // The dialog is given this list by address, so it is kept as a member that outlives every
    // dialog the document runs.
    QzXFileManagerList kinds;
    // Where the search starts. It must be set before OnFindPictures, as the test opens no folder
    // in the index beforehand.
    QString folder;

    FindingDocument() {
        sheet.shown = true;
        SetViews(&sheet, &table);
        kinds.RegisterKind(&QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile, QzDoc::kKindJpeg,
                           QzString("JPEG"), ".jpg");
    }

protected:
    // Kinds, criteria and folder all have to be in place before accept(), since the result is read
    // straight after it. Any other dialog is rejected.
    int RunDialog(QDialog* dialog) override {
        auto* find = dynamic_cast<QzXFindImageDlg*>(dialog);
        if (!find) return QDialog::Rejected;
        find->SetFileKinds(&kinds);
        QzXFindImageDlg::Criteria criteria;
        criteria.byComment = true;
        criteria.comment = QStringLiteral("Kyoto");
        // Needed for sub/c.jpg, which lies one level below the folder searched.
        criteria.subFolders = true;
        find->SetCriteria(criteria);
        find->SetFolderText(folder);
        find->accept();
        return find->result();
    }
};

TEST(DiskFindResult, FoundPicturesBecomeTheIndexUnderTheFindTitle) {
    rename_test::EnsureApplication();
    // Skipping returns from the test at once, so this stands before the settings are replaced and
    // nothing needs putting back.
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "exiftool writes the comments searched";
    TestConfigHome config;
    QzXContactSheetDocument::SetSettings(
        {[](const char*, int fallback) { return fallback; }, [](const char*, int) {}});
    TestTempDir dir;
    std::filesystem::create_directories(dir.Path("sub"));
    for (const char* name : {"a.jpg", "b.jpg", "sub/c.jpg"})
        ImageFileTest::WriteFile(dir.Path(name), DiskServerTest::RedJpeg(32, 24));
    // b.jpg gets no comment, so a search that ignored the criteria would show up as a third name.
    for (const char* name : {"a.jpg", "sub/c.jpg"}) {
        QProcess tool;
        // With -overwrite_original exiftool leaves no backup copy beside the picture. The comment
        // holds more than the word searched, so a match on part of it has to be enough.
        tool.start(QStringLiteral("exiftool"),
                   {"-q", "-overwrite_original", "-UserComment=Kyoto, May",
                    QString::fromStdString(dir.Path(name))});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0);
    }
    FindingDocument index;
    index.folder = QString::fromStdString(dir.path());
    index.OnFindPictures();
    std::vector<std::string> names;
    for (int position = 0; position < index.GetCount(); ++position) {
        QzString name;
        QzCS_ImageFileName(index.GetKeyAt(position), &name);
        names.push_back(name.GetText());
    }
    std::sort(names.begin(), names.end());
    // The names come without their folder, so the picture found in sub is listed as plain c.jpg.
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_EQ(index.GetTitle(), QStringLiteral("Found Pictures"));
    EXPECT_TRUE(index.ShowsFindResult());
    // The title has to reach the view as well as the document.
    EXPECT_EQ(index.sheet.title, "Found Pictures");
    QzXContactSheetDocument::SetSettings({});
}

}  // namespace
