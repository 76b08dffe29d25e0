// The TIFF document file: binds one TIFF file to a picture through the
// strip-based driver, whose read and write loops call the hooks below plane
// by plane and band by band. Reading takes bilevel, 4- and 8-bit grey,
// 4- and 8-bit palette and 24-bit RGB pictures (32-bit RGBA as RGB), stored
// uncompressed, as PackBits or as CCITT Modified Huffman (RLE); writing
// always stores uncompressed strips of about 32 KB.
//
// A file this reader does not take is refused with detail 4 and a reason in
// GetRefusalText, never read as an empty or wrong picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imagefiles/docfiles/QzXOldImageDocFile.h"

namespace QzTiff {
class QzTiffFile;
}

class QzXTiffImageDocFile : public QzXOldImageDocFile
{
public:
    // Option flags the reader sets.
    static constexpr int kOptionReduced = 0x02;
    static constexpr int kOptionUncompressed = 0x04;
    static constexpr int kOptionCcitt = 0x08;
    static constexpr int kOptionPackBits = 0x20;

    // Hook results of failures (16-bit codes, negative).
    static constexpr int kHookTagWrite = static_cast<int16_t>(0xE4A5);
    static constexpr int kHookNoColorMap = static_cast<int16_t>(0xE4A7);
    static constexpr int kHookNoStripBuffer = -2;
    static constexpr int kHookRead = static_cast<int16_t>(0xE881);

    // Rows per strip are chosen so a strip holds about this many bytes.
    static constexpr int kStripBytes = 32768;
    // Reduced-resolution images larger than this are not thumbnails.
    static constexpr int kMaxThumbnailSide = 1024;

    static QzXDocumentFile* CreateQzXTiffImageDocFile();

    QzXTiffImageDocFile();
    QzXTiffImageDocFile(const QzXTiffImageDocFile& other);
    ~QzXTiffImageDocFile() override;

    QzXDocumentFile* Clone() const override;
    int CanStoreMode(int mode, int* nearest) const override;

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
    int ReadThumbnailInfo(QzXFile* file, QzXOldImageDescriptor* d,
                          std::vector<uint8_t>* pixels) override;

    // 1 when the Exif thumbnail the maker note names could be decoded into
    // the document's image.
    int ReadExifThumbnail() override;

    virtual void SetExifTiff() { m_exif = true; }
    bool IsExifTiff() const { return m_exif; }
    int GetOptions() const { return m_options; }
    // Why the last read or write was refused; empty after a success.
    const std::string& GetRefusalText() const { return m_refusal; }

private:
    int Refuse(const std::string& why, int code = kHookRead);
    int FlushStrip();
    int BeginExifWritePlane(QzXOldImageDescriptor* d);
    int ReadExifIfd(QzXFile* file, uint32_t offset);

    bool m_exif = false;
    int64_t m_exifThumbnailPosition = 0;  // file position of the Exif thumbnail, 0 when none
    QzXFile* m_exifFile = nullptr;        // the file an Exif TIFF's strips go to while written
    int m_options = 0;
    std::string m_refusal;
    std::unique_ptr<QzTiff::QzTiffFile> m_tiff;  // the file structure of one read or write
    // Reading.
    int m_tagKind = 0;  // where the picture's tags are: the main image or the first page
    int m_tagIndex = 1;
    int m_readKind = 0;
    int m_readIndex = 1;
    int m_bitsPerSample = 8;
    int m_samples = 1;
    bool m_invert = false;
    bool m_rgba = false;
    std::vector<uint8_t> m_rowBuffer;
    // Writing.
    int m_rowsPerStrip = 0;
    std::vector<uint8_t> m_strip;
    int m_stripRows = 0;   // rows now in the strip buffer
    int m_stripFirst = 0;  // the first row they hold
    size_t m_writeRowBytes = 0;
    int m_reducedWidth = 0;
    int m_reducedHeight = 0;
};
