// The JPEG document file, on the system JPEG library through our own source
// and destination managers over QzXFile. Besides the pixels it finds a
// JPEG-coded thumbnail (the Exif one, or one in a JFIF extension segment,
// APP0 "JFXX"), writes such a thumbnail padded so the picture-information
// segment that follows starts at a fixed offset, reads and writes the
// camera's template pictures (whose pixel values are stored in a coded form),
// and rewrites a picture's comment in place.
//
// Exif data (APP1) and the picture-information segment (APP12) are read and
// written by their own classes; this class finds the segments and calls the
// metadata hooks below at the points where those classes take over.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imagefiles/docfiles/QzXImageDocFile.h"

struct jpeg_compress_struct;
struct jpeg_decompress_struct;
struct QzJpegQuantTables;
class QzXImageFilePropertySet;
class QzXMemoryImage;

class QzXJPEGImageDocFile : public QzXImageDocFile
{
public:
    // Metadata a write carries.
    enum MetadataKind { kMetaNone = 0, kMetaPictureInfo = 1, kMetaExif = 2, kMetaTemplate = 3 };

    static QzXDocumentFile* CreateQzXJPEGImageDocFile();

    QzXJPEGImageDocFile();
    QzXJPEGImageDocFile(const QzXJPEGImageDocFile& other);
    ~QzXJPEGImageDocFile() override;

    QzXDocumentFile* Clone() const override;
    // The embedded thumbnail: the Exif one, else a JFXX segment in the first
    // 1024 bytes; 7 with detail 8 when the file has none.
    int ReadThumbnail() override;
    // The reduced picture, decoded at a reduced scale where the library can.
    int LoadReducedImage(QzProgress* progress, int box) override;
    int ReadImage(QzXImage* target, QzProgress* progress) override;
    // Writes through a temporary file that replaces the old one only when the
    // whole picture was written.
    int WriteImage(QzXImage* source, QzProgress* progress) override;
    // Also rewrites the user comment in the file when the property records
    // where it lies.
    int SetProperty(uint32_t id, int type, uint32_t count, const void* data) override;
    int ReadHeader(QzProgress* progress) override;

    // Writes picture as WriteImage does, its metadata made the same way, but
    // with coded in place of the picture's encoding: a JPEG stream of
    // picture's size from its tables on (no start marker, no JFIF header),
    // as a lossless turn gives it. Not for template pictures, whose pixel
    // values are coded (detail 7).
    int WriteCodedImage(QzXImage* picture, const std::vector<uint8_t>& coded, QzProgress* progress);
    // The quantisation tables of later encodings in place of those of the
    // quality; null goes back to the quality. A picture coded anew with the
    // tables of the file it came from keeps that file's quality.
    void SetQuantTables(const QzJpegQuantTables* tables);

    // The file must be open and positioned; these do not open or close it.
    virtual int DecodeImage(QzXImage* target, QzProgress* progress);
    virtual int EncodeImage(QzXImage* source, QzProgress* progress);
    virtual QzXImageFilePropertySet* GetMetadataSet();
    virtual QzXImageFilePropertySet* GetThumbnailMetadataSet();
    // Takes set (owned) by its origin tag: a picture-information set, or Exif.
    virtual void SetMetadataSet(QzXImageFilePropertySet* set);
    virtual void SetThumbnailMetadataSet(QzXImageFilePropertySet* set);
    virtual int HasExif() const { return m_metadataKind == kMetaExif; }
    // 50..100 (the program offers 95, 85 and 75).
    virtual void SetQuality(int quality);
    // 1..100, for callers that search for a quality.
    virtual void SetQualityAnyValue(int quality);
    virtual void SetWriteJfifHeader(int flag) { m_writeJfif = flag != 0; }
    virtual void SetWriteTablesEarly(int flag) { m_tablesEarly = flag != 0; }
    virtual void SetOneDqtPerTable(int flag) { m_oneDqtPerTable = flag != 0; }
    virtual void SetTemplateCoding(int flag) { m_templateCoding = flag != 0; }
    virtual void SetMetadataKind(int kind) { m_metadataKind = kind; }

    int GetQuality() const { return m_quality; }
    // The raw tags of the Exif block last read (IFD0, Exif, interoperability
    // and maker note; IFD1); null when the file had none or it was malformed.
    const QzXImageFilePropertySet* GetExifMainSet() const { return m_exifMain; }
    const QzXImageFilePropertySet* GetExifThumbnailSet() const { return m_exifThumbnail; }
    int GetMetadataKind() const { return m_metadataKind; }

    // Codes image as a bare JPEG stream (no JFIF header, tables first), the
    // form thumbnails take inside Exif blocks; 0 or a detail code.
    static int EncodeThumbnailStream(QzXImage* image, int quality, std::vector<uint8_t>* out);

    // The quality of objects made from now on (95 at start).
    static void SetDefaultQuality(int quality);
    static int GetDefaultQuality();

protected:
    // ---- metadata hooks ----
    // An APP1 "Exif" block whose TIFF header starts at tiffOffset in the file
    // (the file is positioned there); length bytes follow. Answers true when
    // the block was taken as the document's Exif data.
    virtual bool ReadExifBlock(int64_t tiffOffset, uint32_t length);
    // The file offset of the Exif thumbnail's JPEG stream, 0 when unknown.
    virtual int64_t GetExifThumbnailPosition();
    // An APP12 segment's payload, which starts at streamOffset in the file.
    virtual void ReadPictureInfoSegment(const uint8_t* data, size_t length, int64_t streamOffset);
    // Write the APP1 Exif segment and the APP12 picture-information segment
    // through the library; 1 when written.
    virtual int WriteExifSegment(QzXImage* picture, jpeg_compress_struct* cinfo);
    virtual int WritePictureInfoSegment(jpeg_compress_struct* cinfo);

    // Writes a 16-bit value high byte first; throws detail 3 when it fails.
    void WriteBigEndianWord(uint16_t value);
    // Writes an APP0 JFXX segment with the document's image coded as JPEG.
    int WriteJfxxThumbnail(jpeg_compress_struct* cinfo);

    // Where the six "PicLen" digits of the picture-information segment written
    // last lie, and where that segment ends; the picture-information writer
    // sets them so the length is filled in once the picture is written.
    int64_t m_picLenOffset = 0;
    int64_t m_afterPictureInfo = 0;

private:
    struct DecodeSession;
    struct EncodeSession;
    friend struct DecodeSession;
    friend struct EncodeSession;

    // What a stream's frame header says. An embedded thumbnail is a stream
    // of its own: it is read into one of these, never into the document's
    // header, which other threads may be reading meanwhile.
    struct StreamHeader {
        int width = 0, height = 0;
        int pixelMode = 0;  // QzDoc::kModeGray or kModeRgb
        int xDpi = 0, yDpi = 0;
    };
    // Which stream a decode reads: the picture's own fills in the
    // document's header when it was not read yet; a thumbnail's leaves it.
    enum class Stream { kPicture, kThumbnail };

    // The boundaries with the library: each answers a detailed code.
    int ReadHeaderDetail(bool withMarkers, StreamHeader* header);
    int DecodeDetail(QzXImage* target, QzProgress* progress, int scaleDenom = 1,
                     Stream stream = Stream::kPicture);
    int EncodeDetail(QzXImage* source, QzProgress* progress);
    int LoadReducedDetail(QzProgress* progress, int box);
    // What runs between the library's setjmp and its end. A longjmp out of the
    // library skips these frames, so they hold nothing with a destructor.
    int HeaderBody(DecodeSession* s, bool withMarkers, StreamHeader* header);
    int DecodeBody(DecodeSession* s, QzXImage* target, QzProgress* level, int scaleDenom,
                   Stream stream);
    int EncodeBody(EncodeSession* s, QzXImage* source, QzProgress* level);
    // Decodes the thumbnail stream at position into *image; the document's
    // fields stay as they are.
    int DecodeThumbnailAt(int64_t position, std::unique_ptr<QzXMemoryImage>* image);
    int64_t FindJfxxThumbnail();
    void WriteEarlyTables(jpeg_compress_struct* cinfo);
    // What a write carries by the metadata kind, the properties and the kind.
    int MetadataToWrite() const;
    // Writes the segments of metadata after the file header; true when one
    // of them is a picture-information segment.
    bool WriteMetadataSegments(int metadata, QzXImage* source, jpeg_compress_struct* cinfo);
    // Starts a segment with an empty length that its writer fills in: through
    // the library while it encodes (cinfo), else straight to the file.
    void BeginSegment(jpeg_compress_struct* cinfo, int marker);
    // Fills in the picture-information segment's picture length once the
    // whole picture is written.
    int PatchPictureLength();
    int WriteCodedDetail(QzXImage* picture, const std::vector<uint8_t>& coded,
                         QzProgress* progress);
    int RewriteCommentInPlace(const QzXImageFileProperty& old, const void* data, uint32_t count);

    static int MarkerApp1(jpeg_decompress_struct* cinfo);
    static int MarkerApp12(jpeg_decompress_struct* cinfo);

    int m_metadataKind = kMetaNone;
    QzXImageFilePropertySet* m_pictureInfo = nullptr;    // origin 1 keys of APP12; owned
    QzXImageFilePropertySet* m_exifMain = nullptr;       // raw Exif tags read; owned
    QzXImageFilePropertySet* m_exifThumbnail = nullptr;  // raw IFD1 tags read; owned
    int64_t m_exifThumbnailPosition = 0;  // file offset of the Exif thumbnail, 0 when none
    void ClearExif();
    int m_quality;
    bool m_writeJfif = true;
    bool m_tablesEarly = false;
    bool m_oneDqtPerTable = false;
    bool m_templateCoding = false;
    std::unique_ptr<QzJpegQuantTables> m_quantTables;  // in place of the quality's; may be null
};
