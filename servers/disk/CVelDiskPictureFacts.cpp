/*
 * Turns a document's raw properties into the texts of the catalog's table. PropertyText is the
 * entry: it picks the row, and the row's helper looks the property up with Find, reads numbers
 * with ValueAt or whole texts with DisplayText, and answers 0 or kQzCSFailed. Nothing is cached
 * here, so each call reads the document again, and some rows open it first. No lock is taken
 * either: a caller that shares documents between threads must hold its own for the whole call, as
 * the returned property pointers lead into the document.
 */
#include "servers/disk/CVelDiskPictureFacts.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include <QString>

#include "core/base/QzPathName.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzPalette.h"
#include "framework/text/QzExifDateTime.h"
#include "framework/text/QzLocaleFormats.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/files/QzXFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "imagefiles/movie/QzXQuickTimeDocFile.h"
#include "resources/QzStringIds.h"
#include "servers/QzCatalogServerInterface.h"
#include "servers/common/QzCatalogFormat.h"

namespace CVelDiskFacts {

namespace {

// The property table's rows.
enum Row {
    kRowFileType = 0,
    kRowColours = 1,
    kRowSize = 2,
    kRowKilobytes = 3,
    kRowModified = 4,
    kRowShotDate = 5,
    kRowModes = 6,
    kRowMakerNote = 7,
    kRowMake = 8,
    kRowComment = 9,
    // PropertyText has no case for this row: CVelmoraCatalogManager::ImageProperty answers number
    // 10 itself, before it comes here.
    kRowFileName = 10,
    kRowPanoramaPosition = 11,
    kRowSequenceNumber = 12,
    kRowFolder = 13,
    kRowFlash = 14,
    kRowMacro = 15,
    kRowQuality = 16,
    // The numbers are what callers pass as the property, so a row must keep its own. Those without
    // a case, such as 17, 18 and 20, answer kQzCSFailed.
    kRowFullPath = 19,
    kRowModel = 21,
    kRowShotDay = 22,
};

// A user comment shows without its leading blanks, but only up to this many.
constexpr int kMaxSkippedBlanks = 19;
// A user comment starts with eight bytes that name its character code.
constexpr size_t kCommentCodeBytes = 8;

QzString Text(unsigned id) {
    QzString text;
    text.LoadResourceString(id);
    return text;
}

QzString FromQt(const QString& text) { return QzString(text.toUtf8().constData()); }

// The local date and time of t as the catalogs show them.
QzString DateAndTime(time_t t, bool withTime) {
    struct tm local;
    // localtime_r fills a struct of the caller's, so threads do not share one result as they would
    // with localtime. A time it cannot convert gives an empty text.
    if (!::localtime_r(&t, &local)) return QzString("");
    QString text = QzFormatDateText(local, kQzDateShort);
    if (withTime) text += QLatin1Char(' ') + QzFormatTimeText(local, 0);
    return FromQt(text);
}

// A missing format, or one that does not take exactly one integer, gives an empty text instead of
// a wrong read of the arguments. Answer then turns that empty text into a failure of the row.
QzString Formatted(const QzString* format, int a) {
    QzString out;
    if (format && QzFormatTakesIntegers(format->GetText(), 1)) out.FormatFromString(*format, a);
    return out;
}

QzString Formatted(const QzString* format, int a, int b) {
    QzString out;
    if (format && QzFormatTakesIntegers(format->GetText(), 2)) out.FormatFromString(*format, a, b);
    return out;
}

// Reads a property's first value as a whole number. A negative value counts as none, because
// converting it to an unsigned type would be undefined, and a fraction is cut off: 5/2 gives 2.
bool Integer(QzXDocumentFile* document, uint32_t id, uint32_t* value) {
    const QzXImageFileProperty* property = Find(document, id);
    double v;
    if (!ValueAt(property, 0, &v) || v < 0) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

QzString FlashText(QzXDocumentFile* document) {
    uint32_t v;
    if (!Integer(document, kFlash, &v)) return QzString("");
    return Text(v == 1 ? kIdsPropFlashOn : kIdsPropNone);
}

QzString MacroText(QzXDocumentFile* document) {
    uint32_t v;
    if (!Integer(document, kMakerMacro, &v)) return QzString("");
    return Text(v == 1 ? kIdsPropMacroOn : kIdsPropNone);
}

// Only the second sequence mode and the panorama carry their number: the values 3, 2, 0 give the
// panorama text followed by "[2]", while mode 1 shows its text alone. Other modes give an empty
// text, which Join leaves out of the row.
QzString ModeText(QzXDocumentFile* document) {
    uint32_t mode[3];
    if (!PictureMode(document, mode)) return QzString("");
    QzString text;
    switch (mode[0]) {
    case kModeSequence:
        return Text(kIdsPropModeSequence);
    case kModeSequence2:
        text = Text(kIdsPropModeSequence2);
        break;
    case kModePanorama:
        text = Text(kIdsPropModePanorama);
        break;
    default:
        return QzString("");
    }
    QzString number;
    number.Format("[%u]", mode[1]);
    return text + number;
}

// Puts a blank only between two parts that both have text, so a picture without a flash property
// does not start its modes with a blank.
void Join(QzString* text, const QzString& part) {
    if (part.IsEmpty()) return;
    if (!text->IsEmpty()) *text += QzString(" ");
    *text += part;
}

// An empty text means the row has nothing to show, so it is reported as a failure and callers need
// not look at the text itself.
int Answer(QzString* out, const QzString& text) {
    *out = text;
    return text.IsEmpty() ? kQzCSFailed : 0;
}

int PropertyRow(QzXDocumentFile* document, uint32_t id, QzString* out) {
    return DisplayText(Find(document, id), out) ? 0 : kQzCSFailed;
}

int FileTypeText(uint32_t kind, QzString* out) {
    unsigned id = 0;
    switch (kind) {
    case QzDoc::kKindTiff:
        id = kIdsPropTypeTiff;
        break;
    case QzDoc::kKindPict:
    case QzDoc::kKindBmp:
        id = kIdsPropTypeBitmap;
        break;
    case QzDoc::kKindJpeg:
    case QzDoc::kKindJfifTemplate:
        id = kIdsPropTypeJpeg;
        break;
    case QzDoc::kKindExifJpeg:
        id = kIdsPropTypeExifJpeg;
        break;
    case QzDoc::kKindExifTiff:
        id = kIdsPropTypeExifTiff;
        break;
    case QzDoc::kKindQuickTime:
        id = kIdsPropTypeMovie;
        break;
    case QzDoc::kKindUnreadable:
        id = kIdsPropTypeUnreadable;
        break;
    default:
        return kQzCSFailed;
    }
    *out = Text(id);
    return 0;
}

int ColourText(QzXImageDocFile* picture, QzString* out) {
    unsigned id = kIdsPropColourFull;
    switch (picture->GetPixelMode()) {
    case kQzPixBilevel:
        id = kIdsPropColourBilevel;
        break;
    case kQzPixGray4:
    case kQzPixGray:
        id = kIdsPropColourGrey;
        break;
    // An indexed picture is told apart by its palette: exactly 16 entries give the 16-colour text.
    // Any other count, or no palette at all, gives the general indexed text.
    case kQzPixIndexed: {
        QzPalette* palette = picture->GetPalette();
        id = palette && palette->GetCount() == 16 ? kIdsPropColour16 : kIdsPropColourIndexed;
        break;
    }
    case kQzPixRGB16:
        id = kIdsPropColourHigh;
        break;
    // Pixel modes without a case keep the full-colour text set at the start, so this row does not
    // fail once the picture is open.
    default:
        break;
    }
    *out = Text(id);
    return 0;
}

// The shot date: a picture's date property as the file stores it (those who
// show it put it in the display form), a movie's own time.
int ShotDate(QzXDocumentFile* document, bool withTime, QzString* out) {
    if (auto* movie = dynamic_cast<QzXQuickTimeDocFile*>(document)) {
        // The movie has to be opened before its time is read. A creation time of 0 counts as not
        // set; without this test it would show as a date in 1969 or 1970.
        if (movie->Open(nullptr) != 0 || movie->GetCreationTime() == 0) return kQzCSFailed;
        *out = DateAndTime(movie->GetCreationTime(), withTime);
        return 0;
    }
    const QzXImageFileProperty* property = Find(document, QzProp::kShotDate);
    if (!property) return kQzCSFailed;
    if (!withTime && property->GetType() == QzProp::kAscii) {
        QzString raw;
        if (!DisplayText(property, &raw)) return kQzCSFailed;
        const QString day = QzFormatExifDate(raw.GetText());
        *out = day.isEmpty() ? raw : FromQt(day);
        return 0;
    }
    return DisplayText(property, out) ? 0 : kQzCSFailed;
}

int CommentText(QzXDocumentFile* document, QzString* out) {
    QzString text;
    // The result is not needed: without a comment property, text stays empty and the row answers 0
    // with an empty text. Unlike most picture rows, a missing comment is no failure.
    DisplayText(Find(document, QzProp::kUserComment), &text);
    const char* s = text.GetText();
    // With 19 leading blanks the comment is shown from its first other character; with 20 it is
    // taken as none, even if text follows them.
    int blanks = 0;
    while (s[blanks] == ' ') ++blanks;
    // Cameras pad an unused comment with blanks: many of them mean none.
    if (s[blanks] == '\0' || blanks > kMaxSkippedBlanks)
        *out = QzString("");
    else
        *out = QzString(s + blanks);
    return 0;
}

int QualityText(QzXDocumentFile* document, QzString* out) {
    uint32_t v;
    if (!Integer(document, QzProp::kMakerQuality, &v)) return kQzCSFailed;
    switch (v) {
    case 1:
        *out = Text(kIdsPropQualityFine);
        return 0;
    case 2:
        *out = Text(kIdsPropQualityNormal);
        return 0;
    // Two stored values share one text, so the number cannot be told back from what is shown.
    case 3:
    case 4:
        *out = Text(kIdsPropQualityEconomy);
        return 0;
    default:
        return kQzCSFailed;
    }
}

// Only the lens property is required. A focal length of 7 with a zoom of 1.6 gives "7.0 mm
// (x1.6)"; a zoom of 1 or less, or one that cannot be read, gives "7.0 mm".
int FocalLengthText(QzXDocumentFile* document, QzString* out) {
    const QzXImageFileProperty* focal = Find(document, kFocalLength);
    const QzXImageFileProperty* zoom = Find(document, kMakerDigitalZoom);
    double mm, factor = 1.0;
    if (!ValueAt(focal, 0, &mm)) return kQzCSFailed;
    // Other makers' cameras have no digital zoom of ours: the lens alone.
    if (zoom && !ValueAt(zoom, 0, &factor)) factor = 1.0;
    // The digital zoom enlarges the picture as a longer lens would.
    if (factor > 1.0)
        out->Format("%.1f mm (x%.1f)", mm, factor);
    else
        out->Format("%.1f mm", mm);
    return 0;
}

// A document without a file, or a file without a path, gives an empty string, so the rows that use
// it need no null tests of their own.
std::string FilePath(QzXDocumentFile* document) {
    QzXFile* file = document->GetFile();
    const QzPathName* path = file ? file->GetPathName() : nullptr;
    return path ? std::string(path->GetText()) : std::string();
}

}  // namespace

// Looks in the document's own set first, so its value wins over the raw Exif tag of the same id.
// Only a JPEG has the second place to look. A document that is no image document gives null. The
// property still belongs to the document: callers must not free it or keep it past the document's
// life.
const QzXImageFileProperty* Find(QzXDocumentFile* document, uint32_t id) {
    auto* picture = dynamic_cast<QzXImageDocFile*>(document);
    if (!picture) return nullptr;
    if (const QzXImageFileProperty* own = picture->GetProperty(id)) return own;
    auto* jpeg = dynamic_cast<QzXJPEGImageDocFile*>(picture);
    const QzXImageFilePropertySet* exif = jpeg ? jpeg->GetExifMainSet() : nullptr;
    if (!exif) return nullptr;
    // The raw Exif set knows the shot date by its own tag, so the id is swapped for this second
    // search only. Every other id is the same in both.
    return exif->Find(id == QzProp::kShotDate ? QzProp::kDateTimeOriginal : id);
}

// Gives every numeric type as a double, so callers need not know how the file stored it. An index
// past the end, a text type or a fraction over zero answers false and leaves value untouched.
bool ValueAt(const QzXImageFileProperty* property, uint32_t i, double* value) {
    if (!property || i >= property->GetCount()) return false;
    const int type = property->GetType();
    // A single value kept outside a buffer arrives as 32 unsigned bits. The casts below bring its
    // sign back: 0xFFFF read as a kSShort gives -1, where the plain number would be 65535.
    if (property->GetCount() == 1 && property->GetStorageClass() != QzProp::kStorageBuffer) {
        uint32_t v;
        if (property->GetInteger(&v) != QzProp::kOk) return false;
        switch (type) {
        case QzProp::kSByte:
            *value = static_cast<int8_t>(v);
            break;
        case QzProp::kSShort:
            *value = static_cast<int16_t>(v);
            break;
        case QzProp::kSLong:
            *value = static_cast<int32_t>(v);
            break;
        default:
            *value = v;
            break;
        }
        return true;
    }
    const uint8_t* data = nullptr;
    if (property->GetData(&data) != QzProp::kOk || !data) return false;
    const size_t size = QzXImageFileProperty::ElementSizeOf(type);
    // Elements lie one after another, and nothing promises that they are aligned for their type,
    // so the wider ones are copied out with memcpy instead of being read through a cast pointer.
    // The bytes are taken in the machine's own order.
    const uint8_t* at = data + size * i;
    switch (type) {
    case QzProp::kByte:
    case QzProp::kUndefined:
        *value = at[0];
        return true;
    case QzProp::kSByte:
        *value = static_cast<int8_t>(at[0]);
        return true;
    case QzProp::kShort: {
        uint16_t v;
        std::memcpy(&v, at, sizeof v);
        *value = v;
        return true;
    }
    case QzProp::kSShort: {
        int16_t v;
        std::memcpy(&v, at, sizeof v);
        *value = v;
        return true;
    }
    case QzProp::kLong: {
        uint32_t v;
        std::memcpy(&v, at, sizeof v);
        *value = v;
        return true;
    }
    case QzProp::kSLong: {
        int32_t v;
        std::memcpy(&v, at, sizeof v);
        *value = v;
        return true;
    }
    case QzProp::kRational: {
        uint32_t v[2];
        std::memcpy(v, at, sizeof v);
        // A zero denominator means there is no usable value, and dividing by it would give
        // infinity or not-a-number. Otherwise 1 over 250 gives 0.004; the cast to double comes
        // before the division, which would give 0 in whole numbers.
        if (v[1] == 0) return false;
        *value = static_cast<double>(v[0]) / v[1];
        return true;
    }
    case QzProp::kSRational: {
        int32_t v[2];
        std::memcpy(v, at, sizeof v);
        if (v[1] == 0) return false;
        *value = static_cast<double>(v[0]) / v[1];
        return true;
    }
    default:
        return false;
    }
}

bool PictureMode(QzXDocumentFile* document, uint32_t mode[3]) {
    const QzXImageFileProperty* property = Find(document, kMakerPictureMode);
    // Type and count are checked before anything is written, so a property of another shape leaves
    // mode alone. Should a value fail in the loop, mode may be partly filled: callers read it only
    // after true.
    if (!property || property->GetType() != QzProp::kLong || property->GetCount() != 3)
        return false;
    for (uint32_t i = 0; i < 3; ++i) {
        double v;
        if (!ValueAt(property, i, &v)) return false;
        mode[i] = static_cast<uint32_t>(v);
    }
    return true;
}

// Works in two ways: text types are cut and trimmed as bytes, other types go through ValueAt and
// are written by their id. A text property that turns out empty still answers true. On false, out
// is not touched, which lets PropertyText promise an empty text with every failure.
bool DisplayText(const QzXImageFileProperty* property, QzString* out) {
    if (!property) return false;
    const int type = property->GetType();
    const uint32_t id = property->GetId();
    if (type == QzProp::kAscii || type == QzProp::kUndefined) {
        const uint8_t* data = nullptr;
        std::string text;
        // One byte held in the property itself is fetched with GetByte; longer texts come as a
        // block with its count, since they need not end in a zero byte.
        if (property->GetCount() == 1 && property->GetStorageClass() == QzProp::kStorageByte) {
            uint8_t b;
            if (property->GetByte(&b) == QzProp::kOk) text.assign(1, static_cast<char>(b));
        } else if (property->GetData(&data) == QzProp::kOk && data) {
            text.assign(reinterpret_cast<const char*>(data), property->GetCount());
        }
        // The code name has to go before the cut at the first zero byte below, which would
        // otherwise stop right after "ASCII". So "ASCII", three zero bytes and "Hello" give
        // "Hello". Eight zero bytes as the code pass too; any other code gives an empty text. The
        // length test also keeps substr from throwing on a text shorter than eight bytes.
        if (id == QzProp::kUserComment && type == QzProp::kUndefined) {
            // Only a comment in plain text is shown; its code name goes.
            const bool plain = text.size() >= kCommentCodeBytes &&
                               (text.compare(0, 5, "ASCII") == 0 || text[0] == '\0');
            text = plain ? text.substr(kCommentCodeBytes) : std::string();
        }
        // Without a zero byte find gives npos, and substr then keeps the whole text. Only blanks
        // and line feeds at the end are removed; CommentText deals with the leading ones.
        text = text.substr(0, text.find('\0'));
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
        *out = QzString(text.c_str());
        return true;
    }
    double v;
    if (!ValueAt(property, 0, &v)) return false;
    switch (id) {
    // Times under a second become a fraction: 0.004 gives 1 / 0.004 = 250 and so "1/250". A time
    // of 2.5 stays "2.5", and zero is kept out of the division.
    case kExposureTime:
        // The number alone: whoever shows it puts the unit after it.
        if (v > 0 && v < 1)
            out->Format("1/%ld", std::lround(1.0 / v));
        else
            out->Format("%g", v);
        return true;
    case kFNumber:
        out->Format("F%.1f", v);
        return true;
    case kFocalLength:
        out->Format("%.1f mm", v);
        return true;
    default:
        break;
    }
    QzString text;
    // All values are listed with a blank between them, so 3, 0 and 2 give "3 0 2". The list ends
    // at the first value that cannot be read and keeps those before it.
    for (uint32_t i = 0; i < property->GetCount() && ValueAt(property, i, &v); ++i) {
        QzString one;
        one.Format("%g", v);
        Join(&text, one);
    }
    *out = text;
    return true;
}

// Empties out first, so every failure leaves an empty text; for the same reason out and format
// must not be the same string. The first switch holds rows that need only a document or its file,
// or test for a picture themselves. The second is reached only by documents that are pictures and
// no movies. Numeric rows fail without a fitting format: two integers for the size, one for
// kilobytes, panorama position and sequence number.
int PropertyText(QzXDocumentFile* document, int property, QzString* out, const QzString* format) {
    *out = QzString("");
    if (!document) return kQzCSFailed;
    auto* picture = dynamic_cast<QzXImageDocFile*>(document);
    const bool movie = document->IsMovie() != 0;
    switch (property) {
    case kRowFileType:
        return FileTypeText(document->GetKind(), out);
    case kRowColours:
        // The pixel mode, like the width and height of the next row, is read only after Open
        // answers 0.
        return picture && picture->Open(nullptr) == 0 ? ColourText(picture, out) : kQzCSFailed;
    case kRowSize:
        if (!picture || picture->Open(nullptr) != 0) return kQzCSFailed;
        return Answer(out, Formatted(format, picture->GetWidth(), picture->GetHeight()));
    case kRowKilobytes: {
        // Rounds up, so a file of 1 byte shows as 1 and one of 1025 bytes as 2, while exactly 1024
        // bytes stay 1.
        const uint64_t kilobytes = (document->GetFileSize() + 1023) / 1024;
        return Answer(out, Formatted(format, static_cast<int>(kilobytes)));
    }
    case kRowModified:
        if (!document->GetFile()) return kQzCSFailed;
        *out = DateAndTime(document->GetFileModifiedTime(), true);
        return 0;
    case kRowShotDate:
        return ShotDate(document, true, out);
    case kRowShotDay:
        return ShotDate(document, !movie, out);
    case kRowFolder: {
        // The file's folder, without the trailing '/' but for the root.
        const std::string path = FilePath(document);
        // "/photos/a.jpg" gives "/photos" and "/a.jpg" gives "/". A document without a path
        // answers 0 with an empty text here, whereas the full-path row below fails.
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            *out = QzString(path.substr(0, slash == 0 ? 1 : slash).c_str());
        return 0;
    }
    case kRowFullPath:
        *out = QzString(FilePath(document).c_str());
        return out->IsEmpty() ? kQzCSFailed : 0;
    default:
        break;
    }
    // What only pictures have.
    if (movie || !picture) return kQzCSFailed;
    switch (property) {
    case kRowModes: {
        QzString text;
        Join(&text, FlashText(document));
        Join(&text, MacroText(document));
        Join(&text, ModeText(document));
        return Answer(out, text);
    }
    case kRowFlash:
        return Answer(out, FlashText(document));
    case kRowMacro:
        return Answer(out, MacroText(document));
    case kRowMakerNote:
        return PropertyRow(document, kMakerNoteText, out);
    case kRowMake:
        return PropertyRow(document, QzProp::kMake, out);
    case kRowModel:
        return PropertyRow(document, QzProp::kModel, out);
    case kRowComment:
        return CommentText(document, out);
    case kRowPanoramaPosition:
    case kRowSequenceNumber: {
        // Both rows show the same stored number, mode[1]; only mode[0] tells which of them it
        // belongs to. A panorama picture thus fails for the sequence row, and the other way round.
        uint32_t mode[3];
        if (!PictureMode(document, mode)) return kQzCSFailed;
        const bool wanted = property == kRowPanoramaPosition
                                ? mode[0] == kModePanorama
                                : mode[0] == kModeSequence || mode[0] == kModeSequence2;
        if (!wanted) return kQzCSFailed;
        return Answer(out, Formatted(format, static_cast<int>(mode[1])));
    }
    case kRowQuality:
        return QualityText(document, out);
    // These rows are asked for by the property id itself instead of a row number. The ids are far
    // above the table's small numbers, so both kinds fit in one switch.
    case static_cast<int>(kExposureTime):
    case static_cast<int>(kFNumber):
    case static_cast<int>(kIsoSpeed):
        return PropertyRow(document, static_cast<uint32_t>(property), out);
    case static_cast<int>(kFocalLength):
        return FocalLengthText(document, out);
    default:
        return kQzCSFailed;
    }
}

}  // namespace CVelDiskFacts
