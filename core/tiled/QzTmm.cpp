// The process-wide tiled memory manager; see QzTmm.h.

#include "core/tiled/QzTmm.h"

#include "core/image/QzImageTypes.h"

#include <cstdio>
#include <thread>

namespace {

// Built on first use. Table's constructor argument calls Store, so the store is complete before
// the table and is destroyed after it.
QzTmmTileStore& Store() {
    static QzTmmTileStore store;
    return store;
}

QzTmmPictureTable& Table() {
    static QzTmmPictureTable table(Store());
    return table;
}

// Written by a successful TmmInitialize; Enter compares it only while the store is started.
std::thread::id g_owner;

// Checks that the manager runs and is called from its own thread. A call from
// another thread is a fault of the caller; it fails instead of touching state
// that is not guarded.
int Enter() {
    // Tested before the thread, since g_owner names no valid owner until a start has succeeded.
    if (!Store().IsStarted()) return kTmmErrNotStarted;
    if (std::this_thread::get_id() != g_owner) {
        static bool told = false;
        if (!told) {
            told = true;
            std::fprintf(stderr,
                         "tiled memory: called from a thread other than the one that started it\n");
        }
        return kTmmErrWrongThread;
    }
    return kTmmOk;
}

// Lets go of the working slots when an operation ends; operations run by the
// callback leave them to the operation that is waiting for it.
struct OperationScope {
    ~OperationScope() {
        if (!Store().InCallback()) Store().UnpinAll();
    }
};

}  // namespace

// Callers of the picture operations learn only that something failed: kTmmErrBusy and kTmmErrIo
// both come out as kQzTmmFailure.
int TmmSetError(int managerCode) { return managerCode == kTmmOk ? kQzOk : kQzTmmFailure; }

int TmmInitialize(int /*reserved*/, uint64_t memoryBytes, int count,
                  const QzTmmSpillFileSpec files[], QzTmmCallback callback,
                  QzTmmFileLayer* fileLayer) {
    // Asks the store directly because Enter would refuse a manager that has not started. A second
    // start is turned down and leaves the running manager and its owner as they were.
    if (Store().IsStarted()) return TmmSetError(kTmmErrBadArgument);
    int rc = Store().Start(memoryBytes, files, count, std::move(callback), fileLayer);
    // Recorded only on success; from here on Enter accepts this thread alone until the manager is
    // stopped and started again.
    if (rc == kTmmOk) g_owner = std::this_thread::get_id();
    return TmmSetError(rc);
}

int TmmTerminate() {
    // Answers kQzOk even when Enter refuses; in that case nothing is stopped.
    if (Enter() != kTmmOk) return kQzOk;
    // The pictures go first, while the store that holds their tiles is still running.
    Table().Clear();
    Store().Stop();
    return kQzOk;
}

// Unlike the picture operations, this hands back the manager's own code without passing it through
// TmmSetError.
int TmmReleaseMemory() {
    int rc = Enter();
    if (rc != kTmmOk) return rc;
    return Store().ReleaseMemory();
}

// Uses plain Enter, so it also works inside the low-memory callback: a new picture consists of
// fill markers and needs no tile memory.
int TmmCreateImage(uint16_t* handle, int width, int height, int channelMask, int bits) {
    int rc = Enter();
    if (rc == kTmmOk)
        rc = handle == nullptr ? kTmmErrBadArgument
                               : Table().CreateImage(handle, width, height, channelMask, bits);
    return TmmSetError(rc);
}

int TmmCopyImage(uint16_t* handle, uint16_t source) {
    int rc = Enter();
    if (rc == kTmmOk)
        rc = handle == nullptr ? kTmmErrBadArgument : Table().CopyImage(handle, source);
    return TmmSetError(rc);
}

// Must stay callable from the low-memory callback, which frees pictures to give memory back; hence
// Enter and not EnterWithTiles.
int TmmFreeImage(uint16_t handle) {
    int rc = Enter();
    if (rc == kTmmOk) rc = Table().FreeImage(handle);
    return TmmSetError(rc);
}

int TmmSelectImage(int layerHandle) {
    int rc = Enter();
    if (rc == kTmmOk) rc = Table().SelectImage(layerHandle);
    return TmmSetError(rc);
}

namespace {

// Row and fill operations need tile memory; inside the callback they cannot
// have it.
int EnterWithTiles() {
    // A stopped manager or a wrong thread is reported ahead of kTmmErrBusy, and InCallback is
    // asked only once Enter has succeeded.
    int rc = Enter();
    if (rc == kTmmOk && Store().InCallback()) rc = kTmmErrBusy;
    return rc;
}

}  // namespace

int TmmGetRows(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
               uint16_t handle) {
    int rc = EnterWithTiles();
    if (rc != kTmmOk || buffer == nullptr)
        return TmmSetError(rc != kTmmOk ? rc : kTmmErrBadArgument);
    // Its destructor runs after the return expression has been evaluated, so the working slots
    // stay pinned for the whole table call and are released on failure too.
    OperationScope scope;
    return TmmSetError(Table().GetRows(buffer, rowBytes, rect, channels, handle));
}

// Only null pointers are refused here; the order and range of xs and ys are not checked at this
// level, so the caller must keep to the rules in the header.
int TmmGetSampledRows(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                      const int32_t* ys, int rows, int dx, int dy, int channels, uint16_t handle,
                      QzTmmSampleInto into) {
    int rc = EnterWithTiles();
    if (rc != kTmmOk || buffer == nullptr || xs == nullptr || ys == nullptr)
        return TmmSetError(rc != kTmmOk ? rc : kTmmErrBadArgument);
    OperationScope scope;
    return TmmSetError(Table().GetSampledRows(buffer, rowBytes, xs, count, ys, rows, dx, dy,
                                              channels, handle, into));
}

int TmmPutRows(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
               uint16_t handle) {
    int rc = EnterWithTiles();
    if (rc != kTmmOk || buffer == nullptr)
        return TmmSetError(rc != kTmmOk ? rc : kTmmErrBadArgument);
    OperationScope scope;
    return TmmSetError(Table().PutRows(buffer, rowBytes, rect, channels, handle));
}

int TmmFillValue(int value, const QzRect& rect, int channels, uint16_t handle) {
    int rc = EnterWithTiles();
    if (rc != kTmmOk) return TmmSetError(rc);
    OperationScope scope;
    return TmmSetError(Table().FillValue(value, rect, channels, handle));
}

int TmmFillColor(const uint8_t* colour, const QzRect& rect, int channels, uint16_t handle) {
    int rc = EnterWithTiles();
    if (rc != kTmmOk) return TmmSetError(rc);
    OperationScope scope;
    return TmmSetError(Table().FillColor(colour, rect, channels, handle));
}

int TmmHoldRows(QzTmmHeldRows* held, const QzRect& rect, int channels, uint16_t handle) {
    int rc = EnterWithTiles();
    if (rc != kTmmOk || held == nullptr) return TmmSetError(rc != kTmmOk ? rc : kTmmErrBadArgument);
    // Ending the scope drops only the working slots of this call; the tiles recorded in held stay
    // in memory until TmmLetGoRows.
    OperationScope scope;
    return TmmSetError(Table().Hold(held, rect, channels, handle));
}

int TmmLetGoRows(QzTmmHeldRows* held) {
    // Makes a repeated call harmless: once nothing is held, there is nothing to hand to the table.
    if (held == nullptr || !held->IsHeld()) return kQzOk;
    // After the manager stopped every tile is gone already.
    if (Enter() != kTmmOk) return kQzOk;
    Table().LetGo(held);
    return kQzOk;
}

// Goes without Enter, so it also answers before the manager has started.
QzTmmStatistics TmmGetStatistics() { return Store().Statistics(); }

int TmmGetLayerInfo(int layerHandle, QzTmmPictureTable::LayerInfo* info) {
    int rc = Enter();
    if (rc == kTmmOk) rc = Table().GetLayerInfo(layerHandle, info);
    return TmmSetError(rc);
}

int TmmGetPictureCount() { return Store().IsStarted() ? Table().PictureCount() : 0; }

bool TmmIsStarted() { return Store().IsStarted(); }

uint64_t TmmBudgetForPhysicalMemory(uint64_t physicalBytes) {
    const int64_t minimumKB = 3072;
    // Takes 70 % by splitting off the last decimal digit, so the multiplication by 7 cannot
    // overflow and the result is still exact. For 8589934592 bytes this gives 6012954214, or
    // 5872025 KB, and 5869465 KB after the 2560 are taken off.
    int64_t kb = int64_t(physicalBytes / 10 * 7 + physicalBytes % 10 * 7 / 10) / 1024 - 2560;
    // The figure is signed because the subtraction can go below zero: 1048576 bytes give 716 -
    // 2560 = -1844, which is raised to 3072 KB.
    if (physicalBytes == 0 || kb < minimumKB) kb = minimumKB;
    return uint64_t(kb) * 1024;
}
