// The sink picture of a display context: a write-only QzXImage whose rows go
// to a drawing surface (QzDC) as soon as a copy writes them. Drawing a picture
// is a copy into the sink (CopyImageRect), which resizes and converts on the
// way; a sink only declares the pixel type it wants and pushes each block of
// rows it receives to its device.
//
// A sink is bound to a surface rectangle between Attach and Detach (one
// drawing of its display context); its size is that rectangle's, its (0, 0)
// the rectangle's corner. Reading a sink, or writing it while detached,
// answers kQzNotSupported with kQzSubUnavailable.
#pragma once

#include <cstdint>

#include "core/image/QzXImage.h"

class QzDC;

class QzXDCImage : public QzXImage
{
public:
    QzXDCImage() = default;
    ~QzXDCImage() override = default;

    // No sink can be read.
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

    // Binds the sink to rect of dc; answers a status.
    virtual int Attach(QzDC* dc, const QzRect& rect) = 0;
    // Unbinds it and frees what the drawing needed.
    virtual void Detach() = 0;
    // Keeps the mode (kQzTransparency...) and, when key is given, the three
    // bytes R, G, B of the key colour.
    virtual void SetTransparency(int mode, const uint8_t* key);

    int GetTransparencyMode() const { return transparency_; }
    const uint8_t* GetKeyColor() const { return key_; }

protected:
    // Takes rect's size as the sink's; false (with kQzSubBadInput kept) for a
    // size a picture cannot have.
    bool TakeSize(const QzRect& rect);

    int transparency_ = 0;
    uint8_t key_[3] = {0, 0, 0};
};
