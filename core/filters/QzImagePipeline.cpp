// A chain of pipes run as one.
#include "core/filters/QzImagePipeline.h"

#include "core/base/QzAllocator.h"
#include "core/image/QzImageTypes.h"

#include <cstring>
#include <limits>

// Runs a chain of image filters as one, holding them in an owned array that Push grows and Pop
// shortens from the end. Both public process calls go to Process, which passes each member's
// output to the next through two alternating scratch blocks. The source block must carry the
// margin that GetKernelSize implies, so adding or removing a member changes how much source the
// caller has to supply.
QzImagePipeline::~QzImagePipeline() {
    while (QzImagePipe* pipe = Pop()) delete pipe;
}

// Margins add up, not sizes: members of 3 and 5 give 1 + 2 = 3, so the chain reports 7.
int QzImagePipeline::GetKernelSize() const {
    int margin = 0;
    for (int i = 0; i < m_count; ++i) margin += MarginOf(m_pipes[i]->GetKernelSize());
    return 2 * margin + 1;
}

QzImagePipe* QzImagePipeline::GetAt(int index) const {
    return index >= 0 && index < m_count ? m_pipes[index] : nullptr;
}

int QzImagePipeline::Push(QzImagePipe* pipe) {
    // The count is held in 16 bits, so at this value one more increment would not fit.
    if (m_count == std::numeric_limits<int16_t>::max()) return kQzOutOfMemory;
    auto* grown = static_cast<QzImagePipe**>(QzAllocate(sizeof(QzImagePipe*) * (m_count + 1)));
    if (!grown) return kQzOutOfMemory;
    // While the chain is empty m_pipes is null, which memcpy must not be given.
    if (m_count) std::memcpy(grown, m_pipes, sizeof(QzImagePipe*) * m_count);
    grown[m_count] = pipe;
    QzRelease(m_pipes);
    m_pipes = grown;
    ++m_count;
    return kQzOk;
}

QzImagePipe* QzImagePipeline::Pop() {
    if (m_count == 0) return nullptr;
    QzImagePipe* last = m_pipes[--m_count];
    if (m_count == 0) {
        QzRelease(m_pipes);
        m_pipes = nullptr;
    }
    return last;
}

int QzImagePipeline::ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height,
                                size_t dstStride, size_t srcStride) {
    return Process(true, dst, src, width, height, dstStride, srcStride);
}

int QzImagePipeline::ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height,
                                 size_t dstStride, size_t srcStride) {
    return Process(false, dst, src, width, height, dstStride, srcStride);
}

int QzImagePipeline::Process(bool rgb, uint8_t* dst, const uint8_t* src, int width, int height,
                             size_t dstStride, size_t srcStride) {
    auto run = [rgb](QzImagePipe* pipe, uint8_t* d, const uint8_t* s, int w, int h, size_t ds,
                     size_t ss) {
        return rgb ? pipe->ProcessRgb(d, s, w, h, ds, ss) : pipe->ProcessGray(d, s, w, h, ds, ss);
    };
    if (m_count == 0) return kQzOk;
    if (m_count == 1) return run(m_pipes[0], dst, src, width, height, dstStride, srcStride);

    const int margin = MarginOf(GetKernelSize());
    const size_t blockBytes = srcStride * size_t(height + 2 * margin);
    if (blockBytes > std::numeric_limits<size_t>::max() / 2) return kQzOutOfMemory;
    auto* buffers = static_cast<uint8_t*>(QzAllocate(2 * blockBytes));
    if (!buffers) return kQzOutOfMemory;

    // Each member eats its own margin off the working block; the last one
    // writes the caller's destination.
    int w = width + 2 * margin;
    // For members of 3 and 5, a 100 x 50 request starts at 106 x 56 and shrinks to 104 x 54, then
    // 100 x 50.
    int h = height + 2 * margin;
    const uint8_t* in = src;
    int result = kQzOk;
    for (int i = 0; i < m_count; ++i) {
        const int eaten = 2 * MarginOf(m_pipes[i]->GetKernelSize());
        w -= eaten;
        h -= eaten;
        const bool last = i == m_count - 1;
        // Before the last member, even ones write the first half and odd ones the second, so none
        // overwrites the block it is reading.
        uint8_t* out = last ? dst : buffers + (i % 2) * blockBytes;
        result = run(m_pipes[i], out, in, w, h, last ? dstStride : srcStride, srcStride);
        // Breaking out rather than returning still frees the scratch blocks.
        if (result != kQzOk) break;
        in = out;
    }
    QzRelease(buffers);
    return result;
}

bool QzImagePipeline::IsShareable() const {
    for (int i = 0; i < m_count; ++i)
        if (!m_pipes[i]->IsShareable()) return false;
    return true;
}
