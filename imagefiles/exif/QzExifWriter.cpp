/*
 * Builds a little-endian Exif block in memory, either for a JPEG or as the front part of an
 * uncompressed TIFF up to where its pixels start. Build completes a copy of the document's
 * properties, gathers one directory's fields at a time in ascending tag order, and lets
 * WriteExifIfd lay them out: IFD0, the Exif IFD, the maker note, then what the kind of file needs.
 * Offsets not yet known go in as zeros and are patched once their target has a place. Directory
 * offsets count from the block's first byte, padding targets from the start of the file.
 */
#include "imagefiles/exif/QzExifWriter.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <new>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/exif/QzExifConstants.h"

namespace {

// One directory entry on its way into the block: its value little-endian, and
// for values that do not fit the entry, the earliest file position they may
// stand at (0: anywhere).
struct ExifOutField {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    // The size must agree with type and count; nothing here compares them.
    std::vector<uint8_t> value;
    uint64_t padTo = 0;
    size_t entryAt = 0;  // where the entry was written
    // WriteExifIfd fills in both positions, and later patches aim at them, so they mean nothing
    // before the directory is written.
    size_t valueAt = 0;  // where its value was written (in the entry when short)
};

// Appends to the block and keeps two counts apart: Pos is the offset from the header, as directory
// entries need it, and Absolute the position in the finished file. With the header at 12 and 150
// bytes written, Pos is 150 and Absolute 162. The vector must be empty at the start, or Pos would
// not count from the header.
class ExifBlockOut
{
public:
    ExifBlockOut(std::vector<uint8_t>* out, uint64_t headerPosition)
        : m_out(out), m_header(headerPosition) {}
    size_t Pos() const { return m_out->size(); }
    uint64_t Absolute() const { return m_header + m_out->size(); }
    void U16(uint32_t v) {
        m_out->push_back(static_cast<uint8_t>(v));
        m_out->push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) m_out->push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_out->insert(m_out->end(), b, b + n);
    }
    // Pads forward only: when the block has already passed the position nothing happens, and what
    // follows stands later than asked.
    void PadToAbsolute(uint64_t position, uint8_t fill) {
        if (Absolute() < position) m_out->resize(m_out->size() + (position - Absolute()), fill);
    }
    void PadToEvenAbsolute() {
        if (Absolute() & 1) m_out->push_back(0);
    }
    // Overwrites four bytes that were already written; at is a Pos value, not a file position.
    void Patch32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) (*m_out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }

private:
    std::vector<uint8_t>* m_out;
    uint64_t m_header;
};

// The value of a property little-endian, element by element.
bool LittleEndianValue(const QzXImageFileProperty& p, std::vector<uint8_t>* out) {
    // The copied bytes are in host order, so a little-endian host has nothing left to do.
    if (!p.CopyValueBytes(out)) return false;
    if constexpr (std::endian::native == std::endian::big) {
        size_t unit = QzXImageFileProperty::ElementSizeOf(p.GetType());
        if (unit == 8 && p.GetType() != QzProp::kDouble) unit = 4;  // rationals: two LONGs
        if (unit > 1)
            for (size_t i = 0; i + unit <= out->size(); i += unit)
                std::reverse(out->begin() + long(i), out->begin() + long(i + unit));
    }
    return true;
}

// count is the number of elements, not bytes: one rational has count 1 and eight bytes of value.
ExifOutField FieldOf(uint16_t tag, int type, uint32_t count, std::vector<uint8_t> value,
                     uint64_t padTo = 0) {
    ExifOutField f;
    f.tag = tag;
    f.type = static_cast<uint16_t>(type);
    f.count = count;
    f.value = std::move(value);
    f.padTo = padTo;
    return f;
}

// Keeps the low 16 bits of each number.
std::vector<uint8_t> LittleShorts(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> v;
    for (uint32_t x : values) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    }
    return v;
}

std::vector<uint8_t> LittleLongs(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> v;
    for (uint32_t x : values)
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    return v;
}

// Adds no NUL; a caller that wants one counts it in n, as the three-letter interoperability index
// does with 4.
std::vector<uint8_t> TextBytes(const char* text, size_t n) {
    return std::vector<uint8_t>(text, text + n);
}

// Adds the property of that id as stored, when the set has it with a value.
bool AddStored(std::vector<ExifOutField>* fields, const QzXImageFilePropertySet* set, uint32_t id,
               uint64_t padTo = 0) {
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    std::vector<uint8_t> value;
    // A null set, a missing id, a count of 0 or a value that cannot be copied adds nothing, so
    // optional tags need no test at the call. The tag is the low half of the id: 0x16829A becomes
    // 0x829A.
    if (!p || p->GetCount() == 0 || !LittleEndianValue(*p, &value)) return false;
    fields->push_back(FieldOf(static_cast<uint16_t>(id & 0xFFFF), p->GetType(), p->GetCount(),
                              std::move(value), padTo));
    return true;
}

// The property when it has exactly this type and count, else the default.
void AddStoredOr(std::vector<ExifOutField>* fields, const QzXImageFilePropertySet* set, uint32_t id,
                 int type, uint32_t count, const std::vector<uint8_t>& fallback,
                 uint64_t padTo = 0) {
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    std::vector<uint8_t> value;
    // A stored value of another shape is replaced, not converted: a date with count 19 gives way
    // to the 20-byte default.
    if (p && p->GetType() == type && p->GetCount() == count && LittleEndianValue(*p, &value)) {
        fields->push_back(FieldOf(static_cast<uint16_t>(id & 0xFFFF), type, count, value, padTo));
        return;
    }
    fields->push_back(FieldOf(static_cast<uint16_t>(id & 0xFFFF), type, count, fallback, padTo));
}

// Count, entries, a zero next-directory field, then the values that do not
// fit an entry, in entry order, each padded to an even length. *nextAt gets
// where the next-directory field lies.
void WriteExifIfd(ExifBlockOut* out, std::vector<ExifOutField>* fields, size_t* nextAt) {
    // Entries go out in the order given, so the caller must supply them by ascending tag; the
    // reader refuses anything else by default.
    out->U16(static_cast<uint32_t>(fields->size()));
    for (ExifOutField& f : *fields) {
        f.entryAt = out->Pos();
        out->U16(f.tag);
        out->U16(f.type);
        out->U32(f.count);
        uint8_t inlineValue[4] = {};
        if (f.value.size() <= 4) {
            std::copy(f.value.begin(), f.value.end(), inlineValue);
            // A short value sits left-aligned in the last four bytes of the entry, with zeros
            // behind it.
            f.valueAt = f.entryAt + 8;
        }
        out->Bytes(inlineValue, 4);
    }
    if (nextAt) *nextAt = out->Pos();
    out->U32(0);
    // A second pass, since long values start behind the last entry. Three entries at offset 8 take
    // 2 + 36 + 4 = 42 bytes, so the first long value lands at 50 unless padTo asks for a later
    // place.
    for (ExifOutField& f : *fields) {
        if (f.value.size() <= 4) continue;
        out->PadToAbsolute(f.padTo, 0);
        f.valueAt = out->Pos();
        // The stored offset counts from the header, although padTo counts from the start of the
        // file.
        out->Patch32(f.entryAt + 8, static_cast<uint32_t>(f.valueAt));
        out->Bytes(f.value.data(), f.value.size());
        if (f.value.size() & 1) out->Bytes("", 1);
    }
}

// Gives null when the tag is absent. Build uses the result unchecked, so it must ask just for tags
// it has pushed under the same condition. The pointer holds as long as the vector does not grow.
ExifOutField* FindField(std::vector<ExifOutField>* fields, uint16_t tag) {
    for (ExifOutField& f : *fields)
        if (f.tag == tag) return &f;
    return nullptr;
}

// ASCII text of n bytes: the text, then NULs.
void SetAscii(QzXImageFilePropertySet* set, uint32_t id, const std::string& text) {
    // The count includes the closing NUL, so 31 spaces make a field of 32 bytes.
    set->SetValue(id, QzProp::kAscii, static_cast<uint32_t>(text.size() + 1), text.c_str());
}

// In these ids the low 16 bits are the tag and the bits above them the group.
constexpr uint32_t kIdImageDescription = 0x1010E;
constexpr uint32_t kIdSoftware = 0x10131;
constexpr uint32_t kIdDateTime = 0x10132;
constexpr uint32_t kIdInteropIndex = 0x160001;
constexpr uint32_t kIdInteropVersion = 0x160002;
constexpr uint32_t kIdMakerFirst = 0x160200;
constexpr uint32_t kIdMakerLast = 0x160209;
constexpr uint32_t kResolutionDpi = 72;

}  // namespace

std::string QzExifWriter::LocalDateNow() {
    const time_t now = time(nullptr);
    struct tm parts;
    // This text stands when localtime_r fails. Like a formatted date it has 19 characters, 20 with
    // the NUL, the size of an Exif date field.
    char text[80] = "0000:00:00 00:00:00";
    if (localtime_r(&now, &parts))
        std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", parts.tm_year + 1900,
                      parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

int QzExifWriter::BuildJpegBlock(const Input& in, std::vector<uint8_t>* block) {
    return Build(in, false, block, nullptr);
}

int QzExifWriter::BuildTiffHeader(const Input& in, std::vector<uint8_t>* block,
                                  StripLayout* strips) {
    return Build(in, true, block, strips);
}

// Does the work for both kinds of file; tiff chooses the extra fields and the fixed positions.
// Results of an earlier call are cleared first. When it fails late, for example in the thumbnail
// callback, the block holds just part of the structure and must not be used.
int QzExifWriter::Build(const Input& in, bool tiff, std::vector<uint8_t>* block,
                        StripLayout* strips) {
    m_thumbnailSet.reset();
    m_thumbnailOffset = 0;
    m_thumbnailLength = 0;
    m_thumbnailQuality = 0;
    m_userCommentOffset = 0;
    block->clear();
    if (in.pixelMode != QzDoc::kModeGray && in.pixelMode != QzDoc::kModeRgb) return QzDoc::kBadData;
    if (in.width < QzDoc::kMinSide || in.width > QzDoc::kMaxSide || in.height < QzDoc::kMinSide ||
        in.height > QzDoc::kMaxSide)
        return QzDoc::kBadData;
    const uint32_t samples = in.pixelMode == QzDoc::kModeRgb ? 3 : 1;
    const auto width = static_cast<uint32_t>(in.width), height = static_cast<uint32_t>(in.height);

    // The values to write: the document's, completed.
    std::unique_ptr<QzXImageFilePropertySet> work;
    if (in.properties) {
        // Blanks, software and date go into a copy, so the caller's properties stay as they are.
        // Without properties work stays null, and the directories are filled from defaults.
        work.reset(new (std::nothrow) QzXImageFilePropertySet(*in.properties));
        if (!work) return QzDoc::kNoMemory;
        struct Blank {
            uint32_t id;
            size_t tiffSpaces;
        };
        // Readers of an Exif TIFF expect these fields to have room to be
        // filled in place.
        for (Blank b :
             {Blank{kIdImageDescription, 31}, Blank{QzProp::kMake, 23}, Blank{QzProp::kModel, 11}})
            if (!work->Find(b.id))
                SetAscii(work.get(), b.id, std::string(tiff ? b.tiffSpaces : 0, ' '));
        // A JPEG gets a Software field only when the document already had one, and its text is
        // replaced. The date below is overwritten in both kinds of file.
        if (tiff || work->Find(kIdSoftware)) SetAscii(work.get(), kIdSoftware, in.software);
        SetAscii(work.get(), kIdDateTime, in.dateTime);
        if (!work->Find(QzProp::kUserComment)) {
            const std::string spaces(QzExif::kUserCommentTextBytes, ' ');
            work->SetValue(QzProp::kUserComment, QzProp::kUndefined, QzExif::kUserCommentTextBytes,
                           spaces.data());
        }
    }
    const QzXImageFilePropertySet* set = work.get();

    ExifBlockOut out(block, in.headerPosition);
    // Byte order, 42 and the offset 8: IFD0 follows the eight-byte header at once.
    out.Bytes("II", 2);
    out.U16(42);
    out.U32(8);

    // Strip geometry of an Exif TIFF.
    StripLayout layout;
    if (tiff) {
        layout.rowBytes = width * samples;
        // As many whole rows as fit the strip size, but at least one when a single row is larger
        // than that, and no more than the picture has.
        layout.rowsPerStrip =
            std::clamp<uint32_t>(QzExif::kTiffExifStripBytes / layout.rowBytes, 1, height);
        // Rounded up: 100 rows at 30 per strip make 3 + 1 = 4 strips.
        layout.stripCount = height / layout.rowsPerStrip + (height % layout.rowsPerStrip ? 1 : 0);
        layout.stripBytes = layout.rowsPerStrip * layout.rowBytes;
    }

    // IFD0.
    std::vector<ExifOutField> ifd0;
    if (tiff) {
        ifd0.push_back(FieldOf(0x0100, QzProp::kLong, 1, LittleLongs({width})));
        ifd0.push_back(FieldOf(0x0101, QzProp::kLong, 1, LittleLongs({height})));
        // One number per sample. RGB needs six bytes, so its value goes behind the directory,
        // while gray fits in the entry.
        ifd0.push_back(FieldOf(0x0102, QzProp::kShort, samples,
                               samples == 3 ? LittleShorts({8, 8, 8}) : LittleShorts({8})));
        ifd0.push_back(FieldOf(0x0103, QzProp::kShort, 1, LittleShorts({1})));
        // Photometric interpretation: 2 is RGB, 1 is gray with 0 as black.
        ifd0.push_back(FieldOf(0x0106, QzProp::kShort, 1, LittleShorts({samples == 3 ? 2u : 1u})));
    }
    if (set) {
        AddStored(&ifd0, set, kIdImageDescription);
        AddStored(&ifd0, set, QzProp::kMake);
        AddStored(&ifd0, set, QzProp::kModel);
    } else {
        // Make and Model are written even without properties, each as a single NUL.
        ifd0.push_back(FieldOf(0x010F, QzProp::kAscii, 1, {0}));
        ifd0.push_back(FieldOf(0x0110, QzProp::kAscii, 1, {0}));
    }
    std::vector<uint8_t> byteCounts;
    if (tiff) {
        // Zeros hold the place until the start of the pixels is known. A single strip's offset
        // fits in the entry and valueAt then points there, so the later patch works in both cases.
        ifd0.push_back(FieldOf(0x0111, QzProp::kLong, layout.stripCount,
                               std::vector<uint8_t>(size_t(layout.stripCount) * 4, 0),
                               QzExif::kTiffStripOffsetsAt));
        for (uint32_t i = 0; i < layout.stripCount; ++i) {
            // The last strip takes what is left: 100 rows in strips of 30 leave 100 - 3 * 30 = 10.
            const uint32_t rows = i + 1 < layout.stripCount
                                      ? layout.rowsPerStrip
                                      : height - (layout.stripCount - 1) * layout.rowsPerStrip;
            for (int b = 0; b < 4; ++b)
                byteCounts.push_back(static_cast<uint8_t>((rows * layout.rowBytes) >> (8 * b)));
        }
    }
    // Pictures are always stored upright at 72 dots per inch.
    ifd0.push_back(FieldOf(0x0112, QzProp::kShort, 1, LittleShorts({1})));
    if (tiff) {
        ifd0.push_back(FieldOf(0x0115, QzProp::kShort, 1, LittleShorts({samples})));
        ifd0.push_back(FieldOf(0x0116, QzProp::kLong, 1, LittleLongs({layout.rowsPerStrip})));
        ifd0.push_back(FieldOf(0x0117, QzProp::kLong, layout.stripCount, byteCounts));
    }
    ifd0.push_back(FieldOf(0x011A, QzProp::kRational, 1, LittleLongs({kResolutionDpi, 1})));
    ifd0.push_back(FieldOf(0x011B, QzProp::kRational, 1, LittleLongs({kResolutionDpi, 1})));
    ifd0.push_back(FieldOf(0x0128, QzProp::kShort, 1, LittleShorts({2})));
    if (set) {
        AddStored(&ifd0, set, kIdSoftware);
        AddStored(&ifd0, set, kIdDateTime, tiff ? QzExif::kTiffDateTimeAt : 0);
    } else {
        ifd0.push_back(FieldOf(0x0132, QzProp::kAscii, 1, {0}));
    }
    if (!tiff) ifd0.push_back(FieldOf(0x0213, QzProp::kShort, 1, LittleShorts({2})));
    // Zero for now; the offset of the Exif IFD is filled in as soon as IFD0 and its values are
    // written.
    ifd0.push_back(FieldOf(QzExif::kTagExifPointer, QzProp::kLong, 1, LittleLongs({0})));
    size_t ifd0Next = 0;
    WriteExifIfd(&out, &ifd0, &ifd0Next);

    // The Exif IFD starts where IFD0's values end.
    out.Patch32(FindField(&ifd0, QzExif::kTagExifPointer)->valueAt,
                static_cast<uint32_t>(out.Pos()));
    std::vector<ExifOutField> exif;
    for (uint32_t id : {0x16829Au, 0x16829Du, 0x168822u, 0x168827u}) AddStored(&exif, set, id);
    AddStoredOr(&exif, set, 0x169000, QzProp::kUndefined, 4, TextBytes("0210", 4));
    static const char kNoDate[] = "0000:00:00 00:00:00";
    // sizeof counts the NUL as well, which gives the 20 bytes the count promises.
    AddStoredOr(&exif, set, 0x169003, QzProp::kAscii, 20, TextBytes(kNoDate, sizeof kNoDate));
    AddStoredOr(&exif, set, 0x169004, QzProp::kAscii, 20, TextBytes(kNoDate, sizeof kNoDate));
    if (!tiff) {
        exif.push_back(FieldOf(0x9101, QzProp::kUndefined, 4, {1, 2, 3, 0}));
        exif.push_back(FieldOf(0x9102, QzProp::kRational, 1, LittleLongs({1, 1})));
    }
    for (uint32_t id : {0x169204u, 0x169205u, 0x169207u, 0x169208u, 0x169209u, 0x16920Au})
        AddStored(&exif, set, id);
    // An empty value sets no space aside behind the directory. Count and offset are patched after
    // the note has been written in its own place.
    exif.push_back(FieldOf(QzExif::kTagMakerNote, QzProp::kUndefined, 0, {}));
    {
        // The comment field: an undefined character code, the text, spaces.
        std::vector<uint8_t> comment(QzExif::kUserCommentFieldBytes, ' ');
        std::fill_n(comment.begin(), QzExif::kUserCommentCodeBytes, 0);
        std::vector<uint8_t> text;
        const QzXImageFileProperty* p = set ? set->Find(QzProp::kUserComment) : nullptr;
        if (p && p->CopyValueBytes(&text)) {
            // Longer text is cut. ASCII text also ends at its first NUL, so spaces follow it
            // directly; other types are copied as they are, NULs included.
            size_t n = std::min<size_t>(text.size(), QzExif::kUserCommentTextBytes);
            if (p->GetType() == QzProp::kAscii)
                n = static_cast<size_t>(std::find(text.begin(), text.begin() + long(n), 0) -
                                        text.begin());
            std::copy_n(text.begin(), n, comment.begin() + QzExif::kUserCommentCodeBytes);
        }
        exif.push_back(FieldOf(0x9286, QzProp::kUndefined, QzExif::kUserCommentFieldBytes,
                               std::move(comment), tiff ? QzExif::kTiffUserCommentAt : 0));
    }
    exif.push_back(FieldOf(0xA000, QzProp::kUndefined, 4, TextBytes("0100", 4)));
    exif.push_back(FieldOf(0xA001, QzProp::kShort, 1, LittleShorts({1})));
    if (!tiff) {
        exif.push_back(FieldOf(0xA002, QzProp::kShort, 1, LittleShorts({width})));
        exif.push_back(FieldOf(0xA003, QzProp::kShort, 1, LittleShorts({height})));
        // Pushed for a JPEG only; the TIFF branch returns before the step that patches this
        // pointer.
        exif.push_back(FieldOf(QzExif::kTagInteropPointer, QzProp::kLong, 1, LittleLongs({0})));
    }
    exif.push_back(FieldOf(0xA300, QzProp::kUndefined, 1, {3}));
    AddStored(&exif, set, 0x16A301);
    WriteExifIfd(&out, &exif, nullptr);
    // Counts from the header and points at the character code in front of the text.
    m_userCommentOffset = static_cast<uint32_t>(FindField(&exif, 0x9286)->valueAt);

    // The maker note follows directly.
    const bool makerThumbnail = tiff && in.thumbnail;
    if (tiff) out.PadToAbsolute(QzExif::kTiffMakerNoteAt, 0);
    out.PadToEvenAbsolute();
    const size_t makerStart = out.Pos();
    out.Bytes(QzExif::kMakerNoteSignature, QzExif::kMakerNoteSignatureBytes);
    // The reader takes the entry count from bytes 8 and 9 of the note, so the signature and this
    // number must together fill the first eight bytes.
    out.U16(1);
    std::vector<ExifOutField> maker;
    // This entry goes in first, so its tag must be below 0x0200 to keep the order ascending. Its
    // count and offset follow once the JPEG is encoded.
    if (makerThumbnail)
        maker.push_back(FieldOf(QzExif::kTagMakerThumbnail, QzProp::kUndefined, 0, {}));
    for (uint32_t id = kIdMakerFirst; id <= kIdMakerLast; ++id) {
        uint64_t padTo = 0;
        if (tiff && id == 0x160207) padTo = QzExif::kTiffMakerValue0207At;
        if (tiff && id == 0x160208) padTo = QzExif::kTiffMakerValue0208At;
        if (tiff && id == 0x160209) padTo = QzExif::kTiffMakerValue0209At;
        // Values the set does not have are left out. A fixed position matters just for a value
        // longer than four bytes, as a shorter one stays in its entry.
        AddStored(&maker, set, id, padTo);
    }
    WriteExifIfd(&out, &maker, nullptr);
    // Covers the signature, the directory and its values. The reader refuses a note whose entries
    // run past this length.
    const size_t makerLength = out.Pos() - makerStart;
    ExifOutField* makerEntry = FindField(&exif, QzExif::kTagMakerNote);
    // Within an entry the count starts at byte 4 and the offset at byte 8, behind tag and type.
    out.Patch32(makerEntry->entryAt + 4, static_cast<uint32_t>(makerLength));
    out.Patch32(makerEntry->entryAt + 8, static_cast<uint32_t>(makerStart));

    // Tries the qualities in order until the JPEG is smaller than the limit. When none gets there,
    // the last attempt is kept and no error is reported. m_thumbnailQuality names the last quality
    // that was encoded. A failing callback ends the search at once.
    auto encodeThumbnail = [&](const int* qualities, size_t tries, uint64_t limit,
                               std::vector<uint8_t>* jpeg) {
        int r = QzDoc::kOk;
        for (size_t i = 0; i < tries; ++i) {
            const int quality = qualities[i];
            r = in.thumbnail(quality, jpeg);
            if (r != QzDoc::kOk) return r;
            m_thumbnailQuality = quality;
            if (jpeg->size() < limit) break;
        }
        return r;
    };

    if (tiff) {
        if (makerThumbnail) {
            out.PadToAbsolute(QzExif::kThumbnailPosition, 0xFF);
            std::vector<uint8_t> jpeg;
            const size_t at = out.Pos();
            int r = encodeThumbnail(QzExif::kTiffThumbnailQualities,
                                    std::size(QzExif::kTiffThumbnailQualities),
                                    QzExif::kTiffThumbnailLimit, &jpeg);
            if (r != QzDoc::kOk) return r;
            out.Bytes(jpeg.data(), jpeg.size());
            m_thumbnailOffset = static_cast<uint32_t>(at);
            m_thumbnailLength = static_cast<uint32_t>(jpeg.size());
            ExifOutField* t = FindField(&maker, QzExif::kTagMakerThumbnail);
            out.Patch32(t->entryAt + 4, m_thumbnailLength);
            // This entry holds a file position, while m_thumbnailOffset counts from the header;
            // the two are equal when the header is at 0.
            out.Patch32(t->entryAt + 8, static_cast<uint32_t>(in.headerPosition + at));
        }
        out.PadToAbsolute(QzExif::kTiffPixelDataAt, 0);
        while (out.Absolute() % QzExif::kTiffPixelDataAlign) out.Bytes("", 1);
        // Nothing is added to the block after this, so its end is where the first strip belongs,
        // and the pixels must be written directly behind it.
        layout.pixelStart = out.Absolute();
        ExifOutField* offsets = FindField(&ifd0, 0x0111);
        // With strips of 9000 bytes the third one starts 18000 bytes after pixelStart. A shorter
        // last strip changes nothing, as just its start is recorded.
        for (uint32_t i = 0; i < layout.stripCount; ++i)
            out.Patch32(offsets->valueAt + size_t(i) * 4,
                        static_cast<uint32_t>(layout.pixelStart + uint64_t(i) * layout.stripBytes));
        if (strips) *strips = layout;
        return QzDoc::kOk;
    }

    // Inside a JPEG the interoperability IFD follows the maker note.
    out.Patch32(FindField(&exif, QzExif::kTagInteropPointer)->valueAt,
                static_cast<uint32_t>(out.Pos()));
    std::vector<ExifOutField> interop;
    AddStoredOr(&interop, set, kIdInteropIndex, QzProp::kAscii, 4, TextBytes("R98", 4));
    AddStoredOr(&interop, set, kIdInteropVersion, QzProp::kUndefined, 4, TextBytes("0100", 4));
    WriteExifIfd(&out, &interop, nullptr);
    // The next-directory field of IFD0 keeps its 0, which tells a reader that there is no IFD1.
    if (!in.thumbnail) return QzDoc::kOk;

    // IFD1 describes the thumbnail.
    auto thumbnailSet = std::make_unique<QzXImageFilePropertySet>();
    thumbnailSet->SetOriginTag(QzProp::kOriginExifJpeg);
    const uint16_t jpegCompression = 6, inch = 2;
    const uint32_t dpi[2] = {kResolutionDpi, 1}, zero = 0;
    // Set in ascending tag order, since the entries of IFD1 are later taken by walking through
    // this set.
    thumbnailSet->SetValue(0x10103, QzProp::kShort, 1, &jpegCompression);
    thumbnailSet->SetValue(0x1011A, QzProp::kRational, 1, dpi);
    thumbnailSet->SetValue(0x1011B, QzProp::kRational, 1, dpi);
    thumbnailSet->SetValue(0x10128, QzProp::kShort, 1, &inch);
    // Offset and length are not known yet. Both zeros are replaced twice below, once in the block
    // and once in this set.
    thumbnailSet->SetValue(0x10201, QzProp::kLong, 1, &zero);
    thumbnailSet->SetValue(0x10202, QzProp::kLong, 1, &zero);
    // Must come before IFD1 is written, while Pos still is the place where it will start.
    out.Patch32(ifd0Next, static_cast<uint32_t>(out.Pos()));
    std::vector<ExifOutField> ifd1;
    for (const QzXImageFileProperty* p = thumbnailSet->GetFirst(); p; p = thumbnailSet->GetNext(p))
        AddStored(&ifd1, thumbnailSet.get(), p->GetId());
    WriteExifIfd(&out, &ifd1, nullptr);

    out.PadToAbsolute(QzExif::kThumbnailPosition, 0);
    out.PadToEvenAbsolute();
    const size_t at = out.Pos();
    std::vector<uint8_t> jpeg;
    const int quality = QzExif::kJpegThumbnailQuality;
    // One quality and the largest possible limit, so the first JPEG is kept whatever its size.
    int r = encodeThumbnail(&quality, 1, UINT64_MAX, &jpeg);
    if (r != QzDoc::kOk) return r;
    out.Bytes(jpeg.data(), jpeg.size());
    m_thumbnailOffset = static_cast<uint32_t>(at);
    m_thumbnailLength = static_cast<uint32_t>(jpeg.size());
    // Both values are single LONGs, so valueAt lies inside their entries in IFD1.
    out.Patch32(FindField(&ifd1, 0x0201)->valueAt, m_thumbnailOffset);
    out.Patch32(FindField(&ifd1, 0x0202)->valueAt, m_thumbnailLength);
    thumbnailSet->SetValue(0x10201, QzProp::kLong, 1, &m_thumbnailOffset);
    thumbnailSet->SetValue(0x10202, QzProp::kLong, 1, &m_thumbnailLength);
    // Handed over last, so a failed encoding leaves m_thumbnailSet null.
    m_thumbnailSet = std::move(thumbnailSet);
    return QzDoc::kOk;
}
