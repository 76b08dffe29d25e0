// The application of a picture program: the picture file kinds, the tiled
// memory started with its budget and spill file, the filter commands with
// the recently used ones, the tool manager, the zoom steps and the colours
// editing paints with. The defaults make a working picture viewer.
//
// The spill file lives in a private folder (0700) under $XDG_CACHE_HOME
// (default ~/.cache): a disk-backed file system, where spilling frees
// memory; the runtime folder is usually memory-backed. Folders that a run
// which crashed left behind are removed at start. The program does not
// start where that folder cannot be made private (QzTempFolder::
// MakePrivateFolder): the user is told which folder it is.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/QzXApplication.h"
#include "framework/app/QzXZoomConfig.h"

class QzXFilterRegistry;
class QzXImageFilter;
class QzXToolManager;
struct QzTmmSpillFileSpec;

// How the tiled memory is started: the budget and the spill file's limits.
struct QzTiledMemoryPlan {
    uint64_t budgetKB = 0;
    uint64_t reserveKB = 0;  // free space the spill file never takes
    uint64_t spillKB = 0;    // the spill file's first size
    bool enoughSpace = false;
};

class QzXImageApplication : public QzXApplication
{
public:
    static constexpr uint64_t kSpillLimitKB = 4096;
    static constexpr uint64_t kMinimumReserveKB = 1024;

    QzXImageApplication();
    ~QzXImageApplication() override;

    static QzXImageApplication* Get();

    // Kinds, then the tiled memory, filters, tools and zoom steps; 0 at the
    // first failure.
    int InitApplicationData() override;
    // The tiled memory stopped, tools, filters and recent filters deleted; 0.
    int ExitApplicationData() override;
    // JPEG (and the other picture kinds built so far).
    int RegisterDocumentFileKinds() override;
    QString GetRegistryKey() override { return QStringLiteral("Corvanel"); }

    // [no registry; 1]
    virtual int RegisterFilters();
    virtual void DeleteFilters();
    virtual QzXImageFilter* LookupFilter(unsigned commandId, int* secondId, int* nameStringId);
    QzXFilterRegistry* GetFilterRegistry() const { return filters_; }
    void SetFilterRegistry(QzXFilterRegistry* registry);

    virtual int InitRecentFilters(int capacity);
    virtual void DeleteRecentFilters();
    // Takes block (new[]'d, may be null); the oldest goes when full.
    virtual void AddRecentFilter(unsigned commandId, int nameStringId, uint8_t* block);
    virtual int GetRecentFilter(int index, unsigned* commandId, int* nameStringId,
                                const uint8_t** block) const;
    virtual int GetRecentFilterCount() const;
    virtual void MoveRecentFilterToEnd(int index);

    // [no tool manager; 1]
    virtual int InitToolManager() { return 1; }
    virtual void DeleteToolManager();
    QzXToolManager* GetToolManager() const { return toolManager_; }
    void SetToolManager(QzXToolManager* manager) { toolManager_ = manager; }

    virtual int InitZoomSteps();
    QzXZoomConfig& GetZoomConfig() { return zoom_; }

    // 1 when the tiled memory runs; on too little disk space the message of
    // -6001 is shown first.
    virtual int StartTiledMemory();
    virtual void StopTiledMemory();

    // The budget and spill limits for this much memory and free disk space.
    static QzTiledMemoryPlan PlanTiledMemory(uint64_t physicalBytes, uint64_t freeBytes);
    // Probes; tests give their own.
    virtual uint64_t GetPhysicalMemoryBytes() const;
    virtual uint64_t GetFreeBytes(const std::string& folder) const;
    // Makes the spill folder in the private parent folder (and removes
    // leftovers); empty when it cannot, or when the parent is not private.
    virtual std::string MakeSpillFolder();
    // Starts the manager. [TmmInitialize with the undo controllers' release
    // as the low-memory callback]
    virtual int InitializeTiledMemory(uint64_t budgetBytes, const QzTmmSpillFileSpec& spill);
    const std::string& GetSpillFolder() const { return spillFolder_; }

    // Where spill folders are made: $XDG_CACHE_HOME/velmora-pixenta, or
    // ~/.cache/velmora-pixenta, the home folder from $HOME, else from the
    // user database; empty when there is none.
    static std::string SpillParentFolder();
    // Removes spill folders whose process has ended; answers how many.
    static int RemoveLeftoverSpillFolders(const std::string& parent);

    const uint8_t* GetForegroundColor() const { return foreground_; }
    const uint8_t* GetBackgroundColor() const { return background_; }
    void SetForegroundColor(const uint8_t colour[3]);
    void SetBackgroundColor(const uint8_t colour[3]);

private:
    struct RecentFilter {
        unsigned commandId;
        int nameStringId;
        std::unique_ptr<uint8_t[]> block;
    };

    QzXFilterRegistry* filters_ = nullptr;   // owned
    QzXToolManager* toolManager_ = nullptr;  // owned
    QzXZoomConfig zoom_;
    std::unique_ptr<std::vector<RecentFilter>> recent_;
    int recentCapacity_ = 0;
    uint8_t foreground_[3] = {0, 0, 0};
    uint8_t background_[3] = {255, 255, 255};
    std::string spillFolder_;
    bool tiledMemoryStarted_ = false;
};
