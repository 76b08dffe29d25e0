// camsim-pty: the simulated camera on a pseudo-terminal, for tests that run
// the host in another process.
//
//   camsim-pty --link PATH [--pictures N] [--picture-size BYTES]
//              [--thumbnail-size BYTES] [--folder NAME]... [--sound]
//              [--awake] [--type TEXT] [--id TEXT] [--clock-now]
//              [--transcript FILE] [--fault TEXT]...
//
// --type sets the camera's type text (which tells a host the model), --id the
// ID its owner gave it;
// --clock-now sets the camera's clock to this machine's local time, as a
// camera whose owner set its clock would have it.
//
// Prints "ready PATH" on standard output once the link is published, then runs
// until SIGTERM or SIGINT, or until a hang-up fault closes the line.
#include "tools/camsim/FaultText.h"
#include "tools/camsim/PtyBridge.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

camsim::PtyBridge* g_bridge = nullptr;

void OnSignal(int) {
    // Stop() only sets a flag and writes one byte to a pipe.
    if (g_bridge) g_bridge->Stop();
}

int Usage(const char* why) {
    std::fprintf(stderr,
                 "camsim-pty: %s\n"
                 "usage: camsim-pty --link PATH [--pictures N] [--picture-size BYTES] "
                 "[--thumbnail-size BYTES]\n"
                 "                  [--folder NAME]... [--sound] [--awake] [--type TEXT] "
                 "[--id TEXT] [--clock-now]\n"
                 "                  [--transcript FILE] [--fault TEXT]...\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string link, transcript, type, id;
    long pictures = 0, pictureSize = 20000, thumbnailSize = 1500;
    bool sound = false, awake = false, clockNow = false;
    std::vector<std::string> folders;
    std::vector<camsim::Fault> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        auto number = [&](long& out) {
            const char* v = value();
            if (!v) return false;
            char* end = nullptr;
            out = std::strtol(v, &end, 0);
            return *end == '\0' && out >= 0;
        };
        if (a == "--link") {
            const char* v = value();
            if (!v) return Usage("--link needs a path");
            link = v;
        } else if (a == "--transcript") {
            const char* v = value();
            if (!v) return Usage("--transcript needs a file");
            transcript = v;
        } else if (a == "--pictures") {
            if (!number(pictures)) return Usage("--pictures needs a count");
        } else if (a == "--picture-size") {
            if (!number(pictureSize)) return Usage("--picture-size needs a size");
        } else if (a == "--thumbnail-size") {
            if (!number(thumbnailSize)) return Usage("--thumbnail-size needs a size");
        } else if (a == "--folder") {
            const char* v = value();
            if (!v) return Usage("--folder needs a name");
            folders.emplace_back(v);
        } else if (a == "--sound") {
            sound = true;
        } else if (a == "--awake") {
            awake = true;
        } else if (a == "--type") {
            const char* v = value();
            if (!v) return Usage("--type needs a text");
            type = v;
        } else if (a == "--id") {
            const char* v = value();
            if (!v) return Usage("--id needs a text");
            id = v;
        } else if (a == "--clock-now") {
            clockNow = true;
        } else if (a == "--fault") {
            const char* v = value();
            if (!v) return Usage("--fault needs a fault text");
            std::string error;
            auto f = camsim::ParseFault(v, &error);
            if (!f) return Usage(error.c_str());
            faults.push_back(*f);
        } else {
            return Usage(("unknown argument " + a).c_str());
        }
    }
    if (link.empty()) return Usage("--link is required");

    camsim::SimConfig config;
    config.asleep = !awake;
    camsim::PtyBridge bridge(config);
    std::string error;
    if (!bridge.Open(link, &error)) {
        std::fprintf(stderr, "camsim-pty: %s\n", error.c_str());
        return 1;
    }
    std::FILE* log = nullptr;
    if (!transcript.empty()) {
        log = std::fopen(transcript.c_str(), "w");
        if (!log) {
            std::fprintf(stderr, "camsim-pty: cannot write %s: %s\n", transcript.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    bridge.WithSimulator([&](camsim::Simulator& sim) {
        auto& cam = sim.Camera();
        auto fill = [&](camsim::Folder& f) {
            cam.AddPictures(f, static_cast<int>(pictures), static_cast<std::size_t>(pictureSize),
                            static_cast<std::size_t>(thumbnailSize));
            if (sound)
                for (auto& p : f.pictures) p.sound = camsim::MakePackedSound(2000);
        };
        if (folders.empty()) {
            fill(cam.Root());
        } else {
            for (const auto& name : folders) fill(cam.AddFolder(cam.Root(), name));
        }
        if (!type.empty()) cam.SetText(camsim::reg::kCameraType, type);
        if (!id.empty()) cam.SetText(camsim::reg::kCameraId, id);
        if (clockNow) {
            // The camera keeps local time: seconds since 1970 as the wall
            // clock here reads.
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            cam.SetStoredValue(camsim::reg::kClock,
                               static_cast<std::uint32_t>(now + local.tm_gmtoff));
        }
        for (const auto& f : faults) sim.Inject(f);
        if (log) sim.Log().StreamTo(log, false);
    });

    g_bridge = &bridge;
    struct sigaction sa {
    };
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("ready %s\n", bridge.LinkPath().c_str());
    std::fflush(stdout);
    bridge.Run();
    g_bridge = nullptr;
    if (log) std::fclose(log);
    return 0;
}
