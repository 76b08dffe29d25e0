/*
 * Finds directories and tags in a TIFF file, decodes its strips into rows of pixels, and adds tags
 * and uncompressed strips. ReadHeader sets the byte order and file size the other methods rely on;
 * FindIfd walks the directory chain for the tag lookups, and OpenImage checks a directory and
 * caches what ReadRows needs. Writing appends: SetTag puts a new directory at the end and
 * redirects the link to it, WriteRows adds strips, and EndWriteImage fills in the strip tables.
 * The tags that shape an image have to be set before its first WriteRows. Failures leave a message
 * in m_error.
 */
#include "imagefiles/tiff/QzTiffFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "imagefiles/files/QzXFile.h"
#include "imagefiles/tiff/QzTiffCodecs.h"

namespace QzTiff {

namespace {

constexpr uint32_t kEntryBytes = 12;
constexpr int kRestartRows = 32;  // sequential reading keeps a restart point this often
constexpr uint16_t kMagic = 42;
constexpr uint32_t kT4TwoDimensional = 1;
constexpr uint32_t kT4Uncompressed = 2;

}  // namespace

// 0 stands for an unknown type. EntryBytes and SetTag refuse it, which also keeps SetTag from
// dividing by 0.
int TypeSize(int type) {
    switch (type) {
    case kTypeByte:
    case kTypeAscii:
    case kTypeSByte:
    case kTypeUndefined:
        return 1;
    case kTypeShort:
    case kTypeSShort:
        return 2;
    case kTypeLong:
    case kTypeSLong:
    case kTypeFloat:
        return 4;
    case kTypeRational:
    case kTypeSRational:
        return 8;
    default:
        return 0;
    }
}

// The type a tag gets when SetTag first adds it; one already in the directory keeps its stored
// type. A caller has to pass elements of that size: a new image width (256) is a LONG, so 4 bytes.
// 0 means that SetTag will not create the tag.
int TagType(int tag) {
    switch (tag) {
    case 255:
    case 258:
    case 259:
    case 262:
    case 263:
    case 264:
    case 265:
    case 266:
    case 273:
    case 274:
    case 277:
    case 280:
    case 281:
    case 284:
    case 290:
    case 291:
    case 296:
    case 297:
    case 301:
    case 317:
    case 320:
    case 322:
    case 323:
    case 332:
    case 512:
        return kTypeShort;
    case 254:
    case 256:
    case 257:
    case 278:
    case 279:
    case 288:
    case 289:
    case 292:
    case 293:
    case 324:
    case 325:
    case 513:
    case 514:
    case 519:
    case 520:
    case 521:
    case 34665:
        return kTypeLong;
    case 282:
    case 283:
    case 286:
    case 287:
        return kTypeRational;
    case 269:
    case 270:
    case 271:
    case 272:
    case 285:
    case 305:
    case 306:
    case 315:
    case 316:
    case 333:
        return kTypeAscii;
    case 34675:
        return kTypeUndefined;
    default:
        return 0;
    }
}

struct QzTiffFile::Ifd {
    uint32_t offset = 0;
    // SetTag writes the new directory's offset here. It is 4 for the first directory, whose offset
    // sits in the file header, else the position just after the previous directory's last entry.
    uint32_t linkPosition = 0;  // where this directory's offset is stored
    uint32_t next = 0;
    std::vector<Entry> entries;
};

// What OpenImageState learned about one image, and how far its decoding has got. kind and index
// are the key by which OpenImage recognises it.
struct QzTiffFile::ReadState {
    int kind = -1, index = 0;
    int compression = kCompressionNone;
    int predictor = 1;
    int samples = 1;
    int bits = 1;
    int width = 0, length = 0;
    size_t bytesPerRow = 0;
    uint32_t rowsPerStrip = 0;
    uint32_t stripCount = 0;
    bool reverse = false;
    bool sequential = false;
    std::vector<uint32_t> offsets;     // strip offsets
    std::vector<uint32_t> byteCounts;  // empty when the file has none
    std::vector<uint64_t> restarts;    // sequential: a position every 32 rows, 0 unknown
    std::unique_ptr<uint8_t[]> strip;  // the decoded strip, made when first needed
    size_t stripBytes = 0;
    // Stays -1 until DecodeStrip first succeeds; after that it names the strip whose rows the
    // buffer holds.
    int64_t currentStrip = -1;
    int nextRow = 0;          // sequential: the row the stream is at
    uint64_t streamBase = 0;  // sequential: file position of the last stream reset
    std::unique_ptr<BufIo> io;
};

// Lives from the first WriteRows to EndWriteImage. The strip tables gather in memory meanwhile,
// because the positions are only known as the strips are appended.
struct QzTiffFile::WriteState {
    int kind = 0, index = 0;
    int width = 0, length = 0;
    size_t bytesPerRow = 0;
    uint32_t rowsPerStrip = 0;
    uint32_t stripCount = 0;
    std::vector<uint32_t> offsets, byteCounts;
    uint32_t stripsWritten = 0;
    int rowsWritten = 0;
    uint64_t end = 0;
};

QzTiffFile::QzTiffFile(QzXFile* file) : m_file(file) {}
QzTiffFile::~QzTiffFile() = default;

// Returns 0 so that a method can end with return Fail(...), whether it answers int or bool.
int QzTiffFile::Fail(const char* why) {
    m_error = why;
    return 0;
}

bool QzTiffFile::ReadAt(uint64_t offset, void* buffer, size_t n) {
    // Subtracting, where offset + n could overflow, keeps the test right for huge values. The file
    // size has to be known by then, so ReadHeader comes first.
    if (!m_file || offset > m_fileSize || n > m_fileSize - offset) return false;
    if (m_file->Seek(0, static_cast<int64_t>(offset)) != static_cast<int64_t>(offset)) return false;
    return m_file->Read(buffer, n) == static_cast<int64_t>(n);
}

bool QzTiffFile::WriteAt(uint64_t offset, const void* buffer, size_t n) {
    if (!m_file) return false;
    if (m_file->Seek(0, static_cast<int64_t>(offset)) != static_cast<int64_t>(offset)) return false;
    if (m_file->Write(buffer, n) != static_cast<int64_t>(n)) return false;
    m_fileSize = std::max<uint64_t>(m_fileSize, offset + n);
    return true;
}

uint16_t QzTiffFile::Get16(const uint8_t* p) const {
    return m_big ? static_cast<uint16_t>(p[0] << 8 | p[1])
                 : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t QzTiffFile::Get32(const uint8_t* p) const {
    return m_big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                 : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void QzTiffFile::Put16(uint8_t* p, uint16_t v) const {
    if (m_big) {
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}

void QzTiffFile::Put32(uint8_t* p, uint32_t v) const {
    if (m_big) {
        Put16(p, static_cast<uint16_t>(v >> 16));
        Put16(p + 2, static_cast<uint16_t>(v));
    } else {
        Put16(p, static_cast<uint16_t>(v));
        Put16(p + 2, static_cast<uint16_t>(v >> 16));
    }
}

void QzTiffFile::Swap(void* value, int n) const {
    // The code takes the host to be little-endian, so only values of big-endian files need
    // turning.
    if (!m_big || n < 2) return;
    auto* p = static_cast<uint8_t*>(value);
    std::reverse(p, p + n);
}

void QzTiffFile::DecodeEntry(const uint8_t* b, Entry* e) const {
    e->tag = Get16(b);
    e->type = Get16(b + 2);
    e->count = Get32(b + 4);
    std::memcpy(e->raw, b + 8, 4);
    // Short values sit at the front of the 4-byte field. In a big-endian file the SHORT 5 is 00 05
    // 00 00, which Get32 would turn into 327680, so the small types are read by their own size.
    // When the values do not fit the field, value is the file offset of the data.
    const int size = TypeSize(e->type);
    if (size == 2 && e->count >= 1 && e->count <= 2)
        e->value = Get16(b + 8);
    else if (size == 1 && e->count <= 4)
        e->value = b[8];
    else
        e->value = Get32(b + 8);
}

// ---- structure ----

int QzTiffFile::ReadHeader(Header* out) {
    if (!m_file) return Fail("no file");
    int64_t size = m_file->Seek(2, 0);
    if (size < 0) return Fail("cannot find the file's size");
    m_fileSize = static_cast<uint64_t>(size);
    uint8_t b[8];
    if (!ReadAt(0, b, sizeof b)) return Fail("the file is too short for a TIFF header");
    // Only the mark II selects little-endian; the magic number below is then read in the chosen
    // order.
    m_big = !(b[0] == 'I' && b[1] == 'I');
    Header h;
    h.bigEndian = m_big;
    h.magic = Get16(b + 2);
    h.ifdOffset = Get32(b + 4);
    if (out) *out = h;
    if (h.magic != kMagic) return Fail("not a TIFF file: the magic number is not 42");
    return 1;
}

int64_t QzTiffFile::NextIfdOffset(uint32_t offset) {
    Header h;
    if (!ReadHeader(&h)) return -1;
    // 0 asks for the first directory, and an answer of 0 means that the chain has ended.
    if (offset == 0) return h.ifdOffset;
    uint8_t b[4];
    if (!ReadAt(offset, b, 2)) return -1;
    // The link follows the entries: for a directory at 8 with 10 entries that is 8 + 2 + 120, or
    // 130.
    uint64_t at = uint64_t(offset) + 2 + uint64_t(Get16(b)) * kEntryBytes;
    if (!ReadAt(at, b, 4)) return -1;
    return Get32(b);
}

int QzTiffFile::ReadEntry(Entry* out) {
    uint8_t b[kEntryBytes];
    // Reads from wherever the file stands: FindSubfile leaves it at the first entry, FindTag just
    // after the entry it found. Nothing here notices the end of the directory, so the caller has
    // to count entries.
    if (!m_file || m_file->Read(b, sizeof b) != static_cast<int64_t>(sizeof b))
        return Fail("a directory entry is cut short");
    DecodeEntry(b, out);
    return 1;
}

bool QzTiffFile::ReadIfd(uint32_t offset, Ifd* out) {
    uint8_t b[2];
    // The first 8 bytes are the file header, so no directory can start there.
    if (offset < 8 || !ReadAt(offset, b, 2)) return Fail("a directory lies outside the file");
    uint32_t count = Get16(b);
    if (count == 0) return Fail("a directory has no entries");
    if (count > kMaxEntries) return Fail("a directory has too many entries");
    // The entries and the 4-byte link behind them are read in one go. The bound against the file
    // size comes before the allocation, so a wrong count cannot ask for more memory than the file
    // has bytes.
    const uint64_t bytes = uint64_t(count) * kEntryBytes + 4;
    if (uint64_t(offset) + 2 + bytes > m_fileSize)
        return Fail("a directory runs past the end of the file");
    std::vector<uint8_t> raw;
    try {
        raw.resize(bytes);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    }
    if (!ReadAt(uint64_t(offset) + 2, raw.data(), raw.size()))
        return Fail("a directory runs past the end of the file");
    out->offset = offset;
    out->entries.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        DecodeEntry(raw.data() + i * kEntryBytes, &out->entries[i]);
    out->next = Get32(raw.data() + count * kEntryBytes);
    return true;
}

const Entry* QzTiffFile::FindIn(const Ifd& ifd, int tag) const {
    for (const Entry& e : ifd.entries)
        if (e.tag == tag) return &e;
    return nullptr;
}

// The subfile search of the tag lookups: the first entry of each directory
// tells its kind.
bool QzTiffFile::FindIfd(int kind, int index, Ifd* out) {
    // Reading the header on each search picks up a first directory that SetTag has moved since,
    // and the current file size.
    Header h;
    if (!ReadHeader(&h)) return false;
    uint32_t offset = h.ifdOffset;
    uint32_t link = 4;
    int pages = 0, masks = 0;
    std::set<uint32_t> visited;
    while (offset != 0) {
        if (!visited.insert(offset).second) return Fail("the directory chain loops");
        if (static_cast<int>(visited.size()) > kMaxIfds) return Fail("too many directories");
        // Only the count, the first entry and the link are needed to walk on.
        uint8_t head[2 + kEntryBytes];
        if (offset < 8 || !ReadAt(offset, head, sizeof head))
            return Fail("a directory lies outside the file");
        const uint32_t count = Get16(head);
        if (count == 0) return Fail("a directory has no entries");
        Entry first;
        DecodeEntry(head + 2, &first);
        int ifdKind = kSubfileMain;
        // Looking at the first entry is enough because TIFF sorts entries by tag, and
        // NewSubfileType is the lowest tag that TagType knows.
        if (first.tag == kTagNewSubfileType && first.count == 1 && TypeSize(first.type) == 4) {
            ifdKind = static_cast<int>(first.value);
            // The main image takes a page number too: when it comes first, it makes pages 1, and
            // the next directory of value 2 is page 2.
            if (first.value == 0 || first.value == 2) ++pages;
        } else if (first.tag == kTagSubfileType && first.count == 1 && TypeSize(first.type) == 2) {
            ifdKind = first.value == 2 ? kSubfileReduced : first.value == 3 ? kSubfilePage : 0;
            if (first.value != 2) ++pages;
        } else {
            ++pages;
        }
        if (ifdKind == kSubfileMask) ++masks;
        bool match;
        // Only pages, companions and masks go by index; for another kind the first directory that
        // matches is taken.
        if (kind == kSubfilePage || kind == kSubfileCompanion)
            match = ifdKind == kind && pages == index;
        else if (kind == kSubfileMask)
            match = ifdKind == kind && masks == index;
        else
            match = ifdKind == kind;
        if (match) {
            if (!ReadIfd(offset, out)) return false;
            out->linkPosition = link;
            return true;
        }
        const uint64_t nextAt = uint64_t(offset) + 2 + uint64_t(count) * kEntryBytes;
        uint8_t next[4];
        if (!ReadAt(nextAt, next, sizeof next))
            return Fail("a directory runs past the end of the file");
        // If the next directory is the one wanted, this becomes its linkPosition.
        link = static_cast<uint32_t>(nextAt);
        offset = Get32(next);
    }
    return Fail("the file has no such subfile");
}

int QzTiffFile::FindSubfile(int kind, uint16_t* entryCount, uint32_t* linkPosition, int index) {
    Ifd ifd;
    if (!FindIfd(kind, index, &ifd)) return 0;
    if (entryCount) *entryCount = static_cast<uint16_t>(ifd.entries.size());
    if (linkPosition) *linkPosition = ifd.linkPosition;
    m_file->Seek(0, int64_t(ifd.offset) + 2);
    return 1;
}

// ---- tags ----

bool QzTiffFile::EntryBytes(const Entry& e, std::vector<uint8_t>* out) {
    const int size = TypeSize(e.type);
    const uint64_t total = e.ValueBytes();
    if (size == 0) return Fail("a tag has a type this reader cannot take");
    // Values cannot be larger than the file that holds them. Checked before the resize, so that a
    // wild count does not become a huge allocation.
    if (total > m_fileSize) return Fail("a tag's values run past the end of the file");
    try {
        out->resize(total);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    }
    if (total == 0) {
        // A tag of no values: nothing to copy, and an empty vector has no
        // storage to copy into.
        return true;
    }
    // Up to 4 bytes lie in the entry itself, in e.raw; beyond that e.value is their offset.
    if (total <= 4) {
        std::memcpy(out->data(), e.raw, total);
    } else if (!ReadAt(e.value, out->data(), total)) {
        return Fail("a tag's values run past the end of the file");
    }
    // Into host order, one element at a time (rationals are two LONGs).
    const int element = size == 8 ? 4 : size;
    // Turning all 8 bytes of a rational at once would also exchange its numerator and denominator.
    if (m_big && element > 1)
        for (uint64_t i = 0; i + element <= total; i += element)
            std::reverse(out->data() + i, out->data() + i + element);
    return true;
}

bool QzTiffFile::EntryValues(const Entry& e, std::vector<uint32_t>* out) {
    std::vector<uint8_t> bytes;
    if (!EntryBytes(e, &bytes)) return false;
    const int size = TypeSize(e.type);
    // Takes BYTE, SHORT and LONG alike, so callers need not care which one the file uses. FLOAT
    // has the size of a LONG and is kept out by its type, rationals by their size.
    if (size != 1 && size != 2 && !(size == 4 && e.type != kTypeFloat))
        return Fail("a tag that should hold integers holds something else");
    out->resize(e.count);
    for (uint32_t i = 0; i < e.count; ++i) {
        const uint8_t* p = bytes.data() + size_t(i) * size;
        if (size == 1) {
            (*out)[i] = p[0];
        } else if (size == 2) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            (*out)[i] = v;
        } else {
            uint32_t v;
            std::memcpy(&v, p, 4);
            (*out)[i] = v;
        }
    }
    return true;
}

int QzTiffFile::FindTag(int kind, int tag, Entry* out, int index) {
    Ifd ifd;
    if (!FindIfd(kind, index, &ifd)) return 0;
    for (size_t i = 0; i < ifd.entries.size(); ++i) {
        if (ifd.entries[i].tag == tag) {
            if (out) *out = ifd.entries[i];
            m_file->Seek(0, int64_t(ifd.offset) + 2 + int64_t(i + 1) * kEntryBytes);
            return 1;
        }
    }
    return Fail("the tag is missing");
}

uint32_t QzTiffFile::GetTag(int kind, int tag, void* buffer, uint32_t bufferSize, int index) {
    Entry e;
    if (!FindTag(kind, tag, &e, index)) return 0;
    std::vector<uint8_t> bytes;
    if (!EntryBytes(e, &bytes)) return 0;
    // A two-byte value asked for with a 4-byte buffer is widened and 4 is returned: a stored SHORT
    // 300 arrives as a uint32_t 300, with no bytes of the buffer left unset.
    if (bytes.size() == 2 && bufferSize == 4) {
        uint16_t v;
        std::memcpy(&v, bytes.data(), 2);
        uint32_t wide = v;
        std::memcpy(buffer, &wide, 4);
        return 4;
    }
    // Cuts the value to the buffer. The answer is the number of bytes copied, so GetTagSize is the
    // way to learn the full length.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(bytes.size(), bufferSize));
    if (n) std::memcpy(buffer, bytes.data(), n);
    return n;
}

uint32_t QzTiffFile::GetTagSize(int kind, int tag, int index) {
    Entry e;
    if (!FindTag(kind, tag, &e, index)) return 0;
    // The size as stored, so one SHORT answers 2 even though GetTag can hand it out as 4 bytes.
    return static_cast<uint32_t>(std::min<uint64_t>(e.ValueBytes(), UINT32_MAX));
}

bool QzTiffFile::GetValues(int kind, int tag, std::vector<uint32_t>* out, int index) {
    Entry e;
    if (!FindTag(kind, tag, &e, index)) return false;
    // A tag without values counts as a failure, so a caller may use element 0 after a true.
    return EntryValues(e, out) && !out->empty();
}

bool QzTiffFile::GetValue(int kind, int tag, uint32_t* out, int index) {
    std::vector<uint32_t> values;
    // out is written only on success, which lets WriteRows preset a default and ignore the answer.
    if (!GetValues(kind, tag, &values, index)) return false;
    *out = values[0];
    return true;
}

bool QzTiffFile::GetRational(int kind, int tag, uint32_t* numerator, uint32_t* denominator,
                             int index) {
    Entry e;
    if (!FindTag(kind, tag, &e, index)) return false;
    // At least one value means at least 8 bytes, which the two copies below need.
    if (e.type != kTypeRational || e.count < 1) return Fail("a resolution is not a RATIONAL");
    std::vector<uint8_t> bytes;
    if (!EntryBytes(e, &bytes)) return false;
    std::memcpy(numerator, bytes.data(), 4);
    std::memcpy(denominator, bytes.data() + 4, 4);
    return true;
}

bool QzTiffFile::GetBytes(int kind, int tag, std::vector<uint8_t>* out, int index) {
    Entry e;
    if (!FindTag(kind, tag, &e, index)) return false;
    if (TypeSize(e.type) != 1) return Fail("a text tag is not made of bytes");
    return EntryBytes(e, out);
}

// ---- reading rows ----

int QzTiffFile::OpenImage(int kind, int index) {
    // The same image is still open: its strip tables, decoded strip and stream position are kept,
    // which makes reading a few rows at a time cheap. SetTag drops this state, so changed tags are
    // seen at the next open.
    if (m_read && m_read->kind == kind && m_read->index == index) return 1;
    CloseImage();
    if (!OpenImageState(kind, index)) {
        m_read.reset();
        return 0;
    }
    return 1;
}

void QzTiffFile::CloseImage() { m_read.reset(); }

size_t QzTiffFile::ImageBytesPerRow() const { return m_read ? m_read->bytesPerRow : 0; }
int QzTiffFile::ImageWidth() const { return m_read ? m_read->width : 0; }
int QzTiffFile::ImageLength() const { return m_read ? m_read->length : 0; }

bool QzTiffFile::OpenImageState(int kind, int index) {
    Header h;
    if (!ReadHeader(&h)) return false;
    // Choose the directory: NewSubfileType decides where it is present, else
    // only the main image can be asked for.
    Ifd ifd;
    bool found = false;
    int ofKind = 0;  // directories of the wanted page, mask or companion kind so far
    std::set<uint32_t> visited;
    for (uint32_t offset = h.ifdOffset; offset != 0 && !found;) {
        if (!visited.insert(offset).second) return Fail("the directory chain loops");
        if (static_cast<int>(visited.size()) > kMaxIfds) return Fail("too many directories");
        if (!ReadIfd(offset, &ifd)) return false;
        const Entry* nst = FindIn(ifd, kTagNewSubfileType);
        if (nst) {
            uint32_t v = nst->value;
            if (kind == kSubfilePage || kind == kSubfileMask || kind == kSubfileCompanion) {
                // The main image counts as page 1, so a request for that page accepts it, while a
                // request for a mask does not.
                if (v == 0 && index == 1 && kind != kSubfileMask) {
                    found = true;
                } else if (v == static_cast<uint32_t>(kind)) {
                    // Without a page number the subfiles of a kind count in
                    // the order they come, as the tag lookups count them: a
                    // mask the header found must also open for its rows.
                    ++ofKind;
                    const Entry* page = FindIn(ifd, kTagPageNumber);
                    found = page ? page->value == static_cast<uint32_t>(index) : ofKind == index;
                }
            } else {
                // A request for the main image at index 1 is also met by a directory of value 2,
                // so a file made only of pages still opens.
                found = v == static_cast<uint32_t>(kind) ||
                        (kind == kSubfileMain && index == 1 && v == 2);
            }
        } else if (FindIn(ifd, kTagSubfileType)) {
            found = kind == kSubfileMain;
        } else {
            if (kind != kSubfileMain) return Fail("the file has no such subfile");
            found = true;
        }
        if (!found) offset = ifd.next;
    }
    if (!found) return Fail("the file has no such subfile");

    // A missing tag gives the fallback and succeeds. One that is there but unreadable or empty
    // fails, so damage is not taken for a default.
    auto value = [&](int tag, uint32_t fallback, uint32_t* out) -> bool {
        const Entry* e = FindIn(ifd, tag);
        if (!e) {
            *out = fallback;
            return true;
        }
        std::vector<uint32_t> v;
        if (!EntryValues(*e, &v) || v.empty()) return false;
        *out = v[0];
        return true;
    };
    auto r = std::make_unique<ReadState>();
    r->kind = kind;
    r->index = index;
    uint32_t compression = 0, width = 0, length = 0, predictor = 1, samples = 0, rowsPerStrip = 0,
             planar = 0, fill = 0, t4 = 0;
    if (!value(kTagCompression, kCompressionNone, &compression)) return false;
    if (!FindIn(ifd, kTagImageWidth) || !FindIn(ifd, kTagImageLength))
        return Fail("the image has no width or length");
    if (!value(kTagImageWidth, 0, &width) || !value(kTagImageLength, 0, &length)) return false;
    if (width < 1 || width > 32767 || length < 1 || length > 32767)
        return Fail("the image's size is outside 1..32767");
    switch (compression) {
    case kCompressionNone:
    case kCompressionCcittRle:
    case kCompressionLzw:
    case kCompressionPackBits:
        break;
    case kCompressionCcittT4:
        if (!value(kTagT4Options, 0, &t4)) return false;
        if (t4 & (kT4TwoDimensional | kT4Uncompressed))
            return Fail("two-dimensional or uncompressed CCITT T.4 coding is not supported");
        break;
    default:
        return Fail("the compression is not supported");
    }
    // The tag is read for LZW only, the one coding where DecodeStrip undoes the predictor; for the
    // others it stays 1.
    if (compression == kCompressionLzw) {
        if (!value(kTagPredictor, 1, &predictor)) return false;
        if (predictor != 1 && predictor != 2) return Fail("the predictor is not supported");
    }
    if (!value(kTagSamplesPerPixel, 1, &samples)) return false;
    if (samples < 1 || samples > 4) return Fail("the samples per pixel are outside 1..4");
    // TIFF's default is one bit. A list shorter than the number of samples is accepted, and its
    // first value then stands for all.
    std::vector<uint32_t> bits{1};
    if (const Entry* e = FindIn(ifd, kTagBitsPerSample))
        if (!EntryValues(*e, &bits) || bits.empty()) return false;
    for (uint32_t i = 1; i < samples && i < bits.size(); ++i)
        if (bits[i] != bits[0]) return Fail("samples of different sizes are not supported");
    if (bits[0] != 1 && bits[0] != 2 && bits[0] != 4 && bits[0] != 8)
        return Fail("the bits per sample are not supported");
    // UndoHorizontalPredictor adds whole bytes, so other sample sizes cannot go through it.
    if (predictor == 2 && bits[0] != 8) return Fail("the predictor needs 8-bit samples");
    if ((compression == kCompressionCcittRle || compression == kCompressionCcittT4) &&
        (samples != 1 || bits[0] != 1))
        return Fail("CCITT coding holds only one bit a pixel");
    r->compression = static_cast<int>(compression);
    r->predictor = static_cast<int>(predictor);
    r->samples = static_cast<int>(samples);
    r->bits = static_cast<int>(bits[0]);
    r->width = static_cast<int>(width);
    r->length = static_cast<int>(length);
    // Rounded up to whole bytes: 10 pixels of one bit take (10 + 7) / 8 = 2.
    r->bytesPerRow = (size_t(samples) * bits[0] * width + 7) / 8;

    if (!value(kTagRowsPerStrip, length, &rowsPerStrip)) return false;
    if (rowsPerStrip == 0) return Fail("rows per strip is 0");
    // A file may give a huge value to mean a single strip. Cut to the length, it yields a strip
    // count of 1 and the strip's real size, and the sum below cannot overflow.
    rowsPerStrip = std::min(rowsPerStrip, length);
    r->rowsPerStrip = rowsPerStrip;
    // Rounded up: 100 rows in strips of 32 make (100 + 31) / 32 = 4 strips.
    r->stripCount = (length + rowsPerStrip - 1) / rowsPerStrip;
    const uint64_t stripBytes = uint64_t(rowsPerStrip) * r->bytesPerRow;
    if (r->stripCount == 1 && compression == kCompressionLzw && stripBytes > kMaxLzwSingleStrip)
        return Fail("an LZW image in one strip is too large");
    // ReadSequential takes these two codings row by row and can enter the strip at a row's first
    // byte, so no buffer for the whole strip is needed. LZW cannot be entered midway, because its
    // codes depend on the dictionary built so far.
    r->sequential = r->stripCount == 1 &&
                    (compression == kCompressionCcittRle || compression == kCompressionPackBits);
    if (samples >= 2) {
        if (!value(kTagPlanarConfig, 1, &planar)) return false;
        if (planar != 1) return Fail("separate colour planes are not supported");
    }
    if (!value(kTagFillOrder, 1, &fill)) return false;
    r->reverse = fill == 2;

    const Entry* offsets = FindIn(ifd, kTagStripOffsets);
    if (!offsets) return Fail("the image has no strip offsets");
    if (!EntryValues(*offsets, &r->offsets)) return false;
    if (r->offsets.size() < r->stripCount) return Fail("the strip offsets table is too short");
    if (const Entry* counts = FindIn(ifd, kTagStripByteCounts)) {
        if (!EntryValues(*counts, &r->byteCounts)) return false;
        if (r->byteCounts.size() < r->stripCount)
            return Fail("the strip byte counts table is too short");
    } else if (compression != kCompressionNone && !r->sequential && r->stripCount != 1) {
        // With one strip the data can be read up to the end of the file; with several, nothing
        // would say where each one stops.
        return Fail("a compressed image in several strips has no byte counts");
    }
    if (r->sequential) {
        // One slot for each 32 rows, so 100 rows take 4. Slot 0 is the strip's start; the others
        // are filled as ReadSequential passes them.
        r->restarts.assign((length + kRestartRows - 1) / kRestartRows, 0);
        r->restarts[0] = r->offsets[0];
    } else if (compression != kCompressionNone) {
        if (stripBytes > kMaxStripBuffer) return Fail("a strip is too large to decode");
        r->stripBytes = static_cast<size_t>(stripBytes);
    }
    r->io = std::make_unique<BufIo>(m_file);
    r->io->SetReverseBits(r->reverse);
    // The first request starts at a restart point.
    r->nextRow = r->length + 1;
    m_read = std::move(r);
    return true;
}

bool QzTiffFile::DecodeStrip(uint32_t strip) {
    ReadState& r = *m_read;
    const uint64_t offset = r.offsets[strip];
    // Without byte counts the strip may reach to the end of the file. The inner min keeps the
    // subtraction from wrapping when offset lies beyond that end, a case the next test then
    // refuses.
    uint64_t count =
        r.byteCounts.empty() ? m_fileSize - std::min(offset, m_fileSize) : r.byteCounts[strip];
    if (offset >= m_fileSize) return Fail("a strip lies outside the file");
    count = std::min(count, m_fileSize - offset);
    uint32_t rows = r.rowsPerStrip;
    // The last strip holds only the rows that remain: with 100 rows in strips of 32 it has 4.
    if (strip == r.stripCount - 1 && r.length % r.rowsPerStrip) rows = r.length % r.rowsPerStrip;
    const size_t bytes = size_t(rows) * r.bytesPerRow;
    if (m_file->Seek(0, static_cast<int64_t>(offset)) != static_cast<int64_t>(offset))
        return Fail("cannot seek to a strip");
    BufIo& io = *r.io;
    // Reset forgets the previous strip's bytes and lifts the limit, so the new limit is set after
    // it, and before Preload, which tests against it.
    io.Reset();
    io.SetReadLimit(count);
    if (count > 0 && count <= BufIo::kBufferSize && io.Preload(count) < 0)
        return Fail("a strip is cut short");
    if (!r.strip) {
        // Every decoder fills the rows it is given, so the buffer starts
        // uncleared.
        r.strip.reset(new (std::nothrow) uint8_t[r.stripBytes]);
        if (!r.strip) return Fail("out of memory");
    }
    uint8_t* dst = r.strip.get();
    switch (r.compression) {
    case kCompressionCcittRle:
    case kCompressionCcittT4:
        if (CcittMhDecode(io, dst, r.bytesPerRow, bytes, r.width,
                          r.compression == kCompressionCcittT4) != 0)
            return Fail("a CCITT strip does not decode");
        break;
    case kCompressionLzw: {
        LzwDecoder lzw;
        if (lzw.Begin() < 0) return Fail("out of memory");
        long got = lzw.Decode(io, dst, bytes);
        if (got != static_cast<long>(bytes)) return Fail("an LZW strip does not decode");
        if (r.predictor == 2) UndoHorizontalPredictor(dst, r.bytesPerRow, rows, r.samples);
        break;
    }
    case kCompressionPackBits:
        if (PackBitsDecode(io, dst, r.bytesPerRow, rows) < 0)
            return Fail("a PackBits strip does not decode");
        break;
    default:
        return Fail("the compression is not supported");
    }
    // Reached only after success. On a failure ReadRows drops the whole state, a partly filled
    // buffer included.
    r.currentStrip = strip;
    return true;
}

bool QzTiffFile::ReadSequential(int firstRow, int rowCount, uint8_t* buffer) {
    ReadState& r = *m_read;
    BufIo& io = *r.io;
    const uint64_t stripStart = r.offsets[0];
    const uint64_t stripEnd = r.byteCounts.empty()
                                  ? m_fileSize
                                  : std::min<uint64_t>(m_fileSize, stripStart + r.byteCounts[0]);
    if (stripStart >= m_fileSize) return Fail("the strip lies outside the file");
    // If the stream already stands at the row asked for, it simply goes on. Otherwise it starts
    // again at the closest restart point recorded at or before that row: for row 100 this is slot
    // 3, row 96, if it is filled, else an earlier one.
    if (firstRow != r.nextRow) {
        size_t k = static_cast<size_t>(firstRow / kRestartRows);
        while (k > 0 && r.restarts[k] == 0) --k;
        const uint64_t at = r.restarts[k];
        if (m_file->Seek(0, static_cast<int64_t>(at)) != static_cast<int64_t>(at))
            return Fail("cannot seek into the strip");
        io.Reset();
        // The limit counts from the restart point, so it shrinks with the distance into the strip.
        io.SetReadLimit(stripEnd - std::min(at, stripEnd));
        r.streamBase = at;
        r.nextRow = static_cast<int>(k) * kRestartRows;
    }
    std::vector<uint8_t> scratch;
    const int last = firstRow + rowCount;
    while (r.nextRow < last) {
        // Rows start on a byte in both codings read this way, so the bytes
        // taken so far say where the next row begins.
        if (r.nextRow % kRestartRows == 0)
            r.restarts[size_t(r.nextRow / kRestartRows)] = r.streamBase + io.Consumed();
        uint8_t* row;
        // Rows between the restart point and firstRow still have to be decoded to find where they
        // end. They go to a scratch row, which is made only when one is needed.
        if (r.nextRow >= firstRow) {
            row = buffer + size_t(r.nextRow - firstRow) * r.bytesPerRow;
        } else {
            if (scratch.empty()) scratch.resize(r.bytesPerRow);
            row = scratch.data();
        }
        // One row a call, so that nextRow and the bytes consumed stay in step. A PackBits run that
        // crosses the end of the row fails here.
        int ok = r.compression == kCompressionPackBits
                     ? (PackBitsDecode(io, row, r.bytesPerRow, 1) < 0 ? -1 : 0)
                     : CcittMhDecode(io, row, r.bytesPerRow, r.bytesPerRow, r.width, false);
        if (ok != 0) {
            r.nextRow = r.length + 1;
            return Fail("the strip does not decode");
        }
        ++r.nextRow;
    }
    return true;
}

int QzTiffFile::ReadRows(int kind, int firstRow, int rowCount, uint8_t* buffer, size_t bufferSize,
                         int index) {
    if (!OpenImage(kind, index)) return 0;
    // r refers to what m_read owns, so it must not be used after CloseImage.
    ReadState& r = *m_read;
    if (firstRow < 0 || rowCount < 0) return Fail("a negative row");
    // Starting past the last row is no error: the answer is 0 without a new message, so a caller
    // can read until nothing comes.
    if (firstRow >= r.length) return 0;
    rowCount = std::min(rowCount, r.length - firstRow);
    if (rowCount == 0) {
        r.nextRow = firstRow;
        return 0;
    }
    if (!buffer || uint64_t(rowCount) * r.bytesPerRow > bufferSize)
        return Fail("the rows do not fit the buffer");
    if (r.compression == kCompressionNone) {
        // Plain rows are read straight into the caller's buffer, one strip's share at a time. With
        // strips of 32, the 40 rows from 30 to 69 go as 2, 32 and 6.
        for (int row = firstRow; row < firstRow + rowCount;) {
            const uint32_t strip = static_cast<uint32_t>(row) / r.rowsPerStrip;
            const int inStrip = static_cast<int>(static_cast<uint32_t>(row) % r.rowsPerStrip);
            const int n = std::min<int>(static_cast<int>(r.rowsPerStrip) - inStrip,
                                        firstRow + rowCount - row);
            const uint64_t at = uint64_t(r.offsets[strip]) + uint64_t(inStrip) * r.bytesPerRow;
            uint8_t* rows = buffer + size_t(row - firstRow) * r.bytesPerRow;
            const size_t bytes = size_t(n) * r.bytesPerRow;
            if (!ReadAt(at, rows, bytes)) {
                Fail("a strip is cut short");
                // Dropping the state after a failure makes the next call open the image anew.
                CloseImage();
                return 0;
            }
            // Plain strips skip the stream, so FillOrder 2 is undone here.
            if (r.reverse) ReverseBitsInPlace(rows, bytes);
            row += n;
        }
    } else if (r.sequential) {
        if (!ReadSequential(firstRow, rowCount, buffer)) {
            CloseImage();
            return 0;
        }
    } else {
        for (int row = firstRow; row < firstRow + rowCount;) {
            const uint32_t strip = static_cast<uint32_t>(row) / r.rowsPerStrip;
            // The decoded strip is kept between calls, so going through a strip row by row decodes
            // it once.
            if (r.currentStrip != strip && !DecodeStrip(strip)) {
                CloseImage();
                return 0;
            }
            const int inStrip = static_cast<int>(static_cast<uint32_t>(row) % r.rowsPerStrip);
            const int n = std::min<int>(static_cast<int>(r.rowsPerStrip) - inStrip,
                                        firstRow + rowCount - row);
            std::memcpy(buffer + size_t(row - firstRow) * r.bytesPerRow,
                        r.strip.get() + size_t(inStrip) * r.bytesPerRow, size_t(n) * r.bytesPerRow);
            row += n;
        }
    }
    return rowCount;
}

// ---- writing ----

int QzTiffFile::EnsureHeader() {
    Header h;
    if (ReadHeader(&h)) return 1;
    // The new header is little-endian and its directory offset is 0, an empty chain that SetTag
    // then extends.
    m_big = false;
    const uint8_t header[8] = {'I', 'I', kMagic, 0, 0, 0, 0, 0};
    if (!WriteAt(0, header, sizeof header)) return Fail("cannot write the header");
    m_error.clear();
    return 1;
}

// The end of the file, padded to an even offset: TIFF wants values and
// directories on word boundaries.
uint64_t QzTiffFile::AlignedEnd() {
    int64_t end = m_file->Seek(2, 0);
    // 0 can serve as the failure answer because the header already occupies the start of the file.
    if (end < 0) return 0;
    m_fileSize = static_cast<uint64_t>(end);
    if (end & 1) {
        const uint8_t zero = 0;
        if (!WriteAt(static_cast<uint64_t>(end), &zero, 1)) return 0;
        ++end;
    }
    return static_cast<uint64_t>(end);
}

int QzTiffFile::SetTag(int kind, int tag, const void* value, uint32_t byteSize, int index) {
    if (!EnsureHeader()) return 0;
    // Only EndWriteImage fills the strip tables.
    if (tag == kTagStripOffsets || tag == kTagStripByteCounts) return 1;
    Ifd ifd;
    if (!FindIfd(kind, index, &ifd)) {
        // A new directory, linked at the end of the chain.
        Header h;
        if (!ReadHeader(&h)) return 0;
        // link ends as the position of the last link in the chain, the one that holds 0; for an
        // empty chain that is the header's own, at 4.
        uint32_t link = 4;
        std::set<uint32_t> visited;
        for (uint32_t offset = h.ifdOffset; offset != 0;) {
            if (!visited.insert(offset).second || static_cast<int>(visited.size()) > kMaxIfds)
                return Fail("the directory chain loops");
            Ifd other;
            if (!ReadIfd(offset, &other)) return 0;
            link = offset + 2 + static_cast<uint32_t>(other.entries.size()) * kEntryBytes;
            offset = other.next;
        }
        ifd = Ifd();
        ifd.linkPosition = link;
        auto add = [&](uint16_t t, uint16_t type, uint32_t count, uint32_t v) {
            Entry e;
            e.tag = t;
            e.type = type;
            e.count = count;
            e.value = v;
            if (type == kTypeShort)
                Put16(e.raw, static_cast<uint16_t>(v));
            else
                Put32(e.raw, v);
            ifd.entries.push_back(e);
        };
        add(kTagNewSubfileType, kTypeLong, 1, static_cast<uint32_t>(kind));
        // Both tables start without values. EndWriteImage patches these two entries in place, so
        // they have to exist before an image can be finished.
        add(kTagStripOffsets, kTypeLong, 0, 0);
        add(kTagStripByteCounts, kTypeLong, 0, 0);
        if (kind == kSubfilePage || kind == kSubfileMask || kind == kSubfileCompanion)
            add(kTagPageNumber, kTypeShort, 1, static_cast<uint32_t>(index));
        // TIFF wants tags in ascending order, and the lower_bound insertion below needs it as
        // well.
        std::sort(ifd.entries.begin(), ifd.entries.end(),
                  [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    }
    m_error.clear();

    auto it = std::find_if(ifd.entries.begin(), ifd.entries.end(),
                           [tag](const Entry& e) { return e.tag == tag; });
    const bool existing = it != ifd.entries.end();
    // An existing entry keeps its type, and the byte size is then measured in elements of that
    // type.
    const int type = existing ? it->type : TagType(tag);
    const int size = TypeSize(type);
    if (size == 0) return Fail("the tag cannot be written");
    // The value must be a whole number of elements: 6 bytes are three SHORTs, but no whole number
    // of LONGs.
    if (byteSize == 0 || byteSize % size) return Fail("the value does not fit the tag's type");
    // The value in the file's byte order.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(value),
                               static_cast<const uint8_t*>(value) + byteSize);
    const int element = size == 8 ? 4 : size;
    if (m_big && element > 1)
        for (size_t i = 0; i + element <= bytes.size(); i += element)
            std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                         bytes.begin() + static_cast<std::ptrdiff_t>(i + element));
    Entry e;
    e.tag = static_cast<uint16_t>(tag);
    e.type = static_cast<uint16_t>(type);
    e.count = byteSize / size;
    if (byteSize <= 4) {
        std::memcpy(e.raw, bytes.data(), byteSize);
    } else {
        uint64_t at;
        // The type is kept, so the same count means the same size and the old place can be written
        // over. Otherwise the values go to the end of the file, and the old ones stay behind
        // unused.
        if (existing && it->count == e.count && it->ValueBytes() > 4) {
            at = it->value;
        } else {
            at = AlignedEnd();
            if (at == 0) return Fail("cannot find the end of the file");
        }
        if (at > UINT32_MAX || !WriteAt(at, bytes.data(), bytes.size()))
            return Fail("cannot write a tag's values");
        Put32(e.raw, static_cast<uint32_t>(at));
    }
    uint8_t rawCopy[kEntryBytes] = {};
    Put16(rawCopy, e.tag);
    Put16(rawCopy + 2, e.type);
    Put32(rawCopy + 4, e.count);
    std::memcpy(rawCopy + 8, e.raw, 4);
    // Decoding the finished bytes gives e.value the same meaning as in an entry read from a file.
    DecodeEntry(rawCopy, &e);
    if (existing) {
        *it = e;
    } else {
        // Keeps the entries in tag order, which leaves NewSubfileType first, where FindIfd looks
        // for it.
        auto at = std::lower_bound(ifd.entries.begin(), ifd.entries.end(), e,
                                   [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        ifd.entries.insert(at, e);
    }

    // The whole directory anew at the end of the file; the old copy stays
    // behind, unreferenced. The next link is kept so later subfiles stay in
    // the chain.
    std::vector<uint8_t> out(2 + ifd.entries.size() * kEntryBytes + 4);
    Put16(out.data(), static_cast<uint16_t>(ifd.entries.size()));
    for (size_t i = 0; i < ifd.entries.size(); ++i) {
        uint8_t* p = out.data() + 2 + i * kEntryBytes;
        Put16(p, ifd.entries[i].tag);
        Put16(p + 2, ifd.entries[i].type);
        Put32(p + 4, ifd.entries[i].count);
        std::memcpy(p + 8, ifd.entries[i].raw, 4);
    }
    Put32(out.data() + out.size() - 4, ifd.next);
    const uint64_t at = AlignedEnd();
    if (at == 0 || at > UINT32_MAX || !WriteAt(at, out.data(), out.size()))
        return Fail("cannot write the directory");
    uint8_t link[4];
    Put32(link, static_cast<uint32_t>(at));
    // The link is written last: until then the chain still leads to the old directory, so a write
    // that fails above does not break the chain.
    if (!WriteAt(ifd.linkPosition, link, 4)) return Fail("cannot link the directory");
    // An open image may have been read from the directory just replaced.
    CloseImage();
    return 1;
}

int QzTiffFile::WriteRows(int kind, int firstRow, int rowCount, const uint8_t* buffer, int index) {
    // The first call reads the image's tags and fixes the position to append at. Later calls use
    // only what is stored here, so a tag changed in between has no effect on the layout.
    if (!m_write) {
        auto w = std::make_unique<WriteState>();
        w->kind = kind;
        w->index = index;
        uint32_t width, length, compression = kCompressionNone, rowsPerStrip = 0xFFFFFFFF,
                                samples = 1;
        std::vector<uint32_t> bits{1};
        if (!GetValue(kind, kTagImageWidth, &width, index) ||
            !GetValue(kind, kTagImageLength, &length, index))
            return Fail("the image's directory has no size");
        if (width < 1 || width > 32767 || length < 1 || length > 32767)
            return Fail("the image's size is outside 1..32767");
        // These tags are optional: a missing one leaves the preset default, and the message its
        // lookup set is cleared below.
        GetValue(kind, kTagCompression, &compression, index);
        if (compression != kCompressionNone) return Fail("only uncompressed strips are written");
        GetValue(kind, kTagRowsPerStrip, &rowsPerStrip, index);
        GetValue(kind, kTagSamplesPerPixel, &samples, index);
        GetValues(kind, kTagBitsPerSample, &bits, index);
        m_error.clear();
        if (rowsPerStrip == 0) return Fail("rows per strip is 0");
        w->width = static_cast<int>(width);
        w->length = static_cast<int>(length);
        w->rowsPerStrip = std::min(rowsPerStrip, length);
        w->stripCount = (length + w->rowsPerStrip - 1) / w->rowsPerStrip;
        w->bytesPerRow = (size_t(samples) * bits[0] * width + 7) / 8;
        w->offsets.assign(w->stripCount, 0);
        w->byteCounts.assign(w->stripCount, 0);
        w->end = AlignedEnd();
        if (w->end == 0) return Fail("cannot find the end of the file");
        m_write = std::move(w);
    }
    WriteState& w = *m_write;
    // One image at a time: EndWriteImage has to come before the rows of another.
    if (kind != w.kind || index != w.index) return Fail("another image is being written");
    if (firstRow < 0 || rowCount < 1 || firstRow + rowCount > w.length)
        return Fail("the rows lie outside the image");
    const size_t bytes = size_t(rowCount) * w.bytesPerRow;
    if (w.stripCount > 1) {
        // A call starts on a strip boundary and stays within that strip. With 32 rows a strip,
        // rows 32 to 63 go in one call, and a call that starts at row 40 is refused.
        if (uint32_t(firstRow) % w.rowsPerStrip || uint32_t(rowCount) > w.rowsPerStrip)
            return Fail("rows must fill one strip at a time");
        const uint32_t strip = uint32_t(firstRow) / w.rowsPerStrip;
        if (w.end > UINT32_MAX) return Fail("the file grows past 4 GB");
        // The table records where each strip landed, so strips may come in any order.
        w.offsets[strip] = static_cast<uint32_t>(w.end);
        w.byteCounts[strip] = static_cast<uint32_t>(bytes);
        ++w.stripsWritten;
    } else {
        // One strip has one offset, so its bytes must follow each other in the file.
        if (firstRow != w.rowsWritten) return Fail("rows of one strip must come in order");
        if (w.rowsWritten == 0) {
            w.offsets[0] = static_cast<uint32_t>(w.end);
            w.stripsWritten = 1;
        }
        w.byteCounts[0] += static_cast<uint32_t>(bytes);
    }
    if (!WriteAt(w.end, buffer, bytes)) return Fail("cannot write a strip");
    w.end += bytes;
    w.rowsWritten = std::max(w.rowsWritten, firstRow + rowCount);
    return rowCount;
}

int QzTiffFile::EndWriteImage() {
    if (!m_write) return Fail("no image is being written");
    WriteState& w = *m_write;
    if (w.stripsWritten < w.stripCount) {
        // A failed end drops the state too, so the next WriteRows starts afresh.
        FreeWrite();
        return Fail("not every strip was written");
    }
    Ifd ifd;
    // Looked up again by kind and index, since SetTag moves a directory each time it changes one.
    if (!FindIfd(w.kind, w.index, &ifd)) {
        FreeWrite();
        return 0;
    }
    auto patch = [&](int tag, const std::vector<uint32_t>& values) -> bool {
        size_t i = 0;
        while (i < ifd.entries.size() && ifd.entries[i].tag != tag) ++i;
        if (i == ifd.entries.size()) return Fail("the strip tables are missing");
        // A single value sits in the entry itself. Several go to a table at the end of the file
        // and the entry holds its offset: four strips make a table of 16 bytes.
        uint32_t v = values[0];
        if (values.size() > 1) {
            std::vector<uint8_t> table(values.size() * 4);
            for (size_t k = 0; k < values.size(); ++k) Put32(table.data() + k * 4, values[k]);
            const uint64_t at = AlignedEnd();
            if (at == 0 || at > UINT32_MAX || !WriteAt(at, table.data(), table.size()))
                return Fail("cannot write a strip table");
            v = static_cast<uint32_t>(at);
        }
        uint8_t entry[kEntryBytes];
        Put16(entry, static_cast<uint16_t>(tag));
        Put16(entry + 2, kTypeLong);
        Put32(entry + 4, static_cast<uint32_t>(values.size()));
        Put32(entry + 8, v);
        // Overwrites the 12 bytes of the entry where it stands. The number of entries does not
        // change, so the directory can stay in place.
        return WriteAt(uint64_t(ifd.offset) + 2 + i * kEntryBytes, entry, sizeof entry) ||
               Fail("cannot patch a strip table");
    };
    const bool ok = patch(kTagStripOffsets, w.offsets) && patch(kTagStripByteCounts, w.byteCounts);
    FreeWrite();
    return ok ? 1 : 0;
}

void QzTiffFile::FreeWrite() { m_write.reset(); }

}  // namespace QzTiff
