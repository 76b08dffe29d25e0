// A comment edited on the general page is written into a copy of an Exif
// JPEG and read back by exiftool; an emptied comment is stored as four
// spaces.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "app/properties/CVelPropertiesDlgGeneral.h"
#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXExifJPEGImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"

namespace comment_peer_test {

std::unique_ptr<QzXJPEGImageDocFile> JpegOn(const std::string& path, bool exif) {
    std::unique_ptr<QzXJPEGImageDocFile> doc(static_cast<QzXJPEGImageDocFile*>(
        exif ? QzXExifJPEGImageDocFile::CreateQzXExifJPEGImageDocFile()
             : QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

// The raw UserComment field as exiftool reads it (-b: its bytes after the
// character code).
std::string ExiftoolComment(const std::string& path) {
    QProcess tool;
    tool.start("exiftool", {"-b", "-UserComment", QString::fromStdString(path)});
    if (!tool.waitForFinished(30000)) return "(exiftool hung)";
    return tool.readAllStandardOutput().toStdString();
}

}  // namespace comment_peer_test

TEST(CVelPropertiesDlgGeneralPeer, CommentWrittenIntoTheFileReadsBack) {
    if (QStandardPaths::findExecutable("exiftool").isEmpty())
        GTEST_SKIP() << "exiftool (libimage-exiftool-perl) is not installed";
    QTemporaryDir dir;
    const std::string path = dir.filePath("picture.jpg").toStdString();
    {
        auto writer = comment_peer_test::JpegOn(path, true);
        writer->SetProperty(QzProp::kUserComment, QzProp::kAscii, 4, "Lake");
        QzXMemoryImage picture;
        ASSERT_EQ(picture.Create(kQzPixRGB, 64, 48, nullptr), 0);
        ASSERT_EQ(writer->MakeThumbnail(&picture), 0);
        ASSERT_EQ(writer->WriteImage(&picture, nullptr), 0);
    }
    ASSERT_EQ(comment_peer_test::ExiftoolComment(path).substr(0, 4), "Lake");

    struct Case {
        const char* edited;
        std::string stored;  // the field's text, spaces at the end trimmed
    };
    // Text outside ASCII stays UTF-8 under the field's undefined character
    // code, which exiftool reads as it reads ASCII: the bytes come back as
    // they were written.
    const Case cases[] = {
        {"LAKE at dawn", "LAKE at dawn"},
        {"Caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac", "Caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac"},
        {"", ""}};
    std::string previous = "Lake";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edited);
        auto doc = comment_peer_test::JpegOn(path, false);
        ASSERT_EQ(doc->ReadHeader(nullptr), 0);
        CVelPropertiesDlgGeneral page(1);
        page.SetComment(previous.c_str());
        page.TakeEditedComment(c.edited, 1);
        QzString error;
        EXPECT_EQ(page.ApplyComment(doc.get(), &error), 1) << error.GetText();
        // exiftool trims the field's padding spaces.
        EXPECT_EQ(comment_peer_test::ExiftoolComment(path), c.stored);
        // What was handed to the file: the emptied comment as four spaces.
        std::vector<uint8_t> value;
        const QzXImageFileProperty* p = doc->GetProperty(QzProp::kUserComment);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->CopyValueBytes(&value));
        EXPECT_EQ(std::string(value.begin(), value.end()), c.edited[0] ? c.edited : "    ");
        previous = c.edited;
    }
}
