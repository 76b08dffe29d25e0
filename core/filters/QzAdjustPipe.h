// Point pipes that map every channel byte through one 256-entry table: the
// brightness and contrast adjustments and the remap pipe through which the
// editing filters hand over their gamma and level tables.
//
// The table is built once per setting; processing is a table look-up per byte,
// the same table for R, G and B.
#pragma once

#include "core/filters/QzImagePipe.h"

class QzAdjustPipe : public QzImagePipe
{
public:
    int GetKernelSize() const override { return 1; }
    bool IsShareable() const override { return true; }
    int ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                   size_t srcStride) override;
    int ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                    size_t srcStride) override;

    // Maps count bytes of src through the table into dst (they may be the same).
    virtual void MapRow(uint8_t* dst, const uint8_t* src, size_t count) const;

    const uint8_t* GetTable() const { return m_table; }

protected:
    QzAdjustPipe();  // the identity table

    uint8_t m_table[256];
};

// out = clamp(in + amount x scale / 100), the division truncating toward zero.
class QzBrightnessAdjust : public QzAdjustPipe
{
public:
    QzBrightnessAdjust(int16_t amount, int16_t scale);
    // A new amount with the scale kept.
    void SetBrightness(int16_t amount);
    int16_t GetBrightness() const { return m_amount; }
    int16_t GetScale() const { return m_scale; }

private:
    void Build();
    int16_t m_amount;
    int16_t m_scale;
};

// out = clamp(truncate(pivot + (amount x 0.01 + 1) x (in - pivot))), in double
// precision: amount -100 flattens everything to the pivot, 0 is the identity.
class QzContrastAdjust : public QzAdjustPipe
{
public:
    QzContrastAdjust(int16_t amount, int16_t pivot);
    // A new amount with the pivot kept.
    void SetContrast(int16_t amount);
    int16_t GetContrast() const { return m_amount; }
    int16_t GetPivot() const { return m_pivot; }

private:
    void Build();
    int16_t m_amount;
    int16_t m_pivot;
};

// Maps through a table the caller builds (gamma, levels, mask thresholds).
class QzRemapPipe : public QzAdjustPipe
{
public:
    // Copies 256 bytes of table, or sets the identity when table is null.
    explicit QzRemapPipe(const uint8_t* table = nullptr);
    void SetTable(const uint8_t* table);
};
