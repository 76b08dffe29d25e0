/*
 * Turns one picture-file property into text for display, cut to kMaxPropertyTextBytes.
 * FormatPropertyText looks the property's id up in kRules and lets ApplyRule word the value from
 * resource strings and small value tables. Where no rule matches, or the rule gives an empty text,
 * FormatPropertyValue lists the stored values by their field type instead. An empty string inside
 * the rules therefore means "show the plain value", while the unknown text is a final answer. The
 * tables are constant and nothing is kept between calls.
 */
#include "imagefiles/docfiles/QzPropertyText.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base/QzString.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

using QzPropertyText::kMaxPropertyTextBytes;

// Cuts text to the cap at a UTF-8 character boundary.
void CapPropertyText(std::string* text) {
    if (text->size() <= kMaxPropertyTextBytes) return;
    // The byte at n is the first one to go. If it continues a character, n steps back to that
    // character's lead byte, which is cut as well: a three-byte character starting at cap - 1
    // leaves cap - 1 bytes. The index is valid because the text is longer than the cap here.
    size_t n = kMaxPropertyTextBytes;
    while (n > 0 && (static_cast<uint8_t>((*text)[n]) & 0xC0) == 0x80) --n;
    text->resize(n);
}

// The index counts elements of T, not property values, so the numerator and denominator of a
// rational are elements 0 and 1 of uint32_t. Nothing is checked here: the caller must know that
// the bytes reach that far.
template <typename T>
T PropElement(const std::vector<uint8_t>& bytes, size_t index) {
    T v;
    // Copying avoids a misaligned read, since the byte vector promises no alignment for T. The
    // bytes are taken in the machine's own order.
    std::memcpy(&v, bytes.data() + index * sizeof(T), sizeof(T));
    return v;
}

// The bytes as text up to the first NUL.
std::string TextUpToNul(const std::vector<uint8_t>& bytes, size_t from = 0) {
    std::string text;
    // A value without a NUL ends with its last byte, and a start at or past the end gives an empty
    // text.
    for (size_t i = from; i < bytes.size() && bytes[i] != 0; ++i)
        text.push_back(static_cast<char>(bytes[i]));
    CapPropertyText(&text);
    return text;
}

std::string ResourceText(unsigned id) {
    const char* text = QzFindResourceString(id);
    return text ? std::string(text) : std::string();
}

// A resource text used as a format for one double: it must hold exactly one
// conversion, of a floating kind, and nothing else that printf would read.
std::string FormatDouble(unsigned formatId, double value) {
    const std::string format = ResourceText(formatId);
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // A doubled percent sign prints one and takes no argument, so both characters are skipped
        // and not counted.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0123456789.", format[j])) ++j;
        // The format has to be a plain conversion such as %.1f. A star would make printf read an
        // extra int, and a length modifier is refused too. strchr would also match a NUL, but none
        // can occur inside a string built from a C string.
        if (j >= format.size() || !std::strchr("fFgGeE", format[j])) return std::string();
        ++conversions;
        i = j;
    }
    // With none or several conversions the single double would not match what printf reads. The
    // empty result makes the caller show the plain value.
    if (conversions != 1) return std::string();
    char buffer[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buffer, sizeof buffer, format.c_str(), value);
#pragma GCC diagnostic pop
    return buffer;
}

// A single readable value of exactly this type.
bool SingleValueOf(const QzXImageFileProperty& p, int type, std::vector<uint8_t>* bytes) {
    // After success the callers read element 0, and for a rational also element 1, without looking
    // at the size again. They rely on CopyValueBytes delivering the whole value.
    return p.GetType() == type && p.GetCount() == 1 && p.CopyValueBytes(bytes);
}

struct EnumText {
    uint32_t value;
    unsigned stringId;
};

enum class TextRule {
    kEnumShort,     // SHORT x 1 looked up in the rule's table
    kEnumByte,      // UNDEFINED x 1 looked up likewise
    kText,          // ASCII with a buffer, shown as stored
    kPictureMode,   // LONG x 3
    kExposureTime,  // RATIONAL x 1
    kFNumber,       // RATIONAL x 1
    kFocalLength,   // RATIONAL x 1 and the second property
    kUserComment,   // a buffer after its 8-byte character code
};

// Rules that need no table have a null pointer and a count of 0.
struct DisplayRule {
    uint32_t id;
    TextRule rule;
    const EnumText* values;
    size_t valueCount;
};

// Fills both the values and valueCount fields, so a longer table needs no second edit. The
// argument must be the array itself, because sizeof on a pointer would give a wrong count.
#define QZ_ENUM(table) table, sizeof(table) / sizeof(table[0])

// The string ids of 1 to 6 are offsets from the first, value 3 being kIdsCompressionNone + 2, so
// those resource ids must stay consecutive. The same holds for the other tables that add offsets.
constexpr EnumText kCompression[] = {
    {1, kIdsCompressionNone},         {2, kIdsCompressionNone + 1}, {3, kIdsCompressionNone + 2},
    {4, kIdsCompressionNone + 3},     {5, kIdsCompressionNone + 4}, {6, kIdsCompressionNone + 5},
    {32773, kIdsCompressionPackBits},
};
constexpr EnumText kOrientation[] = {
    {1, kIdsOrientationTopLeft},     {2, kIdsOrientationTopLeft + 1},
    {3, kIdsOrientationTopLeft + 2}, {4, kIdsOrientationTopLeft + 3},
    {5, kIdsOrientationTopLeft + 4}, {6, kIdsOrientationTopLeft + 5},
    {7, kIdsOrientationTopLeft + 6}, {8, kIdsOrientationTopLeft + 7},
};
constexpr EnumText kResolutionUnit[] = {
    {1, kIdsResolutionUnitNone}, {2, kIdsResolutionUnitNone + 1}, {3, kIdsResolutionUnitNone + 2}};
constexpr EnumText kMakerQuality[] = {{1, kIdsMakerQualityEconomy},
                                      {2, kIdsMakerQualityEconomy + 1},
                                      {3, kIdsMakerQualityEconomy + 2}};
constexpr EnumText kMakerMacro[] = {{0, kIdsMakerMacroOff}, {1, kIdsMakerMacroOff + 1}};
constexpr EnumText kMakerColourMode[] = {{0, kIdsMakerColourModeColour},
                                         {1, kIdsMakerColourModeColour + 1}};
constexpr EnumText kMetering[] = {
    {0, kIdsMeteringUnknown},     {1, kIdsMeteringUnknown + 1}, {2, kIdsMeteringUnknown + 2},
    {3, kIdsMeteringUnknown + 3}, {4, kIdsMeteringUnknown + 4}, {5, kIdsMeteringUnknown + 5},
    {6, kIdsMeteringUnknown + 6},
};
// Two runs with separate base ids: 0 to 3, and 17 to 22, where 21 gives kIdsLightStandardA + 4. A
// value in the gap, such as 10, gets the unknown text.
constexpr EnumText kLightSource[] = {
    {0, kIdsLightUnknown},        {1, kIdsLightUnknown + 1},    {2, kIdsLightUnknown + 2},
    {3, kIdsLightUnknown + 3},    {17, kIdsLightStandardA},     {18, kIdsLightStandardA + 1},
    {19, kIdsLightStandardA + 2}, {20, kIdsLightStandardA + 3}, {21, kIdsLightStandardA + 4},
    {22, kIdsLightStandardA + 5},
};
constexpr EnumText kFlash[] = {{0, kIdsFlashNotFired}, {1, kIdsFlashNotFired + 1}};
constexpr EnumText kColorSpace[] = {{1, kIdsColorSpaceSrgb}, {0xFFFF, kIdsColorSpaceUncalibrated}};
constexpr EnumText kFileSource[] = {{3, kIdsFileSourceCamera}};
constexpr EnumText kPictureMode[] = {{0, kIdsPictureModeNormal},
                                     {1, kIdsPictureModeNormal + 1},
                                     {2, kIdsPictureModeNormal + 2},
                                     {3, kIdsPictureModeNormal + 3}};

// Ids are group << 16 | tag, so 0x16829A is tag 0x829A of group 0x16. The search stops at the
// first match, so a second entry with the same id would never be used.
constexpr DisplayRule kRules[] = {
    {0x10103, TextRule::kEnumShort, QZ_ENUM(kCompression)},
    {0x1010E, TextRule::kText, nullptr, 0},
    {0x1010F, TextRule::kText, nullptr, 0},
    {0x10110, TextRule::kText, nullptr, 0},
    {0x169003, TextRule::kText, nullptr, 0},
    {0x169004, TextRule::kText, nullptr, 0},
    {0x16A004, TextRule::kText, nullptr, 0},
    {0x10112, TextRule::kEnumShort, QZ_ENUM(kOrientation)},
    {0x10128, TextRule::kEnumShort, QZ_ENUM(kResolutionUnit)},
    {0x160200, TextRule::kPictureMode, QZ_ENUM(kPictureMode)},
    {0x160201, TextRule::kEnumShort, QZ_ENUM(kMakerQuality)},
    {0x160202, TextRule::kEnumShort, QZ_ENUM(kMakerMacro)},
    {0x160203, TextRule::kEnumShort, QZ_ENUM(kMakerColourMode)},
    {0x16829A, TextRule::kExposureTime, nullptr, 0},
    {0x16829D, TextRule::kFNumber, nullptr, 0},
    {0x169207, TextRule::kEnumShort, QZ_ENUM(kMetering)},
    {0x169208, TextRule::kEnumShort, QZ_ENUM(kLightSource)},
    {0x169209, TextRule::kEnumShort, QZ_ENUM(kFlash)},
    {0x16920A, TextRule::kFocalLength, nullptr, 0},
    {0x169286, TextRule::kUserComment, nullptr, 0},
    {0x16A001, TextRule::kEnumShort, QZ_ENUM(kColorSpace)},
    {0x16A300, TextRule::kEnumByte, QZ_ENUM(kFileSource)},
};

#undef QZ_ENUM

std::string EnumLookup(const DisplayRule& rule, uint32_t value) {
    for (size_t i = 0; i < rule.valueCount; ++i)
        if (rule.values[i].value == value) return ResourceText(rule.values[i].stringId);
    return ResourceText(kIdsPropUnknown);
}

// The text of one rule; empty hands over to the plain value.
std::string ApplyRule(const DisplayRule& rule, const QzXImageFileProperty& p,
                      const QzXImageFileProperty* second) {
    std::vector<uint8_t> bytes;
    const std::string unknown = ResourceText(kIdsPropUnknown);
    switch (rule.rule) {
    case TextRule::kEnumShort:
        // A wrong type or count gives the unknown text, not the plain value: two SHORTs are not
        // listed as numbers here.
        if (!SingleValueOf(p, QzProp::kShort, &bytes)) return unknown;
        return EnumLookup(rule, PropElement<uint16_t>(bytes, 0));
    case TextRule::kEnumByte:
        if (!SingleValueOf(p, QzProp::kUndefined, &bytes)) return unknown;
        return EnumLookup(rule, bytes[0]);
    case TextRule::kText:
        if (p.GetType() != QzProp::kAscii || p.GetStorageClass() != QzProp::kStorageBuffer ||
            !p.CopyValueBytes(&bytes))
            return unknown;
        return TextUpToNul(bytes);
    case TextRule::kPictureMode: {
        if (p.GetType() != QzProp::kLong || p.GetCount() != 3 || !p.CopyValueBytes(&bytes))
            return unknown;
        const uint32_t mode = PropElement<uint32_t>(bytes, 0);
        std::string text = EnumLookup(rule, mode);
        // Only these two modes carry a picture number, taken from the second LONG. The values 2,
        // 5, 0 give the text of mode 2 followed by ", Picture# 5".
        if (mode == 2 || mode == 3) {
            char number[32];
            std::snprintf(number, sizeof number, ", Picture# %" PRIu32,
                          PropElement<uint32_t>(bytes, 1));
            text += number;
        }
        return text;
    }
    case TextRule::kExposureTime: {
        if (!SingleValueOf(p, QzProp::kRational, &bytes)) return unknown;
        uint32_t n = PropElement<uint32_t>(bytes, 0), d = PropElement<uint32_t>(bytes, 1);
        // Dividing both by the smaller turns 10/600 into 1/60. The divisions drop remainders, so
        // 10/125 reads 1/12. Fractions with either part below 10 stay as stored.
        if (n >= 10 && d >= 10) {
            const uint32_t smaller = n < d ? n : d;
            n /= smaller;
            d /= smaller;
        }
        char text[32];
        // A whole number of seconds is shown without its denominator: 20/10 has become 2/1 and
        // reads 2.
        if (d < 2)
            std::snprintf(text, sizeof text, "%" PRIu32, n);
        else
            std::snprintf(text, sizeof text, "%" PRIu32 "/%" PRIu32, n, d);
        return text;
    }
    case TextRule::kFNumber: {
        if (!SingleValueOf(p, QzProp::kRational, &bytes)) return unknown;
        const uint32_t n = PropElement<uint32_t>(bytes, 0), d = PropElement<uint32_t>(bytes, 1);
        if (d == 0) return unknown;
        // The value is the quotient whatever the denominator: cameras that
        // write thousandths (2800/1000) mean F2.8.
        double v = double(n) / double(d);
        // Some cameras write tenths as hundredths (28/100 for F2.8).
        if (v < 1) v *= 10;
        return FormatDouble(kIdsFNumberFormat, v);
    }
    case TextRule::kFocalLength: {
        if (!SingleValueOf(p, QzProp::kRational, &bytes)) return unknown;
        std::vector<uint8_t> other;
        // Without a usable second property the focal length cannot be converted, so the plain
        // fraction is shown.
        if (!second || !SingleValueOf(*second, QzProp::kRational, &other)) return std::string();
        const uint32_t n = PropElement<uint32_t>(bytes, 0), d = PropElement<uint32_t>(bytes, 1);
        const uint32_t a = PropElement<uint32_t>(other, 0), b = PropElement<uint32_t>(other, 1);
        // The second quotient is itself a divisor, so its numerator must not be zero either. With
        // 8/1 and 864/100 the result is 8 * 43.2 / 8.64 = 40.
        if (d == 0 || a == 0 || b == 0) return std::string();
        // 43.2 mm is the diagonal of a 35 mm frame; second is the sensor's.
        return FormatDouble(kIdsFocalLength35mmFormat,
                            (double(n) / double(d)) * 43.2 / (double(a) / double(b)));
    }
    case TextRule::kUserComment: {
        // Eight bytes or less are no more than a character code: the plain
        // value shows them.
        if (p.GetStorageClass() != QzProp::kStorageBuffer || p.GetByteSize() <= 8 ||
            !p.CopyValueBytes(&bytes))
            return std::string();
        // All eight bytes are compared, the three NULs included. The size check above ensures that
        // there is text behind the code.
        static const uint8_t kAsciiCode[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
        if (std::memcmp(bytes.data(), kAsciiCode, sizeof kAsciiCode) == 0)
            return TextUpToNul(bytes, sizeof kAsciiCode);
        return TextUpToNul(bytes);
    }
    }
    return std::string();
}

void AppendCapped(std::string* out, const char* piece) {
    // A piece may run past the cap, after which nothing more is added. The final CapPropertyText
    // makes the exact cut.
    if (out->size() < kMaxPropertyTextBytes + 1) out->append(piece);
}

}  // namespace

std::string FormatPropertyValue(const QzXImageFileProperty* property) {
    std::string out;
    std::vector<uint8_t> bytes;
    if (!property || property->GetCount() == 0 || !property->CopyValueBytes(&bytes)) return out;
    const int type = property->GetType();
    if (type == QzProp::kAscii || type == QzProp::kUndefined) return TextUpToNul(bytes);
    const size_t element = QzXImageFileProperty::ElementSizeOf(type);
    // Guards the division below against a type without an element size.
    if (element == 0) return out;
    // Counting from the bytes actually copied, not from GetCount, keeps the loop inside the
    // buffer. Rationals need an element size of 8, as value i is read from the 4-byte elements 2 *
    // i and 2 * i + 1.
    const size_t count = bytes.size() / element;
    char piece[64];
    // Stopping past the cap spares formatting the rest of a very long value.
    for (size_t i = 0; i < count && out.size() <= kMaxPropertyTextBytes; ++i) {
        switch (type) {
        case QzProp::kByte:
            // Hexadecimal, padded with a space to two places: the bytes 5 and 171 give " 5, ab".
            std::snprintf(piece, sizeof piece, "%2x", bytes[i]);
            break;
        case QzProp::kShort:
            std::snprintf(piece, sizeof piece, "%u", unsigned(PropElement<uint16_t>(bytes, i)));
            break;
        case QzProp::kLong:
            std::snprintf(piece, sizeof piece, "%" PRIu32, PropElement<uint32_t>(bytes, i));
            break;
        case QzProp::kRational:
            std::snprintf(piece, sizeof piece, "%" PRIu32 "/%" PRIu32,
                          PropElement<uint32_t>(bytes, 2 * i),
                          PropElement<uint32_t>(bytes, 2 * i + 1));
            break;
        case QzProp::kSByte:
            // The cast restores the sign, so the byte 0xFF reads -1.
            std::snprintf(piece, sizeof piece, "%i", int(static_cast<int8_t>(bytes[i])));
            break;
        case QzProp::kSShort:
            std::snprintf(piece, sizeof piece, "%i", int(PropElement<int16_t>(bytes, i)));
            break;
        case QzProp::kSLong:
            std::snprintf(piece, sizeof piece, "%" PRIi32, PropElement<int32_t>(bytes, i));
            break;
        case QzProp::kSRational:
            std::snprintf(piece, sizeof piece, "%" PRIi32 "/%" PRIi32,
                          PropElement<int32_t>(bytes, 2 * i),
                          PropElement<int32_t>(bytes, 2 * i + 1));
            break;
        case QzProp::kFloat:
            std::snprintf(piece, sizeof piece, "%g", double(PropElement<float>(bytes, i)));
            break;
        case QzProp::kDouble:
            std::snprintf(piece, sizeof piece, "%g", PropElement<double>(bytes, i));
            break;
        default:
            return std::string();
        }
        if (i > 0) AppendCapped(&out, ", ");
        AppendCapped(&out, piece);
    }
    CapPropertyText(&out);
    return out;
}

void FormatPropertyValue(const QzXImageFileProperty* property, QzString* out) {
    // A property without a readable value sets an empty text; a null out is ignored.
    if (out) out->SetText(FormatPropertyValue(property).c_str());
}

std::string FormatPropertyText(const QzXImageFileProperty* property,
                               const QzXImageFileProperty* second) {
    if (!property) return std::string();
    std::string text;
    for (const DisplayRule& rule : kRules) {
        if (rule.id != property->GetId()) continue;
        text = ApplyRule(rule, *property, second);
        break;
    }
    // Also catches a rule whose resource string is missing: the stored number then appears in
    // place of its name.
    if (text.empty()) text = FormatPropertyValue(property);
    // Needed for the rule texts, since resource strings come back without a cap.
    CapPropertyText(&text);
    return text;
}

void FormatPropertyText(const QzXImageFileProperty* property, QzString* out,
                        const QzXImageFileProperty* second) {
    if (out) out->SetText(FormatPropertyText(property, second).c_str());
}
