#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "core/base/QzList.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "tests/imagefiles/docfiles/UnreadableFiles.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

using DiskServerTest::DiskServer;
using DiskServerTest::MessageBoxScope;
using DiskServerTest::PictureFolder;
using DiskServerTest::TopPictures;
using DiskServerTest::TrashScope;

namespace {

// The colour of a thumbnail's middle pixel.
std::vector<int> MiddleColour(QzXImage* image) {
    uint8_t rgb[3] = {};
    const int16_t x = static_cast<int16_t>(image->GetWidth() / 2),
                  y = static_cast<int16_t>(image->GetHeight() / 2);
    image->GetPixels(rgb, 3, QzRect(x, y, x + 1, y + 1), kQzChanThree, 1);
    return {rgb[0], rgb[1], rgb[2]};
}

bool NearColour(const std::vector<int>& got, const uint8_t want[3]) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > 12) return false;
    return true;
}

// Waits until every still picture of the catalog has a thumbnail, however
// long the thread takes; the test movie has no picture to give.
bool AllThumbnailsMade(DiskServer& server, int catalog,
                       const std::vector<std::string>& without = {}) {
    for (;;) {
        bool all = true;
        for (int32_t key : server.Keys(catalog)) {
            const std::string name = server.Name(key);
            all = all && (name == "g.mov" ||
                          std::find(without.begin(), without.end(), name) != without.end() ||
                          server.broker.ThumbnailImage(key, 0));
        }
        if (all) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

TEST(VelmoraDiskServer, CatalogOfAFolderHoldsItsPicturesAndMoviesInOrder) {
    PictureFolder folder;
    DiskServer server;
    ASSERT_EQ(server.broker.ServerCount(), 1) << server.broker.LoadErrors().front();
    const int catalog = server.Open(folder.dir.path());
    ASSERT_GT(catalog, 0);
    std::vector<std::string> names;
    for (int32_t key : server.Keys(catalog)) names.push_back(server.Name(key));
    // The text file, the companion thumbnail, the dotted file and the
    // sub-folder are no pictures of the catalog.
    EXPECT_EQ(names, TopPictures());
    const std::vector<int32_t> keys = server.Keys(catalog);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i], static_cast<int32_t>(catalog << 16 | i)) << i;
    QzString where;
    EXPECT_EQ(server.broker.CatalogIdentificationString(catalog, &where), 0);
    EXPECT_EQ(where.GetText(), folder.dir.path());

    const int withSub = server.Open(folder.dir.path(), 1);
    ASSERT_GT(withSub, catalog);
    EXPECT_EQ(server.broker.NumberOfImages(withSub), static_cast<int>(TopPictures().size()) + 1);
    EXPECT_EQ(server.Name(server.Keys(withSub).back()), "j.jpg");
}

TEST(VelmoraDiskServer, UnreadableFolderGivesNoCatalog) {
    DiskServer server;
    EXPECT_EQ(server.Open("/nonexistent/vp-no-such-folder"), kQzCSNoCatalog);
    TestTempDir empty;
    const int catalog = server.Open(empty.path());
    ASSERT_GT(catalog, 0);
    ASSERT_NE(server.broker.ImageKeys(catalog), nullptr);
    EXPECT_EQ(server.broker.NumberOfImages(catalog), 0);
}

TEST(VelmoraDiskServer, CatalogOfAListTakesOnlyItsPictures) {
    PictureFolder folder;
    DiskServer server;
    QzString a(folder.Path("d-exif.jpg").c_str()), text(folder.Path("h.txt").c_str()),
        movie(folder.Path("g.mov").c_str());
    QzList paths;
    paths.Add(&a);
    paths.Add(&text);
    paths.Add(&movie);
    const int catalog = server.broker.CreateSpecificCatalogFromList(&paths, &server.type);
    ASSERT_GT(catalog, 0);
    std::vector<std::string> names;
    for (int32_t key : server.Keys(catalog)) names.push_back(server.Name(key));
    EXPECT_EQ(names, (std::vector<std::string>{"d-exif.jpg", "g.mov"}));
    QzString where;
    EXPECT_EQ(server.broker.CatalogIdentificationString(catalog, &where), kQzCSFailed);
}

// Each row: picture, property index, format, expected answer and text. The
// texts are the string table's, the numbers worked out from the fixtures.
TEST(VelmoraDiskServer, PropertyTable) {
    PictureFolder folder;
    DiskServer server;
    const int catalog = server.Open(folder.dir.path());
    ASSERT_GT(catalog, 0);
    std::map<std::string, int32_t> key;
    for (int32_t k : server.Keys(catalog)) key[server.Name(k)] = k;
    auto kilobytes = [&](const char* name) {
        return std::to_string((std::filesystem::file_size(folder.Path(name)) + 1023) / 1024) +
               " KB";
    };
    const struct {
        const char* file;
        int property;
        const char* format;
        int result;
        std::string text;
    } rows[] = {
        {"a-thumb160.jpg", 0, "", 0, "JPEG"},
        {"d-exif.jpg", 0, "", 0, "Exif JPEG"},
        {"e.tif", 0, "", 0, "TIFF"},
        {"f.bmp", 0, "", 0, "Bitmap"},
        {"g.mov", 0, "", 0, "QuickTime Movie"},
        {"a-thumb160.jpg", 1, "", 0, "Full Colour"},
        {"e.tif", 1, "", 0, "Greyscale"},
        {"g.mov", 1, "", kQzCSFailed, ""},
        {"a-thumb160.jpg", 2, "%d x %d", 0, "640 x 480"},
        {"e.tif", 2, "%dx%d", 0, "200x100"},
        {"a-thumb160.jpg", 2, "%s", kQzCSFailed, ""},  // a format we cannot fill
        {"a-thumb160.jpg", 3, "%d KB", 0, kilobytes("a-thumb160.jpg")},
        {"g.mov", 3, "%d KB", 0, kilobytes("g.mov")},
        {"d-exif.jpg", 6, "", 0, "Flash Macro Panorama[2]"},
        {"a-thumb160.jpg", 6, "", kQzCSFailed, ""},
        {"d-exif.jpg", 8, "", 0, "Velmo"},
        {"d-exif.jpg", 21, "", 0, "VX-1"},
        {"a-thumb160.jpg", 21, "", kQzCSFailed, ""},
        {"d-exif.jpg", 9, "", 0, ""},  // 25 leading blanks: no comment
        {"d-exif.jpg", 10, "", 0, "d-exif.jpg"},
        {"d-exif.jpg", 11, "#%d", 0, "#2"},
        {"d-exif.jpg", 12, "#%d", kQzCSFailed, ""},
        {"d-exif.jpg", 13, "", 0, folder.dir.path()},
        {"d-exif.jpg", 14, "", 0, "Flash"},
        {"d-exif.jpg", 15, "", 0, "Macro"},
        {"d-exif.jpg", 16, "", 0, "Fine"},
        {"d-exif.jpg", 17, "", kQzCSFailed, ""},
        {"g.mov", 19, "", 0, folder.Path("g.mov")},
        {"g.mov", 21, "", kQzCSFailed, ""},
        {"d-exif.jpg", 0x16829A, "", 0, "1/60"},
        {"d-exif.jpg", 0x16829D, "", kQzCSFailed, ""},
        {"d-exif.jpg", 12345, "", kQzCSFailed, ""},
    };
    for (const auto& row : rows) {
        QzString out("stale"), format(row.format);
        EXPECT_EQ(server.broker.ImageProperty(key.at(row.file), row.property, &out, &format),
                  row.result)
            << row.file << " " << row.property;
        EXPECT_EQ(out.GetText(), row.text) << row.file << " " << row.property;
    }
    int position = 0, direction = 0, number = 0;
    EXPECT_EQ(server.broker.ImagePanoramaInfo(key.at("d-exif.jpg"), &position, &direction), 0);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(server.broker.ImageSequenceInfo(key.at("d-exif.jpg"), &number), kQzCSFailed);
    EXPECT_EQ(server.broker.ImagePanoramaInfo(key.at("g.mov"), &position, &direction), kQzCSFailed);
    uint8_t flash = 9, macro = 9;
    uint16_t quality = 9;
    EXPECT_EQ(server.broker.ImageModeInfo(key.at("d-exif.jpg"), &flash, &macro, &quality), 0);
    EXPECT_EQ(flash, 1);
    EXPECT_EQ(macro, 1);
    EXPECT_EQ(quality, 1);
    int size = 0;
    EXPECT_EQ(server.broker.ImageFileSize(key.at("f.bmp"), &size), 0);
    EXPECT_EQ(size, static_cast<int>(std::filesystem::file_size(folder.Path("f.bmp"))));
}

TEST(VelmoraDiskServer, ThumbnailsOfFullSizeAreTakenFromTheFileOthersMadeFromThePicture) {
    PictureFolder folder;
    DiskServer server;
    const int catalog = server.Open(folder.dir.path());
    ASSERT_GT(catalog, 0);
    ASSERT_EQ(server.broker.GenerateThumbnails(catalog, 1), 0);
    ASSERT_TRUE(AllThumbnailsMade(server, catalog));
    std::map<std::string, QzXImage*> thumb;
    for (int32_t k : server.Keys(catalog))
        thumb[server.Name(k)] = server.broker.ThumbnailImage(k, 0);
    // The file's own 160 x 120 thumbnail is blue; the picture is red.
    QzXImage* own = thumb.at("a-thumb160.jpg");
    EXPECT_EQ(own->GetWidth(), 160);
    EXPECT_EQ(own->GetHeight(), 120);
    EXPECT_TRUE(NearColour(MiddleColour(own), DiskServerTest::kThumbBlue));
    // Its 80 x 60 thumbnail is too small: one is made from the red picture.
    for (const char* name : {"b-thumb80.jpg", "c.two.JPEG"}) {
        QzXImage* made = thumb.at(name);
        EXPECT_EQ(made->GetWidth(), 160) << name;
        EXPECT_EQ(made->GetHeight(), 120) << name;
        EXPECT_TRUE(NearColour(MiddleColour(made), DiskServerTest::kPictureRed)) << name;
    }
    // Pictures smaller than the box keep their size.
    EXPECT_EQ(thumb.at("f.bmp")->GetWidth(), 30);
    EXPECT_EQ(thumb.at("e.tif")->GetWidth(), 160);
    EXPECT_EQ(thumb.at("e.tif")->GetHeight(), 80);
}

TEST(VelmoraDiskServer, ThumbnailsMadeAtOnceInTheCallersThread) {
    PictureFolder folder;
    DiskServer server;
    const int catalog = server.Open(folder.dir.path());
    ASSERT_EQ(server.broker.GenerateThumbnails(catalog, 0), 0);
    for (int32_t k : server.Keys(catalog))
        EXPECT_EQ(server.broker.ThumbnailImage(k, 0) != nullptr, server.Name(k) != "g.mov")
            << server.Name(k);
    EXPECT_EQ(server.broker.GenerateThumbnails(catalog + 100, 0), kQzCSFailed);
}

TEST(VelmoraDiskServer, DeleteMovesPictureAndSoundToTheTrash) {
    TrashScope trash;
    PictureFolder folder;
    DiskServer server;
    MessageBoxScope boxes(QMessageBox::No);
    const int catalog = server.Open(folder.dir.path());
    const int32_t first = server.Keys(catalog)[0];
    ASSERT_EQ(server.Name(first), "a-thumb160.jpg");
    ASSERT_EQ(server.broker.ImageDelete(first), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("a-thumb160.jpg")));
    EXPECT_TRUE(trash.Holds("a-thumb160.jpg"));
    EXPECT_TRUE(trash.Holds("a-thumb160.WAV"));
    EXPECT_EQ(server.broker.NumberOfImages(catalog), static_cast<int>(TopPictures().size()) - 1);
    EXPECT_EQ(server.broker.ImageDocFile(first), nullptr);
    EXPECT_TRUE(boxes.texts.empty());

    // Several at once; the keys after them keep their values.
    std::vector<int32_t> keys = server.Keys(catalog);
    int32_t two[] = {keys[0], keys[2]};
    EXPECT_EQ(server.broker.ImageDeleteMultiple(two, 2), 0);
    EXPECT_TRUE(trash.Holds("b-thumb80.jpg"));
    EXPECT_TRUE(trash.Holds("d-exif.jpg"));
    EXPECT_EQ(server.Keys(catalog), (std::vector<int32_t>{keys[1], keys[3], keys[4], keys[5]}));
}

TEST(VelmoraDiskServer, ReadOnlyPictureIsDeletedOnlyOnYesAndKeepsItsBitsOtherwise) {
    TrashScope trash;
    PictureFolder folder;
    DiskServer server;
    const int catalog = server.Open(folder.dir.path());
    const int32_t key = server.Keys(catalog)[1];
    const std::string path = folder.Path(server.Name(key));
    ASSERT_EQ(server.broker.ImageProtect(key, 1), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    uint8_t protectedFlag = 0;
    EXPECT_EQ(server.broker.ImageIsProtected(key, &protectedFlag), 0);
    EXPECT_EQ(protectedFlag, 1);
    {
        MessageBoxScope no(QMessageBox::No);
        EXPECT_EQ(server.broker.ImageDelete(key), kQzCSFailed);
        ASSERT_EQ(no.texts.size(), 1u);
        EXPECT_NE(no.texts[0].find("b-thumb80.jpg is read-only"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(path));
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0222, 0u);
        EXPECT_NE(server.broker.ImageDocFile(key), nullptr);
    }
    MessageBoxScope yes(QMessageBox::Yes);
    EXPECT_EQ(server.broker.ImageDelete(key), 0);
    EXPECT_TRUE(trash.Holds("b-thumb80.jpg"));
}

TEST(VelmoraDiskServer, KeyFromBeforeARefreshDeletesNothing) {
    TrashScope trash;
    PictureFolder folder;
    DiskServer server;
    MessageBoxScope boxes(QMessageBox::Yes);
    const int catalog = server.Open(folder.dir.path());
    const std::vector<int32_t> before = server.Keys(catalog);
    ASSERT_EQ(server.broker.RefreshCatalog(catalog), 0);
    const std::vector<int32_t> after = server.Keys(catalog);
    ASSERT_EQ(after.size(), before.size());
    for (int32_t old : before) {
        EXPECT_EQ(server.broker.ImageDocFile(old), nullptr);
        EXPECT_EQ(server.broker.ImageDelete(old), kQzCSFailed);
    }
    for (const std::string& name : TopPictures())
        EXPECT_TRUE(std::filesystem::exists(folder.Path(name))) << name;
    EXPECT_EQ(server.broker.NumberOfImages(catalog), static_cast<int>(before.size()));
}

TEST(VelmoraDiskServer, ServerTypeAndItsKinds) {
    DiskServer server;
    ASSERT_EQ(server.broker.ServerCount(), 1);
    EXPECT_STREQ(server.broker.ServerType(0).GetText(), "Folders");
    // Connection answers in the callers' sense: the folders are always there.
    EXPECT_NE(server.broker.IsConnectionToDataLost(&server.type), 0);
    server.broker.ConnectionToDataLost(&server.type);
    EXPECT_EQ(server.broker.IsConnectionToDataLost(&server.type), 0);
}

namespace {

// Reads every pixel of image: under the address sanitizer a freed one is
// caught here. Answers the middle pixel's colour.
std::vector<int> ReadAll(QzXImage* image) {
    std::vector<uint8_t> rgb(static_cast<size_t>(image->GetWidth()) * image->GetHeight() * 3);
    EXPECT_EQ(
        image->GetPixels(rgb.data(), static_cast<size_t>(image->GetWidth()) * 3,
                         QzRect(0, 0, image->GetWidth(), image->GetHeight()), kQzChanThree, 1),
        0);
    return MiddleColour(image);
}

}  // namespace

// A window keeps the thumbnail it was handed and draws it again without
// asking: it stays valid while the catalog lives, whatever the thread does
// with the picture afterwards. Each picture's small thumbnail of its own is
// made at once, as a window asks for it; then the thread runs, and a
// picture is rewritten.
TEST(VelmoraDiskServer, ThumbnailsHandedOutStayValidUntilTheCatalogEnds) {
    struct Case {
        const char* name;
        std::string bytes;
        int widthAfter;  // of the thumbnail the catalog then answers
    };
    const std::string small = DiskServerTest::RedJpeg(640, 480, 80, 60);
    const Case cases[] = {
        // The thread cannot decode the picture: the small one stays.
        {"a-broken.jpg", DiskServerTest::WithoutPictureTables(small), 80},
        // The thread makes a larger one from the picture in its place.
        {"b-replaced.jpg", small, 160},
    };
    TestTempDir dir;
    for (const Case& c : cases) ImageFileTest::WriteFile(dir.Path(c.name), c.bytes);
    DiskServer server;
    const int catalog = server.Open(dir.path());
    ASSERT_GT(catalog, 0);
    const std::vector<int32_t> keys = server.Keys(catalog);
    ASSERT_EQ(keys.size(), 2u);
    std::vector<QzXImage*> handed;
    for (int32_t key : keys) {
        handed.push_back(server.broker.ThumbnailImage(key, 1));
        ASSERT_NE(handed.back(), nullptr) << server.Name(key);
        EXPECT_EQ(handed.back()->GetWidth(), 80) << server.Name(key);
    }
    ASSERT_EQ(server.broker.GenerateThumbnails(catalog, 1), 0);
    // The thread takes the pictures in catalog order: the last one's new
    // thumbnail says it has been through both.
    // (No limit on how long the thread may take: a busy machine is slow.)
    for (;;) {
        QzXImage* now = server.broker.ThumbnailImage(keys[1], 0);
        if (now && now->GetWidth() == 160) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server.broker.CatalogSleep(catalog);  // waits until the thread has ended
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(NearColour(ReadAll(handed[i]), DiskServerTest::kThumbBlue));
        QzXImage* now = server.broker.ThumbnailImage(keys[i], 0);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->GetWidth(), cases[i].widthAfter);
        ReadAll(now);
    }
    server.broker.CatalogWakeUp(catalog);

    // A picture rewritten in place gets a fresh document; the thumbnail a
    // window holds from before still reads.
    QzXImage* before = server.broker.ThumbnailImage(keys[1], 0);
    QzString path(dir.Path(cases[1].name).c_str());
    ASSERT_EQ(server.broker.ImageChanged(keys[1], &path), 0);
    EXPECT_TRUE(NearColour(ReadAll(before), DiskServerTest::kPictureRed));
    EXPECT_TRUE(NearColour(ReadAll(handed[1]), DiskServerTest::kThumbBlue));
    server.broker.DoneWithCatalog(catalog);
}

// A file with a picture's extension that no kind reads is listed all the
// same, as what it is: the user sees it, counts it, can delete and rename it.
// Other files (notes, companion thumbnails) stay out.
TEST(VelmoraDiskServer, FilesThatLookLikePicturesButCannotBeReadAreListedAsSuch) {
    TrashScope trash;
    PictureFolder folder;
    std::vector<std::string> bad;
    for (const UnreadableTest::UnreadableFile& f : UnreadableTest::UnreadableFiles()) {
        ImageFileTest::WriteFile(folder.Path(f.name), f.bytes);
        bad.push_back(f.name);
    }
    // Named otherwise, but a JPEG by its first bytes.
    ImageFileTest::WriteFile(folder.Path("cut.jpeg"),
                             std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
    bad.push_back("cut.jpeg");
    DiskServer server;
    const int catalog = server.Open(folder.dir.path());
    ASSERT_GT(catalog, 0);
    std::map<std::string, int32_t> key;
    for (int32_t k : server.Keys(catalog)) key[server.Name(k)] = k;
    EXPECT_EQ(server.broker.NumberOfImages(catalog),
              static_cast<int>(TopPictures().size() + bad.size()));
    for (const char* never : {"h.txt", "i.thm"}) EXPECT_EQ(key.count(never), 0u) << never;
    QzString type;
    QzString format("");
    for (const std::string& name : bad) {
        SCOPED_TRACE(name);
        ASSERT_EQ(key.count(name), 1u);
        QzXDocumentFile* document = server.broker.ImageDocFile(key[name]);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->GetKind(), QzDoc::kKindUnreadable);
        EXPECT_EQ(server.broker.ImageProperty(key[name], 0, &type, &format), 0);
        EXPECT_STREQ(type.GetText(), "Unreadable file");
        EXPECT_EQ(server.broker.ThumbnailImage(key[name], 1), nullptr);
    }
    // The thread passes over them and makes the others' thumbnails.
    ASSERT_EQ(server.broker.GenerateThumbnails(catalog, 1), 0);
    ASSERT_TRUE(AllThumbnailsMade(server, catalog, bad));

    MessageBoxScope yes(QMessageBox::Yes);
    EXPECT_EQ(server.broker.ImageDelete(key["notes.jpg"]), 0);
    EXPECT_TRUE(trash.Holds("notes.jpg"));
    EXPECT_EQ(server.broker.NumberOfImages(catalog),
              static_cast<int>(TopPictures().size() + bad.size()) - 1);
    QzString renamed(folder.Path("lzw-old.tif").c_str());
    ASSERT_EQ(std::rename(folder.Path("lzw.tif").c_str(), renamed.GetText()), 0);
    EXPECT_EQ(server.broker.ImageChanged(key["lzw.tif"], &renamed), 0);
    EXPECT_EQ(server.Name(key["lzw.tif"]), "lzw-old.tif");
}
