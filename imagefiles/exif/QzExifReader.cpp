/*
 * Turns a TIFF-structured Exif block, or the Exif IFD of a whole TIFF file, into property sets.
 * Both entry points reset the state, set up m_file and m_tiff, and hand over to ReadIfd, which
 * checks a directory's bounds and passes its entries one by one to ReadIfdEntry. That filters by
 * tag, follows the maker note and the interoperability pointer, and has StoreEntry turn the entry
 * into a property. The steps share one file position, one record of visited offsets and one size
 * limit. A failure goes through Fail, which drops both sets, and its code is passed straight up.
 */
#include "imagefiles/exif/QzExifReader.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/base/QzAllocator.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/exif/QzExifConstants.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/tiff/QzTiffFile.h"

namespace {

// Both ends belong to the range; a single tag is written with first equal to last.
struct ExifTagRange {
    uint16_t first;
    uint16_t last;
};

// Tags each directory keeps; everything else is skipped without complaint.
constexpr ExifTagRange kPrimaryTags[] = {
    {0x00FE, 0x0103}, {0x0106, 0x010A}, {0x010D, 0x0112}, {0x0115, 0x0125}, {0x0128, 0x0129},
    {0x012D, 0x012D}, {0x0131, 0x0132}, {0x013B, 0x0145}, {0x014C, 0x014E}, {0x0150, 0x0156},
    {0x0200, 0x0203}, {0x0205, 0x0209}, {0x0211, 0x0214}, {0x8298, 0x8298}, {0x8769, 0x8769},
};
constexpr ExifTagRange kExifTags[] = {
    {0x829A, 0x829A}, {0x829D, 0x829D}, {0x8822, 0x8822}, {0x8824, 0x8824}, {0x8827, 0x8828},
    {0x9000, 0x9000}, {0x9003, 0x9004}, {0x9101, 0x9102}, {0x9201, 0x920A}, {0x927C, 0x927C},
    {0x9286, 0x9286}, {0x9290, 0x9292}, {0xA000, 0xA005}, {0xA20B, 0xA20C}, {0xA20E, 0xA210},
    {0xA214, 0xA215}, {0xA217, 0xA217}, {0xA300, 0xA302},
};
// Tags 0x0200 to 0x0209 are the ones the writer looks up again as ids 0x160200 to 0x160209.
constexpr ExifTagRange kMakerNoteTags[] = {{0x0200, 0x0209}, {0x0F00, 0x0F00}};
constexpr ExifTagRange kInteropTags[] = {{0x0001, 0x0002}};

template <size_t N>
bool InRanges(const ExifTagRange (&ranges)[N], uint16_t tag) {
    for (const ExifTagRange& r : ranges)
        if (tag >= r.first && tag <= r.last) return true;
    return false;
}

// Tag 2 bytes, type 2, count 4, value or offset 4. The 64-bit type keeps products with a count in
// 64 bits.
constexpr uint64_t kExifEntryBytes = 12;

}  // namespace

// Defined here because the header only declares QzXFile and QzTiffFile, and the unique_ptr members
// need the complete types to delete them.
QzExifReader::QzExifReader() = default;
QzExifReader::~QzExifReader() = default;

// Destroys m_main, so a raw set pointer to it in ReadIfd or ReadIfdEntry dangles afterwards.
// Callers therefore return the code at once and touch the set no more.
int QzExifReader::Fail(int detail, const char* why) {
    m_error = why;
    m_main.reset();
    m_thumbnail.reset();
    m_thumbnailOffset = 0;
    return detail;
}

// The second test subtracts instead of adding, so a huge offset cannot wrap around: with m_size
// 100, offset 98 and n 4, 4 > 2 refuses the read. A short read fails too. The call moves the
// shared file position, which is why the entry loops seek before each entry.
bool QzExifReader::ReadAt(uint64_t offset, void* buffer, size_t n) {
    if (offset > m_size || n > m_size - offset) return false;
    if (m_file->Seek(QzFile::kSeekSet, static_cast<int64_t>(offset)) != int64_t(offset))
        return false;
    return m_file->Read(buffer, n) == static_cast<int64_t>(n);
}

bool QzExifReader::Accepts(int kind, uint16_t tag) const {
    switch (kind) {
    case QzExif::kIfdPrimary:
        return InRanges(kPrimaryTags, tag);
    case QzExif::kIfdExif:
        return InRanges(kExifTags, tag);
    case QzExif::kIfdOtherMakerNote:
    case QzExif::kIfdMakerNote:
        return InRanges(kMakerNoteTags, tag);
    case QzExif::kIfdInterop:
        return InRanges(kInteropTags, tag);
    default:
        return false;
    }
}

// m_main is in place before IFD0 is read, while IFD1 goes into a local set that becomes
// m_thumbnail once its offset has passed the check. The reader works on its own copy, so block
// need not outlive the call.
int QzExifReader::Read(const uint8_t* block, size_t size, uint64_t filePosition, bool inJpeg) {
    m_main.reset();
    m_thumbnail.reset();
    m_visited.clear();
    m_thumbnailOffset = 0;
    m_error.clear();
    m_filePosition = filePosition;
    m_inJpeg = inJpeg;
    m_size = size;
    // Eight bytes are the TIFF header: byte order, the number 42 and the offset of IFD0.
    if (!block || size < 8) return Fail(QzDoc::kBadStructure, "the Exif header is cut short");

    // The old decoder was built on the old m_file, so it goes before that file is replaced.
    m_tiff.reset();
    void* copy = QzAllocate(size);
    if (!copy) return Fail(QzDoc::kNoMemory, "out of memory");
    std::memcpy(copy, block, size);
    auto file = std::make_unique<QzXMemoryFile>(copy, size);
    file->Open(QzFile::kModeRead);
    m_ownedFile = std::move(file);
    m_file = m_ownedFile.get();
    m_tiff = std::make_unique<QzTiff::QzTiffFile>(m_file);

    QzTiff::Header header;
    if (!m_tiff->ReadHeader(&header))
        return Fail(QzDoc::kBadStructure, "the Exif header has no TIFF magic number");
    m_big = header.bigEndian;

    auto main = std::make_unique<QzXImageFilePropertySet>();
    main->SetOriginTag(inJpeg ? QzProp::kOriginExifJpeg : QzProp::kOriginExifTiff);
    m_main = std::move(main);
    uint32_t next = 0;
    if (int r = ReadIfd(QzExif::kIfdPrimary, header.ifdOffset, &next, m_main.get())) return r;
    // A zero next-directory field means no IFD1 and no thumbnail set; m_thumbnailOffset keeps what
    // a maker note may have put there.
    if (next == 0) return 0;

    auto thumbnail = std::make_unique<QzXImageFilePropertySet>();
    // ReadMakerNote may have changed the main set's origin by now, so it is copied, not worked out
    // again from inJpeg.
    thumbnail->SetOriginTag(m_main->GetOriginTag());
    // With a null next the chain is not followed beyond IFD1.
    if (int r = ReadIfd(QzExif::kIfdPrimary, next, nullptr, thumbnail.get())) return r;
    const uint32_t formatId = QzProp::MakeId(QzProp::kGroupMain, QzExif::kTagJpegInterchangeFormat);
    uint32_t offset = 0;
    // An IFD1 without this tag is accepted and leaves the offset at 0.
    if (const QzXImageFileProperty* p = thumbnail->Find(formatId)) {
        if (p->GetType() != QzProp::kLong || p->GetCount() != 1 || p->GetLong(&offset) != 0 ||
            offset == 0)
            return Fail(QzDoc::kBadStructure, "the thumbnail's offset is not one nonzero LONG");
    }
    m_thumbnail = std::move(thumbnail);
    m_thumbnailOffset = offset;
    return 0;
}

// The file is lent: m_ownedFile is emptied and m_file points at the caller's object, which must
// stay alive while it is read. m_filePosition is 0 because offsets in a TIFF file already are file
// positions. Reading as kIfdExif gives the tags the same group as when IFD0's pointer leads to
// them.
int QzExifReader::ReadTiffExifIfd(QzXFile* file, uint64_t size, uint32_t offset) {
    m_main.reset();
    m_thumbnail.reset();
    m_visited.clear();
    m_thumbnailOffset = 0;
    m_error.clear();
    m_filePosition = 0;
    m_inJpeg = false;
    m_size = size;
    m_tiff.reset();
    m_ownedFile.reset();
    m_file = file;
    if (!file || size < 8) return Fail(QzDoc::kBadStructure, "the TIFF header is cut short");
    m_tiff = std::make_unique<QzTiff::QzTiffFile>(m_file);
    QzTiff::Header header;
    if (m_file->Seek(QzFile::kSeekSet, 0) != 0 || !m_tiff->ReadHeader(&header))
        return Fail(QzDoc::kBadStructure, "the TIFF header has no magic number");
    m_big = header.bigEndian;
    auto main = std::make_unique<QzXImageFilePropertySet>();
    main->SetOriginTag(QzProp::kOriginExifTiff);
    m_main = std::move(main);
    return ReadIfd(QzExif::kIfdExif, offset, nullptr, m_main.get());
}

// Works in three steps: bounds, entries, then the Exif IFD a primary directory points to. When
// next is null, the four bytes behind the entries are neither required nor read.
int QzExifReader::ReadIfd(int kind, uint64_t offset, uint32_t* next, QzXImageFilePropertySet* set) {
    // One record serves the directories and maker notes of a block, so a pointer leading back to
    // IFD0 is caught here and the recursion ends.
    if (!m_visited.insert(offset).second)
        return Fail(QzDoc::kBadStructure, "a directory is reached twice");
    if (m_visited.size() > size_t(QzExif::kMaxIfdsPerBlock))
        return Fail(QzDoc::kBadStructure, "the block holds too many directories");
    uint8_t b[2];
    if (!ReadAt(offset, b, 2))
        return Fail(QzDoc::kBadStructure, "a directory lies outside the block");
    const uint16_t count = m_big ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
    // The entries and the next-directory field must lie inside the block before
    // any is read.
    const uint64_t end = offset + 2 + uint64_t(count) * kExifEntryBytes + (next ? 4 : 0);
    // Three entries at offset 8 with the next field wanted end at 8 + 2 + 36 + 4 = 50, so the
    // block needs at least 50 bytes.
    if (end > m_size) return Fail(QzDoc::kBadStructure, "a directory runs past the block's end");

    uint16_t lastTag = 0;
    std::set<uint16_t> seen;
    uint64_t exifOffset = 0;
    bool haveExif = false;
    for (uint16_t i = 0; i < count; ++i) {
        const uint64_t at = offset + 2 + uint64_t(i) * kExifEntryBytes;
        if (m_file->Seek(QzFile::kSeekSet, int64_t(at)) != int64_t(at))
            return Fail(QzDoc::kBadStructure, "a directory entry cannot be reached");
        if (int r = ReadIfdEntry(kind, &lastTag, &seen, set)) return r;
        // lastTag now holds the tag just read, and the pointer's own property should be the last
        // one in the set.
        if (kind == QzExif::kIfdPrimary && lastTag == QzExif::kTagExifPointer) {
            const QzXImageFileProperty* p = set->GetLast();
            uint32_t value = 0;
            if (haveExif || !p ||
                p->GetId() != QzProp::MakeId(QzProp::kGroupMain, QzExif::kTagExifPointer) ||
                p->GetType() != QzProp::kLong || p->GetCount() != 1 || p->GetLong(&value) != 0)
                return Fail(QzDoc::kBadStructure, "the Exif pointer is not one LONG");
            haveExif = true;
            exifOffset = value;
        }
    }
    if (next) {
        uint8_t n[4];
        if (!ReadAt(offset + 2 + uint64_t(count) * kExifEntryBytes, n, 4))
            return Fail(QzDoc::kBadStructure, "the next-directory field is cut short");
        *next = m_big ? uint32_t(n[0]) << 24 | uint32_t(n[1]) << 16 | uint32_t(n[2]) << 8 | n[3]
                      : uint32_t(n[3]) << 24 | uint32_t(n[2]) << 16 | uint32_t(n[1]) << 8 | n[0];
    }
    // Followed after the loop and the next-directory field, so IFD0's properties stand together in
    // the set ahead of the Exif ones.
    if (haveExif) return ReadIfd(QzExif::kIfdExif, exifOffset, nullptr, set);
    return 0;
}

// lastTag and seen belong to one directory, so callers start each with fresh ones. A tag that is
// skipped still takes part in the order check.
int QzExifReader::ReadIfdEntry(int kind, uint16_t* lastTag, std::set<uint16_t>* seen,
                               QzXImageFilePropertySet* set) {
    QzTiff::Entry e;
    if (!m_tiff->ReadEntry(&e)) return Fail(QzDoc::kBadStructure, "a directory entry is cut short");
    // lastTag starts at 0, so this one test refuses descending tags, repeats and tag 0: after
    // 0x0112, both 0x0112 and 0x0110 fail.
    if (!m_tolerateOrder && e.tag <= *lastTag)
        return Fail(QzDoc::kBadStructure, "tags are not in ascending order");
    // Some phones write their directories out of order; a tag that comes
    // twice is still malformed.
    if (m_tolerateOrder && (e.tag == 0 || !seen->insert(e.tag).second))
        return Fail(QzDoc::kBadStructure, "a tag is 0 or comes twice in a directory");
    *lastTag = e.tag;
    if (!Accepts(kind, e.tag)) {
        // Outside a JPEG the maker's note carries the thumbnail's place here.
        if (kind == QzExif::kIfdMakerNote && !m_inJpeg && e.tag == QzExif::kTagMakerThumbnail)
            m_thumbnailOffset = e.value;
        return 0;
    }
    if (kind == QzExif::kIfdExif && e.tag == QzExif::kTagMakerNote) {
        // The note's tags enter the set before the note's own raw property, which StoreEntry adds
        // below; interoperability tags likewise come before their pointer.
        if (int r = ReadMakerNote(e, set)) return r;
    } else if (kind == QzExif::kIfdExif && e.tag == QzExif::kTagInteropPointer) {
        if (int r = ReadInteropIfd(e.value, set)) return r;
    }
    return StoreEntry(kind, e, set);
}

int QzExifReader::StoreEntry(int kind, const QzTiff::Entry& e, QzXImageFilePropertySet* set) {
    // Maker-note and interoperability tags share the Exif group, so tag 0x0001 is found under the
    // writer's id 0x160001.
    const uint32_t group = kind == QzExif::kIfdPrimary ? QzProp::kGroupMain : QzProp::kGroupExif;
    auto p = std::unique_ptr<QzXImageFileProperty>(new (std::nothrow) QzXImageFileProperty);
    if (!p) return Fail(QzDoc::kNoMemory, "out of memory");
    const size_t element = QzXImageFileProperty::ElementSizeOf(e.type);
    const uint64_t bytes = uint64_t(element) * e.count;
    // Checked before Define sizes anything from the count: a value cannot be
    // longer than the block it is in.
    if (bytes > m_size) return Fail(QzDoc::kBadStructure, "a value runs past the block's end");
    p->Define(QzProp::MakeId(group, e.tag), e.type, e.count);

    std::vector<uint8_t> data;
    uint64_t valueOffset = 0;
    // A value of up to four bytes lies in the entry itself, left-aligned. It is taken from the raw
    // bytes because a big-endian SHORT fills the first two: 00 01 00 00 gives 00 01, which the
    // swap below turns into 1.
    if (bytes <= 4) {
        data.assign(e.raw, e.raw + bytes);
    } else {
        valueOffset = e.value;
        try {
            data.resize(bytes);
        } catch (const std::bad_alloc&) {
            return Fail(QzDoc::kNoMemory, "out of memory");
        }
        if (!ReadAt(valueOffset, data.data(), data.size()))
            return Fail(QzDoc::kBadStructure, "a value runs past the block's end");
    }
    // Into host order element by element; rationals are two LONGs.
    const size_t unit = (element == 8 && e.type != QzProp::kDouble) ? 4 : element;
    // A rational 72/1 is swapped as two 4-byte numbers; reversing all eight bytes at once would
    // exchange numerator and denominator.
    if (unit > 1)
        for (size_t i = 0; i + unit <= data.size(); i += unit) m_tiff->Swap(&data[i], int(unit));

    // Stays in force for a storage class the switch does not handle, and ends as kCannotStore.
    int r = QzProp::kWrongStorage;
    switch (p->GetStorageClass()) {
    case QzProp::kStorageByte:
        r = p->SetByte(data[0]);
        break;
    case QzProp::kStorageShort: {
        uint16_t v;
        std::memcpy(&v, data.data(), 2);
        r = p->SetShort(v);
        break;
    }
    case QzProp::kStorageLong: {
        uint32_t v;
        std::memcpy(&v, data.data(), 4);
        r = p->SetLong(v);
        break;
    }
    case QzProp::kStorageBuffer:
        r = p->SetData(data.data());
        break;
    default:
        break;
    }
    if (r == QzProp::kNoMemory) return Fail(QzDoc::kNoMemory, "out of memory");
    if (r != QzProp::kOk) return Fail(QzDoc::kCannotStore, "a value of a type no property keeps");
    // A value inside the entry gets no location. With the header at file position 12 and the value
    // at offset 158, the location is 170.
    if (bytes > 4) p->SetFileLocation(m_filePosition + valueOffset, static_cast<uint32_t>(bytes));
    set->Add(p.release());
    return 0;
}

// Returning 0 for a note that is too short or of an unknown maker is no failure: ReadIfdEntry goes
// on to store it as an ordinary raw value.
int QzExifReader::ReadMakerNote(const QzTiff::Entry& e, QzXImageFilePropertySet* set) {
    if (e.type != QzProp::kUndefined)
        return Fail(QzDoc::kBadStructure, "the maker note is not of type UNDEFINED");
    if (e.count < QzExif::kMinMakerNoteBytes) return 0;
    const uint64_t at = e.value;
    if (at > m_size || uint64_t(e.count) > m_size - at)
        return Fail(QzDoc::kBadStructure, "the maker note runs past the block's end");
    uint8_t head[10];
    // Ten bytes take in the signature and the entry count, which stands in bytes 8 and 9.
    if (!ReadAt(at, head, sizeof head))
        return Fail(QzDoc::kBadStructure, "the maker note is cut short");
    int kind;
    if (std::memcmp(head, QzExif::kMakerNoteSignature, QzExif::kMakerNoteSignatureBytes) == 0)
        kind = QzExif::kIfdMakerNote;
    else if (std::memcmp(head, QzExif::kOtherMakerNoteSignature,
                         QzExif::kMakerNoteSignatureBytes) == 0)
        kind = QzExif::kIfdOtherMakerNote;
    else
        return 0;  // another maker's note: kept raw, not read
    if (!m_visited.insert(at).second)
        return Fail(QzDoc::kBadStructure, "the maker note is reached twice");
    // Marks the whole set, not just the note's tags.
    set->SetOriginTag(QzProp::kOriginExifMakerNote);
    const uint16_t count =
        m_big ? uint16_t(head[8] << 8 | head[9]) : uint16_t(head[9] << 8 | head[8]);
    // The entries lie inside the note as its own count gives it.
    if (uint64_t(QzExif::kMinMakerNoteBytes) + uint64_t(count) * kExifEntryBytes > e.count)
        return Fail(QzDoc::kBadStructure, "the maker note's entries run past its end");
    uint16_t lastTag = 0;
    std::set<uint16_t> seen;
    for (uint16_t i = 0; i < count; ++i) {
        // Entry positions count from the note, but value offsets inside the entries count from the
        // block's header, since StoreEntry reads them like any other. The kind passed on is not
        // kIfdExif, so an entry here cannot lead to another note.
        const uint64_t entryAt = at + QzExif::kMinMakerNoteBytes + uint64_t(i) * kExifEntryBytes;
        if (m_file->Seek(QzFile::kSeekSet, int64_t(entryAt)) != int64_t(entryAt))
            return Fail(QzDoc::kBadStructure, "a maker-note entry cannot be reached");
        if (int r = ReadIfdEntry(kind, &lastTag, &seen, set)) return r;
    }
    return 0;
}

int QzExifReader::ReadInteropIfd(uint32_t offset, QzXImageFilePropertySet* set) {
    return ReadIfd(QzExif::kIfdInterop, offset, nullptr, set);
}
