// The document file of a still picture. On top of QzXDocumentFile it keeps the
// picture's header (size, pixel mode, palette, resolution), read once and
// cached; reduces the full picture to a small image for files without a
// thumbnail of their own; makes the thumbnails that writers embed; holds the
// picture's property set; and keeps a detailed error code (QzDoc::k*) for the
// last operation while callers get it folded to 0, 1, 2 or 7.
//
// Each format supplies ReadHeader, ReadImage and WriteImage. Inside them a
// failure is thrown as EImageError carrying a detailed code and caught at the
// operation's boundary, which hands it to SetError.
#pragma once

#include <cstdint>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"

class QzPalette;
class QzXThumbnailImage;
class QzXImageFileProperty;
class QzXImageFilePropertySet;

class QzXImageDocFile : public QzXDocumentFile
{
public:
    // A detailed error code (QzDoc::k*) thrown inside readers and writers.
    enum class EImageError : int {};
    [[noreturn]] static void Fail(int detail) { throw static_cast<EImageError>(detail); }

    QzXImageDocFile();
    // Copies the header (so a copy of an opened document answers without
    // reading the file), the palette and the property set; not the error.
    QzXImageDocFile(const QzXImageDocFile& other);
    ~QzXImageDocFile() override;

    // Reads the header once; later calls answer 0 from the cache.
    int Open(QzProgress* progress) override;
    // Formats without a thumbnail reader: 7 (detail 7).
    int ReadThumbnail() override;
    // Fits rect's width to the image's shape and centres it.
    void FitThumbnailRect(QzRect* rect) override;

    // Makes the document's image a reduced copy of the whole picture, at most
    // 96 x 96 and never enlarged.
    int LoadImage(QzProgress* progress) { return LoadReducedImage(progress, QzDoc::kReducedBox); }
    // The same, fitted into box x box (the catalogs' thumbnails are 160).
    virtual int LoadReducedImage(QzProgress* progress, int box);
    // Reads every pixel into target, which the caller has created with the
    // document's size and pixel mode.
    virtual int ReadImage(QzXImage* target, QzProgress* progress) = 0;
    virtual int WriteImage(QzXImage* source, QzProgress* progress) = 0;
    // With count >= 1 stores x and y dots per inch in xy[0], xy[1] and answers 1.
    virtual int GetResolution(int count, int16_t* xy) const;
    // 1 when the format stores mode; else 0 and the nearest storable mode.
    virtual int CanStoreMode(int mode, int* nearest) const;
    virtual int GetWidth();
    virtual int GetHeight();
    virtual int GetPixelMode();
    virtual QzPalette* GetPalette();
    // Before a write: takes size, pixel type, palette and resolution from image.
    virtual int TakeImageInfo(QzXImage* image);
    virtual void SetPropertySet(QzXImageFilePropertySet* set);
    virtual QzXImageFilePropertySet* GetPropertySet() const { return m_properties; }
    // The property with that id (the shot date answers DateTimeOriginal), or null.
    virtual QzXImageFileProperty* GetProperty(uint32_t id) const;
    virtual int SetProperty(uint32_t id, int type, uint32_t count, const void* data);
    // Makes the document's image the thumbnail a writer embeds: 80 x 60, or
    // for the Exif kinds 160 x 120 letterboxed on white.
    virtual int MakeThumbnail(QzXImage* image);
    virtual int GetErrorDetail() const { return m_errorDetail; }
    // Keeps code as the detail and answers it folded: 0, 1 and 2 stay, every
    // other code becomes 7.
    virtual int SetError(int code);
    virtual int ReadHeader(QzProgress* progress) = 0;

    bool IsHeaderRead() const { return m_headerRead; }

    static int Fold(int code);

protected:
    // The header a reader found.
    void SetHeader(int width, int height, int pixelMode, int xDpi, int yDpi);
    void SetPaletteOwned(QzPalette* palette);
    void SetHeaderRead(bool read) { m_headerRead = read; }

    // Makes the reduced picture the document's image; a detailed code.
    int AdoptReducedImage(QzXThumbnailImage* reduced);

    // The cached header, without reading it.
    int CachedWidth() const { return m_width; }
    int CachedHeight() const { return m_height; }
    int CachedPixelMode() const { return m_pixelMode; }

private:
    int16_t m_width = 0;
    int16_t m_height = 0;
    int m_pixelMode = 4;             // QzDoc::kMode*
    QzPalette* m_palette = nullptr;  // owned
    int16_t m_xDpi = 0;
    int16_t m_yDpi = 0;
    bool m_headerRead = false;
    int m_errorDetail = 0;
    QzXImageFilePropertySet* m_properties = nullptr;  // owned
};
