// The tile store of the tiled memory manager: 48 KB tiles that live in memory
// while resident and in a slot of a spill file otherwise.
//
// A memory budget limits the resident tiles. When a tile needs memory and the
// budget is spent, the store first asks the application to give memory back
// (the low-memory callback; the undo history lets go of snapshots) and only
// then writes the least recently used tile to its spill slot and hands its
// memory on. Tiles are counted references: layers of several pictures may name
// one tile, and the picture layer above copies a shared tile before writing.
//
// The memory of a freed tile is kept for the next new tile (up to a limit and
// within the budget), so that pictures made and freed again and again, as
// the off-screen picture of every frame, do not fault fresh memory in each
// time.
//
// Operations that reach tile memory pin the tile in one of two working slots:
// a pinned tile is never evicted, and a pinned tile whose last reference goes
// while it is pinned is freed only when the slot lets go of it. The callback
// may free pictures (and with them tiles) in the middle of an operation, so
// callers look their pictures up again after every call that may reach it.
#pragma once

#include "core/tiled/QzTmmConstants.h"
#include "core/tiled/QzTmmFileLayer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One spill file to be made at start.
struct QzTmmSpillFileSpec {
    std::string folder;         // where; empty: the program's private temporary folder
    uint64_t sizeBytes = 0;     // initial size, in whole tiles (rounded down)
    uint64_t reserveBytes = 0;  // free space the file never grows into
};

// The low-memory callback: answers non-zero when it gave memory back.
using QzTmmCallback = std::function<int(int reason)>;

struct QzTmmStatistics {
    uint32_t residentTiles = 0;   // tiles holding memory now
    uint32_t residentLimit = 0;   // the budget in tiles
    uint32_t liveTiles = 0;       // tiles named by at least one layer (or pinned)
    uint32_t spillSlots = 0;      // slots handed out over all spill files
    uint64_t spillFileBytes = 0;  // bytes of all spill files
    uint64_t tileWrites = 0;      // tiles written to a spill slot
    uint64_t tileReads = 0;       // tiles read back from a spill slot
    uint64_t evictions = 0;       // tiles that gave their memory to another one
    uint64_t callbacks[3] = {};   // low-memory callback calls by reason
};

class QzTmmTileStore
{
public:
    QzTmmTileStore() = default;
    ~QzTmmTileStore() { Stop(); }
    QzTmmTileStore(const QzTmmTileStore&) = delete;
    QzTmmTileStore& operator=(const QzTmmTileStore&) = delete;

    // Makes the spill files and takes the budget and callback. The budget
    // allows at least two resident tiles: copying a tile needs both at once.
    int Start(uint64_t budgetBytes, const QzTmmSpillFileSpec* files, int count,
              QzTmmCallback callback, QzTmmFileLayer* fileLayer);
    // Frees every tile and closes the spill files.
    void Stop();
    bool IsStarted() const { return m_started; }

    // A new tile, born dirty and resident, with no reference yet, pinned in
    // working slot s; its bytes are undefined. May reach the callback.
    int NewTile(int slot, uint32_t* tile);
    // Pins the tile in working slot s and makes it resident, reading it back
    // from its spill slot when it was written out. May reach the callback.
    int MakeCurrent(uint32_t tile, int slot);
    // The bytes of a pinned, resident tile.
    uint8_t* Data(uint32_t tile) const { return m_tiles[tile].memory; }
    void MarkDirty(uint32_t tile) { m_tiles[tile].flags |= kDirty; }
    // Lets go of both working slots; a tile that lost its last reference
    // while pinned is freed now.
    void UnpinAll();

    // Pins the tile outside the working slots until Unhold and makes it
    // resident, so that its bytes stay where they are while other threads
    // read them. Two tiles of the budget are always left to the working
    // slots: a hold past that answers kTmmErrNoMemory. May reach the callback.
    int Hold(uint32_t tile);
    // Lets go of one hold; a tile that lost its last reference meanwhile is
    // freed now.
    void Unhold(uint32_t tile);

    void AddRef(uint32_t tile) { ++m_tiles[tile].refs; }
    // Drops one reference; the last one frees the tile (later, when pinned).
    void Release(uint32_t tile);
    uint32_t RefCount(uint32_t tile) const { return m_tiles[tile].refs; }
    bool IsResident(uint32_t tile) const { return (m_tiles[tile].flags & kResident) != 0; }

    // Gives one tile's memory back: the first resident, unpinned tile in tile
    // order goes to its spill slot when dirty and loses its memory. The kept
    // memory of freed tiles goes back to the heap first.
    int ReleaseMemory();

    // The layer the picture table made current, kept across the callback.
    void SetCurrentLayer(int handle) { m_currentLayer = handle; }
    int CurrentLayer() const { return m_currentLayer; }
    // True while the callback runs.
    bool InCallback() const { return m_inCallback; }

    QzTmmStatistics Statistics() const;

private:
    enum : uint8_t { kResident = 0x04, kDirty = 0x20 };

    struct Tile {
        uint8_t flags = 0;
        uint8_t file = 0;    // spill file of the slot
        uint16_t pins = 0;   // working slots holding it
        uint32_t refs = 0;   // layers naming it
        uint32_t slot = 0;   // 1-based spill slot; 0 until first written out
        uint32_t newer = 0;  // recency list, towards the head
        uint32_t older = 0;  // recency list, towards the tail
        uint8_t* memory = nullptr;
    };

    struct SpillFile {
        int handle = -1;
        uint32_t sizeTiles = 0;
        uint32_t slotsHandedOut = 0;
        uint64_t reserveBytes = 0;
    };

    enum class Outcome { Done, Failed, Retry };

    int GetMemory(uint32_t tile);
    int Load(uint32_t tile);
    Outcome WriteOut(uint32_t tile);
    bool FindSlot(uint32_t tile);
    bool CallBack(int reason);
    void Pin(uint32_t tile, int slot);
    void Unpin(int slot);
    void FreeTile(uint32_t tile);
    void DropMemory(uint32_t tile);
    void ReleaseSpare();
    void LinkHead(uint32_t tile);
    void Unlink(uint32_t tile);

    bool m_started = false;
    std::vector<Tile> m_tiles;             // index 0 unused
    std::vector<uint32_t> m_freeWithSlot;  // freed tiles that own a spill slot; reused first
    std::vector<uint32_t> m_freeWithoutSlot;
    uint32_t m_head = 0;  // most recently used resident tile
    uint32_t m_tail = 0;  // least recently used
    uint32_t m_resident = 0;
    uint32_t m_residentLimit = 0;
    uint32_t m_live = 0;
    uint32_t m_working[2] = {0, 0};
    uint32_t m_held = 0;  // holds outside the working slots
    // Memory of freed tiles for the next new ones; with the resident tiles
    // never more than the budget.
    std::vector<uint8_t*> m_spare;
    std::vector<SpillFile> m_files;
    QzTmmFileLayer* m_fileLayer = nullptr;
    QzTmmCallback m_callback;
    bool m_inCallback = false;
    int m_currentLayer = 0;
    uint64_t m_freedTiles = 0;  // tells whether the callback gave anything back
    uint64_t m_writes = 0;
    uint64_t m_reads = 0;
    uint64_t m_evictions = 0;
    uint64_t m_callbacks[3] = {};
};
