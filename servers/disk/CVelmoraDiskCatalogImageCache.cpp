#include "servers/disk/CVelmoraDiskCatalogImageCache.h"

#include <strings.h>

#include <memory>
#include <vector>

#include "core/image/QzXImage.h"
#include "core/threads/QzThreadPool.h"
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
    for (;;) {
        // What a window waits for is made on the pool's workers, a few
        // screens' cells at a time, so that a new ask of the window comes
        // next; the rest one by one on this thread, at idle priority.
        const std::vector<QzXDocumentFile*> wanted =
            NextWantedToDo(2 * QzThreadPool::Shared().GetThreadCount());
        if (!wanted.empty()) {
            MakeFinalThumbnails(wanted, true);
            continue;
        }
        bool want = false;
        QzXDocumentFile* document = NextToDo(&want);
        if (!document) return;
        if (!want) EnterIdlePriority();
        std::lock_guard<std::mutex> generation(m_diskManager->GenerationMutex());
        MakeFinalThumbnail(document, MakeThumbnail(document));
    }
}

void CVelmoraDiskCatalogImageCache::MakeFinalThumbnail(QzXDocumentFile* document, QzXImage* made) {
    ThumbnailDone(document, made);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : EntriesLocked())
        if (entry->document == document) entry->reserved |= kThumbnailFinal;
}

void CVelmoraDiskCatalogImageCache::MakeFinalThumbnails(
    const std::vector<QzXDocumentFile*>& documents, bool stoppable) {
    // One generation at a time for the whole server: this one spreads its
    // pictures over the workers, each taking the next in turn, so they are
    // begun in the order given. A picture is left on the to-do list, as it
    // was, when the loop is asked to stop before it is begun.
    std::lock_guard<std::mutex> generation(m_diskManager->GenerationMutex());
    QzThreadPool::Shared().ForEachIndex(documents.size(), [&](size_t i) {
        if (stoppable && LoopAskedToStop()) return;
        QzXImage* made = nullptr;
        try {
            made = MakeThumbnail(documents[i]);
        } catch (...) {
            // Like a picture that cannot be read: it leaves the list.
        }
        MakeFinalThumbnail(documents[i], made);
    });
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
    if (picture->LoadReducedImage(nullptr, kThumbnailSide) != 0) return own.release();
    return work->TakeImage();
}

void CVelmoraDiskCatalogImageCache::MakeMissingThumbnails() {
    const std::vector<QzXDocumentFile*> missing = DocumentsWithoutThumbnail();
    // The thread must not work on the same documents meanwhile.
    int paused = Sleep();
    MakeFinalThumbnails(missing, false);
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
