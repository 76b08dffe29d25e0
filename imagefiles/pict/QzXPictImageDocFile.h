// The PICT document file: QuickDraw pictures of versions 1 and 2 holding one
// bitmap or pixel-map opcode. It reads bilevel bitmaps, 1-, 2-, 4- and 8-bit
// pixel maps with grey or colour tables, and 16- and 32-bit direct pixels
// (planar or unpacked); it writes version-2 pictures: packed bits for
// bilevel, 4-bit grey, 8-bit grey and indexed pictures, direct bits for 16-
// and 24-bit RGB.
//
// On a disk file a picture starts with a 512-byte header of zeros; a memory
// file holds the picture alone. Every value in the file is big-endian.
//
// The folder catalogs do not list PICT files; the document is made through
// its factory by whoever wants one. A picture the reader does not take is
// refused with detail 4 and a reason in GetRefusalText.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imagefiles/docfiles/QzXOldImageDocFile.h"

namespace QzTiff {
class BufIo;
}

class QzXPictImageDocFile : public QzXOldImageDocFile
{
public:
    // Hook results of failures (16-bit codes, negative).
    static constexpr int kHookBadPicture = static_cast<int16_t>(0xE881);
    static constexpr int kHookShortWrite = static_cast<int16_t>(0xE4A5);
    static constexpr int kHookNoMemory = static_cast<int16_t>(0xE4A7);
    static constexpr int kHookShortRead = static_cast<int16_t>(0xFFFE);

    // Write options that turn a 24-bit picture into an 8-bit indexed one:
    // the 6 x 6 x 6 colour cube with greys, a palette cut from the picture,
    // or one cut with the primary and secondary colours weighted.
    static constexpr int kOptionReduceStandard = 0x400;
    static constexpr int kOptionReduceOptimal = 0x800;
    static constexpr int kOptionReduceWeighted = 0x1000;

    static constexpr int kDiskHeaderBytes = 512;

    static QzXDocumentFile* CreateQzXPictImageDocFile();

    QzXPictImageDocFile();
    QzXPictImageDocFile(const QzXPictImageDocFile& other);
    ~QzXPictImageDocFile() override;

    QzXDocumentFile* Clone() const override;
    int WriteImage(QzXImage* source, QzProgress* progress) override;

    int BeginWrite(QzXOldImageDescriptor* d) override;
    int BeginWritePlane(QzXOldImageDescriptor* d) override;
    int WriteRows(QzXOldImageDescriptor* d) override;
    int EndWritePlane(QzXOldImageDescriptor* d) override;
    int EndWrite(QzXOldImageDescriptor* d) override;
    int BeginRead(QzXOldImageDescriptor* d) override;
    int BeginReadPlane(QzXOldImageDescriptor* d) override;
    int ReadRows(QzXOldImageDescriptor* d) override;
    int EndReadPlane(QzXOldImageDescriptor* d) override;
    int EndRead(QzXOldImageDescriptor* d) override;
    int ReadHeaderInfo(QzXFile* file, QzXOldImageDescriptor* d) override;
    // PICT pictures carry no thumbnail.
    int ReadThumbnailInfo(QzXFile* file, QzXOldImageDescriptor* d,
                          std::vector<uint8_t>* pixels) override;

    void SetWriteOptions(int options) { m_writeOptions = options; }
    int GetWriteOptions() const { return m_writeOptions; }
    const std::string& GetRefusalText() const { return m_refusal; }
    // The picture last read or written: 1 or 2.
    int GetVersion() const { return m_version; }
    // Bits of a pixel in the file: 1, 2, 4, 8, 16 or 32.
    int GetFilePixelSize() const { return m_pixelSize; }

    // How the pixel data of the picture are stored.
    enum class PixelData { kUnpacked, kPacked, kDirectUnpacked, kDirectPlanar };

private:
    int Refuse(const char* why, int code = kHookBadPicture);
    int ReadPictureHeader(QzXOldImageDescriptor* d);
    int SkipOpcodes(bool* direct);
    int ReadPixelRecord(QzXOldImageDescriptor* d, bool direct);
    int ReadColourTable(QzXOldImageDescriptor* d);
    int ReadRow(uint8_t* out);
    int Put16(uint16_t value);
    int Put32(uint32_t value);
    int PutRect(int height, int width);
    int WritePixelMap(QzXOldImageDescriptor* d);
    void PrepareRow(const uint8_t* in, int width);
    void FreeBuffers();

    std::unique_ptr<QzTiff::BufIo> m_io;
    int m_writeOptions = 0;
    int m_version = 0;
    PixelData m_pixelData = PixelData::kPacked;
    int m_colourClass = 0;
    int m_rowBytes = 0;   // of the pixel map, without the flag bit
    int m_pixelSize = 0;  // bits of a stored pixel
    int m_componentCount = 1;
    int m_width = 0;
    int m_height = 0;
    bool m_greyTable = false;
    int64_t m_pictureStart = 0;  // file position of the picture size field
    int64_t m_written = 0;       // bytes written from the picture size field on
    std::vector<std::array<uint16_t, 3>> m_colourTable;
    std::vector<uint8_t> m_row;     // one stored row, unpacked
    std::vector<uint8_t> m_packed;  // one stored row, packed
    std::string m_refusal;
};
