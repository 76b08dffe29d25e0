/*
 * Manages the memory of packed pictures: sizes are checked before anything is allocated, blocks
 * are zeroed on request, and ownership moves by copying the struct and emptying the source. The
 * two image functions carry pixels between a PanoBuffer and a QzXImage, telling both sides that
 * rows are 3 * width bytes apart.
 */
#include "panorama/PanoBuffer.h"

#include "core/base/QzAllocator.h"
#include "core/base/QzRect.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "panorama/PanoStatus.h"

#include <cstring>
#include <limits>

// Divides instead of multiplying, so the test itself cannot overflow: w is bounded first, which
// makes 3 * w usable in the second check. 4 x 2 gives 24; on false *bytes is left alone.
bool PanoByteCount(long long width, long long height, std::size_t* bytes) {
    if (width < 1 || height < 1) return false;
    const auto max = std::numeric_limits<std::size_t>::max();
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (w > max / 3 || h > max / (3 * w)) return false;
    *bytes = 3 * w * h;
    return true;
}

void* PanoAllocate(std::size_t bytes, bool zeroed) {
    void* block = QzAllocate(bytes);
    if (block != nullptr && zeroed) std::memset(block, 0, bytes);
    return block;
}

void PanoRelease(void* block) { QzRelease(block); }

bool PanoBufferCreate(PanoBuffer* buffer, int width, int height) {
    std::size_t bytes = 0;
    if (!PanoByteCount(width, height, &bytes)) return false;
    auto* data = static_cast<uint8_t*>(PanoAllocate(bytes, true));
    if (data == nullptr) return false;
    buffer->width = width;
    buffer->height = height;
    buffer->data = data;
    buffer->size = static_cast<uint32_t>(bytes);
    return true;
}

void PanoBufferFree(PanoBuffer* buffer) {
    if (buffer == nullptr) return;
    PanoRelease(buffer->data);
    *buffer = PanoBuffer{};
}

void PanoBufferTake(PanoBuffer* target, PanoBuffer* source) {
    // Without this a buffer taken from itself would free its pixels and then empty itself.
    if (target == source) return;
    PanoRelease(target->data);
    *target = *source;
    *source = PanoBuffer{};
}

bool PanoHasPixels(const PanoBuffer* buffer) {
    return buffer != nullptr && buffer->data != nullptr && buffer->width > 0 && buffer->height > 0;
}

int PanoBufferFromImage(QzXImage* image, PanoBuffer* buffer) {
    if (image == nullptr || buffer == nullptr) return kPanoFailed;
    PanoBuffer made;
    std::size_t bytes = 0;
    // Checked apart from PanoBufferCreate, which answers false for a bad size and for no memory
    // alike; after this a failure there means memory.
    if (!PanoByteCount(image->GetWidth(), image->GetHeight(), &bytes)) return kPanoFailed;
    if (!PanoBufferCreate(&made, image->GetWidth(), image->GetHeight())) return kPanoNoMemory;
    const QzRect all(0, 0, static_cast<int16_t>(made.width), static_cast<int16_t>(made.height));
    if (image->GetPixels(made.data, 3 * static_cast<std::size_t>(made.width), all, 7, 1) != 0) {
        PanoBufferFree(&made);
        return kPanoFailed;
    }
    *buffer = made;
    return kPanoOk;
}

int PanoBufferToImage(const PanoBuffer& buffer, QzXImage* image) {
    // The size is checked before the int16_t casts below, which could not hold a larger picture.
    if (image == nullptr || !PanoHasPixels(&buffer) ||
        !QzXImage::IsValidSize(buffer.width, buffer.height))
        return kPanoFailed;
    if (image->Create(kQzPixRGB, buffer.width, buffer.height, nullptr) != 0) return kPanoFailed;
    const QzRect all(0, 0, static_cast<int16_t>(buffer.width), static_cast<int16_t>(buffer.height));
    if (image->PutPixels(buffer.data, 3 * static_cast<std::size_t>(buffer.width), all, 7, 1, 0) !=
        0)
        return kPanoFailed;
    return kPanoOk;
}
