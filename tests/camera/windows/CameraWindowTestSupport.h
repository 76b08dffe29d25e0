#pragma once
// The camera's windows on the simulator: a window host over the simulated
// camera's host (its fixed clock and time zone), recording what the windows
// ask of the program.

#include <QApplication>
#include <QString>
#include <string>
#include <vector>

#include "camera/windows/QzCameraWindowHost.h"
#include "tests/camera/CameraTestSupport.h"

namespace camera_windows_test {

inline void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "camera_windows_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
}

class RecordingWindowHost : public QzCameraWindowHost
{
public:
    RecordingWindowHost(SimCameraHost& clock, std::unique_ptr<QzXVelmoraCamera>& camera)
        : clock_(clock), camera_(camera) {}

    QzXVelmoraCamera* GetCamera() override { return camera_.get(); }
    int IsCameraConnected() override { return connectedFlag; }
    void SetCameraConnected(int connected) override {
        connectedFlag = connected;
        ++connectedSets;
    }
    int ReportCameraError(int code) override {
        reportedErrors.push_back(code);
        return code;
    }
    void ShowMessage(unsigned stringId) override { messages.push_back(stringId); }
    void SetStatusText(const QString&) override {}
    void RefreshCameraTree() override { ++treeRefreshes; }
    void ShowCameraFolder(const QString& location) override { openedFolders.push_back(location); }
    void SleepMs(int milliseconds) override { clock_.SleepMs(milliseconds); }
    int64_t NowUtc() override { return clock_.nowUtc; }
    int32_t UtcOffset(int64_t utc) override { return clock_.UtcOffset(utc); }

    int connectedFlag = 0;
    int connectedSets = 0;
    int treeRefreshes = 0;
    std::vector<int> reportedErrors;
    std::vector<unsigned> messages;
    std::vector<QString> openedFolders;

private:
    SimCameraHost& clock_;
    std::unique_ptr<QzXVelmoraCamera>& camera_;
};

// Register writes the host sent (set-register commands and data writes):
// the transcript's command packets whose subcommand writes.
inline std::vector<int> WrittenRegisters(const camsim::Transcript& log) {
    std::vector<int> registers;
    for (const auto& e : log.Of(camsim::kFrameCommand, camsim::Direction::ToCamera)) {
        if (e.bytes.size() < 6) continue;
        const uint8_t sub = e.bytes[4];
        if (sub == 0x00 || sub == 0x03 || sub == 0x05) registers.push_back(e.bytes[5]);
    }
    return registers;
}

}  // namespace camera_windows_test
