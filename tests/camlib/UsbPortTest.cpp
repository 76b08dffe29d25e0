// The USB half of the port layer on a scripted bus: which devices count as
// cameras, what the device rules put into the record, that a camera that will
// not open is passed over, and that the read pipe is reset before every read
// for the devices that need it.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "camlib/Dravlink.h"
#include "camlib/DravlinkConstants.h"
#include "camlib/SystemPort.h"
#include "platform/usb/UsbCameraBus.h"

using namespace dravlink;

namespace {

using Bytes = std::vector<uint8_t>;

// One device on the scripted bus and everything that happened to it.
struct FakeDevice {
    UsbDeviceIds ids;
    // When false, Open on the bus still logs "open" before it returns null, so the log shows the
    // attempt although no pipes were made.
    bool opens = true;
    bool resetFails = false;
    bool readFails = false;
    bool writeFails = false;
    // An empty queue reads as 0 bytes, which is silence and not an error; readFails gives -1
    // instead.
    std::deque<Bytes> answers;  // one per read
    // Call names in the order they came in. Each call is logged before the failure flags are
    // looked at, so failed calls appear too.
    std::vector<std::string> log;
    Bytes written;
    // Follows the lifetime of the FakePipes: its constructor sets this and its destructor clears
    // it, so a test can see whether the port still holds the camera.
    bool open = false;
};

// Holds a bare pointer to the device and writes to it even when destroyed, so the device must
// outlive the pipes.
class FakePipes final : public UsbCameraPipes
{
public:
    explicit FakePipes(FakeDevice* d) : d_(d) { d_->open = true; }
    ~FakePipes() override { d_->open = false; }
    int Write(const uint8_t* data, size_t n, unsigned) override {
        d_->log.push_back("write");
        if (d_->writeFails) return -1;
        d_->written.insert(d_->written.end(), data, data + n);
        return static_cast<int>(n);
    }
    int Read(uint8_t* data, size_t n, unsigned) override {
        d_->log.push_back("read");
        if (d_->readFails) return -1;
        if (d_->answers.empty()) return 0;
        Bytes a = d_->answers.front();
        d_->answers.pop_front();
        // The answer has already left the queue here, so an overflow loses it and leaves the
        // caller's buffer untouched: 40 bytes against room for 16 gives -1. An answer of exactly n
        // bytes still fits.
        if (a.size() > n) return -1;  // the device sent more than asked: an overflow
        std::copy(a.begin(), a.end(), data);
        return static_cast<int>(a.size());
    }
    bool ResetReadPipe() override {
        d_->log.push_back("reset");
        return !d_->resetFails;
    }

private:
    FakeDevice* d_;
};

class FakeBus final : public UsbCameraBus
{
public:
    // The vector belongs to the test and must not be resized while pipes are open, because
    // FakePipes points at one of its elements.
    explicit FakeBus(std::vector<FakeDevice>* devices) : devices_(devices) {}
    std::vector<UsbDeviceIds> PresentDevices() override {
        std::vector<UsbDeviceIds> ids;
        for (const FakeDevice& d : *devices_) ids.push_back(d.ids);
        return ids;
    }
    // The index is a position in the list from PresentDevices; both walk the same vector in the
    // same order.
    std::unique_ptr<UsbCameraPipes> Open(size_t index) override {
        FakeDevice& d = devices_->at(index);
        d.log.push_back("open");
        if (!d.opens) return nullptr;
        return std::make_unique<FakePipes>(&d);
    }

private:
    std::vector<FakeDevice>* devices_;
};

struct RuleCase {
    uint16_t vendor;
    uint16_t product;
    bool configured;  // added to the allow-list as an extra pair
    int32_t resetBeforeRead;
    int32_t largeBlocks;
};

TEST(UsbPort, DeviceRulesFillTheRecord) {
    const std::vector<RuleCase> cases = {
        {0x04B8, 0x0401, false, 0, 0}, {0x04B8, 0x0402, false, 0, 0},
        {0x04B8, 0x0403, false, 1, 1}, {0x04B0, 0x0102, false, 1, 1},
        {0x04B0, 0x0103, false, 1, 1}, {kMakerUsbVendor, kMakerUsbProduct, false, 1, 1},
        {0x04B8, 0x0500, true, 0, 1},  // the maker's vendor, a product of no rule
        {0x1D6B, 0x0002, true, 0, 1},  // any other configured device
    };
    for (const RuleCase& c : cases) {
        // Declared before the port so that it is destroyed after it: closing the pipes still
        // writes to the device.
        std::vector<FakeDevice> devices(1);
        devices[0].ids = {c.vendor, c.product};
        SystemPort port(std::make_unique<FakeBus>(&devices));
        // Has to come before UsbOpen, since a pair such as 0x04B8/0x0500 is not taken for a camera
        // until it is configured.
        if (c.configured) port.SetExtraUsbIds({{c.vendor, c.product}});
        // The flags start at 7, a value no rule gives, so an expected 0 proves that UsbOpen wrote
        // the field and did not just leave it alone.
        ComUsbDeviceRecord record{0, 0, 7, 7};
        ASSERT_EQ(port.UsbOpen(kUsbPort, &record), kUsbPort)
            << std::hex << c.vendor << "/" << c.product;
        EXPECT_EQ(record.vendor, c.vendor);
        EXPECT_EQ(record.product, c.product);
        EXPECT_EQ(record.resetBeforeRead, c.resetBeforeRead)
            << std::hex << c.vendor << "/" << c.product;
        EXPECT_EQ(record.largeBlocks, c.largeBlocks) << std::hex << c.vendor << "/" << c.product;
    }
}

TEST(UsbPort, OnlyAllowedDevicesAreCameras) {
    std::vector<FakeDevice> devices(3);
    devices[0].ids = {0x04B8, 0x0500};  // not on the list unless configured
    devices[1].ids = {0x1D6B, 0x0003};  // a hub
    devices[2].ids = {0x046D, 0xC52B};  // a mouse receiver
    SystemPort port(std::make_unique<FakeBus>(&devices));
    ComUsbDeviceRecord record{};
    EXPECT_EQ(port.UsbOpen(kUsbPort, &record), -1);
    // FakeBus logs "open" before anything else, so an empty log proves that Open was not even
    // tried.
    for (const FakeDevice& d : devices)
        EXPECT_TRUE(d.log.empty()) << "a device that is no camera is never opened";
}

TEST(UsbPort, CameraThatWillNotOpenIsPassedOver) {
    std::vector<FakeDevice> devices(4);
    // The order matters: an allowed device that fails to open, one that is not allowed, then two
    // allowed ones that would open. The third must win and the fourth must stay untouched.
    devices[0].ids = {0x04B8, 0x0402};
    devices[0].opens = false;
    devices[1].ids = {0x1D6B, 0x0002};
    devices[2].ids = {0x04B0, 0x0102};
    devices[3].ids = {0x04B8, 0x0403};
    SystemPort port(std::make_unique<FakeBus>(&devices));
    ComUsbDeviceRecord record{};
    ASSERT_EQ(port.UsbOpen(kUsbPort, &record), kUsbPort);
    EXPECT_EQ(record.vendor, 0x04B0);
    EXPECT_EQ(record.product, 0x0102);
    // Exactly one entry: the failed device is tried once and not again.
    EXPECT_EQ(devices[0].log, std::vector<std::string>{"open"});
    EXPECT_TRUE(devices[2].open);
    EXPECT_TRUE(devices[3].log.empty()) << "the search ends at the first camera that opens";

    // Here each device is an allowed one but none opens, so the search runs off the end and must
    // answer -1.
    std::vector<FakeDevice> none(2);
    none[0].ids = {0x04B8, 0x0401};
    none[0].opens = false;
    none[1].ids = {0x04B8, 0x0403};
    none[1].opens = false;
    SystemPort empty(std::make_unique<FakeBus>(&none));
    EXPECT_EQ(empty.UsbOpen(kUsbPort, &record), -1);
    EXPECT_EQ(empty.Close(kUsbPort), -1) << "a failed open leaves no port open";
}

TEST(UsbPort, ReadPipeIsResetBeforeEveryReadWhenTheDeviceAsks) {
    struct Case {
        UsbDeviceIds ids;
        std::vector<std::string> expected;
    };
    // Both lists come from the same calls: a timed read, a quiet read, a one-byte write and a
    // timed read. With the reset rule each of the three reads gains a "reset" just before it,
    // while the write gains none.
    const std::vector<Case> cases = {
        {{0x04B8, 0x0403}, {"open", "reset", "read", "reset", "read", "write", "reset", "read"}},
        {{0x04B8, 0x0402}, {"open", "read", "read", "write", "read"}},
    };
    for (const Case& c : cases) {
        std::vector<FakeDevice> devices(1);
        devices[0].ids = c.ids;
        // Answers of 1, 2 and 1 bytes, one for each of the three reads below, which must return
        // those same lengths.
        devices[0].answers = {{0x06}, {0x03, 0x00}, {0x15}};
        SystemPort port(std::make_unique<FakeBus>(&devices));
        ComUsbDeviceRecord record{};
        ASSERT_EQ(port.UsbOpen(kUsbPort, &record), kUsbPort);
        uint8_t buf[16];
        EXPECT_EQ(port.ReadTimed(kUsbPort, buf, 16, 0), 1);
        EXPECT_EQ(buf[0], 0x06);
        EXPECT_EQ(port.ReadBufToQuiet(kUsbPort, buf, 16, 1), 2)
            << "on USB the quiet read is one read";
        EXPECT_EQ(port.Putc(kUsbPort, 0x06), 1);
        EXPECT_EQ(port.ReadTimed(kUsbPort, buf, 16, 50), 1);
        EXPECT_EQ(devices[0].log, c.expected) << std::hex << c.ids.product;
    }
}

TEST(UsbPort, TransferFailuresAnswerMinusTwo) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*arm)(FakeDevice&);
        // Expected from ReadTimed. It is 0 in the "write fails" case because no answer is queued:
        // silence counts as 0 bytes and only a failed transfer as -2.
        int read;
        int write;
    };
    const std::vector<Case> cases = {
        {"reset fails", [](FakeDevice& d) { d.resetFails = true; }, -2, 1},
        {"read fails", [](FakeDevice& d) { d.readFails = true; }, -2, 1},
        {"write fails", [](FakeDevice& d) { d.writeFails = true; }, 0, -2},
        {"answer longer than asked", [](FakeDevice& d) { d.answers = {Bytes(40, 0x02)}; }, -2, 1},
    };
    for (const Case& c : cases) {
        std::vector<FakeDevice> devices(1);
        // This must be a device whose pipe is reset before reads; on 0x0402 the resetFails flag
        // would never come into play.
        devices[0].ids = {0x04B8, 0x0403};
        c.arm(devices[0]);
        SystemPort port(std::make_unique<FakeBus>(&devices));
        ComUsbDeviceRecord record{};
        ASSERT_EQ(port.UsbOpen(kUsbPort, &record), kUsbPort) << c.what;
        uint8_t buf[16];
        EXPECT_EQ(port.ReadTimed(kUsbPort, buf, 16, 0), c.read) << c.what;
        const uint8_t out[3] = {1, 2, 3};
        // The port stays usable after a failed read, so the write still goes out. Success is 1 and
        // not the byte count, although three bytes are sent.
        EXPECT_EQ(port.Write(kUsbPort, out, 3), c.write) << c.what;
    }
}

TEST(UsbPort, OpenAndCloseRules) {
    std::vector<FakeDevice> devices(1);
    devices[0].ids = {0x04B8, 0x0402};
    SystemPort port(std::make_unique<FakeBus>(&devices));
    ComUsbDeviceRecord record{};
    // Neither this refusal nor the next may leave a port half open, or the proper open after them
    // would fail.
    EXPECT_EQ(port.UsbOpen(kUsbPort, nullptr), -1) << "no record to fill";
    EXPECT_EQ(port.UsbOpen(5, &record), -1) << "USB is port 160";
    ASSERT_EQ(port.UsbOpen(kUsbPort, &record), kUsbPort);
    EXPECT_EQ(port.UsbOpen(kUsbPort, &record), -1) << "a port is open";
    EXPECT_EQ(port.Open(1, 19200, 8, 4096, 4096), -1) << "a port is open";
    // Speed and flow settings are accepted on USB with 1, though FakePipes has no call for either.
    EXPECT_EQ(port.SetBaud(kUsbPort, 115200), 1);
    EXPECT_EQ(port.SetFlow(kUsbPort, 2), 1);
    // Closing a number other than the open one is refused and must leave the camera open, which
    // the next line checks.
    EXPECT_EQ(port.Close(1), -1);
    EXPECT_TRUE(devices[0].open);
    EXPECT_EQ(port.Close(kUsbPort), 1);
    EXPECT_FALSE(devices[0].open) << "closing releases the camera";
    EXPECT_EQ(port.Close(kUsbPort), -1);
    uint8_t buf[4];
    // With no port open the answer is -1, which keeps it apart from the -2 of a failed transfer.
    EXPECT_EQ(port.ReadTimed(kUsbPort, buf, 4, 0), -1) << "no port open";
}

TEST(UsbPort, ExtraIdsAreSetAsPairs) {
    const uint16_t pairs[] = {0x04B8, 0x0500, 0x1234, 0x5678};
    // The count is in pairs and not in values: 2 covers all four numbers.
    EXPECT_EQ(DravlinkSetUsbCameraIds(pairs, 2), 0);
    EXPECT_EQ(DravlinkSetUsbCameraIds(nullptr, 1), -1);
    EXPECT_EQ(DravlinkSetUsbCameraIds(pairs, -1), -1);
    // A null list is accepted only together with a count of 0; with a count of 1 it was refused
    // above.
    EXPECT_EQ(DravlinkSetUsbCameraIds(nullptr, 0), 0);
    EXPECT_EQ(DravlinkSetUsbTimeout(0), -1);
    EXPECT_EQ(DravlinkSetUsbTimeout(10000), 0);
}

TEST(UsbPort, RealBusWithoutCameraReportsNone) {
    // This machine has no camera of ours on its bus (or no USB at all): the
    // libusb backend must say so, not crash.
    ComUsbDeviceRecord record{};
    EXPECT_EQ(ComUsbOpen("USB", 160, &record), -1);
    EXPECT_EQ(ComClose(160), -1);
}

}  // namespace
