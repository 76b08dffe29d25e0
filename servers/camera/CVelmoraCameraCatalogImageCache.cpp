/*
 * Keeps a camera folder's documents numbered as the camera numbers them and reads their
 * thumbnails, either in a background thread or in the caller's. That thread uses the camera
 * pointer and the documents' places without taking a lock here, so SetCamera and the destructor
 * end it, and RemoveImage puts it to sleep, before either changes.
 */
#include "servers/camera/CVelmoraCameraCatalogImageCache.h"

#include "camera/QzXVelmoraCamera.h"
#include "servers/camera/QzXCameraDocFile.h"

CVelmoraCameraCatalogImageCache::CVelmoraCameraCatalogImageCache(int catalogId,
                                                                 const QzString& location,
                                                                 CCatalogManager* manager,
                                                                 QzXVelmoraCamera* camera)
    : CCatalogImageCache(catalogId, location, manager),
      m_camera(camera),
      m_folder(location.GetText()) {}

// The thread runs this class's ThumbnailLoop and reads m_camera, so it has to end here: by the
// time the base destructor runs, this part of the object is gone.
CVelmoraCameraCatalogImageCache::~CVelmoraCameraCatalogImageCache() { StopThumbnailThread(); }

void CVelmoraCameraCatalogImageCache::SetCamera(QzXVelmoraCamera* camera) {
    StopThumbnailThread();
    m_camera = camera;
}

void CVelmoraCameraCatalogImageCache::ThumbnailLoop() {
    if (!m_camera) return;
    bool wanted = false;
    while (QzXDocumentFile* document = NextToDo(&wanted)) {
        if (!wanted) EnterIdlePriority();
        document->ReadThumbnail();
        ThumbnailDone(document);
        // A camera that is gone gives no more thumbnails: the loop ends, and
        // the next start fills the list again.
        if (m_camera && !m_camera->IsConnected()) break;
    }
}

void CVelmoraCameraCatalogImageCache::MakeMissingThumbnails() {
    const int paused = Sleep();
    const std::vector<QzXDocumentFile*> missing = DocumentsWithoutThumbnail();
    for (QzXDocumentFile* document : missing) {
        document->ReadThumbnail();
        ThumbnailDone(document);
        if (m_camera && !m_camera->IsConnected()) break;
    }
    if (paused) WakeUp();
}

bool CVelmoraCameraCatalogImageCache::RemoveImage(QzXDocumentFile* document) {
    // The thread reads the documents' places: it stops while they change.
    const int paused = Sleep();
    // The key is looked up first, because the entry is no longer there to be found by its document
    // after the removal.
    int32_t key = -1;
    if (CCachedImageData* entry = FindEntryByDoc(document)) key = entry->key;
    const bool removed = CCatalogImageCache::RemoveImage(document);
    if (removed) {
        m_facts.erase(key);
        std::lock_guard<std::mutex> lock(m_mutex);
        // With five pictures and place 2 removed, the old places 3 and 4 become 2 and 3.
        int index = 0;
        for (auto& entry : EntriesLocked())
            static_cast<QzXCameraDocFile*>(entry->document)->SetIndex(index++);
    }
    if (paused) WakeUp();
    return removed;
}

int CVelmoraCameraCatalogImageCache::IndexOfKey(int32_t key) const {
    const int32_t* keys = ImageKeys();
    const int count = KeyCount();
    for (int i = 0; i < count; ++i)
        if (keys[i] == key) return i;
    return count;
}
