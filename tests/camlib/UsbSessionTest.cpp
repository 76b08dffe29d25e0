// Sessions with a USB camera on the simulator: no wake-up and no speed change,
// the read pipe reset for the devices that need it, 32768-byte blocks without
// sums on large-block devices, and receptions of vendor 0x04B0 taken without
// a sum check.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "camlib/CamLink.h"
#include "camlib/CamSession.h"
#include "camlib/CamState.h"
#include "camlib/DravlinkConstants.h"
#include "tests/camlib/CamOnSim.h"

using namespace camsim;
namespace dl = dravlink;

namespace {

class UsbOnSim : public CamOnSim
{
protected:
    void StartUsb(uint16_t vendor, uint16_t product) {
        SimConfig config;
        config.transport = Transport::Usb;
        config.usbVendor = vendor;
        config.usbProduct = product;
        config.asleep = false;
        Start(config);
    }
};

TEST_F(UsbOnSim, SessionOpensWithoutWakeUpOrSpeedChange) {
    StartUsb(0x04B8, 0x0402);
    Cam_set_speed(5);
    EXPECT_EQ(Cam_set_port(0), 160) << "a search finds USB first";
    EXPECT_EQ(Cam().speedIndex, 5) << "only choosing 160 itself sets the USB speed index";
    EXPECT_EQ(Cam_set_port(160), 160);
    EXPECT_EQ(Cam().speedIndex, dl::kUsbSpeedIndex);
    EXPECT_FALSE(Cam().speedVerified);
    EXPECT_EQ(Cam_session_enabled(1), 0);
    EXPECT_EQ(Cam_get_state(), dl::kStateReady);
    EXPECT_TRUE(sim_->Log().Entries().empty()) << "nothing crosses the line to open a USB session";
    EXPECT_EQ(Cam().usb.vendor, 0x04B8);
    EXPECT_EQ(Cam().usb.product, 0x0402);
    EXPECT_EQ(Cam_session_enabled(0), 0);
    EXPECT_EQ(port_->OpenPort(), -1);
    EXPECT_EQ(Cam().usb.vendor, dl::kSessionUsbVendor)
        << "the record starts over with every session";
    EXPECT_EQ(Cam().usb.largeBlocks, 0);
    EXPECT_TRUE(sim_->Log().Entries().empty()) << "nor to close it";
}

TEST_F(UsbOnSim, ReadPipeResetFollowsTheDeviceRules) {
    struct Case {
        uint16_t vendor;
        uint16_t product;
        bool resets;
    };
    const std::vector<Case> cases = {
        {0x04B8, 0x0403, true}, {0x04B0, 0x0102, true}, {0x04B8, 0x0402, false}};
    for (const Case& c : cases) {
        StartUsb(c.vendor, c.product);
        ASSERT_EQ(Connect(160), 0);
        sim_->Camera().SetStoredValue(32, 4321);
        const int before = sim_->ReadPipeResets();
        EXPECT_EQ(LinkGetRegister(32, false), 4321) << std::hex << c.product;
        EXPECT_EQ(LinkSetRegister(32, 5), 0);
        // One read for the value, one for the set's answer.
        EXPECT_EQ(sim_->ReadPipeResets() - before, c.resets ? 2 : 0) << std::hex << c.product;
    }
}

TEST_F(UsbOnSim, BlockSizeAndSumsFollowTheDevice) {
    struct Case {
        uint16_t vendor;
        uint16_t product;
        uint8_t readSubcommand;
        size_t blocks;  // for a 70000-byte picture
    };
    const std::vector<Case> cases = {
        {0x04B8, 0x0403, dl::kSubReadLarge, 3},
        {0x04B8, 0x0402, dl::kSubReadSmall, 35},
    };
    for (const Case& c : cases) {
        StartUsb(c.vendor, c.product);
        ASSERT_EQ(Connect(160), 0);
        sim_->Camera().AddPicture(sim_->Camera().Root(), MakePicture(1, 70000, 500));
        ASSERT_EQ(LinkSetRegister(4, 1), 0);
        Forget();
        std::vector<uint8_t> buffer(70000);
        EXPECT_EQ(LinkReadDataRegister(14, buffer.data(), 70000, 0), 0) << std::hex << c.product;
        EXPECT_EQ(buffer, sim_->Camera().Root().pictures[0].data);
        EXPECT_EQ(Commands(c.readSubcommand, 14), 1u) << std::hex << c.product;
        EXPECT_EQ(ToHost(kFrameBlock), c.blocks) << std::hex << c.product;
    }
}

TEST_F(UsbOnSim, LargeUploadsGoWithoutSums) {
    struct Case {
        uint16_t product;
        int reg;
        size_t firstPacket;  // bytes of the command packet
        uint16_t sum;        // of the command packet, 0 for "a real sum"
    };
    const std::vector<Case> cases = {
        {0x0403, 29, 32768 + 6, 0xFFFF},  // large blocks, upload register
        {0x0403, 31, 2048 + 6, 0},        // large blocks only for register 29
        {0x0402, 29, 2048 + 6, 0},        // small-block device
    };
    for (const Case& c : cases) {
        StartUsb(0x04B8, c.product);
        ASSERT_EQ(Connect(160), 0);
        Forget();
        const Bytes data = MakeJpegLikeBytes(40000, 5);
        EXPECT_EQ(LinkWriteDataRegister(c.reg, data.data(), c.reg == 31 ? 32 : data.size()), 0)
            << std::hex << c.product << " reg " << std::dec << c.reg << "\n"
            << Transcript();
        const auto commands = sim_->Log().Of(kFrameCommand, Direction::ToCamera);
        ASSERT_EQ(commands.size(), 1u);
        const Bytes& first = commands[0].bytes;
        if (c.reg == 31) {
            EXPECT_EQ(first.size(), 32u + 2 + 6);
            continue;
        }
        EXPECT_EQ(first.size(), c.firstPacket);
        const uint16_t sum =
            static_cast<uint16_t>(first[first.size() - 2] | first[first.size() - 1] << 8);
        if (c.sum == 0xFFFF) {
            EXPECT_EQ(sum, 0xFFFF);
            for (const auto& e : sim_->Log().Of(kFrameData, Direction::ToCamera)) {
                EXPECT_EQ(e.bytes[e.bytes.size() - 2], 0xFF);
                EXPECT_EQ(e.bytes[e.bytes.size() - 1], 0xFF);
            }
        } else {
            EXPECT_NE(sum, 0xFFFF);
        }
        ASSERT_EQ(sim_->Camera().Uploads().size(), 1u);
        EXPECT_EQ(sim_->Camera().Uploads()[0].data, data);
    }
}

TEST_F(UsbOnSim, DamageAndSilenceOnUsb) {
    struct Case {
        std::string what;
        uint16_t vendor;
        uint16_t product;
        Fault fault;
        int code;
    };
    const std::vector<Case> cases = {
        {"bad sum, sums checked", 0x04B8, 0x0403, Fault::BreakSum(kFrameValue), dl::kErrUsb},
        {"bad sum, vendor 0x04B0 takes it", 0x04B0, 0x0102, Fault::BreakSum(kFrameValue), dl::kOk},
        {"value cut short", 0x04B8, 0x0402, Fault::DropBytes(kFrameValue, 2), dl::kErrUsb},
        {"no answer within the time-out", 0x04B8, 0x0402, Fault::Drop(kFrameValue), dl::kErrUsb},
        {"camera gone", 0x04B8, 0x0402, Fault::Answer(kFrameValue, kGone), dl::kErrCameraGone},
    };
    for (const Case& c : cases) {
        StartUsb(c.vendor, c.product);
        ASSERT_EQ(Connect(160), 0);
        sim_->Camera().SetStoredValue(32, 66);
        sim_->Inject(c.fault);
        uint32_t value = 0;
        EXPECT_EQ(LinkSendGetRegister(&value, 32), c.code) << c.what;
        EXPECT_EQ(Commands(dl::kSubGetRegister, 32), 1u)
            << c.what << ": no resend, NAK or CAN on USB";
        EXPECT_EQ(ToCamera(kFrameNak | kFrameCan), 0u) << c.what;
    }
}

TEST_F(UsbOnSim, BlockOfLargeReadIsTakenWhateverItsSum) {
    StartUsb(0x04B8, 0x0403);
    ASSERT_EQ(Connect(160), 0);
    sim_->Camera().AddPicture(sim_->Camera().Root(), MakePicture(1, 40000, 500));
    ASSERT_EQ(LinkSetRegister(4, 1), 0);
    sim_->Inject(Fault::BreakSum(kFrameBlock).OnBlock(0));
    std::vector<uint8_t> buffer(40000);
    EXPECT_EQ(LinkReadDataRegister(14, buffer.data(), 40000, 0), 0);
    EXPECT_EQ(buffer, sim_->Camera().Root().pictures[0].data);
}

TEST_F(UsbOnSim, SingleReadTakesNoMoreThanABlockWhateverTheRoomGiven) {
    // A caller with room for 40000 bytes on a 2048-byte-block device, and a
    // device that sends one transfer holding a packet longer than a block. The
    // host must not take more than a block and its 6 bytes of overhead: the
    // longer transfer is a failed USB read, recorded as a failed single read,
    // and the caller's buffer stays as it was.
    struct Case {
        std::string what;
        size_t payload;  // of the oversized packet
    };
    const std::vector<Case> cases = {
        {"one byte past a block", 2048 + 1},
        {"past the link's own buffer of a large block", 40000},
    };
    for (const Case& c : cases) {
        StartUsb(0x04B8, 0x0402);
        ASSERT_EQ(Connect(160), 0);
        const Bytes oversized = BuildPacket(0x03, 0, Bytes(c.payload, 0x5A));
        ASSERT_EQ(oversized.size(), c.payload + 6);
        sim_->Say(oversized);
        std::vector<uint8_t> buffer(40000, 0xA5);
        EXPECT_EQ(LinkReadSmallDataRegister(22, buffer.data(), 40000), dl::kErrLibrary) << c.what;
        EXPECT_EQ(Cam_error(), dl::kErrLibrary) << c.what;
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; }))
            << c.what;
    }
    // The same room on a register that fits one packet reads it whole.
    StartUsb(0x04B8, 0x0402);
    ASSERT_EQ(Connect(160), 0);
    sim_->Camera().SetText(22, "CAM-1");
    std::vector<uint8_t> buffer(40000, 0);
    EXPECT_EQ(LinkReadSmallDataRegister(22, buffer.data(), 40000), dl::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), "CAM-1");
}

}  // namespace
