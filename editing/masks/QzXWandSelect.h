// Selects the region of similar colour around seed points and writes it
// into a picture's mask channel: the magic wand's selections, and the pixels
// the fill and red-eye tools repaint.
//
// Every seed adds the colours within its tolerances to a table (grey values,
// or RGB quantised to 32 levels a channel); the region is the 4-connected
// set of tolerated pixels reachable from the last seed. It is grown in the
// working mask of the polygon builder: 1 tolerated and not reached yet, 2
// reached, 0 not tolerated; source rows are read only when the fill reaches
// them, once each.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/QzRect.h"
#include "editing/masks/QzXMaskSelect.h"

class QzXWandSelect : public QzXMaskSelect
{
public:
    static constexpr int16_t kDefaultTolerance = 32;
    static constexpr int kRgbCells = 32 * 32 * 32;

    QzXWandSelect() = default;
    ~QzXWandSelect() override;

    // The seeds take the place of a polygon's points.
    int MakeFromPolygon(QzXImage* picture, QzList* points, int mode, int16_t smooth,
                        int16_t feather) override;
    // seeds holds QzPoint* in picture coordinates; mode as for polygons.
    // 0 (also for no seeds, which changes nothing), 2 out of memory, or a
    // picture operation's status; on failure the mask channel is unchanged.
    virtual int MakeRegion(QzXImage* picture, QzList* seeds, int mode, int16_t smooth,
                           int16_t feather);
    virtual void SetTolerances(int16_t below0, int16_t above0, int16_t below1, int16_t above1,
                               int16_t below2, int16_t above2);
    virtual void GetTolerances(int16_t* below0, int16_t* above0, int16_t* below1, int16_t* above1,
                               int16_t* below2, int16_t* above2) const;
    // The tolerated colours of all seeds; 0 or 2.
    virtual int BuildColourTable(QzXImage* source, QzList* seeds);

    uint8_t* ReadMaskRow(int16_t y) override;
    int AllocateMask(QzXImage* picture, const QzRect& bounds) override;
    void FreeMask() override;

    // The table cell of an RGB colour.
    static int Cell(uint8_t c0, uint8_t c1, uint8_t c2) {
        return (c0 >> 3) * 1024 + (c1 >> 3) * 32 + (c2 >> 3);
    }
    // The tolerated-colour table while a region is made (for tests).
    const std::vector<uint8_t>& GetColourTable() const { return colourTable_; }

private:
    // The rectangle of the pixels the fill reached, in mask coordinates;
    // empty when it reached none.
    QzRect ReachedRect();

    int16_t tolerances_[6] = {kDefaultTolerance, kDefaultTolerance, kDefaultTolerance,
                              kDefaultTolerance, kDefaultTolerance, kDefaultTolerance};
    QzRect bounds_;
    QzXImage* source_ = nullptr;  // not owned
    bool greySource_ = false;
    std::vector<uint8_t> colourTable_;
    std::vector<uint8_t> sourceRow_;
};
