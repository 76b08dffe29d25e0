// What the folder server reads out of a picture's document for the catalog
// queries: its properties by id (the document's own set, then the raw Exif
// tags a JPEG read), their values and display texts, the maker note's
// picture mode, and the texts of the catalog's property table.
#pragma once

#include <cstdint>

#include "core/base/QzString.h"

class QzXDocumentFile;
class QzXImageFileProperty;

namespace CVelDiskFacts {

// Property ids the table reads.
constexpr uint32_t kFlash = 0x169209;
constexpr uint32_t kFocalLength = 0x16920A;
constexpr uint32_t kExposureTime = 0x16829A;
constexpr uint32_t kFNumber = 0x16829D;
constexpr uint32_t kIsoSpeed = 0x168827;
constexpr uint32_t kMakerPictureMode = 0x160200;
constexpr uint32_t kMakerMacro = 0x160202;
constexpr uint32_t kMakerDigitalZoom = 0x160205;
constexpr uint32_t kMakerNoteText = 0x160209;

// Picture modes: the first value of the picture-mode property.
constexpr uint32_t kModeSequence = 1;
constexpr uint32_t kModeSequence2 = 2;
constexpr uint32_t kModePanorama = 3;

// The property of the document, or null (also for movies).
const QzXImageFileProperty* Find(QzXDocumentFile* document, uint32_t id);
// Element i of a numeric property as a number; false when there is none.
bool ValueAt(const QzXImageFileProperty* property, uint32_t i, double* value);
// The picture-mode property's three values; false unless it holds exactly
// three 32-bit unsigned values.
bool PictureMode(QzXDocumentFile* document, uint32_t mode[3]);
// The property's text as the catalogs show it; false when it has none.
bool DisplayText(const QzXImageFileProperty* property, QzString* out);

// One row of the property table; answers 0 with the text in out, else 11.
// format is the caller's printf-style format for the numeric rows.
int PropertyText(QzXDocumentFile* document, int property, QzString* out, const QzString* format);

}  // namespace CVelDiskFacts
