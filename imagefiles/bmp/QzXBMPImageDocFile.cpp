/*
 * Reads uncompressed BMP pictures of 1, 4, 8, 24 or 32 bits a pixel and writes them with 1, 4, 8
 * or 24, moving rows in bands of at most kBandRows. ReadHeader validates the headers and leaves
 * stride, pixel offset, row order and palette in members, which ReadImage relies on after calling
 * Open. The outer methods open and close the file and fold the result, while the Detail methods do
 * the work and return exact codes. A disk file starts with the "BM" file header, a memory file
 * directly with the information header.
 */
#include "imagefiles/bmp/QzXBMPImageDocFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/image/QzDibLayout.h"
#include "core/image/QzPalette.h"
#include "core/image/QzProgress.h"
#include "core/image/QzXImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXFile.h"

namespace {

constexpr uint32_t kBitFieldsHeaderMasks = 56;  // V4 and longer headers hold the masks
constexpr size_t kMaxHeaderBytes = 1024;        // no known header is longer

// Built byte by byte, so the result depends neither on the machine's byte order nor on the
// alignment of p.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Reads exactly n bytes at offset; false on a short read.
bool ReadAt(QzXFile* file, int64_t offset, void* buffer, size_t n) {
    return file->Seek(0, offset) == offset && file->Read(buffer, n) == static_cast<int64_t>(n);
}

// The weights add up to 1000, so results run from 0 to 255000 and fit an int. They are only
// compared with each other, so nothing is divided back. The bytes come in file order: blue, green,
// red.
int Brightness(const uint8_t* bgr) { return bgr[2] * 299 + bgr[1] * 587 + bgr[0] * 114; }

}  // namespace

QzXDocumentFile* QzXBMPImageDocFile::CreateQzXBMPImageDocFile() {
    auto* doc = new (std::nothrow) QzXBMPImageDocFile;
    if (doc) doc->SetKind(QzDoc::kKindBmp);
    return doc;
}

QzXBMPImageDocFile::QzXBMPImageDocFile() = default;

// The refusal text is not copied; it belongs to the read that failed.
QzXBMPImageDocFile::QzXBMPImageDocFile(const QzXBMPImageDocFile& other)
    : QzXImageDocFile(other),
      m_stride(other.m_stride),
      m_bitsPerPixel(other.m_bitsPerPixel),
      m_pixelOffset(other.m_pixelOffset),
      m_whiteFirst(other.m_whiteFirst),
      m_topDown(other.m_topDown) {}

QzXBMPImageDocFile::~QzXBMPImageDocFile() = default;

QzXDocumentFile* QzXBMPImageDocFile::Clone() const {
    return new (std::nothrow) QzXBMPImageDocFile(*this);
}

// No thumbnail is read from a BMP: the held image is dropped and the call fails with detail
// kBadData.
int QzXBMPImageDocFile::ReadThumbnail() {
    m_thumbnailTried = true;
    SetImage(nullptr);
    return SetError(QzDoc::kBadData);
}

// Bilevel and indexed pictures are stored as they are here, where the base class would turn them
// into grey and RGB.
int QzXBMPImageDocFile::CanStoreMode(int mode, int* nearest) const {
    switch (mode) {
    case QzDoc::kModeBilevel:
    case QzDoc::kModeGray:
    case QzDoc::kModeIndexed:
    case QzDoc::kModeRgb:
        if (nearest) *nearest = mode;
        return 1;
    case QzDoc::kModeGray4:
        if (nearest) *nearest = QzDoc::kModeGray;
        return 0;
    default:
        if (nearest) *nearest = QzDoc::kModeRgb;
        return 0;
    }
}

int QzXBMPImageDocFile::PelsPerMeterToDpi(int32_t pelsPerMeter) {
    if (pelsPerMeter <= 0) return QzDoc::kDefaultDpi;
    // A metre is 39.37 inches, and 1969 is half the divisor, for rounding: 2835 gives 285469 /
    // 3937 = 72. Values under 20 come out as 0 and take the default, just as zero and negative
    // ones do.
    const int64_t dpi = (int64_t(pelsPerMeter) * 100 + 1969) / 3937;
    return dpi == 0 ? QzDoc::kDefaultDpi : static_cast<int>(std::min<int64_t>(dpi, 32767));
}

int32_t QzXBMPImageDocFile::DpiToPelsPerMeter(int dpi) {
    // The inverse, rounded the same way: 72 gives 283514 / 100 = 2835, which reads back as 72.
    // Negative input is stored as 0, and 0 reads back as the default resolution.
    return static_cast<int32_t>((int64_t(std::max(dpi, 0)) * 3937 + 50) / 100);
}

// Keeps the reason for the user and returns the detail code, which the outer method passes to
// SetError.
int QzXBMPImageDocFile::Refuse(const char* why) {
    m_refusal = why;
    return QzDoc::kBadData;
}

// ---- header ----

int QzXBMPImageDocFile::ReadHeader(QzProgress* progress) {
    (void)progress;
    QzXFile* file = GetFile();
    if (!file || !file->Open(QzFile::kModeRead)) return SetError(QzDoc::kCannotOpen);
    int detail;
    // An allocation failure is caught here so that the file is closed on this path as well.
    try {
        detail = ReadHeaderDetail();
    } catch (const std::bad_alloc&) {
        detail = QzDoc::kNoMemory;
    }
    file->Close(0);
    return SetError(detail);
}

int QzXBMPImageDocFile::ReadHeaderDetail() {
    m_refusal.clear();
    QzXFile* file = GetFile();
    const bool disk = !file->IsMemoryFile();
    const int64_t fileSize = file->SeekToEnd();
    if (fileSize < 0) return Refuse("the file's size cannot be found");
    int64_t headerAt = 0;
    uint32_t fileOffset = 0;
    // Without a file header there is no stored pixel offset, so for a memory file it is worked out
    // from the header and palette lengths further down.
    if (disk) {
        uint8_t fh[kBmpFileHeaderBytes];
        if (!ReadAt(file, 0, fh, sizeof fh) || fh[0] != 'B' || fh[1] != 'M')
            return Refuse("not a BMP file: no \"BM\" file header");
        fileOffset = Le32(fh + 10);
        headerAt = kBmpFileHeaderBytes;
    }
    uint8_t h[kDibHeaderBytes];
    if (!ReadAt(file, headerAt, h, sizeof h)) return Refuse("the information header is cut short");
    const uint32_t headerBytes = Le32(h + kDibSizeAt);
    if (headerBytes < kDibHeaderBytes || headerBytes > kMaxHeaderBytes)
        return Refuse("the information header is not one of 40 bytes or longer");
    const int32_t width = static_cast<int32_t>(Le32(h + kDibWidthAt));
    const int32_t rawHeight = static_cast<int32_t>(Le32(h + kDibHeightAt));
    const uint16_t planes = Le16(h + kDibPlanesAt);
    const uint16_t bits = Le16(h + kDibBitCountAt);
    const uint32_t compression = Le32(h + kDibCompressionAt);
    uint32_t colours = Le32(h + kDibColorsUsedAt);
    if (planes > 1) return Refuse("a bitmap of more than one plane");
    // Must come before the negation below, because INT32_MIN has no positive counterpart in 32
    // bits.
    if (rawHeight == INT32_MIN) return Refuse("the height is out of range");
    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    // This range is what lets the sizes be narrowed to 16 bits in SetHeader and in the band
    // rectangles.
    if (width < QzDoc::kMinSide || width > QzDoc::kMaxSide || height < QzDoc::kMinSide ||
        height > QzDoc::kMaxSide)
        return Refuse("the picture's size is outside 1..32767 pixels");
    if (bits == 16) return Refuse("16-bit bitmaps are not supported");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return Refuse("the bits a pixel are not 1, 4, 8, 24 or 32");
    int64_t tableAt = headerAt + headerBytes;
    if (compression == kDibCompressionBitFields && bits == 32) {
        // Only the plain blue, green, red, unused layout is taken.
        uint8_t masks[kDibBitFieldsBytes];
        // The masks follow the first 40 bytes in both cases: behind a 40-byte header, or as fields
        // inside a longer one.
        int64_t masksAt = headerAt + kDibHeaderBytes;
        if (!ReadAt(file, masksAt, masks, sizeof masks) || Le32(masks) != kDibRedMask32 ||
            Le32(masks + 4) != kDibGreenMask32 || Le32(masks + 8) != kDibBlueMask32)
            return Refuse("32-bit colour masks other than plain red, green, blue");
        // Masks behind a short header push what follows further back. With a 40-byte header the
        // table position moves from 40 to 52, while a 108-byte header already counts them and it
        // stays at 108.
        if (headerBytes < kBitFieldsHeaderMasks) tableAt += kDibBitFieldsBytes;
    } else if (compression != kDibCompressionNone) {
        return Refuse("compressed bitmaps are not supported");
    }
    m_bitsPerPixel = static_cast<int16_t>(bits);
    // Stored rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and a
    // stride of 16.
    m_stride = static_cast<uint32_t>(DibRowBytes(static_cast<size_t>(width), bits));
    m_topDown = rawHeight < 0;
    const int xDpi = PelsPerMeterToDpi(static_cast<int32_t>(Le32(h + kDibXPelsAt)));
    const int yDpi = PelsPerMeterToDpi(static_cast<int32_t>(Le32(h + kDibYPelsAt)));

    // The palette lies right behind the header, whatever its length, and
    // holds as many entries as the header counts (all of them when 0).
    int mode = QzDoc::kModeRgb;
    uint32_t entries = 0;
    // Drops what an earlier read left, since 24 and 32-bit files set no palette of their own and a
    // refused file may have.
    SetPaletteOwned(nullptr);
    m_whiteFirst = false;
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        if (colours == 0) colours = full;
        // Checked before the table is sized, so a hostile count cannot ask for more than 256
        // entries.
        if (colours > full) return Refuse("the palette counts more colours than the bits allow");
        entries = colours;
        std::vector<uint8_t> table(size_t(entries) * kDibColorEntryBytes);
        if (!ReadAt(file, tableAt, table.data(), table.size()))
            return Refuse("the palette is cut short");
        if (bits == 1) {
            mode = QzDoc::kModeBilevel;
            // Set bits are white in the picture: complement them when the
            // first entry is the brighter one.
            const uint8_t black[4] = {0, 0, 0, 0};
            // With a single entry the missing second one counts as black. A table of white then
            // black compares 255000 with 0, so the rows are complemented on reading.
            const uint8_t* second = entries > 1 ? table.data() + kDibColorEntryBytes : black;
            m_whiteFirst = Brightness(table.data()) > Brightness(second);
        } else {
            // Entries past the count are black, so every index has a colour.
            QzPalette* palette = new QzPalette(static_cast<int>(full));
            if (!palette) return QzDoc::kNoMemory;
            bool grey = true;
            for (uint32_t i = 0; i < entries; ++i) {
                const uint8_t* e = table.data() + size_t(i) * kDibColorEntryBytes;
                palette->SetColor(static_cast<int>(i), e[2], e[1], e[0]);
                // One coloured entry is enough to make the picture indexed. Greys may stand in any
                // order, because ReadImageDetail looks up the level for each index.
                grey = grey && e[0] == e[1] && e[1] == e[2];
            }
            SetPaletteOwned(palette);
            mode = grey ? QzDoc::kModeGray : QzDoc::kModeIndexed;
        }
    }
    const int64_t afterTable = tableAt + int64_t(entries) * kDibColorEntryBytes;
    // A disk file names its own offset and may leave a gap after the palette; in a memory file the
    // pixels follow the table directly.
    m_pixelOffset = disk ? int64_t(fileOffset) : afterTable;
    if (m_pixelOffset < afterTable) return Refuse("the pixels would start inside the headers");
    // The first test must come first: it keeps fileSize - m_pixelOffset from going negative, which
    // would turn into a huge unsigned number. With both passed, the bands stay inside the size
    // measured here.
    if (m_pixelOffset > fileSize ||
        uint64_t(m_stride) * uint64_t(height) > uint64_t(fileSize - m_pixelOffset))
        return Refuse("the rows run past the end of the file");
    SetHeader(width, height, mode, xDpi, yDpi);
    return QzDoc::kOk;
}

// ---- reading ----

int QzXBMPImageDocFile::ReadImage(QzXImage* target, QzProgress* progress) {
    if (!target) return SetError(QzDoc::kCannotStore);
    std::unique_ptr<QzProgress> level = QzProgressOrNull(progress).MakeChild();
    level->SetRange(0, 100);
    int result = Open(progress);
    // Open has already folded the code and stored the detail, so passing it through SetError again
    // would lose the exact reason.
    if (result != QzDoc::kOk) return result;
    QzXFile* file = GetFile();
    if (!file || !file->Open(QzFile::kModeRead)) return SetError(QzDoc::kCannotOpen);
    int detail;
    try {
        detail = ReadImageDetail(target, level.get());
    } catch (const std::bad_alloc&) {
        detail = QzDoc::kNoMemory;
    }
    file->Close(0);
    return SetError(detail);
}

int QzXBMPImageDocFile::ReadImageDetail(QzXImage* target, QzProgress* level) {
    QzXFile* file = GetFile();
    const int width = CachedWidth(), height = CachedHeight(), mode = CachedPixelMode();
    const int channels = mode == QzDoc::kModeRgb ? kQzChanThree : kQzChanOne;
    // Rows go to the target packed, without the file's padding; bilevel rows hold eight pixels a
    // byte.
    const size_t outRow = mode == QzDoc::kModeRgb       ? size_t(width) * 3
                          : mode == QzDoc::kModeBilevel ? (size_t(width) + 7) / 8
                                                        : size_t(width);
    std::vector<uint8_t> stored(size_t(m_stride) * kBandRows);
    std::vector<uint8_t> rows(outRow * kBandRows);
    const QzPalette* palette = GetPalette();
    for (int top = 0; top < height;) {
        const int band = std::min(kBandRows, height - top);
        // The stored rows of this band, in one piece: bottom-up files hold
        // them last row first.
        const int64_t firstStored = m_topDown ? top : height - top - band;
        if (!ReadAt(file, m_pixelOffset + firstStored * int64_t(m_stride), stored.data(),
                    size_t(m_stride) * band))
            return Refuse("the rows are cut short");
        for (int k = 0; k < band; ++k) {
            // In a bottom-up picture of 10 rows, a band of 4 at top 0 is read from stored row 6.
            // For k = 0 this takes row 3 of the piece, which is stored row 9, the picture's first
            // row.
            const uint8_t* in = stored.data() + size_t(m_topDown ? k : band - 1 - k) * m_stride;
            uint8_t* out = rows.data() + size_t(k) * outRow;
            switch (m_bitsPerPixel) {
            case 24:
                // The file stores blue first, while the target takes red first.
                for (int x = 0; x < width; ++x) {
                    out[3 * x] = in[3 * x + 2];
                    out[3 * x + 1] = in[3 * x + 1];
                    out[3 * x + 2] = in[3 * x];
                }
                break;
            case 32:
                // The fourth byte of each pixel is dropped.
                for (int x = 0; x < width; ++x) {
                    out[3 * x] = in[4 * x + 2];
                    out[3 * x + 1] = in[4 * x + 1];
                    out[3 * x + 2] = in[4 * x];
                }
                break;
            case 1:
                for (size_t i = 0; i < outRow; ++i)
                    out[i] = m_whiteFirst ? static_cast<uint8_t>(~in[i]) : in[i];
                break;
            default:  // 4 and 8
                for (int x = 0; x < width; ++x) {
                    // With 4 bits the left pixel of a pair sits in the high half of the byte. The
                    // index cannot pass the palette's end, as ReadHeaderDetail made it with 16 or
                    // 256 entries.
                    uint8_t index = m_bitsPerPixel == 8 ? in[x]
                                    : (x & 1)           ? in[x / 2] & 0x0F
                                                        : in[x / 2] >> 4;
                    // Grey pictures hand over the level itself; indexed ones keep the index, to be
                    // used with GetPalette.
                    out[x] =
                        mode == QzDoc::kModeGray && palette ? palette->Entry(index).red : index;
                }
                break;
            }
        }
        const QzRect rect(0, static_cast<int16_t>(top), static_cast<int16_t>(width),
                          static_cast<int16_t>(top + band));
        if (target->PutPixels(rows.data(), outRow, rect, channels, 1, 0) != kQzOk)
            return QzDoc::kCannotStore;
        top += band;
        level->SetPos(static_cast<int>(int64_t(top) * 100 / height));
        // Checked once a band. Bands already put stay in the target after a cancel.
        if (level->IsCancelled()) return QzDoc::kCancelled;
    }
    return QzDoc::kOk;
}

// ---- writing ----

int QzXBMPImageDocFile::WriteImage(QzXImage* source, QzProgress* progress) {
    if (!source) return SetError(QzDoc::kCannotFetch);
    std::unique_ptr<QzProgress> level = QzProgressOrNull(progress).MakeChild();
    level->SetRange(0, 100);
    QzXFile* file = GetFile();
    if (!file || !file->Open(QzFile::kModeStripWrite)) return SetError(QzDoc::kCannotOpen);
    int detail;
    try {
        detail = WriteImageDetail(source, level.get());
    } catch (const std::bad_alloc&) {
        detail = QzDoc::kNoMemory;
    }
    // Errors and cancelling both close with 1, so a partly written file does not take the old
    // one's place.
    if (detail != QzDoc::kOk) {
        file->Close(1);
        return SetError(detail);
    }
    // The old file is replaced only now.
    if (file->Close(0) != 0) return SetError(QzDoc::kWriteFailed);
    return SetError(QzDoc::kOk);
}

int QzXBMPImageDocFile::WriteImageDetail(QzXImage* source, QzProgress* level) {
    QzXFile* file = GetFile();
    const bool disk = !file->IsMemoryFile();
    // Size and mode are those of this document, not of the source, so they must be known before
    // writing, for instance through TakeImageInfo. A larger source is accepted, and its top left
    // part is written.
    const int width = GetWidth(), height = GetHeight(), mode = GetPixelMode();
    if (width < QzDoc::kMinSide || height < QzDoc::kMinSide || source->GetWidth() < width ||
        source->GetHeight() < height)
        return QzDoc::kCannotFetch;
    const QzPalette* palette = GetPalette();
    int bits;
    std::vector<uint8_t> table;
    // Appends one palette entry in file order: blue, green, red and a zero byte.
    auto entry = [&](uint8_t r, uint8_t g, uint8_t b) { table.insert(table.end(), {b, g, r, 0}); };
    if (mode == QzDoc::kModeRgb) {
        bits = 24;
    } else if (mode == QzDoc::kModeBilevel) {
        bits = 1;
        // Black first and white second make set bits white, so bilevel rows can be copied
        // unchanged and read back without complementing.
        entry(0, 0, 0);
        // Only a palette of exactly 16 colours is stored with 4 bits. One of 20 takes 8 bits, and
        // its table is filled up with 236 black entries.
        entry(255, 255, 255);
    } else if (mode == QzDoc::kModeIndexed && palette && palette->GetCount() == 16) {
        bits = 4;
        for (int i = 0; i < 16; ++i)
            entry(palette->Entry(i).red, palette->Entry(i).green, palette->Entry(i).blue);
    } else {
        bits = 8;
        for (int i = 0; i < 256; ++i) {
            if (mode == QzDoc::kModeGray)
                entry(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
            else if (palette && i < palette->GetCount())
                entry(palette->Entry(i).red, palette->Entry(i).green, palette->Entry(i).blue);
            else
                entry(0, 0, 0);
        }
    }
    const uint32_t stride = static_cast<uint32_t>(DibRowBytes(static_cast<size_t>(width), bits));
    const uint32_t pixelOffset =
        static_cast<uint32_t>((disk ? kBmpFileHeaderBytes : 0) + kDibHeaderBytes + table.size());
    // Worked out in 64 bits: 32767 x 32767 in RGB has a stride of 98304 and takes 3221127168
    // bytes, more than a signed 32-bit number holds. The header's size fields have 32 bits, hence
    // the test before narrowing.
    const uint64_t imageBytes = uint64_t(stride) * uint64_t(height);
    if (imageBytes + pixelOffset > UINT32_MAX) return QzDoc::kBadData;
    int16_t dpi[2] = {0, 0};
    GetResolution(1, dpi);

    // Header fields that are not set below stay zero.
    std::vector<uint8_t> head(pixelOffset, 0);
    uint8_t* h = head.data();
    if (disk) {
        h[0] = 'B';
        h[1] = 'M';
        Put32(h + 2, static_cast<uint32_t>(pixelOffset + imageBytes));
        Put32(h + 10, pixelOffset);
        // From here h points at the information header, so the same field offsets serve disk and
        // memory files.
        h += kBmpFileHeaderBytes;
    }
    Put32(h + kDibSizeAt, kDibHeaderBytes);
    Put32(h + kDibWidthAt, static_cast<uint32_t>(width));
    // A positive height marks the rows as bottom-up, which is the order the loop below writes.
    Put32(h + kDibHeightAt, static_cast<uint32_t>(height));
    Put16(h + kDibPlanesAt, 1);
    Put16(h + kDibBitCountAt, static_cast<uint32_t>(bits));
    Put32(h + kDibCompressionAt, kDibCompressionNone);
    Put32(h + kDibImageSizeAt, static_cast<uint32_t>(imageBytes));
    Put32(h + kDibXPelsAt, static_cast<uint32_t>(DpiToPelsPerMeter(dpi[0])));
    Put32(h + kDibYPelsAt, static_cast<uint32_t>(DpiToPelsPerMeter(dpi[1])));
    // Gives 2, 16 or 256, and 0 for 24 bits, where there is no table.
    Put32(h + kDibColorsUsedAt, static_cast<uint32_t>(table.size() / kDibColorEntryBytes));
    if (!table.empty()) std::memcpy(h + kDibHeaderBytes, table.data(), table.size());
    if (file->Write(head.data(), head.size()) != static_cast<int64_t>(head.size()))
        return QzDoc::kBadData;

    // Rows are stored bottom-up: fetching the bands from the bottom lets the
    // file be written front to back.
    const int channels = mode == QzDoc::kModeRgb ? kQzChanThree : kQzChanOne;
    const size_t inRow = mode == QzDoc::kModeRgb       ? size_t(width) * 3
                         : mode == QzDoc::kModeBilevel ? (size_t(width) + 7) / 8
                                                       : size_t(width);
    std::vector<uint8_t> rows(inRow * kBandRows);
    std::vector<uint8_t> stored(size_t(stride) * kBandRows);
    int done = 0;
    for (int bottom = height; bottom > 0;) {
        const int band = std::min(kBandRows, bottom);
        const int top = bottom - band;
        const QzRect rect(0, static_cast<int16_t>(top), static_cast<int16_t>(width),
                          static_cast<int16_t>(bottom));
        if (source->GetPixels(rows.data(), inRow, rect, channels, 1) != kQzOk)
            return QzDoc::kCannotStore;
        // Needed for each band: the 4-bit case ORs its halves into the bytes, so old pixels would
        // mix in, and the row padding must be zero.
        std::fill(stored.begin(), stored.end(), 0);
        for (int k = 0; k < band; ++k) {
            // The last row fetched is written first: for rows 6 to 9, k = 0 takes row 9.
            const uint8_t* in = rows.data() + size_t(band - 1 - k) * inRow;
            uint8_t* out = stored.data() + size_t(k) * stride;
            if (bits == 24) {
                for (int x = 0; x < width; ++x) {
                    out[3 * x] = in[3 * x + 2];
                    out[3 * x + 1] = in[3 * x + 1];
                    out[3 * x + 2] = in[3 * x];
                }
            } else if (bits == 4) {
                for (int x = 0; x < width; ++x)
                    out[x / 2] |= static_cast<uint8_t>((x & 1) ? in[x] & 0x0F : in[x] << 4);
            } else {
                // Rows of 1 and 8 bits already have the file's layout. The bytes between inRow and
                // the stride keep the zeros from the fill.
                std::memcpy(out, in, inRow);
            }
        }
        const size_t bytes = size_t(stride) * band;
        if (file->Write(stored.data(), bytes) != static_cast<int64_t>(bytes))
            return QzDoc::kBadData;
        bottom = top;
        // Rows are counted separately for the progress, because bottom runs downwards.
        done += band;
        level->SetPos(static_cast<int>(int64_t(done) * 100 / height));
        if (level->IsCancelled()) return QzDoc::kCancelled;
    }
    return QzDoc::kOk;
}
