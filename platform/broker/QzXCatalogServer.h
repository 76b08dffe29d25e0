// The catalog broker: loads the catalog server modules into the program and
// forwards each catalog call to the server that owns the catalog.
//
// Servers are loaded from the install folder only (dlopen of a plain file
// name there, never a search path). Each server names its kind by its
// server-type text; create calls pick the server by that text. The broker
// chooses every catalog id itself, never gives one twice while it lives, and
// routes later calls by the id, or by a key's high 16 bits. Calls with an id
// or key that no server owns answer the interface's defaults (null, 0, 11).
//
// The program uses one broker through the QzCS_* functions below; tests make
// brokers of their own over stub servers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/QzString.h"
#include "servers/QzCatalogServerInterface.h"

class QzXCatalogServer
{
public:
    // The program's server modules.
    static std::vector<std::string> DefaultModules();

    // Loads the named modules (plain file names) from folder, the install
    // folder when empty. Modules that are missing or do not load are left
    // out; LoadErrors() says why.
    explicit QzXCatalogServer(const std::vector<std::string>& modules = DefaultModules(),
                              const std::string& folder = std::string());
    // Unloads the servers (each frees its catalogs as it goes).
    ~QzXCatalogServer();
    QzXCatalogServer(const QzXCatalogServer&) = delete;
    QzXCatalogServer& operator=(const QzXCatalogServer&) = delete;

    // The program's broker, loading the default modules on first use.
    static QzXCatalogServer& Instance();

    int ServerCount() const { return static_cast<int>(m_servers.size()); }
    // The server-type text of server i.
    QzString ServerType(int i) const;
    const std::vector<std::string>& LoadErrors() const { return m_loadErrors; }

    // ---- catalogs: each create answers the new catalog id, or -1 ----
    int CreateSpecificCatalogOnLocation(QzString* location, const QzString* serverType,
                                        int subFolders);
    int CreateSpecificCatalogFromList(QzList* paths, const QzString* serverType);
    int CreateSpecificCatalog(int flags, const QzString* serverType);
    // The first server that makes a catalog with these flags.
    int CreateCatalog(int flags, int unused);
    void DoneWithCatalog(int catalogId);
    int RefreshCatalog(int catalogId);
    int NumberOfImages(int catalogId);
    const int32_t* ImageKeys(int catalogId);
    int CatalogIdentificationString(int catalogId, QzString* out);
    int GenerateThumbnails(int catalogId, int background);
    int CatalogSleep(int catalogId);
    int CatalogWakeUp(int catalogId);

    // ---- pictures, by key ----
    QzXDocumentFile* ImageDocFile(int32_t key);
    int ImageFileName(int32_t key, QzString* out);
    QzXImage* ThumbnailImage(int32_t key, int makeNow);
    int ImageCreationTime(int32_t key, int32_t* time);
    // Each server deletes its own keys, in the given order, at most
    // kDeletePiece in one call; 0 when every call answered 0, else the
    // first other answer.
    int ImageDeleteMultiple(int32_t* keys, int count);
    // The most keys a server takes in one call: its count is 16-bit.
    static constexpr size_t kDeletePiece = 32767;
    int ImageDelete(int32_t key);
    int ImageIsProtected(int32_t key, uint8_t* out);
    int ImageChanged(int32_t key, QzString* newPath);
    int ImageProperty(int32_t key, int property, QzString* out, QzString* format);
    int ImageProtect(int32_t key, int protect);
    int ImageSequenceInfo(int32_t key, int* number);
    int ImagePanoramaInfo(int32_t key, int* position, int* direction);
    int ImageModeInfo(int32_t key, uint8_t* flash, uint8_t* macro, uint16_t* quality);
    int ImageKeyToImageIndex(int32_t key);
    int ImageFileSize(int32_t key, int* out);

    // ---- servers, by type ----
    // Non-zero while the server's connection to its data holds: the reverse
    // of the server's own flag. 0 for an unknown type.
    int IsConnectionToDataLost(const QzString* serverType);
    void ConnectionToDataLost(const QzString* serverType);
    void SetPhotoDevice(QzXVelmoraCamera* camera, const QzString* serverType);

    // The callbacks reach every server.
    void SetModifiedCallback(QzCSModifiedCallback callback);
    void SetDeletedCallback(QzCSDeletedCallback callback);
    void SetAddedCallback(QzCSAddedCallback callback);
    // Every server that reports how far a catalog's filling has come.
    void SetLoadProgressCallback(QzCSLoadProgressCallback callback);

    // Catalog ids fit the 15 bits below the key's sign.
    static constexpr int kMaxCatalogId = 0x7FFF;

private:
    struct Server;

    Server* ServerOfType(const QzString* serverType);
    Server* ServerOfCatalog(int catalogId);
    Server* ServerOfKey(int32_t key) { return ServerOfCatalog(QzCSCatalogOfKey(key)); }
    // The next unused id, 0 when they are used up.
    int TakeCatalogId();
    // Files a new catalog under its server when the server answered 0.
    int Created(Server* server, int catalogId, int result);

    std::vector<std::unique_ptr<Server>> m_servers;
    std::map<int, Server*> m_catalogs;
    std::vector<std::string> m_loadErrors;
    int m_lastCatalogId = 0;
};

// ---- the program's calls, on QzXCatalogServer::Instance() ----
int QzCS_CreateSpecificCatalogOnLocation(QzString* location, QzString* serverType, int subFolders);
int QzCS_CreateSpecificCatalogFromList(QzList* paths, QzString* serverType);
int QzCS_CreateSpecificCatalog(int flags, QzString* serverType);
int QzCS_CreateCatalog(int flags, int unused);
void QzCS_DoneWithCatalog(int catalogId);
int QzCS_RefreshCatalog(int catalogId);
int QzCS_NumberOfImages(int catalogId);
const int32_t* QzCS_ImageKeys(int catalogId);
int QzCS_CatalogIdentificationString(int catalogId, QzString* out);
int QzCS_GenerateThumbnails(int catalogId, int background);
int QzCS_CatalogSleep(int catalogId);
int QzCS_CatalogWakeUp(int catalogId);
QzXDocumentFile* QzCS_ImageDocFile(int32_t key);
int QzCS_ImageFileName(int32_t key, QzString* out);
QzXImage* QzCS_ThumbnailImage(int32_t key, int makeNow);
int QzCS_ImageCreationTime(int32_t key, int32_t* time);
int QzCS_ImageDeleteMultiple(int32_t* keys, int count);
int QzCS_ImageDelete(int32_t key);
int QzCS_ImageIsProtected(int32_t key, uint8_t* out);
int QzCS_ImageChanged(int32_t key, QzString* newPath);
int QzCS_ImageProperty(int32_t key, int property, QzString* out, QzString* format);
int QzCS_ImageProtect(int32_t key, int protect);
int QzCS_ImageSequenceInfo(int32_t key, int* number);
int QzCS_ImagePanoramaInfo(int32_t key, int* position, int* direction);
int QzCS_ImageModeInfo(int32_t key, uint8_t* flash, uint8_t* macro, uint16_t* quality);
int QzCS_ImageKeyToImageIndex(int32_t key);
int QzCS_ImageFileSize(int32_t key, int* out);
int QzCS_IsConnectionToDataLost(QzString* serverType);
void QzCS_ConnectionToDataLost(QzString* serverType);
void QzCS_SetPhotoDevice(QzXVelmoraCamera* camera, QzString* serverType);
void QzCS_SetModifiedCallback(QzCSModifiedCallback callback);
void QzCS_SetDeletedCallback(QzCSDeletedCallback callback);
void QzCS_SetAddedCallback(QzCSAddedCallback callback);
void QzCS_SetLoadProgressCallback(QzCSLoadProgressCallback callback);
