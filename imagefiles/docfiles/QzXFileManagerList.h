// The registry of document-file kinds. Every document-file class registers a
// factory, its kind id, a description for the file dialogs and an extension;
// the registry then makes the document file for a file (first by extension,
// then, when asked, by letting each kind read the header), makes a document
// of an exact kind for writing, and lists the kinds. Registration order
// decides ties: a ".jpg" opens as the first kind registered for ".jpg".
//
// Each deliverable that holds document files keeps its own registry object
// (the program in its application object, each catalog server in its own
// context), filled at start-up and read-only afterwards.
#pragma once

#include <cstdint>

#include "core/base/QzString.h"
#include "core/base/QzTList.h"

class QzXDocumentFile;
class QzXFile;

using QzDocumentFileFactory = QzXDocumentFile* (*)();

// One registered kind.
struct QzXFileManagerEntry {
    QzDocumentFileFactory factory = nullptr;  // a new document with its kind set, or null
    uint32_t kind = 0;
    QzString description;
    QzString extension;  // with its dot, at most 8 bytes
};

// One record of a kind list.
struct QzXFileKindInfo {
    uint32_t kind = 0;
    QzString description;
    QzString extension;
};

using QzXFileKindList = QzTList<QzXFileKindInfo*>;

class QzXFileManagerList
{
public:
    QzXFileManagerList() = default;
    ~QzXFileManagerList();
    QzXFileManagerList(const QzXFileManagerList&) = delete;
    QzXFileManagerList& operator=(const QzXFileManagerList&) = delete;

    // Appends a kind; 1, or 0 (the registry unchanged) when out of memory.
    int RegisterKind(QzDocumentFileFactory factory, uint32_t kind, const QzString& description,
                     const char* extension);
    // The description is the resource string stringId.
    int RegisterKindWithStringId(QzDocumentFileFactory factory, uint32_t kind, unsigned stringId,
                                 const char* extension);
    // A new document of the first entry of exactly that kind, with a clone of
    // file (null: no file); null when no entry has the kind or its factory fails.
    QzXDocumentFile* CreateForKind(const QzXFile* file, uint32_t kind) const;
    // A new document for file, holding its own clone of it, or null. Pass 1
    // tries the kinds of mask registered for the file's extension; with
    // byHeaderToo, pass 2 tries every kind of mask. Without probe the first
    // document made is the answer; with probe a ".thm" file is refused and a
    // document whose Open fails is dropped.
    QzXDocumentFile* OpenDocumentFile(const QzXFile* file, uint32_t mask, int byHeaderToo,
                                      int probe) const;
    // Whether a kind of mask is registered for file's extension (in any
    // letter case).
    bool HasKindForExtension(const QzXFile* file, uint32_t mask) const;
    // A new list of the kinds matching mask, in registration order; the caller
    // frees it with FreeKindList and then deletes it.
    QzXFileKindList* ListKinds(uint32_t mask) const;
    static void FreeKindList(QzXFileKindList* list);
    static uint32_t KindAt(const QzXFileKindList* list, int i);
    static QzString DescriptionAt(const QzXFileKindList* list, int i);
    static QzString ExtensionAt(const QzXFileKindList* list, int i);

    int GetCount() const { return m_entries.GetCount(); }
    // Deletes every entry.
    void RemoveAll();

private:
    QzTList<QzXFileManagerEntry*> m_entries;
};
