/*
 * Translates between a JPEG segment's picture information, text lines such as "Shutter=30000"
 * followed by a binary user area, and property sets. ReadSegment finds the sections, looks up each
 * key inside the text and fills two sets: info keeps the values under the segment's own keys,
 * document holds them as the picture's properties. Both are built locally and handed over at the
 * very end, so a refused segment leaves the result empty. BuildSegment goes the other way, writing
 * the lines with defaults for absent values, then the identifier, user area and tail at fixed
 * distances around the text. The two must agree on keys, letters before values and offsets.
 */
#include "imagefiles/jpeg/QzPictureInfoSegment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzPropertyText.h"

namespace {

// Keys of the picture-information set (group 0x000C).
constexpr uint32_t kInfoIdentifier = 0xC0001;
// The date, shutter, F-number and serial keys are also stored in the document set under these same
// numbers, which lets BuildSegment read them back from either set.
constexpr uint32_t kInfoTimeDate = 0xC0010;
constexpr uint32_t kInfoShutter = 0xC0011;
constexpr uint32_t kInfoFlash = 0xC0012;
constexpr uint32_t kInfoResolution = 0xC0013;
constexpr uint32_t kInfoProtect = 0xC0014;
constexpr uint32_t kInfoContTake = 0xC0015;
constexpr uint32_t kInfoImageSize = 0xC0016;
constexpr uint32_t kInfoColorMode = 0xC0017;
constexpr uint32_t kInfoFNumber = 0xC0018;
constexpr uint32_t kInfoZoom = 0xC0019;
constexpr uint32_t kInfoMacro = 0xC001A;
constexpr uint32_t kInfoPanorama = 0xC001B;
constexpr uint32_t kInfoPanoramaDirection = 0xC001C;
constexpr uint32_t kInfoPanoramaNumber = 0xC001D;
constexpr uint32_t kInfoComment = 0xC001E;
constexpr uint32_t kInfoType = 0xC0020;
constexpr uint32_t kInfoSerial = 0xC0021;
constexpr uint32_t kInfoVersion = 0xC0022;
constexpr uint32_t kInfoId = 0xC0023;

// The picture's own properties the keys become.
constexpr uint32_t kDocExposureTime = 0x16829A;
constexpr uint32_t kDocFNumber = 0x16829D;
constexpr uint32_t kDocFlash = 0x169209;
constexpr uint32_t kDocPictureMode = 0x160200;
constexpr uint32_t kDocMacro = 0x160202;
constexpr uint32_t kDocColorMode = 0x160203;
constexpr uint32_t kDocZoom = 0x160204;
constexpr uint32_t kDocType = 0x160207;
constexpr uint32_t kDocId = 0x160209;
constexpr uint32_t kDocSoftware = 0x10131;

// First of the three values stored under kDocPictureMode for a panorama picture; the picture's
// number and the direction follow it.
constexpr uint32_t kPanoramaPictureMode = 3;
constexpr double kMicroseconds = 1000000.0;

constexpr std::string_view kPictureSection = "[picture info]";
constexpr std::string_view kCameraSection = "[camera info]";
constexpr std::string_view kUserSection = "[user]";

// The count includes the terminating NUL, so a text of 4 characters is stored as 5 bytes.
void SetAsciiText(QzXImageFilePropertySet* set, uint32_t id, const std::string& text) {
    set->SetValue(id, QzProp::kAscii, static_cast<uint32_t>(text.size() + 1), text.c_str());
}

// The value is reduced to its low 16 bits and type says how they are to be read: -1 is stored as
// 0xFFFF under either short type.
void SetShortValue(QzXImageFilePropertySet* set, uint32_t id, int type, int value) {
    const auto v = static_cast<uint16_t>(value);
    set->SetValue(id, type, 1, &v);
}

void SetLongValue(QzXImageFilePropertySet* set, uint32_t id, uint32_t value) {
    set->SetValue(id, QzProp::kLong, 1, &value);
}

// The count of 1 means one rational, that is, one pair of numerator and denominator.
void SetRationalValue(QzXImageFilePropertySet* set, uint32_t id, uint32_t n, uint32_t d) {
    const uint32_t v[2] = {n, d};
    set->SetValue(id, QzProp::kRational, 1, v);
}

// The rational the cameras' readers expect for a decimal: the denominator
// starts at 1000 and drops by tens while the numerator stays a multiple of
// ten (F2.8 gives 28/10, 11 gives 11/1). False for values no rational holds.
bool DecimalRational(double value, uint32_t* n, uint32_t* d) {
    // Written as a negation so that NaN is refused too. The upper limit keeps the numerator within
    // 32 bits at the largest denominator: 4000000 x 1000 is below 4294967295. The product is taken
    // anew from value for each denominator, so 1.25 goes from 1250/1000 to 125/100 and stops
    // there, while 0 ends as 0/1.
    if (!(value >= 0) || value > 4000000.0) return false;
    uint32_t denominator = 1000;
    // Rounded rather than cut: 2.8 x 1000 is 2799.999... in binary.
    auto product = [&] { return static_cast<uint64_t>(std::llround(value * denominator)); };
    while (denominator > 1 && product() % 10 == 0) denominator /= 10;
    *n = static_cast<uint32_t>(product());
    *d = denominator;
    return true;
}

// The payload as text with bounded lookups.
class SegmentText
{
public:
    // The payload is copied with its length, so the NUL after the identifier and the binary bytes
    // behind the text do not end the string.
    SegmentText(const uint8_t* data, size_t length)
        : m_text(reinterpret_cast<const char*>(data), length) {}
    const std::string& Text() const { return m_text; }
    // First occurrence of key in [from, to); npos when none.
    size_t Find(std::string_view key, size_t from, size_t to) const {
        // Callers may pass a start at or behind the end; that counts as not found. The key has to
        // lie wholly before to.
        if (from >= to || to > m_text.size()) return std::string::npos;
        size_t at = std::string_view(m_text).substr(from, to - from).find(key);
        return at == std::string::npos ? at : from + at;
    }
    // The value after "key" up to CR, LF or NUL, at most limit bytes.
    std::string ValueAfter(size_t keyAt, size_t keyLength, size_t limit) const {
        // A key at the very end of the payload gives an empty value, and a longer value is cut at
        // limit without notice.
        std::string value;
        for (size_t i = keyAt + keyLength;
             i < m_text.size() && value.size() < limit && m_text[i] != '\r' && m_text[i] != '\n' &&
             m_text[i] != '\0';
             ++i)
            value.push_back(m_text[i]);
        return value;
    }

private:
    std::string m_text;
};

// "YYYY:MM:DD HH:MM:SS" of seconds since 1970-01-01 00:00:00 UTC, from the
// days' civil date (proleptic Gregorian calendar); answers the characters
// written.
int FormatUtcDate(int64_t seconds, char* out, size_t size) {
    // Division truncates towards zero, so times before 1970 need a step back: -1 second gives day
    // 0 and rest -1, which become day -1 and 86399, the last second of 31 December 1969.
    int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days from 0000-03-01 in 400-year eras of 146097 days.
    const int64_t z = days + 719468;
    // The years here begin in March, which puts the leap day last and leaves the lengths of the
    // other months unaffected by it. For a negative z the subtraction makes the division round
    // down.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. On 29 February 2000, the last
    // day of its era, dayOfEra is 146096 and (146096 - 100 + 4 - 1) / 365 gives year 399 rather
    // than 400.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March have 153 days together, and this recurring pattern gives the month
    // without a table; mp is 0 for March and 11 for February. For 1 January 1970 dayOfYear is 306,
    // so mp is 10, day is 306 - 306 + 1 = 1 and month is 1.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February still belong to the March-based year before, hence the added 1: 369 + 4
    // x 400 + 1 is 1970.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return std::snprintf(out, size, "%04lld:%02lld:%02lld %02lld:%02lld:%02lld",
                         static_cast<long long>(year), static_cast<long long>(month),
                         static_cast<long long>(day), static_cast<long long>(rest / 3600),
                         static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
}

// Numbers are read the way the cameras' own readers did: a decimal prefix,
// 0 when there is none.
long LongOf(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }
double DoubleOf(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

namespace QzPictureInfo {

// streamOffset is the file position of payload's first byte, used to record where the comment lies
// in the file. False means the payload is not a usable picture-information segment, and out then
// holds no sets.
bool ReadSegment(const uint8_t* payload, size_t length, int64_t streamOffset, ReadResult* out) {
    out->info.reset();
    out->document.reset();
    out->isTemplate = false;
    if (!payload || length + 2 < kMinSegmentLength) return false;
    const SegmentText segment(payload, length);
    const std::string& text = segment.Text();
    // Without a NUL find answers npos and the minimum becomes the whole length; the next test then
    // sees 0 bytes left and refuses the payload. The minimum also keeps that subtraction from
    // wrapping.
    const size_t identifierLength = std::min(text.find('\0'), text.size());
    if (length - identifierLength <= 8) return false;
    const size_t picture = segment.Find(kPictureSection, identifierLength, length);
    if (picture == std::string::npos) return false;
    // Keys are looked for in the text only, never in the user area's bytes.
    const size_t user = segment.Find(kUserSection, picture, length);
    // Without a user section the text runs to the end of the payload.
    const size_t textEnd = user == std::string::npos ? length : user;

    auto info = std::make_unique<QzXImageFilePropertySet>();
    auto document = std::make_unique<QzXImageFilePropertySet>();
    const std::string identifier = text.substr(0, identifierLength);
    SetAsciiText(document.get(), QzProp::kMake, identifier.substr(0, kKeptIdentifierChars));

    auto find = [&](std::string_view key, size_t from) { return segment.Find(key, from, textEnd); };
    auto value = [&](std::string_view key, size_t skip, std::string* out) {
        // Each search starts again at the picture section, so the order of the lines does not
        // matter and the first occurrence of a key wins. When the key is absent out keeps its old
        // content; as v is shared by all the keys, it may be used only after true.
        const size_t at = find(key, picture);
        if (at == std::string::npos) return false;
        *out = segment.ValueAfter(at, key.size() + skip, kMaxLineValueBytes);
        return true;
    };

    std::string v;
    if (value("TimeDate=", 0, &v)) {
        // -1 stands for no date, which is also what BuildSegment writes for a template or a
        // missing date; nothing is stored for it.
        const auto seconds = static_cast<int32_t>(LongOf(v));
        if (seconds != -1) {
            SetLongValue(info.get(), kInfoTimeDate, static_cast<uint32_t>(seconds));
            SetLongValue(document.get(), kInfoTimeDate, static_cast<uint32_t>(seconds));
            // Seconds since 1 January 1970 as a calendar date, with no time
            // zone applied.
            char date[32];
            const int n = FormatUtcDate(seconds, date, sizeof date);
            // A four-digit year makes the text exactly 19 characters long, such as "2000:02:29
            // 00:00:00"; any other length is not stored as a date.
            if (n == 19) SetAsciiText(document.get(), QzProp::kDateTimeOriginal, date);
        }
    }
    if (value("Shutter=", 0, &v)) {
        // The line gives microseconds. The document keeps the raw number, which BuildSegment
        // needs, beside the exposure time in seconds: 30000 becomes 30000/1000000, left unreduced.
        const auto micro = static_cast<uint32_t>(LongOf(v));
        SetLongValue(info.get(), kInfoShutter, micro);
        SetLongValue(document.get(), kInfoShutter, micro);
        SetRationalValue(document.get(), kDocExposureTime, micro,
                         static_cast<uint32_t>(kMicroseconds));
    }
    struct ShortKey {
        std::string_view key;
        uint32_t infoId;
        uint32_t documentId;  // 0: none
    };
    for (const ShortKey& k :
         {ShortKey{"Flash=", kInfoFlash, kDocFlash},
          ShortKey{"Resolution=", kInfoResolution, QzProp::kMakerQuality},
          ShortKey{"Protect=", kInfoProtect, 0}, ShortKey{"ContTake=", kInfoContTake, 0},
          ShortKey{"ColorMode=", kInfoColorMode, kDocColorMode},
          ShortKey{"Macro=", kInfoMacro, kDocMacro}}) {
        if (!value(k.key, 0, &v)) continue;
        const int n = static_cast<int>(LongOf(v));
        // Both sets receive the same 16 bits, signed in info and unsigned in the document.
        SetShortValue(info.get(), k.infoId, QzProp::kSShort, n);
        if (k.documentId) SetShortValue(document.get(), k.documentId, QzProp::kShort, n);
    }
    if (value("ImageSize=", 0, &v)) {
        const size_t dash = v.find('-');
        // The dash ends a width of one to five characters: "1280-960" has it at 4 and gives 1280
        // and 960, while a text that begins with a dash is ignored. The size goes into info alone.
        if (dash != std::string::npos && dash >= 1 && dash <= 5) {
            const uint16_t size[2] = {static_cast<uint16_t>(LongOf(v.substr(0, dash))),
                                      static_cast<uint16_t>(LongOf(v.substr(dash + 1)))};
            info->SetValue(kInfoImageSize, QzProp::kShort, 2, size);
        }
    }
    struct DecimalKey {
        std::string_view key;
        uint32_t infoId;
        uint32_t rawDocumentId;  // 0: none
        uint32_t rationalId;
    };
    for (const DecimalKey& k : {DecimalKey{"FNumber=", kInfoFNumber, kInfoFNumber, kDocFNumber},
                                DecimalKey{"Zoom=", kInfoZoom, 0, kDocZoom}}) {
        // The value follows a letter: "FNumber=F2.8", "Zoom=x1.0".
        if (!value(k.key, 1, &v)) continue;
        // The skip of 1 in the lookup has passed over the letter, so "F2.8" arrives here as "2.8".
        // The decimal itself is stored first; a value DecimalRational refuses is therefore still
        // kept, merely without its rational.
        const double d = DoubleOf(v);
        info->SetValue(k.infoId, QzProp::kDouble, 1, &d);
        if (k.rawDocumentId) document->SetValue(k.rawDocumentId, QzProp::kDouble, 1, &d);
        uint32_t num, den;
        if (DecimalRational(d, &num, &den))
            SetRationalValue(document.get(), k.rationalId, num, den);
    }

    // The camera keys are short, so they are looked for from their own section on; a match in the
    // lines before it would otherwise win.
    const size_t camera = find(kCameraSection, picture);
    if (camera != std::string::npos) {
        struct CameraKey {
            std::string_view key;
            uint32_t infoId;
            uint32_t documentId;
        };
        for (const CameraKey& k : {CameraKey{"Type=", kInfoType, kDocType},
                                   CameraKey{"Serial#=", kInfoSerial, kInfoSerial},
                                   CameraKey{"Version=", kInfoVersion, kDocSoftware},
                                   CameraKey{"ID=", kInfoId, kDocId}}) {
            const size_t at = find(k.key, camera);
            if (at == std::string::npos) continue;
            const std::string s = segment.ValueAfter(at, k.key.size(), kCameraValueChars);
            // An empty value leaves no property behind, so its presence alone does not make
            // BuildSegment write a camera section.
            if (s.empty()) continue;
            SetAsciiText(info.get(), k.infoId, s);
            SetAsciiText(document.get(), k.documentId, s);
            if (k.infoId == kInfoType && s == "TMPL") out->isTemplate = true;
        }
    }

    // The user area is read only when the payload holds all of it.
    if (user != std::string::npos && user + kUserSection.size() + kUserAreaBytes <= length) {
        const uint8_t* area = payload + user + kUserSection.size();
        // The first byte is taken as the area's size; when it is too small, neither the comment
        // nor the panorama fields are read.
        if (area[0] >= kMinUserAreaSize) {
            const uint8_t* field = area + kCommentFieldAt;
            // The info set gets the whole field with its padding, the document a trimmed copy.
            info->SetValue(kInfoComment, QzProp::kAscii, kCommentFieldBytes, field);
            // The field up to its NUL without the camera's padding, at least
            // one byte: a field of spaces keeps one, an empty field keeps its
            // NUL and reads as an empty comment.
            size_t n = 0;
            while (n < kCommentFieldBytes && field[n] != 0) ++n;
            while (n > 1 && field[n - 1] == ' ') --n;
            if (n == 0) n = 1;
            document->SetValue(QzProp::kUserComment, QzProp::kAscii, static_cast<uint32_t>(n),
                               field);
            // The location covers the full field, not the n trimmed bytes: it tells how much room
            // the comment has in the file.
            if (QzXImageFileProperty* p = document->Find(QzProp::kUserComment))
                p->SetFileLocation(static_cast<uint64_t>(streamOffset) + (field - payload),
                                   kCommentFieldBytes);
            const uint8_t direction = area[kPanoramaDirectionAt];
            // Directions 1 to 4 mark a panorama picture; with another value info records 0 and the
            // number and direction are left out.
            const bool panorama = direction >= 1 && direction <= 4;
            SetShortValue(info.get(), kInfoPanorama, QzProp::kSShort, panorama ? 1 : 0);
            if (panorama) {
                const uint8_t number = area[kPanoramaNumberAt];
                SetShortValue(info.get(), kInfoPanoramaDirection, QzProp::kSShort, direction);
                SetShortValue(info.get(), kInfoPanoramaNumber, QzProp::kSShort, number);
                const uint32_t mode[3] = {kPanoramaPictureMode, number, direction};
                document->SetValue(kDocPictureMode, QzProp::kLong, 3, mode);
            }
        }
    }

    // The identifier is added after this test, since with it the set could never be empty. Info
    // keeps it in full, while the document's maker name was cut to kKeptIdentifierChars.
    if (!info->GetFirst()) return false;
    SetAsciiText(info.get(), kInfoIdentifier, identifier);
    info->SetOriginTag(QzProp::kOriginPictureInfo);
    document->SetOriginTag(QzProp::kOriginPictureInfo);
    out->info = std::move(info);
    out->document = std::move(document);
    return true;
}

namespace {

// A property's text for a line, cut to the line's bound.
bool LineValue(const QzXImageFilePropertySet* set, uint32_t id, std::string* out) {
    // A null set is treated like a missing property, so the caller's default applies.
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    if (!p) return false;
    *out = FormatPropertyValue(p);
    if (out->size() > kMaxLineValueBytes) out->resize(kMaxLineValueBytes);
    return true;
}

// The text of a buffer value up to its first NUL, for the camera lines.
bool BufferText(const QzXImageFilePropertySet* set, uint32_t id, std::string* out) {
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    const uint8_t* data = nullptr;
    // Values kept in another form than a buffer have no bytes to point at and are refused; out
    // then stays unchanged.
    if (!p || p->GetStorageClass() != QzProp::kStorageBuffer || p->GetData(&data) != QzProp::kOk ||
        !data)
        return false;
    // The stored bytes need not end in a NUL, so the property's size bounds the scan.
    out->assign(reinterpret_cast<const char*>(data),
                strnlen(reinterpret_cast<const char*>(data), p->GetByteSize()));
    if (out->size() > kCameraValueChars) out->resize(kCameraValueChars);
    return true;
}

// At most n bytes of text, cut at a UTF-8 character boundary.
size_t Utf8Prefix(const std::string& text, size_t n) {
    // Past this test text[n] exists: it is the first byte to be cut off. While it is a
    // continuation byte the cut moves back to the start of its character: "ab" and a two-byte
    // letter, cut at 3, keep 2 bytes.
    if (text.size() <= n) return text.size();
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

// On success picLenAt receives the offset in the payload of the first of PicLen's six digits,
// written here as zeros, so that a length can be put over them without moving anything.
bool BuildSegment(const WriteInput& in, std::vector<uint8_t>* payload, size_t* picLenAt) {
    payload->clear();
    const QzXImageFilePropertySet* doc = in.document;
    if (!doc) return false;
    // Without an info set the document serves, as ReadSegment stores the date, shutter and
    // F-number there under the same keys.
    const QzXImageFilePropertySet* shot = in.info ? in.info : doc;
    std::string text;
    // ValueAfter ends a value at the CR, so each line needs this ending for its value to be read
    // back alone.
    auto line = [&text](const std::string& s) { text += s + "\r\n"; };
    std::string v;
    line(std::string(kPictureSection));
    // v is used only where LineValue has just filled it; otherwise the line's fixed default is
    // written.
    line("TimeDate=" + (!in.isTemplate && LineValue(shot, kInfoTimeDate, &v) ? v : "-1"));
    line("Shutter=" + (LineValue(shot, kInfoShutter, &v) ? v : "30000"));
    line("Flash=" + (LineValue(doc, kDocFlash, &v) ? v : "0"));
    // This line has no default and is left out when the quality is missing or empty.
    if (LineValue(doc, QzProp::kMakerQuality, &v) && !v.empty()) line("Resolution=" + v);
    line(in.isTemplate ? "Protect=1" : "Protect=0");
    line("ContTake=0");
    line("ImageSize=" + std::to_string(in.width) + "-" + std::to_string(in.height));
    line(in.rgb ? "ColorMode=1" : "ColorMode=2");
    // The letter belongs to the format: ReadSegment skips one character before the number here and
    // after "Zoom=".
    line("FNumber=F" + (LineValue(shot, kInfoFNumber, &v) ? v : "11"));
    line("Zoom=x1.0");
    line("Macro=0");
    if (doc->Find(kDocType) || doc->Find(kInfoSerial) || doc->Find(kDocSoftware) ||
        doc->Find(kDocId)) {
        line(std::string(kCameraSection));
        if (BufferText(doc, kDocType, &v)) line("Type=" + v);
        if (BufferText(doc, kInfoSerial, &v)) line("Serial#=" + v);
        if (BufferText(doc, kDocSoftware, &v)) line("Version=" + v);
        if (BufferText(doc, kDocId, &v)) line("ID=" + v);
    }
    line("[diag info]");
    // Taken before the line is added, so that it points behind the "=" at the first digit.
    const size_t picLenInText = text.size() + std::strlen("PicLen=");
    line("PicLen=000000");
    line("ThmLen=4016");
    text += kUserSection;

    const size_t t = text.size();
    // The writes below do not test for room: kPayloadBeyondText has to cover the identifier, the
    // six-byte size line, the user area and the 23-byte tail. The zeros filled in here also serve
    // as the identifier's NUL and the end of the comment.
    const size_t total = std::max(t + kPayloadBeyondText, kMinPayloadBytes);
    payload->assign(total, 0);
    uint8_t* out = payload->data();
    // Identifier: the maker's name padded with spaces to 27 characters.
    std::string make;
    BufferText(doc, QzProp::kMake, &make);
    // One byte is left for the NUL by which ReadSegment finds the identifier's end. The cut keeps
    // characters whole, and the padding then brings a shorter name to the fixed width.
    make.resize(Utf8Prefix(make, kIdentifierBytes - 1));
    make.resize(kIdentifierBytes - 1, ' ');
    std::memcpy(out, make.data(), make.size());
    char sizeLine[16];
    // The number counts the text and the user area together; 300 gives " 300" and the line end,
    // the six bytes copied.
    std::snprintf(sizeLine, sizeof sizeLine, "%4d\r\n", static_cast<int>(t + kUserAreaBytes));
    std::memcpy(out + kIdentifierBytes, sizeLine, 6);
    const size_t textAt = kIdentifierBytes + 6;
    std::memcpy(out + textAt, text.data(), t);
    *picLenAt = textAt + picLenInText;

    uint8_t* area = out + textAt + t;
    // The largest value a byte holds, in the place where ReadSegment looks for the area's size.
    area[0] = 0xFF;
    const QzXImageFileProperty* comment = doc->Find(QzProp::kUserComment);
    std::vector<uint8_t> bytes;
    if (comment && comment->CopyValueBytes(&bytes)) {
        std::string c(bytes.begin(), bytes.end());
        // The comment ends at its first NUL, or at its last byte when it has none, and is then cut
        // to the room in the field without splitting a character.
        c.resize(strnlen(c.c_str(), c.size()));
        c.resize(Utf8Prefix(c, kCommentTextBytes));
        std::memcpy(area + kCommentFieldAt, c.data(), c.size());
    }
    uint8_t* lines = area + kCommentFieldAt + kCommentFieldBytes;
    // Five blank lines of 16 spaces and a line end fill the 90 bytes behind the comment field.
    for (int i = 0; i < 5; ++i, lines += 18) {
        std::memset(lines, ' ', 16);
        lines[16] = '\r';
        lines[17] = '\n';
    }
    std::memset(area + 228, ' ', 6);
    uint8_t* tail = area + kUserAreaBytes;
    std::memcpy(tail, "\r\n[end]\r\n", 10);  // with its NUL
    // Copied without its NUL: the 11 characters fill tail bytes 10 to 20, and the next value
    // follows directly at 21.
    std::memcpy(tail + 10, "[file info]", 11);
    tail[21] = 168;
    tail[22] = 0;
    return true;
}

}  // namespace QzPictureInfo
