// A chain of pipes run one after the other as one pipe.
//
// The pipeline owns its members. Its kernel size is 2 x (sum of n_i / 2) + 1,
// so the caller fetches one margin wide enough for the whole chain; each
// member then eats its own margin off the working block, the last one writing
// the caller's destination. Intermediate blocks use the source's stride.
#pragma once

#include "core/filters/QzImagePipe.h"

class QzImagePipeline : public QzImagePipe
{
public:
    QzImagePipeline() = default;
    // Pops every member and deletes it.
    ~QzImagePipeline() override;

    int GetKernelSize() const override;
    // Shareable when every pipe is; the intermediate blocks are per call.
    bool IsShareable() const override;
    int ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                   size_t srcStride) override;
    int ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                    size_t srcStride) override;

    int GetCount() const { return m_count; }
    // The member at index; null outside 0 .. count - 1.
    QzImagePipe* GetAt(int index) const;
    // Appends pipe and takes it over: kQzOk, or kQzOutOfMemory when the larger
    // array cannot be had (the pipeline is then unchanged and the caller keeps
    // the pipe).
    int Push(QzImagePipe* pipe);
    // Removes the last member and hands it to the caller; null when empty.
    QzImagePipe* Pop();
    QzImagePipe* PopLast() { return Pop(); }

private:
    int Process(bool rgb, uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                size_t srcStride);

    QzImagePipe** m_pipes = nullptr;  // grown by one on each push
    int16_t m_count = 0;
};
