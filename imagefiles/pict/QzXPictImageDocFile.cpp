/*
 * Writes and reads PICT pictures that hold one pixel image, one method for each stage of a
 * transfer, with a descriptor carrying size, class, palette and row buffers between the base class
 * and this code. A write goes from BeginWrite, which lays down everything ahead of the pixels,
 * through WriteRows to EndWritePlane, which closes the picture and fills in its size. A read goes
 * from BeginRead, which walks the opcodes to the pixel record and settles the row layout, to
 * ReadRows. The layout fields and buffers are members set in the Begin step, so rows cannot be
 * handled before it, and they must follow one another in file order. Failures come back as
 * negative codes, with the first reason kept as text.
 */
#include "imagefiles/pict/QzXPictImageDocFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/convert/QzPaletteBuilders.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/convert/QzXModeChanger.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXFile.h"
#include "imagefiles/tiff/QzTiffCodecs.h"

using Desc = QzXOldImageDescriptor;

namespace {

// Opcodes.
constexpr int kOpClip = 0x0001;
constexpr int kOpVersion = 0x0011;
constexpr int kOpBitsRect = 0x0090;
constexpr int kOpPackBitsRect = 0x0098;
constexpr int kOpDirectBitsRect = 0x009A;
constexpr int kOpLongComment = 0x00A1;
constexpr int kOpEndOfPicture = 0x00FF;
constexpr int kOpHeader = 0x0C00;
constexpr int kExtendedVersion2 = 0xFFFE;

// The top bit of the row-bytes word marks a pixel map, which leaves 15 bits for the length. For
// 32-bit pixels that allows 8191 columns (32764 bytes), while 8192 would need 32768 and is
// refused.
constexpr int kMaxRowBytes = 0x7FFF;
// Rows narrower than this are stored unpacked whatever the opcode says.
constexpr int kMinPackedRowBytes = 8;
// Rows of at most this many bytes have a one-byte packed length.
constexpr int kMaxShortCountRowBytes = 250;
// Marks an opcode that cannot be stepped over. It shares the byte with the lengths, so an opcode
// with 255 bytes of data could not be entered in the table.
constexpr int kUnskippable = 0xFF;

// Data bytes of the opcodes 0x00..0xFF that may come before the pixels.
struct OpcodeLengths {
    // Indexed by opcode. The entries for the clip, the long comment, the three pixel opcodes and
    // the end of the picture are not consulted, because SkipOpcodes deals with those before it
    // looks here.
    uint8_t bytes[256];
    constexpr OpcodeLengths() : bytes{} {
        struct Range {
            int first, last, length;
        };
        // The ranges must go on covering 0x00 to 0xFF without a gap: an opcode left out would keep
        // length 0 and be skipped as if it had no data, putting the reader out of step with the
        // stream.
        constexpr Range ranges[] = {
            {0x00, 0x00, 0}, {0x01, 0x01, 10},  {0x02, 0x02, 8},   {0x03, 0x03, 2},
            {0x04, 0x04, 1}, {0x05, 0x05, 2},   {0x06, 0x07, 4},   {0x08, 0x08, 2},
            {0x09, 0x0A, 8}, {0x0B, 0x0C, 4},   {0x0D, 0x0D, 2},   {0x0E, 0x0F, 4},
            {0x10, 0x10, 8}, {0x11, 0x11, 1},   {0x12, 0x14, 255}, {0x15, 0x16, 2},
            {0x17, 0x19, 0}, {0x1A, 0x1B, 255}, {0x1C, 0x1C, 0},   {0x1D, 0x1D, 255},
            {0x1E, 0x1E, 0}, {0x1F, 0x1F, 255}, {0x20, 0x20, 8},   {0x21, 0x21, 4},
            {0x22, 0x22, 6}, {0x23, 0x23, 2},   {0x24, 0x2F, 255}, {0x30, 0x37, 8},
            {0x38, 0x3F, 0}, {0x40, 0x47, 8},   {0x48, 0x4F, 0},   {0x50, 0x57, 8},
            {0x58, 0x5F, 0}, {0x60, 0x67, 12},  {0x68, 0x6F, 4},   {0x70, 0x77, 255},
            {0x78, 0x7F, 0}, {0x80, 0x87, 255}, {0x88, 0x8F, 0},   {0x90, 0x9F, 255},
            {0xA0, 0xA0, 2}, {0xA1, 0xFE, 255}, {0xFF, 0xFF, 2},
        };
        for (const Range& r : ranges)
            for (int op = r.first; op <= r.last; ++op) bytes[op] = static_cast<uint8_t>(r.length);
    }
};
constexpr OpcodeLengths kOpcodeLengths;

// PackBits of one row: runs of three or more equal bytes repeat, the rest
// goes out as literals of at most 128 bytes.
void PackRow(const uint8_t* src, size_t n, std::vector<uint8_t>& out) {
    // Clearing keeps the capacity BeginWrite reserved, so packing a row does not normally
    // allocate.
    out.clear();
    size_t i = 0;
    size_t literal = 0;  // start of the pending literal
    // Emits the bytes from literal up to end. The count byte is the length less one, so 128 bytes
    // go out behind 127 and a literal of 130 becomes pieces of 128 and 2.
    auto flushLiteral = [&](size_t end) {
        while (literal < end) {
            const size_t piece = std::min<size_t>(end - literal, 128);
            out.push_back(static_cast<uint8_t>(piece - 1));
            out.insert(out.end(), src + literal, src + literal + piece);
            literal += piece;
        }
    };
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && src[i + run] == src[i]) ++run;
        // A pair costs two bytes either way, and coding it as a run would split the literal around
        // it, so it stays in the literal. For 5 5 5 5 7 8 the output is 253 5, then 1 7 8.
        if (run >= 3) {
            flushLiteral(i);
            // Runs of 3 to 128 give 254 down to 129. The value 128 is never produced, and
            // UnpackRow treats it as a byte without data.
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(src[i]);
            i += run;
            literal = i;
        } else {
            // The bytes stay pending: literal does not move, so the next flush picks them up.
            i += run;
        }
    }
    flushLiteral(n);
}

// Unpacks exactly want bytes from the n packed bytes of one row; bytes left
// after the row is full are ignored. False when the row comes out short or a
// run would pass its end.
bool UnpackRow(const uint8_t* src, size_t n, uint8_t* dst, size_t want) {
    size_t in = 0, out = 0;
    while (out < want) {
        if (in >= n) return false;
        const int c = src[in++];
        // Counts are compared with what remains (n - in, want - out) instead of being added to the
        // positions, so neither buffer is overrun and no sum can wrap. A control byte of 128
        // matches neither branch and is passed over.
        if (c < 128) {
            const size_t count = static_cast<size_t>(c) + 1;
            if (count > n - in || count > want - out) return false;
            std::memcpy(dst + out, src + in, count);
            in += count;
            out += count;
        } else if (c > 128) {
            const size_t count = 257 - static_cast<size_t>(c);
            if (in >= n || count > want - out) return false;
            std::memset(dst + out, src[in++], count);
            out += count;
        }
    }
    return true;
}

// Takes the whole part of a 16.16 fixed-point resolution: 0x012C8000, which is 300.5, gives 300. A
// whole part of 0 falls back to 72, and the cap at 32767 keeps the result within the descriptor's
// 16-bit fields.
int Dpi(uint32_t fixedResolution) {
    const uint32_t whole = fixedResolution >> 16;
    if (whole == 0) return 72;
    return static_cast<int>(std::min<uint32_t>(whole, 32767));
}

// The members stand in the order the file stores them, so four words in sequence can initialise
// one. They are int because the difference of two 16-bit edges can reach 65535.
struct Rect16 {
    int top, left, bottom, right;
    int Height() const { return bottom - top; }
    int Width() const { return right - left; }
};

}  // namespace

// The kind is set here and not by the constructor. The caller gets a new object, or null when
// memory runs out.
QzXDocumentFile* QzXPictImageDocFile::CreateQzXPictImageDocFile() {
    auto* doc = new (std::nothrow) QzXPictImageDocFile;
    if (doc) doc->SetKind(QzDoc::kKindPict);
    return doc;
}

QzXPictImageDocFile::QzXPictImageDocFile() = default;

// Copies the base part and the write options. The stream, the row buffers and the layout of a
// transfer in progress are not carried over, so the copy must start with a Begin step of its own.
QzXPictImageDocFile::QzXPictImageDocFile(const QzXPictImageDocFile& other)
    : QzXOldImageDocFile(other), m_writeOptions(other.m_writeOptions) {}

QzXPictImageDocFile::~QzXPictImageDocFile() = default;

QzXDocumentFile* QzXPictImageDocFile::Clone() const {
    return new (std::nothrow) QzXPictImageDocFile(*this);
}

// Keeps the first reason until the next BeginRead or BeginWrite clears it, so a later failure that
// follows from the first does not hide it. The code is handed straight back, which lets callers
// refuse in a return statement.
int QzXPictImageDocFile::Refuse(const char* why, int code) {
    if (m_refusal.empty()) m_refusal = why;
    return code;
}

// Swapping with an empty vector gives the memory back, which clear alone would not do for the two
// row buffers. Both Begin steps call this too, so nothing is left over from a transfer that
// stopped halfway.
void QzXPictImageDocFile::FreeBuffers() {
    m_io.reset();
    std::vector<uint8_t>().swap(m_row);
    std::vector<uint8_t>().swap(m_packed);
    m_colourTable.clear();
}

// ---- writing ----

int QzXPictImageDocFile::WriteImage(QzXImage* source, QzProgress* progress) {
    // Any of the three reduction options turns an RGB picture into an indexed one before writing.
    // Pictures in other modes, and a null source, go to the base class unchanged.
    const int reduce =
        m_writeOptions & (kOptionReduceStandard | kOptionReduceOptimal | kOptionReduceWeighted);
    if (!reduce || !source || GetPixelMode() != QzDoc::kModeRgb)
        return QzXOldImageDocFile::WriteImage(source, progress);
    // The picture is written through an indexed view of it, and the file's
    // colour table is the palette that view maps to.
    std::unique_ptr<QzPalette> palette;
    int made = 0;
    // The standard palette wins when several options are set. The weighted option alone is enough
    // to ask for an optimal palette.
    if (reduce & kOptionReduceStandard)
        made = CreateStandardPalette(palette, 8);
    else
        made = CreateOptimalPalette(palette, source, 256, (reduce & kOptionReduceWeighted) ? 1 : 0);
    if (made != 0 || !palette) return SetError(QzDoc::kNoMemory);
    // Declared after the palette and so destroyed before it, which matters because the view is
    // attached with a bare pointer to that palette.
    std::unique_ptr<QzXModeChangedImage> indexed(new QzXModeChangedImage);
    if (!indexed) return SetError(QzDoc::kNoMemory);
    if (indexed->Attach(source, kQzPixIndexed, palette.get(), kQzDitherMethodThreshold) != kQzOk)
        return SetError(QzDoc::kNoMemory);
    // The resolution is fetched before the document's description is replaced, then handed to
    // SetHeader so the file keeps it. Setting the indexed mode there makes the base class treat
    // the picture as a palette one.
    int16_t dpi[2] = {0, 0};
    GetResolution(1, dpi);
    TakeImageInfo(indexed.get());
    SetHeader(GetWidth(), GetHeight(), QzDoc::kModeIndexed, dpi[0], dpi[1]);
    return QzXOldImageDocFile::WriteImage(indexed.get(), progress);
}

// Stores the high byte first and adds to m_written, the count that decides the padding and the
// size field at the end. Bytes written straight through m_io must be added to it by hand.
int QzXPictImageDocFile::Put16(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    if (m_io->Write(bytes, 2) < 0) return Refuse("the picture cannot be written", kHookShortWrite);
    m_written += 2;
    return 0;
}

int QzXPictImageDocFile::Put32(uint32_t value) {
    if (Put16(static_cast<uint16_t>(value >> 16)) < 0) return kHookShortWrite;
    return Put16(static_cast<uint16_t>(value));
}

// Rectangles go out as top, left, bottom, right with the corner at 0,0, which is why the height
// comes before the width.
int QzXPictImageDocFile::PutRect(int height, int width) {
    for (int v : {0, 0, height, width})
        if (Put16(static_cast<uint16_t>(v)) < 0) return kHookShortWrite;
    return 0;
}

// Chooses the stored form of a row from the colour class, tells the base class through planes[0]
// what rows to supply, and writes everything up to the first row. The order of the words written
// below is the file format itself and must match what the reading methods expect.
int QzXPictImageDocFile::BeginWrite(Desc* d) {
    m_refusal.clear();
    FreeBuffers();
    m_version = 2;
    m_colourClass = d->colourClass;
    m_width = d->width;
    m_height = d->height;
    const int w = d->width;
    // Indexed and bilevel rows are padded to an even byte count: 17 bilevel pixels need 3 bytes
    // and take 4. Rows of 16 and 32-bit pixels are even already.
    auto even = [](int n) { return (n + 1) & ~1; };
    int sourceBits = 8;
    switch (m_colourClass) {
    case Desc::kClassRgb:
        m_pixelSize = 32;
        m_rowBytes = w * 4;
        m_componentCount = 3;
        sourceBits = 24;
        break;
    case Desc::kClassKeep:  // 16-bit RGB
        m_pixelSize = 16;
        m_rowBytes = w * 2;
        m_componentCount = 3;
        sourceBits = 24;
        break;
    case Desc::kClassPalette:
    case Desc::kClassGray:
        m_pixelSize = 8;
        m_rowBytes = even(w);
        break;
    // The source still supplies one byte for each pixel here, since sourceBits stays 8. PrepareRow
    // packs two of them into a stored byte.
    case Desc::kClassGray4:
        m_pixelSize = 4;
        m_rowBytes = even((w + 1) / 2);
        break;
    case Desc::kClassBilevel:
        m_pixelSize = 1;
        m_rowBytes = even((w + 7) / 8);
        sourceBits = 1;
        break;
    default:
        return Refuse("PICT files hold bilevel, grey, indexed and RGB pictures only");
    }
    if (w < 1 || d->height < 1) return Refuse("the picture is empty");
    if (m_rowBytes > kMaxRowBytes)
        return Refuse("the picture is too wide for PICT", kHookShortWrite);
    const bool direct = m_pixelSize >= 16;
    // Rows below eight bytes are stored unpacked; direct pixels then say so.
    const bool packed = m_rowBytes >= kMinPackedRowBytes;
    // An RGB picture 2 pixels wide has rows of 8 bytes and is stored as packed planes; at 1 pixel
    // wide the row is 4 bytes and is stored unpacked. ReadPixelRecord applies the same threshold,
    // so the two must change together.
    m_pixelData = !direct ? (packed ? PixelData::kPacked : PixelData::kUnpacked)
                  : m_pixelSize == 32 && packed ? PixelData::kDirectPlanar
                  : packed                      ? PixelData::kPacked
                                                : PixelData::kDirectUnpacked;
    const int sourceRowBytes = (w * sourceBits + 7) / 8;
    d->planeCount = 1;
    d->planes[0] = {static_cast<int16_t>(sourceBits), d->width, d->height, sourceRowBytes,
                    sourceBits == 24 ? Desc::kChannelsThree : Desc::kChannelsOne};
    // Planar rows hold three planes of one byte per pixel, without the unused fourth byte that
    // m_rowBytes counts. At 100 pixels m_rowBytes is 400 while the prepared row is 300.
    const size_t prepared =
        m_pixelData == PixelData::kDirectPlanar ? size_t(w) * 3 : size_t(m_rowBytes);
    try {
        m_row.assign(prepared, 0);
        // Room for the worst case, a row without runs: one count byte for each 128 literal bytes
        // or part of them. A run saves at least one byte, which pays for the extra count where it
        // splits a literal.
        m_packed.reserve(prepared + prepared / 128 + 2);
        m_io.reset(new QzTiff::BufIo(d->file));
    } catch (const std::bad_alloc&) {
        return Refuse("out of memory", kHookNoMemory);
    }

    const int xDpi = d->xDpi > 0 ? d->xDpi : 72;
    const int yDpi = d->yDpi > 0 ? d->yDpi : 72;
    QzXFile* file = d->file;
    m_written = 0;
    if (file->Seek(QzFile::kSeekSet, 0) != 0)
        return Refuse("the picture cannot be written", kHookShortWrite);
    // Disk files begin with 512 zero bytes that memory pictures do not have. They are left out of
    // m_written, so parity and the size field count from the picture's own start.
    if (!file->IsMemoryFile()) {
        const uint8_t zeros[kDiskHeaderBytes] = {};
        if (m_io->Write(zeros, sizeof zeros) < 0)
            return Refuse("the picture cannot be written", kHookShortWrite);
        m_pictureStart = kDiskHeaderBytes;
    } else {
        m_pictureStart = 0;
    }
    const uint32_t xRes = uint32_t(xDpi) << 16, yRes = uint32_t(yDpi) << 16;
    const int opcode = direct ? kOpDirectBitsRect : kOpPackBitsRect;
    const int packType = m_pixelData == PixelData::kDirectPlanar     ? 4
                         : m_pixelData == PixelData::kDirectUnpacked ? 1
                                                                     : 0;
    const int componentSize = m_pixelSize == 32 ? 8 : m_pixelSize == 16 ? 5 : m_pixelSize;
    // Results are gathered with OR so the layout below reads straight down. Writing goes on after
    // a failure, and the return at the end turns any nonzero value into one code.
    int failed = 0;
    auto p16 = [&](int v) { failed |= Put16(static_cast<uint16_t>(v)); };
    auto p32 = [&](uint32_t v) { failed |= Put32(v); };
    auto rect = [&]() { failed |= PutRect(m_height, w); };
    p16(0);  // picture size, patched at the end
    // The picture frame is in points of 1/72 inch: 3000 pixels at 300 dpi give 720. The size in
    // pixels goes into the header's source rectangle below.
    failed |= PutRect(m_height * 72 / yDpi, w * 72 / xDpi);
    p16(kOpVersion);
    p16(0x02FF);
    p16(kOpHeader);
    // This version value tells the reader that the header holds resolutions and a source rectangle
    // in pixels. With another value ReadPictureHeader would have no pixel size to check against.
    p16(kExtendedVersion2);
    p16(0);
    p32(xRes);
    p32(yRes);
    rect();
    p32(0);
    p16(kOpClip);
    // The region's length counts its own two bytes: 2 and the 8 of the rectangle.
    p16(10);
    rect();
    p16(opcode);
    // Direct pixels carry four more bytes ahead of the pixel map, which SkipOpcodes steps over
    // when reading.
    if (direct) p32(0x000000FF);
    // The high bit announces a full pixel map. Without it ReadPixelRecord would take the record
    // for a plain bilevel bitmap.
    p16(m_rowBytes | 0x8000);
    rect();
    p16(0);  // pixel-map version
    p16(packType);
    p32(0);  // packed size
    p32(xRes);
    p32(yRes);
    p16(direct ? 16 : 0);  // pixel type
    p16(m_pixelSize);
    p16(m_componentCount);
    p16(componentSize);
    p32(0);  // plane bytes
    p32(0);  // colour-table handle
    p32(0);  // reserved
    if (!direct) {
        // The table always covers every value a pixel can take, even when the palette is shorter;
        // palette indexes past paletteCount become black. The count is stored less one, so 256
        // entries are written as 255.
        const int entries = m_pixelSize == 1 ? 2 : m_pixelSize == 4 ? 16 : 256;
        p32(0);  // seed
        p16(0);  // flags
        p16(entries - 1);
        for (int k = 0; k < entries; ++k) {
            // Stored values are inverted, so entry k is the colour of 255 - k
            // (15 - k for 4-bit grey); bilevel 0 is white.
            const int i = entries - 1 - k;
            uint16_t r, g, b;
            if (m_pixelSize == 1) {
                r = g = b = k == 0 ? 0xFFFF : 0;
            } else if (m_pixelSize == 4) {
                // Repeats the 4-bit level through all 16 bits: level 12 gives 204 * 257 = 0xCCCC.
                // ReadColourTable recognises exactly this sequence as 4-bit grey.
                r = g = b = static_cast<uint16_t>((i * 16 + i) * 257);
            } else if (m_colourClass == Desc::kClassPalette && i < d->paletteCount) {
                // Multiplying by 257 copies the byte into both halves, so 0x80 becomes 0x8080 and
                // 255 reaches 65535. The reader takes the high byte and gets the same value back.
                // Palette index 10 is stored as pixel 245, and entry 245 holds its colour.
                r = static_cast<uint16_t>(d->palette[i][0] * 257);
                g = static_cast<uint16_t>(d->palette[i][1] * 257);
                b = static_cast<uint16_t>(d->palette[i][2] * 257);
            } else if (m_colourClass == Desc::kClassPalette) {
                r = g = b = 0;
            } else {
                r = g = b = static_cast<uint16_t>(i * 257);
            }
            p16(k);
            p16(r);
            p16(g);
            p16(b);
        }
    }
    // Source and destination rectangles are the same, so the picture is drawn at its own size.
    rect();
    rect();
    p16(0);  // transfer mode
    return failed ? kHookShortWrite : 0;
}

int QzXPictImageDocFile::BeginWritePlane(Desc* d) {
    (void)d;
    return 0;
}

// Turns one source row into its stored form in m_row, which BeginWrite has sized and zeroed.
// Padding bytes past the picture's width are not written here and so stay 0.
void QzXPictImageDocFile::PrepareRow(const uint8_t* in, int width) {
    uint8_t* out = m_row.data();
    const size_t w = static_cast<size_t>(width);
    switch (m_pixelSize) {
    case 32:
        if (m_pixelData == PixelData::kDirectPlanar) {
            // The planes follow one another as all red, all green, all blue. Equal neighbours then
            // sit side by side, which gives PackRow longer runs than interleaved pixels would.
            for (size_t x = 0; x < w; ++x) {
                out[x] = in[3 * x];
                out[w + x] = in[3 * x + 1];
                out[2 * w + x] = in[3 * x + 2];
            }
        } else {
            for (size_t x = 0; x < w; ++x) {
                // The unused byte comes first, so the colours start at offset 1 of each pixel;
                // ReadRow copies from the same place.
                out[4 * x] = 0;
                std::memcpy(out + 4 * x + 1, in + 3 * x, 3);
            }
        }
        break;
    case 16:
        for (size_t x = 0; x < w; ++x) {
            // Five bits per colour with red highest and the top bit 0: 255, 128, 0 gives 31, 16, 0
            // and so 0x7E00.
            const uint16_t v = static_cast<uint16_t>(
                (in[3 * x] >> 3) << 10 | (in[3 * x + 1] >> 3) << 5 | in[3 * x + 2] >> 3);
            out[2 * x] = static_cast<uint8_t>(v >> 8);
            out[2 * x + 1] = static_cast<uint8_t>(v);
        }
        break;
    case 8:
        // The inversion matches the reversed order of the colour table written by BeginWrite;
        // changing one without the other would give wrong colours.
        for (size_t x = 0; x < w; ++x) out[x] = static_cast<uint8_t>(255 - in[x]);
        break;
    case 4:
        // Nibbles are ORed in below, so bits of the previous row would show through without this.
        // Samples 3 and 15 become 12 and 0, stored as 0xC0.
        std::fill(m_row.begin(), m_row.end(), 0);
        for (size_t x = 0; x < w; ++x) {
            const uint8_t nibble = static_cast<uint8_t>(~in[x] & 0x0F);
            out[x / 2] |= (x % 2) ? nibble : static_cast<uint8_t>(nibble << 4);
        }
        break;
    default: {  // bilevel: set bits are black in PICT, white in ours
        const size_t bytes = (w + 7) / 8;
        for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(~in[i]);
        // Clears the padding bits the inversion has set. At 10 pixels, 0xFF00 >> 2 leaves 0xC0 in
        // the low byte, which keeps the two bits in use.
        if (w % 8) out[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (w % 8));
        break;
    }
    }
}

// Writes the d->rows rows that stand in d->pixels and goes on from wherever the stream stands.
// Unpacked rows go out bare, packed ones behind their length.
int QzXPictImageDocFile::WriteRows(Desc* d) {
    const Desc::Plane& plane = d->planes[0];
    for (int r = 0; r < d->rows; ++r) {
        PrepareRow(d->pixels + size_t(r) * size_t(plane.bytesPerRow), plane.width);
        if (m_pixelData == PixelData::kUnpacked || m_pixelData == PixelData::kDirectUnpacked) {
            if (m_io->Write(m_row.data(), m_row.size()) < 0)
                return Refuse("the picture cannot be written", kHookShortWrite);
            m_written += static_cast<int64_t>(m_row.size());
            continue;
        }
        PackRow(m_row.data(), m_row.size(), m_packed);
        if (m_packed.empty()) return -1;
        // Very wide rows without runs can outgrow the limit: 32766 bytes need 256 count bytes and
        // come to 33022. ReadRow's buffer is sized by the same limit.
        if (m_packed.size() > size_t(kMaxRowBytes))
            return Refuse("a packed row is too long for PICT", kHookShortWrite);
        const uint16_t count = static_cast<uint16_t>(m_packed.size());
        int failed = 0;
        // The width of the count depends on the unpacked row size, not on the packed length, so
        // the reader can tell it in advance. A row of 250 bytes packs to at most 252, which still
        // fits one byte.
        if (m_rowBytes > kMaxShortCountRowBytes) {
            failed = Put16(count);
        } else {
            const uint8_t one = static_cast<uint8_t>(count);
            failed = m_io->Write(&one, 1);
            ++m_written;
        }
        if (failed < 0 || m_io->Write(m_packed.data(), m_packed.size()) < 0)
            return Refuse("the picture cannot be written", kHookShortWrite);
        m_written += static_cast<int64_t>(m_packed.size());
    }
    return 0;
}

int QzXPictImageDocFile::EndWritePlane(Desc* d) {
    if (!m_io) return kHookShortWrite;
    // One-byte counts and odd packed lengths can leave the stream at an odd position, and
    // version-2 opcodes start on even ones.
    if (m_written % 2) {
        const uint8_t zero = 0;
        if (m_io->Write(&zero, 1) < 0)
            return Refuse("the picture cannot be written", kHookShortWrite);
        ++m_written;
    }
    // The flush must come before the seek: the size below is written to the file directly, past
    // m_io, and pending data would otherwise land in the wrong place.
    if (Put16(kOpEndOfPicture) < 0 || !m_io->Flush()) return kHookShortWrite;
    // The size field holds the low 16 bits of the picture's length.
    const uint8_t size[2] = {static_cast<uint8_t>(m_written >> 8), static_cast<uint8_t>(m_written)};
    QzXFile* file = d->file;
    if (file->Seek(QzFile::kSeekSet, m_pictureStart) != m_pictureStart || file->Write(size, 2) != 2)
        return Refuse("the picture cannot be written", kHookShortWrite);
    std::vector<uint8_t>().swap(m_row);
    std::vector<uint8_t>().swap(m_packed);
    return 0;
}

int QzXPictImageDocFile::EndWrite(Desc* d) {
    (void)d;
    FreeBuffers();
    return 0;
}

// ---- reading ----

int QzXPictImageDocFile::BeginRead(Desc* d) {
    m_refusal.clear();
    FreeBuffers();
    if (!d->file) return Refuse("no file is being read");
    try {
        m_io.reset(new QzTiff::BufIo(d->file));
    } catch (const std::bad_alloc&) {
        return Refuse("out of memory", kHookNoMemory);
    }
    if (d->file->Seek(QzFile::kSeekSet, 0) != 0)
        return Refuse("the file cannot be read", kHookShortRead);
    const int header = ReadPictureHeader(d);
    if (header < 0) return header;
    bool direct = false;
    const int ops = SkipOpcodes(&direct);
    if (ops < 0) return ops;
    return ReadPixelRecord(d, direct);
}

// Reads up to the opcodes: the zero header of a disk file, the picture
// frame and the version; the rectangle the pixel bounds must match is kept
// in m_width/m_height (0 when the picture names none in pixels).
int QzXPictImageDocFile::ReadPictureHeader(Desc* d) {
    QzTiff::BufIo& io = *m_io;
    if (!d->file->IsMemoryFile()) {
        uint8_t header[kDiskHeaderBytes];
        if (io.Read(header, sizeof header) < 0)
            return Refuse("the file is shorter than a PICT header", kHookShortRead);
        for (uint8_t b : header)
            if (b) return Refuse("the 512-byte header of the file is not empty");
        // Puts the file itself at the picture's start, however far the reader has gone, before its
        // count is reset.
        if (d->file->Seek(QzFile::kSeekSet, kDiskHeaderBytes) != kDiskHeaderBytes)
            return Refuse("the file cannot be read", kHookShortRead);
    }
    io.Reset();  // positions from here on count from the picture's start
    // Takes the size word, the frame and the first byte of the version opcode. The size is not
    // looked at, since it may hold just the low bits of the real length.
    uint8_t start[11];
    if (io.Read(start, sizeof start) < 0) return Refuse("the picture is cut short", kHookShortRead);
    auto be16 = [](const uint8_t* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); };
    const Rect16 frame{be16(start + 2), be16(start + 4), be16(start + 6), be16(start + 8)};
    if (frame.bottom < frame.top || frame.right < frame.left)
        return Refuse("the picture frame is upside down");
    m_width = frame.Width();
    m_height = frame.Height();
    // A version-1 opcode is one byte, so 0x11 stands here. In version 2 it is the word 0x0011 and
    // this byte is 0; whatever else turns up is read as version 2 and has to pass the header check
    // below.
    if (start[10] == kOpVersion) {
        m_version = 1;
        if (io.GetByte() < 0) return Refuse("the picture is cut short", kHookShortRead);
        return 0;
    }
    m_version = 2;
    // The rest of the version opcode, then the header opcode and its 24 bytes.
    uint8_t rest[29];
    if (io.Read(rest, sizeof rest) < 0) return Refuse("the picture is cut short", kHookShortRead);
    // The lambda returns signed words, so 0xFFFE would arrive as -2 and not equal the constant
    // without the cast. The 11 and 29 bytes read so far make 40, an even position for the first
    // opcode.
    const int headerOp = uint16_t(be16(rest + 3));
    const int headerVersion = uint16_t(be16(rest + 5));
    if (headerOp != kOpHeader) return Refuse("the version-2 picture has no header");
    if (headerVersion == kExtendedVersion2) {
        const Rect16 source{be16(rest + 17), be16(rest + 19), be16(rest + 21), be16(rest + 23)};
        if (source.bottom < source.top || source.right < source.left)
            return Refuse("the source rectangle is upside down");
        m_width = source.Width();
        m_height = source.Height();
    } else {
        // The older version-2 header gives the frame in points only.
        m_width = m_height = 0;
    }
    return 0;
}

// Steps over opcodes until one with pixels comes, and leaves the stream at its pixel record. Each
// pass consumes at least one byte, so a damaged file ends the loop by running out.
int QzXPictImageDocFile::SkipOpcodes(bool* direct) {
    QzTiff::BufIo& io = *m_io;
    auto skip = [&io](size_t n) {
        while (n--)
            if (io.GetByte() < 0) return false;
        return true;
    };
    auto word = [&io](int* out) {
        const int hi = io.GetByte();
        const int lo = io.GetByte();
        if (lo < 0 || hi < 0) return false;
        *out = hi << 8 | lo;
        return true;
    };
    for (;;) {
        int op = 0;
        if (m_version == 1) {
            op = io.GetByte();
            if (op < 0) return Refuse("the picture ends before its pixels", kHookShortRead);
        } else {
            // Version-2 opcodes start on even positions.
            if (io.Consumed() % 2 && io.GetByte() < 0)
                return Refuse("the picture ends before its pixels", kHookShortRead);
            if (!word(&op)) return Refuse("the picture ends before its pixels", kHookShortRead);
        }
        switch (op) {
        case kOpBitsRect:
            m_pixelData = PixelData::kUnpacked;
            *direct = false;
            return 0;
        case kOpPackBitsRect:
            m_pixelData = PixelData::kPacked;
            *direct = false;
            return 0;
        case kOpDirectBitsRect:
            // The pixel layout is not set for direct pixels, because it depends on the pack type
            // that ReadPixelRecord finds in the pixel map.
            if (!skip(4)) return Refuse("the picture ends before its pixels", kHookShortRead);
            *direct = true;
            return 0;
        case kOpLongComment: {
            // The kind is read to get past it and is otherwise ignored.
            int kind = 0, length = 0;
            if (!word(&kind) || !word(&length) || !skip(size_t(length)))
                return Refuse("a comment runs past the end of the picture", kHookShortRead);
            continue;
        }
        case kOpClip: {
            // A clip region says how long it is; a rectangle is ten bytes.
            int size = 0;
            if (!word(&size)) return Refuse("the picture ends before its pixels", kHookShortRead);
            if (size < 10) return Refuse("a clip region is shorter than its rectangle");
            // The size word has been read already: a plain rectangle of size 10 leaves 8 bytes to
            // skip.
            if (!skip(size_t(size) - 2))
                return Refuse("a clip region runs past the end of the picture", kHookShortRead);
            continue;
        }
        default:
            break;
        }
        if (op == kOpEndOfPicture) return Refuse("the picture holds no pixels");
        // Besides refusing wide opcodes, this keeps the table lookup below within its 256 entries.
        if (op > kOpEndOfPicture)
            return Refuse("the picture uses an opcode this reader does not know");
        const int length = kOpcodeLengths.bytes[op];
        if (length == kUnskippable)
            return Refuse("the picture draws with opcodes other than one pixel image");
        if (!skip(size_t(length)))
            return Refuse("the picture ends before its pixels", kHookShortRead);
    }
}

// Fills m_colourTable and chooses the colour class from its contents. m_pixelSize must have been
// checked before, since it sets the table's smallest size.
int QzXPictImageDocFile::ReadColourTable(Desc* d) {
    QzTiff::BufIo& io = *m_io;
    uint8_t head[8];
    if (io.Read(head, sizeof head) < 0)
        return Refuse("the colour table is cut short", kHookShortRead);
    const int flags = head[4] << 8 | head[5];
    const int size = head[6] << 8 | head[7];
    const int entries = size + 1;
    if (size > 255) return Refuse("the colour table has more than 256 entries");
    // Pixels the table does not name show black.
    m_colourTable.assign(std::max<size_t>(size_t(entries), size_t(1) << m_pixelSize), {0, 0, 0});
    for (int k = 0; k < entries; ++k) {
        uint8_t e[8];
        if (io.Read(e, sizeof e) < 0)
            return Refuse("the colour table is cut short", kHookShortRead);
        const int value = e[0] << 8 | e[1];
        // A device table is in pixel order; others name each entry's pixel.
        const int index = (flags & 0x8000) || value >= entries ? k : value;
        m_colourTable[size_t(index)] = {static_cast<uint16_t>(e[2] << 8 | e[3]),
                                        static_cast<uint16_t>(e[4] << 8 | e[5]),
                                        static_cast<uint16_t>(e[6] << 8 | e[7])};
    }
    m_greyTable = true;
    for (int k = 0; k < entries; ++k) {
        const auto& c = m_colourTable[size_t(k)];
        if (c[0] != c[1] || c[1] != c[2]) m_greyTable = false;
    }
    if (m_pixelSize == 1) {
        m_colourClass = Desc::kClassBilevel;
    } else if (m_greyTable) {
        // The full 4-bit scale runs from white down in steps of 0x1111, so entry 1 is 0xEEEE and
        // entry 15 is 0. Any other grey table is handed out as ordinary 8-bit grey.
        bool standard4 = m_pixelSize == 4 && entries == 16;
        for (int k = 0; standard4 && k < 16; ++k)
            if (m_colourTable[size_t(k)][0] != 0xFFFF - 0x1111 * k) standard4 = false;
        m_colourClass = standard4 ? Desc::kClassGray4 : Desc::kClassGray;
    } else {
        m_colourClass = Desc::kClassPalette;
        // The count includes the black slots added for values the table does not name, so each
        // possible pixel value has a palette entry.
        d->paletteCount = static_cast<int16_t>(m_colourTable.size());
        for (size_t k = 0; k < m_colourTable.size(); ++k)
            for (int c = 0; c < 3; ++c)
                d->palette[k][c] = static_cast<uint8_t>(m_colourTable[k][c] >> 8);
    }
    return 0;
}

int QzXPictImageDocFile::ReadPixelRecord(Desc* d, bool direct) {
    QzTiff::BufIo& io = *m_io;
    uint8_t record[46];
    // A plain bitmap has just these 10 bytes before its rectangles. The other 36 are read once the
    // flag has shown that a pixel map follows.
    if (io.Read(record, 10) < 0) return Refuse("the pixel record is cut short", kHookShortRead);
    auto be16 = [](const uint8_t* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); };
    auto be32 = [](const uint8_t* p) {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    const int rowBytesField = uint16_t(be16(record));
    const Rect16 bounds{be16(record + 2), be16(record + 4), be16(record + 6), be16(record + 8)};
    m_rowBytes = rowBytesField & 0x7FFF;
    int xDpi = 72, yDpi = 72;
    m_componentCount = 1;
    m_greyTable = false;
    // Version-1 pictures are taken as bitmaps whatever the high bit says.
    const bool pixelMap = m_version == 2 && (rowBytesField & 0x8000);
    if (!pixelMap) {
        if (direct) return Refuse("direct pixels need a pixel map");
        m_pixelSize = 1;
        m_colourClass = Desc::kClassBilevel;
    } else {
        if (io.Read(record + 10, 36) < 0)
            return Refuse("the pixel map is cut short", kHookShortRead);
        const int packType = be16(record + 12);
        xDpi = Dpi(be32(record + 18));
        yDpi = Dpi(be32(record + 22));
        m_pixelSize = be16(record + 28);
        m_componentCount = be16(record + 30);
        const int componentSize = be16(record + 32);
        if (m_componentCount != 1 && m_componentCount != 3 && m_componentCount != 4)
            return Refuse("the pixel map has an unknown number of components");
        // Three components of 5 bits make 15 and fit 16-bit pixels; four of 8 bits fill 32
        // exactly.
        if (componentSize < 1 || m_componentCount * componentSize > m_pixelSize)
            return Refuse("the pixel map's components do not fit its pixels");
        if (direct) {
            if ((m_pixelSize != 16 && m_pixelSize != 32) || m_componentCount < 3)
                return Refuse("direct pixels are 16 or 32 bits of RGB");
            if (packType == 1)
                m_pixelData = PixelData::kDirectUnpacked;
            else if (m_pixelSize == 32 && (packType == 0 || packType == 4))
                m_pixelData = PixelData::kDirectPlanar;
            else if (m_pixelSize == 16 && packType == 0)
                m_pixelData = PixelData::kPacked;
            else
                return Refuse("the pixels are packed in a way this reader does not know");
            // The 16-bit class is kept apart from ordinary RGB, although ReadRow expands both to
            // three bytes per pixel.
            m_colourClass = m_pixelSize == 16 ? Desc::kClassKeep : Desc::kClassRgb;
        } else {
            if (m_pixelSize != 1 && m_pixelSize != 2 && m_pixelSize != 4 && m_pixelSize != 8)
                return Refuse("indexed pixels are 1, 2, 4 or 8 bits");
            if (m_componentCount != 1) return Refuse("indexed pixels have one component");
            const int table = ReadColourTable(d);
            if (table < 0) return table;
        }
    }
    const int width = bounds.Width(), height = bounds.Height();
    if (width < 1 || height < 1 || width > 32767 || height > 32767)
        return Refuse("the picture's size is not between 1 and 32767 pixels");
    const int64_t bitsPerRow = int64_t(width) * (m_pixelSize == 32 ? 32 : m_pixelSize);
    // ReadRow relies on this to stay inside m_row: 100 bilevel pixels need 13 bytes, and a shorter
    // row is refused. For planar pixels it also ensures that each plane, a quarter of the row
    // bytes, is at least as wide as the picture.
    if (m_rowBytes < 1 || (bitsPerRow + 7) / 8 > m_rowBytes)
        return Refuse("the rows are shorter than the picture is wide");
    if (m_rowBytes < kMinPackedRowBytes) {
        if (m_pixelData == PixelData::kPacked) m_pixelData = PixelData::kUnpacked;
        if (m_pixelData == PixelData::kDirectPlanar) m_pixelData = PixelData::kDirectUnpacked;
    }
    // Source and destination rectangles and the transfer mode.
    uint8_t tail[18];
    if (io.Read(tail, sizeof tail) < 0) return Refuse("the picture is cut short", kHookShortRead);
    // Both are 0 when the header named no pixel size, and then there is nothing to compare. A
    // frame with width and height exchanged is accepted too; the size handed out is that of the
    // pixels.
    if (m_width || m_height) {
        const bool same = m_width == width && m_height == height;
        const bool turned = m_width == height && m_height == width;
        if (!same && !turned) return Refuse("the picture's frame does not match its pixels");
    }
    m_width = width;
    m_height = height;

    // Pixels of 2, 4 and 8 bits are all delivered one to a byte; bilevel stays at one bit.
    const int outBits = m_pixelSize == 1 ? 1 : m_pixelSize <= 8 ? 8 : 24;
    d->colourClass = static_cast<int16_t>(m_colourClass);
    d->bitsPerPixel = static_cast<int16_t>(outBits);
    d->width = static_cast<int16_t>(width);
    d->height = static_cast<int16_t>(height);
    d->xDpi = static_cast<int16_t>(xDpi);
    d->yDpi = static_cast<int16_t>(yDpi);
    d->bytesPerRow = (width * outBits + 7) / 8;
    if (m_colourClass != Desc::kClassPalette) d->paletteCount = 0;
    d->planeCount = 1;
    d->planes[0] = {static_cast<int16_t>(outBits), d->width, d->height, d->bytesPerRow,
                    outBits == 24 ? Desc::kChannelsThree : Desc::kChannelsOne};
    // A planar row of four components includes the extra plane, so 100 pixels take 400 bytes
    // against 300 with three.
    const size_t stored = m_pixelData == PixelData::kDirectPlanar
                              ? size_t(m_componentCount) * size_t(m_rowBytes / 4)
                              : size_t(m_rowBytes);
    try {
        m_row.assign(stored, 0);
        m_packed.assign(size_t(kMaxRowBytes) + 1, 0);
    } catch (const std::bad_alloc&) {
        return Refuse("out of memory", kHookNoMemory);
    }
    return 0;
}

int QzXPictImageDocFile::BeginReadPlane(Desc* d) {
    (void)d;
    return m_io ? 0 : kHookBadPicture;
}

// Reads the next stored row and converts it to the layout announced in planes[0]. The stream moves
// on by one row, so rows cannot be fetched out of order or twice.
int QzXPictImageDocFile::ReadRow(uint8_t* out) {
    QzTiff::BufIo& io = *m_io;
    const size_t stored = m_row.size();
    if (m_pixelData == PixelData::kUnpacked || m_pixelData == PixelData::kDirectUnpacked) {
        if (io.Read(m_row.data(), stored) < 0)
            return Refuse("the rows are cut short", kHookShortRead);
    } else {
        // The count is one or two bytes by the same rule on m_rowBytes as in WriteRows.
        int count = io.GetByte();
        if (count >= 0 && m_rowBytes > kMaxShortCountRowBytes) {
            const int lo = io.GetByte();
            count = lo < 0 ? -1 : count << 8 | lo;
        }
        if (count < 0) return Refuse("the rows are cut short", kHookShortRead);
        // A two-byte count can claim more than any packed row of the widest
        // pixel map can take.
        if (size_t(count) > m_packed.size())
            return Refuse("a packed row is longer than a row can be");
        if (io.Read(m_packed.data(), size_t(count)) < 0)
            return Refuse("the rows are cut short", kHookShortRead);
        if (!UnpackRow(m_packed.data(), size_t(count), m_row.data(), stored))
            return Refuse("a packed row does not make one row");
    }
    const uint8_t* in = m_row.data();
    const size_t w = static_cast<size_t>(m_width);
    switch (m_pixelSize) {
    case 32:
        if (m_pixelData == PixelData::kDirectPlanar) {
            const size_t plane = size_t(m_rowBytes / 4);
            // With four components the first plane is not a colour and is stepped over; green and
            // blue follow red at one plane's distance.
            const uint8_t* red = in + (m_componentCount == 4 ? plane : 0);
            for (size_t x = 0; x < w; ++x) {
                out[3 * x] = red[x];
                out[3 * x + 1] = red[plane + x];
                out[3 * x + 2] = red[2 * plane + x];
            }
        } else {
            for (size_t x = 0; x < w; ++x) std::memcpy(out + 3 * x, in + 4 * x + 1, 3);
        }
        break;
    case 16:
        for (size_t x = 0; x < w; ++x) {
            const int v = in[2 * x] << 8 | in[2 * x + 1];
            const int c[3] = {(v >> 10) & 31, (v >> 5) & 31, v & 31};
            // Repeating the top bits at the bottom spreads 0..31 over the full 0..255: 31 gives
            // 255 and 16 gives 132.
            for (int k = 0; k < 3; ++k)
                out[3 * x + k] = static_cast<uint8_t>(c[k] << 3 | c[k] >> 2);
        }
        break;
    case 1:
        for (size_t i = 0; i < (w + 7) / 8; ++i) out[i] = static_cast<uint8_t>(~in[i]);
        break;
    default: {
        const int bits = m_pixelSize;
        const int perByte = 8 / bits;
        const int mask = (1 << bits) - 1;
        for (size_t x = 0; x < w; ++x) {
            // The leftmost pixel lies in the highest bits. For 2-bit pixels x = 5 is the second
            // pixel of byte 1, so the shift is 8 - 2 * 2 = 4.
            const int shift = 8 - bits * (1 + int(x % perByte));
            const int v = (in[x / perByte] >> shift) & mask;
            // Palette pictures hand out the index itself, while grey ones hand out the high byte
            // of the table's colour. An entry of 0xCCCC becomes 0xCC, whose low nibble, 12, is
            // what PrepareRow takes when the picture is written as 4-bit grey.
            out[x] = m_colourClass == Desc::kClassPalette
                         ? static_cast<uint8_t>(v)
                         : static_cast<uint8_t>(m_colourTable[size_t(v)][0] >> 8);
        }
        break;
    }
    }
    return 0;
}

// Fills d->pixels with the next d->rows rows and stops at the first that fails; the rows before it
// have been delivered.
int QzXPictImageDocFile::ReadRows(Desc* d) {
    if (!m_io) return kHookBadPicture;
    for (int r = 0; r < d->rows; ++r) {
        const int row = ReadRow(d->pixels + size_t(r) * size_t(d->planes[0].bytesPerRow));
        if (row < 0) return row;
    }
    return 0;
}

int QzXPictImageDocFile::EndReadPlane(Desc* d) {
    (void)d;
    return 0;
}

int QzXPictImageDocFile::EndRead(Desc* d) {
    (void)d;
    FreeBuffers();
    return 0;
}

// Runs the opening of a read just to fill the descriptor, then frees the buffers whether it worked
// or not. It answers 1 or 0 instead of a negative code, and the reason for a refusal stays in
// m_refusal.
int QzXPictImageDocFile::ReadHeaderInfo(QzXFile* file, Desc* d) {
    d->file = file;
    const int begun = BeginRead(d);
    EndRead(d);
    if (begun < 0) return 0;
    // 16-bit pictures are handed out as 24-bit RGB.
    if (d->colourClass == Desc::kClassKeep) d->colourClass = Desc::kClassRgb;
    return 1;
}

// Answers 0 without touching its arguments: no thumbnail is offered from the file.
int QzXPictImageDocFile::ReadThumbnailInfo(QzXFile* file, Desc* d, std::vector<uint8_t>* pixels) {
    (void)file;
    (void)d;
    (void)pixels;
    return 0;
}
