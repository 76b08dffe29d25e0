// The double-buffered screen context of the image view: a drawing goes into
// an off-screen memory context the size of the drawing's rectangle (where
// the document's pictures are composed through their masks) and reaches the
// screen in one copy at EndDraw. Text goes straight to the screen; callers
// draw it after EndDraw.
#pragma once

#include "framework/drawing/QzXMemoryDC.h"
#include "framework/drawing/QzXScreenDC.h"

class QzXScreenXDC : public QzXScreenDC
{
public:
    QzXScreenXDC();
    ~QzXScreenXDC() override = default;

    void Attach(QzDC* dc) override;
    void Detach() override;
    // Makes the off-screen picture of rect's size.
    int BeginDraw(const QzRect& rect) override;
    // Copies the off-screen picture to the screen and frees it; answers the
    // screen drawing's status.
    int EndDraw() override;
    int DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& src,
                      QzXProgress* progress) override;
    void SetCompositeMode(int flag) override;
    int GetCompositeMode() override;

    QzXMemoryDC* GetMemoryDC() { return &memory_; }

private:
    QzRect drawRect_;
    QzXMemoryDC memory_;
};
