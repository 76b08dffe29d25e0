// Why a file that looks like a picture cannot be opened, and the document a
// catalog lists for it.
#include "imagefiles/docfiles/QzXUnreadableDocFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "imagefiles/movie/QzXQuickTimeDocFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/docfiles/UnreadableFiles.h"

namespace {

// The list of kinds that the tests ask, made anew for each test. A kind is registered with its
// creating function, its mask bit and one extension, so only JPEG, TIFF and QuickTime readers get
// a chance at a file.
struct Kinds {
    QzXFileManagerList list;
    Kinds() {
        list.RegisterKind(&QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile, QzDoc::kKindJpeg,
                          QzString(""), ".jpg");
        list.RegisterKind(&QzXTiffImageDocFile::CreateQzXTiffImageDocFile, QzDoc::kKindTiff,
                          QzString(""), ".tif");
        list.RegisterKind(&QzXQuickTimeDocFile::CreateQzXQuickTimeDocFile, QzDoc::kKindQuickTime,
                          QzString(""), ".mov");
    }
};

}  // namespace

TEST(UnreadableDocFile, EachFileIsRefusedForItsOwnReason) {
    Kinds kinds;
    ImageFileTest::TempDir dir;
    for (const UnreadableTest::UnreadableFile& f : UnreadableTest::UnreadableFiles()) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.Path(f.name);
        ImageFileTest::WriteFile(path, f.bytes);
        const QzXDiskFile file(path.c_str());
        // Every kind is asked first, because a reason for refusal makes sense only for a file that
        // none of them opens. A document that did come back would be owned here.
        std::unique_ptr<QzXDocumentFile> opened(
            kinds.list.OpenDocumentFile(&file, QzDoc::kMaskAll, 1, 1));
        EXPECT_EQ(opened, nullptr) << "no kind reads it";
        // The extension is known although the contents are refused. This is what tells a broken
        // picture from a file that was never meant to be one.
        EXPECT_TRUE(kinds.list.HasKindForExtension(&file, QzDoc::kMaskAll));
        std::string words;
        EXPECT_EQ(QzXUnreadableDocFile::FindReason(kinds.list, file, &words), f.reason);
        // An empty f.words is found at position 0 of any string, so rows without expected words
        // pass whatever the reader says.
        EXPECT_NE(words.find(f.words), std::string::npos) << words;

        // Create works out the reason by itself and does not need the FindReason call above. The
        // caller owns the document it returns.
        std::unique_ptr<QzXUnreadableDocFile> listed(
            QzXUnreadableDocFile::Create(kinds.list, file));
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->GetReason(), f.reason);
        EXPECT_EQ(listed->GetKind(), QzDoc::kKindUnreadable);
        // Neither a picture nor a movie to the masks that pick them.
        EXPECT_EQ(listed->GetKind() & (QzDoc::kMaskPictures | QzDoc::kMaskMovies), 0u);
        // The listed document is a placeholder: it has a name and a reason, but opening it fails
        // and it has no thumbnail to offer.
        EXPECT_NE(listed->Open(nullptr), 0);
        EXPECT_EQ(listed->ReadThumbnail(), QzDoc::kNoThumbnail);
        QzString name;
        listed->GetFileName(&name);
        EXPECT_EQ(std::string(name.GetText()), path);
        std::unique_ptr<QzXDocumentFile> copy(listed->Clone());
        ASSERT_NE(copy, nullptr);
        // The cast relies on Clone giving back the same class, with the reason carried over.
        EXPECT_EQ(static_cast<QzXUnreadableDocFile*>(copy.get())->GetReason(), f.reason);
    }
}

TEST(UnreadableDocFile, FilesOfOtherExtensionsAndUnreadableOnesAreToldApart) {
    Kinds kinds;
    ImageFileTest::TempDir dir;
    const std::string notes = dir.Path("notes.txt");
    ImageFileTest::WriteFile(notes, "not a picture");
    const QzXDiskFile text(notes.c_str());
    EXPECT_FALSE(kinds.list.HasKindForExtension(&text, QzDoc::kMaskAll));
    const std::string upper = dir.Path("SHOT.JPG");
    ImageFileTest::WriteFile(upper, "");
    const QzXDiskFile shot(upper.c_str());
    // The kind is registered as ".jpg", so the comparison ignores case. The file is empty, and the
    // answer is still yes, since it goes by the name and not by the bytes.
    EXPECT_TRUE(kinds.list.HasKindForExtension(&shot, QzDoc::kMaskPictures));
    // The mask narrows the choice of kinds: JPEG owns this extension but is not a movie.
    EXPECT_FALSE(kinds.list.HasKindForExtension(&shot, QzDoc::kMaskMovies));

    // This file is never written. A missing file counts as one that cannot be read, not as an
    // empty one.
    const QzXDiskFile gone(dir.Path("gone.jpg").c_str());
    std::string words;
    EXPECT_EQ(QzXUnreadableDocFile::FindReason(kinds.list, gone, &words),
              QzXUnreadableDocFile::Reason::kCannotRead);
    if (::geteuid() != 0) {  // root reads every file
        const std::string locked = dir.Path("locked.jpg");
        // The bytes are the start of a JPEG, so that the reason can come only from the permissions
        // taken away below, not from an empty or foreign file.
        ImageFileTest::WriteFile(locked, "\xFF\xD8\xFF");
        ::chmod(locked.c_str(), 0);
        const QzXDiskFile file(locked.c_str());
        EXPECT_EQ(QzXUnreadableDocFile::FindReason(kinds.list, file, &words),
                  QzXUnreadableDocFile::Reason::kCannotRead);
    }
}

// A catalog lists what looks like a picture or a movie: by its extension, or
// by bytes a kind knows and refuses. Notes, sound clips, empty files of other
// extensions and a companion thumbnail that reads are no pictures to list.
TEST(UnreadableDocFile, OnlyWhatLooksLikeAPictureIsListed) {
    Kinds kinds;
    ImageFileTest::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        bool listed;
    };
    // "scan.dat" has no registered extension and is listed for its TIFF bytes, whereas "empty.jpg"
    // has no bytes and is listed for its name. "shot.thm" is a JPEG that can be read, so there is
    // nothing to report about it. The length of 10 for "photo.jpeg" is needed because the bytes
    // contain a NUL, at which a plain literal would end.
    const Case cases[] = {
        {"photo.jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), true},
        {"scan.dat", UnreadableTest::RefusedTiff(8, 1, 1, 5), true},
        {"empty.jpg", "", true},
        {"notes.txt", "seen in May", false},
        {"empty.txt", "", false},
        {"clip.wav", "RIFF\x04\x00\x00\x00WAVE", false},
        {"shot.thm", ImageFileTest::EncodeJpeg(ImageFileTest::JpegSpec{}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(c.name);
        ImageFileTest::WriteFile(path, c.bytes);
        std::unique_ptr<QzXUnreadableDocFile> listed(
            QzXUnreadableDocFile::Create(kinds.list, QzXDiskFile(path.c_str())));
        // Null is the answer for a file that should not be listed, and no error for the caller to
        // handle.
        EXPECT_EQ(listed != nullptr, c.listed);
    }
}
