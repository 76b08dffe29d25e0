/*
 * Decodes a picture file into a small in-memory preview on a worker thread. Start claims the
 * process-wide flag, clones the file on the calling thread and launches Work, which runs
 * GenerateThumbnail, hands the result to OnThumbnailDone and then gives the flag back. Stop
 * cancels through the worker's context and joins. Because the worker calls a virtual method, a
 * deriving class has to call Stop in its own destructor, while its override still exists.
 */
#include "framework/dialogs/QzMThumbnailGenerator.h"

#include <vector>

#include "core/convert/QzXModeChangedImage.h"
#include "core/convert/QzXModeChanger.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXMemoryImage.h"
#include "core/views/QzXThumbnailImage.h"
#include "framework/controls/QzXProgress.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"

namespace {

std::atomic<bool> g_generating{false};

// Movies are not decoded for a preview: their first frame is what their
// own thumbnail already shows.
constexpr uint32_t kKindQuickTimeMovie = 0x200002;

}  // namespace

QzMThumbnailGenerator::~QzMThumbnailGenerator() { Stop(); }

bool QzMThumbnailGenerator::IsRunningAnywhere() { return g_generating.load(); }

int QzMThumbnailGenerator::Start(QzXDocumentFile* file) {
    if (!file || busy_.load()) return 0;
    bool expected = false;
    // Tests and claims the flag in one step, so two generators starting together cannot both go
    // on.
    if (!g_generating.compare_exchange_strong(expected, true)) return 0;
    std::unique_ptr<QzXDocumentFile> copy;
    if (file->Open(nullptr) == 0) copy.reset(file->Clone());
    if (!copy) {
        // The claim is given back here, or no generation could start again.
        g_generating = false;
        return 0;
    }
    // A finished worker stays joinable until joined, and assigning to a joinable std::thread ends
    // the program.
    if (thread_.joinable()) thread_.join();
    // Set before the thread starts, so a Stop right after this waits.
    busy_ = true;
    thread_ = std::thread(&QzMThumbnailGenerator::Work, this, file, std::move(copy));
    return 1;
}

void QzMThumbnailGenerator::Stop() {
    {
        // The lock keeps Work from deleting the context during Cancel. It is released before the
        // join, since Work needs it to clear context_ and would otherwise never end.
        std::lock_guard<std::mutex> lock(contextLock_);
        if (context_) context_->Cancel();
    }
    if (thread_.joinable()) thread_.join();
}

void QzMThumbnailGenerator::Work(QzXDocumentFile* file, std::unique_ptr<QzXDocumentFile> copy) {
    QzXImage* preview = nullptr;
    if (copy->GetKind() != kKindQuickTimeMovie) {
        auto* context = new ThumbnailGeneratorUIContext;
        {
            std::lock_guard<std::mutex> lock(contextLock_);
            context_ = context;
        }
        preview = GenerateThumbnail(copy.get());
        {
            std::lock_guard<std::mutex> lock(contextLock_);
            context_ = nullptr;
        }
        delete context;
    }
    copy.reset();
    // file only tells the receiver which request this answers; Work itself reads nothing through
    // it.
    OnThumbnailDone(file, preview);
    // Cleared after the hand-over, so a new Start is refused until the result has been delivered.
    busy_ = false;
    g_generating = false;
}

QzXImage* QzMThumbnailGenerator::GenerateThumbnail(QzXDocumentFile* copy) {
    auto* picture = dynamic_cast<QzXImageDocFile*>(copy);
    if (!picture) return nullptr;
    const int mode = picture->GetPixelMode();
    const int type =
        mode == QzDoc::kModeBilevel || mode == QzDoc::kModeGray ? kQzPixGray : kQzPixRGB;
    // Declared before the view that writes into it, so it is destroyed after the view.
    QzXThumbnailImage reduced;
    if (reduced.Setup(type, picture->GetWidth(), picture->GetHeight(), 0, kPreviewSide,
                      kPreviewSide) != kQzOk)
        return nullptr;
    // The file decodes in its own mode; the view converts on the way in.
    QzXModeChangedImage view;
    if (view.Attach(&reduced, mode, picture->GetPalette(), kQzDitherMethodDiffusion) != kQzOk)
        return nullptr;
    QzXProgress progress(QzXUIContext::GetDefault());
    if (picture->ReadImage(&view, &progress) != 0) return nullptr;

    const int width = reduced.GetReducedWidth();
    const int height = reduced.GetReducedHeight();
    // Rows are packed without padding: 100 pixels take 300 bytes in RGB and 100 in gray.
    const size_t rowBytes = size_t(width) * (type == kQzPixRGB ? 3 : 1);
    const int channels = type == kQzPixRGB ? kQzChanThree : kQzChanOne;
    std::vector<uint8_t> rows(rowBytes * size_t(height));
    const QzRect whole(0, 0, int16_t(width), int16_t(height));
    if (reduced.GetThumbnailPixels(rows.data(), rowBytes, whole, channels, 1) != kQzOk)
        return nullptr;
    auto* preview = new QzXMemoryImage;
    if (!preview) return nullptr;
    if (preview->Create(type, width, height, nullptr) != kQzOk ||
        preview->PutPixels(rows.data(), rowBytes, whole, channels, 1, 0) != kQzOk) {
        delete preview;
        return nullptr;
    }
    return preview;
}
