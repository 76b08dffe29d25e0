// Files that once made a reader touch memory it does not own (found by
// fuzzing; the fuzz targets keep them as seeds). Each is opened and read as
// the program opens a picture from a folder: it is refused with a reason,
// and nothing else happens (the sanitizers of the test build see to that).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/pict/QzXPictImageDocFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "tests/imagefiles/PictureTestSupport.h"

namespace {

template <class Doc>
std::string RefusalOf(QzXImageDocFile* doc) {
    return static_cast<Doc*>(doc)->GetRefusalText();
}

struct FoundBadFile {
    const char* seed;  // under fuzz/seeds/
    QzXDocumentFile* (*make)();
    std::string (*refusal)(QzXImageDocFile*);
    const char* reason;  // a part of the refusal's text
};

const FoundBadFile kFoundBadFiles[] = {
    // A packed row whose two-byte count claims more than any row can take.
    {"pict_reader/pict-row-overflow.pict", QzXPictImageDocFile::CreateQzXPictImageDocFile,
     RefusalOf<QzXPictImageDocFile>, "packed row"},
    // A Compression tag of no values at all (and no image length).
    {"tiff_directory/tiff-empty-tag.tif", QzXTiffImageDocFile::CreateQzXTiffImageDocFile,
     RefusalOf<QzXTiffImageDocFile>, "image length"},
};

}  // namespace

TEST(FoundBadFiles, AreRefusedWithAReason) {
    for (const FoundBadFile& bad : kFoundBadFiles) {
        SCOPED_TRACE(bad.seed);
        const std::string path = std::string(VP_SOURCE_DIR) + "/fuzz/seeds/" + bad.seed;
        std::unique_ptr<QzXImageDocFile> doc(static_cast<QzXImageDocFile*>(bad.make()));
        ASSERT_NE(doc, nullptr);
        QzXDiskFile file(path.c_str());
        doc->AttachFile(&file);
        const PictureTest::Picture picture = PictureTest::ReadPicture(doc.get());
        EXPECT_EQ(picture.result, 7);
        EXPECT_EQ(doc->GetErrorDetail(), QzDoc::kBadData);
        const std::string refusal = bad.refusal(doc.get());
        EXPECT_NE(refusal.find(bad.reason), std::string::npos) << refusal;
    }
}
