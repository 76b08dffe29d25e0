// A view of a rectangle of its source: the crop view that copies between
// rectangles, drawing and the filters use.
//
// The view's pixel (x, y) is the source's (x + frame.left, y + frame.top).
// Reads go straight to the source with the moved rectangle, so a rectangle
// reaching past the view returns the source's pixels there (or its
// background beyond the source). Writes are clipped to the view, so they
// never land outside the frame.
#pragma once

#include "core/image/QzXImage.h"

class QzXFramedImage : public QzXImage
{
public:
    QzXFramedImage() = default;
    ~QzXFramedImage() override;

    // Shows frame (in source coordinates; it may reach outside the source).
    // 0; kQzNotSupported (kQzSubBadInput) without a source or for a frame
    // whose width or height is not 1..32767; kQzOutOfMemory when the
    // palette copy fails.
    virtual int Attach(QzXImage* source, const QzRect& frame);
    void Release() override;
    bool AllowsConcurrentBlocks() override;
    // The moved rectangle, as far as it lies in the source.
    bool BeginSharedReads(const QzRect& rect, int channels) override;
    void EndSharedReads() override;

    int GetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag) override;
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    // Straight to the source, moved like GetPixels.
    int GetSampledPixels(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                         const int32_t* ys, int rows, int dx, int dy, int channels,
                         int flag) override;
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    // The source's rows of the moved rectangle, when it lies inside the view.
    uint8_t* OpaqueWordRows(const QzRect& rect, size_t& rowBytes) override;
    // Straight to the source, moved like GetPixels.
    int GetPixelsAsWords(uint8_t* words, size_t rowBytes, const QzRect& rect, int flag) override;
    int GetSampledWords(uint8_t* words, size_t rowBytes, const int32_t* xs, int count,
                        const int32_t* ys, int rows, int dx, int dy, int flag) override;

    const QzRect& GetFrame() const { return frame_; }

private:
    QzRect frame_;  // in source coordinates
};
