// The camera object's operations on the simulator: downloads into memory
// files, cancels, uploads against the camera's free memory, erase with its
// name check, settings by register, and the folder walk.

#include <cstring>

#include "core/base/QzAllocator.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "tests/camera/CameraTestSupport.h"

namespace {

// Runs the camera object against the simulated camera and compares what it answers with what the
// simulator's model holds. A test starts the simulator, fills the model with folders and pictures,
// connects as a chosen model class and then makes its calls. StartCamera also builds a new camera
// object, so the tests that loop over cases call it for each case and carry no connection or state
// from one to the next. Where a call must stay off the line, Forget comes just before it and the
// transcript is expected to be empty afterwards.
class CameraOperationsTest : public CameraOnSim
{
protected:
    // Rewinds first, so the result does not depend on where the download left the file's position.
    // The caller keeps the file and still has to delete it.
    static camsim::Bytes Contents(QzXMemoryFile* file) {
        camsim::Bytes bytes(static_cast<size_t>(file->GetSize()));
        file->Rewind();
        file->Read(bytes.data(), bytes.size());
        return bytes;
    }
    // Root folders X (holding Y) and Z, pictures in each as given.
    void AddFolderTree(int inX, int inY, int inZ) {
        camsim::CameraModel& cam = sim_->Camera();
        // X gets its pictures and Y before Z joins the root, so this reference is no longer used
        // once the root's folder list grows. The order also puts X at index 0 and Z at index 1,
        // which the erase test relies on.
        camsim::Folder& x = cam.AddFolder(cam.Root(), "X");
        cam.AddPictures(x, inX, 3000, 300);
        cam.AddPictures(cam.AddFolder(x, "Y"), inY, 3000, 300);
        cam.AddPictures(cam.AddFolder(cam.Root(), "Z"), inZ, 3000, 300);
    }
};

TEST_F(CameraOperationsTest, DownloadsHandOutTheCamerasBytesNumberedFromZero) {
    StartCamera();
    camsim::CameraModel& cam = sim_->Camera();
    cam.AddPictures(cam.Root(), 2, 7000, 900);
    // Only the second picture has a sound, so the HasSound answers below must differ by picture
    // number.
    cam.Root().pictures[1].sound = camsim::MakePcmSound(camsim::Bytes(3000, 0x80));
    ConnectAs(13);

    QzXMemoryFile* file = nullptr;
    ASSERT_EQ(camera_->GetPicture(file, 0, nullptr), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Contents(file), cam.Root().pictures[0].data);
    delete file;

    // Reset so that the null check after the next call cannot pass on the pointer just deleted.
    file = nullptr;
    ASSERT_EQ(camera_->GetThumbnail(file, 1), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Contents(file), cam.Root().pictures[1].thumbnail);
    delete file;

    EXPECT_EQ(camera_->HasSound(0), 0);
    EXPECT_EQ(camera_->HasSound(1), 1);
    QzXMemoryFile* picture = nullptr;
    QzXMemoryFile* sound = nullptr;
    ASSERT_EQ(camera_->GetPictureWithSound(picture, sound, 1, nullptr), 0);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(Contents(picture), cam.Root().pictures[1].data);
    EXPECT_EQ(Contents(sound), cam.Root().pictures[1].sound->bytes);
    delete picture;
    delete sound;
}

TEST_F(CameraOperationsTest, HasSoundBelowClassThirteenAsksNothing) {
    StartCamera();
    sim_->Camera().AddPictures(sim_->Camera().Root(), 1, 2000, 200);
    // The picture does have a sound, so an answer of 0 below can only come from the class.
    sim_->Camera().Root().pictures[0].sound = camsim::MakePcmSound(camsim::Bytes(100, 0x80));
    ConnectAs(12);
    Forget();
    EXPECT_EQ(camera_->HasSound(0), 0);
    EXPECT_EQ(sim_->Log().Entries().size(), 0u);
}

TEST_F(CameraOperationsTest, CancelledDownloadAnswersNineteenAndHandsOutNothingOnEveryClass) {
    for (int modelClass = qzcam::kClassFirst; modelClass <= qzcam::kClassLast; ++modelClass) {
        SCOPED_TRACE(modelClass);
        StartCamera();
        sim_->Camera().AddPictures(sim_->Camera().Root(), 1, 50000, 500);
        ConnectAs(modelClass);
        // Reports a cancel from the first position of 30 or more and never takes it back, which is
        // why the second download below gets no progress object.
        CancelAtProgress progress(30);
        QzXMemoryFile* file = nullptr;
        EXPECT_EQ(camera_->GetPicture(file, 0, &progress), qzcam::kLibCancelled);
        EXPECT_EQ(file, nullptr);
        // Every class is usable afterwards; 5 and 8 after a reconnect of their own.
        EXPECT_EQ(camera_->IsConnected(), 1);
        ASSERT_EQ(camera_->GetPicture(file, 0, nullptr), 0);
        EXPECT_EQ(Contents(file), sim_->Camera().Root().pictures[0].data);
        delete file;
    }
}

TEST_F(CameraOperationsTest, UploadNeedsHalfAsMuchAgainFreeInTheCamera) {
    struct Case {
        uint64_t free;
        int expected;
    };
    // 1000 bytes need 1000 + 1000 / 2 = 1500 free.
    for (const Case c : {Case{1499, qzcam::kNoRoomForUpload}, Case{1500, 0}}) {
        SCOPED_TRACE(c.free);
        StartCamera();
        ConnectAs(3);
        camsim::CameraModel& cam = sim_->Camera();
        // Set after the connect and from the memory in use at that moment, so exactly c.free bytes
        // are left: 1499 is one short of the need, 1500 just meets it.
        cam.settings.capacity = cam.UsedMemory() + c.free;
        const camsim::Bytes data = camsim::MakeJpegLikeBytes(1000, 7);
        void* block = QzAllocate(data.size());
        std::memcpy(block, data.data(), data.size());
        QzXMemoryFile file(block, data.size());
        EXPECT_EQ(camera_->UploadPicture(file, nullptr), c.expected);
        sim_->Advance(camsim::Ms(1000));  // the camera stores it when its action ends
        if (c.expected == 0) {
            ASSERT_EQ(cam.Root().pictures.size(), 1u);
            EXPECT_EQ(cam.Root().pictures[0].data, data);
        } else {
            EXPECT_TRUE(camera_->LastAnswer().own);
            // The refusal has to come before the upload, not as the camera's reaction to one.
            EXPECT_TRUE(cam.Uploads().empty());
        }
    }
}

TEST_F(CameraOperationsTest, PowerDownTimesGoToTheRegistersTheyAreNamedBy) {
    StartCamera();
    ConnectAs(3);
    // Two different values, so swapped registers show. The simulator's stored values are checked
    // as well as the read-back, because a swap in both setter and getter would cancel out in a
    // round trip.
    ASSERT_EQ(camera_->SetPowerDownTimes({/*register23=*/120, /*register24=*/900}), 0);
    EXPECT_EQ(sim_->Camera().StoredValue(23), 120u);
    EXPECT_EQ(sim_->Camera().StoredValue(24), 900u);
    QzCameraPowerDown read;
    ASSERT_EQ(camera_->GetPowerDownTimes(read), 0);
    EXPECT_EQ(read.register23, 120);
    EXPECT_EQ(read.register24, 900);
}

TEST_F(CameraOperationsTest, LcdSettingsNeedClassTwo) {
    for (int modelClass : {0, 2}) {
        SCOPED_TRACE(modelClass);
        StartCamera();
        ConnectAs(modelClass);
        const int expected = modelClass >= 2 ? 0 : qzcam::kNotForThisModel;
        EXPECT_EQ(camera_->SetLcdDateFormat(3), expected);
        // Starts at a value the test never sets, so the 3 expected below must have been written by
        // the getter.
        int format = -1;
        EXPECT_EQ(camera_->GetLcdDateFormat(format), expected);
        if (expected == 0) {
            EXPECT_EQ(format, 3);
        }
        EXPECT_EQ(camera_->SetLcdPowerDown(300), expected);
        // A refused setting must not cost the connection either.
        EXPECT_EQ(camera_->IsConnected(), 1);
    }
}

TEST_F(CameraOperationsTest, SelectFolderSelectsEveryLevelOneCharacterNamesIncluded) {
    struct Case {
        const char* path;
        std::vector<std::string> selects;  // after the root
    };
    // Extra separators at the start or end add no level: two leading ones and a trailing one
    // around X still select X alone.
    const Case cases[] = {
        {"X\\Y", {"X", "Y"}}, {"\\\\X\\", {"X"}}, {"\\X\\Y\\", {"X", "Y"}},
        {"Z", {"Z"}},         {"\\", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        StartCamera();
        AddFolderTree(0, 0, 0);
        ConnectAs(9);
        Forget();
        ASSERT_EQ(camera_->SelectFolder(c.path), 0);
        // The camera stands in the folder the path names: every level was selected.
        const std::string expected = c.selects.empty() ? "\\" : c.selects.back();
        // Comparing the last name is enough, since Y exists only below X and cannot be reached
        // without it.
        EXPECT_EQ(sim_->Camera().CurrentFolder().name, expected);
    }
}

TEST_F(CameraOperationsTest, ListFoldersWalksDepthFirstInTheCamerasOrder) {
    StartCamera();
    AddFolderTree(1, 1, 1);
    ConnectAs(9);
    std::vector<std::string> list;
    ASSERT_EQ(camera_->ListFolders(list), 0);
    EXPECT_EQ(list, (std::vector<std::string>{"X", "X\\Y", "Z"}));
    // Below a given folder only.
    std::vector<std::string> below{"X"};
    // The vector is both input and output: its one entry names the starting folder and stays at
    // the front of the result, while Z, outside X, is left out.
    ASSERT_EQ(camera_->ListFolders(below), 0);
    EXPECT_EQ(below, (std::vector<std::string>{"X", "X\\Y"}));
}

TEST_F(CameraOperationsTest, CountPicturesCountsOnlyFoldersWithoutSubFolders) {
    StartCamera();
    AddFolderTree(2, 3, 4);
    // The four counts differ so that a wrongly included folder shows in the sum: adding X would
    // give 9, adding the root 12.
    sim_->Camera().AddPictures(sim_->Camera().Root(), 5, 1000, 100);
    ConnectAs(9);
    int count = -1;
    ASSERT_EQ(camera_->CountPictures(count), 0);
    // X holds Y, so only Y's 3 count; Z's 4; the root has sub-folders.
    EXPECT_EQ(count, 3 + 4);
    // The count still holds 7 here, so 4 also shows that it is replaced and not added to.
    ASSERT_EQ(camera_->CountPicturesInFolder("\\Z\\", count), 0);
    EXPECT_EQ(count, 4);
}

TEST_F(CameraOperationsTest, FileNameFailureMarksNamesUnsupportedUntilTheNextConnect) {
    StartCamera();
    sim_->Camera().AddPictures(sim_->Camera().Root(), 1, 1000, 100);
    ConnectAs(3);
    std::string name;
    ASSERT_EQ(camera_->GetPictureFileName(0, name), 0);
    EXPECT_EQ(name, sim_->Camera().Root().pictures[0].fileName);
    EXPECT_NE(camera_->GetPictureFileName(5, name), 0);  // there is no sixth picture
    Forget();
    // Picture 0 gave its name before the failure, so this refusal comes from the remembered state
    // and not from the picture.
    EXPECT_EQ(camera_->GetPictureFileName(0, name), qzcam::kNamesUnsupported);
    EXPECT_EQ(sim_->Log().Entries().size(), 0u);
    ASSERT_EQ(camera_->Connect(), 0);
    EXPECT_EQ(camera_->GetPictureFileName(0, name), 0);
}

TEST_F(CameraOperationsTest, EraseInAFolderChecksTheNameFirst) {
    StartCamera();
    AddFolderTree(2, 0, 2);
    ConnectAs(9);
    camsim::CameraModel& cam = sim_->Camera();
    // Copies, because after the erase the second picture moves up to index 0.
    const std::string first = cam.Root().folders[0].pictures[0].fileName;
    const std::string second = cam.Root().folders[0].pictures[1].fileName;
    // Somebody else moved the camera to Z meanwhile.
    ASSERT_EQ(camera_->SelectFolder("Z"), 0);
    // Index 0 holds the first picture but the second's name is given, so nothing may be erased.
    EXPECT_EQ(camera_->ErasePictureIn("X", 0, second.c_str()), qzcam::kPictureChanged);
    EXPECT_EQ(cam.Root().folders[0].pictures.size(), 2u);
    // Moves the camera away again, so the successful erase also has to find its own way back to X.
    ASSERT_EQ(camera_->SelectFolder("Z"), 0);
    ASSERT_EQ(camera_->ErasePictureIn("X", 0, first.c_str()), 0);
    sim_->Advance(camsim::Ms(1000));  // the erase ends
    ASSERT_EQ(cam.Root().folders[0].pictures.size(), 1u);
    EXPECT_EQ(cam.Root().folders[0].pictures[0].fileName, second);
    EXPECT_EQ(cam.Root().folders[2 - 1].pictures.size(), 2u);  // Z untouched
}

}  // namespace
