/*
 * Manages the two pointers a document depends on, its file and its image, and draws the thumbnail
 * on demand. AttachFile puts in a clone and then searches for the sound clip; BorrowFile keeps the
 * lender's pointer and makes no search. The borrowed flag decides at each release whether the file
 * is deleted. Draw calls the virtual read methods, which a format overrides to supply an image
 * through SetImage, and falls back to the diagonals when there is none.
 */
#include "imagefiles/docfiles/QzXDocumentFile.h"

#include <atomic>
#include <string>

#include "core/image/QzXImage.h"
#include "imagefiles/docfiles/QzDocFileDrawTarget.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzSoundCompanionIndex.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/files/QzXFile.h"

namespace {

// One slot for the whole process. Being atomic, it passes the pointer whole between threads, but
// it does not own the document: storing a new one deletes nothing.
std::atomic<QzXDocumentFile*> g_openingDocument{nullptr};

}  // namespace

QzXDocumentFile::QzXDocumentFile() = default;

// The borrowed flag keeps its initial false, because the copy holds a clone: even a copy of a
// borrowing document must delete its file.
QzXDocumentFile::QzXDocumentFile(const QzXDocumentFile& other)
    : m_kind(other.m_kind),
      m_name(other.m_name),
      m_soundPath(other.m_soundPath),
      m_hasSound(other.m_hasSound),
      m_extraPath(other.m_extraPath) {
    if (other.m_file) m_file = other.m_file->Clone();
    if (other.m_image) m_image = other.m_image->Clone();
}

QzXDocumentFile::~QzXDocumentFile() {
    if (!m_fileBorrowed) delete m_file;
    delete m_image;
}

int QzXDocumentFile::ReadThumbnail() { return QzDoc::kNotSupported; }

int QzXDocumentFile::ReadFallbackThumbnail() { return QzDoc::kNotSupported; }

void QzXDocumentFile::DrawPlaceholder(QzDocFileDrawTarget* dc, const QzRect& rect) {
    if (!dc) return;
    dc->DrawLine(rect.left, rect.top, rect.right, rect.bottom);
    dc->DrawLine(rect.right, rect.top, rect.left, rect.bottom);
}

void QzXDocumentFile::FitThumbnailRect(QzRect* rect) { (void)rect; }

void QzXDocumentFile::SetImage(QzXImage* image) {
    // Without this test, setting the current image again would delete it and keep the dangling
    // pointer.
    if (image == m_image) return;
    delete m_image;
    m_image = image;
}

QzXImage* QzXDocumentFile::TakeImage() {
    QzXImage* image = m_image;
    m_image = nullptr;
    return image;
}

void QzXDocumentFile::FindSoundFile() {
    auto* disk = dynamic_cast<QzXDiskFile*>(m_file);
    if (!disk) return;  // memory files have no companions
    std::string found = QzSoundCompanionIndex::Shared().Find(disk->GetPathName()->GetPath());
    // When nothing is found m_soundPath keeps its old text, so readers must go by m_hasSound, as
    // GetSoundFileName does.
    m_hasSound = !found.empty();
    if (m_hasSound) m_soundPath = QzString(found.c_str());
}

QzString* QzXDocumentFile::GetSoundFileName(QzString* out) const {
    if (out) *out = m_hasSound ? m_soundPath : QzString();
    return out;
}

uint64_t QzXDocumentFile::GetFileSize() const { return m_file ? m_file->GetSize() : 0; }
time_t QzXDocumentFile::GetFileCreationTime() const {
    return m_file ? m_file->GetCreationTime() : 0;
}
time_t QzXDocumentFile::GetFileModifiedTime() const {
    return m_file ? m_file->GetModifiedTime() : 0;
}
time_t QzXDocumentFile::GetFileAccessTime() const { return m_file ? m_file->GetAccessTime() : 0; }

void QzXDocumentFile::AttachFile(const QzXFile* file) {
    ReleaseFile();
    m_file = file ? file->Clone() : nullptr;
    FindSoundFile();
}

void QzXDocumentFile::BorrowFile(QzXFile* file) {
    ReleaseFile();
    m_file = file;
    // Borrowing null leaves the flag false, so a later ReturnBorrowedFile does nothing.
    m_fileBorrowed = file != nullptr;
}

void QzXDocumentFile::ReturnBorrowedFile() {
    // An owned file stays in place, since dropping its pointer here would leak it.
    if (!m_fileBorrowed) return;
    m_file = nullptr;
    m_fileBorrowed = false;
}

void QzXDocumentFile::ReleaseFile() {
    if (!m_fileBorrowed) delete m_file;
    m_file = nullptr;
    m_fileBorrowed = false;
}

QzString* QzXDocumentFile::GetFileName(QzString* out) const {
    if (!out) return out;
    const QzPathName* path = m_file ? m_file->GetPathName() : nullptr;
    *out = path ? QzString(path->GetPath()) : QzString();
    return out;
}

int QzXDocumentFile::Draw(QzDocFileDrawTarget* dc, QzRect* rect, int allowFallback) {
    if (!m_image && !m_thumbnailTried) {
        ReadThumbnail();
        // Set whatever ReadThumbnail returned, so a file without a readable thumbnail is not read
        // again at each redraw. The fallback below has no such flag and is tried at each allowed
        // call while there is no image.
        m_thumbnailTried = true;
    }
    if (!m_image && allowFallback) ReadFallbackThumbnail();
    // Changes the caller's rect in place, so rect must not be null; the mark or the picture is
    // then drawn into the result.
    FitThumbnailRect(rect);
    if (!m_image) {
        DrawPlaceholder(dc, *rect);
        return 0;
    }
    // A null dc still loads the thumbnail, fits rect and returns 1.
    if (dc) {
        QzRect source(0, 0, static_cast<int16_t>(m_image->GetWidth()),
                      static_cast<int16_t>(m_image->GetHeight()));
        dc->DrawImage(m_image, source, *rect);
    }
    return 1;
}

void QzXDocumentFile::SetOpeningDocumentFile(QzXDocumentFile* document) {
    g_openingDocument.store(document);
}

QzXDocumentFile* QzXDocumentFile::GetOpeningDocumentFile() { return g_openingDocument.load(); }
