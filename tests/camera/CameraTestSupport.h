#pragma once
// The camera object on the camera simulator: the library's port and clock are
// the simulator's (CamOnSim), and so are the object's waits and the PC's
// clock, so every wait of a connect passes in virtual time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/QzCameraConstants.h"
#include "camera/QzCameraHost.h"
#include "camera/QzXVelmoraCamera.h"
#include "core/image/QzProgress.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "tests/camlib/CamOnSim.h"

// The PC's side: configuration values, a clock standing at a fixed moment in
// a chosen time zone, waits on the simulator's clock, messages recorded.
class SimCameraHost : public QzCameraHost
{
public:
    explicit SimCameraHost(camsim::Simulator*& sim) : m_sim(sim) {}

    int GetComPort() override { return comPort; }
    int GetBaudRate() override { return baudRate; }
    void SetComPort(int code) override {
        comPort = code;
        ++configWrites;
    }
    void SetBaudRate(int code) override {
        baudRate = code;
        ++configWrites;
    }
    int64_t NowUtc() override { return nowUtc; }
    int32_t UtcOffset(int64_t) override { return utcOffset; }
    void SleepMs(int milliseconds) override {
        sleptMs += milliseconds;
        if (m_sim != nullptr) m_sim->Advance(camsim::Ms(milliseconds));
    }
    void ShowMessage(unsigned stringId) override { messages.push_back(stringId); }

    int comPort = 1;
    int baudRate = 2;
    int configWrites = 0;
    int64_t nowUtc = 1700000000;  // 2023-11-14 22:13:20 UTC
    int32_t utcOffset = 9 * 3600;
    long long sleptMs = 0;
    std::vector<unsigned> messages;

private:
    camsim::Simulator*& m_sim;
};

// A progress that asks to cancel once it has reached a percentage.
class CancelAtProgress : public QzNullProgress
{
public:
    explicit CancelAtProgress(int cancelAt) : m_cancelAt(cancelAt) {}
    void SetPos(int pos) override {
        last = pos;
        if (pos >= m_cancelAt) m_cancelled = true;
    }
    int IsCancelled() override { return m_cancelled ? 1 : 0; }
    int last = -1;

private:
    int m_cancelAt;
    bool m_cancelled = false;
};

class CameraOnSim : public CamOnSim
{
protected:
    void StartCamera(camsim::SimConfig config = {}) {
        config.asleep = false;
        Start(config);
        m_simPointer = sim_.get();
        host_.messages.clear();
        host_.configWrites = 0;
        camera_ = std::make_unique<QzXVelmoraCamera>(host_);
    }
    void TearDown() override {
        camera_.reset();
        m_simPointer = nullptr;
        CamOnSim::TearDown();
    }
    // The camera's type text names a model of that class.
    void SetModelClass(int modelClass) {
        for (const auto& m : qzcam::kModelCodes)
            if (m.modelClass == modelClass) sim_->Camera().SetText(27, std::string(m.code) + " X");
    }
    // The camera's clock in its own local time, the PC's time zone being the host's.
    void SetCameraClockOffBy(int64_t seconds) {
        sim_->Camera().SetStoredValue(
            2, static_cast<uint32_t>(host_.nowUtc + host_.utcOffset + seconds));
    }
    uint32_t CameraClock() { return sim_->Camera().StoredValue(2); }
    // Connected at a fixed speed, class as given (0: the simulator's own type text).
    void ConnectAs(int modelClass) {
        if (modelClass != 0) SetModelClass(modelClass);
        SetCameraClockOffBy(0);
        ASSERT_EQ(camera_->Connect(), 0);
        ASSERT_EQ(camera_->GetModelClass(), modelClass);
    }

    camsim::Simulator* m_simPointer = nullptr;
    SimCameraHost host_{m_simPointer};
    std::unique_ptr<QzXVelmoraCamera> camera_;
};
