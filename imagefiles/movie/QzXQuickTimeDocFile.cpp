#include "imagefiles/movie/QzXQuickTimeDocFile.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

#include "core/convert/QzXModeChangedImage.h"
#include "core/convert/QzXModeChanger.h"
#include "core/image/QzXMemoryImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXResizedImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXFile.h"
#include "platform/movies/QzMovieFile.h"

namespace {

// The file's path when it is a disk file whose name ends in ".mov".
const char* MoviePath(const QzXFile* file) {
    const QzPathName* path = file ? file->GetPathName() : nullptr;
    if (!path || !*path->GetPath()) return nullptr;
    if (path->GetExtension().Compare(".mov", 1) != 0) return nullptr;
    return path->GetPath();
}

}  // namespace

QzXDocumentFile* QzXQuickTimeDocFile::CreateQzXQuickTimeDocFile() {
    auto* doc = new (std::nothrow) QzXQuickTimeDocFile;
    if (doc) doc->SetKind(QzDoc::kKindQuickTime);
    return doc;
}

QzXDocumentFile* QzXQuickTimeDocFile::Clone() const {
    return new (std::nothrow) QzXQuickTimeDocFile(*this);
}

int QzXQuickTimeDocFile::Open(QzProgress* /*progress*/) {
    if (!QzMovieFile::IsAvailable()) return QzDoc::kCannotOpen;
    const char* path = MoviePath(GetFile());
    if (!path) return QzDoc::kCannotOpen;
    QzMovieFile movie;
    // A file that is no movie is refused here, so the registry's probing
    // drops it.
    if (!movie.Load(path)) return QzDoc::kCannotOpen;
    const uint64_t since1904 = movie.GetCreationTime();
    movie.Close();

    m_creationTime = 0;
    // The movie's UTC clock reading is put together again as local time:
    // the catalogs compare it with the pictures' shot dates, which are
    // local clock readings.
    if (since1904 > uint64_t(INT64_MAX)) return -1;
    const time_t since1970 = time_t(int64_t(since1904) - QzDoc::kQuickTimeTo1970Seconds);
    struct tm broken;
    if (!gmtime_r(&since1970, &broken)) return -1;
    broken.tm_isdst = 0;
    {
        // mktime reads the time zone again on every call, under a lock of
        // the C library's own that ThreadSanitizer cannot see; movies are
        // opened on several threads at once while a folder is listed.
        static std::mutex zone;
        std::lock_guard<std::mutex> lock(zone);
        m_creationTime = mktime(&broken);
    }
    return QzDoc::kOk;
}

int QzXQuickTimeDocFile::ReadThumbnail() {
    const char* path =
        GetFile() && GetFile()->GetPathName() ? GetFile()->GetPathName()->GetPath() : nullptr;
    QzMovieFile movie;
    if (!path || !movie.Load(path)) return QzDoc::kMovieNotLoaded;
    QzMovieFrame frame;
    const int got = movie.GetFirstPicture(&frame);
    movie.Close();
    if (got != QzMovieFile::kOk) return QzDoc::kNoThumbnail;

    std::unique_ptr<QzXMemoryImage> picture(new QzXMemoryImage);
    if (!picture) return kQzOutOfMemory;
    int result = picture->Create(kQzPixRGB, frame.width, frame.height, nullptr);
    if (result != kQzOk) return result;
    result = picture->PutPixels(frame.rgb.data(), size_t(frame.width) * 3, picture->GetBounds(),
                                kQzChanThree, 1, 0);
    if (result != kQzOk) return result;
    return MakeMovieThumbnail(picture.get(), 0);
}

int QzXQuickTimeDocFile::MakeMovieThumbnail(QzXImage* picture, int /*reserved*/) {
    if (!picture || picture->GetWidth() < 1 || picture->GetHeight() < 1) return kQzNothingDone;
    const int boxWidth = QzDoc::kMovieThumbWidth, boxHeight = QzDoc::kMovieThumbHeight;
    QzRect fitted(0, 0, int16_t(boxWidth), int16_t(boxHeight));
    picture->FitRectToAspect(fitted);
    const int w = fitted.right - fitted.left, h = fitted.bottom - fitted.top;
    const int type =
        picture->GetPixelType() == kQzPixGray || picture->GetPixelType() == kQzPixBilevel
            ? kQzPixGray
            : kQzPixRGB;
    const int channels = type == kQzPixRGB ? kQzChanThree : kQzChanOne;

    // The picture in that type, resized bilinearly, copied out.
    std::unique_ptr<QzXModeChangedImage> view(new QzXModeChangedImage);
    std::unique_ptr<QzXResizedImage> resized(new QzXResizedImage);
    std::unique_ptr<QzXMemoryImage> small(new QzXMemoryImage);
    if (!view || !resized || !small) return kQzOutOfMemory;
    int result = view->Attach(picture, type, nullptr, kQzDitherMethodThreshold);
    if (result == kQzOk) result = resized->Attach(view.get(), w, h, 1);
    if (result == kQzOk) result = small->Create(type, w, h, nullptr);
    if (result == kQzOk) result = CopyImage(small.get(), resized.get(), channels, 0, nullptr, 1);
    if (result != kQzOk) return result;

    // Centred on white: new memory pictures start as the background, 255.
    std::unique_ptr<QzXMemoryImage> boxed(new QzXMemoryImage);
    if (!boxed) return kQzOutOfMemory;
    result = boxed->Create(type, boxWidth, boxHeight, nullptr);
    if (result != kQzOk) return result;
    const int left = (boxWidth - w) / 2, top = (boxHeight - h) / 2;
    result = CopyImageRect(boxed.get(),
                           QzRect(int16_t(left), int16_t(top), int16_t(left + w), int16_t(top + h)),
                           small.get(), small->GetBounds(), channels, 0, nullptr, 1);
    if (result != kQzOk) return result;
    SetImage(boxed.release());
    return kQzOk;
}
