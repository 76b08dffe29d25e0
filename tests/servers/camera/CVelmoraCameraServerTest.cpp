#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/image/QzXMemoryImage.h"
#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/os/QzTempFolder.h"
#include "resources/QzStringIds.h"
#include "tests/camera/CameraTestSupport.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"

// The camera server through a broker of its own, on the camera object of
// the simulated camera: folders A (5 pictures) and B (3 pictures).
class CameraServerTest : public CameraOnSim
{
protected:
    void SetUp() override {
        StartCamera();
        auto& cam = sim_->Camera();
        cam.AddPictures(cam.AddFolder(cam.Root(), "A"), 5, 3000, 300);
        cam.AddPictures(cam.AddFolder(cam.Root(), "B"), 3, 5000, 300);
        ConnectAs(qzcam::kClassFolders);
        type.LoadResourceString(kIdsCameraServerType);
        ASSERT_EQ(broker.ServerCount(), 1);
        broker.SetPhotoDevice(camera_.get(), &type);
        m_oldBoxes = QzSetMessageBoxHandler([this](const QzMessageBoxRequest& request) {
            boxes.push_back(request.text.toStdString());
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        QzSetMessageBoxHandler(m_oldBoxes);
        broker.SetPhotoDevice(nullptr, &type);
        CameraOnSim::TearDown();
    }

    camsim::Folder& Folder(const char* name) {
        for (auto& f : sim_->Camera().Root().folders)
            if (f.name == name) return f;
        throw std::runtime_error("no folder");
    }
    std::vector<std::string> NamesIn(const char* folder) {
        std::vector<std::string> names;
        for (const auto& p : Folder(folder).pictures) names.push_back(p.fileName);
        return names;
    }
    int Open(const char* folder) {
        QzString location(folder);
        return broker.CreateSpecificCatalogOnLocation(&location, &type, 0);
    }
    std::vector<int32_t> Keys(int catalog) {
        const int32_t* keys = broker.ImageKeys(catalog);
        return keys ? std::vector<int32_t>(keys, keys + broker.NumberOfImages(catalog))
                    : std::vector<int32_t>();
    }
    std::string Name(int32_t key) {
        QzString name;
        broker.ImageFileName(key, &name);
        return name.GetText();
    }
    // Picture-information records the camera was asked for.
    size_t InfoReads() const { return Commands(0x04, 47); }

    QzXCatalogServer broker{{"VelmoraCameraServer.so"}};
    QzString type;
    std::vector<std::string> boxes;

private:
    QzMessageBoxHandler m_oldBoxes;
};

TEST_F(CameraServerTest, CatalogOfAFolderGivesNamesCountAndProperties) {
    const int catalog = Open("A");
    ASSERT_GT(catalog, 0);
    const std::vector<int32_t> keys = Keys(catalog);
    ASSERT_EQ(keys.size(), 5u);
    std::vector<std::string> names;
    for (int32_t key : keys) names.push_back(Name(key));
    EXPECT_EQ(names, NamesIn("A"));

    Forget();
    Folder("A").pictures[2].quality = 17;  // the camera's "high" quality
    const camsim::Picture& third = Folder("A").pictures[2];
    // Each picture's record is read once, whatever is asked of it.
    for (int round = 0; round < 2; ++round) {
        for (int32_t key : keys) {
            int size = 0;
            uint8_t locked = 9;
            int32_t time = 0;
            EXPECT_EQ(broker.ImageFileSize(key, &size), 0);
            EXPECT_EQ(broker.ImageIsProtected(key, &locked), 0);
            EXPECT_EQ(broker.ImageCreationTime(key, &time), 0);
            EXPECT_EQ(locked, 0);
        }
    }
    EXPECT_EQ(InfoReads(), keys.size());
    // The size is the picture file's, as the camera's record gives it.
    int size = 0;
    int32_t time = 0;
    broker.ImageFileSize(keys[2], &size);
    broker.ImageCreationTime(keys[2], &time);
    EXPECT_EQ(size, 3000);
    EXPECT_EQ(static_cast<uint32_t>(time), third.time);

    const struct {
        int property;
        const char* format;
        int result;
        std::string text;
    } rows[] = {
        {0, "", 0, "Exif JPEG"},  // a camera with folders writes Exif
        {3, "%d KB", 0, "3 KB"},  // 3000 bytes in whole KB, rounded up
        {10, "", 0, third.fileName},
        {16, "", 0, "High"},
        {20, "", 0, ".JPG"},
        {1, "", kQzCSNothingKnown, ""},
        {11, "%d", kQzCSNothingKnown, ""},
    };
    for (const auto& row : rows) {
        QzString out, format(row.format);
        EXPECT_EQ(broker.ImageProperty(keys[2], row.property, &out, &format), row.result)
            << row.property;
        EXPECT_EQ(out.GetText(), row.text) << row.property;
    }
    // The picture's time, read as universal time.
    QzString when, none;
    EXPECT_EQ(broker.ImageProperty(keys[2], 5, &when, &none), 0);
    const time_t t = third.time;
    struct tm utc;
    ::gmtime_r(&t, &utc);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y:%m:%d %H:%M:%S", &utc);
    EXPECT_STREQ(when.GetText(), expected);
    QzString where;
    EXPECT_EQ(broker.CatalogIdentificationString(catalog, &where), 0);
    EXPECT_STREQ(where.GetText(), "A");
}

TEST_F(CameraServerTest, EraseTakesExactlyTheChosenPicturesOfItsOwnFolder) {
    const int a = Open("A");
    ASSERT_GT(a, 0);
    const std::vector<int32_t> keysA = Keys(a);
    const std::vector<std::string> namesA = NamesIn("A"), namesB = NamesIn("B");
    // Other code walks the camera's folders and leaves another one current;
    // a catalog of B is busy with its thumbnails meanwhile.
    std::vector<std::string> tree;
    ASSERT_EQ(camera_->ListFolders(tree), 0);
    const int b = Open("B");
    ASSERT_GT(b, 0);
    ASSERT_EQ(broker.GenerateThumbnails(b, 1), 0);

    int32_t chosen[] = {keysA[1], keysA[3]};
    EXPECT_EQ(broker.ImageDeleteMultiple(chosen, 2), 0);
    EXPECT_EQ(NamesIn("A"), (std::vector<std::string>{namesA[0], namesA[2], namesA[4]}));
    EXPECT_EQ(NamesIn("B"), namesB);
    // The keys that stay keep their values; their documents take the
    // camera's new numbering.
    EXPECT_EQ(Keys(a), (std::vector<int32_t>{keysA[0], keysA[2], keysA[4]}));
    EXPECT_EQ(broker.ImageKeyToImageIndex(keysA[4]), 2);
    EXPECT_EQ(Name(keysA[4]), namesA[4]);
}

TEST_F(CameraServerTest, FirstFailedEraseEndsTheRunAndIsReported) {
    const int a = Open("A");
    const std::vector<int32_t> keys = Keys(a);
    for (int32_t key : keys) Name(key);  // the names are known
    const std::vector<std::string> before = NamesIn("A");
    // The first chosen picture is no longer the one the catalog knows.
    Folder("A").pictures[1].fileName = "OTHER.JPG";
    int32_t chosen[] = {keys[1], keys[3]};
    EXPECT_NE(broker.ImageDeleteMultiple(chosen, 2), 0);
    std::vector<std::string> after = before;
    after[1] = "OTHER.JPG";
    EXPECT_EQ(NamesIn("A"), after);
    EXPECT_EQ(Keys(a), keys);
}

TEST_F(CameraServerTest, ProtectionRoundTripsAndKeepsAPictureFromErasing) {
    const int a = Open("A");
    const std::vector<int32_t> keys = Keys(a);
    ASSERT_EQ(broker.ImageProtect(keys[0], 1), 0);
    EXPECT_EQ(Folder("A").pictures[0].protection, 1u);
    uint8_t locked = 0;
    EXPECT_EQ(broker.ImageIsProtected(keys[0], &locked), 0);
    EXPECT_EQ(locked, 1);
    const std::vector<std::string> before = NamesIn("A");
    EXPECT_EQ(broker.ImageDelete(keys[0]), kQzCSNoCamera);
    EXPECT_EQ(NamesIn("A"), before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(before[0]), std::string::npos);

    ASSERT_EQ(broker.ImageProtect(keys[0], 0), 0);
    EXPECT_EQ(Folder("A").pictures[0].protection, 0u);
    EXPECT_EQ(broker.ImageDelete(keys[0]), 0);
    EXPECT_EQ(NamesIn("A").size(), before.size() - 1);
}

TEST_F(CameraServerTest, NoCameraNoCatalog) {
    broker.SetPhotoDevice(nullptr, &type);
    EXPECT_EQ(Open("A"), kQzCSNoCatalog);
    broker.SetPhotoDevice(camera_.get(), &type);
    const int a = Open("A");
    ASSERT_GT(a, 0);
    EXPECT_NE(broker.IsConnectionToDataLost(&type), 0);
    broker.ConnectionToDataLost(&type);
    EXPECT_EQ(broker.IsConnectionToDataLost(&type), 0);
}

TEST_F(CameraServerTest, ACameraLetGoOfIsNoLongerReadByThumbnailThreads) {
    auto& cam = sim_->Camera();
    camsim::Folder& folder = cam.AddFolder(cam.Root(), "C");
    cam.AddPictures(folder, 60, 3000, 300);
    const std::string jpeg = ImageFileTest::EncodeJpeg(ImageFileTest::JpegSpec{});
    for (auto& picture : folder.pictures) picture.thumbnail.assign(jpeg.begin(), jpeg.end());
    const int c = Open("C");
    ASSERT_GT(c, 0);
    const std::vector<int32_t> keys = Keys(c);
    ASSERT_EQ(keys.size(), 60u);
    ASSERT_EQ(broker.GenerateThumbnails(c, 1), 0);
    // The thread is under way once the first thumbnail is there.
    while (!broker.ThumbnailImage(keys[0], 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The program lets go of its camera before it frees it, with the
    // catalog still open and its thread busy with the pictures.
    broker.SetPhotoDevice(nullptr, &type);
    camera_.reset();
    // The catalog outlives the camera and is closed after it.
    broker.DoneWithCatalog(c);
}

TEST_F(CameraServerTest, LostConnectionPausesAndAnswersWithoutErasing) {
    const int a = Open("A");
    const std::vector<int32_t> keys = Keys(a);
    ASSERT_EQ(broker.GenerateThumbnails(a, 1), 0);
    const std::vector<std::string> before = NamesIn("A");
    // The camera stops answering in the middle of the work.
    sim_->Inject(camsim::Fault::Silence(camsim::kFrameAny).ToCamera().Times(camsim::kForever));
    int size = 0;
    EXPECT_NE(broker.ImageFileSize(keys[0], &size), 0);
    EXPECT_FALSE(camera_->IsConnected());
    EXPECT_EQ(broker.IsConnectionToDataLost(&type), 0);  // lost, in the callers' sense
    QzString out, format("%d KB");
    EXPECT_EQ(broker.ImageProperty(keys[1], 3, &out, &format), kQzCSNothingKnown);
    EXPECT_EQ(broker.ImageDelete(keys[1]), kQzCSNoCamera);
    QzString name;
    EXPECT_EQ(broker.ImageFileName(keys[2], &name), kQzCSNoCamera);
    // Pausing answers the lost flag and touches no catalog.
    EXPECT_EQ(broker.CatalogSleep(a), 1);
    sim_->ClearFaults();
    EXPECT_EQ(NamesIn("A"), before);
}

TEST_F(CameraServerTest, SoundClipsGetPrivateFilesOfTheirOwnThatEndWithTheirDocuments) {
    auto& cam = sim_->Camera();
    camsim::Folder& s = cam.AddFolder(cam.Root(), "S");
    for (uint32_t n = 0; n < 2; ++n) {
        camsim::Picture p = camsim::MakePicture(900 + n, 2000, 200);
        p.sound = camsim::MakePcmSound(camsim::Bytes(400, static_cast<uint8_t>(60 + n)));
        cam.AddPicture(s, p);
    }
    // A camera of the class that records sound.
    camera_ = std::make_unique<QzXVelmoraCamera>(host_);
    ConnectAs(qzcam::kClassSound);
    broker.SetPhotoDevice(camera_.get(), &type);
    const int catalog = Open("S");
    ASSERT_GT(catalog, 0);
    const std::vector<int32_t> keys = Keys(catalog);
    ASSERT_EQ(keys.size(), 2u);
    std::vector<std::string> paths;
    for (int32_t key : keys) {
        QzXDocumentFile* document = broker.ImageDocFile(key);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->HasSound());
        QzString path;
        document->GetSoundFileName(&path);
        paths.push_back(path.GetText());
    }
    ASSERT_NE(paths[0], paths[1]);
    for (const std::string& path : paths) {
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
        EXPECT_EQ(std::filesystem::path(path).parent_path().string(), QzTempFolder::Path());
        EXPECT_EQ(std::filesystem::path(path).extension().string(), ".wav");
    }
    // A clone keeps a copy of its own, which outlives the catalog.
    std::unique_ptr<QzXDocumentFile> clone(broker.ImageDocFile(keys[0])->Clone());
    QzString clonePath;
    clone->GetSoundFileName(&clonePath);
    ASSERT_STRNE(clonePath.GetText(), paths[0].c_str());
    broker.DoneWithCatalog(catalog);
    for (const std::string& path : paths) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(clonePath.GetText()));
    clone.reset();
    EXPECT_FALSE(std::filesystem::exists(clonePath.GetText()));
}

TEST_F(CameraServerTest, ProtectionThatCannotBeReadRefusesTheErase) {
    const int a = Open("A");
    const std::vector<int32_t> keys = Keys(a);
    const std::vector<std::string> before = NamesIn("A");
    // Every picture-information record the camera sends is lost on the way.
    sim_->Inject(camsim::Fault::Drop(camsim::kFrameBlock)
                     .OnSubcommand(0x04)
                     .OnRegister(47)
                     .Times(camsim::kForever));
    EXPECT_EQ(broker.ImageDelete(keys[0]), kQzCSNoCamera);
    sim_->ClearFaults();
    EXPECT_EQ(NamesIn("A"), before);
}

TEST_F(CameraServerTest, CameraDocumentDownloadsOnceReadsAndIsReadAgainOnlyAfterItsHeader) {
    auto& cam = sim_->Camera();
    camsim::Folder& j = cam.AddFolder(cam.Root(), "J");
    camsim::Picture p = camsim::MakePicture(700, 100, 10);
    ImageFileTest::JpegSpec big, small;
    big.width = 64;
    big.height = 48;
    small.width = 16;
    small.height = 12;
    const std::string picture = ImageFileTest::EncodeJpeg(big),
                      thumbnail = ImageFileTest::EncodeJpeg(small);
    p.data.assign(picture.begin(), picture.end());
    p.thumbnail.assign(thumbnail.begin(), thumbnail.end());
    cam.AddPicture(j, p);
    const int catalog = Open("J");
    ASSERT_GT(catalog, 0);
    const int32_t key = Keys(catalog).at(0);
    auto* document = dynamic_cast<QzXImageDocFile*>(broker.ImageDocFile(key));
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->Open(nullptr), 0);
    EXPECT_EQ(document->GetWidth(), 64);
    EXPECT_EQ(document->GetHeight(), 48);
    EXPECT_EQ(document->GetKind(), QzDoc::kKindJpeg);
    EXPECT_EQ(document->GetFileSize(), picture.size());

    // A clone of the read header holds its own download.
    std::unique_ptr<QzXImageDocFile> clone(static_cast<QzXImageDocFile*>(document->Clone()));
    QzXMemoryImage target, again;
    ASSERT_EQ(target.Create(kQzPixRGB, 64, 48, nullptr), kQzOk);
    ASSERT_EQ(again.Create(kQzPixRGB, 64, 48, nullptr), kQzOk);
    EXPECT_EQ(document->ReadImage(&target, nullptr), 0);
    EXPECT_EQ(clone->ReadImage(&again, nullptr), 0);
    // The picture read, its bytes are gone: a second read needs the header again.
    EXPECT_EQ(document->ReadImage(&target, nullptr), 7);
    EXPECT_EQ(document->GetErrorDetail(), 3);
    ASSERT_EQ(document->Open(nullptr), 0);
    EXPECT_EQ(document->ReadImage(&target, nullptr), 0);
    EXPECT_EQ(document->WriteImage(&target, nullptr), 7);
    EXPECT_EQ(document->GetErrorDetail(), 5);

    QzXImage* thumb = broker.ThumbnailImage(key, 1);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->GetWidth(), 16);
    EXPECT_EQ(thumb->GetHeight(), 12);
}

// Both servers in one process: each keeps its own connection-lost flag and
// its own kinds, though both are built from the same shared catalog code.
TEST_F(CameraServerTest, EachServerModuleKeepsItsOwnState) {
    QzXCatalogServer both({"VelmoraDiskServer.so", "VelmoraCameraServer.so"});
    ASSERT_EQ(both.ServerCount(), 2);
    QzString folders;
    folders.LoadResourceString(kIdsFolderServerType);
    both.SetPhotoDevice(camera_.get(), &type);
    both.ConnectionToDataLost(&type);
    EXPECT_EQ(both.IsConnectionToDataLost(&type), 0);
    EXPECT_NE(both.IsConnectionToDataLost(&folders), 0);
    both.SetPhotoDevice(nullptr, &type);
}
