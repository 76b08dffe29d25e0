// A write-only picture that reduces the rows written into it to a small grey
// or RGB picture by averaging: every source pixel adds to the cell it falls in
// (16.16 fixed-point steps), and each cell reads back as its average, 255 when
// no pixel reached it. Readers decode whole pictures into it in one pass,
// without a full-size buffer, to make the reduced picture of a file that has
// no thumbnail of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/QzXImage.h"

class QzReducingSink : public QzXImage {
public:
  QzReducingSink() = default;
  ~QzReducingSink() override;

  // The reduced size of a sourceWidth x sourceHeight picture in a box of
  // maxWidth x maxHeight: the shape kept, never enlarged, at least 1 x 1.
  static void ReducedSize(int sourceWidth, int sourceHeight, int maxWidth, int maxHeight,
                          int* reducedWidth, int* reducedHeight);

  // type: grey (one byte a pixel) or RGB. The picture reports the source size;
  // 0, or kQzOutOfMemory.
  int Setup(int type, int sourceWidth, int sourceHeight, int reducedWidth, int reducedHeight);
  int GetReducedWidth() const { return m_reducedWidth; }
  int GetReducedHeight() const { return m_reducedHeight; }
  // The averaged rows, packed (reduced width x bytes a pixel each), into out.
  void GetReducedRows(uint8_t* out) const;

  void Release() override;
  int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag) override;
  int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag) override;

private:
  int m_reducedWidth = 0;
  int m_reducedHeight = 0;
  int m_bytesPerPixel = 0;
  uint32_t m_xStep = 0;  // reduced size x 65536 / source size
  uint32_t m_yStep = 0;
  uint64_t* m_cells = nullptr;  // per reduced pixel: count, then one sum per channel
};
