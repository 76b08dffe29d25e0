/*
 * Collects a decoded picture into a grid of sums and counts, then divides them out. Setup must
 * succeed first, because it allocates the grid and derives the two steps. DoPutPixels then adds
 * rectangles in whatever order they come, and GetReducedRows can be read once the source rows are
 * in. Release frees the grid, after which further puts are refused.
 */
#include "imagefiles/QzReducingSink.h"

#include <cstring>

#include "core/QzAllocator.h"

QzReducingSink::~QzReducingSink() { Release(); }

void QzReducingSink::ReducedSize(int sourceWidth, int sourceHeight, int maxWidth, int maxHeight,
                                 int* reducedWidth, int* reducedHeight) {
  double gx = static_cast<double>(maxWidth) / sourceWidth;
  double gy = static_cast<double>(maxHeight) / sourceHeight;
  double g = gx < gy ? gx : gy;
  int w = sourceWidth, h = sourceHeight;
  if (g <= 1) {
    w = static_cast<int>(g * sourceWidth);
    h = static_cast<int>(g * sourceHeight);
  }
  // A side cut to nothing is raised to one pixel: 10000 x 10 in a 100 x 100 box gives g = 0.01, w
  // = 100 and h = 0, which becomes 1.
  if (w == 0)
    w = 1;
  else if (h == 0)
    h = 1;
  *reducedWidth = w;
  *reducedHeight = h;
}

int QzReducingSink::Setup(int type, int sourceWidth, int sourceHeight, int reducedWidth,
                          int reducedHeight) {
  Release();
  if (!IsValidSize(sourceWidth, sourceHeight) || reducedWidth < 1 || reducedHeight < 1 ||
      reducedWidth > sourceWidth || reducedHeight > sourceHeight)
    return SetErrorCode(kQzSubBadInput);
  pixelType_ = type == kQzPixRGB ? kQzPixRGB : kQzPixGray;
  channelMask_ = type == kQzPixRGB ? kQzChanThree : kQzChanOne;
  m_bytesPerPixel = type == kQzPixRGB ? 3 : 1;
  width_ = static_cast<int16_t>(sourceWidth);
  height_ = static_cast<int16_t>(sourceHeight);
  m_reducedWidth = reducedWidth;
  m_reducedHeight = reducedHeight;
  // Rounding the step down keeps the last column inside the grid: 3 columns reduced to 2 give
  // 43690, and x = 2 lands in (2 * 43690) >> 16 = 1.
  m_xStep = static_cast<uint32_t>(static_cast<uint64_t>(reducedWidth) * 65536 / sourceWidth);
  m_yStep = static_cast<uint32_t>(static_cast<uint64_t>(reducedHeight) * 65536 / sourceHeight);
  // Four slots a cell in grey too, so the indexing is the same for both types.
  size_t cells = static_cast<size_t>(reducedWidth) * reducedHeight * 4;
  m_cells = static_cast<uint64_t*>(QzAllocate(cells * sizeof(uint64_t)));
  if (!m_cells) return kQzOutOfMemory;
  std::memset(m_cells, 0, cells * sizeof(uint64_t));
  return kQzOk;
}

void QzReducingSink::Release() {
  QzRelease(m_cells);
  m_cells = nullptr;
}

int QzReducingSink::DoGetPixels(uint8_t*, size_t, const QzRect&, int, int) {
  return SetErrorCode(kQzSubUnavailable);  // write-only
}

int QzReducingSink::DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int,
                                int) {
  if (!m_cells) return SetErrorCode(kQzSubUnavailable);
  const int bpp = m_bytesPerPixel;
  for (int y = rect.top; y < rect.bottom; ++y) {
    const uint8_t* p = buffer + static_cast<size_t>(y - rect.top) * rowBytes;
    uint64_t* row = m_cells + static_cast<size_t>((static_cast<uint64_t>(y) * m_yStep) >> 16) *
                                  m_reducedWidth * 4;
    for (int x = rect.left; x < rect.right; ++x, p += bpp) {
      uint64_t* cell = row + ((static_cast<uint64_t>(x) * m_xStep) >> 16) * 4;
      cell[0] += 1;
      for (int c = 0; c < bpp; ++c) cell[1 + c] += p[c];
    }
  }
  return kQzOk;
}

// Call before Release, which frees the cells but keeps the sizes. Averages are cut, not rounded: a
// sum of 5 over 2 pixels gives 2.
void QzReducingSink::GetReducedRows(uint8_t* out) const {
  const size_t n = static_cast<size_t>(m_reducedWidth) * m_reducedHeight;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t* cell = m_cells + i * 4;
    for (int c = 0; c < m_bytesPerPixel; ++c)
      *out++ = cell[0] ? static_cast<uint8_t>(cell[1 + c] / cell[0]) : 255;
  }
}
