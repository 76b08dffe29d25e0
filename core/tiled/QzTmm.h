// The tiled memory manager: the process-wide virtual memory for the pixels of
// the pictures the user edits (the working pictures of image documents, their
// undo snapshots, the clipboard's copy).
//
// Every picture layer is cut into 48 KB tiles that live in memory while used
// and in a spill file otherwise; a memory budget limits the tiles in memory.
// When the budget is spent the manager first calls the low-memory callback
// (the undo history gives snapshots back) and only then writes the least
// recently used tile to disk. Copies share tiles until one side writes.
//
// One manager per process, used from the thread that started it (the user
// interface thread) only: a call from any other thread fails. Picture
// operations answer kQzOk or kQzTmmFailure.
//
// The low-memory callback may free pictures (TmmFreeImage, TmmCopyImage and
// TmmCreateImage work inside it); it must not read, write or fill pictures,
// which would need the tile memory that is being found for it.
#pragma once

#include "core/base/QzRect.h"
#include "core/tiled/QzTmmConstants.h"
#include "core/tiled/QzTmmFileLayer.h"
#include "core/tiled/QzTmmHeldRows.h"
#include "core/tiled/QzTmmPictureTable.h"
#include "core/tiled/QzTmmTileStore.h"

#include <cstddef>
#include <cstdint>

// Starts the manager: memoryBytes is the budget for tiles in memory; count
// spill files (at most 4) are made as files[] describes, through fileLayer
// (the operating system's files when null). reserved is 0. Answers 0, or 9
// when a file cannot be made or the manager runs already.
int TmmInitialize(int reserved, uint64_t memoryBytes, int count, const QzTmmSpillFileSpec files[],
                  QzTmmCallback callback, QzTmmFileLayer* fileLayer = nullptr);
// Stops the manager: every picture and tile is gone and the spill files with
// them. Answers 0.
int TmmTerminate();
// Gives one tile's memory back (the first resident tile, written out when it
// changed). Answers 0, or a non-zero manager code when there was none or the
// write failed.
int TmmReleaseMemory();
// 9 for a non-zero manager code, 0 for 0.
int TmmSetError(int managerCode);

// Pictures. A new picture reads 255 in every byte of every layer and holds no
// tile memory. channelMask: colour bits (0x01..0x0F) and further one-byte
// channels (0x10..0x80); bits 8, or 1 for a bilevel picture.
int TmmCreateImage(uint16_t* handle, int width, int height, int channelMask, int bits);
int TmmCopyImage(uint16_t* handle, uint16_t source);
int TmmFreeImage(uint16_t handle);
int TmmSelectImage(int layerHandle);

// Rows of rect in one channel set: the colour channels, one single channel,
// or the colour channels with the mask (0x80), whose byte then leads each
// pixel. Bilevel pictures move one channel at a time as bit rows.
int TmmGetRows(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels, uint16_t handle);
int TmmPutRows(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
               uint16_t handle);
// The pixels where columns xs[i] + dx and rows ys[r] + dy cross, in a byte
// channel set as TmmGetRows moves it: row r of buffer holds count pixels of
// row ys[r] + dy. Both lists ascend and lie inside the picture. Into opaque
// words only the colour channels of R, G, B bytes go.
int TmmGetSampledRows(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                      const int32_t* ys, int rows, int dx, int dy, int channels, uint16_t handle,
                      QzTmmSampleInto into = QzTmmSampleInto::kBytes);
// Holds every tile under rect of a byte channel set in memory (as
// TmmGetRows moves it) until TmmLetGoRows, so that held's reads may come
// from any thread. Refused when the tiles would take all but two tiles of the
// memory budget; the picture must not be written or freed until let go.
int TmmHoldRows(QzTmmHeldRows* held, const QzRect& rect, int channels, uint16_t handle);
// Lets go of every tile held; nothing when none is.
int TmmLetGoRows(QzTmmHeldRows* held);
// Fills rect of one layer (channels equal to the layer's channels) with value
// in every byte, or with the colour's first three bytes and 0.
int TmmFillValue(int value, const QzRect& rect, int channels, uint16_t handle);
int TmmFillColor(const uint8_t* colour, const QzRect& rect, int channels, uint16_t handle);

// What the manager holds now and has done so far.
QzTmmStatistics TmmGetStatistics();
int TmmGetLayerInfo(int layerHandle, QzTmmPictureTable::LayerInfo* info);
int TmmGetPictureCount();
bool TmmIsStarted();

// The memory budget for a machine with this much physical memory: 70 % of it
// less 2.5 MB, at least 3 MB (3 MB too when the figure is unknown, 0).
uint64_t TmmBudgetForPhysicalMemory(uint64_t physicalBytes);
