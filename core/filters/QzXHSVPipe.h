// The hue and saturation pipe: each RGB pixel is turned into H, S, V (H in
// 0..251, six sectors of 42), each component is looked up in its own table,
// and the result is turned back into RGB. The emboss filter empties the
// saturation table to make its result grey. Gray rows pass unchanged.
#pragma once

#include "core/filters/QzColorPipe.h"

class QzXHSVPipe : public QzColorPipe
{
public:
    QzXHSVPipe();  // identity tables

    int ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                   size_t srcStride) override;

    // Each copies 256 bytes.
    virtual void SetHueTable(const uint8_t* table);
    virtual void SetSaturationTable(const uint8_t* table);
    virtual void SetValueTable(const uint8_t* table);
    // Each sets all 256 entries to value.
    virtual void FillHueTable(uint8_t value);
    virtual void FillSaturationTable(uint8_t value);
    virtual void FillValueTable(uint8_t value);

    const uint8_t* GetTable(int component) const { return m_table[component]; }

private:
    uint8_t m_table[3][256];  // H, S, V
};
