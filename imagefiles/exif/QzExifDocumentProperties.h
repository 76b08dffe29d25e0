// Which of the raw Exif tags become the picture's own properties, the set the
// property pages show and the next save takes its values from. Tags are
// copied as read, dates only when they name a real moment, the user comment
// as plain text without its character code.
#pragma once

#include <cstdint>

class QzXImageFileProperty;
class QzXImageFilePropertySet;

namespace QzExifDocument {

// Copies one raw property into the document's set when its id is one the
// picture shows; nothing for other ids or a null set.
void CopyPropertyToDocument(const QzXImageFileProperty& raw, QzXImageFilePropertySet* document);

// Copies every property of raw, in its order.
void CopySetToDocument(const QzXImageFilePropertySet& raw, QzXImageFilePropertySet* document);

// "YYYY:MM:DD HH:MM:SS" and a NUL (20 bytes) naming a day of the calendar and
// a time of that day: year above 1000, the month's own last day, hours 0..23.
bool IsValidExifDate(const char* text, uint32_t bytes);

}  // namespace QzExifDocument
