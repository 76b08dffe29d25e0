// A sound clip downloaded from the simulated camera and expanded to 8-bit
// samples is a WAVE file that sox reads with the camera's rate and length.

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "camlib/Dravlink.h"
#include "tests/camlib/CamOnSim.h"
#include "tests/support/TestTempDir.h"

namespace {

// Runs soxi with one option and returns what it prints, without trailing newlines and spaces. If
// the command cannot run or soxi rejects the file, the result is empty and matches none of the
// expected values. The path is put in single quotes, so it must not contain one.
std::string SoxiOutput(const std::string& option, const std::string& path) {
    const std::string command = "soxi " + option + " '" + path + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

class SoundClipPeer : public CamOnSim
{
};

TEST_F(SoundClipPeer, ExpandedClipIsAWaveFileSoxReads) {
    if (system("command -v soxi >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    Start();
    ASSERT_EQ(Connect(), 0);
    // The sound is attached through this reference after the picture has been added.
    camsim::Picture& p =
        sim_->Camera().AddPicture(sim_->Camera().Root(), camsim::MakePicture(1, 3000, 200));
    // 3000 packed bytes: 6000 samples at 11025 per second.
    p.sound = camsim::MakePackedSound(3000, {}, 11025);
    const int size = Cam_get_audio_size(1);
    // A 44-byte header plus one byte per sample: 3000 packed bytes at two samples each make 6000,
    // so 6044 in all.
    ASSERT_EQ(size, 44 + 6000);
    std::string clip(static_cast<size_t>(size), '\0');
    ASSERT_EQ(Cam_get_audio_buffer(reinterpret_cast<uint8_t*>(clip.data()),
                                   static_cast<uint32_t>(size), 1),
              0);
    TestTempDir dir;
    const std::string path = dir.Path("clip.wav");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before soxi opens it.
    std::ofstream(path, std::ios::binary).write(clip.data(), static_cast<std::streamsize>(size));
    EXPECT_EQ(SoxiOutput("-r", path), "11025");
    EXPECT_EQ(SoxiOutput("-s", path), "6000");
    EXPECT_EQ(SoxiOutput("-b", path), "8");
    EXPECT_EQ(SoxiOutput("-c", path), "1");
}

}  // namespace
