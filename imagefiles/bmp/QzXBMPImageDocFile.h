// The BMP document file: uncompressed Windows bitmaps of 1, 4, 8, 24 and 32
// bits a pixel. On a disk file it reads and writes a BMP file (file header,
// information header, palette, rows); on a memory file the same without the
// 14-byte file header, a packed bitmap, which is how pictures pass through
// memory (the camera and printing code make such documents directly).
//
// Reading takes the 40-byte information header and its longer successors
// (V4, V5): the palette follows the header wherever the header says it ends,
// with as many entries as the header counts. Bitmaps stored top-down
// (negative height) are read as such. What the reader does not take is
// refused with detail 4 and a reason in GetRefusalText.
#pragma once

#include <cstdint>
#include <string>

#include "imagefiles/docfiles/QzXImageDocFile.h"

class QzXBMPImageDocFile : public QzXImageDocFile
{
public:
    static constexpr int kBandRows = 32;

    static QzXDocumentFile* CreateQzXBMPImageDocFile();

    QzXBMPImageDocFile();
    QzXBMPImageDocFile(const QzXBMPImageDocFile& other);
    ~QzXBMPImageDocFile() override;

    QzXDocumentFile* Clone() const override;
    // Bitmaps carry no thumbnail: always 7 with detail 4.
    int ReadThumbnail() override;
    int ReadImage(QzXImage* target, QzProgress* progress) override;
    // Writes through a temporary file that replaces the old one only when the
    // whole picture was written.
    int WriteImage(QzXImage* source, QzProgress* progress) override;
    int CanStoreMode(int mode, int* nearest) const override;
    int ReadHeader(QzProgress* progress) override;

    // Dots per inch and pixels per metre, rounded as the format's users do.
    static int PelsPerMeterToDpi(int32_t pelsPerMeter);
    static int32_t DpiToPelsPerMeter(int dpi);

    const std::string& GetRefusalText() const { return m_refusal; }
    int GetBitsPerPixel() const { return m_bitsPerPixel; }
    bool IsTopDown() const { return m_topDown; }

private:
    int ReadHeaderDetail();
    int ReadImageDetail(QzXImage* target, QzProgress* level);
    int WriteImageDetail(QzXImage* source, QzProgress* level);
    int Refuse(const char* why);

    uint32_t m_stride = 0;  // bytes of a stored row, a multiple of 4
    int16_t m_bitsPerPixel = 0;
    int64_t m_pixelOffset = 0;  // where the first stored row lies
    bool m_whiteFirst = false;  // 1-bit: entry 0 is the bright one, so bits are complemented
    bool m_topDown = false;     // rows stored from the top (negative height)
    std::string m_refusal;
};
