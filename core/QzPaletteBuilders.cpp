/*
 * Builds the standard 8-bit and 4-bit palettes, recognises palettes and colour maps that follow
 * the same layouts, and hands out palette ids. The builder and the tests share the constant
 * tables, so changing a table changes both what is made and what is recognised. The id counter is
 * the only state that changes, and it is atomic.
 */
#include "core/QzPaletteBuilders.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/QzAllocator.h"
#include "core/QzImageTypes.h"
#include "core/QzPalette.h"

namespace {

constexpr uint8_t kCubeLevels[6] = {0, 51, 102, 153, 204, 255};
// The multiples of 17 that are not multiples of 51. The cube already holds those greys, so all 226
// colours differ.
constexpr uint8_t kFixedGreys[10] = {17, 34, 68, 85, 119, 136, 170, 187, 221, 238};
constexpr uint8_t kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// The level number of a cube component, or -1.
int CubeLevel(uint8_t v) {
  // 102 gives level 2 and 100 gives -1; a byte cannot exceed level 5.
  return v % 51 == 0 ? v / 51 : -1;
}

std::atomic<uint16_t> gNextPaletteId{2};

}  // namespace

int CreateStandardPalette(std::unique_ptr<QzPalette>& out, int bits) {
  // Cleared before the checks, so a caller never keeps an old palette after a failure.
  out.reset();
  if (bits != 8 && bits != 4) return kQzNothingDone;
  std::unique_ptr<QzPalette> p(new QzPalette(bits == 8 ? 226 : 16));
  if (!p) return kQzOutOfMemory;
  if (bits == 8) {
    // Red varies slowest and blue fastest: index 100 has levels 2, 4, 4, which is (102, 204, 204).
    for (int i = 0; i < 216; ++i) p->SetColor(i, kCubeLevels[i / 36], kCubeLevels[i / 6 % 6], kCubeLevels[i % 6]);
    for (int i = 0; i < 10; ++i) p->SetColor(216 + i, kFixedGreys[i], kFixedGreys[i], kFixedGreys[i]);
  } else {
    for (int i = 0; i < 16; ++i) p->SetColor(i, kVga[i][0], kVga[i][1], kVga[i][2]);
  }
  out = std::move(p);
  return kQzOk;
}

// Order does not matter, but all 216 cube colours must occur. Further entries may repeat cube
// colours or be greys: (17, 17, 17) passes, (17, 0, 0) fails at once. The standard 8-bit palette
// therefore qualifies.
int IsColorCubePalette(const QzPalette* palette) {
  if (!palette || palette->GetCount() < 216) return 0;
  bool seen[216] = {};
  for (int i = 0; i < palette->GetCount(); ++i) {
    const QzColorEntry& e = palette->Entry(i);
    const int r = CubeLevel(e.red), g = CubeLevel(e.green), b = CubeLevel(e.blue);
    if (r >= 0 && g >= 0 && b >= 0)
      seen[r * 36 + g * 6 + b] = true;
    else if (!(e.red == e.green && e.green == e.blue))
      return 0;
  }
  return std::all_of(std::begin(seen), std::end(seen), [](bool s) { return s; }) ? 1 : 0;
}

// Stricter than the cube test: exactly 16 entries, each in its table position.
int IsVgaPalette(const QzPalette* palette) {
  if (!palette || palette->GetCount() != 16) return 0;
  for (int i = 0; i < 16; ++i) {
    const QzColorEntry& e = palette->Entry(i);
    if (e.red != kVga[i][0] || e.green != kVga[i][1] || e.blue != kVga[i][2]) return 0;
  }
  return 1;
}

// A null palette counts as custom, because both tests answer 0 for it.
int IsCustomPalette(const QzPalette* palette) {
  return !IsColorCubePalette(palette) && !IsVgaPalette(palette) ? 1 : 0;
}

// Checks positions as well as colours, so an index can be computed from levels as r * 36 + g * 6 +
// b. Entries from 216 on are not looked at.
int IsColorCubeOrderedPalette(const QzPalette& palette) {
  if (palette.GetCount() < 216) return 0;
  for (int i = 0; i < 216; ++i) {
    const QzColorEntry& e = palette.Entry(i);
    if (e.red != kCubeLevels[i / 36] || e.green != kCubeLevels[i / 6 % 6] || e.blue != kCubeLevels[i % 6])
      return 0;
  }
  return 1;
}

int IsColorCubeColorMap(const QzColorMap& map) {
  // The cube's first eight colours as they lie at indexes 0, 1, 6, 7, ... .
  static constexpr uint8_t kFirst[8][3] = {{0, 0, 0},   {0, 0, 51},   {0, 51, 0},  {0, 51, 51},
                                           {0, 102, 0}, {0, 102, 51}, {0, 153, 0}, {0, 153, 51}};
  static constexpr int kFromStart[8] = {0, 1, 6, 7, 12, 13, 18, 19};
  // The same places counted back from 255, for a map stored in reverse: 6 becomes 249.
  static constexpr int kFromEnd[8] = {255, 254, 249, 248, 243, 242, 237, 236};
  auto probe = [&map](const int (&at)[8]) {
    for (int k = 0; k < 8; ++k)
      if (std::memcmp(map.entries[at[k]], kFirst[k], 3) != 0) return false;
    return true;
  };
  if (probe(kFromStart) || probe(kFromEnd)) return 1;
  // Failing both probes, a map still matches if every component of these sampled entries is a cube
  // level, in whatever order the colours lie.
  static constexpr int kSamples[11] = {0, 1, 10, 15, 21, 31, 41, 51, 61, 71, 81};
  for (int i : kSamples)
    for (int c = 0; c < 3; ++c)
      if (CubeLevel(map.entries[i][c]) < 0) return 0;
  return 1;
}

uint16_t NewPaletteId() {
  uint16_t id = gNextPaletteId.load();
  uint16_t next;
  do {
    next = static_cast<uint16_t>(id + 1);
    if (next < 2) next = 2;  // 0 is no id and 1 the cube's
  } while (!gNextPaletteId.compare_exchange_weak(id, next));
  return id;
}
