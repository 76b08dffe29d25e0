// The memory sink: an off-screen tiled-memory picture (RGB with the mask
// channel) the size of the drawing's rectangle, for double buffering and for
// composing pictures through their masks. Unlike the device sinks it can be
// read back while attached; the picture exists only between Attach and
// Detach.
#pragma once

#include "core/tiled/QzXTmmImage.h"
#include "framework/drawing/QzXDCImage.h"

class QzXMemoryDCImage : public QzXDCImage
{
public:
    QzXMemoryDCImage();
    ~QzXMemoryDCImage() override;

    // Creates the off-screen picture of rect's size (RGB, channels 0x87) and
    // answers its status (kQzTmmFailure when the tiled memory cannot make
    // it). dc is kept for the context's text and may be null.
    int Attach(QzDC* dc, const QzRect& rect) override;
    // Frees the off-screen picture.
    void Detach() override;
    // While attached: the off-screen picture's rows (never weighted by the
    // mask here; weighted writes are the base's PutPixels).
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

    // While attached: the off-screen picture's tiles held for reads from
    // several threads (the copy to the screen at the end of a drawing).
    bool BeginSharedReads(const QzRect& rect, int channels) override;
    void EndSharedReads() override;

    QzXTmmImage* GetPicture() { return &picture_; }
    bool IsAttached() const { return attached_; }

private:
    QzXTmmImage picture_;  // this picture's source: the mask flags act on it
    QzDC* dc_ = nullptr;
    bool attached_ = false;
};
