// The driver of formats whose readers and writers work plane by plane and
// band by band on the open file: TIFF here, PICT in the disk catalog server.
// The driver owns the loops, the band buffers, the pixel moves to and from
// pictures, progress and cancelling; a format fills and consumes one shared
// descriptor through the hooks below. Hooks answer a negative value for a
// failure and kHookCancelled when the user cancelled.
#pragma once

#include <cstdint>
#include <vector>

#include "imagefiles/docfiles/QzXImageDocFile.h"

class QzXFile;

// One read or write, zero-filled by the driver before use.
struct QzXOldImageDescriptor {
    static constexpr int kMaxPlanes = 6;

    // Colour classes.
    static constexpr int16_t kClassBilevel = 0;
    static constexpr int16_t kClassGray = 1;
    static constexpr int16_t kClassPalette = 2;
    static constexpr int16_t kClassRgb = 3;
    static constexpr int16_t kClass32 = 4;
    static constexpr int16_t kClassGray4 = 8;  // 4-bit grey handed out as 8-bit
    static constexpr int16_t kClassKeep = 9;

    // Channel bits of a plane.
    static constexpr int16_t kChannelsOne = 1;
    static constexpr int16_t kChannelsThree = 7;
    static constexpr int16_t kChannelsFour = 15;
    static constexpr int16_t kChannelsMask1 = 0x10;  // 0x10, 0x20, 0x40, 0x80: mask planes

    struct Plane {
        int16_t bitsPerPixel;
        int16_t width;
        int16_t height;
        int32_t bytesPerRow;
        int16_t channelBits;
    };

    QzXFile* file;     // the open file
    void* formatData;  // the document's, for the format's use
    int16_t colourClass;
    int16_t bitsPerPixel;
    int16_t width;
    int16_t height;
    int16_t xDpi;
    int16_t yDpi;
    int32_t bytesPerRow;
    int16_t paletteCount;
    uint8_t palette[256][3];
    int16_t planeCount;
    Plane planes[kMaxPlanes];
    // The band now moved.
    int16_t plane;
    uint8_t* pixels;
    int16_t firstRow;
    int16_t rows;
    int16_t rowsPerBand;
};

class QzXOldImageDocFile : public QzXImageDocFile
{
public:
    static constexpr int kHookCancelled = -12345;
    // Bytes a band buffer holds at most (rows per band are cut to a power of two).
    static constexpr int kBandBytes = 131072;

    QzXOldImageDocFile() = default;
    // Shares the format data pointer with other.
    QzXOldImageDocFile(const QzXOldImageDocFile& other);

    int ReadThumbnail() override;
    int ReadImage(QzXImage* target, QzProgress* progress) override;
    int WriteImage(QzXImage* source, QzProgress* progress) override;
    int CanStoreMode(int mode, int* nearest) const override;
    int ReadHeader(QzProgress* progress) override;

    // Rows per band for planes of that many bytes a row: 131072 / bytes per
    // row taken down to 128, 64, ..., 1.
    static int RowsPerBand(int32_t bytesPerRow);

    // ---- format hooks ----
    virtual int BeginWrite(QzXOldImageDescriptor* d) = 0;
    virtual int BeginWritePlane(QzXOldImageDescriptor* d) = 0;
    virtual int WriteRows(QzXOldImageDescriptor* d) = 0;
    virtual int EndWritePlane(QzXOldImageDescriptor* d) = 0;
    // The last step of every write, also after a failure; nonzero is failure.
    virtual int EndWrite(QzXOldImageDescriptor* d) = 0;
    virtual int BeginRead(QzXOldImageDescriptor* d) = 0;
    virtual int BeginReadPlane(QzXOldImageDescriptor* d) = 0;
    virtual int ReadRows(QzXOldImageDescriptor* d) = 0;
    virtual int EndReadPlane(QzXOldImageDescriptor* d) = 0;
    virtual int EndRead(QzXOldImageDescriptor* d) = 0;
    // Nonzero when the picture part (size, resolution, class, bits, palette)
    // was filled.
    virtual int ReadHeaderInfo(QzXFile* file, QzXOldImageDescriptor* d) = 0;
    // Nonzero when a small picture was found: d gets its width, height and
    // bits per pixel (8 or 24), pixels its rows without padding.
    virtual int ReadThumbnailInfo(QzXFile* file, QzXOldImageDescriptor* d,
                                  std::vector<uint8_t>* pixels) = 0;
    // Delivers a whole plane into target at once; formats that do not
    // answer kHookCancelled.
    virtual int ReadWholePlane(QzXOldImageDescriptor* d, QzXImage* target);

    void SetFormatData(void* data) { m_formatData = data; }
    void* GetFormatData() const { return m_formatData; }

protected:
    // Formats that deliver a plane in one call set it from BeginRead.
    void SetWholePlane(bool whole) { m_wholePlane = whole; }
    // The thumbnail of an embedded Exif block; the plain driver has none.
    virtual int ReadExifThumbnail() { return 0; }

private:
    int ReadImageDetail(QzXImage* target, QzProgress* level, QzXOldImageDescriptor* d);
    int ReadPlane(QzXImage* target, QzProgress* level, QzXOldImageDescriptor* d, int plane);
    int WriteImageDetail(QzXImage* source, QzProgress* level, QzXOldImageDescriptor* d);

    void* m_formatData = nullptr;
    bool m_wholePlane = false;
};
