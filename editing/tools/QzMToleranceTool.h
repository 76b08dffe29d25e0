// What a tool with colour tolerances offers the options: six 16-bit values,
// read and given back together. The magic wand is such a tool.
#pragma once

#include <cstdint>

class QzMToleranceTool
{
public:
    virtual ~QzMToleranceTool() = default;
    virtual void GetParameters(int16_t tolerances[6]) const = 0;
    virtual void SetParameters(const int16_t tolerances[6]) = 0;
};
