// The double-buffered screen context of the image view: a drawing goes into
// an off-screen memory context the size of the drawing's rectangle (where
// the document's pictures are composed through their masks) and reaches the
// screen in one copy at EndDraw. Text goes straight to the screen; callers
// draw it after EndDraw.
//
// A caller that knows a drawing holds one picture and nothing composed over
// it says so first (SetSinglePicture): that drawing goes straight into the
// window in one pass, without the off-screen picture, and looks the same.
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

    // For the drawings begun from now on: true when each holds one picture
    // drawn opaque. Such a drawing makes no off-screen picture; the part of
    // its rectangle the picture leaves uncovered shows the blank off-screen
    // picture's white, and a composed picture is refused (kQzNotSupported).
    void SetSinglePicture(bool single) { single_ = single; }

private:
    // Fills the drawing's rectangle outside covered with the white a blank
    // off-screen picture shows.
    void FillUncovered(const QzRect& covered);

    QzRect drawRect_;
    QzRect covered_;
    bool single_ = false;
    bool direct_ = false;  // the drawing under way goes straight to the window
    QzXMemoryDC memory_;
};
