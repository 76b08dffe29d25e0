// The catalog-server interface: the plain C functions that each catalog
// server module exports, as the broker (platform/broker) finds them by name
// with dlsym. Only the types live here, so the broker, which never links a
// server, and the servers, which define the functions, read one contract.
//
// An export named <name> is the symbol "QzCS_<name>". Every key array,
// document file and thumbnail an export answers belongs to the server and
// lives until its catalog is closed or rebuilt (or its picture deleted).
#pragma once

#include <cstdint>

class QzList;
class QzString;
class QzXDocumentFile;
class QzXImage;
class QzXVelmoraCamera;

// Results of the exports.
constexpr int kQzCSOk = 0;
constexpr int kQzCSFailed = 11;         // failure, unknown id or key, not supported
constexpr int kQzCSNoCamera = 12;       // no camera object, or it is not connected
constexpr int kQzCSNothingKnown = 255;  // camera server: nothing known, not supported
// Create calls of the broker answer this when no catalog was made.
constexpr int kQzCSNoCatalog = -1;

// Image keys: the catalog id in the high 16 bits, a serial in the low 16.
constexpr int QzCSCatalogOfKey(int32_t key) {
    return static_cast<int>(static_cast<uint32_t>(key) >> 16);
}

using QzCSModifiedCallback = void (*)(int32_t key);
using QzCSDeletedCallback = void (*)(int32_t key);
using QzCSAddedCallback = void (*)(QzString* path, int catalogId);
// Called as a catalog is filled, with the files looked at so far; answering 0
// stops the filling, and the catalog keeps what it has.
using QzCSLoadProgressCallback = int (*)(int filesRead);

// One line per export: name, result type, argument types.
#define QZCS_EXPORTS(X)                                           \
    X(ServerIdentificationString, void, QzString*)                \
    X(DrawServerIcon, int, void*, int)                            \
    X(CreateCatalog, int, int, int)                               \
    X(CreateCatalogOnLocation, int, QzString*, int, int)          \
    X(CreateCatalogFromList, int, QzList*, int)                   \
    X(DoneWithCatalog, void, int)                                 \
    X(NumberOfImages, int, int)                                   \
    X(ImageKeys, const int32_t*, int)                             \
    X(ImageDocFile, QzXDocumentFile*, int32_t)                    \
    X(ImageFileName, int, int32_t, QzString*)                     \
    X(ThumbnailImage, QzXImage*, int32_t, int)                    \
    X(ImageCreationTime, int, int32_t, int32_t*)                  \
    X(ImageDeleteMultiple, int, int32_t*, int)                    \
    X(ImageDelete, int, int32_t)                                  \
    X(ImageIsProtected, int, int32_t, uint8_t*)                   \
    X(ImageChanged, int, int32_t, QzString*)                      \
    X(ImageProperty, int, int32_t, int, QzString*, QzString*)     \
    X(ImageProtect, int, int32_t, int)                            \
    X(ImageSequenceInfo, int, int32_t, int*)                      \
    X(ImagePanoramaInfo, int, int32_t, int*, int*)                \
    X(ImageModeInfo, int, int32_t, uint8_t*, uint8_t*, uint16_t*) \
    X(ImageKeyToImageIndex, int, int32_t)                         \
    X(RefreshCatalog, int, int)                                   \
    X(ConnectionToDataLost, void)                                 \
    X(IsConnectionToDataLost, int)                                \
    X(CatalogIdentificationString, int, int, QzString*)           \
    X(ImageFileSize, int, int32_t, int*)                          \
    X(GenerateThumbnails, int, int, int)                          \
    X(CatalogSleep, int, int)                                     \
    X(CatalogWakeUp, int, int)                                    \
    X(SetModifiedCallback, void, QzCSModifiedCallback)            \
    X(SetDeletedCallback, void, QzCSDeletedCallback)              \
    X(SetAddedCallback, void, QzCSAddedCallback)                  \
    X(SetLoadProgressCallback, void, QzCSLoadProgressCallback)    \
    X(SetPhotoDevice, void, QzXVelmoraCamera*)                    \
    X(CreatePhotoDevice, QzXVelmoraCamera*)                       \
    X(DestroyPhotoDevice, void, QzXVelmoraCamera*)

// The exports' pointer types: QzCS_<name>_Fn.
#define QZCS_DECLARE_TYPE(name, result, ...) using QzCS_##name##_Fn = result (*)(__VA_ARGS__);
QZCS_EXPORTS(QZCS_DECLARE_TYPE)
#undef QZCS_DECLARE_TYPE

// The symbol prefix of every export.
#define QZCS_EXPORT_PREFIX "QzCS_"
