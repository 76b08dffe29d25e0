#include "imagefiles/docfiles/QzSoundCompanionIndex.h"

#include <dirent.h>
#include <sys/stat.h>

#include <ctime>

namespace {

constexpr char kSoundExtension[] = ".wav";
constexpr size_t kSoundExtensionLength = sizeof kSoundExtension - 1;

// Folders whose listings are kept; the least recently used goes first.
constexpr size_t kMaxFolders = 64;

// A folder's times move in steps of the file system's clock, and a change
// made in the same step as our reading leaves them as they were. A listing is
// kept only when it was read clearly after the folder's last change: two steps
// of the kernel's clock (a step is at most 10 ms), or two seconds on file
// systems that keep whole seconds (FAT keeps its times in steps of two), which
// we tell by whole-second times.
constexpr int64_t kFineStepNs = 20'000'000;
constexpr int64_t kCoarseStepNs = 2'000'000'000;

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Lower case of the ASCII letters only, as strcasecmp folds them in a UTF-8 locale.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool EndsWithSoundExtension(const std::string& lowerName) {
    return lowerName.size() >= kSoundExtensionLength &&
           lowerName.compare(lowerName.size() - kSoundExtensionLength, kSoundExtensionLength,
                             kSoundExtension) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

QzSoundCompanionIndex& QzSoundCompanionIndex::Shared() {
    static QzSoundCompanionIndex index;
    return index;
}

std::string QzSoundCompanionIndex::Find(const std::string& picture) {
    size_t slash = picture.rfind('/');
    std::string folder =
        slash == std::string::npos ? "." : picture.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? picture : picture.substr(slash + 1);
    size_t dot = name.rfind('.');
    std::string wanted = (dot == std::string::npos ? name : name.substr(0, dot)) + kSoundExtension;
    std::string prefix = slash == std::string::npos ? "" : picture.substr(0, slash + 1);

    std::string exact = prefix + wanted;
    if (IsRegularFile(exact)) return exact;

    std::shared_ptr<const Listing> listing = ListingOf(folder);
    if (!listing) return std::string();
    auto spellings = listing->names.find(LowerAscii(wanted));
    if (spellings == listing->names.end()) return std::string();
    // A clip may have gone, or become something else, since the listing was read.
    for (const std::string& spelt : spellings->second)
        if (IsRegularFile(prefix + spelt)) return prefix + spelt;
    return std::string();
}

std::shared_ptr<const QzSoundCompanionIndex::Listing> QzSoundCompanionIndex::ListingOf(
    const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    const int64_t modified = Nanoseconds(st.st_mtim), changed = Nanoseconds(st.st_ctim);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_folders.find(folder);
        if (found != m_folders.end()) {
            const Listing& kept = *found->second.listing;
            if (kept.device == st.st_dev && kept.inode == st.st_ino && kept.modified == modified &&
                kept.changed == changed) {
                found->second.lastUse = ++m_uses;
                return found->second.listing;
            }
            m_folders.erase(found);
        }
    }

    // Read without the lock, so lookups in other folders go on meanwhile.
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    auto listing = std::make_shared<Listing>();
    listing->device = st.st_dev;
    listing->inode = st.st_ino;
    listing->modified = modified;
    listing->changed = changed;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return nullptr;
    while (dirent* entry = ::readdir(dir)) {
        std::string lower = LowerAscii(entry->d_name);
        if (EndsWithSoundExtension(lower)) listing->names[lower].push_back(entry->d_name);
    }
    ::closedir(dir);

    const bool wholeSeconds = st.st_mtim.tv_nsec == 0 || st.st_ctim.tv_nsec == 0;
    const int64_t step = wholeSeconds ? kCoarseStepNs : kFineStepNs;
    if (changed + step >= Nanoseconds(now) || modified + step >= Nanoseconds(now))
        return listing;  // good for this lookup only

    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_folders.size() >= kMaxFolders) {
        auto oldest = m_folders.begin();
        for (auto it = m_folders.begin(); it != m_folders.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        m_folders.erase(oldest);
    }
    m_folders[folder] = Slot{listing, ++m_uses};
    return listing;
}
