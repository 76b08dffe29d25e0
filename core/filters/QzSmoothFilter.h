// Separable two-pass smoothing pipes of 3, 5, 7 or 9 taps, with a threshold on
// the change and an amount of blending with the unfiltered picture.
//
// An n x n blur costs 2n table look-ups per channel instead of n x n: a
// vertical pass over the source block, then a horizontal pass into the
// destination, each summing 16.16 weight tables and shifting by 16 without
// clamping (the taps add up to at most 1, so values stay in 0..255).
// Where each table entry can be rebuilt from 16-bit products (checked for
// every byte value when the taps are set), the passes compute those products
// instead of looking them up, which the compiler turns into vector code; the
// bytes are the same either way.
// Then, per byte f with o the unfiltered byte at the same place:
//   threshold t (when not 0): f = o + D(f - o), D keeping or dropping the
//     change by its size (see SetThreshold);
//   amount a (when not 100): f = o x (100 - a) / 100 + f x a / 100, each
//     term truncated.
#pragma once

#include "core/filters/QzImagePipe.h"

class QzSmoothFilter : public QzImagePipe
{
public:
    static constexpr int kMaxTaps = 9;

    int GetKernelSize() const override { return m_taps; }
    bool IsShareable() const override { return true; }
    int ProcessRgb(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                   size_t srcStride) override;
    int ProcessGray(uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                    size_t srcStride) override;

    // Clamped to 0..100: 0 gives back the unfiltered pixels, 100 the filtered.
    void SetAmount(int amount);
    int16_t GetAmount() const { return m_amount; }

    // Clamped to -192..192. For t >= 0 a change d is kept when d < -t or
    // d >= t and dropped otherwise (small changes are noise); for t < 0 it is
    // dropped when d < t or d >= -t and kept otherwise (only small changes).
    void SetThreshold(int threshold);
    int16_t GetThreshold() const { return m_threshold; }

    // Off by default: each pass shifts its sum down, and since every table
    // entry is truncated a flat area can come out a level or two lower
    // (255 -> 253 through the 3-tap blur). On: each pass rounds its sum to the
    // nearest level instead, which keeps any flat area at its value. The
    // truncated entries add up to at most the value, so nothing exceeds 255.
    void SetRounding(bool on) { m_rounding = on ? 0x8000 : 0; }
    bool IsRounding() const { return m_rounding != 0; }

protected:
    // taps: count weights (count odd, 3 to 9); amount 100, threshold 0.
    QzSmoothFilter(const double* taps, int count);

private:
    int Process(int bpp, uint8_t* dst, const uint8_t* src, int width, int height, size_t dstStride,
                size_t srcStride);

    int m_taps;
    int32_t m_rounding = 0;           // added to each pass's 16.16 sum before the shift
    int32_t m_tables[kMaxTaps][256];  // 16.16 weight tables, one per tap
    // Entry v of tap k is 256 v high[k] + v mid[k] + (v low[k] >> 16) when
    // m_products is set.
    bool m_products = false;
    uint16_t m_high[kMaxTaps] = {};
    uint16_t m_mid[kMaxTaps] = {};
    uint16_t m_low[kMaxTaps] = {};
    int16_t m_amount = 100;
    uint8_t m_keep[256];  // O[v] = v x (100 - amount) / 100
    uint8_t m_take[256];  // F[v] = v x amount / 100
    int16_t m_threshold = 0;
    int16_t m_difference[512];  // D(d) for d = -256 .. 255, at d + 256
};

class QzBlur2Pass3x3 : public QzSmoothFilter
{
public:
    QzBlur2Pass3x3();  // taps 0.33, 0.34, 0.33
};

class QzBlur2Pass5x5 : public QzSmoothFilter
{
public:
    QzBlur2Pass5x5();  // five taps of 0.2
};

class QzBlur2Pass7x7 : public QzSmoothFilter
{
public:
    QzBlur2Pass7x7();  // 0.14 around a centre of 0.16

protected:
    explicit QzBlur2Pass7x7(const double taps[7]);
};

class QzBlur2Pass9x9 : public QzSmoothFilter
{
public:
    QzBlur2Pass9x9();  // 0.11 around a centre of 0.12
};

class QzGaussianBlur2Pass7x7 : public QzBlur2Pass7x7
{
public:
    QzGaussianBlur2Pass7x7();  // 0.0147, 0.0832, 0.2355, 0.3332, 0.2355, 0.0832, 0.0147
};
