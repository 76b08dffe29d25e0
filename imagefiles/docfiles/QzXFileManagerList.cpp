/*
 * Keeps the kinds in a list of owned entries and answers each request by walking it from the
 * start, which is why registration order counts. OpenDocumentFile and CreateForKind call an
 * entry's factory, attach the file and pass the new document to the caller. ListKinds copies the
 * matching entries into separate records, so a kind list stays usable after the registry is
 * emptied. Nothing here locks, so registration must be finished before other threads look kinds
 * up.
 */
#include "imagefiles/docfiles/QzXFileManagerList.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "core/base/QzPathName.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/files/QzXFile.h"

namespace {

// Pictures' companion thumbnails: valid JPEGs, never pictures of their own.
constexpr const char kThumbnailExtension[] = ".thm";

// One shared bit is enough, so a kind of 0 matches no mask and a mask of 0 selects no kind.
bool MatchesMask(uint32_t kind, uint32_t mask) { return (kind & mask) != 0; }

bool IsCompanionThumbnail(const QzXFile* file) {
    // A missing file or one without a path counts as no companion. The comparison below ignores
    // case, so ".THM" is recognised too.
    const QzPathName* path = file ? file->GetPathName() : nullptr;
    if (!path) return false;
    return ::strcasecmp(path->GetExtension().GetText(), kThumbnailExtension) == 0;
}

}  // namespace

QzXFileManagerList::~QzXFileManagerList() { RemoveAll(); }

void QzXFileManagerList::RemoveAll() {
    // The list holds plain pointers, so the entries are deleted before it is emptied.
    for (int i = 0; i < m_entries.GetCount(); ++i) delete m_entries.GetAt(i);
    m_entries.RemoveAll();
}

int QzXFileManagerList::RegisterKind(QzDocumentFileFactory factory, uint32_t kind,
                                     const QzString& description, const char* extension) {
    auto* entry = new (std::nothrow) QzXFileManagerEntry;
    if (!entry) return 0;
    entry->factory = factory;
    entry->kind = kind;
    entry->description = description;
    // The buffer is zeroed and one byte longer than the copy, so the text stays terminated even
    // when strncpy fills the whole limit; a longer extension is cut.
    char cut[QzDoc::kMaxRegisteredExtension + 1] = {};
    if (extension) std::strncpy(cut, extension, QzDoc::kMaxRegisteredExtension);
    entry->extension = QzString(cut);
    int before = m_entries.GetCount();
    m_entries.AddTail(entry);
    // AddTail's success is read from the count: if it has not grown, the entry was not stored. A
    // string that could not be copied shows in its own error state.
    if (m_entries.GetCount() == before || entry->description.GetError() ||
        entry->extension.GetError()) {
        // The entry leaves the list before it is deleted, otherwise the registry would keep a
        // dangling pointer.
        m_entries.Remove(entry);
        delete entry;
        return 0;
    }
    return 1;
}

int QzXFileManagerList::RegisterKindWithStringId(QzDocumentFileFactory factory, uint32_t kind,
                                                 unsigned stringId, const char* extension) {
    QzString description;
    description.LoadResourceString(stringId);
    return RegisterKind(factory, kind, description, extension);
}

QzXDocumentFile* QzXFileManagerList::CreateForKind(const QzXFile* file, uint32_t kind) const {
    for (int i = 0; i < m_entries.GetCount(); ++i) {
        const QzXFileManagerEntry* entry = m_entries.GetAt(i);
        // Kinds are compared whole here, not by shared bits as with a mask.
        if (entry->kind != kind) continue;
        QzXDocumentFile* doc = entry->factory ? entry->factory() : nullptr;
        if (doc) doc->AttachFile(file);
        // The first matching entry decides, even when its factory gave null; later entries of the
        // same kind are not tried.
        return doc;
    }
    return nullptr;
}

QzXDocumentFile* QzXFileManagerList::OpenDocumentFile(const QzXFile* file, uint32_t mask,
                                                      int byHeaderToo, int probe) const {
    char extension[QzFile::kExtensionBufferSize] = {};
    if (file) file->GetExtension(extension);
    const bool companion = probe && IsCompanionThumbnail(file);
    // Pass 2 drops the extension test. With probe, a TIFF picture named "a.jpg" fails Open for the
    // ".jpg" kinds in pass 1 and can still be opened by a TIFF kind in pass 2. Without probe, pass
    // 2 simply gives the first kind of the mask.
    for (int pass = 1; pass <= (byHeaderToo ? 2 : 1); ++pass) {
        for (int i = 0; i < m_entries.GetCount(); ++i) {
            const QzXFileManagerEntry* entry = m_entries.GetAt(i);
            if (!MatchesMask(entry->kind, mask)) continue;
            if (pass == 1 && ::strcasecmp(entry->extension.GetText(), extension) != 0) continue;
            QzXDocumentFile* doc = entry->factory ? entry->factory() : nullptr;
            // A factory that gives null ends the whole search; the remaining kinds are not tried.
            if (!doc) return nullptr;
            doc->AttachFile(file);
            if (!probe) return doc;
            // A companion thumbnail is refused before Open is called, so its valid JPEG header
            // cannot win in either pass.
            if (companion || doc->Open(nullptr) != 0) {
                delete doc;
                continue;
            }
            return doc;
        }
    }
    return nullptr;
}

bool QzXFileManagerList::HasKindForExtension(const QzXFile* file, uint32_t mask) const {
    char extension[QzFile::kExtensionBufferSize] = {};
    if (!file) return false;
    file->GetExtension(extension);
    // A file without an extension has no kind here, even if some kind was registered with an empty
    // extension.
    if (extension[0] == 0) return false;
    for (int i = 0; i < m_entries.GetCount(); ++i) {
        const QzXFileManagerEntry* entry = m_entries.GetAt(i);
        if (MatchesMask(entry->kind, mask) &&
            ::strcasecmp(entry->extension.GetText(), extension) == 0)
            return true;
    }
    return false;
}

QzXFileKindList* QzXFileManagerList::ListKinds(uint32_t mask) const {
    auto* list = new (std::nothrow) QzXFileKindList;
    if (!list) return nullptr;
    for (int i = 0; i < m_entries.GetCount(); ++i) {
        const QzXFileManagerEntry* entry = m_entries.GetAt(i);
        if (!MatchesMask(entry->kind, mask)) continue;
        auto* info = new (std::nothrow) QzXFileKindInfo;
        // A record that cannot be made is skipped, so the list may be shorter than the number of
        // matching kinds.
        if (!info) continue;
        info->kind = entry->kind;
        info->description = entry->description;
        info->extension = entry->extension;
        int before = list->GetCount();
        list->AddTail(info);
        // An unchanged count means the list did not take the record, which nobody else would free.
        if (list->GetCount() == before) delete info;
    }
    return list;
}

void QzXFileManagerList::FreeKindList(QzXFileKindList* list) {
    if (!list) return;
    for (int i = 0; i < list->GetCount(); ++i) delete list->GetAt(i);
    // Drops the pointers just deleted; the list object itself remains the caller's to delete.
    list->RemoveAll();
}

uint32_t QzXFileManagerList::KindAt(const QzXFileKindList* list, int i) {
    // A null list or a null record gives 0, and an empty string in the two methods below.
    const QzXFileKindInfo* info = list ? list->GetAt(i) : nullptr;
    return info ? info->kind : 0;
}

QzString QzXFileManagerList::DescriptionAt(const QzXFileKindList* list, int i) {
    const QzXFileKindInfo* info = list ? list->GetAt(i) : nullptr;
    return info ? info->description : QzString();
}

QzString QzXFileManagerList::ExtensionAt(const QzXFileKindList* list, int i) {
    const QzXFileKindInfo* info = list ? list->GetAt(i) : nullptr;
    return info ? info->extension : QzString();
}
