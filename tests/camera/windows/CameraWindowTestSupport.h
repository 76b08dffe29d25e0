#pragma once
// The camera's windows on the simulator: a window host over the simulated
// camera's host (its fixed clock and time zone), recording what the windows
// ask of the program.

#include <QApplication>
#include <QMimeData>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/windows/QzCameraWindowHost.h"
#include "resources/QzResourceModule.h"
#include "tests/camera/CameraTestSupport.h"

namespace camera_windows_test {

inline void EnsureApplication() {
    static std::unique_ptr<QzResourceModule> module;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "camera_windows_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the test program
    }
    // The windows' texts and the drag marker's type come from the program's
    // string table.
    if (!QzResourceModule::Current()) {
        module.reset(QzResourceModule::OpenProgramModule());
        QzResourceModule::SetCurrent(module.get());
    }
}

// A progress whose user cancels once the outer level reached a position;
// its nested levels share the cancel, as one dialog's button ends them all.
class CancelAtPosition : public QzNullProgress
{
public:
    explicit CancelAtPosition(int cancelAt, std::shared_ptr<bool> cancelled = nullptr)
        : cancelAt_(cancelAt),
          cancelled_(cancelled ? std::move(cancelled) : std::make_shared<bool>(false)) {}
    void SetPos(int pos) override {
        if (cancelAt_ >= 0 && pos >= cancelAt_) *cancelled_ = true;
    }
    int IsCancelled() override { return *cancelled_ ? 1 : 0; }
    std::unique_ptr<QzProgress> MakeChild() override {
        return std::make_unique<CancelAtPosition>(-1, cancelled_);
    }

private:
    int cancelAt_;
    std::shared_ptr<bool> cancelled_;
};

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
    bool AskYesNo(unsigned stringId) override {
        questions.push_back(stringId);
        return answerYes;
    }
    std::unique_ptr<QzProgress> MakeProgress() override {
        return std::make_unique<CancelAtPosition>(cancelAtPosition);
    }
    int CheckUploadCompatibility(const QString& path) override {
        checkedUploads.push_back(path);
        return uploadCheck ? uploadCheck(path) : 0;
    }
    // The test's own drags carry this object; anything else is foreign.
    bool IsOwnCameraDrag(const QMimeData* data) override {
        return data != nullptr && data == ownCameraDrag;
    }
    void StartCameraDrag(QWidget*, const QString& location) override {
        draggedLocations.push_back(location);
    }
    void CheckCameraCatalogConnection() override { ++catalogChecks; }

    int connectedFlag = 0;
    int cancelAtPosition = -1;  // where the user cancels the progress (-1: never)
    bool answerYes = true;
    std::function<int(const QString&)> uploadCheck;
    const QMimeData* ownCameraDrag = nullptr;
    int catalogChecks = 0;
    std::vector<unsigned> questions;
    std::vector<QString> checkedUploads;
    std::vector<QString> draggedLocations;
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
