// Reading one 5 MB picture through the camera link from the simulated camera,
// block by block as a download does: on a serial line at 115200 and 230400
// baud (2048-byte blocks with sums, an ACK per block) and over USB with
// 32768-byte blocks. The simulator models the line, so the time a read takes
// on the line is its virtual time; the processor time is the real cost of the
// library (and of the in-process simulator beside it) per megabyte.
//
// Counters: line_fraction = payload bytes per second of line time divided by
// the line's ceiling (baud / 10 bytes per second; the USB model's byte rate);
// cpu_ms_per_MB = processor milliseconds per megabyte of picture, all of it;
// host_cpu_ms_per_MB = the same without the time spent inside the simulator.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <vector>

#include "camlib/CamSession.h"
#include "camlib/CamState.h"
#include "camlib/Dravlink.h"
#include "camlib/DravlinkConstants.h"
#include "tests/camlib/SimPort.h"
#include "tools/camsim/Simulator.h"

namespace {

constexpr size_t kPictureBytes = 5 * 1024 * 1024;
constexpr long kUsbBytesPerSecond = 1000000;

int64_t ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Adds up the processor time spent inside the simulator: every port and clock
// call goes through here.
int64_t gSimulatorNs = 0;
template <typename F>
auto InSimulator(F&& f) {
    const int64_t start = ThreadCpuNs();
    auto result = f();
    gSimulatorNs += ThreadCpuNs() - start;
    return result;
}

class TimedPort final : public PortBackend
{
public:
    explicit TimedPort(PortBackend& inner) : p_(inner) {}
    int Open(int port, int baud, int size, int in, int out) override {
        return InSimulator([&] { return p_.Open(port, baud, size, in, out); });
    }
    int UsbOpen(int port, ComUsbDeviceRecord* d) override {
        return InSimulator([&] { return p_.UsbOpen(port, d); });
    }
    int Close(int port) override {
        return InSimulator([&] { return p_.Close(port); });
    }
    int ReadTimed(int port, uint8_t* b, int n, int t) override {
        return InSimulator([&] { return p_.ReadTimed(port, b, n, t); });
    }
    int ReadBufToQuiet(int port, uint8_t* b, int n, int t) override {
        return InSimulator([&] { return p_.ReadBufToQuiet(port, b, n, t); });
    }
    int Write(int port, const uint8_t* b, int n) override {
        return InSimulator([&] { return p_.Write(port, b, n); });
    }
    int SetBaud(int port, int baud) override {
        return InSimulator([&] { return p_.SetBaud(port, baud); });
    }
    int SetFlow(int port, int type) override {
        return InSimulator([&] { return p_.SetFlow(port, type); });
    }
    int SleepMs(int port, int ms) override {
        return InSimulator([&] { return p_.SleepMs(port, ms); });
    }
    int Handle(int port) override { return p_.Handle(port); }

private:
    PortBackend& p_;
};

class TimedClock final : public Clock
{
public:
    explicit TimedClock(Clock& inner) : c_(inner) {}
    uint64_t NowMs() override { return c_.NowMs(); }
    void SleepMs(uint32_t ms) override {
        InSimulator([&] {
            c_.SleepMs(ms);
            return 0;
        });
    }

private:
    Clock& c_;
};

void ReadPicture(benchmark::State& state, camsim::Transport transport, int speedIndex) {
    camsim::SimConfig config;
    config.transport = transport;
    const bool usb = transport == camsim::Transport::Usb;
    if (usb) {
        config.usbVendor = 0x04B8;  // a large-block device
        config.usbProduct = 0x0403;
        config.usbBytesPerSecond = kUsbBytesPerSecond;
        config.asleep = false;
    }
    camsim::Simulator sim(config);
    // The simulator's transcript keeps nothing: its copy of every block is
    // the test tool's work, not the library's.
    sim.Log().StreamTo(nullptr, false);
    sim.Camera().AddPicture(sim.Camera().Root(), camsim::MakePicture(1, kPictureBytes, 1000));
    SimPort simPort(sim);
    SimClock simClock(sim);
    TimedPort port(simPort);
    TimedClock clock(simClock);
    DravlinkUseBackends(&port, &clock);
    Cam_reset_dll();
    const int portNumber = usb ? dravlink::kUsbPort : 1;
    if (Cam_set_port(portNumber) != portNumber || Cam_set_speed(speedIndex) != 0 ||
        Cam_session_enabled(1) != 0) {
        state.SkipWithError("no session");
        return;
    }
    std::vector<uint8_t> buffer(kPictureBytes);
    double lineSeconds = 0;
    int64_t hostNs = 0;
    for (auto _ : state) {
        if (LinkSetRegister(4, 1) != 0) state.SkipWithError("select failed");
        const camsim::Micros start = sim.Now();
        gSimulatorNs = 0;
        const int64_t cpuStart = ThreadCpuNs();
        if (LinkReadDataRegister(14, buffer.data(), kPictureBytes, 0) != 0)
            state.SkipWithError("read failed");
        hostNs += ThreadCpuNs() - cpuStart - gSimulatorNs;
        lineSeconds += static_cast<double>(sim.Now() - start) / 1e6;
    }
    if (buffer != sim.Camera().Root().pictures[0].data) state.SkipWithError("picture differs");
    const double ceiling =
        usb ? static_cast<double>(kUsbBytesPerSecond) : dravlink::kSpeedTable[speedIndex] / 10.0;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["line_fraction"] = kPictureBytes * iterations / lineSeconds / ceiling;
    state.counters["line_s_per_read"] = lineSeconds / iterations;
    // Per iteration kPictureBytes / 1e9 "kilo-megabytes": inverted as a rate of
    // processor time that reads as milliseconds per megabyte.
    state.counters["cpu_ms_per_MB"] =
        benchmark::Counter(kPictureBytes / 1e9, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
    state.counters["host_cpu_ms_per_MB"] = hostNs / 1e6 / (kPictureBytes / 1e6) / iterations;
    state.SetBytesProcessed(static_cast<int64_t>(kPictureBytes) * state.iterations());
    Cam_reset_dll();
    DravlinkUseBackends(nullptr, nullptr);
}

void BM_Serial115200(benchmark::State& state) { ReadPicture(state, camsim::Transport::Serial, 5); }
void BM_Serial230400(benchmark::State& state) { ReadPicture(state, camsim::Transport::Serial, 6); }
void BM_Usb32K(benchmark::State& state) { ReadPicture(state, camsim::Transport::Usb, 2); }

BENCHMARK(BM_Serial115200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Serial230400)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Usb32K)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
