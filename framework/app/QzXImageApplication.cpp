/*
 * Sets up and takes down what the image application holds: tiled memory with its spill folder, the
 * filter registry, the recent filters, the tool manager and the zoom steps. Starting tiled memory
 * makes a private folder, measures the disk behind it, plans the sizes and passes them to
 * TmmInitialize; a failure there ends InitApplicationData before the other parts are set up.
 * ExitApplicationData and the destructor both run the same clean-up, so each of those steps resets
 * its state and finds nothing to do the second time.
 */
#include "framework/app/QzXImageApplication.h"

#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/tiled/QzTmm.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/documents/QzMUndoController.h"
#include "framework/services/QzXFilterRegistry.h"
#include "framework/services/QzXToolManager.h"
#include "imagefiles/bmp/QzXBMPImageDocFile.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "platform/os/QzTempFolder.h"
#include "resources/QzStringIds.h"

namespace {

// Spill folders are named by the process that made them, so a later start
// can tell a crashed run's folder from a running program's.
constexpr char kSpillPrefix[] = "spill-";

// Signal 0 sends nothing and only tests whether the process exists. Only ESRCH counts as gone:
// EPERM means a process of another user has that number. Zero and negative numbers are refused
// because kill takes them as process groups.
bool ProcessIsGone(long pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

QzXImageApplication::QzXImageApplication() = default;

QzXImageApplication::~QzXImageApplication() {
    StopTiledMemory();
    DeleteToolManager();
    DeleteFilters();
}

QzXImageApplication* QzXImageApplication::Get() {
    return dynamic_cast<QzXImageApplication*>(QzApp::Get());
}

int QzXImageApplication::InitApplicationData() {
    // The base class goes first, and the first step that fails ends the start with 0.
    if (!QzXApplication::InitApplicationData()) return 0;
    if (!StartTiledMemory()) return 0;
    if (!RegisterFilters()) return 0;
    if (!InitToolManager()) return 0;
    if (!InitZoomSteps()) return 0;
    return 1;
}

int QzXImageApplication::ExitApplicationData() {
    StopTiledMemory();
    DeleteToolManager();
    DeleteFilters();
    DeleteRecentFilters();
    return 0;
}

int QzXImageApplication::RegisterDocumentFileKinds() {
    QzXFileManagerList* kinds = GetFileManagerList();
    kinds->RegisterKindWithStringId(&QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile,
                                    QzDoc::kKindJpeg, kIdsKindJpeg, ".jpg");
    kinds->RegisterKindWithStringId(&QzXTiffImageDocFile::CreateQzXTiffImageDocFile,
                                    QzDoc::kKindTiff, kIdsKindTiff, ".tif");
    kinds->RegisterKindWithStringId(&QzXBMPImageDocFile::CreateQzXBMPImageDocFile, QzDoc::kKindBmp,
                                    kIdsKindBmp, ".bmp");
    return 1;
}

int QzXImageApplication::RegisterFilters() {
    // Starts without a registry, so LookupFilter answers null until SetFilterRegistry is given
    // one.
    SetFilterRegistry(nullptr);
    return 1;
}

void QzXImageApplication::SetFilterRegistry(QzXFilterRegistry* registry) {
    // The registry given is owned from here on. Setting the same one again must return early, or
    // DeleteFilters would free the object about to be kept.
    if (registry == filters_) return;
    DeleteFilters();
    filters_ = registry;
}

void QzXImageApplication::DeleteFilters() {
    if (!filters_) return;
    filters_->DeleteFilters();
    filters_->FreeNodes();
    delete filters_;
    filters_ = nullptr;
}

QzXImageFilter* QzXImageApplication::LookupFilter(unsigned commandId, int* secondId,
                                                  int* nameStringId) {
    if (!filters_) return nullptr;
    return filters_->Find(commandId, secondId, nameStringId);
}

int QzXImageApplication::InitRecentFilters(int capacity) {
    recentCapacity_ = capacity;
    recent_ = std::make_unique<std::vector<RecentFilter>>();
    recent_->reserve(static_cast<size_t>(std::max(capacity, 0)));
    return 1;
}

void QzXImageApplication::DeleteRecentFilters() { recent_.reset(); }

void QzXImageApplication::AddRecentFilter(unsigned commandId, int nameStringId, uint8_t* block) {
    // Takes the block at once, so it is freed even when there is no list to put it in. It must
    // come from new[], or be null.
    std::unique_ptr<uint8_t[]> owned(block);
    if (!recent_) return;
    // The oldest entry is at the front and makes room: with a capacity of 3, adding D to A, B, C
    // leaves B, C, D. The test for an empty list keeps erase from running on nothing when the
    // capacity is 0.
    if (static_cast<int>(recent_->size()) >= recentCapacity_ && !recent_->empty())
        recent_->erase(recent_->begin());
    recent_->push_back({commandId, nameStringId, std::move(owned)});
}

int QzXImageApplication::GetRecentFilter(int index, unsigned* commandId, int* nameStringId,
                                         const uint8_t** block) const {
    if (!recent_ || index < 0 || index >= static_cast<int>(recent_->size())) return 0;
    const RecentFilter& item = (*recent_)[static_cast<size_t>(index)];
    if (commandId) *commandId = item.commandId;
    if (nameStringId) *nameStringId = item.nameStringId;
    // The block stays owned by the list; the pointer is good until the entry is dropped or the
    // list is deleted.
    if (block) *block = item.block.get();
    return 1;
}

int QzXImageApplication::GetRecentFilterCount() const {
    return recent_ ? static_cast<int>(recent_->size()) : 0;
}

void QzXImageApplication::MoveRecentFilterToEnd(int index) {
    if (!recent_ || index < 0 || index >= static_cast<int>(recent_->size())) return;
    // The entry is moved out before erase, which would otherwise free its block. Moving index 0 of
    // A, B, C gives B, C, A, so A is now dropped last.
    RecentFilter item = std::move((*recent_)[static_cast<size_t>(index)]);
    recent_->erase(recent_->begin() + index);
    recent_->push_back(std::move(item));
}

void QzXImageApplication::DeleteToolManager() {
    delete toolManager_;
    toolManager_ = nullptr;
}

int QzXImageApplication::InitZoomSteps() {
    static const QzZoomStep kSteps[] = {{8, 1}, {7, 1}, {6, 1}, {5, 1}, {4, 1},
                                        {3, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 3},
                                        {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}};
    // The count must match the table: eight steps from 8/1 down to 1/1 and seven from 1/2 to 1/8.
    if (zoom_.SetSteps(kSteps, 15) != 0) return 0;
    zoom_.SetDoubling(1, 1);
    zoom_.SetDoubling(0, 0);
    zoom_.SetKeepCentre(1);
    return 1;
}

void QzXImageApplication::SetForegroundColor(const uint8_t colour[3]) {
    for (int i = 0; i < 3; ++i) foreground_[i] = colour[i];
}

void QzXImageApplication::SetBackgroundColor(const uint8_t colour[3]) {
    for (int i = 0; i < 3; ++i) background_[i] = colour[i];
}

QzTiledMemoryPlan QzXImageApplication::PlanTiledMemory(uint64_t physicalBytes, uint64_t freeBytes) {
    QzTiledMemoryPlan plan;
    // The rule of 70 % less 2.5 MB, at least 3 MB; no upper limit.
    plan.budgetKB = TmmBudgetForPhysicalMemory(physicalBytes) / 1024;
    plan.reserveKB = kSpillLimitKB;
    plan.spillKB = kSpillLimitKB;
    // The reserve is served first and the spill file gets what is left, each up to kSpillLimitKB.
    // With free space of one and a half limits the reserve is a full limit and the spill half of
    // one; with half a limit the reserve takes it all and the spill is 0. The reserve never
    // exceeds freeKB, so the subtraction cannot wrap around.
    const uint64_t freeKB = freeBytes / 1024;
    if (freeKB < plan.reserveKB) plan.reserveKB = freeKB;
    if (freeKB - plan.reserveKB < plan.spillKB) plan.spillKB = freeKB - plan.reserveKB;
    plan.enoughSpace = plan.reserveKB >= kMinimumReserveKB;
    return plan;
}

uint64_t QzXImageApplication::GetPhysicalMemoryBytes() const {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 when it cannot tell, which must not reach the unsigned product.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

uint64_t QzXImageApplication::GetFreeBytes(const std::string& folder) const {
    struct statvfs info {
    };
    // A folder that cannot be queried counts as having no free space.
    if (::statvfs(folder.c_str(), &info) != 0) return 0;
    // f_bavail counts the blocks an ordinary user may still fill, in units of f_frsize. Widening
    // before the product keeps large disks from overflowing a narrower type.
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

std::string QzXImageApplication::SpillParentFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative path is passed over, as it would depend on the folder the program was started
    // from.
    if (cache && cache[0] == '/') return std::string(cache) + "/velmora-pixenta";
    // Without $HOME the home folder is the one the user database names:
    // a shared folder such as /tmp would let others choose where the
    // pictures spill.
    std::string home;
    if (const char* value = std::getenv("HOME"); value && value[0] == '/') {
        home = value;
    } else {
        struct passwd entry {
        };
        struct passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty()) return std::string();
    // A home of / is dropped to avoid a path that begins with two slashes.
    return (home == "/" ? std::string() : home) + "/.cache/velmora-pixenta";
}

int QzXImageApplication::RemoveLeftoverSpillFolders(const std::string& parent) {
    int removed = 0;
    std::error_code error;
    // With the error code given, a parent that cannot be opened yields no entries and the answer
    // is 0.
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kSpillPrefix, 0) != 0 || entry.is_symlink(error)) continue;
        char* end = nullptr;
        // For spill-1234-abcdef the number starts after the six characters of the prefix, giving
        // 1234 with end on the next hyphen. A name without that hyphen after the number is left
        // alone, as is a folder whose process still runs, this one included.
        const long pid = std::strtol(name.c_str() + sizeof(kSpillPrefix) - 1, &end, 10);
        if (!end || *end != '-' || !ProcessIsGone(pid)) continue;
        if (QzTempFolder::RemoveTree(entry.path().string())) ++removed;
    }
    return removed;
}

std::string QzXImageApplication::MakeSpillFolder() {
    // The spill file holds the user's pictures: its folder must be one that
    // nobody else can read, replace or point elsewhere.
    const std::string parent = QzTempFolder::MakePrivateFolder(SpillParentFolder());
    if (parent.empty()) return std::string();
    // Leftovers go before StartTiledMemory measures the disk, so the space they held counts as
    // free.
    RemoveLeftoverSpillFolders(parent);
    std::string pattern = parent + "/" + kSpillPrefix + std::to_string(::getpid()) + "-XXXXXX";
    // mkdtemp replaces the six X characters inside pattern itself, so the string returned below is
    // the real folder name.
    if (!::mkdtemp(pattern.data())) return std::string();  // mkdtemp makes it 0700
    return pattern;
}

int QzXImageApplication::InitializeTiledMemory(uint64_t budgetBytes,
                                               const QzTmmSpillFileSpec& spill) {
    // The callback lets the tile manager have undo memory released; it ignores its argument and
    // passes on the answer of ReleaseUndoMemory. StartTiledMemory takes any result but 0 as
    // failure.
    return TmmInitialize(0, budgetBytes, 1, &spill,
                         [](int) { return QzMUndoController::ReleaseUndoMemory(); });
}

int QzXImageApplication::StartTiledMemory() {
    spillFolder_ = MakeSpillFolder();
    if (spillFolder_.empty()) {
        CloseSplash(1);
        QString text = LoadText(kIdsSpillFolderNotPrivate);
        QString parent = QString::fromStdString(SpillParentFolder());
        if (parent.isEmpty()) parent = QStringLiteral("$HOME/.cache/velmora-pixenta");
        // A text without the placeholder is shown unchanged.
        const qsizetype at = text.indexOf(QStringLiteral("%1"), 0, Qt::CaseInsensitive);
        if (at >= 0) text.replace(at, 2, parent);
        QzShowMessage(text);
        return 0;
    }
    const uint64_t freeBytes = spillFolder_.empty() ? 0 : GetFreeBytes(spillFolder_);
    const QzTiledMemoryPlan plan = PlanTiledMemory(GetPhysicalMemoryBytes(), freeBytes);
    if (!plan.enoughSpace) {
        CloseSplash(1);
        QzShowErrorMessage(-static_cast<int>(kIdsNoSpillFileReserve),
                           -static_cast<int>(kIdsNoSpillFileReserve));
        // Removes the folder just made. TmmTerminate is not called, because tiledMemoryStarted_ is
        // still false.
        StopTiledMemory();
        return 0;
    }
    QzTmmSpillFileSpec spill;
    spill.folder = spillFolder_;
    spill.sizeBytes = plan.spillKB * 1024;
    spill.reserveBytes = plan.reserveKB * 1024;
    if (InitializeTiledMemory(plan.budgetKB * 1024, spill) != 0) {
        StopTiledMemory();
        return 0;
    }
    // Set only after TmmInitialize succeeded, so TmmTerminate is not called for a start that
    // failed.
    tiledMemoryStarted_ = true;
    return 1;
}

void QzXImageApplication::StopTiledMemory() {
    // The tile manager ends before its folder is removed, since it may use the spill file until
    // then. Clearing the path afterwards keeps a second call from removing anything.
    if (tiledMemoryStarted_) TmmTerminate();
    tiledMemoryStarted_ = false;
    if (!spillFolder_.empty()) QzTempFolder::RemoveTree(spillFolder_);
    spillFolder_.clear();
}
