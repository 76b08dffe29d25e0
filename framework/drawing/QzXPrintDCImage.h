// The printer sink: rows arrive as B, G, R (grey on a printer set to grey) at
// the sink's own resolution, and each block is drawn as one image stretched
// to the printer's dots, so a picture sent at a lower resolution is enlarged
// by the printer rather than by us.
//
// A block at sink position (x, y) covers printer dots from (x + origin) x
// printer dpi / sink dpi, each corner computed alone (truncated), so adjacent
// blocks meet exactly.
#pragma once

#include "framework/drawing/QzXDCImage.h"

class QzXPrintDCImage : public QzXDCImage
{
public:
    QzXPrintDCImage();
    ~QzXPrintDCImage() override;

    // The sink becomes rect's size at rect's corner; B, G, R (channels 7), or
    // grey (channel 1) for a printer that prints grey only.
    int Attach(QzDC* dc, const QzRect& rect) override;
    void Detach() override;
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

    // The resolution rows arrive at (also the picture's resolution); values
    // below 1 are ignored. It survives detaching.
    void SetResolution(int dpi);
    int GetSinkResolution() const { return sinkResolution_; }

private:
    QzDC* dc_ = nullptr;  // null when detached
    int originX_ = 0;
    int originY_ = 0;
    int sinkResolution_ = 150;
};
