// The document of a file that looks like a picture or a movie (its
// extension is one a kind is registered for) but that no kind reads: a
// text file named ".jpg", an empty file, a TIFF in a compression or colours
// we do not read. A folder catalog lists such a file, so the user sees it and
// can delete or rename it; opening it fails, and the document knows why.
//
// Why a file cannot be opened is found the same way for every file, listed
// or not: it cannot be read at all, it is empty, its first bytes are those of
// no kind we read, or the kind its bytes name refuses it (for its colours, or
// for damage or a way of storing the picture that the reader does not know,
// which the reader then names in its own words).
#pragma once

#include <cstdint>
#include <string>

#include "imagefiles/docfiles/QzXDocumentFile.h"

class QzXFileManagerList;

class QzXUnreadableDocFile : public QzXDocumentFile
{
public:
    enum class Reason {
        kCannotRead,   // the file cannot be opened for reading
        kEmpty,        // the file has no bytes
        kNotAPicture,  // its bytes are those of no kind we read
        kColours,      // a kind we read, in colours we do not show
        kRefused,      // a kind we read, damaged or stored in a way we do not read
        kReadable,     // the kind its bytes name reads it after all
    };

    // Why file cannot be opened as any kind of kinds; the reader's own
    // words, when it gives some, in *detail.
    static Reason FindReason(const QzXFileManagerList& kinds, const QzXFile& file,
                             std::string* detail);
    // A new document for a copy of file, with the reason it cannot be
    // opened, when the file looks like a picture or a movie: its extension
    // is one a kind of kinds is registered for, or its first bytes are
    // those of a kind that refuses it. Null for any other file (notes, sound
    // clips, a companion thumbnail that reads) and when out of memory.
    static QzXUnreadableDocFile* Create(const QzXFileManagerList& kinds, const QzXFile& file);
    // The string-table text of a reason: one sentence.
    static unsigned ReasonTextId(Reason reason);

    QzXUnreadableDocFile(Reason reason, std::string detail);

    QzXDocumentFile* Clone() const override;
    // Fails: the file was found unreadable (7).
    int Open(QzProgress* progress) override;
    // None possible (8).
    int ReadThumbnail() override;

    Reason GetReason() const { return m_reason; }
    const std::string& GetDetail() const { return m_detail; }

private:
    Reason m_reason;
    std::string m_detail;  // the reader's own words, may be empty
};
