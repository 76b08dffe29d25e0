// Connecting the camera object: speed search with the write-back, the
// maker, battery and memory-card checks, the clock check, model classes,
// the error filter and the busy guard.

#include <functional>
#include <thread>
#include <utility>

#include "camera/QzCameraMessages.h"
#include "resources/QzStringIds.h"
#include "tests/camera/CameraTestSupport.h"

namespace {

// The tests connect a camera object to a simulated camera and check that the outcome agrees on
// three sides: the returned code, what the host was told to store or show, and the state of the
// simulator itself. A connecting test first starts the simulator, then sets registers, clock or
// host settings, and only then calls Connect, because Connect reads them all. Tables of cases
// start the camera again for each row, so a refusal or a written-back setting does not carry over
// into the next one.
class CameraConnectTest : public CameraOnSim
{
};

TEST_F(CameraConnectTest, AutomaticSpeedKeepsTheFastestThatWorksAndWritesItBack) {
    struct Case {
        int highestCameraSpeed;
        int expected;
    };
    // A camera limit of 6 still ends at 5, so the search goes no higher than index 5. At or below
    // that the camera's own limit is found, as 3 gives 3.
    for (const Case c : {Case{6, 5}, Case{5, 5}, Case{3, 3}, Case{2, 2}}) {
        SCOPED_TRACE(c.highestCameraSpeed);
        StartCamera();
        sim_->Camera().settings.maxSpeedIndex = c.highestCameraSpeed;
        // Connect overwrites this with the index it found, so each row has to ask for the search
        // anew.
        host_.baudRate = qzcam::kSpeedAutomatic;
        SetCameraClockOffBy(0);
        ASSERT_EQ(camera_->Connect(), 0);
        EXPECT_EQ(camera_->IsConnected(), 1);
        EXPECT_EQ(host_.baudRate, c.expected);
        // The host stores an index while the simulator reports the rate itself, so the table
        // lookup proves that the camera's side changed speed too.
        EXPECT_EQ(sim_->CameraBaud(), dravlink::kSpeedTable[static_cast<size_t>(c.expected)]);
        QzPortAndSpeed ps;
        camera_->GetPortAndSpeed(ps);
        EXPECT_EQ(ps.speed, c.expected);
        // The next connect takes the written-back speed as a fixed one.
        const int writes = host_.configWrites;
        // No disconnect comes between the two calls: connecting while connected must succeed as
        // well. An unchanged write count shows that nothing was searched and stored again.
        ASSERT_EQ(camera_->Connect(), 0);
        EXPECT_EQ(host_.configWrites, writes);
        EXPECT_EQ(sim_->CameraBaud(), dravlink::kSpeedTable[static_cast<size_t>(c.expected)]);
    }
}

TEST_F(CameraConnectTest, SearchedPortIsWrittenBack) {
    StartCamera();
    host_.comPort = qzcam::kPortAutomatic;
    SetCameraClockOffBy(0);
    ASSERT_EQ(camera_->Connect(), 0);
    EXPECT_EQ(host_.comPort, 1);
}

TEST_F(CameraConnectTest, RefusedCamerasCloseTheSessionWithTheirCode) {
    struct Case {
        const char* what;
        std::string maker;
        uint32_t battery;
        uint32_t memoryStatus;
        int expected;
    };
    // The battery counts as low from 1 to 5 only; 0 passes just as 6 does. The maker's name must
    // stand at the start of the text, and of the memory states shown only 0 refuses the
    // connection.
    const Case cases[] = {
        {"foreign maker", "OTHERCO", 100, 1, qzcam::kNotMakersCamera},
        {"prefix only in the middle", "X VELMORA", 100, 1, qzcam::kNotMakersCamera},
        {"battery 3", "VELMORA", 3, 1, qzcam::kBatteryLow},
        {"battery 1", "VELMORA", 1, 1, qzcam::kBatteryLow},
        {"battery 5", "VELMORA", 5, 1, qzcam::kBatteryLow},
        {"no memory card", "VELMORA", 100, 0, qzcam::kNoMemoryCard},
        {"battery 0 passes", "VELMORA", 0, 1, 0},
        {"battery 6 passes", "VELMORA", 6, 1, 0},
        {"card that takes no upload passes", "VELMORA", 100, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartCamera();
        sim_->Camera().SetText(48, c.maker);
        sim_->Camera().SetStoredValue(16, c.battery);
        sim_->Camera().settings.memoryStatus = c.memoryStatus;
        SetCameraClockOffBy(0);
        EXPECT_EQ(camera_->Connect(), c.expected);
        EXPECT_EQ(camera_->IsConnected(), c.expected == 0 ? 1 : 0);
        if (c.expected != 0) {
            // The own flag tells the camera object's codes from the library's, whose numbers have
            // meanings of their own.
            EXPECT_TRUE(camera_->LastAnswer().own);
            EXPECT_EQ(Cam_get_state(), dravlink::kStateClosed);
            int16_t count = 0;
            // After a refusal the object must not go on using the closed session, so the next call
            // is answered without one.
            EXPECT_EQ(camera_->GetPictureCount(count), qzcam::kNotConnected);
        }
    }
}

TEST_F(CameraConnectTest, MessagesOfRefusedConnects) {
    struct Case {
        QzCameraAnswer answer;
        bool connected;
        unsigned expected;
    };
    // The message depends on all three inputs, not on the code alone: the library's 17 gives no
    // message while connected, but the lost connection once it is not. An expected 0 means no
    // message.
    const Case cases[] = {
        {{qzcam::kNotMakersCamera, true}, true, kIdsCameraNotMakers},
        {{qzcam::kBatteryLow, true}, true, kIdsCameraBatteryLow},
        {{qzcam::kNoMemoryCard, true}, true, kIdsCameraNoMemoryCard},
        {{qzcam::kNoRoomForUpload, true}, true, kIdsCameraNoRoomForUpload},
        // The library's 5 is a failed file write, not a full camera.
        {{5, false}, true, 0},
        {{1, false}, true, kIdsCameraPictureUnsuitable},
        {{kQzUploadIncompatible, true}, true, kIdsCameraPictureUnsuitable},
        {{255, false}, true, kIdsCameraConnectionLost},
        {{qzcam::kNamesUnsupported, true}, true, kIdsCameraConnectionLost},
        {{17, false}, true, 0},
        {{17, false}, false, kIdsCameraConnectionLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.code);
        EXPECT_EQ(QzCameraMessageId(c.answer, c.connected), c.expected);
    }
}

TEST_F(CameraConnectTest, ClockMoreThanADayOffIsSetToLocalTime) {
    const int64_t hour = 3600;
    struct Case {
        int64_t off;
        bool set;
    };
    // The limit is inclusive and works in both directions: 24 hours (86400 s) is already
    // corrected, 23 hours (82800 s) ahead or behind is left alone.
    for (const Case c : {Case{23 * hour, false}, Case{-23 * hour, false}, Case{25 * hour, true},
                         Case{-25 * hour, true}, Case{24 * hour, true}}) {
        // The offset counts from local time, and zones on both sides of universal time prove it.
        // With zone 32400, a clock 23 hours ahead is 32 hours ahead of universal time, so a
        // comparison with that would set it by mistake.
        for (int32_t zone : {9 * 3600, -5 * 3600}) {
            SCOPED_TRACE(testing::Message() << c.off << " s off, zone " << zone);
            StartCamera();
            host_.utcOffset = zone;
            SetCameraClockOffBy(c.off);
            const uint32_t before = CameraClock();
            ASSERT_EQ(camera_->Connect(), 0);
            // Local time = universal time + the zone's offset.
            const uint32_t local = static_cast<uint32_t>(host_.nowUtc + zone);
            if (c.set) {
                EXPECT_EQ(CameraClock(), local);
                EXPECT_EQ(host_.messages, std::vector<unsigned>{kIdsCameraClockReset});
            } else {
                EXPECT_EQ(CameraClock(), before);
                EXPECT_TRUE(host_.messages.empty());
            }
        }
    }
}

TEST_F(CameraConnectTest, ModelClassFromTheTypeText) {
    for (const auto& m : qzcam::kModelCodes) {
        SCOPED_TRACE(m.code);
        StartCamera();
        ConnectAs(m.modelClass);
        // Folders begin at class 9 and uploading at class 3, with 5 and 12 left out. Class 12
        // therefore has folders but takes no upload.
        EXPECT_EQ(camera_->HasFolders(), m.modelClass >= 9 ? 1 : 0);
        EXPECT_EQ(camera_->CanUpload(),
                  m.modelClass >= 3 && m.modelClass != 5 && m.modelClass != 12 ? 1 : 0);
    }
    // An unknown text keeps the class found before.
    StartCamera();
    ConnectAs(7);
    sim_->Camera().SetText(27, "SOMETHING ELSE");
    // A fixed speed index leaves Reconnect no speed search to do.
    host_.baudRate = 2;
    ASSERT_EQ(camera_->Reconnect(), 0);
    EXPECT_EQ(camera_->GetModelClass(), 7);
}

TEST_F(CameraConnectTest, FailingMakerReadCountsAsTheMakersOnClassSixOnly) {
    for (int modelClass : {6, 7}) {
        SCOPED_TRACE(modelClass);
        StartCamera();
        SetModelClass(modelClass);
        SetCameraClockOffBy(0);
        // The maker register answers nothing readable.
        sim_->Inject(camsim::Fault::Drop(camsim::kFrameAny).OnRegister(48).Times(camsim::kForever));
        // The fault never runs out, so repeated reads cannot get through. Connect must already
        // know the model class when it judges the failed read.
        const int rc = camera_->Connect();
        if (modelClass == 6) {
            EXPECT_EQ(rc, 0);
        } else {
            EXPECT_NE(rc, 0);
            EXPECT_EQ(camera_->IsConnected(), 0);
        }
    }
}

TEST_F(CameraConnectTest, FilterDisconnectsOnLibraryGoneCodesButNotOnOwnNotForThisModel) {
    StartCamera();
    ConnectAs(0);  // class 0: the LCD settings are not for this model
    int format = 0;
    // This refusal comes from the object itself, so the error filter must leave the connection up.
    EXPECT_EQ(camera_->GetLcdDateFormat(format), qzcam::kNotForThisModel);
    EXPECT_TRUE(camera_->LastAnswer().own);
    EXPECT_EQ(camera_->IsConnected(), 1);

    // A camera that stops answering: the library's 10 or 12 disconnects.
    sim_->GoSilent();
    int16_t count = 0;
    const int rc = camera_->GetPictureCount(count);
    EXPECT_TRUE(rc == 10 || rc == 12) << rc;
    EXPECT_FALSE(camera_->LastAnswer().own);
    EXPECT_EQ(camera_->IsConnected(), 0);
    EXPECT_EQ(camera_->GetPictureCount(count), qzcam::kNotConnected);
}

TEST_F(CameraConnectTest, SecondCallerIsAnsweredBusyWithoutAPacket) {
    StartCamera();
    ConnectAs(3);
    Forget();
    // The progress callback runs inside the download, with the guard held:
    // every call made from there is a second caller.
    struct Reentrant : QzNullProgress {
        QzXVelmoraCamera* camera = nullptr;
        std::vector<int> answers;
        size_t framesBefore = 0;
        camsim::Simulator* sim = nullptr;
        void SetPos(int) override {
            // Only the first progress step makes the calls; later ones find the answers filled in.
            if (!answers.empty()) return;
            framesBefore = sim->Log().Entries().size();
            int16_t count = 0;
            answers.push_back(camera->GetPictureCount(count));
            answers.push_back(camera->ErasePicture(0));
            // Even Connect is turned away, since it would otherwise disturb the session the
            // download is using.
            answers.push_back(camera->Connect());
            QzXMemoryFile* thumb = nullptr;
            answers.push_back(camera->GetThumbnail(thumb, 0));
            EXPECT_EQ(thumb, nullptr);
            EXPECT_EQ(sim->Log().Entries().size(), framesBefore);
        }
    } progress;
    progress.camera = camera_.get();
    progress.sim = sim_.get();
    sim_->Camera().AddPictures(sim_->Camera().Root(), 1, 5000, 500);
    QzXMemoryFile* picture = nullptr;
    ASSERT_EQ(camera_->GetPicture(picture, 0, &progress), 0);
    // The caller owns the downloaded file and has to delete it.
    delete picture;
    picture = nullptr;
    EXPECT_EQ(progress.answers, (std::vector<int>{254, 254, 254, 254}));
    // Another thread is turned away the same way.
    std::thread other;
    struct Blocking : QzNullProgress {
        std::function<void()> inside;
        void SetPos(int) override {
            // The function is taken out before it runs, so later progress steps do nothing.
            if (inside) std::exchange(inside, nullptr)();
        }
    } blocking;
    int otherAnswer = -1;
    blocking.inside = [&] {
        other = std::thread([&] {
            int16_t count = 0;
            otherAnswer = camera_->GetPictureCount(count);
        });
        // Joining here keeps the download waiting, guard held, until the other thread has its
        // answer. A guard that made callers wait instead of refusing them would deadlock at this
        // point.
        other.join();
    };
    ASSERT_EQ(camera_->GetPicture(picture, 0, &blocking), 0);
    delete picture;
    EXPECT_EQ(otherAnswer, qzcam::kBusy);
}

}  // namespace
