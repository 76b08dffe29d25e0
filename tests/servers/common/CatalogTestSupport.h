// A catalog server in miniature for the tests of the shared catalog code:
// documents whose thumbnails take a moment and report when they are in use,
// a cache whose loop makes them, and a manager that builds such caches.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "servers/common/CCatalogImageCache.h"
#include "servers/common/CCatalogManager.h"

// Counts the thumbnails being made across all test documents.
inline std::atomic<int>& ThumbnailsInProgress() {
    static std::atomic<int> count{0};
    return count;
}

class TestCatalogDoc : public QzXDocumentFile
{
public:
    // makeMicros: how long a thumbnail takes; fail: ReadThumbnail answers 8.
    explicit TestCatalogDoc(int makeMicros = 0, bool fail = false)
        : m_makeMicros(makeMicros), m_fail(fail) {}
    ~TestCatalogDoc() override { m_alive = 0; }
    QzXDocumentFile* Clone() const override { return nullptr; }
    int Open(QzProgress*) override { return 0; }
    int ReadThumbnail() override {
        ++ThumbnailsInProgress();
        ++reads;
        if (m_makeMicros) std::this_thread::sleep_for(std::chrono::microseconds(m_makeMicros));
        // Touches the document's own state, so a use after it was freed
        // shows up under the address sanitizer.
        m_alive += 1;
        int result = 8;
        if (!m_fail) {
            auto* picture = new QzXMemoryImage();
            if (picture->Create(kQzPixRGB, 4, 4, nullptr) == kQzOk) {
                SetImage(picture);
                result = 0;
            } else {
                delete picture;
            }
        }
        --ThumbnailsInProgress();
        return result;
    }
    std::atomic<int> reads{0};

private:
    int m_makeMicros;
    bool m_fail;
    int m_alive = 1;
};

class TestCatalogCache : public CCatalogImageCache
{
public:
    using CCatalogImageCache::CCatalogImageCache;
    ~TestCatalogCache() override { StopThumbnailThread(); }
    void ThumbnailLoop() override {
        while (QzXDocumentFile* document = NextToDo()) {
            document->ReadThumbnail();
            ThumbnailDone(document);
        }
    }
    // Waits until the thumbnail thread has ended, however long that takes (a
    // thread that never ends ends the run at its time-out).
    bool WaitUntilStopped() {
        while (Flags() & kThumbnailRunning)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    bool Running() const { return Flags() & kThumbnailRunning; }
};

class TestCatalogManager : public CCatalogManager
{
public:
    int CreateCatalog(int, int) override { return kCatalogFailed; }
    int BuildCatalog(QzString location, int catalogId, int subFolders) override {
        ConnectionLost() = 0;
        auto* catalog = new TestCatalogCache(catalogId, location, this);
        catalog->SetSubFolders(subFolders != 0);
        for (int i = 0; i < picturesPerCatalog; ++i) catalog->AddImage(new TestCatalogDoc());
        AddCatalog(catalog);
        ++builds;
        return kCatalogOk;
    }
    int CreateCatalogOnLocation(QzString* location, int catalogId, int subFolders) override {
        int result = BuildCatalog(*location, catalogId, subFolders);
        if (result == kCatalogOk) ++m_catalogCount;
        return result;
    }
    int picturesPerCatalog = 3;
    int builds = 0;
};
