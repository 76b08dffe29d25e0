/*
 * Hands C calls that arrive by symbol name on to the module's single catalog manager and gives
 * back its answer unchanged. Each function fetches the manager anew and must cope with null,
 * because the symbols can be called even when no manager exists. The fallback suits the result:
 * mostly kQzCSFailed, but zero, null or an empty string where the answer is a count, a pointer or
 * a text. Some functions also refuse null arguments here, so that a manager may write through the
 * pointers without checking; the others pass their arguments on as they come.
 */
#include "servers/QzCatalogServerExports.h"

#include "core/base/QzString.h"
#include "servers/common/CCatalogManager.h"

namespace {

CCatalogManager* Manager() { return QzCatalogServerManager(); }

}  // namespace

QZCS_EXPORT void QzCS_ServerIdentificationString(QzString* out) {
    if (CCatalogManager* m = Manager())
        m->ServerIdentificationString(out);
    else if (out)
        *out = QzString("");
}

QZCS_EXPORT int QzCS_DrawServerIcon(void* window, int unused) {
    CCatalogManager* m = Manager();
    return m ? m->DrawServerIcon(window, unused) : 0;
}

QZCS_EXPORT int QzCS_CreateCatalog(int flags, int catalogId) {
    CCatalogManager* m = Manager();
    return m ? m->CreateCatalog(flags, catalogId) : kQzCSFailed;
}

// A null location fails here just as a missing manager does. The condition groups as (m &&
// location), so the manager is called only when both are there.
QZCS_EXPORT int QzCS_CreateCatalogOnLocation(QzString* location, int catalogId, int subFolders) {
    CCatalogManager* m = Manager();
    return m && location ? m->CreateCatalogOnLocation(location, catalogId, subFolders)
                         : kQzCSFailed;
}

QZCS_EXPORT void QzCS_DoneWithCatalog(int catalogId) {
    if (CCatalogManager* m = Manager()) m->DoneWithCatalog(catalogId);
}

// With no manager the count is 0 and QzCS_ImageKeys answers null, so a loop bounded by this count
// never touches the null array.
QZCS_EXPORT int QzCS_NumberOfImages(int catalogId) {
    CCatalogManager* m = Manager();
    return m ? m->NumberOfImages(catalogId) : 0;
}

QZCS_EXPORT const int32_t* QzCS_ImageKeys(int catalogId) {
    CCatalogManager* m = Manager();
    return m ? m->ImageKeys(catalogId) : nullptr;
}

QZCS_EXPORT QzXDocumentFile* QzCS_ImageDocFile(int32_t key) {
    CCatalogManager* m = Manager();
    return m ? m->ImageDocFile(key) : nullptr;
}

// Without a manager the text is emptied before failing, so the caller does not go on with an older
// name. With one, out is passed on unchecked, and what it holds after a failure is up to the
// manager.
QZCS_EXPORT int QzCS_ImageFileName(int32_t key, QzString* out) {
    if (CCatalogManager* m = Manager()) return m->ImageFileName(key, out);
    if (out) *out = QzString("");
    return kQzCSFailed;
}

QZCS_EXPORT QzXImage* QzCS_ThumbnailImage(int32_t key, int makeNow) {
    CCatalogManager* m = Manager();
    return m ? m->ThumbnailImage(key, makeNow) : nullptr;
}

QZCS_EXPORT int QzCS_ImageCreationTime(int32_t key, int32_t* time) {
    CCatalogManager* m = Manager();
    return m ? m->ImageCreationTime(key, time) : kQzCSFailed;
}

QZCS_EXPORT int QzCS_ImageDeleteMultiple(int32_t* keys, int count) {
    CCatalogManager* m = Manager();
    return m ? m->ImageDeleteMultiple(keys, count) : kQzCSFailed;
}

QZCS_EXPORT int QzCS_ImageDelete(int32_t key) {
    CCatalogManager* m = Manager();
    return m ? m->ImageDelete(key) : kQzCSFailed;
}

QZCS_EXPORT int QzCS_ImageIsProtected(int32_t key, uint8_t* out) {
    CCatalogManager* m = Manager();
    return m ? m->ImageIsProtected(key, out) : kQzCSFailed;
}

// Only out is required; format may be null and goes on as it is, which the manager has to allow
// for.
QZCS_EXPORT int QzCS_ImageProperty(int32_t key, int property, QzString* out, QzString* format) {
    CCatalogManager* m = Manager();
    return m && out ? m->ImageProperty(key, property, out, format) : kQzCSFailed;
}

QZCS_EXPORT int QzCS_ImageProtect(int32_t key, int protect) {
    CCatalogManager* m = Manager();
    return m ? m->ImageProtect(key, protect) : kQzCSFailed;
}

QZCS_EXPORT int QzCS_ImageSequenceInfo(int32_t key, int* number) {
    CCatalogManager* m = Manager();
    return m && number ? m->ImageSequenceInfo(key, number) : kQzCSFailed;
}

QZCS_EXPORT int QzCS_ImagePanoramaInfo(int32_t key, int* position, int* direction) {
    CCatalogManager* m = Manager();
    return m && position && direction ? m->ImagePanoramaInfo(key, position, direction)
                                      : kQzCSFailed;
}

// All three pointers must be there: the camera server's manager writes flash and macro before it
// knows whether the quality can be read.
QZCS_EXPORT int QzCS_ImageModeInfo(int32_t key, uint8_t* flash, uint8_t* macro, uint16_t* quality) {
    CCatalogManager* m = Manager();
    return m && flash && macro && quality ? m->ImageModeInfo(key, flash, macro, quality)
                                          : kQzCSFailed;
}

// Falls back to the key itself, not to an error code: without a manager, key 0x00030002 comes back
// as 196610.
QZCS_EXPORT int QzCS_ImageKeyToImageIndex(int32_t key) {
    CCatalogManager* m = Manager();
    return m ? m->ImageKeyToImageIndex(key) : key;
}

QZCS_EXPORT int QzCS_RefreshCatalog(int catalogId) {
    CCatalogManager* m = Manager();
    return m ? m->RefreshCatalog(catalogId) : kQzCSFailed;
}

QZCS_EXPORT void QzCS_ConnectionToDataLost() {
    if (CCatalogManager* m = Manager()) m->ConnectionToDataLost();
}

// No manager counts as a lost connection, so the answer is then 1 and not 0.
QZCS_EXPORT int QzCS_IsConnectionToDataLost() {
    CCatalogManager* m = Manager();
    return m ? m->IsConnectionToDataLost() : 1;
}

QZCS_EXPORT int QzCS_CatalogIdentificationString(int catalogId, QzString* out) {
    CCatalogManager* m = Manager();
    return m && out ? m->CatalogIdentificationString(catalogId, out) : kQzCSFailed;
}

QZCS_EXPORT int QzCS_ImageFileSize(int32_t key, int* out) {
    CCatalogManager* m = Manager();
    return m && out ? m->ImageFileSize(key, out) : kQzCSFailed;
}

QZCS_EXPORT int QzCS_GenerateThumbnails(int catalogId, int background) {
    CCatalogManager* m = Manager();
    return m ? m->GenerateThumbnails(catalogId, background) : kQzCSFailed;
}

QZCS_EXPORT int QzCS_CatalogSleep(int catalogId) {
    CCatalogManager* m = Manager();
    return m ? m->CatalogSleep(catalogId) : 0;
}

QZCS_EXPORT int QzCS_CatalogWakeUp(int catalogId) {
    CCatalogManager* m = Manager();
    return m ? m->CatalogWakeUp(catalogId) : 0;
}

// Without a manager the callback is dropped silently; nothing here keeps it for later.
QZCS_EXPORT void QzCS_SetModifiedCallback(QzCSModifiedCallback callback) {
    if (CCatalogManager* m = Manager()) m->SetModifiedCallback(callback);
}

QZCS_EXPORT void QzCS_SetDeletedCallback(QzCSDeletedCallback callback) {
    if (CCatalogManager* m = Manager()) m->SetDeletedCallback(callback);
}

QZCS_EXPORT void QzCS_SetLoadProgressCallback(QzCSLoadProgressCallback callback) {
    if (CCatalogManager* m = Manager()) m->SetLoadProgressCallback(callback);
}

QZCS_EXPORT void QzCS_SetAddedCallback(QzCSAddedCallback callback) {
    if (CCatalogManager* m = Manager()) m->SetAddedCallback(callback);
}
