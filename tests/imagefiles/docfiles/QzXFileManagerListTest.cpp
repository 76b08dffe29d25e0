// The registry of document-file kinds: finding the kind of a file by its
// extension and then by header, exact kinds for writing, kind lists.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJFIFTemplateImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"

using namespace ImageFileTest;

namespace {

// Kinds that stand in for formats built elsewhere: each knows its header by
// a few leading bytes and counts how often it was asked to open a file.
struct FakeKind {
    // The bytes may hold zeros, as "II*\0" does, so the length stands beside them and the
    // comparison goes by memory, not by string.
    const char* magic;
    size_t magicLength;
    int opens;
};
// MakeFake's first argument is a place in this table, so the entries must keep their order: moving
// the movie from place 2 would give its kind another header. Entry 0 serves both TIFF and Exif
// TIFF, so its count adds up the opens of the two. The movie's bytes are split into two literals
// because "\x14f" would be read as one longer escape.
FakeKind g_fakes[] = {
    {"II*\0", 4, 0},  // TIFF, little-endian
    {"BM", 2, 0},     // BMP
    {"\0\0\0\x14"
     "ftypqt",
     10, 0},                     // movie
    {"\xFF\xD8\xFF\xE1", 4, 0},  // Exif JPEG: APP1 first
};
// The JPEG kind runs the real reader and has no entry in g_fakes, so its opens are counted apart.
int g_jpegOpens = 0;

// Holds a place in g_fakes and not a copy of the entry, so that separate documents and their
// clones add to the same counter.
class FakeDocFile : public QzXImageDocFile
{
public:
    explicit FakeDocFile(int index) : m_index(index) {}
    QzXDocumentFile* Clone() const override { return new FakeDocFile(*this); }
    // The attempt is counted before anything can fail, so a file that cannot be opened counts too.
    // The buffer starts as zeros: a file shorter than the header is compared with zeros, not with
    // leftover bytes. Its 16 bytes cover the longest header in the table, which has 10.
    int ReadHeader(QzProgress*) override {
        ++g_fakes[m_index].opens;
        char head[16] = {};
        if (!GetFile() || !GetFile()->Open(QzFile::kModeRead)) return SetError(QzDoc::kCannotOpen);
        GetFile()->Read(head, sizeof head);
        // Closed before the comparison, so that a mismatch returns without leaving the file open.
        GetFile()->Close(0);
        const FakeKind& k = g_fakes[m_index];
        if (std::memcmp(head, k.magic, k.magicLength) != 0) return SetError(QzDoc::kBadData);
        SetHeader(1, 1, QzDoc::kModeRgb, 72, 72);
        return SetError(0);
    }
    int ReadImage(QzXImage*, QzProgress*) override { return SetError(QzDoc::kFailed); }
    int WriteImage(QzXImage*, QzProgress*) override { return SetError(QzDoc::kFailed); }

private:
    int m_index;
};

// The registry takes factories without arguments, so the place in g_fakes and the kind are fixed
// as template arguments. Two kinds can share one header this way, as the two uses of MakeFake<0,
// ...> do; SetKind is then what tells their documents apart.
template <int Index, uint32_t Kind>
QzXDocumentFile* MakeFake() {
    auto* doc = new FakeDocFile(Index);
    doc->SetKind(Kind);
    return doc;
}

// The JPEG kind, counting its opens.
class CountingJpeg : public QzXJPEGImageDocFile
{
public:
    QzXDocumentFile* Clone() const override { return new CountingJpeg(*this); }
    // Counts attempts to read the file, not documents made: a lookup without probe makes a JPEG
    // document and leaves the count at 0.
    int Open(QzProgress* progress) override {
        ++g_jpegOpens;
        return QzXJPEGImageDocFile::Open(progress);
    }
};

QzXDocumentFile* MakeCountingJpeg() {
    auto* doc = new CountingJpeg;
    doc->SetKind(QzDoc::kKindJpeg);
    return doc;
}

// A factory that fails to make its document.
QzXDocumentFile* MakeNothing() { return nullptr; }

// The program's registrations, in its order.
void RegisterProgramKinds(QzXFileManagerList& list) {
    // The order decides the expected results. JPEG stands before the other ".jpg" kinds, so an
    // ordinary JPEG is settled by one open. It also stands before TIFF, so the header pass tries
    // JPEG first even on TIFF contents.
    list.RegisterKind(MakeCountingJpeg, QzDoc::kKindJpeg, QzString("JPEG"), ".jpg");
    list.RegisterKind(MakeFake<0, QzDoc::kKindTiff>, QzDoc::kKindTiff, QzString("TIFF"), ".tif");
    list.RegisterKind(MakeFake<1, QzDoc::kKindBmp>, QzDoc::kKindBmp, QzString("BMP"), ".bmp");
    list.RegisterKind(MakeFake<3, QzDoc::kKindExifJpeg>, QzDoc::kKindExifJpeg,
                      QzString("Exif JPEG"), ".jpg");
    list.RegisterKind(MakeFake<0, QzDoc::kKindExifTiff>, QzDoc::kKindExifTiff,
                      QzString("Exif TIFF"), ".tif");
    list.RegisterKind(QzXJFIFTemplateImageDocFile::CreateQzXJFIFTemplateImageDocFile,
                      QzDoc::kKindJfifTemplate, QzString("Template"), ".jpg");
    list.RegisterKind(MakeFake<2, QzDoc::kKindQuickTime>, QzDoc::kKindQuickTime, QzString("Movie"),
                      ".mov");
}

// The counters are globals and outlive a case, so they go back to zero before each lookup that is
// counted.
void ResetCounts() {
    g_jpegOpens = 0;
    for (FakeKind& k : g_fakes) k.opens = 0;
}

}  // namespace

// The open counts tell the two passes apart. For "t.jpg" with TIFF contents, the extension pass
// opens JPEG once, then the header pass opens JPEG again and TIFF once: 2 and 1. Plain text
// matches nothing, so JPEG is again opened twice, and the TIFF entry counts 2, one for TIFF and
// one for Exif TIFF.
TEST(FileManagerList, FindsTheKindOfAFile) {
    const std::string jpeg = EncodeJpeg(JpegSpec{});
    // The length 8 is given because the literal holds zeros and would otherwise end after "II*".
    // The 100 zeros make the file longer than the 16 bytes a fake reads.
    const std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string(100, 0);
    struct Case {
        const char* name;
        const char* fileName;
        std::string bytes;
        // Kinds outside the mask are not tried at all: under kMaskMovies a good "a.jpg" yields no
        // document and no JPEG open.
        uint32_t mask;
        // byHeader allows the second pass, which goes by contents. With probe 0 the extension is
        // believed unread, so "t.jpg" comes back as JPEG although it holds a TIFF.
        int byHeader, probe;
        uint32_t kind;  // 0: no document
        int jpegOpens;  // times the JPEG kind read the header
        int tiffOpens;
    };
    const Case cases[] = {
        {"JPEG by its extension in any case", "a.JPG", jpeg, QzDoc::kMaskAll, 1, 1,
         QzDoc::kKindJpeg, 1, 0},
        {".jpeg only through the header pass", "a.jpeg", jpeg, QzDoc::kMaskAll, 1, 1,
         QzDoc::kKindJpeg, 1, 0},
        {".jpeg without the header pass", "a.jpeg", jpeg, QzDoc::kMaskPictures, 0, 1, 0, 0, 0},
        {"TIFF named .jpg found by its header", "t.jpg", tiff, QzDoc::kMaskAll, 1, 1,
         QzDoc::kKindTiff, 2, 1},
        {"TIFF named .jpg without the header pass", "t.jpg", tiff, QzDoc::kMaskAll, 0, 1, 0, 1, 0},
        {"unknown contents refused", "x.jpg", "just some text", QzDoc::kMaskAll, 1, 1, 0, 2, 2},
        {"companion thumbnail refused", "a.THM", jpeg, QzDoc::kMaskAll, 1, 1, 0, 0, 0},
        {"movies only", "a.jpg", jpeg, QzDoc::kMaskMovies, 1, 1, 0, 0, 0},
        {"without probe the extension decides", "t.jpg", tiff, QzDoc::kMaskAll, 1, 0,
         QzDoc::kKindJpeg, 0, 0},
    };
    // One registry serves all the cases, so a lookup must leave it fit for the next one.
    QzXFileManagerList list;
    RegisterProgramKinds(list);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCounts();
        TempDir dir;
        std::string path = dir.Path(c.fileName);
        WriteFile(path, c.bytes);
        QzXDiskFile file(path.c_str());
        std::unique_ptr<QzXDocumentFile> doc(
            list.OpenDocumentFile(&file, c.mask, c.byHeader, c.probe));
        EXPECT_EQ(doc ? doc->GetKind() : 0u, c.kind);
        EXPECT_EQ(g_jpegOpens, c.jpegOpens);
        EXPECT_EQ(g_fakes[0].opens, c.tiffOpens);
        if (doc) {
            ASSERT_NE(doc->GetFile(), nullptr);
            EXPECT_NE(doc->GetFile(), &file) << "the document holds its own copy of the file";
            EXPECT_STREQ(doc->GetFile()->GetPathName()->GetPath(), path.c_str());
        }
    }
}

// Both registrations name the same kind and extension, and the file is a good JPEG, so going on to
// the second would yield a document. Null from both lookups shows that the first match ends the
// search even when its factory fails.
TEST(FileManagerList, AFailingFactoryEndsTheSearch) {
    QzXFileManagerList list;
    list.RegisterKind(MakeNothing, QzDoc::kKindJpeg, QzString("broken"), ".jpg");
    list.RegisterKind(MakeCountingJpeg, QzDoc::kKindJpeg, QzString("JPEG"), ".jpg");
    TempDir dir;
    std::string path = dir.Path("a.jpg");
    WriteFile(path, EncodeJpeg(JpegSpec{}));
    QzXDiskFile file(path.c_str());
    EXPECT_EQ(list.OpenDocumentFile(&file, QzDoc::kMaskAll, 1, 1), nullptr);
    EXPECT_EQ(list.CreateForKind(&file, QzDoc::kKindJpeg), nullptr);
}

TEST(FileManagerList, CreatesExactKindsForWriting) {
    QzXFileManagerList list;
    RegisterProgramKinds(list);
    struct Case {
        uint32_t kind;
        bool made;
    };
    const Case cases[] = {{QzDoc::kKindJfifTemplate, true},
                          {QzDoc::kKindExifJpeg, true},
                          {QzDoc::kKindTiff, true},
                          {QzDoc::kKindPict, false},
                          {0x10000, false}};
    TempDir dir;
    // This file is never created, and TIFF is asked for under its ".jpg" name: the kind alone
    // decides, neither the contents nor the extension.
    QzXDiskFile file(dir.Path("new.jpg").c_str());
    for (const Case& c : cases) {
        std::unique_ptr<QzXDocumentFile> doc(list.CreateForKind(&file, c.kind));
        EXPECT_EQ(doc != nullptr, c.made) << std::hex << c.kind;
        if (doc) {
            EXPECT_EQ(doc->GetKind(), c.kind);
        }
    }
    // A null file is allowed and gives a document with no file attached.
    std::unique_ptr<QzXDocumentFile> bare(list.CreateForKind(nullptr, QzDoc::kKindJpeg));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetFile(), nullptr);
}

TEST(FileManagerList, ListsKindsInRegistrationOrder) {
    QzXFileManagerList list;
    RegisterProgramKinds(list);
    struct Case {
        uint32_t mask;
        std::vector<uint32_t> kinds;
    };
    const Case cases[] = {
        {QzDoc::kMaskPictures,
         {QzDoc::kKindJpeg, QzDoc::kKindTiff, QzDoc::kKindBmp, QzDoc::kKindExifJpeg,
          QzDoc::kKindExifTiff, QzDoc::kKindJfifTemplate}},
        {QzDoc::kMaskMovies, {QzDoc::kKindQuickTime}},
        {QzDoc::kMaskAll,
         {QzDoc::kKindJpeg, QzDoc::kKindTiff, QzDoc::kKindBmp, QzDoc::kKindExifJpeg,
          QzDoc::kKindExifTiff, QzDoc::kKindJfifTemplate, QzDoc::kKindQuickTime}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QzXFileKindList> kinds(list.ListKinds(c.mask));
        ASSERT_NE(kinds, nullptr);
        std::vector<uint32_t> got;
        for (int i = 0; i < kinds->GetCount(); ++i)
            got.push_back(QzXFileManagerList::KindAt(kinds.get(), i));
        EXPECT_EQ(got, c.kinds) << std::hex << c.mask;
        // The mask could leave the list empty, and then there would be no entry 0 to ask about.
        if (!got.empty()) {
            EXPECT_STREQ(QzXFileManagerList::ExtensionAt(kinds.get(), 0).GetText(),
                         c.mask == QzDoc::kMaskMovies ? ".mov" : ".jpg");
        }
        // Empties the list but leaves the list object alive, so its count can still be read as 0;
        // the unique_ptr then deletes the object itself.
        QzXFileManagerList::FreeKindList(kinds.get());
        EXPECT_EQ(kinds->GetCount(), 0);
    }
}

TEST(FileManagerList, RegistrationKeepsDescriptionsAndCutsExtensions) {
    std::unique_ptr<QzResourceModule> module(QzResourceModule::OpenProgramModule());
    ASSERT_NE(module, nullptr);
    // Must come before the registration by string id, which needs a current module to turn the id
    // into its text.
    QzResourceModule::SetCurrent(module.get());
    QzXFileManagerList list;
    EXPECT_EQ(list.RegisterKindWithStringId(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile,
                                            QzDoc::kKindJpeg, kIdsKindJpeg, ".jpg"),
              1);
    EXPECT_EQ(list.RegisterKind(MakeCountingJpeg, QzDoc::kKindJpeg, QzString("long"),
                                ".averylongextension"),
              1);
    std::unique_ptr<QzXFileKindList> kinds(list.ListKinds(QzDoc::kMaskAll));
    EXPECT_STREQ(QzXFileManagerList::DescriptionAt(kinds.get(), 0).GetText(),
                 "JPEG Images (*.jpg)");
    // Eight characters are kept, the dot included: ".averylongextension" becomes ".averylo".
    EXPECT_STREQ(QzXFileManagerList::ExtensionAt(kinds.get(), 1).GetText(), ".averylo");
    QzXFileManagerList::FreeKindList(kinds.get());
    // Cleared while the module still lives: it is deleted when the test ends, and the current
    // module would then be a dangling pointer.
    QzResourceModule::SetCurrent(nullptr);
}

// Browsing a folder finds each file's kind by reading it. A named pipe or a
// socket wearing a picture's name must be passed over at once, whichever pass
// reaches it (".tif" is only reached by the header pass), and the pictures
// beside it still found.
TEST(FileManagerList, PipesAndSocketsInAFolderAreSkippedWithoutWaiting) {
    QzXFileManagerList list;
    RegisterProgramKinds(list);
    TempDir dir;
    WriteFile(dir.Path("a.jpg"), EncodeJpeg(JpegSpec{}));
    struct Entry {
        const char* name;
        bool special;
        // Has no effect where special is false, as for "a.jpg".
        SpecialKind kind;
        uint32_t found;  // the kind made, 0: none
    };
    const Entry entries[] = {
        {"a.jpg", false, SpecialKind::Fifo, QzDoc::kKindJpeg},
        {"b.jpg", true, SpecialKind::Fifo, 0},
        {"c.tif", true, SpecialKind::Fifo, 0},
        {"d.jpg", true, SpecialKind::Socket, 0},
        {"a.wav", true, SpecialKind::Fifo, 0},  // beside a.jpg: no sound clip
    };
    std::vector<int> sockets;
    // The pipes and sockets are all made before the first lookup, so the pipe "a.wav" already lies
    // beside "a.jpg" when that picture is asked for its sound.
    for (const Entry& e : entries) {
        if (!e.special) continue;
        int fd = -1;
        ASSERT_TRUE(MakeSpecialFile(e.kind, dir.Path(e.name), &fd)) << e.name;
        if (fd >= 0) sockets.push_back(fd);
    }
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const std::string path = dir.Path(e.name);
        QzXDiskFile file(path.c_str());
        // Finding the kind of a pipe by reading it would wait for good: the
        // run would end at its time-out.
        std::unique_ptr<QzXDocumentFile> doc(list.OpenDocumentFile(&file, QzDoc::kMaskAll, 1, 1));
        EXPECT_EQ(doc ? doc->GetKind() : 0u, e.found);
        if (doc) {
            EXPECT_EQ(doc->HasSound(), 0) << "a pipe is no sound clip";
        }
    }
    // Held open until the lookups are over, so that "d.jpg" is tried while its socket still has an
    // owner.
    for (int fd : sockets) ::close(fd);
}
