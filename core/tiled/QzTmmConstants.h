// Constants of the tiled memory manager: the tile size and tile shapes, the
// fill markers, the picture handles and the reasons of the low-memory callback.
//
// Picture operations answer kQzTmmFailure (core/image/QzImageTypes.h) for every
// failure of the manager; the manager's own codes below only tell 0 from the
// rest.
#pragma once

#include <cstddef>
#include <cstdint>

// Every tile is 48 KB, whatever its shape: the four colour shapes and the
// one-channel shape below all hold exactly this many bytes.
constexpr std::size_t kTmmTileBytes = 49152;

// Tile shapes (pixels across, rows) of a colour layer by its bytes a pixel,
// index 1 to 4; one-channel layers (the selection mask) use the first.
constexpr int kTmmTileWidth[5] = {0, 256, 128, 128, 128};
constexpr int kTmmTileHeight[5] = {0, 192, 192, 128, 96};

// Memory of freed tiles kept for new ones: a 4K frame's off-screen picture.
constexpr std::size_t kTmmSpareTiles = 512;

// Spill files the manager can be given.
constexpr int kTmmMaxSpillFiles = 4;

// A layer's tile reference is either a tile number (1 and up; 0 is never a
// tile) or a fill marker: a tile never written, or filled whole, that reads as
// one byte everywhere and owns no memory.
constexpr uint32_t kTmmFillMarker = 0x80000000u;
constexpr uint32_t TmmMarker(uint8_t byte) { return kTmmFillMarker | byte; }
constexpr bool TmmIsMarker(uint32_t ref) { return (ref & kTmmFillMarker) != 0; }
constexpr uint8_t TmmMarkerByte(uint32_t ref) { return static_cast<uint8_t>(ref & 0xFF); }

// Picture handles: a picture takes the eight handles h .. h + 7 from a
// multiple of 8 between 8 and 8192. h + k (k < 4) names the colour layer when
// the picture carries colour bit k; h + 4 .. h + 7 name the one-channel layers
// of the channel bits 0x10, 0x20, 0x40 and 0x80.
constexpr int kTmmHandlesPerPicture = 8;
constexpr int kTmmFirstPicture = 8;
constexpr int kTmmLastPicture = 8192;
constexpr int kTmmMaxPictures = (kTmmLastPicture - kTmmFirstPicture) / kTmmHandlesPerPicture + 1;
constexpr int kTmmHandleLimit = kTmmLastPicture + kTmmHandlesPerPicture;  // handles below this

// Reasons handed to the low-memory callback. A non-zero answer means memory
// was given back and the manager tries again.
constexpr int kTmmReasonMemory = 1;     // memory for a tile is needed
constexpr int kTmmReasonSpillSlot = 2;  // no spill slot can be found

// The manager's own result codes. TmmSetError turns any non-zero one into
// kQzTmmFailure.
constexpr int kTmmOk = 0;
constexpr int kTmmErrNotStarted = 1;
constexpr int kTmmErrWrongThread = 2;
constexpr int kTmmErrBadArgument = 3;
constexpr int kTmmErrBadHandle = 4;
constexpr int kTmmErrNoHandle = 5;
constexpr int kTmmErrNoMemory = 6;
constexpr int kTmmErrNoSlot = 7;
constexpr int kTmmErrIo = 8;
constexpr int kTmmErrNoResidentTile = 9;
constexpr int kTmmErrPictureGone = 10;  // the picture was freed by the callback meanwhile
constexpr int kTmmErrBusy = 11;         // tile memory asked for while the callback runs
