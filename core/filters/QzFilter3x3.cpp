// Fixed-point weight tables of the neighbourhood filters.
#include "core/filters/QzFilter3x3.h"

#include <cmath>
#include <limits>

// Weights become fixed-point tables here, one per kernel position, and SetKernel rebuilds all
// nine, the constructor starting from the identity.
void QzFilternxn::BuildWeightTable(int32_t table[256], double weight) {
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    for (int v = 0; v < 256; ++v) {
        // The range is tested before the cast, since converting an out-of-range double is
        // undefined. An infinite weight makes entry 0 NaN, stored as 0; weight 0.1 gives T[1] =
        // 6553.
        const double product = (v * 65536.0) * weight;
        if (std::isnan(product))
            table[v] = 0;
        else if (product <= lo)
            table[v] = std::numeric_limits<int32_t>::min();
        else if (product >= hi)
            table[v] = std::numeric_limits<int32_t>::max();
        else
            table[v] = static_cast<int32_t>(product);  // truncates toward zero
    }
}

QzFilter3x3::QzFilter3x3() {
    const double identity[9] = {0, 0, 0, 0, 1.0, 0, 0, 0, 0};
    SetKernel(identity);
}

void QzFilter3x3::SetKernel(const double weights[9]) {
    for (int i = 0; i < 9; ++i) BuildWeightTable(m_tables[i], weights[i]);
}
