// The colours of an indexed picture, with the inverse colour map that finds
// the nearest palette index for a colour.
//
// The inverse map has 32 x 32 x 32 cells; cell (r, g, b) holds the index of the
// palette colour nearest (squared Euclidean distance, ties to the lower index)
// to the cell's centre (8r + 4, 8g + 4, 8b + 4). It is built on first use and
// kept until the palette changes, which costs 32 KB a palette and makes every
// colour lookup of a fill or dither one table read.
#pragma once

#include <cstddef>
#include <cstdint>

// One colour. The 16-bit components are for code that hands the palette to a
// library wanting 16-bit colour (each is the byte times 257); the palette
// itself only compares and maps the bytes.
struct QzColorEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint16_t red16 = 0;
    uint16_t green16 = 0;
    uint16_t blue16 = 0;
};

class QzPalette
{
public:
    static constexpr int kMaxColors = 256;
    static constexpr int kMapBits = 5;
    static constexpr size_t kMapCells = size_t(1) << (3 * kMapBits);  // 32768

    // count colours (clamped to 0..256), all black, no inverse map.
    explicit QzPalette(int count);
    // A copy of the colours; the copy has no inverse map until one is built.
    QzPalette(const QzPalette& other);
    QzPalette& operator=(const QzPalette&) = delete;
    virtual ~QzPalette();

    // Palettes come from the core's allocator: new answers null when memory
    // runs out (no exception), so every caller checks.
    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // A heap copy of other, or null when out of memory (or other is null).
    static QzPalette* Duplicate(const QzPalette* other);

    int GetCount() const { return count_; }
    // Changes the number of colours (clamped to 0..256); the inverse map is dropped.
    void SetCount(int count);

    // Entries 0 .. GetCount() - 1. Whoever changes colours calls
    // BuildInverseMap again before the next lookup (or DropInverseMap).
    QzColorEntry& Entry(int index) { return entries_[index]; }
    const QzColorEntry& Entry(int index) const { return entries_[index]; }
    void SetColor(int index, uint8_t red, uint8_t green, uint8_t blue);

    // 1 when both hold the same count and the same red, green, blue in every
    // entry; the 16-bit components and the inverse maps are not compared.
    int IsEqual(const QzPalette& other) const;
    int IsDifferent(const QzPalette& other) const { return IsEqual(other) ? 0 : 1; }

    // Allocates the map when there is none (0 when that fails) and fills it
    // from the current colours; 1 on success.
    int BuildInverseMap();
    // The map, or null while none has been built.
    const uint8_t* GetInverseMap() const { return inverseMap_; }
    void DropInverseMap();

    // Where the index of colour (R, G, B) lies in the map.
    static size_t InverseMapCell(uint8_t red, uint8_t green, uint8_t blue) {
        return (size_t(red >> 3) << 10) | (size_t(green >> 3) << 5) | (blue >> 3);
    }
    // The nearest index through the map, building the map when it is missing;
    // 0 when the map cannot be built.
    int NearestIndex(uint8_t red, uint8_t green, uint8_t blue);

    // Fills a map of (2^bits)^3 cells (bits 1..8) from count colours given as
    // red, green, blue triples: each cell gets the index of the colour nearest
    // its centre, the lower index among equally near ones; index 0 for no colours.
    static void BuildInverseColorMap(uint8_t* map, int bits, const uint8_t* colours, int count);

private:
    int count_ = 0;
    QzColorEntry entries_[kMaxColors];
    uint8_t* inverseMap_ = nullptr;  // kMapCells bytes, from the core allocator
};
