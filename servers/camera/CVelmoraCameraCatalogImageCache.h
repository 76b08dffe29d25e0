// One catalog of the camera server: the pictures of one camera folder, each
// a camera document, with what the camera said about each picture kept so
// it is asked once. Its thumbnail thread reads the camera's own thumbnails
// and stops by itself when the camera is gone.
#pragma once

#include <map>
#include <string>

#include "servers/common/CCatalogImageCache.h"

class QzXVelmoraCamera;

// What the camera reported about one picture; -1 (time -2) until asked.
struct CCameraPictureFacts {
    std::string fileName;
    bool nameFromCamera = false;  // else the picture's number
    std::string maker;
    std::string cameraId;
    int64_t time = -2;
    int64_t flash = -1;
    int64_t quality = -1;
    int64_t protection = -1;
    int64_t type = -1;
    int64_t position = -1;
    int64_t direction = -1;
    int64_t size = -1;
};

class CVelmoraCameraCatalogImageCache : public CCatalogImageCache
{
public:
    CVelmoraCameraCatalogImageCache(int catalogId, const QzString& location,
                                    CCatalogManager* manager, QzXVelmoraCamera* camera);
    ~CVelmoraCameraCatalogImageCache() override;

    void ThumbnailLoop() override;
    // Ends the thumbnail thread before the catalog changes cameras; without
    // a camera the thread makes nothing.
    void SetCamera(QzXVelmoraCamera* camera);
    // Removes the picture; the documents after it take their new places in
    // the camera's numbering.
    bool RemoveImage(QzXDocumentFile* document) override;
    // Reads every missing thumbnail at once, in the caller's thread.
    void MakeMissingThumbnails();

    // The 0-based place of key, or the number of pictures when absent.
    int IndexOfKey(int32_t key) const;
    // The facts of key's picture (made on first use). Program's thread only.
    CCameraPictureFacts& Facts(int32_t key) { return m_facts[key]; }
    // The camera folder of the catalog; null for the camera's current one.
    const char* FolderOrNull() const { return m_folder.empty() ? nullptr : m_folder.c_str(); }

private:
    QzXVelmoraCamera* m_camera;  // not owned
    std::string m_folder;
    std::map<int32_t, CCameraPictureFacts> m_facts;
};
