// The display context of windows: pictures are drawn with pixel replication
// (scaling quality 0), so screen drawing is fast and zoomed pixels stay
// sharp. On a 32-bit image surface drawn one to one (the window surfaces)
// the picture is copied straight into the surface's rows, on the core's
// worker threads; elsewhere (other formats, a transform or clip on the
// painter, a colour key) it goes through the screen sink block by block.
#pragma once

#include "framework/drawing/QzXDisplayContext.h"
#include "framework/drawing/QzXScreenDCImage.h"

class QImage;

class QzXScreenDC : public QzXDisplayContext
{
public:
    QzXScreenDC();
    ~QzXScreenDC() override = default;

    QzXDCImage* GetImage() override;
    int DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& src,
                      QzXProgress* progress) override;

private:
    // The surface when a drawing may write its rows directly, or null.
    QImage* DirectSurface();

    QzXScreenDCImage sink_;
};
