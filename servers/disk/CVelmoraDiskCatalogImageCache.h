// One catalog of the folder server: the shared catalog cache whose thumbnail
// thread gives every picture a thumbnail of 160 pixels on its longer side.
// A picture whose file holds such a thumbnail keeps it as it is; the others
// are decoded, a JPEG at a reduced scale, and fitted into 160 x 160. One
// catalog at a time makes thumbnails for the whole server. The pictures a
// window waits for are made on the core's worker threads, several at once
// in the order the window asked for them; the rest one by one on the
// catalog's thread at idle priority. A thumbnail is always made on a copy
// of the picture's document: the windows read the catalog's own documents
// meanwhile, and a decode changes the document that does it.
//
// The folder-watch loop that could report changed files through the change
// callbacks is not built: nothing in the program starts it, and a folder
// catalog changes only when it is refreshed.
#pragma once

#include <mutex>
#include <vector>

#include "servers/common/CCatalogImageCache.h"

class CVelmoraCatalogManager;

class CVelmoraDiskCatalogImageCache : public CCatalogImageCache
{
public:
    // A thumbnail whose width or height has this many pixels is full size.
    static constexpr int kThumbnailSide = 160;

    CVelmoraDiskCatalogImageCache(int catalogId, const QzString& location,
                                  CVelmoraCatalogManager* manager);
    ~CVelmoraDiskCatalogImageCache() override;

    void ThumbnailLoop() override;
    // The entry whose document's file has that path, in any letter case.
    QzXDocumentFile* FindByName(const QzString& path) override;
    // Makes every missing thumbnail at once, in the caller's thread.
    void MakeMissingThumbnails();

    // Held while a document is copied for its thumbnail; the manager holds
    // it while it reads or changes a document of this catalog.
    std::mutex& DocumentMutex() { return m_documentMutex; }

protected:
    // Pictures without a thumbnail, and those whose thumbnail is small and
    // came from the file.
    void FillToDoLocked() override;

private:
    // The thumbnail of document (owned by the caller): the file's own when
    // full size, else one made from the picture, else the file's smaller one;
    // null when there is none. Made on a copy of the document; the caller
    // holds the server's generation lock.
    QzXImage* MakeThumbnail(QzXDocumentFile* document);
    // Gives document made (owned from now on) as its thumbnail and records
    // that it is final.
    void MakeFinalThumbnail(QzXDocumentFile* document, QzXImage* made);
    // Makes the documents' final thumbnails on the worker threads, under the
    // server's generation lock; when stoppable, what is not begun by the
    // time the loop is asked to stop is left as it was.
    void MakeFinalThumbnails(const std::vector<QzXDocumentFile*>& documents, bool stoppable);

    CVelmoraCatalogManager* m_diskManager;
    std::mutex m_documentMutex;
};
