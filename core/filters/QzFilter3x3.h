// Kernel objects of the neighbourhood filters: weights held as tables of
// 16.16 fixed-point products, so filtering is look-ups, additions and a shift.
//
// A weight w becomes 256 entries T[v] = truncate((v x 65536) x w). Each entry
// is truncated on its own, so a sum of entries can fall short of the exact
// weighted sum by a few 1/65536: a flat area under weights adding up to 1 may
// come out a level or two darker. That is intended: filters give the same
// pixels they have always given.
#pragma once

#include <cstdint>

class QzFilternxn
{
public:
    QzFilternxn() = default;
    QzFilternxn(const QzFilternxn&) = delete;
    QzFilternxn& operator=(const QzFilternxn&) = delete;
    virtual ~QzFilternxn() = default;

    // A value added to every result before it is clamped to 0..255.
    virtual void SetBias(int32_t bias) { m_bias = bias; }
    int32_t GetBias() const { return m_bias; }

    // Fills table with T[v] = truncate((v x 65536) x weight). Products beyond
    // the 32-bit range (weights of 128 and more) saturate.
    static void BuildWeightTable(int32_t table[256], double weight);

protected:
    int32_t m_bias = 0;
};

// Nine weight tables for the positions of a 3 x 3 neighbourhood in row-major
// order: top-left, top, top-right, left, centre, right, bottom-left, bottom,
// bottom-right.
class QzFilter3x3 : public QzFilternxn
{
public:
    // The identity: centre 1.0, every other weight 0.
    QzFilter3x3();
    void SetKernel(const double weights[9]);
    const int32_t* GetTable(int position) const { return m_tables[position]; }

private:
    int32_t m_tables[9][256];
};
