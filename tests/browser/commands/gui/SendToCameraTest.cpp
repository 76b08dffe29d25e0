// The send-to-camera command against the camera simulator: a picture the
// camera cannot take, one question for the first failure of many, the bytes
// that arrive, and the camera index read again however the command ends.
#include <gtest/gtest.h>

#include "browser/commands/QzSendToCamera.h"
#include "browser/index/QzIndexCommandIds.h"
#include "framework/app/QzXUIContext.h"
#include "tests/browser/commands/CommandsTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/camera/CameraTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

// The application's side: the simulator's camera, files named unsuitable
// refused, and what the command asked of it.
class RecordingUploadHost : public QzUploadHost
{
public:
    // The host only borrows the camera, so the pointer must stay valid for as long as a command
    // can ask this host for it.
    explicit RecordingUploadHost(QzXVelmoraCamera* camera) : camera_(camera) {}
    QzXVelmoraCamera* GetCamera() override { return camera_; }
    int IsCameraConnected() override { return camera_->IsConnected(); }
    void SetCameraConnected(int) override {}
    void ReportCameraError(int code) override { errors.push_back(code); }
    // The search runs over the whole path, folders included, so a temporary folder whose own name
    // held the word would have its pictures refused too. Zero lets a picture through, and 250 is
    // the refusal the tests here provoke.
    int CheckUploadCompatibility(const QString& path) override {
        return path.contains(QStringLiteral("unsuitable")) ? 250 : 0;
    }
    void ShowStatus(const QString&) override {}
    void RereadCameraIndex() override { ++rereads; }

    std::vector<int> errors;
    int rereads = 0;

private:
    QzXVelmoraCamera* camera_;
};

// A progress context without a dialog that reports cancel once asked often
// enough.
class CancellingContext : public QzXUIContext
{
public:
    explicit CancellingContext(int cancelAfter) : cancelAfter_(cancelAfter) {}
    void Begin() override {}
    // The count goes up before it is compared, so with cancelAfter 1 the first question is already
    // answered with cancel, and with 3 the first two answers are 0. Once cancelled it stays
    // cancelled.
    int IsCancelled() override { return ++asked >= cancelAfter_ ? 1 : 0; }
    int asked = 0;

private:
    int cancelAfter_;
};

class SendToCamera : public CameraOnSim
{
protected:
    void SetUp() override {
        rename_test::EnsureApplication();
        // Reads give back the caller's own fallback and writes are dropped, so the tests run on
        // the program's defaults and leave no setting behind.
        QzXContactSheetDocument::SetSettings(
            {[](const char*, int fallback) { return fallback; }, [](const char*, int) {}});
        StartCamera();
        ConnectAs(3);
        // Built after the camera is started and connected, because the host copies the pointer
        // camera_ holds at this moment.
        host_ = std::make_unique<RecordingUploadHost>(camera_.get());
        // The host set before is kept so that TearDown can put it back; the upload host is shared
        // by the whole program.
        previous_ = QzSetUploadHost(host_.get());
    }
    void TearDown() override {
        // The host is unhooked before the base class takes its part down, so nothing can reach the
        // camera through it from then on. The object itself goes later, with the fixture.
        QzSetUploadHost(previous_);
        QzXContactSheetDocument::SetSettings({});
        CameraOnSim::TearDown();
    }
    // This moves the simulated clock, so it belongs after the command. The tests read the count
    // from before the command directly off the camera instead.
    std::vector<camsim::Bytes> Arrived() {
        sim_->Advance(camsim::Ms(1000));  // the camera stores a picture when its action ends
        std::vector<camsim::Bytes> data;
        // The camera's own order is kept. The tests count on new pictures standing behind the old
        // ones when they look at arrived[before].
        for (const auto& picture : sim_->Camera().Root().pictures) data.push_back(picture.data);
        return data;
    }
    static camsim::Bytes BytesOf(const std::string& text) {
        return camsim::Bytes(text.begin(), text.end());
    }

    std::unique_ptr<RecordingUploadHost> host_;
    QzUploadHost* previous_ = nullptr;
    TestConfigHome config;
    TestTempDir dir;
    CommandsTest::TiledMemory tiledMemory;
};

TEST_F(SendToCamera, ASingleTiffIsRefusedAndNothingIsSent) {
    std::unique_ptr<QzXDocumentFile> tiff(QzXTiffImageDocFile::CreateQzXTiffImageDocFile());
    // The factory returns the general document type, and the cast gives WritePicture the image
    // file type it is called with here.
    DiskServerTest::WritePicture(static_cast<QzXImageDocFile*>(tiff.get()), dir.Path("t.tif"),
                                 QzDoc::kModeRgb, 32, 24);
    CommandsTest::RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.Select({"t.tif"});
    // Counts are compared with this number and not with zero, so the test holds whatever pictures
    // the simulator starts with.
    const size_t before = sim_->Camera().Root().pictures.size();
    rename_test::ScriptedBoxes boxes;
    index.Run(QzIndexCmd::kSendToCamera);
    // This must be an ASSERT, since the next check reads texts[0], which does not exist when no
    // box was shown.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              QStringLiteral("This picture cannot be sent to the camera connected."));
    // The stored pictures and the simulator's own list of uploads are both checked, so an upload
    // that was begun without leaving a picture would show as well.
    EXPECT_EQ(Arrived().size(), before);
    EXPECT_TRUE(sim_->Camera().Uploads().empty());
    EXPECT_EQ(host_->rereads, 1);
}

TEST_F(SendToCamera, TheFirstFailureAsksOnceAndYesSendsTheRestAsTheyAre) {
    // The pictures differ in size, so their bytes differ too, and a swapped order or one picture
    // sent twice fails the comparisons at the end.
    const std::string second = DiskServerTest::RedJpeg(40, 30);
    const std::string third = DiskServerTest::RedJpeg(48, 32);
    ImageFileTest::WriteFile(dir.Path("a-unsuitable.jpg"), DiskServerTest::RedJpeg(32, 24));
    ImageFileTest::WriteFile(dir.Path("b.jpg"), second);
    ImageFileTest::WriteFile(dir.Path("c.jpg"), third);
    CommandsTest::RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectAll();
    const size_t before = sim_->Camera().Root().pictures.size();
    rename_test::ScriptedBoxes boxes;
    // One answer is enough for three pictures: after Yes the command goes on without a second
    // question.
    boxes.answers = {QMessageBox::Yes};
    index.Run(QzIndexCmd::kSendToCamera);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              QStringLiteral("A picture could not be sent to the camera. Send the other "
                             "pictures?\n\nYes: send them without asking again.\nNo: stop."));
    const std::vector<camsim::Bytes> arrived = Arrived();
    // Three pictures were selected and one was refused, so two more than before must have arrived.
    // The check also guards the two indexes used below.
    ASSERT_EQ(arrived.size(), before + 2);
    EXPECT_EQ(arrived[before], BytesOf(second));
    EXPECT_EQ(arrived[before + 1], BytesOf(third));
    EXPECT_EQ(host_->rereads, 1);
}

TEST_F(SendToCamera, AFullCameraSaysSoOnceAndStops) {
    ImageFileTest::WriteFile(dir.Path("a.jpg"), DiskServerTest::RedJpeg(40, 30));
    ImageFileTest::WriteFile(dir.Path("b.jpg"), DiskServerTest::RedJpeg(48, 32));
    camsim::CameraModel& cam = sim_->Camera();
    // Ten bytes of room are fewer than any JPEG needs, so the first picture already fails. The
    // limit is counted from the memory in use, which keeps it right whatever the camera holds at
    // the start.
    cam.settings.capacity = cam.UsedMemory() + 10;
    CommandsTest::RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectAll();
    const size_t before = cam.Root().pictures.size();
    rename_test::ScriptedBoxes boxes;
    index.Run(QzIndexCmd::kSendToCamera);
    // Two pictures were selected, so a command that went on to the second one would show its
    // message again and make this count 2.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("The camera's memory has no room for this picture."));
    EXPECT_EQ(Arrived().size(), before);
    EXPECT_EQ(host_->rereads, 1);
}

TEST_F(SendToCamera, NoToTheQuestionStopsAndACancelStillRereadsTheIndex) {
    ImageFileTest::WriteFile(dir.Path("a-unsuitable.jpg"), DiskServerTest::RedJpeg(32, 24));
    // This picture would be accepted, so its absence from the camera shows that No ended the run
    // and not merely that the first file was refused.
    ImageFileTest::WriteFile(dir.Path("b.jpg"), DiskServerTest::RedJpeg(40, 30));
    {
        CommandsTest::RewriteIndex index;
        ASSERT_TRUE(index.Open(dir.path()));
        index.SelectAll();
        const size_t before = sim_->Camera().Root().pictures.size();
        rename_test::ScriptedBoxes boxes;
        boxes.answers = {QMessageBox::No};
        index.Run(QzIndexCmd::kSendToCamera);
        EXPECT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(Arrived().size(), before);
        EXPECT_EQ(host_->rereads, 1);
    }
    {
        // Only when no other context is the default can this one cancel.
        if (QzXUIContext::GetDefault()) GTEST_SKIP() << "another progress context is live";
        CancellingContext context(1);
        CommandsTest::RewriteIndex index;
        ASSERT_TRUE(index.Open(dir.path()));
        // Only the suitable picture is selected, so no refusal can bring up a box and the cancel
        // alone ends the command.
        index.Select({"b.jpg"});
        rename_test::ScriptedBoxes boxes;
        index.Run(QzIndexCmd::kSendToCamera);
        EXPECT_TRUE(boxes.texts.empty());
        // Shows that the command really asked the context; otherwise a run that never noticed the
        // cancel could pass the other checks.
        EXPECT_GE(context.asked, 1);
        // The host belongs to the fixture and has counted one reread in the first block, so the
        // cancelled run must bring the count to 2.
        EXPECT_EQ(host_->rereads, 2);
    }
}

}  // namespace
