/*
 * Loads the catalog server modules with dlopen, gathers the functions each one exports, and passes
 * the program's calls on to the right module. A server-type text picks the server when a catalog
 * is made; the broker gives the server a fresh id and, on success, files id and server in
 * m_catalogs. Later calls find the server there, by catalog id or by the catalog part of a picture
 * key, and go through a function pointer that is tested for null first. The broker takes no lock
 * around m_catalogs and m_lastCatalogId, so calls that open or end catalogs must not overlap with
 * others.
 */
#include "platform/broker/QzXCatalogServer.h"

#include <dlfcn.h>

#include <algorithm>

#include "resources/QzResourceModule.h"

// One loaded server: its module and the exports it has (null when missing).
struct QzXCatalogServer::Server {
    // Owned by the broker. The function pointers below point into this module, so they are dead
    // once the destructor has passed the handle to dlclose.
    void* handle = nullptr;
    // Stays empty when the module has no ServerIdentificationString export; ServerOfType then
    // never picks this server.
    QzString type;
// Turns the QZCS_EXPORTS list into one null pointer per export. The constructor expands the same
// list to fill them, so an export added to the list gets its member and its lookup together.
#define QZCS_MEMBER(name, result, ...) QzCS_##name##_Fn name = nullptr;
    QZCS_EXPORTS(QZCS_MEMBER)
#undef QZCS_MEMBER
};

namespace {

// Keeps a module name from leading out of the chosen folder: "../x.so" is refused for its slash
// and ".." by name, while "x.so" passes.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::vector<std::string> QzXCatalogServer::DefaultModules() {
    // The order matters: CreateCatalog asks the servers in this order, and the destructor unloads
    // them in reverse.
    return {"VelmoraDiskServer.so", "VelmoraCameraServer.so"};
}

QzXCatalogServer::QzXCatalogServer(const std::vector<std::string>& modules,
                                   const std::string& folder) {
    const std::string base = folder.empty() ? QzResourceModule::InstallFolder() : folder;
    for (const std::string& name : modules) {
        // A refused or failing module only adds a line to m_loadErrors; the loop goes on, so one
        // bad module does not cost the program the others.
        if (!IsPlainFileName(name)) {
            m_loadErrors.push_back(name + ": not a plain file name");
            continue;
        }
        // The joined path always contains a slash, which makes dlopen open exactly that file and
        // not search the library path.
        const std::string path = base + "/" + name;
        // RTLD_NOW makes a module with unresolved symbols fail here and not in the middle of a
        // later call. RTLD_LOCAL keeps its symbols out of the lookup for other modules, which
        // matters because the servers export functions of the same names.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // dlerror clears its message when read and may return null, so it is read once and
            // kept.
            const char* why = ::dlerror();
            m_loadErrors.push_back(why ? why : path + ": does not load");
            continue;
        }
        // Held by unique_ptr so that the record keeps its address while m_servers grows;
        // m_catalogs stores plain pointers to these records.
        auto server = std::make_unique<Server>();
        server->handle = handle;
// Looks each export up as the prefix followed by the member's name. A missing one leaves the
// pointer null, and the forwarding methods then give their default answer.
#define QZCS_FIND(name, result, ...) \
    server->name = reinterpret_cast<QzCS_##name##_Fn>(::dlsym(handle, QZCS_EXPORT_PREFIX #name));
        QZCS_EXPORTS(QZCS_FIND)
#undef QZCS_FIND
        if (server->ServerIdentificationString) server->ServerIdentificationString(&server->type);
        // A module that loads is kept even if it lacks some exports. It still counts in
        // ServerCount(), and calls it cannot serve pass it by.
        m_servers.push_back(std::move(server));
    }
}

// The first loop ends because DoneWithCatalog erases the id it is given, even when the server has
// no DoneWithCatalog export. The servers must still be loaded at that point, since that call runs
// their code.
QzXCatalogServer::~QzXCatalogServer() {
    // Catalogs still open end first, while no loader lock is held. Unloading a
    // server runs its destructors under the loader's lock; a thumbnail thread
    // that needed the loader at that moment (a symbol looked up, a library
    // loaded) could never finish, and the unload would wait for it for ever.
    while (!m_catalogs.empty()) DoneWithCatalog(m_catalogs.begin()->first);
    // Last loaded, first unloaded.
    while (!m_servers.empty()) {
        ::dlclose(m_servers.back()->handle);
        m_servers.pop_back();
    }
}

QzXCatalogServer& QzXCatalogServer::Instance() {
    // Built on the first call, which is when the default modules are loaded, and destroyed at
    // normal program exit. The language makes this first construction happen once even if threads
    // race for it.
    static QzXCatalogServer broker;
    return broker;
}

QzString QzXCatalogServer::ServerType(int i) const {
    // An index out of range gives the same empty text as a loaded server that did not name its
    // type.
    if (i < 0 || i >= ServerCount()) return QzString("");
    return m_servers[static_cast<size_t>(i)]->type;
}

// Two servers with the same type text are not told apart: the one loaded first wins. The result is
// null for a null text or an unknown type.
QzXCatalogServer::Server* QzXCatalogServer::ServerOfType(const QzString* serverType) {
    if (!serverType) return nullptr;
    for (auto& server : m_servers)
        if (!server->type.IsEmpty() && server->type.Compare(*serverType) == 0) return server.get();
    return nullptr;
}

// Null for an id that was never given out, whose creation failed, or that DoneWithCatalog has
// ended. The calls by id and by key rely on this as their only validity test.
QzXCatalogServer::Server* QzXCatalogServer::ServerOfCatalog(int catalogId) {
    auto it = m_catalogs.find(catalogId);
    return it == m_catalogs.end() ? nullptr : it->second;
}

// Ids run from 1 to 32767 and only go up, so an old id or key can never reach a newer catalog. 0
// is never a real id and therefore serves as the sign that none are left.
int QzXCatalogServer::TakeCatalogId() {
    if (m_lastCatalogId >= kMaxCatalogId) return 0;
    return ++m_lastCatalogId;
}

// A failed creation is not filed, but its id stays used: if the server refuses id 4, the next
// attempt gets 5.
int QzXCatalogServer::Created(Server* server, int catalogId, int result) {
    if (result != kQzCSOk) return kQzCSNoCatalog;
    m_catalogs[catalogId] = server;
    return catalogId;
}

int QzXCatalogServer::CreateSpecificCatalogOnLocation(QzString* location,
                                                      const QzString* serverType, int subFolders) {
    Server* server = ServerOfType(serverType);
    // All checks come before TakeCatalogId, so a call that cannot succeed does not use up an id.
    if (!server || !server->CreateCatalogOnLocation || !location) return kQzCSNoCatalog;
    int id = TakeCatalogId();
    if (id == 0) return kQzCSNoCatalog;
    // The server runs before the id is filed. Until it returns, ServerOfCatalog does not know the
    // id, so a call back into the broker with it gets the default answer.
    return Created(server, id, server->CreateCatalogOnLocation(location, id, subFolders));
}

int QzXCatalogServer::CreateSpecificCatalogFromList(QzList* paths, const QzString* serverType) {
    Server* server = ServerOfType(serverType);
    // The same steps as for a location: find the server, check, take an id, call, file.
    if (!server || !server->CreateCatalogFromList || !paths) return kQzCSNoCatalog;
    int id = TakeCatalogId();
    if (id == 0) return kQzCSNoCatalog;
    return Created(server, id, server->CreateCatalogFromList(paths, id));
}

int QzXCatalogServer::CreateSpecificCatalog(int flags, const QzString* serverType) {
    Server* server = ServerOfType(serverType);
    if (!server || !server->CreateCatalog) return kQzCSNoCatalog;
    int id = TakeCatalogId();
    if (id == 0) return kQzCSNoCatalog;
    return Created(server, id, server->CreateCatalog(flags, id));
}

// Tries the servers in load order, each with a fresh id. If the first server refuses id 1 and the
// second accepts id 2, the answer is 2 and id 1 is never used again. Servers without the export
// are passed over before an id is taken.
int QzXCatalogServer::CreateCatalog(int flags, int unused) {
    (void)unused;
    for (auto& server : m_servers) {
        if (!server->CreateCatalog) continue;
        int id = TakeCatalogId();
        if (id == 0) return kQzCSNoCatalog;
        if (Created(server.get(), id, server->CreateCatalog(flags, id)) == id) return id;
    }
    return kQzCSNoCatalog;
}

// Ending an unknown or already ended catalog does nothing, so a second call with the same id is
// harmless.
void QzXCatalogServer::DoneWithCatalog(int catalogId) {
    Server* server = ServerOfCatalog(catalogId);
    if (!server) return;
    // The server is told first and the id erased afterwards, so calls the server makes back
    // through the broker during its clean-up still find the catalog.
    if (server->DoneWithCatalog) server->DoneWithCatalog(catalogId);
    m_catalogs.erase(catalogId);
}

// The pattern of most calls below: find the owner, test that it has the export, forward, or else
// answer a default.
int QzXCatalogServer::RefreshCatalog(int catalogId) {
    Server* server = ServerOfCatalog(catalogId);
    return server && server->RefreshCatalog ? server->RefreshCatalog(catalogId) : kQzCSFailed;
}

// An unknown catalog and an empty one both answer 0.
int QzXCatalogServer::NumberOfImages(int catalogId) {
    Server* server = ServerOfCatalog(catalogId);
    return server && server->NumberOfImages ? server->NumberOfImages(catalogId) : 0;
}

const int32_t* QzXCatalogServer::ImageKeys(int catalogId) {
    Server* server = ServerOfCatalog(catalogId);
    return server && server->ImageKeys ? server->ImageKeys(catalogId) : nullptr;
}

int QzXCatalogServer::CatalogIdentificationString(int catalogId, QzString* out) {
    Server* server = ServerOfCatalog(catalogId);
    if (server && server->CatalogIdentificationString)
        return server->CatalogIdentificationString(catalogId, out);
    // Clears the caller's text on failure, so that an earlier value is not taken for this
    // catalog's.
    if (out) *out = QzString("");
    return kQzCSFailed;
}

int QzXCatalogServer::GenerateThumbnails(int catalogId, int background) {
    Server* server = ServerOfCatalog(catalogId);
    return server && server->GenerateThumbnails ? server->GenerateThumbnails(catalogId, background)
                                                : kQzCSFailed;
}

// Answers 0 for an unknown catalog or a server without the export, where RefreshCatalog would
// answer kQzCSFailed. A caller cannot tell that case from success; CatalogWakeUp is the same.
int QzXCatalogServer::CatalogSleep(int catalogId) {
    Server* server = ServerOfCatalog(catalogId);
    return server && server->CatalogSleep ? server->CatalogSleep(catalogId) : 0;
}

int QzXCatalogServer::CatalogWakeUp(int catalogId) {
    Server* server = ServerOfCatalog(catalogId);
    return server && server->CatalogWakeUp ? server->CatalogWakeUp(catalogId) : 0;
}

// Keys carry their catalog id in the high 16 bits, so key 0x00030005 goes to the server that made
// catalog 3. The whole key is passed on. Once the catalog has ended, its keys find no server.
QzXDocumentFile* QzXCatalogServer::ImageDocFile(int32_t key) {
    Server* server = ServerOfKey(key);
    return server && server->ImageDocFile ? server->ImageDocFile(key) : nullptr;
}

int QzXCatalogServer::ImageFileName(int32_t key, QzString* out) {
    Server* server = ServerOfKey(key);
    if (server && server->ImageFileName) return server->ImageFileName(key, out);
    if (out) *out = QzString("");
    return kQzCSFailed;
}

QzXImage* QzXCatalogServer::ThumbnailImage(int32_t key, int makeNow) {
    Server* server = ServerOfKey(key);
    return server && server->ThumbnailImage ? server->ThumbnailImage(key, makeNow) : nullptr;
}

// When no server takes the call, *time keeps its old value, so the result must be checked first.
// The other calls with number outputs behave alike.
int QzXCatalogServer::ImageCreationTime(int32_t key, int32_t* time) {
    Server* server = ServerOfKey(key);
    return server && server->ImageCreationTime ? server->ImageCreationTime(key, time) : kQzCSFailed;
}

// Sorts the keys by server, then sends each server its share. One bad key or failed piece does not
// stop the rest: the remaining deletions are still tried, and the first failure is what the caller
// gets.
int QzXCatalogServer::ImageDeleteMultiple(int32_t* keys, int count) {
    if (!keys || count < 1) return kQzCSOk;
    // Each server gets its own keys in their order, and in the order of the
    // first key each server owns.
    std::vector<std::pair<Server*, std::vector<int32_t>>> batches;
    int result = kQzCSOk;
    for (int i = 0; i < count; ++i) {
        Server* server = ServerOfKey(keys[i]);
        // A key without a usable server marks the whole call as failed but is otherwise skipped.
        if (!server || !server->ImageDeleteMultiple) {
            if (result == kQzCSOk) result = kQzCSFailed;
            continue;
        }
        auto batch = std::find_if(batches.begin(), batches.end(),
                                  [server](const auto& b) { return b.first == server; });
        // With keys a1, b1, a2, where a and b belong to two servers, this yields the batches {a1,
        // a2} and {b1}. Two catalogs of the same server share one batch.
        if (batch == batches.end()) batch = batches.insert(batches.end(), {server, {}});
        batch->second.push_back(keys[i]);
    }
    // The servers read the count as a 16-bit number: a larger one would
    // wrap, and they would delete too few and answer success. Each gets its
    // keys in pieces that number can hold.
    for (auto& [server, own] : batches) {
        // 70000 keys go out as pieces of 32767, 32767 and 4466.
        for (size_t first = 0; first < own.size(); first += kDeletePiece) {
            const size_t piece = std::min(own.size() - first, kDeletePiece);
            int answer = server->ImageDeleteMultiple(own.data() + first, static_cast<int>(piece));
            // Only replaces a success, so a later good answer cannot hide an earlier failure.
            if (result == kQzCSOk) result = answer;
        }
    }
    return result;
}

int QzXCatalogServer::ImageDelete(int32_t key) {
    Server* server = ServerOfKey(key);
    return server && server->ImageDelete ? server->ImageDelete(key) : kQzCSFailed;
}

int QzXCatalogServer::ImageIsProtected(int32_t key, uint8_t* out) {
    Server* server = ServerOfKey(key);
    return server && server->ImageIsProtected ? server->ImageIsProtected(key, out) : kQzCSFailed;
}

int QzXCatalogServer::ImageChanged(int32_t key, QzString* newPath) {
    Server* server = ServerOfKey(key);
    return server && server->ImageChanged ? server->ImageChanged(key, newPath) : kQzCSFailed;
}

// On kQzCSFailed from the broker itself, out and format are left untouched, unlike the text in
// ImageFileName.
int QzXCatalogServer::ImageProperty(int32_t key, int property, QzString* out, QzString* format) {
    Server* server = ServerOfKey(key);
    return server && server->ImageProperty ? server->ImageProperty(key, property, out, format)
                                           : kQzCSFailed;
}

int QzXCatalogServer::ImageProtect(int32_t key, int protect) {
    Server* server = ServerOfKey(key);
    return server && server->ImageProtect ? server->ImageProtect(key, protect) : kQzCSFailed;
}

int QzXCatalogServer::ImageSequenceInfo(int32_t key, int* number) {
    Server* server = ServerOfKey(key);
    return server && server->ImageSequenceInfo ? server->ImageSequenceInfo(key, number)
                                               : kQzCSFailed;
}

int QzXCatalogServer::ImagePanoramaInfo(int32_t key, int* position, int* direction) {
    Server* server = ServerOfKey(key);
    return server && server->ImagePanoramaInfo ? server->ImagePanoramaInfo(key, position, direction)
                                               : kQzCSFailed;
}

int QzXCatalogServer::ImageModeInfo(int32_t key, uint8_t* flash, uint8_t* macro,
                                    uint16_t* quality) {
    Server* server = ServerOfKey(key);
    return server && server->ImageModeInfo ? server->ImageModeInfo(key, flash, macro, quality)
                                           : kQzCSFailed;
}

// Without an owner the key itself comes back, so this call has no separate failure value.
int QzXCatalogServer::ImageKeyToImageIndex(int32_t key) {
    Server* server = ServerOfKey(key);
    return server && server->ImageKeyToImageIndex ? server->ImageKeyToImageIndex(key) : key;
}

int QzXCatalogServer::ImageFileSize(int32_t key, int* out) {
    Server* server = ServerOfKey(key);
    return server && server->ImageFileSize ? server->ImageFileSize(key, out) : kQzCSFailed;
}

int QzXCatalogServer::IsConnectionToDataLost(const QzString* serverType) {
    Server* server = ServerOfType(serverType);
    if (!server || !server->IsConnectionToDataLost) return 0;
    // Turns the server's flag round: a server that reports its data lost (non-zero) gives 0, one
    // that reports 0 gives 1. An unknown type also gives 0 and so looks like a lost connection.
    return server->IsConnectionToDataLost() ? 0 : 1;
}

void QzXCatalogServer::ConnectionToDataLost(const QzString* serverType) {
    Server* server = ServerOfType(serverType);
    if (server && server->ConnectionToDataLost) server->ConnectionToDataLost();
}

// Reaches only the first server of the given type; with an unknown type the camera is not handed
// to anyone.
void QzXCatalogServer::SetPhotoDevice(QzXVelmoraCamera* camera, const QzString* serverType) {
    Server* server = ServerOfType(serverType);
    if (server && server->SetPhotoDevice) server->SetPhotoDevice(camera);
}

// Servers are loaded only in the constructor, so one call covers all that will ever exist in this
// broker. Those without the export are skipped silently.
void QzXCatalogServer::SetModifiedCallback(QzCSModifiedCallback callback) {
    for (auto& server : m_servers)
        if (server->SetModifiedCallback) server->SetModifiedCallback(callback);
}

void QzXCatalogServer::SetLoadProgressCallback(QzCSLoadProgressCallback callback) {
    for (auto& server : m_servers)
        if (server->SetLoadProgressCallback) server->SetLoadProgressCallback(callback);
}

void QzXCatalogServer::SetDeletedCallback(QzCSDeletedCallback callback) {
    for (auto& server : m_servers)
        if (server->SetDeletedCallback) server->SetDeletedCallback(callback);
}

void QzXCatalogServer::SetAddedCallback(QzCSAddedCallback callback) {
    for (auto& server : m_servers)
        if (server->SetAddedCallback) server->SetAddedCallback(callback);
}

// ---- the program's calls ----

int QzCS_CreateSpecificCatalogOnLocation(QzString* location, QzString* serverType, int subFolders) {
    // The functions from here on add no checks of their own. Whichever of them runs first builds
    // the shared broker and so loads the modules, which makes that call slower than the rest.
    return QzXCatalogServer::Instance().CreateSpecificCatalogOnLocation(location, serverType,
                                                                        subFolders);
}
int QzCS_CreateSpecificCatalogFromList(QzList* paths, QzString* serverType) {
    return QzXCatalogServer::Instance().CreateSpecificCatalogFromList(paths, serverType);
}
int QzCS_CreateSpecificCatalog(int flags, QzString* serverType) {
    return QzXCatalogServer::Instance().CreateSpecificCatalog(flags, serverType);
}
int QzCS_CreateCatalog(int flags, int unused) {
    return QzXCatalogServer::Instance().CreateCatalog(flags, unused);
}
void QzCS_DoneWithCatalog(int catalogId) {
    QzXCatalogServer::Instance().DoneWithCatalog(catalogId);
}
int QzCS_RefreshCatalog(int catalogId) {
    return QzXCatalogServer::Instance().RefreshCatalog(catalogId);
}
int QzCS_NumberOfImages(int catalogId) {
    return QzXCatalogServer::Instance().NumberOfImages(catalogId);
}
const int32_t* QzCS_ImageKeys(int catalogId) {
    return QzXCatalogServer::Instance().ImageKeys(catalogId);
}
int QzCS_CatalogIdentificationString(int catalogId, QzString* out) {
    return QzXCatalogServer::Instance().CatalogIdentificationString(catalogId, out);
}
int QzCS_GenerateThumbnails(int catalogId, int background) {
    return QzXCatalogServer::Instance().GenerateThumbnails(catalogId, background);
}
int QzCS_CatalogSleep(int catalogId) {
    return QzXCatalogServer::Instance().CatalogSleep(catalogId);
}
int QzCS_CatalogWakeUp(int catalogId) {
    return QzXCatalogServer::Instance().CatalogWakeUp(catalogId);
}
QzXDocumentFile* QzCS_ImageDocFile(int32_t key) {
    return QzXCatalogServer::Instance().ImageDocFile(key);
}
int QzCS_ImageFileName(int32_t key, QzString* out) {
    return QzXCatalogServer::Instance().ImageFileName(key, out);
}
QzXImage* QzCS_ThumbnailImage(int32_t key, int makeNow) {
    return QzXCatalogServer::Instance().ThumbnailImage(key, makeNow);
}
int QzCS_ImageCreationTime(int32_t key, int32_t* time) {
    return QzXCatalogServer::Instance().ImageCreationTime(key, time);
}
int QzCS_ImageDeleteMultiple(int32_t* keys, int count) {
    return QzXCatalogServer::Instance().ImageDeleteMultiple(keys, count);
}
int QzCS_ImageDelete(int32_t key) { return QzXCatalogServer::Instance().ImageDelete(key); }
int QzCS_ImageIsProtected(int32_t key, uint8_t* out) {
    return QzXCatalogServer::Instance().ImageIsProtected(key, out);
}
int QzCS_ImageChanged(int32_t key, QzString* newPath) {
    return QzXCatalogServer::Instance().ImageChanged(key, newPath);
}
int QzCS_ImageProperty(int32_t key, int property, QzString* out, QzString* format) {
    return QzXCatalogServer::Instance().ImageProperty(key, property, out, format);
}
int QzCS_ImageProtect(int32_t key, int protect) {
    return QzXCatalogServer::Instance().ImageProtect(key, protect);
}
int QzCS_ImageSequenceInfo(int32_t key, int* number) {
    return QzXCatalogServer::Instance().ImageSequenceInfo(key, number);
}
int QzCS_ImagePanoramaInfo(int32_t key, int* position, int* direction) {
    return QzXCatalogServer::Instance().ImagePanoramaInfo(key, position, direction);
}
int QzCS_ImageModeInfo(int32_t key, uint8_t* flash, uint8_t* macro, uint16_t* quality) {
    return QzXCatalogServer::Instance().ImageModeInfo(key, flash, macro, quality);
}
int QzCS_ImageKeyToImageIndex(int32_t key) {
    return QzXCatalogServer::Instance().ImageKeyToImageIndex(key);
}
int QzCS_ImageFileSize(int32_t key, int* out) {
    return QzXCatalogServer::Instance().ImageFileSize(key, out);
}
int QzCS_IsConnectionToDataLost(QzString* serverType) {
    return QzXCatalogServer::Instance().IsConnectionToDataLost(serverType);
}
void QzCS_ConnectionToDataLost(QzString* serverType) {
    QzXCatalogServer::Instance().ConnectionToDataLost(serverType);
}
void QzCS_SetPhotoDevice(QzXVelmoraCamera* camera, QzString* serverType) {
    QzXCatalogServer::Instance().SetPhotoDevice(camera, serverType);
}
void QzCS_SetModifiedCallback(QzCSModifiedCallback callback) {
    QzXCatalogServer::Instance().SetModifiedCallback(callback);
}
void QzCS_SetDeletedCallback(QzCSDeletedCallback callback) {
    QzXCatalogServer::Instance().SetDeletedCallback(callback);
}
void QzCS_SetLoadProgressCallback(QzCSLoadProgressCallback callback) {
    QzXCatalogServer::Instance().SetLoadProgressCallback(callback);
}
void QzCS_SetAddedCallback(QzCSAddedCallback callback) {
    QzXCatalogServer::Instance().SetAddedCallback(callback);
}
