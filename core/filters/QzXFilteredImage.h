// A view that shows its source as a pipe would make it, without changing the
// source: the filter commands preview and apply filters through it, and
// contact sheets sharpen enlarged thumbnails with it.
//
// Every read fetches the requested rectangle grown by the pipe's margin
// (kernel size / 2 on every side) and lets the pipe compute the rows, so
// callers should read in blocks. Beyond the picture's edge the pipe sees the
// view's background byte (255 unless changed), which gives blurs a bright
// rim at the edge, as intended; a view told to replicate edges repeats the
// nearest edge pixel there instead, so that a sharpen sees no step at the
// edge. Pipes know only gray and RGB rows: other
// pixel types are seen through a chain of views, converted to gray (bilevel
// sources) or RGB, filtered, and converted back, so an indexed picture reads
// as indexes of its own palette.
//
// Writes are the base's: they reach the source unfiltered. The source and the
// pipe belong to the caller and must outlive the view.
#pragma once

#include "core/convert/QzConversionChain.h"
#include "core/image/QzXImage.h"

class QzImagePipe;

class QzXFilteredImage : public QzXImage
{
public:
    QzXFilteredImage() = default;
    ~QzXFilteredImage() override;

    // kQzOk, or kQzOutOfMemory when a view of the conversion chain cannot be
    // made or attached (everything made is released). Any earlier attachment
    // is released first.
    virtual int Attach(QzXImage* source, QzImagePipe* pipe);

    // Clears source and pipe and deletes the chain.
    void Release() override;
    bool AllowsConcurrentBlocks() override;

    // Requests for exactly the view's data channels are filtered; any other
    // channel set (one that holds the mask, say) is read from the source as
    // it is. kQzOk; kQzOutOfMemory when memory runs out or the pipe fails
    // (the buffer may then be partly written); or the source's code.
    int GetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag) override;
    // The storage-level read is filtered too, so every way of reading the
    // view, and every view stacked on it, sees what GetPixels gives.
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

    // Also the background of the conversion chain of bilevel and indexed
    // pictures, where the pipe's margin and the pixels outside the picture
    // come from; it holds across a later Attach.
    void SetBackground(uint8_t value) override;

    // Off by default. On: beyond the picture's edge the pipe sees the nearest
    // pixel of the picture instead of the background, so a flat picture
    // stays flat at its edges. Holds across a later Attach.
    void SetEdgesReplicated(bool on);
    bool AreEdgesReplicated() const { return replicateEdges_; }

    QzImagePipe* GetPipe() const { return pipe_; }

private:
    int Filter(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels, int flag);

    QzImagePipe* pipe_ = nullptr;  // not owned
    bool replicateEdges_ = false;
    QzXFilteredImage* nested_ = nullptr;  // the chain's filtered view, owned by chain_
    // The source as gray or RGB, filtered, and in the source's type again.
    QzConversionChain chain_;
};
