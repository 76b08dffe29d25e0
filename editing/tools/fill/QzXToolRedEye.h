// The red-eye tool: a click on a strongly saturated pixel selects the
// connected pixels of saturation 176..255 around it, inside the selection or
// a 100 x 100 square about the click, and runs the red-eye colour pipe over
// them only. The region never grows past that search area: outside it the
// snapshot still holds colours, not saturations, and a saturated yellow
// touching the eye would otherwise be taken along.
#pragma once

#include "editing/tools/fill/QzXToolFill.h"
#include "resources/QzCommandIds.h"

class QzXToolRedEye : public QzXToolFill
{
public:
    static constexpr unsigned kCommand = QzToolCmd::kRedEye;
    static constexpr uint32_t kKind = 0x80001;
    static constexpr int kCursor = 82;
    static constexpr int kMinSaturation = 176;
    static constexpr int kSearchRadius = 50;
    static constexpr int kStrength = 60;

    QzXToolRedEye();

    // The fill family's red-eye member.
    uint32_t GetKind() const override { return kKind; }

    // Clicks on pixels of saturation under 176, or on pictures without three
    // colour channels, do nothing and take no snapshot.
    int OnButtonDown(QzView* view, QPoint point, int modifiers) override;
    void InitDefaults() override;
    // The search area of a click at p: the selection rectangle, else the
    // square of the search radius about p clipped to the picture.
    QzRect SearchArea(QzXImage* target, QzPoint p) const;
    int BuildRegion(QzXImage* target, QzXImage* previous, QzPoint p) override;
    int FillRegion(QzXImage* target, QzXImage* previous, QzPoint p) override;

private:
    uint8_t pixel_[3] = {0, 0, 0};
    int16_t radius_ = kSearchRadius;
};
