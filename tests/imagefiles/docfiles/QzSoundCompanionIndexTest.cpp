// Sound clips beside pictures, found through one listing per folder: a folder
// is read once for all its pictures, read again once it changes, and shared
// safely between threads.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "imagefiles/docfiles/QzSoundCompanionIndex.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/SystemCallLog.h"

using namespace ImageFileTest;

namespace {

// A folder of pictures "p0000.jpg" ... where every tenth has its sound clip
// in capitals ("P0000.WAV"), as cameras write them.
struct SoundFolder {
    explicit SoundFolder(int count) {
        for (int i = 0; i < count; ++i) {
            pictures.push_back(dir.Path(Name("p%04d.jpg", i)));
            WriteFile(pictures.back(), "");
            if (i % 10 == 0) {
                sounds.push_back(dir.Path(Name("P%04d.WAV", i)));
                WriteFile(sounds.back(), "RIFF");
            } else {
                sounds.push_back("");
            }
        }
    }
    static std::string Name(const char* format, int i) {
        char name[32];
        std::snprintf(name, sizeof name, format, i);
        return name;
    }
    TempDir dir;
    std::vector<std::string> pictures;
    std::vector<std::string> sounds;  // expected for each picture, "" for none
};

// Lets the folder's last change grow old enough that a listing read now is
// sure to see every change after it (file systems that keep whole seconds
// need two of them).
void LetTheFolderSettle(const std::string& folder) {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0 && (st.st_mtim.tv_nsec == 0 || st.st_ctim.tv_nsec == 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
}

std::string SoundOf(const std::string& picture) {
    std::unique_ptr<QzXDocumentFile> doc(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile());
    QzXDiskFile file(picture.c_str());
    doc->AttachFile(&file);
    QzString sound;
    doc->GetSoundFileName(&sound);
    return sound.GetText();
}

int FolderReads(const std::vector<std::string>& log, const std::string& folder) {
    return static_cast<int>(std::count(log.begin(), log.end(), "opendir " + folder));
}

}  // namespace

// Every picture of a folder without an exactly named clip needs the folder's
// names; they must come from one reading, not one per picture.
TEST(SoundCompanion, AFolderIsReadOnceForAllItsPictures) {
    SoundFolder folder(2000);
    LetTheFolderSettle(folder.dir.path());
    SystemCallLog::Start();
    int wrong = 0;
    for (size_t i = 0; i < folder.pictures.size(); ++i)
        wrong += SoundOf(folder.pictures[i]) != folder.sounds[i];
    std::vector<std::string> log = SystemCallLog::Stop();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(FolderReads(log, folder.dir.path()), 1);
}

// The listing must follow the folder: clips that appear, disappear or are
// renamed after it was read are seen at the next lookup, even when the change
// comes right after the reading (within one step of the file system's clock).
TEST(SoundCompanion, ChangesAfterTheFolderWasReadAreSeen) {
    struct Case {
        const char* name;
        bool settle;         // let the folder's last change grow old before the first lookup
        const char* before;  // the clip beside "pic.jpg" before the change ("" none)
        const char* after;   // and after it
    };
    const Case cases[] = {
        {"a clip appears", true, "", "PIC.WAV"},
        {"a clip appears right after the reading", false, "", "Pic.Wav"},
        {"a clip goes", true, "PIC.WAV", ""},
        {"a clip is renamed", true, "PIC.WAV", "pIC.wAV"},
        {"a clip is renamed right after the reading", false, "PIC.WAV", "PiC.WaV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string picture = dir.Path("pic.jpg");
        WriteFile(picture, "");
        WriteFile(dir.Path("other.wav"), "RIFF");
        if (*c.before) WriteFile(dir.Path(c.before), "RIFF");
        if (c.settle) LetTheFolderSettle(dir.path());
        EXPECT_EQ(SoundOf(picture), *c.before ? dir.Path(c.before) : "");
        if (*c.before && *c.after)
            ASSERT_EQ(::rename(dir.Path(c.before).c_str(), dir.Path(c.after).c_str()), 0);
        else if (*c.before)
            ASSERT_EQ(::unlink(dir.Path(c.before).c_str()), 0);
        else
            WriteFile(dir.Path(c.after), "RIFF");
        EXPECT_EQ(SoundOf(picture), *c.after ? dir.Path(c.after) : "");
    }
}

// A memory card swapped for another: the same folder path now names another
// folder, whose names are read afresh.
TEST(SoundCompanion, AFolderReplacedUnderTheSamePathIsReadAfresh) {
    TempDir dir;
    const std::string folder = dir.Path("card"), old = dir.Path("card.old");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    WriteFile(folder + "/pic.jpg", "");
    LetTheFolderSettle(folder);
    EXPECT_EQ(SoundOf(folder + "/pic.jpg"), "");
    ASSERT_EQ(::rename(folder.c_str(), old.c_str()), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    WriteFile(folder + "/pic.jpg", "");
    WriteFile(folder + "/PIC.WAV", "RIFF");
    LetTheFolderSettle(folder);
    EXPECT_EQ(SoundOf(folder + "/pic.jpg"), folder + "/PIC.WAV");
}

// Browsing threads look up clips side by side (each folder's listing is
// shared, and replaced when a folder changes while others read it).
TEST(SoundCompanion, LookupsFromSeveralThreadsAgree) {
    SoundFolder folder(600);
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (size_t i = t; i < folder.pictures.size(); i += 2)
                    wrong[t] += QzSoundCompanionIndex::Shared().Find(folder.pictures[i]) !=
                                folder.sounds[i];
        });
    // Changes beside the pictures meanwhile make the folder be read again.
    for (int i = 0; i < 20; ++i) WriteFile(folder.dir.Path(SoundFolder::Name("x%d.wav", i)), "");
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
