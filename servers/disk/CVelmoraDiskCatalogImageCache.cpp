#include "servers/disk/CVelmoraDiskCatalogImageCache.h"

#include <strings.h>

#include <memory>

#include "core/image/QzXImage.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/files/QzXFile.h"
#include "servers/disk/CVelmoraCatalogManager.h"

namespace {

// Marks in an entry's reserved word.
constexpr uint32_t kThumbnailFinal = 1;

bool IsFullSize(const QzXImage* image) {
    return image && (image->GetWidth() == CVelmoraDiskCatalogImageCache::kThumbnailSide ||
                     image->GetHeight() == CVelmoraDiskCatalogImageCache::kThumbnailSide);
}

}  // namespace

CVelmoraDiskCatalogImageCache::CVelmoraDiskCatalogImageCache(int catalogId,
                                                             const QzString& location,
                                                             CVelmoraCatalogManager* manager)
    : CCatalogImageCache(catalogId, location, manager), m_diskManager(manager) {}

CVelmoraDiskCatalogImageCache::~CVelmoraDiskCatalogImageCache() {
    // The loop uses this object's members: it ends before they do.
    StopThumbnailThread();
}

void CVelmoraDiskCatalogImageCache::FillToDoLocked() {
    for (auto& entry : EntriesLocked()) {
        const bool final = (entry->reserved & kThumbnailFinal) != 0;
        if (!entry->thumbnail || (!final && !IsFullSize(entry->thumbnail)))
            QueueLocked(entry->document);
    }
}

void CVelmoraDiskCatalogImageCache::ThumbnailLoop() {
    bool wanted = false;
    while (QzXDocumentFile* document = NextToDo(&wanted)) {
        if (!wanted) EnterIdlePriority();
        MakeFinalThumbnail(document);
    }
}

void CVelmoraDiskCatalogImageCache::MakeFinalThumbnail(QzXDocumentFile* document) {
    ThumbnailDone(document, MakeThumbnail(document));
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : EntriesLocked())
        if (entry->document == document) entry->reserved |= kThumbnailFinal;
}

QzXImage* CVelmoraDiskCatalogImageCache::MakeThumbnail(QzXDocumentFile* document) {
    std::unique_ptr<QzXDocumentFile> work;
    {
        std::lock_guard<std::mutex> lock(m_documentMutex);
        work.reset(document->Clone());
    }
    if (!work) return nullptr;
    const int result = work->ReadThumbnail();
    std::unique_ptr<QzXImage> own(result == 0 ? work->TakeImage() : nullptr);
    // A movie keeps whatever picture its document gave it.
    if (IsFullSize(own.get()) || work->IsMovie()) return own.release();
    auto* picture = dynamic_cast<QzXImageDocFile*>(work.get());
    if (!picture) return own.release();
    // One picture decoded at a time for the whole server: decoding is what
    // takes the memory and the time.
    std::lock_guard<std::mutex> generation(m_diskManager->GenerationMutex());
    if (picture->LoadReducedImage(nullptr, kThumbnailSide) != 0) return own.release();
    return work->TakeImage();
}

void CVelmoraDiskCatalogImageCache::MakeMissingThumbnails() {
    const std::vector<QzXDocumentFile*> missing = DocumentsWithoutThumbnail();
    // The thread must not work on the same documents meanwhile.
    int paused = Sleep();
    for (QzXDocumentFile* document : missing) MakeFinalThumbnail(document);
    if (paused) WakeUp();
}

QzXDocumentFile* CVelmoraDiskCatalogImageCache::FindByName(const QzString& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : EntriesLocked()) {
        QzXFile* file = entry->document ? entry->document->GetFile() : nullptr;
        const QzPathName* name = file ? file->GetPathName() : nullptr;
        if (name && ::strcasecmp(name->GetText(), path.GetText()) == 0) return entry->document;
    }
    return nullptr;
}
