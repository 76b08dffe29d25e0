// The drawing target of device-context pictures on a QPainter: a screen
// view's surface image, a printer page or any offscreen QImage.
#pragma once

#include "core/image/QzDrawTarget.h"

class QPainter;

class QzPainterDrawTarget : public QzDrawTarget
{
public:
    // Draws with painter, which must outlive the target.
    explicit QzPainterDrawTarget(QPainter& painter) : painter_(painter) {}

    void DrawRowBgr(int x, int y, const uint8_t* bgr, int count) override;

private:
    QPainter& painter_;
};
