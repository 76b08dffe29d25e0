// The camera object on a real serial line: the simulated camera on a
// pseudo-terminal, reached through the library's own serial port. When the
// line goes away under a connected camera (the device hung up, its node gone,
// as when a USB serial adapter is pulled), the object must take the camera as
// gone, as it does for a camera that stops answering: the next call answers
// "not connected" and whoever shows the camera learns of the loss.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "camera/QzCameraConstants.h"
#include "camera/QzCameraHost.h"
#include "camera/QzXVelmoraCamera.h"
#include "camlib/CamState.h"
#include "camlib/Dravlink.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "tests/support/TestTempDir.h"
#include "tools/camsim/FaultPlan.h"
#include "tools/camsim/PtyBridge.h"

namespace {

// The PC in real time, the camera on serial port 1 at a fixed speed.
class LineHost : public QzCameraSystemHost
{
public:
    LineHost() {
        SetComPort(1);
        SetBaudRate(2);
    }
    void ShowMessage(unsigned stringId) override { messages.push_back(stringId); }
    std::vector<unsigned> messages;
};

class CameraLinkLossTest : public ::testing::Test
{
protected:
    void SetUp() override {
        camsim::SimConfig config;
        config.asleep = false;
        bridge_ = std::make_unique<camsim::PtyBridge>(config);
        std::string error;
        ASSERT_TRUE(bridge_->Open(link_, &error)) << error;
        bridge_->WithSimulator([](camsim::Simulator& sim) {
            auto& cam = sim.Camera();
            cam.SetText(camsim::reg::kCameraType, "VDC-30 X");
            // A camera whose clock is right: the connect asks nothing.
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            cam.SetStoredValue(camsim::reg::kClock,
                               static_cast<std::uint32_t>(now + local.tm_gmtoff));
            cam.AddPictures(cam.Root(), 3, 2000, 300);
        });
        bridge_->Start();
        DravlinkUseBackends(nullptr, nullptr);
        Cam_reset_dll();
        ASSERT_EQ(DravlinkSetSerialPortPath(1, link_.c_str()), 0);
        camera_ = std::make_unique<QzXVelmoraCamera>(host_);
        ASSERT_EQ(camera_->Connect(), 0);
        int16_t count = 0;
        ASSERT_EQ(camera_->GetPictureCount(count), 0);
        ASSERT_EQ(count, 3);
    }
    void TearDown() override {
        camera_.reset();
        Cam_reset_dll();
        DravlinkSetSerialPortPath(1, nullptr);
        bridge_.reset();
    }

    TestTempDir dir_;
    std::string link_ = dir_.Path("camera");
    LineHost host_;
    std::unique_ptr<camsim::PtyBridge> bridge_;
    std::unique_ptr<QzXVelmoraCamera> camera_;
};

// The line hangs up at one frame or another of a picture's download; its
// device node goes with it. The failing call, or at the latest the next one,
// finds the camera gone, and from then on no call reaches for the line.
TEST_F(CameraLinkLossTest, ALineThatGoesAwayLeavesTheCameraDisconnected) {
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        if (frame > 0) SetUp();
        bridge_->WithSimulator([&](camsim::Simulator& sim) {
            camsim::Fault hangUp = camsim::Fault::HangUp(camsim::kFrameAny);
            hangUp.skip = frame;
            sim.Inject(hangUp);
        });
        QzXMemoryFile* file = nullptr;
        EXPECT_NE(camera_->GetPicture(file, 0, nullptr), 0);
        delete file;
        EXPECT_FALSE(std::filesystem::exists(link_)) << "the device node is gone";
        int16_t count = 0;
        if (camera_->IsConnected()) {
            EXPECT_NE(camera_->GetPictureCount(count), 0);
        }
        EXPECT_EQ(camera_->IsConnected(), 0);
        EXPECT_EQ(camera_->GetPictureCount(count), qzcam::kNotConnected);
        TearDown();
    }
}

}  // namespace
