// The screen sink: rows arrive as B, G, R and each block of rows is drawn on
// the window surface (or memory image) as one image. With colour-key
// transparency, pixels of exactly the key colour leave what the surface held.
//
// Displays are true colour here: there is no palette path.
#pragma once

#include "framework/drawing/QzXDCImage.h"

class QzXScreenDCImage : public QzXDCImage
{
public:
    QzXScreenDCImage();
    ~QzXScreenDCImage() override;

    // The sink becomes rect's size at rect's corner, B, G, R (channels 7).
    // kQzNotSupported (kQzSubBadInput) for a rectangle larger than a picture
    // may be or without a surface.
    int Attach(QzDC* dc, const QzRect& rect) override;
    void Detach() override;
    bool IsAttached() const { return dc_ != nullptr; }
    // Draws the block at the sink's corner + rect. Rows may be any stride;
    // the caller's buffer is never changed.
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

private:
    QzDC* dc_ = nullptr;  // null when detached
    int originX_ = 0;
    int originY_ = 0;
};
