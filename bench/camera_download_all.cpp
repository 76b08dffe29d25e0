// Download of every picture of a USB camera into a folder through the
// program's download-all (camera catalog, file names, duplicate checks,
// progress, file writes) against the camera library's own reads of the same
// pictures, alternated in one run on one in-process simulated camera:
//   camera_download_all [PICTURES [MEGABYTES [RUNS [FOLDER]]]]
// (defaults 50 pictures of 1 MB, 5 runs, a new folder under /dev/shm). The
// simulator keeps the line's time on its own virtual clock, so the wall time
// of both sides is processor work, the simulator's included; ours over the
// library's is what the program's layers add to a download.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPeers.h"
#include "browser/camera/VelmoraCameraContactSheetDocument.h"
#include "browser/camera/VelmoraCameraDownloadAll.h"
#include "camera/QzCameraConstants.h"
#include "camera/QzCameraHost.h"
#include "camera/QzXVelmoraCamera.h"
#include "camlib/CamState.h"
#include "camlib/Dravlink.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"
#include "tests/camlib/SimPort.h"
#include "tools/camsim/Simulator.h"

namespace {

// The PC's side of the camera object: the USB port, waits on the
// simulator's clock, messages ignored.
class BenchCameraHost : public QzCameraHost
{
public:
    explicit BenchCameraHost(camsim::Simulator& sim) : sim_(sim) {}
    int GetComPort() override { return qzcam::kPortUsb; }
    int GetBaudRate() override { return qzcam::kSpeedFirstTry; }
    void SetComPort(int) override {}
    void SetBaudRate(int) override {}
    int64_t NowUtc() override { return 1700000000; }
    int32_t UtcOffset(int64_t) override { return 0; }
    void SleepMs(int milliseconds) override { sim_.Advance(camsim::Ms(milliseconds)); }
    void ShowMessage(unsigned stringId) override {
        std::fprintf(stderr, "camera message %u\n", stringId);
    }

private:
    camsim::Simulator& sim_;
};

int Arg(int argc, char** argv, int i, int fallback) {
    return argc > i ? std::atoi(argv[i]) : fallback;
}

void EmptyFolder(const QString& folder) {
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) dir.remove(name);
}

}  // namespace

int main(int argc, char** argv) {
    const int pictures = Arg(argc, argv, 1, 50);
    const int megabytes = Arg(argc, argv, 2, 1);
    const int runs = Arg(argc, argv, 3, 5);
    if (pictures < 1 || megabytes < 1 || runs < 1) {
        std::fprintf(stderr, "usage: %s [PICTURES [MEGABYTES [RUNS [FOLDER]]]]\n", argv[0]);
        return 2;
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::unique_ptr<QzResourceModule> strings(QzResourceModule::OpenProgramModule());
    if (!strings) {
        std::fprintf(stderr, "the program's strings do not load\n");
        return 1;
    }
    QzResourceModule::SetCurrent(strings.get());
    QTemporaryDir shm(QStringLiteral("/dev/shm/vp-download-XXXXXX"));
    const QString target = argc > 4 ? QString::fromLocal8Bit(argv[4]) : shm.path();
    if (!QDir().mkpath(target)) {
        std::fprintf(stderr, "no folder %s\n", qPrintable(target));
        return 1;
    }

    // A large-block USB camera with folders, its pictures in one folder.
    const size_t bytes = static_cast<size_t>(megabytes) * 1024 * 1024;
    camsim::SimConfig simConfig;
    simConfig.transport = camsim::Transport::Usb;
    simConfig.usbVendor = 0x04B8;
    simConfig.usbProduct = 0x0403;
    simConfig.asleep = false;
    camsim::Simulator sim(simConfig);
    // The simulator's transcript keeps nothing: a copy of every block, in
    // memory faulted in again after each run's clearing, is the test tool's
    // work; it weighed on both sides alike (up to two thirds of the library's
    // time) and hid what the program adds.
    sim.Log().StreamTo(nullptr, false);
    auto& cam = sim.Camera();
    cam.settings.capacity = static_cast<uint32_t>(bytes * static_cast<size_t>(pictures + 4));
    camsim::Folder& folder = cam.AddFolder(cam.Root(), "DCIM100");
    for (int i = 0; i < pictures; ++i)
        cam.AddPicture(folder, camsim::MakePicture(static_cast<uint32_t>(i + 1), bytes, 2000));
    for (const auto& model : qzcam::kModelCodes)
        if (model.modelClass == qzcam::kClassFolders)
            cam.SetText(27, std::string(model.code) + " X");
    cam.SetStoredValue(2, 1700000000);
    SimPort port(sim);
    SimClock clock(sim);
    DravlinkUseBackends(&port, &clock);
    Cam_reset_dll();

    BenchCameraHost host(sim);
    QzXVelmoraCamera camera(host);
    if (camera.Connect() != 0 || !camera.HasFolders()) {
        std::fprintf(stderr, "the camera does not connect\n");
        return 1;
    }
    QzString type;
    type.LoadResourceString(kIdsCameraServerType);
    QzCS_SetPhotoDevice(&camera, &type);
    VelmoraCameraContactSheetDocument::Services services;
    services.camera = [&] { return &camera; };
    services.isCameraConnected = [&] { return camera.IsConnected() ? 1 : 0; };
    services.reportCameraError = [](int code) {
        std::fprintf(stderr, "camera error %d\n", code);
        return code;
    };
    services.temporaryFolder = [&] { return target; };
    VelmoraCameraContactSheetDocument::SetServices(services);

    const auto ours = [&] {
        VelmoraCameraDownloadAll run;
        QString into = target;
        const bool ok = run.DownloadAllToFolder(&into);
        return ok && run.GetFailures().isEmpty();
    };
    std::vector<uint8_t> buffer(bytes);
    const auto library = [&] {
        bool ok = Cam_set_folder_name("\\") == 0 && Cam_set_folder_name(folder.name.c_str()) == 0;
        for (int i = 1; ok && i <= pictures; ++i) {
            const int size = Cam_get_picture_size(i);
            ok = size > 0 && static_cast<size_t>(size) <= buffer.size() &&
                 Cam_get_picture_buffer(buffer.data(), static_cast<uint32_t>(size), i) == 0;
        }
        return ok;
    };
    // The least a download into files can cost: the same reads, each
    // picture then written to a new file of its own.
    const auto libraryAndFiles = [&] {
        bool ok = Cam_set_folder_name("\\") == 0 && Cam_set_folder_name(folder.name.c_str()) == 0;
        for (int i = 1; ok && i <= pictures; ++i) {
            const int size = Cam_get_picture_size(i);
            ok = size > 0 && static_cast<size_t>(size) <= buffer.size() &&
                 Cam_get_picture_buffer(buffer.data(), static_cast<uint32_t>(size), i) == 0;
            const QByteArray path = QFile::encodeName(target + QStringLiteral("/raw%1.jpg").arg(i));
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            ok = ok && fd >= 0 && ::write(fd, buffer.data(), static_cast<size_t>(size)) == size;
            if (fd >= 0) ok = ::close(fd) == 0 && ok;
        }
        return ok;
    };
    // Alternated, the order turning each run, the files of the run before
    // removed outside the timing; one run of each first, not timed.
    const std::vector<std::function<bool()>> sides = {ours, library, libraryAndFiles};
    std::vector<std::vector<double>> seconds(sides.size());
    bool ok = true;
    for (int run = -1; run < runs; ++run)
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t side = (k + static_cast<size_t>(run + 1)) % sides.size();
            EmptyFolder(target);
            const double start = BenchSeconds();
            ok = sides[side]() && ok;
            if (run >= 0) seconds[side].push_back(BenchSeconds() - start);
        }
    EmptyFolder(target);
    ours();
    PeerTiming timing{Median(seconds[0]), Median(seconds[1]), ok};
    PeerTiming withFiles{Median(seconds[0]), Median(seconds[2]), ok};

    // What the last run of ours left is what the camera holds.
    bool same = timing.ok;
    for (const camsim::Picture& picture : folder.pictures) {
        QFile file(target + QLatin1Char('/') + QString::fromStdString(picture.fileName));
        const QByteArray got = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (got != QByteArray(reinterpret_cast<const char*>(picture.data.data()),
                              static_cast<qsizetype>(picture.data.size())))
            same = false;
    }
    if (!same) std::printf("the downloaded files differ from the camera's\n");
    const auto range = [](const std::vector<double>& v) {
        const auto [low, high] = std::minmax_element(v.begin(), v.end());
        return std::to_string(static_cast<int>(*low * 1e3)) + ".." +
               std::to_string(static_cast<int>(*high * 1e3)) + " ms";
    };
    std::printf(
        "%d x %d MB over USB, download all: ours %.1f ms (%s); library reads %.1f ms (%s),"
        " ours/reads %.2f; reads written to files %.1f ms (%s), ours/that %.2f;"
        " threads 1/1 (both read on the calling thread)\n",
        pictures, megabytes, timing.ours * 1e3, range(seconds[0]).c_str(), timing.peer * 1e3,
        range(seconds[1]).c_str(), timing.ours / timing.peer, withFiles.peer * 1e3,
        range(seconds[2]).c_str(), withFiles.ours / withFiles.peer);
    EmptyFolder(target);
    QzCS_SetPhotoDevice(nullptr, &type);
    VelmoraCameraContactSheetDocument::SetServices({});
    Cam_reset_dll();
    DravlinkUseBackends(nullptr, nullptr);
    return same ? 0 : 1;
}
