// The off-screen display context: pictures are drawn into the memory sink's
// tiled picture with bilinear resizing. In composite mode (the second and
// later pictures of a document) a picture is laid over what is there,
// weighted by its selection mask.
#pragma once

#include "framework/drawing/QzXDisplayContext.h"
#include "framework/drawing/QzXMemoryDCImage.h"

class QzXMemoryDC : public QzXDisplayContext
{
public:
    QzXMemoryDC() = default;
    ~QzXMemoryDC() override = default;

    QzXDCImage* GetImage() override;
    // In composite mode: the picture's mask goes into the sink's mask, its
    // colours are blended over the sink's through that mask, and the sink's
    // mask is made full again. Otherwise as the base.
    int DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& src,
                      QzXProgress* progress) override;
    void SetCompositeMode(int flag) override;
    int GetCompositeMode() override;

    QzXMemoryDCImage* GetMemoryImage() { return &sink_; }

private:
    QzXMemoryDCImage sink_;
    int composite_ = 0;
};
