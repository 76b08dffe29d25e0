#pragma once
// A test fixture that puts the camera simulator behind the camera library:
// the library's state is reset, its port and clock point at the simulator, and
// helpers read what crossed the line.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camlib/CamState.h"
#include "camlib/Dravlink.h"
#include "tests/camlib/SimPort.h"
#include "tools/camsim/Simulator.h"

class CamOnSim : public ::testing::Test
{
protected:
    void TearDown() override { Stop(); }

    // A fresh simulator behind a freshly reset library.
    void Start(camsim::SimConfig config = {}) {
        Stop();
        sim_ = std::make_unique<camsim::Simulator>(config);
        port_ = std::make_unique<SimPort>(*sim_);
        clock_ = std::make_unique<SimClock>(*sim_);
        DravlinkUseBackends(port_.get(), clock_.get());
        Cam_reset_dll();
        // The verified-speed flag outlives a reset; start every test without it.
        Cam_set_speed(2);
        Cam().speedIndex = 0;
        Cam().lastError = 0;
        Cam().usb = ComUsbDeviceRecord{};
    }

    void Stop() {
        if (!sim_) return;
        Cam_reset_dll();
        DravlinkUseBackends(nullptr, nullptr);
        clock_.reset();
        port_.reset();
        sim_.reset();
    }

    // Chooses the port and opens a session at that speed index.
    int Connect(int port = 1, int speed = 2) {
        if (Cam_set_port(port) != port) return Cam_error();
        Cam_set_speed(speed);
        return Cam_session_enabled(1);
    }

    // Frames that crossed the line since the last Forget().
    size_t ToCamera(uint32_t kinds) const {
        return sim_->Log().Count(kinds, camsim::Direction::ToCamera);
    }
    size_t ToHost(uint32_t kinds) const {
        return sim_->Log().Count(kinds, camsim::Direction::ToHost);
    }
    // Command packets of one subcommand (and register) the camera received.
    size_t Commands(int subcommand, int reg = -1) const {
        size_t n = 0;
        for (const auto& e : sim_->Log().Of(camsim::kFrameCommand, camsim::Direction::ToCamera)) {
            if (e.bytes.size() >= 6 && e.bytes[4] == subcommand && (reg < 0 || e.bytes[5] == reg))
                ++n;
        }
        return n;
    }
    void Forget() { sim_->Log().Clear(); }
    long long NowMs() const { return sim_->Now() / camsim::kMicrosPerMs; }
    std::string Transcript() const { return sim_->Log().Text(); }

    std::unique_ptr<camsim::Simulator> sim_;
    std::unique_ptr<SimPort> port_;
    std::unique_ptr<SimClock> clock_;
};
