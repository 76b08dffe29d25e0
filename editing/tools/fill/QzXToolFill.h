// The one-click tool that repaints a region: a click takes an undo snapshot,
// builds the region around the clicked pixel in the snapshot's mask, fills
// it, and puts the user's own selection back, so the click is one undo step
// and the selection is as it was. The program registers no plain fill tool;
// the red-eye tool replaces its region and its fill.
#pragma once

#include <cstdint>

#include "editing/tools/QzXToolOnClick.h"

class QzXImage;

class QzXToolFill : public QzXToolOnClick
{
public:
    // The parameter record: six wand tolerances (below and above, per
    // channel), the feather radius, the smooth flag and a reserved word.
    struct Parameters {
        int16_t below0, above0, below1, above1, below2, above2;
        int16_t feather;
        int16_t smooth;
        int16_t reserved;
    };
    static_assert(sizeof(Parameters) == 18, "the record is stored as 18 bytes");

    explicit QzXToolFill(int commandId);

    int GetParameterSize() const override { return int(sizeof(Parameters)); }
    int GetParameters(void* out) const override;
    int SetParameters(const void* record) override;
    const Parameters& GetParameterRecord() const { return params_; }

    // Snapshot, region, fill, selection back; 1 when the picture changed.
    int OnButtonDown(QzView* view, QPoint point, int modifiers) override;

    // The fill tool's own settings: kind 0x80000, cursor 11, tolerances 64
    // and feather 3.
    virtual void InitDefaults();
    // The region around p (top-picture coordinates) in target's mask;
    // previous is the picture as it was before the click. 0 or a status.
    virtual int BuildRegion(QzXImage* target, QzXImage* previous, QzPoint p);
    // Repaints the region of target's mask. 0 or a status.
    virtual int FillRegion(QzXImage* target, QzXImage* previous, QzPoint p);

protected:
    // Steps 3 on of a click at the image point p: the snapshot and what
    // follows. 1 when the picture changed.
    int RunClick(QzPoint p);

    Parameters params_{};
};
