// One catalog of a server: its pictures as entries (document file and
// thumbnail), the array of image keys in the order the pictures were added,
// the documents still waiting for a thumbnail, and the catalog's
// thumbnail thread (normal priority for what a window waits for, idle for
// the rest). The servers' caches derive from it and
// supply the thread's loop and how the to-do list is filled.
//
// The thumbnail thread and the exports' thread share the entries and lists
// under one mutex. Sleep ends the thread and waits until it has really
// stopped, so nothing it still uses is freed under it; the wait has no time
// limit because a thumbnail that is being made cannot be interrupted.
//
// The windows keep and draw the thumbnails they are handed without asking
// again, so a thumbnail handed out lives as long as its catalog: the cache
// owns every thumbnail it was ever given, and one replaced by a better one
// (or whose picture was deleted or rewritten) is kept until the catalog is
// closed or rebuilt.
#pragma once

#include <time.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/base/QzString.h"
#include "core/image/QzXImage.h"

class CCatalogManager;
class QzXDocumentFile;

// One picture of a catalog.
class CCachedImageData
{
public:
    CCachedImageData(int32_t key, QzXDocumentFile* document);
    // With the file's modified time as the caller has just read it.
    CCachedImageData(int32_t key, QzXDocumentFile* document, time_t fileStamp);
    virtual ~CCachedImageData();  // deletes the document
    CCachedImageData(const CCachedImageData&) = delete;
    CCachedImageData& operator=(const CCachedImageData&) = delete;

    int32_t key;
    QzXDocumentFile* document;      // owned
    QzXImage* thumbnail = nullptr;  // owned by the cache, which keeps it until the catalog ends
    uint32_t reserved = 0;
    time_t fileStamp = 0;  // the file's modified time when the entry was made
    bool changed = false;  // set by the folder-watch scans
};

// A file of a folder catalog that is not a picture.
class CCachedNonImageData
{
public:
    CCachedNonImageData(const QzString& path, time_t stamp) : path(path), fileStamp(stamp) {}
    virtual ~CCachedNonImageData() = default;
    QzString path;
    time_t fileStamp;
};

class CCatalogImageCache
{
public:
    // Flag bits.
    static constexpr uint16_t kPaused = 0x01;
    static constexpr uint16_t kWorkPending = 0x02;
    static constexpr uint16_t kWatchRunning = 0x04;
    static constexpr uint16_t kThumbnailDone = 0x08;
    static constexpr uint16_t kThumbnailRunning = 0x10;

    // Keys carry the catalog id in the high 16 bits and a serial in the low
    // 16 bits. Serial 0xFFFF is never given: with catalog id 0xFFFF it would
    // make the key -1, which means "no key"; a catalog therefore holds at most
    // 65,535 pictures. A rebuilt catalog goes on numbering where the one it
    // replaces stopped (wrapping below 0xFFFF), so a key kept from before the
    // rebuild names no picture of the new catalog.
    static constexpr uint32_t kMaxPictures = 0xFFFF;
    static constexpr int kKeyGrowth = 64;

    CCatalogImageCache(int catalogId, const QzString& location, CCatalogManager* manager);
    // Stops the thumbnail thread. Subclasses whose loop uses their own
    // members call StopThumbnailThread in their own destructor first.
    virtual ~CCatalogImageCache();
    CCatalogImageCache(const CCatalogImageCache&) = delete;
    CCatalogImageCache& operator=(const CCatalogImageCache&) = delete;

    // Takes the document (owned from now on) and answers its key, or -1 when
    // the key array cannot grow or the catalog is full (then IsFull()).
    virtual int32_t AddImage(QzXDocumentFile* document);
    // The same for a document whose file's modified time the caller has
    // just read (a folder's listing has it at hand).
    int32_t AddImage(QzXDocumentFile* document, time_t fileStamp);
    // Removes and deletes the document's picture; the keys after it move down
    // one place. Pauses the thumbnail thread around the change.
    virtual bool RemoveImage(QzXDocumentFile* document);
    // The loop of the thumbnail thread; the base has none.
    virtual void ThumbnailLoop() {}
    // Called on the thumbnail thread when document's thumbnail was tried:
    // the picture the document now holds (taken from it) becomes the entry's
    // thumbnail, and the document leaves the to-do list either way, so one
    // that cannot be made is not tried for ever.
    void ThumbnailDone(QzXDocumentFile* document);
    // The same with a thumbnail made apart from the document (owned from now
    // on); null keeps the thumbnail the entry has, if any.
    void ThumbnailDone(QzXDocumentFile* document, QzXImage* made);
    // Pauses: ends the thumbnail thread and waits until it has stopped.
    // Answers 1 when this call paused a running thread, else 0 at once.
    virtual int Sleep();
    // Ends a pause of this catalog and starts its thread again.
    virtual int WakeUp();
    virtual int WatchLoop() { return 0; }
    // 1 modified, 2 deleted, 3 added: tells the manager's callbacks.
    virtual void NotifyChange(int type);
    // Fills the to-do list and starts the thumbnail thread unless one runs
    // for this catalog; answers false when the thread could not start.
    virtual bool StartThumbnailThread();
    virtual int ScanChangedNonImages() { return 0; }
    virtual int ScanChangedImages() { return 0; }
    virtual int ScanNewFiles() { return 0; }
    virtual QzXDocumentFile* FindByName(const QzString& name) {
        (void)name;
        return nullptr;
    }

    // The cached thumbnail; with makeNow one is made at once when none is
    // cached (the thread paused meanwhile). Null when there is none; without
    // makeNow a picture still waiting goes to the front of the to-do list,
    // in the order the window asks: the pictures one paint asks for follow
    // each other in the order they are drawn, and a later paint's go before
    // them (the window has moved on).
    QzXImage* GetThumbnail(int32_t key, int makeNow);
    // Puts a new document in the place of key's (the old one deleted) and
    // queues it for a thumbnail.
    void ReplaceDocFile(int32_t key, QzXDocumentFile* document);
    QzXDocumentFile* GetDocFile(int32_t key);
    CCachedImageData* FindEntry(int32_t key);
    CCachedImageData* FindEntryByDoc(const QzXDocumentFile* document);
    CCachedNonImageData* FindNonImage(const QzString& path);
    void AddNonImage(const QzString& path, time_t stamp);

    // Keys in the order the pictures were added; valid until the next change.
    const int32_t* ImageKeys() const { return m_keys.get(); }
    int KeyCount() const;
    int KeyCapacity() const;
    int CatalogId() const { return m_catalogId; }
    // The serial the next picture gets.
    uint32_t NextSerial() const;
    const QzString& Location() const { return m_location; }
    bool SubFolders() const { return m_subFolders; }
    void SetSubFolders(bool subFolders) { m_subFolders = subFolders; }
    uint16_t Flags() const;
    bool IsFull() const;
    int ToDoCount() const;
    int32_t ExpectedFileCount() const { return m_expectedFileCount; }
    void SetExpectedFileCount(int32_t count) { m_expectedFileCount = count; }
    // What the folder-watch scans found last (for NotifyChange).
    void SetLastChange(int32_t key, const QzString& path, QzXDocumentFile* document);

protected:
    // Each server's rule for the documents that want a thumbnail; the base
    // queues every entry that has none. Called with the mutex held.
    virtual void FillToDoLocked();
    // Adds document to the to-do list unless it is on it. Mutex held.
    void QueueLocked(QzXDocumentFile* document);
    // The first document waiting for a thumbnail, null when none or when the
    // thread is asked to stop; *wanted tells whether a window waits for it.
    // Until a window first asks, the front of the list counts as wanted: the
    // thread starts before the window, and the window shows the catalog's
    // first pictures.
    QzXDocumentFile* NextToDo(bool* wanted = nullptr);
    // Up to max documents from the front of the to-do list that count as
    // wanted by NextToDo's rule, in the list's order; they stay on the list
    // until ThumbnailDone. Empty when the front one is not wanted or the
    // thread is asked to stop.
    std::vector<QzXDocumentFile*> NextWantedToDo(int max);
    // True once the loop should end before its next picture: the shared
    // stop signal, or this catalog's pause or end.
    bool LoopAskedToStop() const;
    // Puts the calling thumbnail thread into the idle class, for good: a
    // thread starts at normal priority so that what a window waits for comes
    // at once even on a busy machine, and drops to idle at the first picture
    // nobody waits for.
    static void EnterIdlePriority();
    // Ends and joins the thumbnail thread whoever asked it to run.
    void StopThumbnailThread();
    // The shared stop signal of every catalog's thumbnail loop.
    static bool RunEventIsSet();
    // The entries, for the servers' own rules. Mutex held.
    std::vector<std::unique_ptr<CCachedImageData>>& EntriesLocked() { return m_entries; }
    // The documents whose entry has no thumbnail yet.
    std::vector<QzXDocumentFile*> DocumentsWithoutThumbnail();

    mutable std::mutex m_mutex;

private:
    void ThreadMain();
    void RemoveFromToDoLocked(const QzXDocumentFile* document);
    // A document on the to-do list that a window asks for goes to its front,
    // behind the one asked for just before it when that one still waits
    // there; one already asked for stays where it is. False when it is not
    // on the list. Mutex held.
    bool PutInAskedOrderLocked(QzXDocumentFile* document);
    // Whether document, at the front of the to-do list, counts as wanted
    // (counting a picture taken before any window asked). Mutex held.
    bool TakeAsWantedLocked(const QzXDocumentFile* document);
    void JoinFinishedThread();
    // Makes made (owned from now on) entry's thumbnail; the one it replaces
    // stays alive with the catalog. Mutex held.
    void SetThumbnailLocked(CCachedImageData* entry, QzXImage* made);
    // AddImage's work; the entry's stamp read from the file when none given.
    int32_t AddEntry(QzXDocumentFile* document, const time_t* fileStamp);

    uint16_t m_flags = 0;
    std::vector<std::unique_ptr<CCachedImageData>> m_entries;
    // Every thumbnail the entries have had, in the order they came.
    std::vector<std::unique_ptr<QzXImage>> m_thumbnails;
    std::vector<QzXDocumentFile*> m_toDo;                 // documents of the entries
    std::unordered_set<const QzXDocumentFile*> m_wanted;  // on m_toDo, asked for by a window
    bool m_windowAsked = false;  // a window has asked for a thumbnail not made yet
    // The document the last ask put at the front, while the asks that
    // follow it go behind it; null after an ask of one already waiting.
    const QzXDocumentFile* m_lastAsked = nullptr;
    int m_madeUnasked = 0;  // pictures taken as wanted before that
    std::vector<std::unique_ptr<CCachedNonImageData>> m_nonImages;
    std::unique_ptr<int32_t[]> m_keys;
    CCatalogManager* m_manager;
    int32_t m_lastKey = -1;
    QzString m_lastPath;
    QzXDocumentFile* m_lastDocument = nullptr;  // not owned
    int m_catalogId;
    int m_keyCount = 0;
    int m_keyCapacity = kKeyGrowth;
    uint32_t m_nextSerial = 0;   // serials given so far
    uint32_t m_firstSerial = 0;  // the first one's value
    bool m_full = false;
    bool m_restart = false;
    bool m_stopping = false;  // StopThumbnailThread is ending the thread  // new work came while
                              // the thread was running
    bool m_subFolders = false;
    QzString m_location;
    int32_t m_expectedFileCount = -1;
    std::thread m_thread;
    std::condition_variable m_threadEnded;
};
