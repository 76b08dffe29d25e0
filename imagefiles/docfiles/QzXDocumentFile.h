// A document file binds one file to a picture or a movie and answers what the
// program asks of a picture file without knowing its format: a small image to
// draw (the thumbnail), the file's size and dates, and the sound clip recorded
// with the picture. Formats derive from it (QzXImageDocFile for still
// pictures). A document owns its file object unless the file was lent with
// BorrowFile, and owns its image; Clone gives an independent copy that the
// caller deletes.
#pragma once

#include <cstdint>
#include <ctime>

#include "core/base/QzPathName.h"
#include "core/base/QzRect.h"
#include "core/base/QzString.h"

class QzDocFileDrawTarget;
class QzProgress;
class QzXFile;
class QzXImage;

class QzXDocumentFile
{
public:
    QzXDocumentFile();
    // Own clones of the file and image; kind, name, sound and extra path copied;
    // thumbnail-tried and borrowed cleared.
    QzXDocumentFile(const QzXDocumentFile& other);
    QzXDocumentFile& operator=(const QzXDocumentFile&) = delete;
    virtual ~QzXDocumentFile();

    // A new object of the same class, owned by the caller; null when out of memory.
    virtual QzXDocumentFile* Clone() const = 0;
    // Prepares the document for use (reads the header once); 0 or a folded code.
    virtual int Open(QzProgress* progress) = 0;
    virtual int IsMovie() const { return 0; }
    // Makes the document's image the quickest small picture of the file.
    virtual int ReadThumbnail();
    virtual int ReadFallbackThumbnail();
    // The no-picture mark: the two diagonals of rect.
    virtual void DrawPlaceholder(QzDocFileDrawTarget* dc, const QzRect& rect);
    // Shrinks rect to the shape of the image; the base leaves it alone.
    virtual void FitThumbnailRect(QzRect* rect);
    // Deletes the current image and keeps image (owned; null allowed).
    virtual void SetImage(QzXImage* image);
    // Hands the image over to the caller, who owns it from now on; the
    // document keeps none. The catalogs keep the thumbnails they hand out
    // this way, so a later read of the document cannot free them.
    QzXImage* TakeImage();
    virtual int HasSound() const { return m_hasSound; }
    // Looks for the picture's sound clip: the same name with the extension
    // ".wav", in any letter case, in the picture's folder.
    virtual void FindSoundFile();
    virtual QzString* GetSoundFileName(QzString* out) const;
    virtual const QzPathName& GetExtraPath() const { return m_extraPath; }
    virtual uint64_t GetFileSize() const;
    virtual time_t GetFileCreationTime() const;
    virtual time_t GetFileModifiedTime() const;
    virtual time_t GetFileAccessTime() const;

    // Replaces the file object with a clone of file (or none) and looks for the
    // sound clip. Only for documents that own their file.
    void AttachFile(const QzXFile* file);
    // Uses file without cloning or owning it; the lender takes it back with
    // ReturnBorrowedFile before deleting the document.
    void BorrowFile(QzXFile* file);
    void ReturnBorrowedFile();
    // Deletes the file object (an owned one) and forgets it.
    void ReleaseFile();
    // The file's path, empty without a file or for memory files.
    QzString* GetFileName(QzString* out) const;
    // Draws the thumbnail into rect, reading it once when needed; 1 when a
    // picture was drawn, 0 when the no-picture mark was.
    int Draw(QzDocFileDrawTarget* dc, QzRect* rect, int allowFallback);

    QzXFile* GetFile() const { return m_file; }
    QzXImage* GetImage() const { return m_image; }
    uint32_t GetKind() const { return m_kind; }
    void SetKind(uint32_t kind) { m_kind = kind; }
    // The picture's name as its catalog reports it (the camera's file name).
    QzString& Name() { return m_name; }
    const QzString& Name() const { return m_name; }
    bool IsFileBorrowed() const { return m_fileBorrowed; }

    // The ready document file the application hands to the document that the
    // framework is about to open by path; the document takes it and clears it.
    static void SetOpeningDocumentFile(QzXDocumentFile* document);
    static QzXDocumentFile* GetOpeningDocumentFile();

protected:
    bool m_thumbnailTried = false;  // Draw has asked for the thumbnail once

private:
    QzXFile* m_file = nullptr;    // owned unless borrowed
    QzXImage* m_image = nullptr;  // thumbnail or full picture; owned
    uint32_t m_kind = 0;          // QzDoc::kKind*, set by the factory
    bool m_fileBorrowed = false;
    QzString m_name;
    QzString m_soundPath;  // valid when m_hasSound
    bool m_hasSound = false;
    QzPathName m_extraPath;
};
