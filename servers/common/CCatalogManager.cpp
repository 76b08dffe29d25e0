/*
 * Finds the catalog a call is meant for and passes the call on, by catalog id or by the id held in
 * the high half of an image key. The manager owns its catalogs, so the raw pointers it hands out
 * last only until DoneWithCatalog or the manager's end. RefreshCatalog replaces a catalog under
 * its old id and leaves the next serial where FirstSerialFor can read it during the build. The
 * connection-lost flag is shared state: while it is set, CatalogSleep and CatalogWakeUp touch no
 * catalog. Calls with no shared implementation answer a fixed result that a derived server can
 * override.
 */
#include "servers/common/CCatalogManager.h"

#include <strings.h>

#include <algorithm>

#include "core/base/QzPathName.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/files/QzXFile.h"
#include "servers/common/CCatalogImageCache.h"

// The flag is a static and not a member, so it outlives a manager and must be cleared for a new
// one.
CCatalogManager::CCatalogManager() { ConnectionLost() = 0; }

// Defined here because deleting the owned catalogs needs the full CCatalogImageCache type, which
// the header only declares.
CCatalogManager::~CCatalogManager() = default;

int& CCatalogManager::ConnectionLost() {
    // Compiled into each server module from this static library, so each
    // server has a flag of its own.
    static int lost = 0;
    return lost;
}

void CCatalogManager::ServerIdentificationString(QzString* out) {
    if (out) out->LoadResourceString(static_cast<unsigned>(m_identificationId));
}

int CCatalogManager::DrawServerIcon(void* window, int unused) {
    (void)window;
    (void)unused;
    return 0;  // neither server carries an icon of its own
}

int CCatalogManager::CreateCatalogOnLocation(QzString*, int, int) { return kCatalogFailed; }

int CCatalogManager::CreateCatalogFromList(QzList*, int) { return kCatalogFailed; }

// Leaves m_catalogCount alone; the count is kept apart from the list.
void CCatalogManager::AddCatalog(CCatalogImageCache* catalog) { m_catalogs.emplace_back(catalog); }

std::vector<CCatalogImageCache*> CCatalogManager::Catalogs() const {
    std::vector<CCatalogImageCache*> all;
    for (const auto& catalog : m_catalogs) all.push_back(catalog.get());
    return all;
}

// If the old catalog had given serials 0 to 41, this answers 42 for its id during the rebuild and
// 0 for every other id.
uint32_t CCatalogManager::FirstSerialFor(int catalogId) const {
    return catalogId == m_rebuildId ? m_rebuildSerial : 0;
}

CCatalogImageCache* CCatalogManager::FindCatalog(int catalogId) {
    for (auto& catalog : m_catalogs)
        if (catalog->CatalogId() == catalogId) return catalog.get();
    return nullptr;
}

// Every pointer to the catalog, its documents or its thumbnails is dead afterwards. The call can
// block, as the cache's destructor waits for the thumbnail thread to stop. An unknown id leaves
// the count unchanged.
void CCatalogManager::DoneWithCatalog(int catalogId) {
    auto it = std::find_if(m_catalogs.begin(), m_catalogs.end(),
                           [catalogId](const auto& c) { return c->CatalogId() == catalogId; });
    if (it == m_catalogs.end()) return;
    // Out of the list first, so nothing finds it while it is taken apart.
    std::unique_ptr<CCatalogImageCache> catalog = std::move(*it);
    m_catalogs.erase(it);
    catalog.reset();
    --m_catalogCount;
}

int CCatalogManager::CatalogCount() { return m_catalogCount; }

int CCatalogManager::NumberOfImages(int catalogId) {
    CCatalogImageCache* catalog = FindCatalog(catalogId);
    return catalog ? catalog->KeyCount() : 0;
}

const int32_t* CCatalogManager::ImageKeys(int catalogId) {
    CCatalogImageCache* catalog = FindCatalog(catalogId);
    return catalog ? catalog->ImageKeys() : nullptr;
}

QzXDocumentFile* CCatalogManager::ImageDocFile(int32_t key) {
    // Key 0x00030005 gives catalog 3; the cache gets the whole key, serial included.
    CCatalogImageCache* catalog = FindCatalog(key >> 16);
    return catalog ? catalog->GetDocFile(key) : nullptr;
}

// A missing catalog, document, file or path all end in the same failure with an empty name. With a
// null out, only the result tells.
int CCatalogManager::ImageFileName(int32_t key, QzString* out) {
    QzXDocumentFile* document = ImageDocFile(key);
    const QzPathName* path =
        document && document->GetFile() ? document->GetFile()->GetPathName() : nullptr;
    if (!path) {
        if (out) *out = QzString("");
        return kCatalogFailed;
    }
    if (out) *out = path->GetFileName();
    return kCatalogOk;
}

QzXImage* CCatalogManager::ThumbnailImage(int32_t key, int makeNow) {
    CCatalogImageCache* catalog = FindCatalog(key >> 16);
    return catalog ? catalog->GetThumbnail(key, makeNow) : nullptr;
}

int CCatalogManager::ImageCreationTime(int32_t, int32_t*) { return kCatalogOk; }

int CCatalogManager::ImageDeleteMultiple(int32_t*, int) { return kCatalogFailed; }

int CCatalogManager::ImageDelete(int32_t) { return kCatalogFailed; }

int CCatalogManager::ImageIsProtected(int32_t, uint8_t* out) {
    if (out) *out = 0;
    return kCatalogFailed;
}

int CCatalogManager::ImageChanged(int32_t, QzString*) { return kCatalogFailed; }

int CCatalogManager::ImageProperty(int32_t, int, QzString*, QzString*) { return kCatalogFailed; }

int CCatalogManager::ImageProtect(int32_t, int) { return kCatalogFailed; }

int CCatalogManager::ImageSequenceInfo(int32_t, int*) { return kCatalogFailed; }

int CCatalogManager::ImagePanoramaInfo(int32_t, int*, int*) { return kCatalogFailed; }

int CCatalogManager::ImageModeInfo(int32_t, uint8_t*, uint8_t*, uint16_t*) {
    return kCatalogFailed;
}

int CCatalogManager::ImageKeyToImageIndex(int32_t) { return 0; }

int CCatalogManager::RefreshCatalog(int catalogId) {
    ConnectionLost() = 0;
    QzString location("");
    int subFolders = 0;
    if (CCatalogImageCache* catalog = FindCatalog(catalogId)) {
        // Copied, because DoneWithCatalog destroys the catalog that holds the original.
        location = catalog->Location();
        subFolders = catalog->SubFolders() ? 1 : 0;
        // Must come before DoneWithCatalog, so that a catalog without a location survives the
        // call.
        if (::strcasecmp(location.GetText(), "") == 0) return kCatalogOk;
        m_rebuildSerial = catalog->NextSerial();
        m_rebuildId = catalogId;
        DoneWithCatalog(catalogId);
        // The rebuilt catalog takes the old one's place in the count.
        ++m_catalogCount;
    }
    int result = BuildCatalog(location, catalogId, subFolders);
    // Cleared only after the build, which may ask FirstSerialFor; a later catalog with this id
    // then starts at 0 again.
    m_rebuildId = -1;
    m_rebuildSerial = 0;
    return result;
}

void CCatalogManager::ConnectionToDataLost() {
    // Set before the pauses, so CatalogWakeUp already refuses to restart a catalog.
    ConnectionLost() = 1;
    for (auto& catalog : m_catalogs) catalog->Sleep();
}

int CCatalogManager::IsConnectionToDataLost() { return ConnectionLost(); }

int CCatalogManager::CatalogIdentificationString(int, QzString*) { return kCatalogFailed; }

int CCatalogManager::ImageFileSize(int32_t, int*) { return kCatalogFailed; }

int CCatalogManager::GenerateThumbnails(int, int) { return kCatalogFailed; }

// Without a callback the change is dropped silently; setting null turns reporting off.
void CCatalogManager::FireModified(int32_t key) {
    if (m_modified) m_modified(key);
}

void CCatalogManager::FireDeleted(int32_t key) {
    if (m_deleted) m_deleted(key);
}

void CCatalogManager::FireAdded(QzString* path, int catalogId) {
    if (m_added) m_added(path, catalogId);
}

void CCatalogManager::SetModifiedCallback(CCatalogModifiedCallback callback) {
    m_modified = callback;
}

void CCatalogManager::SetDeletedCallback(CCatalogDeletedCallback callback) { m_deleted = callback; }

void CCatalogManager::SetAddedCallback(CCatalogAddedCallback callback) { m_added = callback; }

// A 0 can mean an unknown id as well as a catalog with nothing to pause.
int CCatalogManager::CatalogSleep(int catalogId) {
    if (ConnectionLost()) return ConnectionLost();
    CCatalogImageCache* catalog = FindCatalog(catalogId);
    return catalog ? catalog->Sleep() : 0;
}

int CCatalogManager::CatalogWakeUp(int catalogId) {
    if (ConnectionLost()) return ConnectionLost();
    CCatalogImageCache* catalog = FindCatalog(catalogId);
    return catalog ? catalog->WakeUp() : 0;
}
