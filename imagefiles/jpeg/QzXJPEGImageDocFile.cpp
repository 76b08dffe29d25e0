/*
 * Reads, writes and patches JPEG pictures with their metadata and thumbnails. Outer methods open
 * the file and turn exceptions into codes, Detail methods make a session and call setjmp, and Body
 * methods drive the library, so a library error jumps back to the Detail method and the session
 * frees what was held. Marker hooks fill the property sets while the header is read; saving turns
 * them back into segments ahead of the pixels. A document on a borrowed file codes a thumbnail
 * into the same file or into memory.
 */
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

#include "core/base/QzAllocator.h"
#include "core/image/QzProgress.h"
#include "core/image/QzXImage.h"
#include "core/image/QzXMemoryImage.h"
#include "core/views/QzXThumbnailImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/exif/QzExifConstants.h"
#include "imagefiles/exif/QzExifDocumentProperties.h"
#include "imagefiles/exif/QzExifReader.h"
#include "imagefiles/exif/QzExifWriter.h"
#include "imagefiles/files/QzXFile.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/jpeg/QzJpegGlue.h"
#include "imagefiles/jpeg/QzJpegLosslessTurn.h"
#include "imagefiles/jpeg/QzPictureInfoSegment.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

// Copied into a document when it is made, so a change reaches later documents and leaves existing
// ones as they are. Atomic, because a set and a read from two threads would otherwise be a data
// race.
std::atomic<int> g_defaultQuality{95};

constexpr int kBandRows = 8;  // rows moved per library call
constexpr int kMaxEmbeddedThumbnailSide = 1024;
constexpr size_t kJfxxScanBytes = 1024;  // JFXX segments are looked for here
constexpr int64_t kJfxxPadTo = 4048;     // the segment after the thumbnail starts here
constexpr int kThumbnailQuality = 80;
constexpr int kMinScaledSide = 16;
constexpr int kMinDensity = 16;
constexpr int kMaxDensity = 4096;
constexpr int kMaxSegmentLength = 65535;
constexpr int kMinExifApp1Length = 8;  // length field + "Exif\0\0"
constexpr int kMarkerDqt = 0xDB;
constexpr int kMarkerDht = 0xC4;
constexpr uint16_t kTemplateWidth = 640;
constexpr uint16_t kTemplateHeight = 480;
// The start-of-image marker. WriteCodedDetail writes it itself, as no library object is at work
// there.
constexpr uint8_t kMarkerStart[2] = {0xFF, 0xD8};
constexpr uint8_t kJfifMajor = 1, kJfifMinor = 1, kJfifDotsPerInch = 1;
constexpr size_t kCodedChunk = 64 * 1024;  // coded bytes written between progress steps

const uint8_t kJfxxId[5] = {'J', 'F', 'X', 'X', 0};
constexpr uint8_t kJfxxCodedWithJpeg = 0x10;
const uint8_t kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};

// Dots per inch from the JFIF density fields; out of range gives 72.
int DensityToDpi(int unit, int density) {
    // The factor 254 / 100 is 2.54 cm per inch in whole numbers and the 50 rounds: 118 dots per
    // centimetre give (29972 + 50) / 100 = 300. Even a 16-bit density of 65535 fits an int before
    // the division.
    int dpi;
    if (unit == 1)
        dpi = density;
    else if (unit == 2)
        dpi = (density * 254 + 50) / 100;  // dots per centimetre
    else
        return QzDoc::kDefaultDpi;  // an aspect ratio only
    // Both limits are accepted: 16 and 4096 pass, 15 and 4097 give the default. A density of 0
    // ends here too.
    return dpi < kMinDensity || dpi > kMaxDensity ? QzDoc::kDefaultDpi : dpi;
}

// Template pictures store every value v other than 0 as (v >> 1) | 0x80.
inline uint8_t TemplateDecode(uint8_t b) {
    // The cast drops the mark bit that the shift pushes out, and the low bit lost in coding comes
    // back as 1: 228 gives 201. A byte without the mark bit reads as 0.
    return (b & 0x80) ? static_cast<uint8_t>((b << 1) | 1) : 0;
}
// The mark bit keeps small values apart from 0, so 1 is stored as 128 and decodes to 1 again. An
// even value comes back one higher: 200 is stored as 228 and read as 201.
inline uint8_t TemplateEncode(uint8_t v) { return v ? static_cast<uint8_t>((v >> 1) | 0x80) : 0; }

// Whether a comment field in the file still holds the comment we read from
// it: the field's bytes as the property keeps them, or (as readers keep it)
// the text after the character code, trimmed, with spaces or NULs after it.
bool FieldHoldsComment(const uint8_t* field, size_t length, const std::vector<uint8_t>& old,
                       size_t textAt) {
    // The exact case first: the property may hold the raw field, character code included. A value
    // longer than the field matches on the part the field can hold.
    if (old.size() >= length && std::memcmp(field, old.data(), length) == 0) return true;
    // n becomes the length of the old text up to its first NUL, without trailing spaces: "Beach  "
    // gives 5.
    size_t n = 0;
    while (n < old.size() && old[n] != 0) ++n;
    while (n > 0 && old[n - 1] == ' ') --n;
    // The length test comes before the compare, which would otherwise read past the field.
    if (textAt + n > length || std::memcmp(field + textAt, old.data(), n) != 0) return false;
    // Text behind the old comment means another one was written there: with a 32-byte field, text
    // at 8 and n = 5, bytes 13 to 31 must be blank. An old value without text asks for a blank
    // field.
    for (size_t i = textAt + n; i < length; ++i)
        if (field[i] != ' ' && field[i] != 0) return false;
    return true;
}

}  // namespace

// ---- library sessions ----

// Everything one decompression needs, made before the library can jump back.
struct QzXJPEGImageDocFile::DecodeSession {
    jpeg_decompress_struct cinfo;
    QzJpeg::ErrorManager err;
    QzJpeg::SourceManager src;
    QzXJPEGImageDocFile* doc = nullptr;
    bool created = false;
    uint8_t* rows = nullptr;
    uint8_t* segment = nullptr;              // an APP12 payload while its hook runs
    QzXMemoryImage* lockedTarget = nullptr;  // decoded into in place, rows locked

    DecodeSession() { std::memset(&cinfo, 0, sizeof cinfo); }
    ~DecodeSession() {
        // The library may jump out of the decode; the lock ends here.
        if (lockedTarget) lockedTarget->UnlockRows();
        // created is set only after jpeg_create_decompress returns, so an object whose creation
        // failed is not destroyed. The source buffer goes after the library object that reads from
        // it.
        if (created) jpeg_destroy_decompress(&cinfo);
        QzJpeg::ReleaseBuffer(&src);
        QzRelease(rows);
        QzRelease(segment);
    }
    // Creates the library object over file; false when out of memory.
    bool Begin(QzXJPEGImageDocFile* owner, QzXFile* file) {
        // Call it after setjmp: the error manager goes in first because jpeg_create_decompress can
        // already report an error. Through client_data the marker hooks, which the library calls
        // as plain functions, find the session and its document.
        doc = owner;
        cinfo.err = QzJpeg::InitErrorManager(&err);
        jpeg_create_decompress(&cinfo);
        created = true;
        cinfo.client_data = this;
        return QzJpeg::InitSource(&src, &cinfo, file);
    }
};

// The writing counterpart of DecodeSession, with the same rule: what must outlive a jump out of
// the library is held here and let go by the destructor.
struct QzXJPEGImageDocFile::EncodeSession {
    jpeg_compress_struct cinfo;
    QzJpeg::ErrorManager err;
    QzJpeg::DestinationManager dest;
    bool created = false;
    uint8_t* rows = nullptr;
    QzXMemoryImage* lockedSource = nullptr;  // encoded from in place, rows locked

    EncodeSession() { std::memset(&cinfo, 0, sizeof cinfo); }
    ~EncodeSession() {
        // The library may jump out of the encode; the lock ends here.
        if (lockedSource) lockedSource->UnlockRows();
        if (created) jpeg_destroy_compress(&cinfo);
        QzJpeg::ReleaseBuffer(&dest);
        QzRelease(rows);
    }
    // Runs after setjmp, like the decoder's Begin. The caller takes false as out of memory.
    bool Begin(QzXFile* file) {
        cinfo.err = QzJpeg::InitErrorManager(&err);
        jpeg_create_compress(&cinfo);
        created = true;
        cinfo.client_data = this;
        return QzJpeg::InitDestination(&dest, &cinfo, file);
    }
};

// ---- construction ----

QzXDocumentFile* QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile() {
    auto* doc = new (std::nothrow) QzXJPEGImageDocFile;
    if (doc) doc->SetKind(QzDoc::kKindJpeg);
    return doc;
}

QzXJPEGImageDocFile::QzXJPEGImageDocFile() : m_quality(g_defaultQuality.load()) {}

// The sets are owned through plain pointers and freed by the destructor, so the copy needs its
// own. A set that cannot be allocated stays null and the copy lacks it. m_picLenOffset and
// m_afterPictureInfo are left out because EncodeDetail and WriteCodedDetail zero them before use.
QzXJPEGImageDocFile::QzXJPEGImageDocFile(const QzXJPEGImageDocFile& other)
    : QzXImageDocFile(other),
      m_metadataKind(other.m_metadataKind),
      m_quality(other.m_quality),
      m_writeJfif(other.m_writeJfif),
      m_tablesEarly(other.m_tablesEarly),
      m_oneDqtPerTable(other.m_oneDqtPerTable),
      m_templateCoding(other.m_templateCoding) {
    if (other.m_quantTables)
        m_quantTables.reset(new (std::nothrow) QzJpegQuantTables(*other.m_quantTables));
    if (other.m_pictureInfo)
        m_pictureInfo = new (std::nothrow) QzXImageFilePropertySet(*other.m_pictureInfo);
    if (other.m_exifMain)
        m_exifMain = new (std::nothrow) QzXImageFilePropertySet(*other.m_exifMain);
    if (other.m_exifThumbnail)
        m_exifThumbnail = new (std::nothrow) QzXImageFilePropertySet(*other.m_exifThumbnail);
    m_exifThumbnailPosition = other.m_exifThumbnailPosition;
}

QzXJPEGImageDocFile::~QzXJPEGImageDocFile() {
    delete m_pictureInfo;
    ClearExif();
}

// The raw tags, the thumbnail's tags and its position go together, since they describe one block.
// Position 0 makes ReadThumbnail look for a JFXX thumbnail instead.
void QzXJPEGImageDocFile::ClearExif() {
    delete m_exifMain;
    delete m_exifThumbnail;
    m_exifMain = nullptr;
    m_exifThumbnail = nullptr;
    m_exifThumbnailPosition = 0;
}

QzXDocumentFile* QzXJPEGImageDocFile::Clone() const {
    return new (std::nothrow) QzXJPEGImageDocFile(*this);
}

// Clamped to 1 to 100, so 0 becomes 1 and 120 becomes 100.
void QzXJPEGImageDocFile::SetDefaultQuality(int quality) {
    g_defaultQuality.store(std::clamp(quality, 1, 100));
}

int QzXJPEGImageDocFile::GetDefaultQuality() { return g_defaultQuality.load(); }

// Low values are raised to 50: a request for 30 gives 50 here but stays 30 in SetQualityAnyValue,
// which EncodeThumbnailStream calls with the quality the Exif writer asks for.
void QzXJPEGImageDocFile::SetQuality(int quality) { m_quality = std::clamp(quality, 50, 100); }

void QzXJPEGImageDocFile::SetQualityAnyValue(int quality) {
    m_quality = std::clamp(quality, 1, 100);
}

// Keeps a copy, so the caller's tables may go away. With null, or when the copy cannot be
// allocated, EncodeBody uses tables scaled from the quality.
void QzXJPEGImageDocFile::SetQuantTables(const QzJpegQuantTables* tables) {
    m_quantTables.reset(tables ? new (std::nothrow) QzJpegQuantTables(*tables) : nullptr);
}

// ---- metadata ----

QzXImageFilePropertySet* QzXJPEGImageDocFile::GetMetadataSet() {
    // When a picture has both, the picture-information set hides the Exif tags. The document still
    // owns the returned set; null means it has neither.
    return m_pictureInfo ? m_pictureInfo : m_exifMain;
}

QzXImageFilePropertySet* QzXJPEGImageDocFile::GetThumbnailMetadataSet() { return m_exifThumbnail; }

// Takes ownership: the set is stored or, with an unknown origin, deleted, so the caller must not
// use it afterwards. It must not be a set the document holds already, because those are deleted
// first. Null just clears. The thumbnail's tags go too, so SetThumbnailMetadataSet has to come
// after this call.
void QzXJPEGImageDocFile::SetMetadataSet(QzXImageFilePropertySet* set) {
    delete m_pictureInfo;
    m_pictureInfo = nullptr;
    ClearExif();
    if (!set) return;
    switch (set->GetOriginTag()) {
    case QzProp::kOriginPictureInfo:
        m_pictureInfo = set;
        m_metadataKind = kMetaPictureInfo;
        return;
    case QzProp::kOriginExifJpeg:
    case QzProp::kOriginExifMakerNote:
        // The raw tags of an Exif block: the next save writes Exif, taking its
        // values from the picture's properties (made from these tags when the
        // picture has none of its own).
        m_exifMain = set;
        m_metadataKind = kMetaExif;
        // Needed besides the metadata kind: MetadataToWrite drops Exif for a document of plain
        // JPEG kind.
        SetKind(QzDoc::kKindExifJpeg);
        return;
    default:
        delete set;
        return;
    }
}

// Takes ownership as well. Thumbnail tags without a main Exif set have nothing to belong to and
// are deleted.
void QzXJPEGImageDocFile::SetThumbnailMetadataSet(QzXImageFilePropertySet* set) {
    if (!m_exifMain) {
        delete set;
        return;
    }
    delete m_exifThumbnail;
    m_exifThumbnail = set;
}

namespace {

// Adds to into the properties of from whose ids it lacks: a picture that
// carries both an Exif block and a picture-information segment shows what
// either knows, the Exif value first.
void AddMissingProperties(const QzXImageFilePropertySet& from, QzXImageFilePropertySet* into) {
    for (const QzXImageFileProperty* p = from.GetFirst(); p; p = from.GetNext(p)) {
        if (into->Find(p->GetId())) continue;
        // The copy passes to the receiving set. A property that cannot be allocated is skipped, so
        // the merge may be partial but does not fail.
        if (auto* copy = new (std::nothrow) QzXImageFileProperty(*p)) into->Add(copy);
    }
}

}  // namespace

// Expects the file to stand at tiffOffset, where MarkerApp1 puts it. The old Exif state goes
// first, so after false no raw tags of an earlier block remain. On success the document holds the
// raw tags and, memory permitting, a new property set made from them.
bool QzXJPEGImageDocFile::ReadExifBlock(int64_t tiffOffset, uint32_t length) {
    ClearExif();
    // The length comes from the segment's 16-bit field, so the block is small;
    // the reader checks every offset inside it against this length.
    if (tiffOffset < 0 || length > QzExif::kMaxApp1Block) return false;
    std::vector<uint8_t> block(length);
    // A short read means the file ends inside the block, which is then not used.
    if (length && GetFile()->Read(block.data(), length) != static_cast<int64_t>(length))
        return false;
    QzExifReader reader;
    reader.SetTolerateTagOrder(true);
    // A malformed block is left out: the picture itself still opens.
    if (reader.Read(block.data(), block.size(), static_cast<uint64_t>(tiffOffset), true) != 0)
        return false;
    m_exifMain = reader.TakeMainSet();
    m_exifThumbnail = reader.TakeThumbnailSet();
    // The reader counts from the TIFF header, the document from the start of the file: a header at
    // 12 and a thumbnail at 1200 give 1212. An offset of 0 means no thumbnail and leaves the
    // position at 0.
    if (reader.GetThumbnailOffset() != 0)
        m_exifThumbnailPosition = tiffOffset + static_cast<int64_t>(reader.GetThumbnailOffset());
    // The picture's own properties: the tags it shows, copied in file order.
    auto* document = new (std::nothrow) QzXImageFilePropertySet;
    if (document) {
        // MetadataToWrite falls back on this origin when the document has no metadata kind of its
        // own.
        document->SetOriginTag(QzProp::kOriginExifJpeg);
        QzExifDocument::CopySetToDocument(*m_exifMain, document);
        // A picture-information segment read before this block keeps what
        // the Exif block does not say.
        if (m_pictureInfo && GetPropertySet() &&
            GetPropertySet()->GetOriginTag() == QzProp::kOriginPictureInfo)
            AddMissingProperties(*GetPropertySet(), document);
        // Comes after the merge, because this call puts the new set in place of the one whose
        // values were just copied. Without memory for the new set the older properties stay.
        SetPropertySet(document);
    }
    return true;
}

int64_t QzXJPEGImageDocFile::GetExifThumbnailPosition() { return m_exifThumbnailPosition; }

void QzXJPEGImageDocFile::ReadPictureInfoSegment(const uint8_t* data, size_t length,
                                                 int64_t streamOffset) {
    // A refused payload changes nothing. Otherwise the raw keys replace the older ones, and the
    // picture's properties are merged or replaced, depending on whether an Exif block came first.
    QzPictureInfo::ReadResult read;
    if (!QzPictureInfo::ReadSegment(data, length, streamOffset, &read)) return;
    delete m_pictureInfo;
    m_pictureInfo = read.info.release();
    // ReadExifBlock merges for the opposite order, so the Exif values win whichever segment stands
    // first in the file.
    if (m_metadataKind == kMetaExif && GetPropertySet()) {
        // The picture also has an Exif block: it stays an Exif picture (so a
        // save keeps the block), and the segment adds what the block lacks.
        AddMissingProperties(*read.document, GetPropertySet());
        return;
    }
    // The kind set here tells DecodeBody to decode the pixels from their template form, so a
    // template's header has to be read before its pixels.
    if (read.isTemplate) {
        SetKind(QzDoc::kKindJfifTemplate);
        m_metadataKind = kMetaTemplate;
    } else {
        SetKind(QzDoc::kKindJpeg);
        m_metadataKind = kMetaPictureInfo;
    }
    SetPropertySet(read.document.release());
}

int QzXJPEGImageDocFile::EncodeThumbnailStream(QzXImage* image, int quality,
                                               std::vector<uint8_t>* out) {
    // Codes a picture into memory as a bare stream: no JFIF header, and the tables right after the
    // start marker. A second document does the work on a borrowed memory file, so the calling
    // document's state is not touched. Use the bytes in out only with kOk.
    out->clear();
    QzXMemoryFile memory;
    if (!memory.Open(QzFile::kModeFillMemory)) return QzDoc::kNoMemory;
    QzXJPEGImageDocFile coder;
    coder.SetKind(QzDoc::kKindJpeg);
    coder.BorrowFile(&memory);
    coder.SetQualityAnyValue(quality);
    coder.SetWriteJfifHeader(0);
    coder.SetWriteTablesEarly(1);
    const bool ok = coder.EncodeImage(image, nullptr) == QzDoc::kOk;
    const int detail = coder.GetErrorDetail();
    // Given back before the first return that follows, so the coder does not keep a pointer to a
    // memory file that is about to go.
    coder.ReturnBorrowedFile();
    if (!ok) return detail != QzDoc::kOk ? detail : QzDoc::kBadData;
    // The position at the end is the size; the read then starts from the front.
    const int64_t size = memory.Seek(QzFile::kSeekEnd, 0);
    if (size < 0 || memory.Seek(QzFile::kSeekSet, 0) != 0) return QzDoc::kBadData;
    out->resize(static_cast<size_t>(size));
    if (size > 0 && memory.Read(out->data(), out->size()) != size) return QzDoc::kBadData;
    return QzDoc::kOk;
}

// Builds the segment from the picture's properties and the document's thumbnail. The length is
// known only once the block is built, so its field is filled in afterwards. Failures go through
// Fail and end the save.
int QzXJPEGImageDocFile::WriteExifSegment(QzXImage* picture, jpeg_compress_struct* cinfo) {
    // The marker and an empty length go out first; the block is written
    // straight to the file behind them.
    BeginSegment(cinfo, JPEG_APP0 + 1);
    QzXFile* file = GetFile();
    // In a picture without a JFIF header the start marker is at 0, this marker at 2 and its length
    // field at 4. The file now stands at 6, so lengthAt is 4.
    const int64_t lengthAt = file->Seek(QzFile::kSeekCur, 0) - 2;
    if (lengthAt < 2) Fail(QzDoc::kWriteFailed);

    // A picture whose properties were never made from its Exif tags (its
    // metadata set was handed over) takes them from those tags now.
    std::unique_ptr<QzXImageFilePropertySet> derived;
    const QzXImageFilePropertySet* properties = GetPropertySet();
    if (!properties && m_exifMain) {
        derived.reset(new (std::nothrow) QzXImageFilePropertySet);
        if (!derived) Fail(QzDoc::kNoMemory);
        QzExifDocument::CopySetToDocument(*m_exifMain, derived.get());
        properties = derived.get();
    }
    QzExifWriter writer;
    QzExifWriter::Input in;
    in.properties = properties;
    in.width = picture->GetWidth();
    in.height = picture->GetHeight();
    in.pixelMode = picture->GetPixelType() == kQzPixRGB ? QzDoc::kModeRgb : QzDoc::kModeGray;
    // The file position of the TIFF header, behind the length field and the identifier: 4 + 2 + 6
    // = 12 when this is the first segment. The thumbnail position below is counted from it.
    in.headerPosition = static_cast<uint64_t>(lengthAt + 2) + QzExif::kExifIdentifierBytes;
    in.dateTime = QzExifWriter::LocalDateNow();
    const char* title = QzFindResourceString(kIdsAppTitle);
    in.software = title ? title : "";
    // The writer gets a function rather than bytes, so it can ask for the thumbnail at a quality
    // it chooses. Without a thumbnail image the function stays empty.
    if (QzXImage* thumbnail = GetImage())
        in.thumbnail = [thumbnail](int quality, std::vector<uint8_t>* jpeg) {
            return EncodeThumbnailStream(thumbnail, quality, jpeg);
        };
    std::vector<uint8_t> block;
    const int built = writer.BuildJpegBlock(in, &block);
    if (built != QzDoc::kOk) Fail(built);
    // The block must fit the segment's 16-bit length: a picture whose
    // properties cannot be written is not saved, rather than saved corrupt
    // or without them.
    if (QzExif::kExifIdentifierBytes + block.size() > QzExif::kMaxApp1Payload)
        Fail(QzDoc::kBadData);
    static const uint8_t kIdentifier[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (file->Write(kIdentifier, sizeof kIdentifier) != int64_t(sizeof kIdentifier) ||
        file->Write(block.data(), block.size()) != static_cast<int64_t>(block.size()))
        Fail(QzDoc::kWriteFailed);
    // The length counts its own two bytes but not the marker: a 1000-byte block gives 2 + 6 + 1000
    // = 1008. The file must stand at the end again afterwards, because the next segment is written
    // from there.
    const int64_t end = file->Seek(QzFile::kSeekCur, 0);
    if (end < 0 || file->Seek(QzFile::kSeekSet, lengthAt) != lengthAt) Fail(QzDoc::kWriteFailed);
    WriteBigEndianWord(static_cast<uint16_t>(end - lengthAt));
    if (file->Seek(QzFile::kSeekSet, end) != end) Fail(QzDoc::kWriteFailed);
    // From here the document describes the block just written, so a later ReadThumbnail goes to
    // the new thumbnail and not to the place of the old one.
    delete m_exifThumbnail;
    m_exifThumbnail = writer.TakeThumbnailSet();
    m_exifThumbnailPosition = writer.GetThumbnailOffset()
                                  ? static_cast<int64_t>(in.headerPosition) +
                                        static_cast<int64_t>(writer.GetThumbnailOffset())
                                  : 0;
    return 1;
}

// Gives 1 when the segment was written and 0 when it was left out. The tests that give 0 come
// before BeginSegment, so leaving it out puts no bytes in the file.
int QzXJPEGImageDocFile::WritePictureInfoSegment(jpeg_compress_struct* cinfo) {
    if (!GetPropertySet()) return 0;
    QzPictureInfo::WriteInput in;
    in.document = GetPropertySet();
    in.info = m_pictureInfo;
    // The header fields of the picture being written; the getters would
    // read the file's header.
    in.width = CachedWidth();
    in.height = CachedHeight();
    in.rgb = CachedPixelMode() == QzDoc::kModeRgb;
    in.isTemplate = GetKind() == QzDoc::kKindJfifTemplate;
    std::vector<uint8_t> payload;
    size_t picLenAt = 0;
    if (!QzPictureInfo::BuildSegment(in, &payload, &picLenAt)) return 0;
    // The 2 is the length field, which counts itself: a payload of 65533 bytes is the longest that
    // fits.
    if (payload.size() + 2 > static_cast<size_t>(kMaxSegmentLength)) return 0;
    BeginSegment(cinfo, JPEG_APP0 + 12);
    QzXFile* file = GetFile();
    // p is the place of the first payload byte, so the length field stands at p - 2.
    const int64_t p = file->Seek(QzFile::kSeekCur, 0);
    if (p < 2) Fail(QzDoc::kWriteFailed);
    if (file->Write(payload.data(), payload.size()) != static_cast<int64_t>(payload.size()))
        Fail(QzDoc::kWriteFailed);
    const int64_t after = file->Seek(QzFile::kSeekCur, 0);
    if (after < 0 || file->Seek(QzFile::kSeekSet, p - 2) != p - 2) Fail(QzDoc::kWriteFailed);
    WriteBigEndianWord(static_cast<uint16_t>(payload.size() + 2));
    if (file->Seek(QzFile::kSeekSet, after) != after) Fail(QzDoc::kWriteFailed);
    // Both are file positions for PatchPictureLength: with p = 200 and picLenAt = 60 the digits
    // are at 260. Their value is known only when the whole picture is written.
    m_picLenOffset = p + static_cast<int64_t>(picLenAt);
    m_afterPictureInfo = after;
    return 1;
}

// Marker processors run inside the library: they must neither throw nor leave
// anything behind when the library jumps out of them.
int QzXJPEGImageDocFile::MarkerApp1(jpeg_decompress_struct* cinfo) {
    // The library's source buffer and ReadExifBlock share one file position. The hook saves that
    // position, reads the block straight from the file, puts the position back and then skips the
    // same bytes in the library's own input.
    auto* s = static_cast<DecodeSession*>(cinfo->client_data);
    // The length counts its own two bytes; a value below 2 leaves nothing to read.
    int length = QzJpeg::NextByte(cinfo) << 8;
    length |= QzJpeg::NextByte(cinfo);
    long remaining = length > 2 ? length - 2 : 0;
    // Anything shorter than the identifier cannot be Exif; reading the
    // identifier anyway would run into the next segment.
    if (length < kMinExifApp1Length) {
        if (remaining) (*cinfo->src->skip_input_data)(cinfo, remaining);
        return TRUE;
    }
    uint8_t id[6];
    for (uint8_t& b : id) b = static_cast<uint8_t>(QzJpeg::NextByte(cinfo));
    remaining -= 6;
    if (std::memcmp(id, kExifId, sizeof id) == 0) {
        QzXFile* file = s->src.file;
        // resume is how far the file has been read into the source buffer, tiff the offset of the
        // next byte the library will take from it. They differ by what is still waiting in the
        // buffer.
        int64_t resume = file->Seek(1, 0);
        int64_t tiff = s->src.NextOffset();
        bool taken = false;
        // An exception must not pass through the library's C frames. A failure just leaves the
        // picture without this block.
        try {
            if (file->Seek(0, tiff) == tiff)
                taken = s->doc->ReadExifBlock(tiff, static_cast<uint32_t>(remaining));
        } catch (...) {
            taken = false;
        }
        if (taken) {
            s->doc->m_metadataKind = kMetaExif;
            s->doc->SetKind(QzDoc::kKindExifJpeg);
        }
        // Without this the next refill of the source buffer would go on from wherever the block
        // reader stopped, and the library would get the wrong bytes.
        file->Seek(0, resume);
    }
    // Covers the block just read as well as APP1 segments with another identifier, such as XMP:
    // beyond the identifier, nothing has been taken from the library's input yet.
    if (remaining > 0) (*cinfo->src->skip_input_data)(cinfo, remaining);
    return TRUE;
}

int QzXJPEGImageDocFile::MarkerApp12(jpeg_decompress_struct* cinfo) {
    // Unlike MarkerApp1, this hook takes the payload through the library's own input, so the file
    // position needs no care. The buffer belongs to the session because an error while reading can
    // jump out of here; the session's destructor then frees it.
    auto* s = static_cast<DecodeSession*>(cinfo->client_data);
    int length = QzJpeg::NextByte(cinfo) << 8;
    length |= QzJpeg::NextByte(cinfo);
    size_t remaining = length > 2 ? static_cast<size_t>(length - 2) : 0;
    if (remaining == 0) return TRUE;
    // Taken before the bytes are read, while the next byte is still the first of the payload.
    int64_t offset = s->src.NextOffset();
    QzRelease(s->segment);
    s->segment = static_cast<uint8_t*>(QzAllocate(remaining));
    if (!s->segment) QzJpeg::Raise(reinterpret_cast<j_common_ptr>(cinfo), QzDoc::kNoMemory);
    // A segment cut short by the end of the file gives the bytes it has.
    remaining = QzJpeg::ReadBytes(cinfo, s->segment, remaining);
    try {
        s->doc->ReadPictureInfoSegment(s->segment, remaining, offset);
    } catch (...) {
        // A segment we cannot take is left out; the picture still reads.
    }
    QzRelease(s->segment);
    // Cleared so that the session does not free it a second time.
    s->segment = nullptr;
    return TRUE;
}

// ---- header ----

int QzXJPEGImageDocFile::ReadHeader(QzProgress* progress) {
    (void)progress;
    // With its own file the document opens it, forgets the old metadata and lets the marker hooks
    // gather them anew. On a borrowed file no hooks run and the metadata stay. Size and resolution
    // change only on success.
    bool ownOpen = !IsFileBorrowed();
    if (ownOpen) {
        if (!GetFile() || !GetFile()->Open(QzFile::kModeRead)) return SetError(QzDoc::kCannotOpen);
        // Back to plain JPEG first: the hooks set another kind when they find an Exif block or a
        // template segment, and a reread must not keep the last one.
        SetKind(QzDoc::kKindJpeg);
        m_metadataKind = kMetaNone;
        ClearExif();
        delete m_pictureInfo;
        m_pictureInfo = nullptr;
    }
    StreamHeader header;
    int detail = ReadHeaderDetail(ownOpen, &header);
    if (detail == QzDoc::kOk) {
        SetHeader(header.width, header.height, header.pixelMode, header.xDpi, header.yDpi);
        SetPaletteOwned(nullptr);
    }
    if (ownOpen) GetFile()->Close(0);
    return SetError(detail);
}

// setjmp is called here and the library in HeaderBody, because the frame that called setjmp must
// still be active when an error jumps back. s is set before setjmp and not changed after it, so it
// is still valid then and its destructor cleans up.
int QzXJPEGImageDocFile::ReadHeaderDetail(bool withMarkers, StreamHeader* header) {
    if (!GetFile()) return QzDoc::kCannotOpen;
    std::unique_ptr<DecodeSession> s(new (std::nothrow) DecodeSession);
    if (!s) return QzDoc::kNoMemory;
    if (setjmp(s->err.jump)) return s->err.detail;
    return HeaderBody(s.get(), withMarkers, header);
}

// Fills header only when the checks have passed. The hooks must be registered before
// jpeg_read_header, which runs them as it meets the markers.
int QzXJPEGImageDocFile::HeaderBody(DecodeSession* s, bool withMarkers, StreamHeader* header) {
    if (!s->Begin(this, GetFile())) return QzDoc::kNoMemory;
    if (withMarkers) {
        jpeg_set_marker_processor(&s->cinfo, JPEG_APP0 + 1, MarkerApp1);
        jpeg_set_marker_processor(&s->cinfo, JPEG_APP0 + 12, MarkerApp12);
    }
    jpeg_read_header(&s->cinfo, TRUE);
    jpeg_decompress_struct& c = s->cinfo;
    if (c.image_width < QzDoc::kMinSide || c.image_width > QzDoc::kMaxSide ||
        c.image_height < QzDoc::kMinSide || c.image_height > QzDoc::kMaxSide)
        return QzDoc::kBadData;
    int mode;
    // One component is grey and three are colour; four, as in CMYK pictures, are refused.
    if (c.num_components == 3)
        mode = QzDoc::kModeRgb;
    else if (c.num_components == 1)
        mode = QzDoc::kModeGray;
    else
        return QzDoc::kBadColourLayout;
    int xDpi = QzDoc::kDefaultDpi, yDpi = QzDoc::kDefaultDpi;
    // Without a JFIF header, as in a picture with just an Exif block, the default resolution
    // stands.
    if (c.saw_JFIF_marker) {
        xDpi = DensityToDpi(c.density_unit, c.X_density);
        yDpi = DensityToDpi(c.density_unit, c.Y_density);
    }
    header->width = static_cast<int>(c.image_width);
    header->height = static_cast<int>(c.image_height);
    header->pixelMode = mode;
    header->xDpi = xDpi;
    header->yDpi = yDpi;
    return QzDoc::kOk;
}

// ---- decoding ----

int QzXJPEGImageDocFile::ReadImage(QzXImage* target, QzProgress* progress) {
    // A borrowed file is open already and must stay open for its owner, so it is neither opened
    // nor closed here.
    bool ownOpen = !IsFileBorrowed();
    if (ownOpen && (!GetFile() || !GetFile()->Open(QzFile::kModeRead)))
        return SetError(QzDoc::kCannotOpen);
    int result = DecodeImage(target, progress);
    if (ownOpen) GetFile()->Close(0);
    return result;
}

// Exceptions from the layers below become result codes here, while library errors arrive as codes
// already. The file must be open and stand at the start of the stream.
int QzXJPEGImageDocFile::DecodeImage(QzXImage* target, QzProgress* progress) {
    int detail;
    try {
        detail = DecodeDetail(target, progress);
    } catch (EImageError e) {
        detail = static_cast<int>(e);
    } catch (...) {
        detail = QzDoc::kBadData;
    }
    return SetError(detail);
}

// scaleDenom divides the size inside the library, and stream tells whether the document's header
// may be set from what is read. As in ReadHeaderDetail, the session exists before setjmp so that a
// jump back finds it.
int QzXJPEGImageDocFile::DecodeDetail(QzXImage* target, QzProgress* progress, int scaleDenom,
                                      Stream stream) {
    if (!target) return QzDoc::kCannotStore;
    if (!GetFile()) return QzDoc::kCannotOpen;
    std::unique_ptr<QzProgress> level = QzProgressOrNull(progress).MakeChild();
    level->SetRange(0, 100);
    std::unique_ptr<DecodeSession> s(new (std::nothrow) DecodeSession);
    if (!s) return QzDoc::kNoMemory;
    if (setjmp(s->err.jump)) return s->err.detail;
    return DecodeBody(s.get(), target, level.get(), scaleDenom, stream);
}

// Decodes from the file's current position into a target made in the right size. Size and channels
// are compared before the first row, so a target that does not fit keeps its pixels. Early returns
// need no clean-up, as the session ends both the decompression and the lock.
int QzXJPEGImageDocFile::DecodeBody(DecodeSession* s, QzXImage* target, QzProgress* level,
                                    int scaleDenom, Stream stream) {
    if (!s->Begin(this, GetFile())) return QzDoc::kNoMemory;
    jpeg_read_header(&s->cinfo, TRUE);
    jpeg_decompress_struct& c = s->cinfo;
    if (c.image_width < QzDoc::kMinSide || c.image_width > QzDoc::kMaxSide ||
        c.image_height < QzDoc::kMinSide || c.image_height > QzDoc::kMaxSide)
        return QzDoc::kBadData;
    if (c.num_components != 1 && c.num_components != 3) return QzDoc::kBadColourLayout;
    // A thumbnail stream must not put its own small size in place of the picture's.
    if (stream == Stream::kPicture && !IsHeaderRead()) {
        int xDpi = QzDoc::kDefaultDpi, yDpi = QzDoc::kDefaultDpi;
        if (c.saw_JFIF_marker) {
            xDpi = DensityToDpi(c.density_unit, c.X_density);
            yDpi = DensityToDpi(c.density_unit, c.Y_density);
        }
        SetHeader(static_cast<int>(c.image_width), static_cast<int>(c.image_height),
                  c.num_components == 3 ? QzDoc::kModeRgb : QzDoc::kModeGray, xDpi, yDpi);
        SetHeaderRead(true);
    }
    // The library decodes at 1/2, 1/4 or 1/8 of the size straight from the
    // coefficients.
    c.scale_num = 1;
    c.scale_denom = static_cast<unsigned>(scaleDenom);
    // Works out the output size without decoding yet, rounding up: 1001 pixels at 1/8 give 126.
    // The target must have been made with the same rounding.
    jpeg_calc_output_dimensions(&c);
    if (static_cast<int>(c.output_width) != target->GetWidth() ||
        static_cast<int>(c.output_height) != target->GetHeight())
        return QzDoc::kCannotStore;
    const int channels = c.num_components == 3 ? kQzChanThree : kQzChanOne;
    if ((target->GetChannelMask() & kQzChanColorBits) != channels) return QzDoc::kCannotStore;
    c.out_color_space = c.num_components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_start_decompress(&c);
    const int width = static_cast<int>(c.output_width);
    const int height = static_cast<int>(c.output_height);
    const size_t rowBytes = static_cast<size_t>(width) * c.output_components;
    // A plain memory picture that stores rows as the library writes them is
    // decoded into where it stands; every other target takes each band
    // through its own write.
    uint8_t* inPlace = nullptr;
    // The exact type is tested because a derived picture may do more in PutPixels than store
    // bytes. The row lengths have to be equal, as the loop steps through the picture by rowBytes.
    if (typeid(*target) == typeid(QzXMemoryImage) && target->GetPixelType() != kQzPixBilevel) {
        auto* memory = static_cast<QzXMemoryImage*>(target);
        if (memory->GetRowBytes() == rowBytes) {
            inPlace = memory->LockRows();
            // From here the destructor unlocks the rows, also when a library error jumps out of
            // the loop.
            if (inPlace) s->lockedTarget = memory;
        }
    }
    if (!inPlace) {
        s->rows = static_cast<uint8_t*>(QzAllocate(rowBytes * kBandRows));
        if (!s->rows) return QzDoc::kNoMemory;
    }
    JSAMPROW pointers[kBandRows];
    const bool templateCoded = GetKind() == QzDoc::kKindJfifTemplate;
    int done = 0;
    while (done < height) {
        // A height of 20 goes in bands of 8, 8 and 4.
        int band = std::min(kBandRows, height - done);
        uint8_t* first = inPlace ? inPlace + rowBytes * static_cast<size_t>(done) : s->rows;
        for (int i = 0; i < band; ++i) pointers[i] = first + rowBytes * static_cast<size_t>(i);
        int got = 0;
        // The library may give fewer rows than asked for, so the band is filled in steps, each
        // starting at the first missing row.
        while (got < band)
            got += static_cast<int>(
                jpeg_read_scanlines(&c, pointers + got, static_cast<JDIMENSION>(band - got)));
        if (templateCoded)
            for (size_t i = 0; i < rowBytes * band; ++i) first[i] = TemplateDecode(first[i]);
        QzRect rect(0, static_cast<int16_t>(done), static_cast<int16_t>(width),
                    static_cast<int16_t>(done + band));
        if (!inPlace && target->PutPixels(s->rows, rowBytes, rect, channels, 1, 0) != kQzOk)
            return QzDoc::kCannotStore;
        done += band;
        level->SetPos(static_cast<int>(static_cast<int64_t>(done) * 100 / height));
        // Leaves without jpeg_finish_decompress, which wants the last row read first; destroying
        // the library object also ends an unfinished decompression.
        if (level->IsCancelled()) return QzDoc::kCancelled;
    }
    jpeg_finish_decompress(&c);
    return QzDoc::kOk;
}

int QzXJPEGImageDocFile::LoadReducedImage(QzProgress* progress, int box) {
    // Open has to succeed first, because the reduction is chosen from the picture's size. The file
    // is then opened again for the pixels, unless it is borrowed.
    int result = Open(progress);
    if (result != QzDoc::kOk) return result;
    bool ownOpen = !IsFileBorrowed();
    if (ownOpen && (!GetFile() || !GetFile()->Open(QzFile::kModeRead)))
        return SetError(QzDoc::kCannotOpen);
    int detail;
    try {
        detail = LoadReducedDetail(progress, box);
    } catch (EImageError e) {
        detail = static_cast<int>(e);
    } catch (...) {
        detail = QzDoc::kBadData;
    }
    if (ownOpen) GetFile()->Close(0);
    return SetError(detail);
}

int QzXJPEGImageDocFile::LoadReducedDetail(QzProgress* progress, int box) {
    const int width = GetWidth(), height = GetHeight();
    const int type = GetPixelMode() == QzDoc::kModeRgb ? kQzPixRGB : kQzPixGray;
    std::unique_ptr<QzXThumbnailImage> reduced(new QzXThumbnailImage);
    if (!reduced || reduced->Setup(type, width, height, 0, box, box) != kQzOk)
        return QzDoc::kNoMemory;
    const int reducedWidth = reduced->GetReducedWidth(),
              reducedHeight = reduced->GetReducedHeight();
    // The library decodes at 1/2, 1/4 or 1/8 of the size directly from the
    // coefficients; take the smallest scale that still covers the reduced
    // picture, so that averaging still has whole pixels to work on.
    int scaleDenom = 1, scaledWidth = width, scaledHeight = height;
    // Tried from the strongest reduction down. For 1000 x 750 to 160 x 120, 1/8 gives 125 columns,
    // too few; 1/4 gives 250 columns and 187 whole rows, both enough, so the picture is decoded at
    // 250 x 188. If none fits, the full size is decoded.
    for (int denom : {8, 4, 2}) {
        // Rounded up as the library does, because DecodeBody refuses a target of another size.
        int w = (width + denom - 1) / denom, h = (height + denom - 1) / denom;
        // The last scaled pixel of a side that is not a multiple of the scale
        // holds padding and counts as much as a whole one in the average: allow
        // that only where it is one of many.
        auto fits = [denom](int side, int reduced) {
            // 750 rows at 1/4 leave a remainder of 2, but 187 whole rows are well over 16, so the
            // padded last row is accepted.
            return side / denom >= reduced && (side % denom == 0 || side / denom >= kMinScaledSide);
        };
        if (fits(width, reducedWidth) && fits(height, reducedHeight)) {
            scaleDenom = denom;
            scaledWidth = w;
            scaledHeight = h;
            break;
        }
    }
    // Set up again for the size the library will deliver, with the same box.
    if (scaleDenom > 1 && reduced->Setup(type, scaledWidth, scaledHeight, 0, box, box) != kQzOk)
        return QzDoc::kNoMemory;
    int detail = DecodeDetail(reduced.get(), progress, scaleDenom);
    if (detail != QzDoc::kOk) return detail;
    return AdoptReducedImage(reduced.get());
}

// ---- embedded thumbnail ----

int64_t QzXJPEGImageDocFile::FindJfxxThumbnail() {
    // Looks for an APP0 segment named JFXX that holds a JPEG stream and gives the position of that
    // stream, or -1. Behind a start marker and an 18-byte JFIF header the segment is at 20; its
    // marker, length, name and coding byte take 10 bytes, so the result is 30.
    QzXFile* file = GetFile();
    uint8_t b[kJfxxScanBytes];
    if (file->Seek(0, 0) != 0) return -1;
    int64_t got = file->Read(b, sizeof b);
    if (got <= 0) return -1;
    const size_t n = static_cast<size_t>(got);
    size_t p = 0;
    while (p + 1 < n) {
        if (b[p] == 0xFF && b[p + 1] == 0xE0) {
            // p + 10 <= n keeps the compare and the coding byte inside the bytes read.
            if (p + 10 <= n && std::memcmp(b + p + 4, kJfxxId, sizeof kJfxxId) == 0 &&
                b[p + 9] == kJfxxCodedWithJpeg)
                return static_cast<int64_t>(p + 10);
            if (p + 4 > n) break;
            size_t length = static_cast<size_t>(b[p + 2]) << 8 | b[p + 3];
            // Jumps over another APP0 segment, the 2 being its marker: length 16 moves p from 2 to
            // 20. A length below 2 counts as 2, so p still moves on.
            p += 2 + std::max<size_t>(length, 2);
        } else {
            ++p;
        }
    }
    return -1;
}

int QzXJPEGImageDocFile::ReadThumbnail() {
    // Set before anything can fail, so the flag tells of a try and not of a success.
    m_thumbnailTried = true;
    SetImage(nullptr);
    bool ownOpen = !IsFileBorrowed();
    if (!GetFile() || (ownOpen && !GetFile()->Open(QzFile::kModeRead)))
        return SetError(QzDoc::kCannotOpen);
    std::unique_ptr<QzXMemoryImage> image;
    int detail;
    try {
        // The Exif position is known from reading the header or from the last save; 0 means there
        // is none, and the start of the file is searched instead.
        int64_t position = GetExifThumbnailPosition();
        if (position <= 0) position = FindJfxxThumbnail();
        detail = position < 0 ? QzDoc::kNoThumbnail : DecodeThumbnailAt(position, &image);
    } catch (EImageError e) {
        detail = static_cast<int>(e);
    } catch (...) {
        detail = QzDoc::kBadData;
    }
    if (ownOpen) GetFile()->Close(0);
    if (detail == QzDoc::kOk) SetImage(image.release());
    return SetError(detail);
}

int QzXJPEGImageDocFile::DecodeThumbnailAt(int64_t position,
                                           std::unique_ptr<QzXMemoryImage>* image) {
    // The embedded stream is read twice: once for its size and colour, to create the picture, then
    // again from the same position for the pixels. The header pass has no marker hooks, so
    // segments inside the thumbnail do not touch the document's metadata.
    if (GetFile()->Seek(0, position) != position) return QzDoc::kBadData;
    StreamHeader header;
    int detail = ReadHeaderDetail(false, &header);
    if (detail != QzDoc::kOk) return detail;
    if (header.pixelMode != QzDoc::kModeGray && header.pixelMode != QzDoc::kModeRgb)
        return QzDoc::kFailed;
    // No camera writes one this big: not a thumbnail.
    if (header.width > kMaxEmbeddedThumbnailSide || header.height > kMaxEmbeddedThumbnailSide)
        return QzDoc::kBadData;
    image->reset(new QzXMemoryImage);  // null when out of memory
    if (!*image) return QzDoc::kNoMemory;
    const int created =
        (*image)->Create(header.pixelMode == QzDoc::kModeRgb ? kQzPixRGB : kQzPixGray, header.width,
                         header.height, nullptr);
    if (created == kQzOutOfMemory) return QzDoc::kNoMemory;
    if (created != kQzOk) return QzDoc::kThumbnailImage;
    if (GetFile()->Seek(0, position) != position) return QzDoc::kBadData;
    detail = DecodeDetail(image->get(), nullptr, 1, Stream::kThumbnail);
    if (detail != QzDoc::kOk) image->reset();
    return detail;
}

// ---- encoding ----

int QzXJPEGImageDocFile::WriteImage(QzXImage* source, QzProgress* progress) {
    // Sets the template properties where needed, then opens, encodes and closes. A failed or
    // cancelled encode ends with Close(1), a finished one with Close(0), whose own result counts
    // too.
    if (!source) return SetError(QzDoc::kCannotFetch);
    if (GetKind() == QzDoc::kKindJfifTemplate || m_metadataKind == kMetaTemplate) {
        // The camera only takes templates of its own screen size.
        if (source->GetWidth() != kTemplateWidth || source->GetHeight() != kTemplateHeight)
            return SetError(QzDoc::kTemplateSize);
        static const char kTemplateTag[] = "TMPL";
        static const char kTemplateKey[] = "TMP";
        const uint16_t one = 1;
        // The sizes include the closing NUL: 5 bytes for the tag and 4 for the key. They are set
        // before encoding because WritePictureInfoSegment builds its payload from the properties.
        SetProperty(QzProp::kMakerTemplateTag, QzProp::kAscii, sizeof kTemplateTag, kTemplateTag);
        SetProperty(QzProp::kInfoTemplateKey, QzProp::kAscii, sizeof kTemplateKey, kTemplateKey);
        SetProperty(QzProp::kMakerQuality, QzProp::kShort, 1, &one);
        // A document that is a template by kind alone gets the metadata kind as well, so that
        // MetadataToWrite has the segment written.
        m_metadataKind = kMetaTemplate;
    }
    if (!GetFile() || !GetFile()->Open(QzFile::kModeJpegWrite)) return SetError(QzDoc::kCannotOpen);
    int result = EncodeImage(source, progress);
    if (result != QzDoc::kOk) {
        GetFile()->Close(1);
        return result;
    }
    // The old file is replaced only now; a failure here leaves it as it was.
    if (GetFile()->Close(0) != 0) return SetError(QzDoc::kWriteFailed);
    return result;
}

int QzXJPEGImageDocFile::EncodeImage(QzXImage* source, QzProgress* progress) {
    // Encodes at the file's current position without opening or closing it, which is why the
    // thumbnail coders call it directly on a borrowed file.
    int detail;
    try {
        detail = EncodeDetail(source, progress);
    } catch (EImageError e) {
        detail = static_cast<int>(e);
    } catch (...) {
        detail = QzDoc::kBadData;
    }
    return SetError(detail);
}

int QzXJPEGImageDocFile::EncodeDetail(QzXImage* source, QzProgress* progress) {
    if (!source) return QzDoc::kCannotFetch;
    if (!GetFile()) return QzDoc::kCannotOpen;
    std::unique_ptr<QzProgress> level = QzProgressOrNull(progress).MakeChild();
    level->SetRange(0, 100);
    const int width = source->GetWidth(), height = source->GetHeight();
    if (width < 1 || height < 1) return QzDoc::kBadData;
    if (source->GetPixelType() != kQzPixGray && source->GetPixelType() != kQzPixRGB)
        return QzDoc::kBadColourLayout;
    // Done before the segments are written: WritePictureInfoSegment takes the size and pixel mode
    // from these fields.
    SetHeader(width, height, source->GetPixelType(), source->GetResolution(),
              source->GetResolution());

    std::unique_ptr<EncodeSession> s(new (std::nothrow) EncodeSession);
    if (!s) return QzDoc::kNoMemory;
    // 0 means no picture-information segment so far; positions left from an earlier save must not
    // reach PatchPictureLength.
    m_picLenOffset = 0;
    m_afterPictureInfo = 0;
    if (setjmp(s->err.jump)) return s->err.detail;
    return EncodeBody(s.get(), source, level.get());
}

int QzXJPEGImageDocFile::EncodeBody(EncodeSession* s, QzXImage* source, QzProgress* level) {
    // The order is fixed: settings, then jpeg_start_compress, which writes the start marker and
    // the JFIF header, then metadata and tables, then the rows. The library takes extra markers
    // only between the start and the first row, and the length digits can be filled in only when
    // the last byte is out.
    const int width = source->GetWidth(), height = source->GetHeight();
    const int components = source->GetPixelType() == kQzPixRGB ? 3 : 1;
    const int dpi = source->GetResolution();
    if (!s->Begin(GetFile())) return QzDoc::kNoMemory;
    jpeg_compress_struct& c = s->cinfo;
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // Needs in_color_space, set just above. Called later, it would undo the sampling, density and
    // tables chosen below.
    jpeg_set_defaults(&c);
    // Colour is sampled 2 x 1, as the cameras do; set after the defaults,
    // which would put it back.
    c.comp_info[0].v_samp_factor = 1;
    c.density_unit = 1;
    c.X_density = c.Y_density = static_cast<UINT16>(std::clamp(dpi, 1, 65535));

    const int metadata = MetadataToWrite();
    // Exif takes the place of the JFIF header.
    if (metadata == kMetaExif) m_writeJfif = false;

    // TRUE limits the scaled values to 255, which baseline JPEG needs. They stay in use for table
    // slots that are not replaced below.
    jpeg_set_quality(&c, m_quality, TRUE);
    // Tables kept from a colour picture do not suit a grey one, nor the other way round; then the
    // quality tables remain.
    if (m_quantTables && m_quantTables->components == components) {
        // Values above 255 make an extended (12-bit table) frame, which every
        // reader takes: the tables are kept as they were.
        for (int t = 0; t < QzJpegQuantTables::kMaxTables; ++t) {
            if (!m_quantTables->defined[t]) continue;
            unsigned int table[64];
            for (int i = 0; i < 64; ++i) table[i] = m_quantTables->values[t][i];
            // Scale 100 and FALSE take the values as they are. The library expects them in
            // natural, not zigzag, order.
            jpeg_add_quant_table(&c, t, table, 100, FALSE);
        }
        for (int ci = 0; ci < components; ++ci)
            c.comp_info[ci].quant_tbl_no = m_quantTables->componentTable[ci];
    }
    c.write_JFIF_header = m_writeJfif ? TRUE : FALSE;
    // TRUE marks the tables as unsent, so the library writes them itself before the first row,
    // apart from those WriteEarlyTables sends and marks.
    jpeg_start_compress(&c, TRUE);

    const bool wrotePictureInfo = WriteMetadataSegments(metadata, source, &c);
    if (m_tablesEarly) WriteEarlyTables(&c);

    const int channels = components == 3 ? kQzChanThree : kQzChanOne;
    const size_t rowBytes = static_cast<size_t>(width) * components;
    const bool templateCoded = GetKind() == QzDoc::kKindJfifTemplate || m_templateCoding;
    // A plain RGB or grey memory picture already holds its rows as the
    // library takes them: they are encoded from where they stand. Every other
    // source (and template coding, which changes the bytes) is read band by
    // band.
    const uint8_t* inPlace = nullptr;
    size_t inPlaceRowBytes = 0;
    if (!templateCoded && typeid(*source) == typeid(QzXMemoryImage) &&
        source->GetPixelType() == (components == 3 ? kQzPixRGB : kQzPixGray)) {
        auto* memory = static_cast<QzXMemoryImage*>(source);
        inPlaceRowBytes = memory->GetRowBytes();
        // Longer, padded rows are fine here, unlike in DecodeBody, because the row pointers are
        // worked out with the picture's own row length.
        if (inPlaceRowBytes >= rowBytes) inPlace = memory->LockRows();
        if (inPlace) s->lockedSource = memory;
    }
    if (!inPlace) {
        s->rows = static_cast<uint8_t*>(QzAllocate(rowBytes * kBandRows));
        if (!s->rows) return QzDoc::kNoMemory;
    }
    JSAMPROW pointers[kBandRows];
    int done = 0;
    while (done < height) {
        int band = std::min(kBandRows, height - done);
        if (inPlace) {
            // The library's row type is not const, but encoding just reads the rows.
            for (int i = 0; i < band; ++i)
                pointers[i] =
                    const_cast<uint8_t*>(inPlace) + inPlaceRowBytes * static_cast<size_t>(done + i);
        } else {
            for (int i = 0; i < band; ++i) pointers[i] = s->rows + rowBytes * i;
        }
        QzRect rect(0, static_cast<int16_t>(done), static_cast<int16_t>(width),
                    static_cast<int16_t>(done + band));
        if (!inPlace && source->GetPixels(s->rows, rowBytes, rect, channels, 1) != kQzOk)
            return QzDoc::kCannotFetch;
        // Works on the copied band: template coding rules out inPlace above, so the caller's
        // picture is not changed.
        if (templateCoded)
            for (size_t i = 0; i < rowBytes * band; ++i) s->rows[i] = TemplateEncode(s->rows[i]);
        int written = 0;
        while (written < band)
            written += static_cast<int>(jpeg_write_scanlines(
                &c, pointers + written, static_cast<JDIMENSION>(band - written)));
        done += band;
        level->SetPos(static_cast<int>(static_cast<int64_t>(done) * 100 / height));
        if (level->IsCancelled()) return QzDoc::kCancelled;
    }
    // Writes the last coded bytes and the end marker, so the end of the file can be measured after
    // it.
    jpeg_finish_compress(&c);
    return wrotePictureInfo ? PatchPictureLength() : QzDoc::kOk;
}

int QzXJPEGImageDocFile::MetadataToWrite() const {
    // Starts from the metadata kind, falls back on the origin of the properties, and lets the
    // document's kind have the last word. Exif properties in a document of plain JPEG kind give
    // kMetaExif in the second step and kMetaNone in the last, so no block is written. A template
    // kind passes the last two tests unchanged.
    int metadata = m_metadataKind;
    if (metadata == kMetaNone && GetPropertySet()) {
        uint32_t origin = GetPropertySet()->GetOriginTag();
        // The cast below relies on these two origins having the same numbers as their metadata
        // kinds.
        if (origin == QzProp::kOriginPictureInfo || origin == QzProp::kOriginExifJpeg)
            metadata = static_cast<int>(origin);
    }
    if (GetKind() == QzDoc::kKindExifJpeg && metadata != kMetaExif) metadata = kMetaNone;
    if (GetKind() == QzDoc::kKindJpeg && metadata != kMetaPictureInfo && metadata != kMetaTemplate)
        metadata = kMetaNone;
    return metadata;
}

// cinfo is null when no library object is writing, as for a picture coded already; the markers
// then go straight into the file. The result tells whether PatchPictureLength is due.
bool QzXJPEGImageDocFile::WriteMetadataSegments(int metadata, QzXImage* source,
                                                jpeg_compress_struct* cinfo) {
    bool wrotePictureInfo = false;
    if (metadata == kMetaPictureInfo || metadata == kMetaTemplate) {
        // The thumbnail goes first and pads its segment up to 4048, unless it is longer, so the
        // picture information starts there. Its result is not used: a save goes on without the
        // thumbnail.
        if (GetImage()) WriteJfxxThumbnail(cinfo);
        wrotePictureInfo = WritePictureInfoSegment(cinfo) != 0;
    } else if (metadata == kMetaExif) {
        WriteExifSegment(source, cinfo);
        // A picture that also came with the camera's segment keeps it, after
        // the Exif block.
        if (m_pictureInfo) wrotePictureInfo = WritePictureInfoSegment(cinfo) != 0;
        // EncodeBody tests this flag after the call, so with Exif the tables come right behind the
        // metadata.
        m_tablesEarly = true;
    }
    return wrotePictureInfo;
}

// Leaves the file right behind an empty segment head of four bytes, 0xFF, marker, 0, 2, whichever
// way it was written, so callers can count back 2 bytes to the length field.
void QzXJPEGImageDocFile::BeginSegment(jpeg_compress_struct* cinfo, int marker) {
    if (cinfo) {
        jpeg_write_marker(cinfo, marker, nullptr, 0);
        // The library buffers its output; without the flush, the direct writes that follow would
        // land ahead of the marker.
        QzJpeg::FlushDestination(cinfo);
        return;
    }
    const uint8_t head[4] = {0xFF, static_cast<uint8_t>(marker), 0, 2};
    if (GetFile()->Write(head, sizeof head) != int64_t(sizeof head)) Fail(QzDoc::kWriteFailed);
}

int QzXJPEGImageDocFile::PatchPictureLength() {
    // Fills in the number of bytes from the end of the picture-information segment to the end of
    // the file, right-aligned in six characters: 48210 becomes a space and five digits. The digits
    // have a reserved place, so no other byte moves.
    if (m_picLenOffset <= 0) return QzDoc::kOk;
    QzXFile* file = GetFile();
    int64_t end = file->Seek(1, 0);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%6d", static_cast<int>(end - m_afterPictureInfo));
    // The last seek puts the position back to the end, where writing left it.
    if (end < 0 || file->Seek(0, m_picLenOffset) != m_picLenOffset || file->Write(digits, 6) != 6 ||
        file->Seek(0, end) != end)
        return QzDoc::kWriteFailed;
    return QzDoc::kOk;
}

// ---- a picture coded already ----

int QzXJPEGImageDocFile::WriteCodedImage(QzXImage* picture, const std::vector<uint8_t>& coded,
                                         QzProgress* progress) {
    // Saves pixels that are coded already, with new metadata in front. picture must be the same
    // picture as coded, since the size, colour and resolution in the metadata come from it.
    // Templates are refused because their pixel values are stored in another form.
    if (!picture) return SetError(QzDoc::kCannotFetch);
    if (GetKind() == QzDoc::kKindJfifTemplate || m_metadataKind == kMetaTemplate ||
        m_templateCoding)
        return SetError(QzDoc::kFailed);
    if (coded.empty()) return SetError(QzDoc::kBadData);
    if (!GetFile() || !GetFile()->Open(QzFile::kModeJpegWrite)) return SetError(QzDoc::kCannotOpen);
    int detail;
    try {
        detail = WriteCodedDetail(picture, coded, progress);
    } catch (EImageError e) {
        detail = static_cast<int>(e);
    } catch (...) {
        detail = QzDoc::kBadData;
    }
    if (detail != QzDoc::kOk) {
        GetFile()->Close(1);
        return SetError(detail);
    }
    // The old file is replaced only now; a failure here leaves it as it was.
    if (GetFile()->Close(0) != 0) return SetError(QzDoc::kWriteFailed);
    return SetError(QzDoc::kOk);
}

int QzXJPEGImageDocFile::WriteCodedDetail(QzXImage* picture, const std::vector<uint8_t>& coded,
                                          QzProgress* progress) {
    std::unique_ptr<QzProgress> level = QzProgressOrNull(progress).MakeChild();
    level->SetRange(0, 100);
    const int width = picture->GetWidth(), height = picture->GetHeight();
    if (width < 1 || height < 1) return QzDoc::kBadData;
    if (picture->GetPixelType() != kQzPixGray && picture->GetPixelType() != kQzPixRGB)
        return QzDoc::kBadColourLayout;
    // The metadata describe the picture as written.
    SetHeader(width, height, picture->GetPixelType(), picture->GetResolution(),
              picture->GetResolution());
    m_picLenOffset = 0;
    m_afterPictureInfo = 0;
    QzXFile* file = GetFile();
    // This is the file's start marker, so coded must begin behind its own.
    if (file->Write(kMarkerStart, sizeof kMarkerStart) != int64_t(sizeof kMarkerStart))
        return QzDoc::kWriteFailed;
    const int metadata = MetadataToWrite();
    if (metadata == kMetaExif) m_writeJfif = false;
    if (m_writeJfif) {
        // The header the library writes when it encodes: version 1.01, dots
        // per inch, no thumbnail of its own.
        const auto dpi = static_cast<uint16_t>(std::clamp(picture->GetResolution(), 1, 65535));
        // Length 16 leaves out the two marker bytes, which makes 18 in the file. The resolution
        // goes in high byte first, the same in both directions: 300 is 1, 44.
        const uint8_t jfif[18] = {0xFF,
                                  0xE0,
                                  0,
                                  16,
                                  'J',
                                  'F',
                                  'I',
                                  'F',
                                  0,
                                  kJfifMajor,
                                  kJfifMinor,
                                  kJfifDotsPerInch,
                                  uint8_t(dpi >> 8),
                                  uint8_t(dpi),
                                  uint8_t(dpi >> 8),
                                  uint8_t(dpi),
                                  0,
                                  0};
        if (file->Write(jfif, sizeof jfif) != int64_t(sizeof jfif)) return QzDoc::kWriteFailed;
    }
    const bool wrotePictureInfo = WriteMetadataSegments(metadata, picture, nullptr);
    for (size_t at = 0; at < coded.size();) {
        // 150000 bytes go in pieces of 65536, 65536 and 18928, with a look at cancelling after
        // each.
        const size_t n = std::min(kCodedChunk, coded.size() - at);
        if (file->Write(coded.data() + at, n) != static_cast<int64_t>(n))
            return QzDoc::kWriteFailed;
        at += n;
        level->SetPos(static_cast<int>(static_cast<uint64_t>(at) * 100 / coded.size()));
        if (level->IsCancelled()) return QzDoc::kCancelled;
    }
    return wrotePictureInfo ? PatchPictureLength() : QzDoc::kOk;
}

// Writes tables ahead of the frame header and marks them sent, so the library leaves them out
// later. Must run between jpeg_start_compress, which clears the marks, and the first row.
void QzXJPEGImageDocFile::WriteEarlyTables(jpeg_compress_struct* cinfo) {
    jpeg_compress_struct& c = *cinfo;
    // DQT: each table as (precision << 4 | number) and 64 values in zigzag order.
    auto appendTable = [](uint8_t* out, size_t* n, JQUANT_TBL* table, int number) {
        // One value above 255 makes the whole table 16-bit: 1 + 128 = 129 bytes in place of 65.
        // The precision goes in the high half of the first byte, so a wide table 1 starts with
        // 0x11.
        bool wide = false;
        for (int i = 0; i < 64; ++i) wide = wide || table->quantval[i] > 255;
        out[(*n)++] = static_cast<uint8_t>((wide ? 1 : 0) << 4 | number);
        for (int i = 0; i < 64; ++i) {
            unsigned v = table->quantval[QzJpeg::kZigzagToNatural[i]];
            if (wide) out[(*n)++] = static_cast<uint8_t>(v >> 8);
            out[(*n)++] = static_cast<uint8_t>(v & 0xFF);
        }
    };
    // A grey picture's quantisation table is not written here; it stays unsent and the library
    // puts it out itself.
    if (c.num_components == 3) {
        uint8_t data[3 * 129];
        size_t n = 0;
        for (int ci = 0; ci < 3; ++ci) {
            int number = c.comp_info[ci].quant_tbl_no;
            JQUANT_TBL* table = c.quant_tbl_ptrs[number];
            if (!table) continue;
            // In separate segments a table goes out once: Cb and Cr share one by default, so the
            // third component is skipped. The joined segment has an entry per component, shared or
            // not, which makes 3 x 65 = 195 bytes with narrow tables; data has room for three wide
            // ones.
            if (m_oneDqtPerTable) {
                if (table->sent_table) continue;
                n = 0;
                appendTable(data, &n, table, number);
                jpeg_write_marker(&c, kMarkerDqt, data, static_cast<unsigned>(n));
            } else {
                appendTable(data, &n, table, number);
            }
            table->sent_table = TRUE;
        }
        if (!m_oneDqtPerTable && n)
            jpeg_write_marker(&c, kMarkerDqt, data, static_cast<unsigned>(n));
    }
    // DHT for sequential Huffman coding: DC then AC table of each component.
    if (!c.arith_code && !c.progressive_mode) {
        // Room for two DC and two AC tables of the greatest size, 1092 bytes. The standard colour
        // tables take 2 x (17 + 12) + 2 x (17 + 162) = 416.
        uint8_t data[4 * (1 + 16 + 256)];
        size_t n = 0;
        for (int ci = 0; ci < c.num_components; ++ci) {
            for (int cls = 0; cls < 2; ++cls) {
                int number = cls == 0 ? c.comp_info[ci].dc_tbl_no : c.comp_info[ci].ac_tbl_no;
                JHUFF_TBL* table =
                    cls == 0 ? c.dc_huff_tbl_ptrs[number] : c.ac_huff_tbl_ptrs[number];
                // By default the third component shares its tables with the second and finds them
                // sent.
                if (!table || table->sent_table) continue;
                int count = 0;
                for (int i = 1; i <= 16; ++i) count += table->bits[i];
                // Tested before the first byte of the table is stored, so one that does not fit
                // stays unsent and is left whole to the library.
                if (count > 256 || n + 17 + count > sizeof data) continue;
                // Class in the high half, number in the low: AC table 1 gives 0x11.
                data[n++] = static_cast<uint8_t>(cls << 4 | number);
                for (int i = 1; i <= 16; ++i) data[n++] = table->bits[i];
                for (int i = 0; i < count; ++i) data[n++] = table->huffval[i];
                table->sent_table = TRUE;
            }
        }
        if (n) jpeg_write_marker(&c, kMarkerDht, data, static_cast<unsigned>(n));
    }
}

// Writes at the file's current position, high byte first as JPEG lengths are: 1008 goes out as 3,
// 240.
void QzXJPEGImageDocFile::WriteBigEndianWord(uint16_t value) {
    uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
    for (uint8_t b : bytes)
        if (GetFile()->Write(&b, 1) != 1) Fail(QzDoc::kWriteFailed);
}

// Writes the document's thumbnail image as a JFXX segment and fills in the length afterwards. A
// failure once the head is out costs just the thumbnail: the file goes back to the marker's
// position and the method gives 0.
int QzXJPEGImageDocFile::WriteJfxxThumbnail(jpeg_compress_struct* cinfo) {
    // The marker and an empty length go out first; the rest is written
    // straight to the file behind them.
    BeginSegment(cinfo, JPEG_APP0);
    QzXFile* file = GetFile();
    // Behind a JFIF header the marker is at 20, the length at 22 and the file at 24. Six
    // identifier bytes later the thumbnail starts at 30, the position FindJfxxThumbnail works out.
    const int64_t lengthAt = file->Seek(1, 0) - 2;
    const int64_t markerAt = lengthAt - 2;
    bool ok = lengthAt > 0;
    if (ok) {
        uint8_t id[6] = {'J', 'F', 'X', 'X', 0, kJfxxCodedWithJpeg};
        ok = file->Write(id, sizeof id) == static_cast<int64_t>(sizeof id);
    }
    if (ok) {
        std::unique_ptr<QzXJPEGImageDocFile> coder(new (std::nothrow) QzXJPEGImageDocFile);
        ok = coder != nullptr;
        if (ok) {
            coder->SetKind(QzDoc::kKindJpeg);
            // Two documents now write to one file. That works because BeginSegment has emptied the
            // outer library's buffer and the outer document writes nothing until the coder is
            // done.
            coder->BorrowFile(file);
            coder->SetQuality(kThumbnailQuality);
            coder->SetWriteJfifHeader(0);
            // DecodeBody goes by the document's kind, so a template's thumbnail has to store its
            // values in template form too.
            if (GetKind() == QzDoc::kKindJfifTemplate) {
                coder->SetWriteTablesEarly(1);
                coder->SetOneDqtPerTable(1);
                coder->SetTemplateCoding(1);
            }
            ok = coder->EncodeImage(GetImage(), nullptr) == QzDoc::kOk;
            // Given back first, so that destroying the coder leaves the shared file alone.
            coder->ReturnBorrowedFile();
        }
    }
    int64_t end = ok ? file->Seek(1, 0) : -1;
    if (ok && end >= 0 && end < kJfxxPadTo) {
        static const uint8_t zeros[256] = {};
        while (ok && end < kJfxxPadTo) {
            // With end at 3000, four pieces of 256 zeros and one of 24 reach 4048. The padding
            // counts in the segment's length, so readers pass over it.
            size_t n = static_cast<size_t>(std::min<int64_t>(sizeof zeros, kJfxxPadTo - end));
            ok = file->Write(zeros, n) == static_cast<int64_t>(n);
            end += static_cast<int64_t>(n);
        }
    }
    ok = ok && end - lengthAt <= kMaxSegmentLength;
    if (ok) {
        // Caught here rather than in EncodeImage, where the same failure would end the whole save.
        try {
            if (file->Seek(0, lengthAt) != lengthAt) Fail(QzDoc::kWriteFailed);
            WriteBigEndianWord(static_cast<uint16_t>(end - lengthAt));
            if (file->Seek(0, end) != end) Fail(QzDoc::kWriteFailed);
        } catch (EImageError) {
            ok = false;
        }
    }
    if (!ok) {
        // Drop the segment: what follows is written over it.
        file->Seek(0, markerAt);
        return 0;
    }
    return 1;
}

// ---- comment rewritten in place ----

int QzXJPEGImageDocFile::SetProperty(uint32_t id, int type, uint32_t count, const void* data) {
    // A comment read from a file has a known place there and is changed in the file at once. Other
    // properties, and comments without such a place, go to the base class alone.
    QzXImageFileProperty* old = id == QzProp::kUserComment ? GetProperty(id) : nullptr;
    uint64_t offset = 0;
    uint32_t length = 0;
    if (old) old->GetFileLocation(&offset, &length);
    if (!old || length == 0) return QzXImageDocFile::SetProperty(id, type, count, data);

    // Keep the old value to recognise the field in the file before changing it.
    QzXImageFileProperty previous(*old);
    int result = QzXImageDocFile::SetProperty(id, type, count, data);
    if (result != QzProp::kOk) return result;
    // The new property keeps the field's place in the file.
    if (QzXImageFileProperty* now = GetProperty(id)) now->SetFileLocation(offset, length);
    int detail = RewriteCommentInPlace(
        previous, data, count * static_cast<uint32_t>(QzXImageFileProperty::ElementSizeOf(type)));
    // The new value stays in memory even when the file could not be changed; the error tells the
    // caller that the two differ.
    if (detail != QzDoc::kOk) return SetError(detail);
    return result;
}

// Writes the new comment over the old one and keeps the field's length, so no offset stored in the
// file has to change. Without a file or a field there is nothing to do, and that counts as
// success.
int QzXJPEGImageDocFile::RewriteCommentInPlace(const QzXImageFileProperty& old, const void* data,
                                               uint32_t dataBytes) {
    uint64_t offset = 0;
    uint32_t length = 0;
    old.GetFileLocation(&offset, &length);
    if (!GetFile() || length == 0) return QzDoc::kOk;
    uint8_t* field = static_cast<uint8_t*>(QzAllocate(length));
    uint8_t* found = static_cast<uint8_t*>(QzAllocate(length));
    if (!field || !found) {
        QzRelease(field);
        QzRelease(found);
        return QzDoc::kNoMemory;
    }
    // Spaces fill what the text leaves free; FieldHoldsComment accepts them behind a comment at
    // the next change.
    std::memset(field, ' ', length);
    size_t at = 0;
    // The 8 code bytes need a field of at least 8; one of exactly 8 has no room left for text.
    if (m_metadataKind == kMetaExif && length > 7) {
        std::memset(field, 0, 8);  // character code: undefined
        at = 8;
    }
    // An Exif field of 32 bytes takes 24 bytes of text.
    size_t n = std::min<size_t>(dataBytes, length - at);
    // A comment cut to the field loses a character it cannot hold whole.
    const auto* text = static_cast<const uint8_t*>(data);
    // text[n] is the first byte left out, and n < dataBytes keeps it in range. If it is a UTF-8
    // continuation byte (10xxxxxx), the cut falls inside a character: with room for 24 bytes and a
    // three-byte character starting at 23, n goes back from 24 to 23.
    if (data && n < dataBytes)
        while (n > 0 && (text[n] & 0xC0) == 0x80) --n;
    if (data && n) std::memcpy(field + at, data, n);

    // The field is written over only when the file still holds the old value
    // there: a file changed behind our back is left alone.
    int detail = QzDoc::kOk;
    std::vector<uint8_t> oldBytes;
    const bool oldKnown = old.CopyValueBytes(&oldBytes);
    QzXFile* file = GetFile();
    if (!file->Open(QzFile::kModeUpdateInPlace)) {
        detail = QzDoc::kCannotOpen;
    } else {
        int64_t pos = static_cast<int64_t>(offset);
        // A short read, an old value that cannot be had as bytes and a changed field all give
        // kBadStructure, and nothing is written. The second seek is needed because the read moved
        // the position.
        if (file->Seek(0, pos) != pos ||
            file->Read(found, length) != static_cast<int64_t>(length) || !oldKnown ||
            !FieldHoldsComment(found, length, oldBytes, at))
            detail = QzDoc::kBadStructure;
        else if (file->Seek(0, pos) != pos ||
                 file->Write(field, length) != static_cast<int64_t>(length))
            detail = QzDoc::kWriteFailed;
        // A failed close can mean that the bytes did not reach the file, so it counts, but it does
        // not hide an earlier error.
        if (file->Close(0) != 0 && detail == QzDoc::kOk) detail = QzDoc::kWriteFailed;
    }
    QzRelease(field);
    QzRelease(found);
    return detail;
}
