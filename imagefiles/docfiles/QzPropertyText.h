// The texts windows, property pages, tables and printouts show for picture
// properties. FormatPropertyValue writes any value by its field type;
// FormatPropertyText gives the tags the program knows their wording from the
// resource module's string table and falls back to the plain value.
//
// Values come from files, so every text is made with bounded formatting and
// cut at kMaxPropertyTextBytes (at a UTF-8 character boundary).
#pragma once

#include <cstddef>
#include <string>

class QzString;
class QzXImageFileProperty;

namespace QzPropertyText {
// The longest text a property gives, in bytes.
inline constexpr size_t kMaxPropertyTextBytes = 1024;
}  // namespace QzPropertyText

// The value's text: ASCII as stored; UNDEFINED bytes up to the first NUL;
// numbers joined by ", " (BYTE "%2x", SHORT and LONG "%u", RATIONAL "%u/%u",
// signed kinds "%i" and "%i/%i", FLOAT and DOUBLE "%g"). Empty for a property
// without a value.
std::string FormatPropertyValue(const QzXImageFileProperty* property);
void FormatPropertyValue(const QzXImageFileProperty* property, QzString* out);

// The display text. second is only used by FocalLength (the value it is
// divided by to give the 35 mm equivalent); callers pass null otherwise.
std::string FormatPropertyText(const QzXImageFileProperty* property,
                               const QzXImageFileProperty* second = nullptr);
void FormatPropertyText(const QzXImageFileProperty* property, QzString* out,
                        const QzXImageFileProperty* second);
