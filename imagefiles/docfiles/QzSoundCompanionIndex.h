// Finds a picture's sound clip: the file with the picture's path, its
// extension replaced by ".wav", in any letter case, in the picture's folder.
// Cameras and other systems write "PIC0001.WAV" beside "pic0001.jpg", so a
// picture without an exactly named clip needs the folder's names; reading a
// folder of 10,000 pictures once for each of them would take minutes. The
// index therefore keeps, for each folder it has read, the folder's ".wav"
// names by their lower-case form, and reads a folder again only once it has
// changed. One index serves the whole process, from any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class QzSoundCompanionIndex
{
public:
    QzSoundCompanionIndex() = default;
    QzSoundCompanionIndex(const QzSoundCompanionIndex&) = delete;
    QzSoundCompanionIndex& operator=(const QzSoundCompanionIndex&) = delete;

    // The index the document files use.
    static QzSoundCompanionIndex& Shared();

    // The path of picture's sound clip, empty when it has none. An exactly
    // named regular file wins; otherwise the first regular file of the
    // folder whose name matches in any letter case.
    std::string Find(const std::string& picture);

private:
    // The ".wav" names of one folder as read at one moment.
    struct Listing {
        dev_t device = 0;  // which folder was read ...
        ino_t inode = 0;
        int64_t modified = 0;  // ... and its times then, in nanoseconds
        int64_t changed = 0;
        // lower-case name -> the names spelt so, in the folder's order
        std::unordered_map<std::string, std::vector<std::string>> names;
    };
    struct Slot {
        std::shared_ptr<const Listing> listing;
        uint64_t lastUse = 0;
    };

    std::shared_ptr<const Listing> ListingOf(const std::string& folder);

    std::mutex m_mutex;                               // guards the members below
    std::unordered_map<std::string, Slot> m_folders;  // by the folder as the picture names it
    uint64_t m_uses = 0;                              // lookups so far, for lastUse
};
