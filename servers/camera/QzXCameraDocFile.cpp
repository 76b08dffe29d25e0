/*
 * Fetches a camera picture on demand and has an inner document decode it. ReadHeader downloads the
 * bytes, opens the inner document and copies its size, resolution, palette and kind; ReadImage
 * then decodes from that document and drops both, so the next read starts again with ReadHeader.
 * Thumbnail and sound go their own way and need no header read. The camera is not owned and must
 * outlive the calls made through it.
 */
#include "servers/camera/QzXCameraDocFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <new>

#include "camera/QzXVelmoraCamera.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "platform/os/QzTempFolder.h"

namespace {

// Writes bytes into a new file of the private temporary folder named
// QzTemp<random>.wav; its path, or empty when it cannot be made.
std::string WriteTempSound(const void* bytes, size_t size) {
    const std::string folder = QzTempFolder::Path();
    if (folder.empty()) return std::string();
    std::string path = folder + "/QzTempXXXXXX.wav";
    // The 4 is the length of ".wav", which mkstemps leaves in place while it writes the random
    // letters over the six X in path itself.
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return std::string();
    const auto* p = static_cast<const char*>(bytes);
    size_t left = size;
    bool written = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            written = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // A failed close counts as a failed write, so a clip that may be incomplete is removed and not
    // named to a caller.
    if (::close(fd) != 0) written = false;
    if (!written) {
        ::unlink(path.c_str());
        return std::string();
    }
    return path;
}

// The whole contents of a memory file.
std::string BytesOf(QzXMemoryFile* file) {
    // An empty answer stands for a failed open, a short read and an empty file alike;
    // GetSoundFileName takes each as no clip.
    std::string bytes(static_cast<size_t>(file->GetSize()), '\0');
    if (!file->Open(QzFile::kModeRead)) return std::string();
    const int64_t got = bytes.empty() ? 0 : file->Read(bytes.data(), bytes.size());
    file->Close(0);
    if (got != static_cast<int64_t>(bytes.size())) return std::string();
    return bytes;
}

}  // namespace

QzXCameraDocFile::QzXCameraDocFile(QzXVelmoraCamera* camera, int index, const std::string& folder,
                                   const QzXFileManagerList* kinds)
    : m_camera(camera), m_index(index), m_folder(folder), m_kinds(kinds) {}

QzXCameraDocFile::QzXCameraDocFile(const QzXCameraDocFile& other)
    : QzXImageDocFile(other),
      m_camera(other.m_camera),
      m_index(other.m_index),
      m_folder(other.m_folder),
      m_kinds(other.m_kinds),
      m_hasSound(other.m_hasSound) {
    // The original may carry its inner document's kind, set by ReadHeader; the copy starts as a
    // camera document again.
    SetKind(QzDoc::kKindCameraDoc);
    if (other.m_download) m_download.reset(new (std::nothrow) QzXMemoryFile(*other.m_download));
    if (other.m_inner) m_inner.reset(static_cast<QzXImageDocFile*>(other.m_inner->Clone()));
    if (!other.m_soundPath.empty()) {
        // The clone's clip is its own: the original deletes its file when it
        // ends, and the clone may live longer.
        std::string bytes;
        // If the clip cannot be opened or written again, the copy's path stays empty and
        // GetSoundFileName downloads it anew.
        if (FILE* in = ::fopen(other.m_soundPath.c_str(), "rb")) {
            char buffer[16384];
            size_t n;
            while ((n = ::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
            ::fclose(in);
            m_soundPath = WriteTempSound(bytes.data(), bytes.size());
        }
    }
}

QzXCameraDocFile::~QzXCameraDocFile() {
    if (!m_soundPath.empty()) ::unlink(m_soundPath.c_str());
}

QzXDocumentFile* QzXCameraDocFile::Clone() const {
    return new (std::nothrow) QzXCameraDocFile(*this);
}

QzXImageDocFile* QzXCameraDocFile::InnerFor(const QzXMemoryFile* bytes) const {
    if (!m_kinds || !bytes) return nullptr;
    // The mask limits the answer to picture kinds, which the cast to QzXImageDocFile relies on.
    return static_cast<QzXImageDocFile*>(
        m_kinds->OpenDocumentFile(bytes, QzDoc::kMaskPictures, 1, 1));
}

int QzXCameraDocFile::ReadHeader(QzProgress* progress) {
    if (!m_camera || m_index < 0) return SetError(QzDoc::kNotSupported);
    if (!m_download) {
        QzXMemoryFile* bytes = nullptr;
        const int result = m_camera->GetPictureIn(FolderOrNull(), bytes, m_index, progress);
        // Owned before the result is looked at, so bytes handed out by a failing call are freed
        // too.
        std::unique_ptr<QzXMemoryFile> owned(bytes);
        if (result != 0) return result;
        if (!owned) return SetError(QzDoc::kNoMemory);
        m_inner.reset(InnerFor(owned.get()));
        if (!m_inner) return SetError(QzDoc::kNoMemory);
        // Kept only once a document accepts the bytes; otherwise they are freed and the next call
        // downloads again.
        m_download = std::move(owned);
    }
    // Happens in a copy whose inner document could not be cloned: the bytes are there, so nothing
    // is downloaded.
    if (!m_inner) {
        m_inner.reset(InnerFor(m_download.get()));
        if (!m_inner) return SetError(QzDoc::kNoMemory);
    }
    const int opened = m_inner->Open(nullptr);
    if (opened != 0) return opened;
    int16_t dpi[2] = {QzDoc::kDefaultDpi, QzDoc::kDefaultDpi};
    m_inner->GetResolution(1, dpi);
    SetHeader(m_inner->GetWidth(), m_inner->GetHeight(), m_inner->GetPixelMode(), dpi[0], dpi[1]);
    if (QzPalette* palette = m_inner->GetPalette()) {
        auto* copy = new QzPalette(*palette);
        if (!copy) return SetError(QzDoc::kNoMemory);
        SetPaletteOwned(copy);
    }
    SetKind(m_inner->GetKind());
    SetHeaderRead(true);
    return 0;
}

int QzXCameraDocFile::ReadImage(QzXImage* target, QzProgress* progress) {
    if (!m_inner) return SetError(QzDoc::kWriteFailed);
    const int result = m_inner->ReadImage(target, progress);
    // The picture is read: the next read downloads it again rather than
    // keeping a whole picture's bytes for every document.
    m_inner.reset();
    m_download.reset();
    SetHeaderRead(false);
    return result;
}

int QzXCameraDocFile::WriteImage(QzXImage*, QzProgress*) {
    return SetError(QzDoc::kBadColourLayout);
}

int QzXCameraDocFile::ReadThumbnail() {
    // Set before anything can fail, so a failed try counts as a try.
    m_thumbnailTried = true;
    if (!m_camera || m_index < 0) return SetError(QzDoc::kNotSupported);
    QzXMemoryFile* bytes = nullptr;
    const int result = m_camera->GetThumbnailIn(FolderOrNull(), bytes, m_index);
    std::unique_ptr<QzXMemoryFile> owned(bytes);
    if (result != 0) return result;
    // A separate document for the thumbnail's bytes; m_inner and m_download, which hold the whole
    // picture, stay as they are.
    std::unique_ptr<QzXImageDocFile> inner(InnerFor(owned.get()));
    if (!inner) return SetError(QzDoc::kNoThumbnail);
    std::unique_ptr<QzXMemoryImage> picture(new QzXMemoryImage);
    if (!picture || picture->Create(inner->GetPixelMode(), inner->GetWidth(), inner->GetHeight(),
                                    inner->GetPalette()) != kQzOk)
        return SetError(QzDoc::kNoMemory);
    const int read = inner->ReadImage(picture.get(), nullptr);
    if (read != 0) return SetError(inner->GetErrorDetail());
    SetImage(picture.release());
    return 0;
}

// The camera is asked once; a missing camera or a negative index is remembered as no sound.
int QzXCameraDocFile::HasSound() const {
    if (m_hasSound < 0)
        m_hasSound =
            m_camera && m_index >= 0 ? (m_camera->HasSoundIn(FolderOrNull(), m_index) ? 1 : 0) : 0;
    return m_hasSound;
}

QzString* QzXCameraDocFile::GetSoundFileName(QzString* out) const {
    // HasSound answers true only with a camera, so m_camera needs no check here. After a failure
    // the path stays empty and the next call tries again.
    if (m_soundPath.empty() && HasSound()) {
        QzXMemoryFile* clip = nullptr;
        if (m_camera->GetSoundIn(FolderOrNull(), clip, m_index, nullptr) == 0 && clip) {
            const std::string bytes = BytesOf(clip);
            if (!bytes.empty()) m_soundPath = WriteTempSound(bytes.data(), bytes.size());
        }
        delete clip;
    }
    if (out) *out = QzString(m_soundPath.c_str());
    return out;
}

QzXDocumentFile* QzXVelCameraDocFile::Clone() const {
    return new (std::nothrow) QzXVelCameraDocFile(*this);
}

int QzXVelCameraDocFile::ReadHeader(QzProgress* progress) {
    const int result = QzXCameraDocFile::ReadHeader(progress);
    if (result != 0) return result;
    // Taken while the download is held: ReadImage drops it, and the size must still be known
    // afterwards.
    if (Download()) m_size = static_cast<uint32_t>(Download()->GetSize());
    CamPictureInfo info{};
    // A failed information read leaves m_time as it was, and the header still counts as read.
    if (Camera() && Camera()->ReadPictureInfoIn(FolderOrNull(), Index(), info) == 0)
        m_time = info.value[5];
    return 0;
}
