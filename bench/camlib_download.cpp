// Whole picture downloads through the camera commands from the in-process
// simulated camera: 1, 5 and 10 MB at 115200 and 230400 baud (2048-byte
// blocks with sums) and over the USB model (32768-byte blocks). The simulator
// models the line, so a download's line time is its virtual time; processor
// time is real.
//
// Counters: line_fraction = picture bytes per second of line time divided by
// the line's ceiling (baud / 10 bytes per second; the USB model's byte rate);
// cpu_ms_per_MB = processor milliseconds per megabyte, simulator included.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <vector>

#include "camlib/CamState.h"
#include "camlib/Dravlink.h"
#include "camlib/DravlinkConstants.h"
#include "tests/camlib/SimPort.h"
#include "tools/camsim/Simulator.h"

namespace {

constexpr long kUsbModelBytesPerSecond = 1000000;

void Download(benchmark::State& state, camsim::Transport transport, int speedIndex) {
    const auto bytes = static_cast<size_t>(state.range(0)) * 1024 * 1024;
    camsim::SimConfig config;
    config.transport = transport;
    const bool usb = transport == camsim::Transport::Usb;
    if (usb) {
        config.usbVendor = 0x04B8;  // a large-block device
        config.usbProduct = 0x0403;
        config.usbBytesPerSecond = kUsbModelBytesPerSecond;
        config.asleep = false;
    }
    camsim::Simulator sim(config);
    // The simulator's transcript keeps nothing: its copy of every block is
    // the test tool's work, not the library's.
    sim.Log().StreamTo(nullptr, false);
    sim.Camera().settings.capacity = 64u * 1024 * 1024;
    sim.Camera().AddPicture(sim.Camera().Root(), camsim::MakePicture(1, bytes, 1000));
    SimPort port(sim);
    SimClock clock(sim);
    DravlinkUseBackends(&port, &clock);
    Cam_reset_dll();
    const int portNumber = usb ? dravlink::kUsbPort : 1;
    if (Cam_set_port(portNumber) != portNumber || Cam_set_speed(speedIndex) != 0 ||
        Cam_session_enabled(1) != 0) {
        state.SkipWithError("no session");
        DravlinkUseBackends(nullptr, nullptr);
        return;
    }
    std::vector<uint8_t> buffer(bytes);
    double lineSeconds = 0;
    for (auto _ : state) {
        const camsim::Micros start = sim.Now();
        if (Cam_get_picture_buffer(buffer.data(), static_cast<uint32_t>(bytes), 1) != 0)
            state.SkipWithError("download failed");
        lineSeconds += static_cast<double>(sim.Now() - start) / 1e6;
    }
    if (buffer != sim.Camera().Root().pictures[0].data) state.SkipWithError("picture differs");
    const double ceiling = usb ? static_cast<double>(kUsbModelBytesPerSecond)
                               : dravlink::kSpeedTable[speedIndex] / 10.0;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["line_fraction"] =
        static_cast<double>(bytes) * iterations / lineSeconds / ceiling;
    state.counters["line_s"] = lineSeconds / iterations;
    state.counters["cpu_ms_per_MB"] = benchmark::Counter(
        static_cast<double>(bytes) / 1e9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    Cam_reset_dll();
    DravlinkUseBackends(nullptr, nullptr);
}

void BM_Download115200(benchmark::State& s) { Download(s, camsim::Transport::Serial, 5); }
void BM_Download230400(benchmark::State& s) { Download(s, camsim::Transport::Serial, 6); }
void BM_DownloadUsb(benchmark::State& s) { Download(s, camsim::Transport::Usb, 2); }

BENCHMARK(BM_Download115200)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Download230400)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DownloadUsb)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
