// The camera server's catalog manager: catalogs of the pictures in a camera
// folder, answered from the camera's picture records (asked once per
// picture, then remembered), pictures erased and protected in the camera.
// Every direct camera call is made with the thumbnail work of every catalog
// paused, so the camera serves one caller at a time; a camera found
// disconnected marks the connection lost.
#pragma once

#include <string>

#include "servers/common/CCatalogManager.h"

class CVelmoraCameraCatalogImageCache;
class QzXFileManagerList;
class QzXVelmoraCamera;
struct CCameraPictureFacts;

class CVelmoraCameraCatalogManager : public CCatalogManager
{
public:
    explicit CVelmoraCameraCatalogManager(const QzXFileManagerList& kinds);
    ~CVelmoraCameraCatalogManager() override;

    // The program's camera object (not owned), replacing any earlier one.
    // A camera taken away is one the program is about to free: every
    // catalog's thumbnail thread ends before this returns and none reads the
    // old camera again.
    void SetCamera(QzXVelmoraCamera* camera);
    QzXVelmoraCamera* Camera() const { return m_camera; }

    int CreateCatalog(int flags, int catalogId) override;
    int CreateCatalogOnLocation(QzString* location, int catalogId, int subFolders) override;
    int ImageFileName(int32_t key, QzString* out) override;
    int ImageCreationTime(int32_t key, int32_t* time) override;
    // Erases the pictures in turn and stops at the first that is not erased,
    // answering its failure.
    int ImageDeleteMultiple(int32_t* keys, int count) override;
    int ImageDelete(int32_t key) override;
    int ImageIsProtected(int32_t key, uint8_t* out) override;
    int ImageProperty(int32_t key, int property, QzString* out, QzString* format) override;
    int ImageProtect(int32_t key, int protect) override;
    int ImageSequenceInfo(int32_t key, int* number) override;
    int ImagePanoramaInfo(int32_t key, int* position, int* direction) override;
    int ImageModeInfo(int32_t key, uint8_t* flash, uint8_t* macro, uint16_t* quality) override;
    int ImageKeyToImageIndex(int32_t key) override;
    int IsConnectionToDataLost() override;
    int CatalogIdentificationString(int catalogId, QzString* out) override;
    int ImageFileSize(int32_t key, int* out) override;
    int GenerateThumbnails(int catalogId, int background) override;
    int BuildCatalog(QzString location, int catalogId, int subFolders) override;

private:
    bool Connected() const;
    // Pause and resume the thumbnail work of every catalog.
    void PauseAllCaches();
    void ResumeAllCaches();
    // Marks the connection lost when the camera is gone.
    void CheckConnection();
    CVelmoraCameraCatalogImageCache* CameraCatalog(int catalogId);
    // The key's catalog and place; false for an unknown key.
    bool Locate(int32_t key, CVelmoraCameraCatalogImageCache** catalog, int* index);
    // Reads the picture's information record into its facts.
    int ReadPictureRecord(int32_t key);
    // The key's facts, its information record read first while the wanted
    // field still holds its unread value.
    int RecordFacts(int32_t key, int64_t CCameraPictureFacts::*field, int64_t unread,
                    const CCameraPictureFacts** out);
    int ReadInfoTagRecord(int32_t key);
    // The picture's file name as the camera gives it, else its number.
    int FileName(int32_t key, std::string* out);

    const QzXFileManagerList& m_kinds;
    QzXVelmoraCamera* m_camera = nullptr;
};
