// A picture in the camera as a document file: its bytes are read from the
// camera only when they are needed. The first header read downloads the
// picture into memory and lets an inner document of the matching kind (JPEG
// or TIFF, from the server's registry) decode it; the thumbnail is the
// camera's own; a sound clip is downloaded into a file of its own in the
// program's private temporary folder the first time its name is asked.
//
// Every camera call names the catalog's folder, so the camera selects it
// again first: other code may have changed the camera's current folder.
#pragma once

#include <memory>
#include <string>

#include "imagefiles/docfiles/QzXImageDocFile.h"

class QzXFileManagerList;
class QzXMemoryFile;
class QzXVelmoraCamera;

class QzXCameraDocFile : public QzXImageDocFile
{
public:
    // folder: the camera folder of the picture, empty for the current one.
    QzXCameraDocFile(QzXVelmoraCamera* camera, int index, const std::string& folder,
                     const QzXFileManagerList* kinds);
    // Its own copies of the download and the inner document, and of the
    // sound file when the original has one.
    QzXCameraDocFile(const QzXCameraDocFile& other);
    ~QzXCameraDocFile() override;  // deletes its temporary sound file

    QzXDocumentFile* Clone() const override;
    int ReadHeader(QzProgress* progress) override;
    int ReadImage(QzXImage* target, QzProgress* progress) override;
    // Camera pictures are not written through this class: 7 (detail 5).
    int WriteImage(QzXImage* source, QzProgress* progress) override;
    // The camera's own thumbnail, at the size the camera delivers it.
    int ReadThumbnail() override;
    int HasSound() const override;
    // Downloads the clip into a new private file once, and answers its path.
    QzString* GetSoundFileName(QzString* out) const override;

    int Index() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    const std::string& Folder() const { return m_folder; }

protected:
    const char* FolderOrNull() const { return m_folder.empty() ? nullptr : m_folder.c_str(); }
    QzXVelmoraCamera* Camera() const { return m_camera; }
    // The downloaded picture, null until the header is read.
    QzXMemoryFile* Download() const { return m_download.get(); }

private:
    // A document of a picture kind that opens the bytes; null when none.
    QzXImageDocFile* InnerFor(const QzXMemoryFile* bytes) const;

    QzXVelmoraCamera* m_camera;  // not owned
    int m_index;
    std::string m_folder;
    const QzXFileManagerList* m_kinds;
    std::unique_ptr<QzXMemoryFile> m_download;
    std::unique_ptr<QzXImageDocFile> m_inner;
    mutable int m_hasSound = -1;  // -1 until the camera was asked
    mutable std::string m_soundPath;
};

// A camera picture that also reports the picture's time and file size.
class QzXVelCameraDocFile : public QzXCameraDocFile
{
public:
    using QzXCameraDocFile::QzXCameraDocFile;
    QzXDocumentFile* Clone() const override;
    int ReadHeader(QzProgress* progress) override;
    uint64_t GetFileSize() const override { return m_size; }
    time_t GetFileCreationTime() const override { return m_time; }

private:
    uint32_t m_time = 0;
    uint32_t m_size = 0;
};
