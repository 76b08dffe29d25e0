// The base of each catalog server's one manager: it keeps the server's
// catalogs by id, routes every catalog-server call to the right catalog,
// keeps the three change callbacks and the server's connection-lost flag,
// and gives the answers of the calls a server does not support (11).
//
// The manager's operations run on the caller's thread (the program's UI
// thread); catalogs are added and removed only there.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/QzString.h"

class CCatalogImageCache;
class QzList;
class QzXDocumentFile;
class QzXImage;

using CCatalogModifiedCallback = void (*)(int32_t key);
using CCatalogDeletedCallback = void (*)(int32_t key);
using CCatalogAddedCallback = void (*)(QzString* path, int catalogId);
using CCatalogLoadProgressCallback = int (*)(int filesRead);

// Results of the catalog calls.
constexpr int kCatalogOk = 0;
constexpr int kCatalogFailed = 11;  // failure, unknown key or not supported

class CCatalogManager
{
public:
    CCatalogManager();
    virtual ~CCatalogManager();  // deletes every catalog
    CCatalogManager(const CCatalogManager&) = delete;
    CCatalogManager& operator=(const CCatalogManager&) = delete;

    virtual void ServerIdentificationString(QzString* out);
    virtual int DrawServerIcon(void* window, int unused);
    virtual int CreateCatalog(int flags, int catalogId) = 0;
    virtual int CreateCatalogOnLocation(QzString* location, int catalogId, int subFolders);
    virtual int CreateCatalogFromList(QzList* paths, int catalogId);
    virtual void DoneWithCatalog(int catalogId);
    virtual int CatalogCount();
    virtual int NumberOfImages(int catalogId);
    virtual const int32_t* ImageKeys(int catalogId);
    virtual QzXDocumentFile* ImageDocFile(int32_t key);
    virtual int ImageFileName(int32_t key, QzString* out);
    virtual QzXImage* ThumbnailImage(int32_t key, int makeNow);
    virtual int ImageCreationTime(int32_t key, int32_t* time);
    virtual int ImageDeleteMultiple(int32_t* keys, int count);
    virtual int ImageDelete(int32_t key);
    virtual int ImageIsProtected(int32_t key, uint8_t* out);
    virtual int ImageChanged(int32_t key, QzString* newPath);
    virtual int ImageProperty(int32_t key, int property, QzString* out, QzString* format);
    virtual int ImageProtect(int32_t key, int protect);
    virtual int ImageSequenceInfo(int32_t key, int* number);
    virtual int ImagePanoramaInfo(int32_t key, int* position, int* direction);
    virtual int ImageModeInfo(int32_t key, uint8_t* flash, uint8_t* macro, uint16_t* quality);
    virtual int ImageKeyToImageIndex(int32_t key);
    // Rebuilds the catalog under the same id, with its location and its
    // sub-folder choice. A catalog without a location (made from a list of
    // files) cannot be rebuilt and is left as it is (0).
    virtual int RefreshCatalog(int catalogId);
    virtual void ConnectionToDataLost();
    virtual int IsConnectionToDataLost();
    virtual int CatalogIdentificationString(int catalogId, QzString* out);
    virtual int ImageFileSize(int32_t key, int* out);
    virtual int GenerateThumbnails(int catalogId, int background);
    virtual void FireModified(int32_t key);
    virtual void FireDeleted(int32_t key);
    virtual void FireAdded(QzString* path, int catalogId);
    virtual void SetModifiedCallback(CCatalogModifiedCallback callback);
    virtual void SetDeletedCallback(CCatalogDeletedCallback callback);
    virtual void SetAddedCallback(CCatalogAddedCallback callback);
    void SetLoadProgressCallback(CCatalogLoadProgressCallback callback) {
        m_loadProgress = callback;
    }
    // Makes the catalog, adds it to the list (AddCatalog) and fills it;
    // clears the connection-lost flag.
    virtual int BuildCatalog(QzString location, int catalogId, int subFolders) = 0;
    virtual CCatalogImageCache* FindCatalog(int catalogId);

    // Pause and resume one catalog's thumbnail work; while the connection to
    // the data is lost they do nothing and answer the flag.
    int CatalogSleep(int catalogId);
    int CatalogWakeUp(int catalogId);

    // The first serial of a new catalog with that id: during its rebuild,
    // where the old catalog's serials stopped; else 0.
    uint32_t FirstSerialFor(int catalogId) const;

protected:
    // Takes catalog (owned from now on) into the list.
    void AddCatalog(CCatalogImageCache* catalog);
    // Every catalog of the server, in the order they were made.
    std::vector<CCatalogImageCache*> Catalogs() const;
    // The server's connection-lost flag: one per server module.
    static int& ConnectionLost();
    // Tells the load-progress callback of one more file looked at while a
    // catalog is filled; false when the filling is to stop there.
    bool LoadGoesOn(int filesRead) const {
        return !m_loadProgress || m_loadProgress(filesRead) != 0;
    }

    int m_catalogCount = 0;
    int m_identificationId = -1;  // string id of the server-type text

private:
    std::vector<std::unique_ptr<CCatalogImageCache>> m_catalogs;
    int m_rebuildId = -1;          // the catalog RefreshCatalog is rebuilding
    uint32_t m_rebuildSerial = 0;  // where its old serials stopped
    CCatalogModifiedCallback m_modified = nullptr;
    CCatalogDeletedCallback m_deleted = nullptr;
    CCatalogAddedCallback m_added = nullptr;
    CCatalogLoadProgressCallback m_loadProgress = nullptr;
};
