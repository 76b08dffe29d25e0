/*
 * Turns TIFF files into rows of 1, 8 or 24 bits a pixel and writes such rows back, as hooks that
 * exchange sizes, colours and pixels through one descriptor. Reading goes from BeginRead, which
 * checks the tags and fills in the planes, through BeginReadPlane, ReadRows and EndReadPlane for
 * one plane to EndRead. Writing goes from BeginWrite through BeginWritePlane, WriteRows and
 * EndWritePlane to EndWrite, gathering rows into strips on the way. The hooks share the QzTiffFile
 * in m_tiff, so they work only between the matching begin and end. An Exif document takes a second
 * writing path, where a ready-made header block goes first and the strips follow it.
 */
#include "imagefiles/tiff/QzXTiffImageDocFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/exif/QzExifConstants.h"
#include "imagefiles/exif/QzExifDocumentProperties.h"
#include "imagefiles/exif/QzExifReader.h"
#include "imagefiles/exif/QzExifWriter.h"
#include "imagefiles/files/QzXFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "imagefiles/tiff/QzTiffFile.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

using Desc = QzXOldImageDescriptor;
using namespace QzTiff;

namespace {

// The low 16 bits of these property numbers are the TIFF tag numbers: 0x010E is 270
// (ImageDescription), 0x0131 is 305 (Software) and 0x0132 is 306 (DateTime).
constexpr uint32_t kPropDescription = 0x1010E;
constexpr uint32_t kPropSoftware = 0x10131;
constexpr uint32_t kPropDateTime = 0x10132;

constexpr int kDefaultReadDpi = 300;
constexpr int kMinReadDpi = 72;
constexpr int kThumbnailDefaultDpi = 75;
// Mask numbers run from 1 to this limit, and mask i owns the channel bit kChannelsMask1 << (i -
// 1).
constexpr int kMaxMaskPlanes = 4;
constexpr uint16_t kResolutionUnitInch = 2;

enum Photometric {
    kWhiteIsZero = 0,
    kBlackIsZero = 1,
    kRgb = 2,
    kPalette = 3,
};

// Whole dots per inch from a rational, the fraction cut off: 3000000/10000 gives 300, 50/1 is
// raised to 72 and 40000/1 is lowered to 32767, the most an int16_t holds. A missing tag or a zero
// denominator gives the fallback, which also keeps the division from dividing by zero.
int16_t ClampDpi(uint32_t numerator, uint32_t denominator, bool found, int fallback) {
    if (!found || denominator == 0) return static_cast<int16_t>(fallback);
    uint32_t dpi = numerator / denominator;
    return static_cast<int16_t>(std::clamp<uint32_t>(dpi, kMinReadDpi, 32767));
}

// Serves the refusal message in BeginRead alone, so a name here does not mean the compression can
// be read. The uncompressed, CCITT RLE and PackBits values are absent because BeginRead accepts
// them before it needs a name.
const char* CompressionName(uint32_t compression) {
    switch (compression) {
    case kCompressionCcittT4:
        return "CCITT T.4";
    case kCompressionCcittT6:
        return "CCITT T.6";
    case kCompressionLzw:
        return "LZW";
    case kCompressionOldJpeg:
        return "old-style JPEG";
    case 7:
        return "JPEG";
    case 8:
    case 32946:
        return "Deflate";
    default:
        return "unknown";
    }
}

}  // namespace

// Answers null when memory runs out; otherwise the caller gets a new document of the plain TIFF
// kind.
QzXDocumentFile* QzXTiffImageDocFile::CreateQzXTiffImageDocFile() {
    auto* doc = new (std::nothrow) QzXTiffImageDocFile;
    if (doc) doc->SetKind(QzDoc::kKindTiff);
    return doc;
}

QzXTiffImageDocFile::QzXTiffImageDocFile() = default;

// Copies what describes the document and leaves out the work in progress: the QzTiffFile, the row
// and strip buffers and the refusal text stay with the original. A copy therefore has to go
// through BeginRead or BeginWrite before its row hooks can work.
QzXTiffImageDocFile::QzXTiffImageDocFile(const QzXTiffImageDocFile& other)
    : QzXOldImageDocFile(other),
      m_exif(other.m_exif),
      m_exifThumbnailPosition(other.m_exifThumbnailPosition),
      m_options(other.m_options) {}

QzXTiffImageDocFile::~QzXTiffImageDocFile() = default;

QzXDocumentFile* QzXTiffImageDocFile::Clone() const {
    return new (std::nothrow) QzXTiffImageDocFile(*this);
}

// Answers 1 when the mode can be stored as it is, else 0 with the closest storable mode in
// nearest, which may be null. The Exif answer must agree with BeginExifWritePlane, which accepts 8
// and 24 bits a pixel and nothing else: bilevel and 4-bit grey go to grey, the remaining modes to
// RGB.
int QzXTiffImageDocFile::CanStoreMode(int mode, int* nearest) const {
    if (!m_exif) return QzXOldImageDocFile::CanStoreMode(mode, nearest);
    if (mode == QzDoc::kModeGray || mode == QzDoc::kModeRgb) {
        if (nearest) *nearest = mode;
        return 1;
    }
    if (nearest)
        *nearest = mode == QzDoc::kModeBilevel || mode == QzDoc::kModeGray4 ? QzDoc::kModeGray
                                                                            : QzDoc::kModeRgb;
    return 0;
}

// Keeps the reason and hands the code back, so that a hook can record and return a failure in one
// statement. BeginRead and BeginWrite clear the text, and the end hooks leave it in place for the
// caller to fetch afterwards.
int QzXTiffImageDocFile::Refuse(const std::string& why, int code) {
    m_refusal = why;
    return code;
}

// ---- reading ----

int QzXTiffImageDocFile::BeginRead(Desc* d) {
    m_refusal.clear();
    m_tiff.reset(new (std::nothrow) QzTiffFile(d->file));
    if (!m_tiff) return Refuse("out of memory", kHookNoStripBuffer);
    QzTiffFile& t = *m_tiff;
    // A document can be read more than once, so whatever an earlier file left behind is reset
    // before the first tag is looked at. m_options matters most, since the bits below are only
    // added to it.
    d->colourClass = Desc::kClassRgb;
    m_invert = false;
    m_rgba = false;
    m_options = 0;
    m_readKind = kSubfileMain;
    m_readIndex = 1;
    Header header;
    if (!t.ReadHeader(&header)) return Refuse(t.LastError());

    // The main image, or else the first page.
    uint32_t width = 0, height = 0;
    m_tagKind = kSubfileMain;
    m_tagIndex = 1;
    // The directory that has a width is remembered in m_tagKind and m_tagIndex, and the picture's
    // other tags are taken from that same directory.
    if (!t.GetValue(m_tagKind, kTagImageWidth, &width, m_tagIndex)) {
        m_tagKind = kSubfilePage;
        if (!t.GetValue(m_tagKind, kTagImageWidth, &width, m_tagIndex))
            return Refuse("the file has no image width");
    }
    if (!t.GetValue(m_tagKind, kTagImageLength, &height, m_tagIndex))
        return Refuse("the file has no image length");
    // The descriptor keeps width and height as int16_t, so 32767 is the largest side that survives
    // the casts further down.
    if (width < 1 || width > 32767 || height < 1 || height > 32767)
        return Refuse("the picture's size is outside 1..32767 pixels");
    const int kind = m_tagKind, index = m_tagIndex;

    std::vector<uint8_t> text;
    const uint32_t textTags[3] = {kTagImageDescription, kTagMake, kTagModel};
    const uint32_t textProps[3] = {kPropDescription, QzProp::kMake, QzProp::kModel};
    for (int i = 0; i < 3; ++i)
        if (t.GetBytes(kind, static_cast<int>(textTags[i]), &text, index) && !text.empty())
            SetProperty(textProps[i], QzProp::kAscii, static_cast<uint32_t>(text.size()),
                        text.data());

    uint32_t num = 0, den = 0;
    bool found = t.GetRational(kind, kTagXResolution, &num, &den, index);
    d->xDpi = ClampDpi(num, den, found, kDefaultReadDpi);
    found = t.GetRational(kind, kTagYResolution, &num, &den, index);
    d->yDpi = ClampDpi(num, den, found, kDefaultReadDpi);

    // A missing tag and an unreadable one are told apart: without the tag the default of one
    // sample stands, while a tag that is there but gives no value refuses the file. BitsPerSample
    // below is handled the same way.
    uint32_t samples = 1;
    if (t.FindTag(kind, kTagSamplesPerPixel, nullptr, index) &&
        !t.GetValue(kind, kTagSamplesPerPixel, &samples, index))
        return Refuse("the samples per pixel cannot be read");
    if (samples < 1 || samples > 4) return Refuse("more than four samples a pixel");
    std::vector<uint32_t> bits{1};
    if (t.FindTag(kind, kTagBitsPerSample, nullptr, index) &&
        !t.GetValues(kind, kTagBitsPerSample, &bits, index))
        return Refuse("the bits per sample cannot be read");
    // The first value stands for every sample of the pixel; an RGB picture stored as 8, 8, 8 gives
    // 8 here and 3 * 8 = 24 bits a pixel.
    const uint32_t bitsPerSample = bits[0];
    if (bitsPerSample != 1 && bitsPerSample != 4 && bitsPerSample != 8)
        return Refuse("only 1, 4 and 8 bits a sample are read");
    m_bitsPerSample = static_cast<int>(bitsPerSample);
    m_samples = static_cast<int>(samples);
    int bitsPerPixel = static_cast<int>(samples * bitsPerSample);
    if (bitsPerSample == 4) {
        if (samples != 1) return Refuse("4-bit samples are read only as one sample a pixel");
        // Two pixels share a byte in the file, but ReadRows hands out one byte for each, so the
        // descriptor is worked out for 8 bits. m_bitsPerSample keeps the 4 that the unpacking
        // needs.
        d->colourClass = Desc::kClassGray4;
        bitsPerPixel = 8;
    } else if (bitsPerSample == 1 && samples != 1) {
        return Refuse("1-bit samples are read only as one sample a pixel");
    }

    uint32_t photometric = kWhiteIsZero;
    const bool hasPhotometric = t.GetValue(kind, kTagPhotometric, &photometric, index);
    if (!hasPhotometric || photometric == kWhiteIsZero) {
        // WhiteIsZero only means anything for one sample a pixel; colour
        // data without the tag is taken as it is.
        m_invert = samples == 1;
        photometric = samples == 1 ? kWhiteIsZero : kRgb;
    } else if (photometric == 5) {
        return Refuse("CMYK (separated) pictures are not supported");
    } else if (photometric != kBlackIsZero && photometric != kRgb && photometric != kPalette) {
        return Refuse("the photometric interpretation " + std::to_string(photometric) +
                      " is not supported");
    }
    // Four 8-bit samples make 32 bits in the file, but the picture is announced as 24: ReadRows
    // drops the fourth byte of each pixel when m_rgba is set. This has to come before the general
    // refusal of 32 bits just below.
    if (photometric == kRgb && bitsPerPixel >= 32) {
        if (samples != 4 || bitsPerSample != 8) return Refuse("unsupported RGB sample layout");
        m_rgba = true;
        bitsPerPixel = 24;
    }
    if (bitsPerPixel == 32) return Refuse("32-bit pictures other than RGBA are not supported");
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24)
        return Refuse("the sample layout of the picture is not supported");
    if (photometric == kRgb && bitsPerPixel != 24)
        return Refuse("an RGB picture must have three 8-bit samples");
    d->width = static_cast<int16_t>(width);
    d->height = static_cast<int16_t>(height);

    if (photometric == kPalette) {
        if (samples != 1) return Refuse("a palette picture must have one sample a pixel");
        // A ColorMap holds all the reds, then all the greens, then all the blues, as 16-bit
        // values. With 4 bits a sample there are 16 entries, so colour 5 is made from map[5],
        // map[21] and map[37], and at least 48 values must be present before the loop may index
        // them. The high byte of each value becomes the 8-bit colour.
        const size_t entries = size_t(1) << bitsPerSample;
        std::vector<uint32_t> map;
        if (!t.GetValues(kind, kTagColorMap, &map, index) || map.size() < entries * 3)
            return Refuse("the palette (ColorMap) is missing or too short");
        // Two-colour palettes are handed out as indices like the 4-bit ones,
        // so their colours survive.
        bitsPerPixel = 8;
        d->paletteCount = static_cast<int16_t>(entries);
        for (size_t i = 0; i < entries; ++i) {
            d->palette[i][0] = static_cast<uint8_t>(map[i] >> 8);
            d->palette[i][1] = static_cast<uint8_t>(map[entries + i] >> 8);
            d->palette[i][2] = static_cast<uint8_t>(map[2 * entries + i] >> 8);
        }
        d->colourClass = Desc::kClassPalette;
    }

    // A file without the tag counts as uncompressed, because GetValue's result is ignored and the
    // default set here remains.
    uint32_t compression = kCompressionNone;
    t.GetValue(kind, kTagCompression, &compression, index);
    switch (compression) {
    case kCompressionNone:
        m_options |= kOptionUncompressed;
        break;
    case kCompressionCcittRle:
        m_options |= kOptionCcitt;
        break;
    case kCompressionPackBits:
        m_options |= kOptionPackBits;
        break;
    default:
        // Pictures in these compressions have no decoder here; reading on
        // would hand out an empty picture as if it were the file's.
        return Refuse(std::string("TIFF compression ") + std::to_string(compression) + " (" +
                      CompressionName(compression) + ") is not supported");
    }

    d->bitsPerPixel = static_cast<int16_t>(bitsPerPixel);
    // The class follows from the final bit count. Palette and 4-bit grey pictures also have 8 bits
    // by now, so the class they were given earlier must be kept: ReadRows uses it to choose
    // between an index and a grey value.
    if (bitsPerPixel == 24)
        d->colourClass = Desc::kClassRgb;
    else if (bitsPerPixel == 8 && d->colourClass != Desc::kClassPalette &&
             d->colourClass != Desc::kClassGray4)
        d->colourClass = Desc::kClassGray;
    else if (bitsPerPixel == 1)
        d->colourClass = Desc::kClassBilevel;
    // Rows are rounded up to whole bytes: 10 bilevel pixels take (10 + 7) / 8 = 2 bytes, 10 RGB
    // pixels take 30.
    d->bytesPerRow = (int32_t(width) * bitsPerPixel + 7) / 8;
    d->planeCount = 1;
    d->planes[0] = {d->bitsPerPixel, d->width, d->height, d->bytesPerRow,
                    bitsPerPixel == 24 ? Desc::kChannelsThree : Desc::kChannelsOne};

    // Transparency masks of the picture's size.
    const uint32_t maskBits = bitsPerPixel == 1 ? 1 : 8;
    // The first missing mask ends the search, while an unsuitable one is passed over and still
    // uses up its number. If mask 1 has the wrong size and mask 2 fits, mask 2 becomes plane 1 but
    // carries the channel bit kChannelsMask1 << 1, from which BeginReadPlane finds it again.
    for (int i = 1; i <= kMaxMaskPlanes; ++i) {
        uint32_t mw = 0, mh = 0, ms = 1, mb = 1;
        if (!t.GetValue(kSubfileMask, kTagImageWidth, &mw, i)) break;
        t.GetValue(kSubfileMask, kTagImageLength, &mh, i);
        t.GetValue(kSubfileMask, kTagSamplesPerPixel, &ms, i);
        t.GetValue(kSubfileMask, kTagBitsPerSample, &mb, i);
        if (mw != width || mh != height || ms != 1 || mb != maskBits) continue;
        // Only a mask whose rows can be read becomes a plane: the picture
        // then opens without the others rather than not at all.
        const bool readable = t.OpenImage(kSubfileMask, i) != 0;
        t.CloseImage();
        if (!readable) continue;
        Desc::Plane& p = d->planes[d->planeCount++];
        p.bitsPerPixel = static_cast<int16_t>(maskBits);
        p.width = d->width;
        p.height = d->height;
        p.bytesPerRow = (int32_t(width) * int32_t(maskBits) + 7) / 8;
        p.channelBits = static_cast<int16_t>(Desc::kChannelsMask1 << (i - 1));
    }

    if (t.GetBytes(kind, kTagSoftware, &text, index) && !text.empty())
        SetProperty(kPropSoftware, QzProp::kAscii, static_cast<uint32_t>(text.size()), text.data());
    if (t.GetBytes(kind, kTagDateTime, &text, index) && !text.empty())
        SetProperty(kPropDateTime, QzProp::kAscii, static_cast<uint32_t>(text.size()), text.data());

    // An Exif pointer makes the file an Exif TIFF; an Exif IFD that cannot be
    // read is left out and the picture still reads.
    uint32_t exifOffset = 0;
    // Both are cleared first because ReadExifIfd sets the thumbnail position only when it
    // succeeds; a position left from an earlier file would otherwise send ReadExifThumbnail to the
    // wrong place.
    m_exif = false;
    m_exifThumbnailPosition = 0;
    if (t.GetValue(kind, QzExif::kTagExifPointer, &exifOffset, index) &&
        ReadExifIfd(d->file, exifOffset) == 0) {
        m_exif = true;
        SetKind(QzDoc::kKindExifTiff);
    } else {
        SetKind(QzDoc::kKindTiff);
    }

    uint32_t rw = 0, rh = 0;
    // Only the presence and size of the reduced image are noted here; ReadThumbnailInfo fetches
    // its pixels.
    if (t.GetValue(kSubfileReduced, kTagImageWidth, &rw, 1) &&
        t.GetValue(kSubfileReduced, kTagImageLength, &rh, 1)) {
        m_options |= kOptionReduced;
        m_reducedWidth = static_cast<int>(rw);
        m_reducedHeight = static_cast<int>(rh);
    }
    return 0;
}

// Reads the Exif directory at offset and merges its properties into the document's set. Answers 0
// on success and another code on failure; BeginRead then treats the file as a plain TIFF.
int QzXTiffImageDocFile::ReadExifIfd(QzXFile* file, uint32_t offset) {
    if (!file) return QzDoc::kBadStructure;
    const int64_t size = file->Seek(QzFile::kSeekEnd, 0);
    if (size <= 0) return QzDoc::kBadStructure;
    QzExifReader reader;
    reader.SetTolerateTagOrder(true);
    const int r = reader.ReadTiffExifIfd(file, static_cast<uint64_t>(size), offset);
    if (r != 0) return r;
    // The camera's properties join those of the file's main directory.
    if (!GetPropertySet()) {
        auto* set = new (std::nothrow) QzXImageFilePropertySet;
        if (!set) return QzDoc::kNoMemory;
        SetPropertySet(set);
    }
    QzXImageFilePropertySet* set = GetPropertySet();
    set->SetOriginTag(QzProp::kOriginExifTiff);
    // Each header read brings the same properties: they replace, never
    // repeat, those of an earlier read.
    QzXImageFilePropertySet camera;
    QzExifDocument::CopySetToDocument(*reader.GetMainSet(), &camera);
    // Each pass takes the first property out of the temporary set, which is what ends the loop. It
    // must be removed there before it is added to the document's set, so that it does not belong
    // to both; a property it replaces is removed and then deleted here.
    while (QzXImageFileProperty* p = camera.GetFirst()) {
        camera.Remove(p);
        if (QzXImageFileProperty* old = set->Find(p->GetId())) {
            set->Remove(old);
            delete old;
        }
        set->Add(p);
    }
    m_exifThumbnailPosition = reader.GetThumbnailOffset();
    return 0;
}

// Decodes the JPEG at the position ReadExifIfd found and makes it the document's image. Answers 1
// when an image was set, 0 when there is no thumbnail or it cannot be decoded.
int QzXTiffImageDocFile::ReadExifThumbnail() {
    QzXFile* file = GetFile();
    if (!file || m_exifThumbnailPosition <= 0) return 0;
    QzXJPEGImageDocFile coder;
    coder.SetKind(QzDoc::kKindJpeg);
    // The coder works on this document's open file, so control has to reach ReturnBorrowedFile
    // below before the coder goes out of scope. That is why failures fall through with ok still 0
    // instead of returning early.
    coder.BorrowFile(file);
    int ok = 0;
    if (file->Seek(QzFile::kSeekSet, m_exifThumbnailPosition) == m_exifThumbnailPosition &&
        coder.ReadHeader(nullptr) == QzDoc::kOk) {
        const int mode = coder.GetPixelMode();
        auto image = std::make_unique<QzXMemoryImage>();
        // The image can be created only once the JPEG header has given mode and size. Reading that
        // header moved the file, hence the second seek to the start of the stream before decoding.
        if ((mode == QzDoc::kModeGray || mode == QzDoc::kModeRgb) &&
            image->Create(mode == QzDoc::kModeRgb ? kQzPixRGB : kQzPixGray, coder.GetWidth(),
                          coder.GetHeight(), nullptr) == kQzOk &&
            file->Seek(QzFile::kSeekSet, m_exifThumbnailPosition) == m_exifThumbnailPosition &&
            coder.DecodeImage(image.get(), nullptr) == QzDoc::kOk) {
            // The document takes over the image from here; on the failing paths the unique_ptr
            // frees it.
            SetImage(image.release());
            ok = 1;
        }
    }
    coder.ReturnBorrowedFile();
    return ok;
}

// Chooses the subfile that holds plane d->plane and sizes the buffer for one of its rows as
// stored. It has to run before ReadRows, which relies on both.
int QzXTiffImageDocFile::BeginReadPlane(Desc* d) {
    if (!m_tiff) return Refuse("no file is being read");
    const Desc::Plane& p = d->planes[d->plane];
    if (p.channelBits >= Desc::kChannelsMask1) {
        // The channel bit names the mask: a mask of another size is skipped
        // in the header, so the plane number need not be the mask's.
        m_readKind = kSubfileMask;
        m_readIndex = 1;
        // Counts up until the channel bit matches: for kChannelsMask1 << 2 the numbers 1 and 2
        // fail and the loop stops at 3. The last number is taken without a test, so the index
        // stays within kMaxMaskPlanes.
        while (m_readIndex < kMaxMaskPlanes &&
               !(p.channelBits & (Desc::kChannelsMask1 << (m_readIndex - 1))))
            ++m_readIndex;
    } else {
        m_readKind = kSubfileMain;
        m_readIndex = 1;
    }
    // A row as the file holds it: RGBA rows and 4-bit rows are wider or
    // narrower than the rows handed out.
    const bool picture = d->plane == 0;
    // True for 4-bit pictures and two-colour palettes, whose packed samples become one byte each.
    // With 5 pixels of 4 bits the file row is (20 + 7) / 8 = 3 bytes and the row handed out is 5;
    // 100 RGBA pixels take 400 bytes in the file and 300 outside.
    const bool expand = picture && m_bitsPerSample < 8 && p.bitsPerPixel == 8;
    const size_t fileRow = picture && m_rgba ? size_t(p.width) * 4
                           : expand          ? (size_t(p.width) * m_bitsPerSample + 7) / 8
                                             : size_t(p.bytesPerRow);
    try {
        m_rowBuffer.assign(fileRow, 0);
    } catch (const std::bad_alloc&) {
        return Refuse("out of memory", kHookNoStripBuffer);
    }
    return 0;
}

// Fetches one row at a time into m_rowBuffer and converts it into the caller's buffer, where rows
// lie bytesPerRow apart. Only plane 0 is converted or inverted; mask rows are copied as they are.
int QzXTiffImageDocFile::ReadRows(Desc* d) {
    if (!m_tiff) return Refuse("no file is being read");
    const Desc::Plane& p = d->planes[d->plane];
    const bool picture = d->plane == 0;
    const size_t outRow = static_cast<size_t>(p.bytesPerRow);
    for (int k = 0; k < d->rows; ++k) {
        uint8_t* out = d->pixels + size_t(k) * outRow;
        if (m_tiff->ReadRows(m_readKind, d->firstRow + k, 1, m_rowBuffer.data(), m_rowBuffer.size(),
                             m_readIndex) != 1)
            return Refuse(m_tiff->LastError());
        if (picture && m_rgba) {
            const uint8_t* in = m_rowBuffer.data();
            for (int x = 0; x < p.width; ++x) {
                out[3 * x] = in[4 * x];
                out[3 * x + 1] = in[4 * x + 1];
                out[3 * x + 2] = in[4 * x + 2];
            }
        } else if (picture && m_bitsPerSample == 4 && p.bitsPerPixel == 8) {
            // Palette pictures keep the index; grey repeats the nibble (0x7 -> 0x77).
            const bool palette = d->colourClass == Desc::kClassPalette;
            for (int x = 0; x < p.width; ++x) {
                const uint8_t b = m_rowBuffer[size_t(x) / 2];
                // The left pixel of a pair sits in the high half of the byte: pixel 2 is the high
                // nibble of byte 1 and pixel 3 its low nibble.
                const uint8_t nibble = (x & 1) ? b & 0x0F : b >> 4;
                out[x] = palette ? nibble : static_cast<uint8_t>(nibble * 0x11);
            }
        } else if (picture && m_bitsPerSample == 1 && p.bitsPerPixel == 8) {
            // The highest bit is the leftmost pixel: pixel 10 lies in byte 1 and is shifted down
            // by 7 - 2 = 5. The result is the palette index 0 or 1.
            for (int x = 0; x < p.width; ++x)
                out[x] = (m_rowBuffer[size_t(x) / 8] >> (7 - x % 8)) & 1;
        } else {
            // Here the stored row and the row handed out have the same length, since
            // BeginReadPlane sized the buffer by bytesPerRow in this case.
            std::memcpy(out, m_rowBuffer.data(), outRow);
        }
        // Inverting comes after the unpacking, so it works on finished grey bytes: a stored nibble
        // of 0x7 becomes 0x77 and then 0x88. For bilevel rows it flips eight pixels at a time,
        // including the unused bits at the end of the row.
        if (picture && m_invert)
            for (size_t i = 0; i < outRow; ++i) out[i] = static_cast<uint8_t>(~out[i]);
    }
    return 0;
}

// Closes the image but keeps m_tiff, so another plane can be begun before EndRead.
int QzXTiffImageDocFile::EndReadPlane(Desc* d) {
    (void)d;
    if (m_tiff) m_tiff->CloseImage();
    m_rowBuffer.clear();
    m_rowBuffer.shrink_to_fit();
    return 0;
}

int QzXTiffImageDocFile::EndRead(Desc* d) {
    (void)d;
    m_tiff.reset();
    return 0;
}

// Runs BeginRead for its findings alone. EndRead follows on failure too, so no QzTiffFile remains
// in m_tiff; the descriptor, the properties and the refusal text stay filled in. Answers 1 or 0,
// unlike the hooks, which report failure with a negative code.
int QzXTiffImageDocFile::ReadHeaderInfo(QzXFile* file, Desc* d) {
    d->file = file;
    const int result = BeginRead(d);
    EndRead(d);
    return result >= 0 ? 1 : 0;
}

// Reads the first reduced-resolution image whole. It uses a QzTiffFile of its own, so a read under
// way in m_tiff is not disturbed. Answers 1 with the pixels filled in, 0 when there is no such
// image or it cannot be read.
int QzXTiffImageDocFile::ReadThumbnailInfo(QzXFile* file, Desc* d, std::vector<uint8_t>* pixels) {
    QzTiffFile t(file);
    uint32_t width = 0, height = 0, samples = 1, bits = 1, photometric = kWhiteIsZero;
    if (!t.GetValue(kSubfileReduced, kTagImageWidth, &width, 1) ||
        !t.GetValue(kSubfileReduced, kTagImageLength, &height, 1))
        return 0;
    // The sides are checked before the buffer is sized from them, which also keeps them within the
    // limit set for thumbnails.
    if (width < 1 || height < 1 || width > kMaxThumbnailSide || height > kMaxThumbnailSide)
        return 0;
    uint32_t num = 0, den = 0;
    bool found = t.GetRational(kSubfileReduced, kTagXResolution, &num, &den, 1);
    // Unlike ClampDpi this has no lower limit: 40/1 stays 40, and only a missing tag or a zero
    // denominator gives 75.
    d->xDpi = found && den ? static_cast<int16_t>(std::min<uint32_t>(num / den, 32767))
                           : kThumbnailDefaultDpi;
    found = t.GetRational(kSubfileReduced, kTagYResolution, &num, &den, 1);
    d->yDpi = found && den ? static_cast<int16_t>(std::min<uint32_t>(num / den, 32767))
                           : kThumbnailDefaultDpi;
    t.GetValue(kSubfileReduced, kTagSamplesPerPixel, &samples, 1);
    t.GetValue(kSubfileReduced, kTagBitsPerSample, &bits, 1);
    const bool hasPhotometric = t.GetValue(kSubfileReduced, kTagPhotometric, &photometric, 1);
    const bool invert = !hasPhotometric || photometric == kWhiteIsZero;
    const uint32_t bitsPerPixel = samples * bits;
    d->width = static_cast<int16_t>(width);
    d->height = static_cast<int16_t>(height);
    d->bitsPerPixel = static_cast<int16_t>(bitsPerPixel);
    d->colourClass = bitsPerPixel == 24   ? Desc::kClassRgb
                     : bitsPerPixel == 32 ? Desc::kClass32
                     : bitsPerPixel == 8  ? Desc::kClassGray
                                          : Desc::kClassBilevel;
    const size_t bytes = bitsPerPixel == 24  ? size_t(width) * height * 3
                         : bitsPerPixel == 8 ? size_t(width) * height
                                             : size_t(16) * (width + 1);
    try {
        pixels->assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const int rows =
        t.ReadRows(kSubfileReduced, 0, static_cast<int>(height), pixels->data(), pixels->size(), 1);
    t.CloseImage();
    // A partly read thumbnail counts as none.
    if (rows != static_cast<int>(height)) return 0;
    if (invert)
        for (uint8_t& b : *pixels) b = static_cast<uint8_t>(~b);
    return 1;
}

// ---- writing ----

int QzXTiffImageDocFile::BeginWrite(Desc* d) {
    m_refusal.clear();
    m_tiff.reset(new (std::nothrow) QzTiffFile(d->file));
    if (!m_tiff) return Refuse("out of memory", kHookNoStripBuffer);
    d->planeCount = 1;
    d->planes[0] = {d->bitsPerPixel, d->width, d->height, d->bytesPerRow,
                    d->bitsPerPixel == 24 ? Desc::kChannelsThree : Desc::kChannelsOne};
    return 0;
}

// Writes the complete Exif header block at the start of the file and sets up the strip buffer. The
// block is built before the first strip exists, so the strips must later be written in exactly the
// layout the writer returns.
int QzXTiffImageDocFile::BeginExifWritePlane(Desc* d) {
    if (!d->file) return Refuse("no file is being written", kHookTagWrite);
    if (d->bitsPerPixel != 8 && d->bitsPerPixel != 24)
        return Refuse("an Exif TIFF holds grey or RGB pictures only", kHookTagWrite);
    QzExifWriter writer;
    QzExifWriter::Input in;
    in.properties = GetPropertySet();
    in.width = d->width;
    in.height = d->height;
    in.pixelMode = d->bitsPerPixel == 24 ? QzDoc::kModeRgb : QzDoc::kModeGray;
    in.dateTime = QzExifWriter::LocalDateNow();
    const char* title = QzFindResourceString(kIdsAppTitle);
    in.software = title ? title : "";
    if (QzXImage* thumbnail = GetImage())
        in.thumbnail = [thumbnail](int quality, std::vector<uint8_t>* jpeg) {
            return QzXJPEGImageDocFile::EncodeThumbnailStream(thumbnail, quality, jpeg);
        };
    std::vector<uint8_t> block;
    QzExifWriter::StripLayout strips;
    if (writer.BuildTiffHeader(in, &block, &strips) != QzDoc::kOk)
        return Refuse("the Exif header cannot be made", kHookTagWrite);
    if (d->file->Seek(QzFile::kSeekSet, 0) != 0 ||
        d->file->Write(block.data(), block.size()) != static_cast<int64_t>(block.size()))
        return Refuse("the Exif header cannot be written", kHookTagWrite);
    // Set only after the block is written. The file now stands just behind it, where FlushStrip
    // adds the strips without seeking, so nothing else may move the file until EndWritePlane.
    m_exifFile = d->file;
    m_writeRowBytes = strips.rowBytes;
    m_rowsPerStrip = static_cast<int>(strips.rowsPerStrip);
    try {
        m_strip.assign(size_t(m_rowsPerStrip) * m_writeRowBytes, 0);
    } catch (const std::bad_alloc&) {
        return Refuse("out of memory", kHookNoStripBuffer);
    }
    m_stripRows = 0;
    m_stripFirst = 0;
    return 0;
}

int QzXTiffImageDocFile::BeginWritePlane(Desc* d) {
    // An Exif TIFF's whole header block comes from the Exif writer; its strips
    // follow it in order.
    m_exifFile = nullptr;
    if (m_exif) return BeginExifWritePlane(d);
    if (!m_tiff) return Refuse("no file is being written", kHookTagWrite);
    QzTiffFile& t = *m_tiff;
    const int kind = kSubfileMain, index = 1;
    auto setTag = [&](int tag, const void* value, size_t bytes) {
        return t.SetTag(kind, tag, value, static_cast<uint32_t>(bytes), index) != 0;
    };
    auto setLong = [&](int tag, uint32_t v) { return setTag(tag, &v, 4); };
    auto setShort = [&](int tag, uint16_t v) { return setTag(tag, &v, 2); };
    // A property that is missing, empty or unreadable counts as success, because the calls are
    // chained with && and an absent text must not stop the tags after it.
    auto setText = [&](int tag, uint32_t property) {
        const QzXImageFileProperty* p = GetProperty(property);
        const uint8_t* data = nullptr;
        if (!p || p->GetByteSize() == 0 || p->GetData(&data) != 0 || !data || !data[0]) return true;
        return setTag(tag, data, p->GetByteSize());
    };
    const bool rgb = d->bitsPerPixel == 24;
    const bool palette = d->colourClass == Desc::kClassPalette;
    // Resolutions are written as a fraction over 1, and a zero or negative value is raised to 1.
    const uint32_t xRes[2] = {static_cast<uint32_t>(std::max<int>(d->xDpi, 1)), 1};
    const uint32_t yRes[2] = {static_cast<uint32_t>(std::max<int>(d->yDpi, 1)), 1};
    const uint16_t bits8[3] = {8, 8, 8};
    // The program's message-box caption, which it leaves empty: just its
    // NUL. (Padding it to an even length would put a second NUL in the
    // text, which readers warn about; values this short sit in the entry.)
    const char software[1] = {0};
    // The chain stops at the first tag that fails, so LastError still tells about that tag when it
    // is reported below.
    bool ok = setLong(kTagImageWidth, static_cast<uint32_t>(d->width)) &&
              setLong(kTagImageLength, static_cast<uint32_t>(d->height)) &&
              setTag(kTagXResolution, xRes, sizeof xRes) &&
              setTag(kTagYResolution, yRes, sizeof yRes) &&
              setShort(kTagResolutionUnit, kResolutionUnitInch) &&
              setShort(kTagSamplesPerPixel, rgb ? 3 : 1) &&
              (d->bitsPerPixel == 1 ? setShort(kTagBitsPerSample, 1)
                                    : setTag(kTagBitsPerSample, bits8, rgb ? 6 : 2)) &&
              setTag(kTagSoftware, software, sizeof software) &&
              setShort(kTagCompression, kCompressionNone) &&
              setText(kTagImageDescription, kPropDescription) && setText(kTagMake, QzProp::kMake) &&
              setText(kTagModel, QzProp::kModel) &&
              setShort(kTagPhotometric, rgb       ? kRgb
                                        : palette ? kPalette
                                                  : kBlackIsZero);
    if (ok && palette) {
        std::vector<uint16_t> map;
        try {
            // Room for 256 reds, 256 greens and 256 blues, whatever paletteCount is, because the
            // pixels are written as 8-bit indices. Entries beyond the palette stay 0.
            map.assign(768, 0);
        } catch (const std::bad_alloc&) {
            return Refuse("out of memory", kHookNoColorMap);
        }
        for (int i = 0; i < d->paletteCount && i < 256; ++i) {
            // Multiplying by 257 repeats the byte in both halves: 0x12 becomes 0x1212 and 255
            // becomes 65535. BeginRead takes the high byte and so gets the same colour back.
            map[size_t(i)] = static_cast<uint16_t>(d->palette[i][0] * 257);
            map[256 + size_t(i)] = static_cast<uint16_t>(d->palette[i][1] * 257);
            map[512 + size_t(i)] = static_cast<uint16_t>(d->palette[i][2] * 257);
        }
        ok = setTag(kTagColorMap, map.data(), map.size() * 2);
    }
    m_writeRowBytes = static_cast<size_t>(d->bytesPerRow);
    // As many whole rows as fit in kStripBytes. A row longer than that would give 0 and is raised
    // to one row a strip, and a low picture is a single strip of its own height.
    m_rowsPerStrip =
        std::clamp<int>(kStripBytes / std::max<int32_t>(d->bytesPerRow, 1), 1, d->height);
    // RowsPerStrip has to be in the directory before the first rows go out. A Software property,
    // when the document has one, replaces the value set above.
    ok = ok && setLong(kTagRowsPerStrip, static_cast<uint32_t>(m_rowsPerStrip)) &&
         setText(kTagSoftware, kPropSoftware) && setText(kTagDateTime, kPropDateTime);
    if (!ok) return Refuse(t.LastError(), kHookTagWrite);
    try {
        m_strip.assign(size_t(m_rowsPerStrip) * m_writeRowBytes, 0);
    } catch (const std::bad_alloc&) {
        return Refuse("out of memory", kHookNoStripBuffer);
    }
    m_stripRows = 0;
    m_stripFirst = 0;
    return 0;
}

// Writes the gathered rows as one strip and empties the buffer; the last strip may hold fewer rows
// than the others. m_stripFirst moves on only after a successful write, so it is the picture row
// at which the buffer begins.
int QzXTiffImageDocFile::FlushStrip() {
    if (m_stripRows == 0) return 0;
    if (m_exifFile) {
        const size_t bytes = size_t(m_stripRows) * m_writeRowBytes;
        if (m_exifFile->Write(m_strip.data(), bytes) != static_cast<int64_t>(bytes))
            return Refuse("a strip cannot be written", kHookTagWrite);
        m_stripFirst += m_stripRows;
        m_stripRows = 0;
        return 0;
    }
    if (m_tiff->WriteRows(kSubfileMain, m_stripFirst, m_stripRows, m_strip.data(), 1) !=
        m_stripRows)
        return Refuse(m_tiff->LastError(), kHookTagWrite);
    m_stripFirst += m_stripRows;
    m_stripRows = 0;
    return 0;
}

// Appends rows to the strip buffer in the order they arrive; d->firstRow is not looked at, so the
// caller must deliver them from top to bottom, packed m_writeRowBytes apart.
int QzXTiffImageDocFile::WriteRows(Desc* d) {
    if ((!m_tiff && !m_exifFile) || m_strip.empty())
        return Refuse("no file is being written", kHookTagWrite);
    for (int k = 0; k < d->rows; ++k) {
        // A full strip is written only when another row needs the room. With 4 rows a strip and 10
        // rows in all, strips go out before rows 4 and 8, and the last 2 rows wait for
        // EndWritePlane.
        if (m_stripRows == m_rowsPerStrip && FlushStrip() < 0) return kHookTagWrite;
        std::memcpy(m_strip.data() + size_t(m_stripRows) * m_writeRowBytes,
                    d->pixels + size_t(k) * m_writeRowBytes, m_writeRowBytes);
        ++m_stripRows;
    }
    return 0;
}

int QzXTiffImageDocFile::EndWritePlane(Desc* d) {
    (void)d;
    if (!m_tiff && !m_exifFile) return Refuse("no file is being written", kHookTagWrite);
    // An empty buffer means that BeginWritePlane did not succeed, which counts as a failure;
    // otherwise the rows still waiting are written.
    int result = m_strip.empty() ? kHookTagWrite : FlushStrip();
    m_strip.clear();
    m_strip.shrink_to_fit();
    // The Exif path is finished here, as its header block was written before the strips.
    if (m_exifFile) {
        m_exifFile = nullptr;
        return result;
    }
    if (result < 0) {
        // After a failed strip the pending write state is dropped, and the strip tables are not
        // written.
        m_tiff->FreeWrite();
        return result;
    }
    // The tables come last, once the final strip has been written by FlushStrip.
    if (!m_tiff->EndWriteImage()) return Refuse(m_tiff->LastError(), kHookTagWrite);
    return 0;
}

int QzXTiffImageDocFile::EndWrite(Desc* d) {
    (void)d;
    m_tiff.reset();
    m_exifFile = nullptr;
    return 0;
}
