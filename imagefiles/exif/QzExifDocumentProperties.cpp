/*
 * Copies chosen Exif properties from the raw set, which holds them as read, into the set the
 * document shows. A table of id ranges decides for each property whether it is dropped, copied
 * unchanged, checked as a date or turned into plain comment text. CopySetToDocument feeds a whole
 * set through CopyPropertyToDocument, which picks the copy routine. Values that fail their checks
 * are left out silently, so no caller learns of a drop.
 */
#include "imagefiles/exif/QzExifDocumentProperties.h"

#include <cstring>
#include <memory>
#include <new>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"

namespace {

enum class DocumentCopy { kNone, kAsRead, kDate, kUserComment };

// Both ends belong to the range, so a single id is written twice.
struct CopyRange {
    uint32_t first;
    uint32_t last;
    DocumentCopy how;
};

// The ids the picture shows; the rest (0x160208 and 0x160F00 among them) stay
// in the raw set only.
constexpr CopyRange kCopies[] = {
    {0x1010E, 0x10110, DocumentCopy::kAsRead},  // ImageDescription, Make, Model
    {0x10112, 0x10112, DocumentCopy::kAsRead},  // Orientation
    {0x10131, 0x10131, DocumentCopy::kAsRead},  // Software
    {0x10132, 0x10132, DocumentCopy::kDate},    // DateTime
    {0x160200, 0x160207, DocumentCopy::kAsRead},
    {0x160209, 0x160209, DocumentCopy::kAsRead},
    {0x16829A, 0x16829A, DocumentCopy::kAsRead},  // ExposureTime
    {0x16829D, 0x16829D, DocumentCopy::kAsRead},  // FNumber
    {0x168822, 0x168822, DocumentCopy::kAsRead},  // ExposureProgram
    {0x168827, 0x168827, DocumentCopy::kAsRead},  // ISO speed ratings
    {0x169000, 0x169000, DocumentCopy::kAsRead},  // ExifVersion
    {0x169003, 0x169004, DocumentCopy::kDate},    // DateTimeOriginal, DateTimeDigitized
    {0x169204, 0x169205, DocumentCopy::kAsRead},  // ExposureBiasValue, MaxApertureValue
    {0x169207, 0x16920A, DocumentCopy::kAsRead},  // MeteringMode, LightSource, Flash, FocalLength
    {0x169286, 0x169286, DocumentCopy::kUserComment},
    {0x16A001, 0x16A001, DocumentCopy::kAsRead},  // ColorSpace
    {0x16A301, 0x16A301, DocumentCopy::kAsRead},  // SceneType
};

// "YYYY:MM:DD HH:MM:SS" is 19 characters, and the closing NUL makes 20.
constexpr uint32_t kExifDateBytes = 20;
constexpr uint32_t kCharacterCodeBytes = 8;

// The ranges do not overlap, so their order has no effect. An id between two of them is dropped:
// 0x10111 lies past 0x10110 and before 0x10112 and gives kNone.
DocumentCopy HowToCopy(uint32_t id) {
    for (const CopyRange& r : kCopies)
        if (id >= r.first && id <= r.last) return r.how;
    return DocumentCopy::kNone;
}

// Appends a property without looking for an earlier one of the same id.
QzXImageFileProperty* AppendDocumentProperty(QzXImageFilePropertySet* set, uint32_t id, int type,
                                             uint32_t count, const void* data) {
    // The data must hold as many bytes as the storage class takes: 1, 2 or 4 for the single
    // values, the whole value for a buffer. The set owns the property once it is added; the
    // returned pointer is only for looking at it.
    auto p = std::unique_ptr<QzXImageFileProperty>(new (std::nothrow) QzXImageFileProperty);
    if (!p) return nullptr;
    p->Define(id, type, count);
    // Stays in force for a storage class the switch does not handle, so such a property is
    // discarded below.
    int r = QzProp::kWrongStorage;
    switch (p->GetStorageClass()) {
    case QzProp::kStorageByte:
        r = p->SetByte(*static_cast<const uint8_t*>(data));
        break;
    case QzProp::kStorageShort: {
        uint16_t v;
        // Copied bytewise because the data pointer need not be aligned for the wider type.
        std::memcpy(&v, data, 2);
        r = p->SetShort(v);
        break;
    }
    case QzProp::kStorageLong: {
        uint32_t v;
        std::memcpy(&v, data, 4);
        r = p->SetLong(v);
        break;
    }
    case QzProp::kStorageBuffer:
        r = p->SetData(data);
        break;
    default:
        break;
    }
    if (r != QzProp::kOk) return nullptr;  // a value no property keeps is dropped
    QzXImageFileProperty* added = p.get();
    set->Add(p.release());
    return added;
}

// Reads a fixed-width decimal number, or gives -1 at the first character that is not a digit,
// signs and blanks included. The caller must make sure the text reaches from + digits.
int DateField(const char* text, int from, int digits) {
    int v = 0;
    for (int i = from; i < from + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// Unlike CopyDate, this does not look for an earlier property with the same id.
void CopyAsRead(const QzXImageFileProperty& raw, QzXImageFilePropertySet* document) {
    auto p = std::unique_ptr<QzXImageFileProperty>(new (std::nothrow) QzXImageFileProperty(raw));
    if (p) document->Add(p.release());
}

void CopyDate(const QzXImageFileProperty& raw, QzXImageFilePropertySet* document) {
    const uint8_t* data = nullptr;
    // The first valid date of an id wins. An invalid one is never added, so it does not block a
    // later valid one.
    if (document->Find(raw.GetId()) || raw.GetType() != QzProp::kAscii ||
        raw.GetCount() != kExifDateBytes || raw.GetData(&data) != QzProp::kOk || !data)
        return;
    if (!QzExifDocument::IsValidExifDate(reinterpret_cast<const char*>(data), raw.GetCount()))
        return;
    AppendDocumentProperty(document, raw.GetId(), QzProp::kAscii, kExifDateBytes, data);
}

void CopyUserComment(const QzXImageFileProperty& raw, QzXImageFilePropertySet* document) {
    const uint8_t* data = nullptr;
    // A field of 8 bytes or fewer has no room for text behind the character code and is dropped.
    // The code itself is skipped without being examined.
    if (raw.GetType() != QzProp::kUndefined || raw.GetCount() <= kCharacterCodeBytes ||
        raw.GetData(&data) != QzProp::kOk || !data)
        return;
    // Trailing blanks are padding and are cut, but never into the code. A 125-byte field holding
    // "Hi" and blanks shrinks to end 10, so length 2; an all-blank one stops at 8 with length 0.
    uint32_t end = raw.GetCount();
    while (end > kCharacterCodeBytes && data[end - 1] == ' ') --end;
    const uint32_t length = end - kCharacterCodeBytes;
    // The comment is kept as text without a NUL; an empty one still records
    // where the field lies so it can be written in place later.
    auto p = std::unique_ptr<QzXImageFileProperty>(new (std::nothrow) QzXImageFileProperty);
    if (!p) return;
    p->Define(QzProp::kUserComment, QzProp::kAscii, length);
    // With length 0 there is nothing to store, and the property is still added for its location.
    if (length > 0 && p->SetData(data + kCharacterCodeBytes) != QzProp::kOk) return;
    uint64_t offset = 0;
    uint32_t bytes = 0;
    // The location is that of the whole raw field, character code included; it is not moved on by
    // 8 to where the text starts.
    raw.GetFileLocation(&offset, &bytes);
    p->SetFileLocation(offset, bytes);
    document->Add(p.release());
}

}  // namespace

namespace QzExifDocument {

bool IsValidExifDate(const char* text, uint32_t bytes) {
    // Must come first: the checks below index up to text[19].
    if (!text || bytes != kExifDateBytes) return false;
    if (text[4] != ':' || text[7] != ':' || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
        text[19] != '\0')
        return false;
    // A field with a non-digit comes back as -1 and fails the range tests below, so it needs no
    // test of its own.
    const int year = DateField(text, 0, 4), month = DateField(text, 5, 2),
              day = DateField(text, 8, 2);
    const int hour = DateField(text, 11, 2), minute = DateField(text, 14, 2),
              second = DateField(text, 17, 2);
    // The month has to be proven 1 to 12 before it indexes the table of days. An unset date of all
    // zeros fails here on its year.
    if (year <= 1000 || month < 1 || month > 12 || day < 1) return false;
    static const int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 1900 is not, so 29 February passes for 2000 and fails for 1900.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int lastDay = kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > lastDay) return false;
    // Second 60 is refused, so a leap second does not count as valid.
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

void CopyPropertyToDocument(const QzXImageFileProperty& raw, QzXImageFilePropertySet* document) {
    if (!document) return;
    switch (HowToCopy(raw.GetId())) {
    case DocumentCopy::kAsRead:
        CopyAsRead(raw, document);
        break;
    case DocumentCopy::kDate:
        CopyDate(raw, document);
        break;
    case DocumentCopy::kUserComment:
        CopyUserComment(raw, document);
        break;
    case DocumentCopy::kNone:
        break;
    }
}

// Goes through raw in its own order, which decides which of several dates with one id is kept.
void CopySetToDocument(const QzXImageFilePropertySet& raw, QzXImageFilePropertySet* document) {
    for (const QzXImageFileProperty* p = raw.GetFirst(); p; p = raw.GetNext(p))
        CopyPropertyToDocument(*p, document);
}

}  // namespace QzExifDocument
