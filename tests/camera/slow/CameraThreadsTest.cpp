// Two threads on one camera object, as the program has them: the camera
// server's thumbnail thread reading thumbnails in one folder while the user
// interface erases pictures in another. Built and run under ThreadSanitizer
// as well (scripts/test). The transcript shows every exchange whole and
// every erase right after its own select, in the folder it was meant for.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/camera/CameraTestSupport.h"

namespace {

class CameraThreadsTest : public CameraOnSim
{
};

// The text of a folder select (a small write to register 84).
bool IsFolderSelect(const camsim::TranscriptEntry& e, std::string* name) {
    if (e.bytes.size() < 7 || e.bytes[4] != 0x03 || e.bytes[5] != 84) return false;
    name->clear();
    for (size_t i = 6; i + 2 < e.bytes.size() && e.bytes[i] != 0; ++i)
        name->push_back(static_cast<char>(e.bytes[i]));
    return true;
}

TEST_F(CameraThreadsTest, ThumbnailThreadAndEraseLoopNeverInterleave) {
    StartCamera();
    camsim::CameraModel& cam = sim_->Camera();
    cam.AddPictures(cam.AddFolder(cam.Root(), "X"), 24, 2000, 300);
    cam.AddPictures(cam.AddFolder(cam.Root(), "Z"), 6, 2000, 300);
    ConnectAs(9);
    Forget();

    std::vector<std::string> names;
    for (const auto& p : cam.Root().folders[0].pictures) names.push_back(p.fileName);
    const std::vector<camsim::Picture> zBefore = cam.Root().folders[1].pictures;

    std::atomic<bool> done{false};
    std::atomic<int> thumbnails{0};
    std::atomic<int> thumbnailFailures{0};
    std::thread thumbnailThread([&] {
        for (int i = 0; !done; ++i) {
            QzXMemoryFile* file = nullptr;
            const int rc = camera_->GetThumbnailIn("Z", file, i % 6);
            if (rc == qzcam::kBusy) {
                std::this_thread::yield();
                continue;
            }
            if (rc == 0 && file != nullptr && file->GetSize() == 300) {
                ++thumbnails;
            } else {
                ++thumbnailFailures;
            }
            delete file;
        }
    });

    const size_t erases = 16;
    std::vector<int> answers;
    while (answers.size() < erases) {
        const int rc = camera_->ErasePictureIn("X", 0, names.front().c_str());
        if (rc == qzcam::kBusy) {
            std::this_thread::yield();
            continue;
        }
        answers.push_back(rc);
        if (rc == 0) names.erase(names.begin());
    }
    // Let the thumbnail thread have the camera for a few rounds more.
    const int seen = thumbnails;
    while (thumbnails < seen + 3) std::this_thread::yield();
    done = true;
    thumbnailThread.join();

    EXPECT_EQ(answers, std::vector<int>(erases, 0));
    EXPECT_EQ(thumbnailFailures, 0);
    // The pictures erased are the ones the erase loop named.
    sim_->Advance(camsim::Ms(1000));
    std::vector<std::string> left;
    for (const auto& p : cam.Root().folders[0].pictures) left.push_back(p.fileName);
    EXPECT_EQ(left, names);
    EXPECT_EQ(cam.Root().folders[1].pictures.size(), zBefore.size());

    // Every command is answered before the next goes out; every erase follows
    // its own picture select directly, in folder X; every thumbnail read is
    // in folder Z.
    std::string folder;
    bool answered = true;
    const camsim::TranscriptEntry* previousCommand = nullptr;
    int erasesSeen = 0;
    int thumbnailReads = 0;
    for (const camsim::TranscriptEntry& e : sim_->Log().Entries()) {
        if (e.direction == camsim::Direction::ToHost) {
            answered = true;
            continue;
        }
        if (e.kind != camsim::kFrameCommand) continue;
        EXPECT_TRUE(answered) << e.Text();
        answered = false;
        std::string name;
        if (IsFolderSelect(e, &name) && name != "\\") folder = name;
        if (e.bytes.size() >= 6 && e.bytes[4] == 0x02 && e.bytes[5] == 7) {
            ++erasesSeen;
            ASSERT_NE(previousCommand, nullptr);
            EXPECT_EQ(previousCommand->bytes[4], 0x00) << e.Text();  // a set-register ...
            EXPECT_EQ(previousCommand->bytes[5], 4) << e.Text();     // ... of the picture select
            EXPECT_EQ(previousCommand->bytes[6], 1) << e.Text();     // the first picture
            EXPECT_EQ(folder, "X") << e.Text();
        }
        if (e.bytes.size() >= 6 && (e.bytes[4] == 0x04 || e.bytes[4] == 0x06) && e.bytes[5] == 15) {
            ++thumbnailReads;
            EXPECT_EQ(folder, "Z") << e.Text();
        }
        previousCommand = &e;
    }
    EXPECT_EQ(erasesSeen, static_cast<int>(erases));
    EXPECT_GE(thumbnailReads, 3);
}

}  // namespace
