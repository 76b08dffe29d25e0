/*
 * Finds out why a file cannot be opened and wraps the answer in a document that refuses to open.
 * FindReason reads the start of the file, matches it against a table of signatures and lets the
 * kind found there try to open it; the outcome of that try becomes the reason. Create weighs this
 * reason against the file's extension to decide whether the file gets such a document, and
 * ReasonTextId turns the reason into a string id.
 */
#include "imagefiles/docfiles/QzXUnreadableDocFile.h"

#include <cstring>
#include <memory>
#include <new>

#include "imagefiles/bmp/QzXBMPImageDocFile.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/files/QzXFile.h"
#include "imagefiles/pict/QzXPictImageDocFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "resources/QzStringIds.h"

namespace {

// Enough of a file's start to tell its kind: a picture file's 512-byte
// header and the opcode after it.
constexpr size_t kSniffBytes = 532;

// The length is passed in because some signatures hold NUL bytes, where strlen would stop early.
// The size test comes first, so a short file fails to match instead of being compared past the
// bytes read.
bool Starts(const uint8_t* b, size_t n, const char* with, size_t length, size_t at = 0) {
    return n >= at + length && std::memcmp(b + at, with, length) == 0;
}

bool IsJpeg(const uint8_t* b, size_t n) { return Starts(b, n, "\xFF\xD8\xFF", 3); }

bool IsTiff(const uint8_t* b, size_t n) {
    return Starts(b, n, "II*\0", 4) || Starts(b, n, "MM\0*", 4);
}

bool IsBmp(const uint8_t* b, size_t n) { return Starts(b, n, "BM", 2); }

// The four-letter atom type sits at offset 4, behind the atom's 4-byte size, so the size itself is
// not looked at.
bool IsMovie(const uint8_t* b, size_t n) {
    static const char* const kAtoms[] = {"moov", "mdat", "ftyp", "free", "skip", "wide", "pnot"};
    for (const char* atom : kAtoms)
        if (Starts(b, n, atom, 4, 4)) return true;
    return false;
}

// After its 512-byte header a picture of that kind gives its size, its
// frame and then its version opcode.
bool IsPict(const uint8_t* b, size_t n) {
    // 522 is the 512-byte header plus 2 bytes of size and 8 of frame. The longer opcode ends at
    // 526, inside the 532 bytes sniffed.
    return Starts(b, n, "\x00\x11\x02\xFF", 4, 522) || Starts(b, n, "\x11\x01", 2, 522);
}

// Which kind a file's first bytes belong to, each kind by its signature.
struct Signature {
    uint32_t kind;
    bool (*matches)(const uint8_t* bytes, size_t count);
};
// Tried in this order; the first kind that matches and gets a document from the registry settles
// the reason.
constexpr Signature kSignatures[] = {
    {QzDoc::kKindJpeg, IsJpeg},       {QzDoc::kKindTiff, IsTiff}, {QzDoc::kKindBmp, IsBmp},
    {QzDoc::kKindQuickTime, IsMovie}, {QzDoc::kKindPict, IsPict},
};

// What the reader of a refused picture says in its own words.
std::string ReaderWords(QzXDocumentFile* document) {
    // Documents of other kinds, and a null pointer, fail all three casts and give an empty text.
    if (auto* tiff = dynamic_cast<QzXTiffImageDocFile*>(document)) return tiff->GetRefusalText();
    if (auto* bmp = dynamic_cast<QzXBMPImageDocFile*>(document)) return bmp->GetRefusalText();
    if (auto* pict = dynamic_cast<QzXPictImageDocFile*>(document)) return pict->GetRefusalText();
    return std::string();
}

}  // namespace

QzXUnreadableDocFile::Reason QzXUnreadableDocFile::FindReason(const QzXFileManagerList& kinds,
                                                              const QzXFile& file,
                                                              std::string* detail) {
    detail->clear();
    // Reading goes through a clone, so the caller's const file is never opened here. The clone is
    // closed again before a document is made for the file.
    std::unique_ptr<QzXFile> reading(file.Clone());
    if (!reading || !reading->Open(QzFile::kModeRead)) return Reason::kCannotRead;
    uint8_t bytes[kSniffBytes] = {};
    const int64_t got = reading->Read(bytes, sizeof bytes);
    reading->Close(0);
    if (got < 0) return Reason::kCannotRead;
    if (got == 0) return Reason::kEmpty;
    // Fewer than 532 bytes is normal for a small file; the matchers get the real count, not the
    // buffer size.
    const size_t count = static_cast<size_t>(got);
    for (const Signature& signature : kSignatures) {
        if (!signature.matches(bytes, count)) continue;
        std::unique_ptr<QzXDocumentFile> document(kinds.CreateForKind(&file, signature.kind));
        // A kind this registry does not read: the next signature may fit.
        if (!document) continue;
        // Zero is success. The detail stays empty on this path, since it is filled only after a
        // failed open.
        if (document->Open(nullptr) == 0) return Reason::kReadable;
        *detail = ReaderWords(document.get());
        // A document that is not a QzXImageDocFile has no error detail to ask for, so its failure
        // ends as kRefused.
        auto* picture = dynamic_cast<QzXImageDocFile*>(document.get());
        const int why = picture ? picture->GetErrorDetail() : QzDoc::kFailed;
        if (why == QzDoc::kCannotOpen) return Reason::kCannotRead;
        if (why == QzDoc::kBadColourLayout) return Reason::kColours;
        return Reason::kRefused;
    }
    // Also reached when a signature matched but the registry made no document for it.
    return Reason::kNotAPicture;
}

QzXUnreadableDocFile* QzXUnreadableDocFile::Create(const QzXFileManagerList& kinds,
                                                   const QzXFile& file) {
    std::string detail;
    const Reason reason = FindReason(kinds, file, &detail);
    const bool namedLikeOne =
        kinds.HasKindForExtension(&file, QzDoc::kMaskPictures | QzDoc::kMaskMovies);
    // Only these two reasons prove that the bytes belong to a known kind. For an empty, unknown or
    // inaccessible file the extension must decide: an empty file with a registered picture
    // extension gets a document, an empty one without gets null.
    const bool madeLikeOne = reason == Reason::kColours || reason == Reason::kRefused;
    if (reason == Reason::kReadable || (!namedLikeOne && !madeLikeOne)) return nullptr;
    auto* document = new (std::nothrow) QzXUnreadableDocFile(reason, std::move(detail));
    if (document) document->AttachFile(&file);
    return document;
}

// kRefused and kReadable leave the switch and share the general text below it.
unsigned QzXUnreadableDocFile::ReasonTextId(Reason reason) {
    switch (reason) {
    case Reason::kCannotRead:
        return kIdsUnreadableNoAccess;
    case Reason::kEmpty:
        return kIdsUnreadableEmpty;
    case Reason::kNotAPicture:
        return kIdsUnreadableNotPicture;
    case Reason::kColours:
        return kIdsUnreadableColours;
    case Reason::kRefused:
    case Reason::kReadable:  // read meanwhile: what it held was refused before
        break;
    }
    return kIdsUnreadableRefused;
}

QzXUnreadableDocFile::QzXUnreadableDocFile(Reason reason, std::string detail)
    : m_reason(reason), m_detail(std::move(detail)) {
    SetKind(QzDoc::kKindUnreadable);
}

// Copies the reason and detail without examining the file again; null when out of memory.
QzXDocumentFile* QzXUnreadableDocFile::Clone() const {
    return new (std::nothrow) QzXUnreadableDocFile(*this);
}

// Fails without touching the file, even if it has changed since; only a new FindReason call
// notices that.
int QzXUnreadableDocFile::Open(QzProgress* progress) {
    (void)progress;
    return QzDoc::kFailed;
}

int QzXUnreadableDocFile::ReadThumbnail() {
    m_thumbnailTried = true;
    return QzDoc::kNoThumbnail;
}
