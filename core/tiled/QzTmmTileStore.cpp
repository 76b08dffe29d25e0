// The tile store of the tiled memory manager; see QzTmmTileStore.h.

#include "core/tiled/QzTmmTileStore.h"

#include "core/base/QzAllocator.h"

#include <new>

// Keeps fixed-size picture tiles in memory up to a budget and moves the least recently used ones
// to spill files when it is spent. Start must succeed before tiles are taken; Stop ends the
// session and forgets every tile. NewTile, MakeCurrent and Hold pin a tile before GetMemory finds
// it a buffer, which may run the application's callback or evict another tile. Resident tiles form
// one list from m_head (newest) to m_tail (oldest), and pinned ones are passed over for eviction.
// A tile is freed once it has neither references nor pins, and its descriptor is reused.
int QzTmmTileStore::Start(uint64_t budgetBytes, const QzTmmSpillFileSpec* files, int count,
                          QzTmmCallback callback, QzTmmFileLayer* fileLayer) {
    if (m_started) return kTmmErrBadArgument;
    if (count < 0 || count > kTmmMaxSpillFiles || (count > 0 && files == nullptr))
        return kTmmErrBadArgument;
    m_fileLayer = fileLayer != nullptr ? fileLayer : &QzTmmFileLayer::System();
    // Whole tiles only: with 48 KB tiles a budget of 1 MB gives a limit of 21. The floor of 2
    // leaves a buffer to evict while the other working slot pins one.
    uint64_t limit = budgetBytes / kTmmTileBytes;
    m_residentLimit =
        limit < 2 ? 2 : (limit > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(limit));
    try {
        // Descriptor 0 is a dummy, so tile number 0 can mean "none" in the list links and the
        // working slots.
        m_tiles.assign(1, Tile());
        // Reserved here so that FreeTile can put a buffer aside without allocating.
        m_spare.reserve(kTmmSpareTiles);
        m_files.clear();
        for (int i = 0; i < count; ++i) {
            SpillFile file;
            uint64_t tiles = files[i].sizeBytes / kTmmTileBytes;
            file.sizeTiles = tiles > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(tiles);
            file.reserveBytes = files[i].reserveBytes;
            file.handle = m_fileLayer->Create(files[i].folder);
            // Recorded before Extend is tried, so that Stop also closes a file that was created
            // but could not be extended.
            if (file.handle >= 0) m_files.push_back(file);
            if (file.handle < 0 ||
                !m_fileLayer->Extend(file.handle, uint64_t(file.sizeTiles) * kTmmTileBytes)) {
                m_started = true;  // so that Stop closes what was opened
                Stop();
                return kTmmErrIo;
            }
        }
    } catch (const std::bad_alloc&) {
        m_started = true;
        Stop();
        return kTmmErrNoMemory;
    }
    m_callback = std::move(callback);
    m_started = true;
    return kTmmOk;
}

void QzTmmTileStore::Stop() {
    if (!m_started) return;
    // The list holds exactly the resident tiles, so walking it reaches every buffer a tile owns;
    // the spare buffers are released separately.
    for (uint32_t t = m_head; t != 0;) {
        uint32_t older = m_tiles[t].older;
        QzRelease(m_tiles[t].memory);
        t = older;
    }
    ReleaseSpare();
    for (const SpillFile& file : m_files) m_fileLayer->Close(file.handle);
    m_files.clear();
    m_tiles.clear();
    m_tiles.shrink_to_fit();
    m_freeWithSlot.clear();
    m_freeWithoutSlot.clear();
    m_head = m_tail = 0;
    m_resident = m_live = 0;
    m_working[0] = m_working[1] = 0;
    m_held = 0;
    m_callback = nullptr;
    m_inCallback = false;
    m_currentLayer = 0;
    // The counters describe one session; the next one starts from zero.
    m_freedTiles = m_writes = m_reads = m_evictions = 0;
    m_callbacks[0] = m_callbacks[1] = m_callbacks[2] = 0;
    m_started = false;
}

// Gives back a tile pinned in the slot but with no reference yet: unless a reference is added
// before the slot takes another tile, Unpin frees it. A buffer from m_spare still holds an earlier
// tile's bytes, so no initial content can be relied on.
int QzTmmTileStore::NewTile(int slot, uint32_t* tile) {
    uint32_t t = 0;
    if (!m_freeWithSlot.empty()) {
        t = m_freeWithSlot.back();
        m_freeWithSlot.pop_back();
    } else if (!m_freeWithoutSlot.empty()) {
        t = m_freeWithoutSlot.back();
        m_freeWithoutSlot.pop_back();
    } else {
        // Tile numbers stay below kTmmFillMarker, so no real tile can be mistaken for a marker.
        if (m_tiles.size() >= kTmmFillMarker) return kTmmErrNoMemory;
        try {
            m_tiles.emplace_back();
        } catch (const std::bad_alloc&) {
            return kTmmErrNoMemory;
        }
        t = static_cast<uint32_t>(m_tiles.size() - 1);
    }
    // Taken only after the table may have grown, since growth moves the descriptors. The file and
    // slot fields are left alone: a reused descriptor keeps its place on disk.
    Tile& d = m_tiles[t];
    // Whatever a reused slot holds belongs to a former tile, so the new one must be written out
    // before its memory can be taken.
    d.flags = kDirty;
    d.refs = 0;
    d.pins = 0;
    d.memory = nullptr;
    ++m_live;
    Pin(t, slot);
    int rc = GetMemory(t);
    if (rc != kTmmOk) {
        Unpin(slot);  // no reference and no pin: the tile goes back to its free list
        return rc;
    }
    *tile = t;
    return kTmmOk;
}

// Pinning comes first so that a callback run by Load cannot free the tile by dropping its last
// reference. The tile that was in the slot loses that pin, so pointers into it may no longer hold.
// If Load fails, the slot still pins the tile.
int QzTmmTileStore::MakeCurrent(uint32_t tile, int slot) {
    Pin(tile, slot);
    return Load(tile);
}

int QzTmmTileStore::Hold(uint32_t tile) {
    // Two buffers are kept back for the working slots: with a limit of 10, eight holds succeed and
    // the ninth is refused. Holding one tile twice counts twice.
    if (m_held + 2 >= m_residentLimit) return kTmmErrNoMemory;
    ++m_tiles[tile].pins;
    ++m_held;
    const int rc = Load(tile);
    // Undoes both counts, and frees the tile if its last reference went during the callback.
    if (rc != kTmmOk) Unhold(tile);
    return rc;
}

void QzTmmTileStore::Unhold(uint32_t tile) {
    --m_held;
    if (--m_tiles[tile].pins == 0 && m_tiles[tile].refs == 0) FreeTile(tile);
}

// Makes the tile the newest in the list, reading it back if needed. A tile without memory always
// has a slot, because a dirty one is written out before it loses its buffer.
int QzTmmTileStore::Load(uint32_t tile) {
    if (m_tiles[tile].flags & kResident) {
        Unlink(tile);
        LinkHead(tile);
        return kTmmOk;
    }
    int rc = GetMemory(tile);
    if (rc != kTmmOk) return rc;
    Tile& d = m_tiles[tile];
    // Slots count from 1, as 0 means none; slot 3 therefore starts two tiles into the file.
    if (!m_fileLayer->Read(m_files[d.file].handle, uint64_t(d.slot - 1) * kTmmTileBytes, d.memory,
                           kTmmTileBytes)) {
        DropMemory(tile);  // never half made: the tile stays where it was, on disk
        return kTmmErrIo;
    }
    d.flags &= static_cast<uint8_t>(~kDirty);
    ++m_reads;
    return kTmmOk;
}

void QzTmmTileStore::UnpinAll() {
    Unpin(0);
    Unpin(1);
}

void QzTmmTileStore::Pin(uint32_t tile, int slot) {
    // Unpinning and pinning the same tile again would free it in between if it had no references.
    if (m_working[slot] == tile) return;
    Unpin(slot);
    m_working[slot] = tile;
    ++m_tiles[tile].pins;
}

void QzTmmTileStore::Unpin(int slot) {
    uint32_t t = m_working[slot];
    if (t == 0) return;
    m_working[slot] = 0;
    if (--m_tiles[t].pins == 0 && m_tiles[t].refs == 0) FreeTile(t);
}

// Drops one of the references that share the tile. If a pin remains, the last Unpin or Unhold
// frees it instead.
void QzTmmTileStore::Release(uint32_t tile) {
    Tile& d = m_tiles[tile];
    if (--d.refs == 0 && d.pins == 0) FreeTile(tile);
}

// Discards the content without writing it. Up to kTmmSpareTiles buffers are put aside for
// GetMemory; these are not counted in m_resident.
void QzTmmTileStore::FreeTile(uint32_t tile) {
    Tile& d = m_tiles[tile];
    if ((d.flags & kResident) && m_spare.size() < kTmmSpareTiles) {
        try {
            // Comes before the unlinking, so that if it throws the tile is still intact for
            // DropMemory.
            m_spare.push_back(d.memory);
            Unlink(tile);
            d.memory = nullptr;
            --m_resident;
        } catch (const std::bad_alloc&) {
            DropMemory(tile);
        }
    } else if (d.flags & kResident) {
        DropMemory(tile);
    }
    d.flags = 0;
    --m_live;
    ++m_freedTiles;
    // The descriptor keeps its slot, so the next new tile reuses the slot and
    // the spill file does not grow while pictures come and go.
    if (d.slot != 0)
        m_freeWithSlot.push_back(tile);
    else
        m_freeWithoutSlot.push_back(tile);
}

void QzTmmTileStore::ReleaseSpare() {
    for (uint8_t* block : m_spare) QzRelease(block);
    m_spare.clear();
}

// The content is lost unless the slot has a copy, so a dirty tile that is still needed must go
// through WriteOut first.
void QzTmmTileStore::DropMemory(uint32_t tile) {
    Tile& d = m_tiles[tile];
    Unlink(tile);
    QzRelease(d.memory);
    d.memory = nullptr;
    d.flags &= static_cast<uint8_t>(~kResident);
    --m_resident;
}

// Tries a spare buffer, then the heap, then the callback, and last evicts a tile. The tile must
// have no memory yet. Each further round follows a callback that really freed something, so the
// loop ends.
int QzTmmTileStore::GetMemory(uint32_t tile) {
    for (;;) {
        if (m_resident < m_residentLimit) {
            void* block = nullptr;
            if (!m_spare.empty()) {
                block = m_spare.back();
                m_spare.pop_back();
            } else {
                block = QzAllocate(kTmmTileBytes);
            }
            if (block != nullptr) {
                Tile& d = m_tiles[tile];
                d.memory = static_cast<uint8_t*>(block);
                d.flags |= kResident;
                ++m_resident;
                LinkHead(tile);
                return kTmmOk;
            }
        }
        // The budget is spent (or the heap is): let the application give
        // memory back before anything goes to disk.
        if (CallBack(kTmmReasonMemory)) continue;
        // Starts at the oldest tile and moves towards newer ones until it meets one that is not
        // pinned.
        uint32_t victim = m_tail;
        while (victim != 0 && m_tiles[victim].pins != 0) victim = m_tiles[victim].newer;
        if (victim == 0 || m_files.empty()) return kTmmErrNoMemory;
        if (m_tiles[victim].flags & kDirty) {
            // The callback inside may free the victim itself, hence the new search on Retry. Done
            // means that no callback ran, so the victim is still valid below.
            Outcome out = WriteOut(victim);
            if (out == Outcome::Retry)
                continue;  // the callback freed something; look again from the start
            if (out == Outcome::Failed) return kTmmErrIo;
        }
        Tile& v = m_tiles[victim];
        // The buffer passes straight from one tile to the other, which is why m_resident stays the
        // same.
        uint8_t* block = v.memory;
        Unlink(victim);
        v.memory = nullptr;
        v.flags &= static_cast<uint8_t>(~kResident);
        ++m_evictions;
        Tile& d = m_tiles[tile];
        d.memory = block;
        d.flags |= kResident;
        LinkHead(tile);
        return kTmmOk;
    }
}

// A tile keeps its slot once it has one, so later writes overwrite the same place. After a failed
// write it stays dirty and resident, and nothing is lost.
QzTmmTileStore::Outcome QzTmmTileStore::WriteOut(uint32_t tile) {
    if (m_tiles[tile].slot == 0 && !FindSlot(tile))
        return CallBack(kTmmReasonSpillSlot) ? Outcome::Retry : Outcome::Failed;
    Tile& d = m_tiles[tile];
    if (!m_fileLayer->Write(m_files[d.file].handle, uint64_t(d.slot - 1) * kTmmTileBytes, d.memory,
                            kTmmTileBytes))
        return Outcome::Failed;
    d.flags &= static_cast<uint8_t>(~kDirty);
    ++m_writes;
    return Outcome::Done;
}

bool QzTmmTileStore::FindSlot(uint32_t tile) {
    Tile& d = m_tiles[tile];
    for (std::size_t f = 0; f < m_files.size(); ++f) {
        if (m_files[f].slotsHandedOut < m_files[f].sizeTiles) {
            d.file = static_cast<uint8_t>(f);
            // With 3 of 4 slots handed out, this gives slot 4, the last one in the file.
            d.slot = ++m_files[f].slotsHandedOut;
            return true;
        }
    }
    // Every file is full. A freed tile's slot is as good as a new one: take
    // it before the file grows.
    if (!m_freeWithSlot.empty()) {
        uint32_t donor = m_freeWithSlot.back();
        m_freeWithSlot.pop_back();
        d.file = m_tiles[donor].file;
        d.slot = m_tiles[donor].slot;
        // A slot belongs to one descriptor only, so the donor gives it up and changes free lists.
        m_tiles[donor].slot = 0;
        m_freeWithoutSlot.push_back(donor);
        return true;
    }
    for (std::size_t f = 0; f < m_files.size(); ++f) {
        SpillFile& file = m_files[f];
        // One more tile would wrap the 32-bit count to 0.
        if (file.sizeTiles == UINT32_MAX) continue;
        uint64_t free = m_fileLayer->FreeBytes(file.handle);
        // The first test keeps the unsigned subtraction from wrapping when less than the reserve
        // is free.
        if (free < file.reserveBytes || free - file.reserveBytes < kTmmTileBytes) continue;
        if (!m_fileLayer->Extend(file.handle, uint64_t(file.sizeTiles + 1) * kTmmTileBytes))
            continue;
        ++file.sizeTiles;
        d.file = static_cast<uint8_t>(f);
        // All files were full on reaching this loop, so the next number is exactly the tile just
        // added.
        d.slot = ++file.slotsHandedOut;
        return true;
    }
    return false;
}

bool QzTmmTileStore::CallBack(int reason) {
    // A callback that reaches tile memory again cannot be served; it only
    // frees pictures, and no second call is made from inside the first.
    if (!m_callback || m_inCallback) return false;
    ++m_callbacks[reason];
    // Freed tiles are counted as well as resident ones, because freeing a tile that is only on
    // disk still yields a slot.
    uint64_t freedBefore = m_freedTiles;
    uint32_t residentBefore = m_resident;
    int layer = m_currentLayer;
    m_inCallback = true;
    int answer = m_callback(reason);
    m_inCallback = false;
    m_currentLayer = layer;
    // A callback that says it gave memory back but freed nothing would have us
    // ask it forever; its answer only counts when something changed.
    return answer != 0 && (m_freedTiles != freedBefore || m_resident < residentBefore);
}

// Gives up the spare buffers and then the memory of one unpinned tile, the lowest numbered rather
// than the oldest. Without such a tile it returns kTmmErrNoResidentTile, even if spare buffers
// were released.
int QzTmmTileStore::ReleaseMemory() {
    ReleaseSpare();
    for (;;) {
        uint32_t t = 1;
        while (t < m_tiles.size() && (!(m_tiles[t].flags & kResident) || m_tiles[t].pins != 0)) ++t;
        if (t >= m_tiles.size()) return kTmmErrNoResidentTile;
        if (m_tiles[t].flags & kDirty) {
            // With no spill file, the only copy of a dirty tile is in memory, so it cannot be
            // dropped.
            if (m_files.empty()) return kTmmErrNoSlot;
            Outcome out = WriteOut(t);
            if (out == Outcome::Retry) continue;
            if (out == Outcome::Failed) return kTmmErrIo;
        }
        DropMemory(t);
        return kTmmOk;
    }
}

// The tile must not be in the list already, so Load unlinks a resident tile first.
void QzTmmTileStore::LinkHead(uint32_t tile) {
    Tile& d = m_tiles[tile];
    d.newer = 0;
    d.older = m_head;
    if (m_head != 0) m_tiles[m_head].newer = tile;
    m_head = tile;
    if (m_tail == 0) m_tail = tile;
}

// A zero neighbour marks an end of the list, where m_head or m_tail moves instead of a link.
void QzTmmTileStore::Unlink(uint32_t tile) {
    Tile& d = m_tiles[tile];
    if (d.newer != 0)
        m_tiles[d.newer].older = d.older;
    else
        m_head = d.older;
    if (d.older != 0)
        m_tiles[d.older].newer = d.newer;
    else
        m_tail = d.newer;
    d.newer = d.older = 0;
}

QzTmmStatistics QzTmmTileStore::Statistics() const {
    QzTmmStatistics s;
    s.residentTiles = m_resident;
    s.residentLimit = m_residentLimit;
    s.liveTiles = m_live;
    for (const SpillFile& file : m_files) {
        // Includes slots that freed tiles keep for reuse, so this can exceed the number of live
        // tiles on disk.
        s.spillSlots += file.slotsHandedOut;
        s.spillFileBytes += uint64_t(file.sizeTiles) * kTmmTileBytes;
    }
    s.tileWrites = m_writes;
    s.tileReads = m_reads;
    s.evictions = m_evictions;
    for (int i = 0; i < 3; ++i) s.callbacks[i] = m_callbacks[i];
    return s;
}
