// The folder server's catalog manager: catalogs of the picture and movie
// files of a folder (with its sub-folders when asked) or of a list of files,
// pictures deleted to the trash with their sound clips, protection as the
// files' write bits, and the picture queries answered from each file's
// document and its properties.
//
// Which files are pictures is the server's own registry of kinds: a file
// whose document of a picture kind (by extension, then by header) opens is a
// picture, else one of a movie kind; companion ".thm" thumbnails never are.
// A file that looks like a picture or a movie (by its extension or its first
// bytes) but that no kind reads is listed as an unreadable picture: the user
// sees it, can delete or rename it, and is told why it does not open.
#pragma once

#include <mutex>
#include <string>

#include "servers/common/CCatalogManager.h"

class CVelmoraDiskCatalogImageCache;
class QzXFileManagerList;

class CVelmoraCatalogManager : public CCatalogManager
{
public:
    explicit CVelmoraCatalogManager(const QzXFileManagerList& kinds);
    ~CVelmoraCatalogManager() override;

    int CreateCatalog(int flags, int catalogId) override;
    int CreateCatalogOnLocation(QzString* location, int catalogId, int subFolders) override;
    int CreateCatalogFromList(QzList* paths, int catalogId) override;
    int ImageCreationTime(int32_t key, int32_t* time) override;
    int ImageDeleteMultiple(int32_t* keys, int count) override;
    int ImageDelete(int32_t key) override;
    int ImageIsProtected(int32_t key, uint8_t* out) override;
    int ImageChanged(int32_t key, QzString* newPath) override;
    int ImageProperty(int32_t key, int property, QzString* out, QzString* format) override;
    int ImageProtect(int32_t key, int protect) override;
    int ImageSequenceInfo(int32_t key, int* number) override;
    int ImagePanoramaInfo(int32_t key, int* position, int* direction) override;
    int ImageModeInfo(int32_t key, uint8_t* flash, uint8_t* macro, uint16_t* quality) override;
    int CatalogIdentificationString(int catalogId, QzString* out) override;
    int ImageFileSize(int32_t key, int* out) override;
    int GenerateThumbnails(int catalogId, int background) override;
    // Builds the catalog of the folder location. A folder that cannot be
    // listed answers 11 and leaves no catalog.
    int BuildCatalog(QzString location, int catalogId, int subFolders) override;

    // A new document for the file at path: a picture, else a movie; null
    // when it is neither.
    QzXDocumentFile* OpenPictureOrMovie(const char* path) const;

    // Held while a picture is decoded for a thumbnail: one at a time per
    // server.
    std::mutex& GenerationMutex() { return m_generation; }

private:
    // Adds the pictures of folder (and its sub-folders when recurse) to
    // catalog; false when the catalog filled up and the scan stopped.
    bool ScanFolder(const std::string& folder, bool recurse,
                    CVelmoraDiskCatalogImageCache* catalog);
    // Adds document to catalog (with its file's modified time when the
    // caller has it); false (the document deleted) when the catalog is full,
    // which the user is told once.
    bool AddToCatalog(CVelmoraDiskCatalogImageCache* catalog, QzXDocumentFile* document,
                      const time_t* fileStamp = nullptr);
    CVelmoraDiskCatalogImageCache* DiskCatalog(int catalogId);
    // Moves the key's picture (and with sound its sound clip) to the trash,
    // asking first when the file is read-only; 0 when deleted, then the
    // picture leaves its catalog.
    int DeleteOne(int32_t key, bool withSound);

    const QzXFileManagerList& m_kinds;
    std::mutex m_generation;
    int m_filesRead = 0;  // files looked at by the catalog being filled
};
