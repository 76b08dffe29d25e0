/*
 * Holds one catalog's pictures, each with its key, document and thumbnail, and makes the missing
 * thumbnails on a single background thread. m_toDo is that thread's work list: pictures a window
 * has asked for move to its front, and a finished or failed one leaves it. m_mutex guards the
 * lists and flags, and methods ending in Locked expect it to be held. Code that works on or frees
 * a document first stops the thread with Sleep, and calls WakeUp afterwards only when Sleep
 * answered 1.
 */
#include "servers/common/CCatalogImageCache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "core/base/QzPathName.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/files/QzXFile.h"
#include "platform/os/QzIdleThread.h"
#include "servers/common/CCatalogEvents.h"
#include "servers/common/CCatalogManager.h"

namespace {

// ReadThumbnail's answer when the file can have no thumbnail at all.
constexpr int kNoThumbnailPossible = 8;

}  // namespace

CCachedImageData::CCachedImageData(int32_t key, QzXDocumentFile* document)
    : key(key), document(document) {
    if (document && document->GetFile()) fileStamp = document->GetFileModifiedTime();
}

CCachedImageData::CCachedImageData(int32_t key, QzXDocumentFile* document, time_t fileStamp)
    : key(key), document(document), fileStamp(fileStamp) {}

CCachedImageData::~CCachedImageData() { delete document; }

CCatalogImageCache::CCatalogImageCache(int catalogId, const QzString& location,
                                       CCatalogManager* manager)
    : m_keys(new int32_t[kKeyGrowth]()),
      m_manager(manager),
      m_catalogId(catalogId),
      m_firstSerial(manager ? manager->FirstSerialFor(catalogId) % kMaxPictures : 0),
      m_location(location) {
    CCatalogEvents::Get();  // the events exist from the first catalog on
}

// The thread uses this object's members, so it has to end before they are destroyed.
CCatalogImageCache::~CCatalogImageCache() { StopThumbnailThread(); }

uint32_t CCatalogImageCache::NextSerial() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return (m_firstSerial + m_nextSerial) % kMaxPictures;
}

// Set means stop: the event tells the loops to end, not to run.
bool CCatalogImageCache::RunEventIsSet() { return CCatalogEvents::Get().thumbnailRun->IsSet(); }

int CCatalogImageCache::KeyCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keyCount;
}

int CCatalogImageCache::KeyCapacity() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keyCapacity;
}

uint16_t CCatalogImageCache::Flags() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flags;
}

bool CCatalogImageCache::IsFull() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_full;
}

int CCatalogImageCache::ToDoCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_toDo.size());
}

int32_t CCatalogImageCache::AddImage(QzXDocumentFile* document) {
    return AddEntry(document, nullptr);
}

int32_t CCatalogImageCache::AddImage(QzXDocumentFile* document, time_t fileStamp) {
    return AddEntry(document, &fileStamp);
}

// On -1 the document has not been taken over and still belongs to the caller.
int32_t CCatalogImageCache::AddEntry(QzXDocumentFile* document, const time_t* fileStamp) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_nextSerial counts the pictures ever added and removal does not lower it, so a key is not
    // given twice in this catalog and removing pictures does not make room.
    if (m_nextSerial >= kMaxPictures) {
        m_full = true;
        return -1;
    }
    if (m_keyCount == m_keyCapacity) {
        int32_t* grown =
            new (std::nothrow) int32_t[static_cast<size_t>(m_keyCapacity) + kKeyGrowth]();
        if (!grown) return -1;
        std::memcpy(grown, m_keys.get(), sizeof(int32_t) * static_cast<size_t>(m_keyCount));
        m_keys.reset(grown);
        m_keyCapacity += kKeyGrowth;
    }
    // Serials wrap round: if m_firstSerial is kMaxPictures - 2, the third picture gets serial 0.
    const uint32_t serial = (m_firstSerial + m_nextSerial) % kMaxPictures;
    // The catalog number goes above the low 16 bits: catalog 2 with serial 5 gives 0x00020005, or
    // 131077. kMaxPictures must not exceed 65536, or serials would run into the catalog number.
    auto key = static_cast<int32_t>((static_cast<uint32_t>(m_catalogId) << 16) | serial);
    auto* entry = fileStamp ? new (std::nothrow) CCachedImageData(key, document, *fileStamp)
                            : new (std::nothrow) CCachedImageData(key, document);
    if (!entry) return -1;
    m_entries.emplace_back(entry);
    m_keys[m_keyCount++] = key;
    ++m_nextSerial;
    return key;
}

bool CCatalogImageCache::RemoveImage(QzXDocumentFile* document) {
    int paused = Sleep();
    bool removed = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                                  [document](const auto& e) { return e->document == document; });
        if (entry != m_entries.end() && (*entry)->key != -1) {
            int32_t* keys = m_keys.get();
            int32_t* key = std::find(keys, keys + m_keyCount, (*entry)->key);
            if (key != keys + m_keyCount) {
                std::copy(key + 1, keys + m_keyCount, key);
                --m_keyCount;
                // m_toDo, m_wanted, m_lastAsked and m_lastDocument hold plain pointers, so they
                // are cleared while the document still exists.
                RemoveFromToDoLocked(document);
                if (m_lastDocument == document) m_lastDocument = nullptr;
                m_entries.erase(entry);  // deletes the document
                removed = true;
            }
        }
    }
    if (paused) WakeUp();
    return removed;
}

// The lock ends with the call, but the entry is a separate heap object: its address survives later
// additions and ends only with its removal.
CCachedImageData* CCatalogImageCache::FindEntry(int32_t key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_entries)
        if (entry->key == key) return entry.get();
    return nullptr;
}

CCachedImageData* CCatalogImageCache::FindEntryByDoc(const QzXDocumentFile* document) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_entries)
        if (entry->document == document) return entry.get();
    return nullptr;
}

QzXDocumentFile* CCatalogImageCache::GetDocFile(int32_t key) {
    CCachedImageData* entry = FindEntry(key);
    return entry ? entry->document : nullptr;
}

// A thumbnail already made is answered at once. Otherwise makeNow 0 only moves the picture forward
// in the work list and answers null, while another value makes it here, in the caller's thread.
QzXImage* CCatalogImageCache::GetThumbnail(int32_t key, int makeNow) {
    QzXDocumentFile* document = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& entry : m_entries) {
            if (entry->key != key) continue;
            if (entry->thumbnail) return entry->thumbnail;
            if (!makeNow) {
                // A window is waiting for this one: it is made soon, so the
                // pictures on screen come before the rest.
                PutInAskedOrderLocked(entry->document);
                m_windowAsked = true;
                return nullptr;
            }
            document = entry->document;
        }
    }
    if (!document) return nullptr;
    int paused = Sleep();
    // The thread is stopped: the document is ours alone until WakeUp.
    int result = document->ReadThumbnail();
    bool made = result != kNoThumbnailPossible;
    if (made && result != 0) {
        // No small picture in the file: the whole picture serves.
        if (auto* picture = dynamic_cast<QzXImageDocFile*>(document)) picture->LoadImage(nullptr);
    }
    QzXImage* thumbnail = nullptr;
    {
        std::unique_ptr<QzXImage> image(made ? document->TakeImage() : nullptr);
        std::lock_guard<std::mutex> lock(m_mutex);
        // The entry is looked up again because the lock was not held during the reading; if it has
        // gone, the image is freed.
        for (auto& entry : m_entries) {
            if (entry->document != document) continue;
            if (image) SetThumbnailLocked(entry.get(), image.release());
            thumbnail = entry->thumbnail;
        }
        RemoveFromToDoLocked(document);
    }
    if (paused) WakeUp();
    return thumbnail;
}

void CCatalogImageCache::ReplaceDocFile(int32_t key, QzXDocumentFile* document) {
    int paused = Sleep();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                                  [key](const auto& e) { return e->key == key; });
        if (entry == m_entries.end()) {
            delete document;  // taken over, and nowhere to keep it
        } else {
            RemoveFromToDoLocked((*entry)->document);
            if (m_lastDocument == (*entry)->document) m_lastDocument = nullptr;
            delete (*entry)->document;
            (*entry)->document = document;
            // The old thumbnail stays alive with the catalog: a window may
            // still hold it.
            (*entry)->thumbnail = nullptr;
            (*entry)->reserved = 0;
            QueueLocked(document);
            m_flags |= kWorkPending;
        }
    }
    // The new picture's thumbnail is made in the background, as the others'.
    if (paused)
        WakeUp();
    else
        StartThumbnailThread();
}

CCachedNonImageData* CCatalogImageCache::FindNonImage(const QzString& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_nonImages)
        if (::strcasecmp(entry->path.GetText(), path.GetText()) == 0) return entry.get();
    return nullptr;
}

void CCatalogImageCache::AddNonImage(const QzString& path, time_t stamp) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nonImages.push_back(std::make_unique<CCachedNonImageData>(path, stamp));
}

void CCatalogImageCache::SetLastChange(int32_t key, const QzString& path,
                                       QzXDocumentFile* document) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastKey = key;
    m_lastPath = path;
    m_lastDocument = document;
}

// Reports the change last stored by SetLastChange, so that call comes first. Types 1, 2 and 3 mean
// modified, deleted and added; without a manager not even the file count changes.
void CCatalogImageCache::NotifyChange(int type) {
    if (!m_manager) return;
    int32_t key;
    QzString path;
    {
        // The values are copied so that the manager is called without the lock: a listener coming
        // back into this catalog would otherwise block on m_mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        key = m_lastKey;
        path = m_lastPath;
        if (type == 2) --m_expectedFileCount;
        if (type == 3) ++m_expectedFileCount;
    }
    switch (type) {
    case 1:
        m_manager->FireModified(key);
        break;
    case 2:
        m_manager->FireDeleted(key);
        break;
    case 3:
        m_manager->FireAdded(&path, m_catalogId);
        break;
    default:
        break;
    }
}

void CCatalogImageCache::QueueLocked(QzXDocumentFile* document) {
    if (document && std::find(m_toDo.begin(), m_toDo.end(), document) == m_toDo.end())
        m_toDo.push_back(document);
}

// Keeps asked pictures at the front in the order of asking. From A B C D E, asking D gives D A B C
// E, and then B gives D B A C E. Asking D again moves nothing but ends the run, so E asked next
// goes to the very front: E D B A C. A document not in the list answers false.
bool CCatalogImageCache::PutInAskedOrderLocked(QzXDocumentFile* document) {
    const auto found = std::find(m_toDo.begin(), m_toDo.end(), document);
    if (found == m_toDo.end()) return false;
    if (m_wanted.count(document)) {
        // Asked again (the window waits on its earlier asks): what it asks
        // next belongs to a new paint.
        m_lastAsked = nullptr;
        return true;
    }
    auto place = m_toDo.begin();
    if (m_lastAsked) {
        const auto last = std::find(m_toDo.begin(), found, m_lastAsked);
        if (last != found) place = last + 1;
    }
    // The document moves from found to place, which lies before it.
    std::rotate(place, found, found + 1);
    m_wanted.insert(document);
    m_lastAsked = document;
    return true;
}

void CCatalogImageCache::RemoveFromToDoLocked(const QzXDocumentFile* document) {
    m_toDo.erase(std::remove(m_toDo.begin(), m_toDo.end(), document), m_toDo.end());
    m_wanted.erase(document);
    if (m_lastAsked == document) m_lastAsked = nullptr;
}

// Pictures whose earlier try failed have no thumbnail either, so each start queues them again.
void CCatalogImageCache::FillToDoLocked() {
    for (auto& entry : m_entries)
        if (!entry->thumbnail) QueueLocked(entry->document);
}

bool CCatalogImageCache::LoopAskedToStop() const {
    if (RunEventIsSet()) return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The shared event may be reset by another catalog's start in the
    // meantime; this catalog's own pause or end still stops its loop.
    return (m_flags & kPaused) || m_stopping;
}

// Decides whether a picture counts as wanted. Until a window first asks, up to 64 unasked ones
// pass and the 65th does not; the first ask ends that allowance, even if only 10 were used. Each
// yes for an unasked picture uses up one, so this is to be called once per picture.
bool CCatalogImageCache::TakeAsWantedLocked(const QzXDocumentFile* document) {
    // As many as the largest first screen shows.
    constexpr int kFirstScreenPictures = 64;
    if (m_wanted.count(document)) return true;
    if (m_windowAsked || m_madeUnasked >= kFirstScreenPictures) return false;
    ++m_madeUnasked;
    return true;
}

QzXDocumentFile* CCatalogImageCache::NextToDo(bool* wanted) {
    if (wanted) *wanted = false;
    // Called before the lock is taken, since it locks the same non-recursive mutex.
    if (LoopAskedToStop()) return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flags &= static_cast<uint16_t>(~kThumbnailDone);
    if (m_toDo.empty()) return nullptr;
    const bool want = TakeAsWantedLocked(m_toDo.front());
    if (wanted) *wanted = want;
    // The picture stays in the list until ThumbnailDone removes it; without that call the next
    // round may get the same one.
    return m_toDo.front();
}

std::vector<QzXDocumentFile*> CCatalogImageCache::NextWantedToDo(int max) {
    std::vector<QzXDocumentFile*> documents;
    if (LoopAskedToStop()) return documents;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flags &= static_cast<uint16_t>(~kThumbnailDone);
    for (QzXDocumentFile* document : m_toDo) {
        // The size is tested first, so a full batch does not use up one more of the unasked
        // allowance. The batch ends at the first unwanted picture, keeping to the list's order.
        if (static_cast<int>(documents.size()) >= max || !TakeAsWantedLocked(document)) break;
        documents.push_back(document);
    }
    return documents;
}

void CCatalogImageCache::EnterIdlePriority() {
    // An unprivileged thread cannot leave the idle class again.
    thread_local bool idle = false;
    // The "|| true" marks the thread as done even when the change fails, so it is tried once per
    // thread.
    if (!idle) idle = QzMakeCurrentThreadIdle() || true;
}

void CCatalogImageCache::ThumbnailDone(QzXDocumentFile* document) {
    ThumbnailDone(document, document ? document->TakeImage() : nullptr);
}

// Takes over the image, which may be null for a failed try; the picture leaves the list then too,
// or the loop would be given it again and again.
void CCatalogImageCache::ThumbnailDone(QzXDocumentFile* document, QzXImage* made) {
    std::unique_ptr<QzXImage> image(made);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (image) {
        for (auto& entry : m_entries)
            if (entry->document == document) SetThumbnailLocked(entry.get(), image.release());
    }
    RemoveFromToDoLocked(document);
    m_flags |= kThumbnailDone;
}

void CCatalogImageCache::SetThumbnailLocked(CCachedImageData* entry, QzXImage* made) {
    // The catalog's list owns the image and the entry only points to it, so a pointer given to a
    // window stays valid after the entry is removed.
    m_thumbnails.emplace_back(made);
    entry->thumbnail = made;
}

std::vector<QzXDocumentFile*> CCatalogImageCache::DocumentsWithoutThumbnail() {
    std::vector<QzXDocumentFile*> documents;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_entries)
        if (!entry->thumbnail) documents.push_back(entry->document);
    return documents;
}

bool CCatalogImageCache::StartThumbnailThread() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A paused catalog starts again only through WakeUp: a thread started
    // behind the pause's back would use what its holder is changing.
    if (m_flags & kPaused) return false;
    FillToDoLocked();
    if (!m_toDo.empty()) m_flags |= kWorkPending;
    if (m_flags & kThumbnailRunning) {
        // One thread per catalog: the running one takes the new work, even
        // if it is just leaving its loop.
        m_restart = true;
        lock.unlock();
        CCatalogEvents::Get().thumbnailRun->Reset();
        return true;
    }
    // The ended thread cleared its running flag in its last use of the mutex, so joining under the
    // lock cannot deadlock. Assigning to a std::thread that is still joinable would end the
    // program.
    JoinFinishedThread();
    m_flags |= kThumbnailRunning;
    m_restart = false;
    lock.unlock();
    CCatalogEvents::Get().thumbnailRun->Reset();
    try {
        m_thread = std::thread(&CCatalogImageCache::ThreadMain, this);
    } catch (const std::system_error&) {
        lock.lock();
        // Without this, Sleep would wait for ever for a thread that never ran.
        m_flags &= static_cast<uint16_t>(~kThumbnailRunning);
        m_threadEnded.notify_all();
        return false;
    }
    return true;
}

void CCatalogImageCache::ThreadMain() {
    for (;;) {
        try {
            ThumbnailLoop();
        } catch (...) {
            // A failure ends the loop; the catalog keeps what it has.
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Tested under the same lock that clears the running flag: a start request comes either
        // before, and is seen here, or after, and makes a new thread.
        if (m_restart && !(m_flags & kPaused) && !m_stopping && !RunEventIsSet()) {
            m_restart = false;
            continue;
        }
        m_restart = false;
        if (m_toDo.empty()) m_flags &= static_cast<uint16_t>(~kWorkPending);
        // A paused catalog refills its list when it starts again.
        if (m_flags & kPaused) {
            m_toDo.clear();
            m_wanted.clear();
        }
        m_flags &= static_cast<uint16_t>(~kThumbnailRunning);
        m_threadEnded.notify_all();
        return;
    }
}

void CCatalogImageCache::JoinFinishedThread() {
    // Only called once the thread has left its loop for good.
    if (m_thread.joinable()) m_thread.join();
}

// Answers 1 when this call made the pause; its caller then owes a WakeUp. Answers 0 when already
// paused, so an inner method does not end an outer pause, or when no thread runs. Not for the
// thumbnail thread itself, which would wait for its own end.
int CCatalogImageCache::Sleep() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if ((m_flags & kPaused) || !(m_flags & kThumbnailRunning)) return 0;
    m_flags |= kPaused;
    lock.unlock();
    CCatalogEvents::Get().thumbnailRun->Set();
    lock.lock();
    m_threadEnded.wait(lock, [this] { return !(m_flags & kThumbnailRunning); });
    JoinFinishedThread();
    return 1;
}

// The flag goes first, since StartThumbnailThread refuses a paused catalog. An answer of 1 means
// the pause ended, even if no thread could be started.
int CCatalogImageCache::WakeUp() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!(m_flags & kPaused)) return 0;
        m_flags &= static_cast<uint16_t>(~kPaused);
    }
    StartThumbnailThread();
    return 1;
}

void CCatalogImageCache::StopThumbnailThread() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Also keeps ThreadMain from taking another round for a pending m_restart.
    m_stopping = true;
    if (m_flags & kThumbnailRunning) {
        lock.unlock();
        CCatalogEvents::Get().thumbnailRun->Set();
        lock.lock();
        m_threadEnded.wait(lock, [this] { return !(m_flags & kThumbnailRunning); });
    }
    // Needed even if the thread ended by itself long ago: destroying a joinable std::thread ends
    // the program.
    JoinFinishedThread();
    m_stopping = false;
}
