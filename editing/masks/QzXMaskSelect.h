// Turns a closed polygon in picture coordinates into selection-mask values
// and writes them into the picture's mask channel, replacing the selection
// (mode 1) or intersecting with it (mode 3); it also selects all and
// deselects. The selection tools hand it their shapes; the magic wand builds
// on it.
//
// The shape is built in a grey working mask the size of its bounding box:
// all 255, the edges drawn with 2, then the outside filled with 0 from a
// one-pixel margin (odd bytes are fillable, the even edges stop the fill),
// so every region the edges enclose is selected, self-intersections
// included. The edges are then drawn again at full value, or anti-aliased,
// and the mask is combined into the picture, feathered by a blur when asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/QzRect.h"
#include "core/image/QzXMemoryImage.h"

class QzList;
class QzXImage;

class QzXMaskSelect
{
public:
    enum Mode { kNew = 1, kIntersect = 3 };

    QzXMaskSelect() = default;
    virtual ~QzXMaskSelect();
    QzXMaskSelect(const QzXMaskSelect&) = delete;
    QzXMaskSelect& operator=(const QzXMaskSelect&) = delete;

    // points holds QzPoint* (picture coordinates; moved during the call and
    // put back). 0; 11 for fewer than 3 points; 2 out of memory; or a picture
    // operation's status.
    virtual int MakeFromPolygon(QzXImage* picture, QzList* points, int mode, int16_t smooth,
                                int16_t feather);
    virtual int Deselect(QzXImage* picture);
    virtual int SelectAll(QzXImage* picture);
    // The working mask's bytes; outside it, writes are dropped and reads 0.
    virtual void PutMaskPixel(int16_t x, int16_t y, uint8_t value);
    virtual uint8_t GetMaskPixel(int16_t x, int16_t y);
    // Row y of the working mask with a margin byte on each side (index -1
    // and width); rows beyond the mask are margin rows. Fillable margins
    // come back on a row's first read only.
    virtual uint8_t* ReadMaskRow(int16_t y);
    virtual int WriteMaskRow(int16_t y);
    virtual int AllocateMask(QzXImage* picture, const QzRect& bounds);
    virtual void FreeMask();
    virtual void DrawEdges(QzList* points, uint8_t value, int16_t smooth, int edgePass);
    virtual void DrawSmoothEdges(QzList* points, uint8_t value, int16_t smooth);
    // The working mask through table (256 bytes), feathered by a blur of
    // the radius, combined at bounds into the picture.
    virtual int ApplyToImage(QzXImage* picture, const QzRect& bounds, int mode,
                             const uint8_t* table, int16_t feather);
    // source's one channel into the picture's mask channel at origin.
    virtual int CombineIntoSelection(QzXImage* picture, QzPoint origin, int mode, QzXImage* source);

    // The byte values of the working mask while it is built.
    static constexpr uint8_t kEdgeValue = 2;
    static constexpr uint8_t kOutsideValue = 0;
    static constexpr uint8_t kInsideValue = 255;
    static constexpr uint8_t kFillMarker = 1;

protected:
    // The band buffer of CombineIntoSelection; null when memory is short.
    virtual std::unique_ptr<uint8_t[]> NewBandBuffer(size_t bytes);

    QzXMemoryImage mask_;
    // The part of the working mask ApplyToImage takes (empty: all of it).
    QzRect maskPart_;
    int16_t width_ = 0;
    int16_t height_ = 0;
    uint8_t* rowFlags_ = nullptr;   // rows -1 .. height, 1 once read; then the row buffer
    uint8_t* rowBuffer_ = nullptr;  // positions -1 .. width

private:
    int BuildShape(QzXImage* picture, QzList* points, const QzRect& bounds, int mode,
                   int16_t smooth, int16_t feather);
    static void ShiftPoints(QzList* points, int dx, int dy);
};
