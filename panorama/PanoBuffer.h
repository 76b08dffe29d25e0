// PanoBuffer: the panorama engine's packed 24-bit picture. Rows of 3 * width
// bytes, top row first, no padding; the three bytes of a pixel are the
// picture's channels in the order QzXImage::GetPixels gives them for channel
// set 7. Whoever holds a buffer owns its data; handing it over moves it.
//
// Every allocation of the engine goes through PanoAllocate, which uses the
// core's allocator, so that a test can fail any one of them.
#pragma once

#include <cstddef>
#include <cstdint>

class QzXImage;

struct PanoBuffer {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* data = nullptr;
    // 3 * width * height where the producer records it; not every producer
    // does and nothing in the engine reads it.
    uint32_t size = 0;
};

// Bytes of a packed picture of w x h: false for sizes below 1 or when the
// count does not fit size_t.
bool PanoByteCount(long long width, long long height, std::size_t* bytes);
// A block of bytes, zero-filled when asked; null when memory runs out.
void* PanoAllocate(std::size_t bytes, bool zeroed);
void PanoRelease(void* block);
// Allocates a zero-filled w x h buffer into *buffer (its old data is not
// touched) and records size; false on a bad size or no memory.
bool PanoBufferCreate(PanoBuffer* buffer, int width, int height);
// Frees the data and empties the buffer.
void PanoBufferFree(PanoBuffer* buffer);
// Replaces target's pixels by source's (which is emptied); target's old data
// is freed.
void PanoBufferTake(PanoBuffer* target, PanoBuffer* source);
bool PanoHasPixels(const PanoBuffer* buffer);

// Reads the picture's three colour channels into a new buffer (*buffer's old
// data is not touched). 0, or kPanoNoMemory / kPanoFailed.
int PanoBufferFromImage(QzXImage* image, PanoBuffer* buffer);
// Creates the picture as 24-bit RGB of the buffer's size and writes the
// pixels. kPanoFailed when the size does not fit a picture (1..32767) or the
// picture refuses; the picture is then not written.
int PanoBufferToImage(const PanoBuffer& buffer, QzXImage* image);
