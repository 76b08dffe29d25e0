// The display context of windows: pictures are drawn through the screen sink
// with pixel replication (scaling quality 0), so screen drawing is fast and
// zoomed pixels stay sharp.
#pragma once

#include "framework/drawing/QzXDisplayContext.h"
#include "framework/drawing/QzXScreenDCImage.h"

class QzXScreenDC : public QzXDisplayContext
{
public:
    QzXScreenDC();
    ~QzXScreenDC() override = default;

    QzXDCImage* GetImage() override;

private:
    QzXScreenDCImage sink_;
};
