// Small memory helpers of the base library: byte copy, fill and move, and
// movable memory blocks reached through a handle.
//
// A movable block keeps its handle for life while its bytes may move when it
// is resized; code locks the handle to get a pointer and unlocks it when done.
// The picture storage, memory files and codec work tables hand such handles
// around, so ownership of a block passes with its handle. Local and global
// blocks are the same kind here; both names are kept because callers say
// which heap they meant.
#pragma once

#include <cstddef>
#include <cstdint>

void* CopyBytes(void* dest, const void* src, std::size_t len);  // areas must not overlap
void* FillBytes(void* dest, int value, std::size_t len);
void* MoveBytes(void* dest, const void* src, std::size_t len);  // overlap allowed

// Answers 0; the default for a slot or callback that has nothing to do.
int ReturnZero();

struct QzMovableBlock;
using QzMemHandle = QzMovableBlock*;

// A new block of bytes (zero-filled when asked); null when memory is short.
QzMemHandle GlobalMemAlloc(std::size_t bytes, bool zeroFill = false);
// The block's bytes; null for a null handle. Locks nest.
void* GlobalMemLock(QzMemHandle handle);
// Answers non-zero while the block is still locked after this unlock.
int GlobalMemUnlock(QzMemHandle handle);
// Frees the block (locked or not); answers null, as the handle is gone.
QzMemHandle GlobalMemFree(QzMemHandle handle);
// Resizes the block, keeping its leading bytes; the handle stays the same but
// the bytes may move, so a caller that held a lock locks again. Answers the
// handle, or null (the block unchanged) when memory is short.
QzMemHandle GlobalMemReAlloc(QzMemHandle handle, std::size_t bytes);
// The block's size in bytes; 0 for a null handle.
std::size_t GlobalMemSize(QzMemHandle handle);

QzMemHandle LocalMemAlloc(std::size_t bytes);
void* LocalMemLock(QzMemHandle handle);
int LocalMemUnlock(QzMemHandle handle);
QzMemHandle LocalMemFree(QzMemHandle handle);

// Holds one movable global block for its owner (the application object keeps
// one) and frees it when the holder goes.
class QzGlobalBlock
{
public:
    QzGlobalBlock() { Clear(); }
    ~QzGlobalBlock() { Free(); }
    QzGlobalBlock(const QzGlobalBlock&) = delete;
    QzGlobalBlock& operator=(const QzGlobalBlock&) = delete;

    // Forgets the block without freeing it and resets the settings.
    void Clear();
    // Unlocks and frees the block when there is one.
    void Free();

    QzMemHandle handle;  // the block, owned; null when none
    void* locked;        // its bytes while locked
    int32_t mode;        // 4 after Clear
    int16_t param1;      // 0 after Clear
    int16_t param2;      // 0 after Clear
};
