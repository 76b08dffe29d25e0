#include "servers/disk/CVelmoraDiskCatalogImageCache.h"

#include <strings.h>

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
        {
            std::lock_guard<std::mutex> lock(m_documentMutex);
            MakeThumbnail(document);
        }
        ThumbnailDone(document);
        MarkMade(document);
    }
}

void CVelmoraDiskCatalogImageCache::MakeThumbnail(QzXDocumentFile* document) {
    int result = document->ReadThumbnail();
    if (result == 0 && IsFullSize(document->GetImage())) return;
    // A movie keeps whatever picture its document gave it.
    if (document->IsMovie()) return;
    auto* picture = dynamic_cast<QzXImageDocFile*>(document);
    if (!picture) return;
    // One picture decoded at a time for the whole server: decoding is what
    // takes the memory and the time.
    std::lock_guard<std::mutex> generation(m_diskManager->GenerationMutex());
    if (picture->LoadReducedImage(nullptr, kThumbnailSide) != 0) document->SetImage(nullptr);
}

void CVelmoraDiskCatalogImageCache::MarkMade(QzXDocumentFile* document) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : EntriesLocked())
        if (entry->document == document) entry->reserved |= kThumbnailFinal;
}

void CVelmoraDiskCatalogImageCache::MakeMissingThumbnails() {
    std::vector<QzXDocumentFile*> missing;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& entry : EntriesLocked())
            if (!entry->document->GetImage()) missing.push_back(entry->document);
    }
    // The thread must not work on the same documents meanwhile.
    int paused = Sleep();
    for (QzXDocumentFile* document : missing) {
        {
            std::lock_guard<std::mutex> lock(m_documentMutex);
            MakeThumbnail(document);
        }
        ThumbnailDone(document);
        MarkMade(document);
    }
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
