/*
 * Keeps what is known of a still picture (size, mode, resolution, palette, properties) and makes
 * its small image. Open runs ReadHeader until it succeeds once, and the size, mode and palette
 * getters go through Open first. LoadReducedImage lets ReadImage write straight into a reducing
 * image, so the full picture is not held here, while MakeThumbnail resizes an image that already
 * exists. Both end in SetImage, which gives the result to the document.
 */
#include "imagefiles/docfiles/QzXImageDocFile.h"

#include <new>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/base/QzAllocator.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/convert/QzXModeChanger.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXImage.h"
#include "core/image/QzXMemoryImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXResizedImage.h"
#include "core/views/QzXThumbnailImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"

namespace {

// The size of a picture fitted into a box keeping its shape, as the image
// model fits rectangles (without its centring, which may leave the box one
// pixel larger); at least 1 x 1.
void FittedSize(int width, int height, int boxWidth, int boxHeight, int* outWidth, int* outHeight) {
    // height must be at least 1. In a 160 x 120 box, 3000 x 2000 gives x = 1.5, w = 160 and h =
    // 106, which fits. 1000 x 900 first gives 160 x 144, too high, so w becomes 120 / 144 * 160 =
    // 133 and h becomes 120.
    double x = static_cast<double>(width) / height;
    int w, h;
    if (x > 1) {
        w = boxWidth;
        h = static_cast<int>(boxWidth / x);
        if (h > boxHeight) {
            w = static_cast<int>(static_cast<double>(boxHeight) / h * boxWidth);
            h = boxHeight;
        }
    } else {
        h = boxHeight;
        w = static_cast<int>(x * boxHeight);
        // Happens only in a box higher than it is wide: a square picture in 120 x 160 starts as
        // 160 x 160 and ends as 120 x 120.
        if (w > boxWidth) {
            h = static_cast<int>(static_cast<double>(boxWidth) / w * boxHeight);
            w = boxWidth;
        }
    }
    // Truncation can bring a very long picture to 0: 3000 x 10 in a 160 x 120 box gives h = 0,
    // raised to 1. One side ends equal to the box's, so at most one needs raising.
    if (w == 0)
        w = 1;
    else if (h == 0)
        h = 1;
    *outWidth = w;
    *outHeight = h;
}

}  // namespace

QzXImageDocFile::QzXImageDocFile() = default;

QzXImageDocFile::QzXImageDocFile(const QzXImageDocFile& other)
    : QzXDocumentFile(other),
      m_width(other.m_width),
      m_height(other.m_height),
      m_pixelMode(other.m_pixelMode),
      m_xDpi(other.m_xDpi),
      m_yDpi(other.m_yDpi),
      m_headerRead(other.m_headerRead) {
    // The palette and property set are copied, not shared, because each document deletes its own.
    // If there is no memory for the set, the copy simply has no properties.
    if (other.m_palette) m_palette = new QzPalette(*other.m_palette);
    if (other.m_properties)
        m_properties = new (std::nothrow) QzXImageFilePropertySet(*other.m_properties);
}

QzXImageDocFile::~QzXImageDocFile() {
    delete m_palette;
    delete m_properties;
}

int QzXImageDocFile::Fold(int code) {
    // Only success, cancelling and lack of memory pass through; any other code becomes kFailed,
    // and SetError keeps the exact one in m_errorDetail.
    return code == QzDoc::kOk || code == QzDoc::kCancelled || code == QzDoc::kNoMemory
               ? code
               : QzDoc::kFailed;
}

int QzXImageDocFile::SetError(int code) {
    m_errorDetail = code;
    return Fold(code);
}

int QzXImageDocFile::Open(QzProgress* progress) {
    if (m_headerRead) return SetError(QzDoc::kOk);
    int result = ReadHeader(progress);
    // Only a successful read is remembered, so a failed or cancelled one is repeated at the next
    // call. The result is returned as it came, so ReadHeader must already give a folded code.
    if (result == QzDoc::kOk) m_headerRead = true;
    return result;
}

// The answer for a format that does not override this; Draw then goes on to the fallback or the
// no-picture mark.
int QzXImageDocFile::ReadThumbnail() { return SetError(QzDoc::kFailed); }

void QzXImageDocFile::FitThumbnailRect(QzRect* rect) {
    QzXImage* image = GetImage();
    // Without a usable image rect stays whole, so Draw's diagonals fill all of it. The test also
    // keeps the division below from a zero height.
    if (!rect || !image || image->GetWidth() < 1 || image->GetHeight() < 1) return;
    double ratio = static_cast<double>(image->GetWidth()) / image->GetHeight();
    // rect is taken to be square: its width limits both sides. A 600 x 400 image in a 100 x 100
    // rect has ratio 1.5 and a fitted height of 66, so 17 is taken off above and below.
    int d = rect->Width();
    int fittedWidth, fittedHeight;
    if (ratio >= 1) {
        fittedWidth = d;
        fittedHeight = static_cast<int>(d / ratio);
    } else {
        fittedWidth = static_cast<int>(d * ratio);
        fittedHeight = d;
    }
    rect->Deflate(static_cast<int16_t>((d - fittedWidth) / 2),
                  static_cast<int16_t>((rect->Height() - fittedHeight) / 2));
}

int QzXImageDocFile::GetResolution(int count, int16_t* xy) const {
    // count is in pairs: a count of 1 needs room for two values, and a larger count still gets one
    // pair.
    if (count < 1 || !xy) return 0;
    xy[0] = m_xDpi;
    xy[1] = m_yDpi;
    return 1;
}

// Returns 1 when mode can be stored as it is. Otherwise nearest, if wanted, gets a mode that can
// be: gray for the two smaller gray modes, RGB for the rest.
int QzXImageDocFile::CanStoreMode(int mode, int* nearest) const {
    switch (mode) {
    case QzDoc::kModeGray:
    case QzDoc::kModeRgb:
        if (nearest) *nearest = mode;
        return 1;
    case QzDoc::kModeBilevel:
    case QzDoc::kModeGray4:
        if (nearest) *nearest = QzDoc::kModeGray;
        return 0;
    default:
        if (nearest) *nearest = QzDoc::kModeRgb;
        return 0;
    }
}

int QzXImageDocFile::GetWidth() {
    // Open's result is dropped here and in the next three getters: after a failed read they give
    // whatever the member holds. A caller that must notice the failure calls Open itself.
    Open(nullptr);
    return m_width;
}

int QzXImageDocFile::GetHeight() {
    Open(nullptr);
    return m_height;
}

int QzXImageDocFile::GetPixelMode() {
    Open(nullptr);
    return m_pixelMode;
}

QzPalette* QzXImageDocFile::GetPalette() {
    Open(nullptr);
    // The palette still belongs to the document and is deleted when another one is set.
    return m_palette;
}

int QzXImageDocFile::TakeImageInfo(QzXImage* image) {
    if (!image) return 0;
    // Sizes are kept in 16 bits, so the largest side that can be held is 32767.
    m_width = static_cast<int16_t>(image->GetWidth());
    m_height = static_cast<int16_t>(image->GetHeight());
    m_pixelMode = image->GetPixelType();
    // The image keeps its own palette, so the document needs a copy that it can delete.
    SetPaletteOwned(image->GetPalette() ? new QzPalette(*image->GetPalette()) : nullptr);
    m_xDpi = m_yDpi = static_cast<int16_t>(image->GetResolution());
    // Marks the header as known, so a later Open does not read the file over these values.
    m_headerRead = true;
    return 1;
}

void QzXImageDocFile::SetPropertySet(QzXImageFilePropertySet* set) {
    // The document owns set from here on; setting the same one again must not delete it.
    if (set == m_properties) return;
    delete m_properties;
    m_properties = set;
}

QzXImageFileProperty* QzXImageDocFile::GetProperty(uint32_t id) const {
    if (!m_properties) return nullptr;
    // The shot date has no entry of its own in this lookup: it is answered with the original date
    // and time.
    return m_properties->Find(id == QzProp::kShotDate ? QzProp::kDateTimeOriginal : id);
}

int QzXImageDocFile::SetProperty(uint32_t id, int type, uint32_t count, const void* data) {
    // The set is made at the first write. Results here are QzProp codes, not the folded document
    // codes.
    if (!m_properties) {
        m_properties = new (std::nothrow) QzXImageFilePropertySet;
        if (!m_properties) return QzProp::kNoMemory;
    }
    return m_properties->SetValue(id, type, count, data);
}

// Leaves m_headerRead alone, so a ReadHeader that calls this still has to return kOk for Open to
// remember the header.
void QzXImageDocFile::SetHeader(int width, int height, int pixelMode, int xDpi, int yDpi) {
    m_width = static_cast<int16_t>(width);
    m_height = static_cast<int16_t>(height);
    m_pixelMode = pixelMode;
    m_xDpi = static_cast<int16_t>(xDpi);
    m_yDpi = static_cast<int16_t>(yDpi);
}

void QzXImageDocFile::SetPaletteOwned(QzPalette* palette) {
    if (palette == m_palette) return;
    delete m_palette;
    m_palette = palette;
}

int QzXImageDocFile::AdoptReducedImage(QzXThumbnailImage* reduced) {
    const int type = reduced->GetPixelType();
    const int w = reduced->GetReducedWidth(), h = reduced->GetReducedHeight();
    const int channels = type == kQzPixRGB ? kQzChanThree : kQzChanOne;
    // The reduction's rows are put whole into the picture below, every channel
    // of every row, so it is not filled first.
    std::unique_ptr<QzXMemoryImage> image(new QzXMemoryImage);
    if (!image || image->CreateForOverwrite(type, w, h, nullptr) != kQzOk) return QzDoc::kNoMemory;
    // Rows are packed without padding: 160 RGB pixels take 480 bytes, 160 gray ones 160.
    const size_t rowBytes = static_cast<size_t>(w) * (type == kQzPixRGB ? 3 : 1);
    auto* rows = static_cast<uint8_t*>(QzAllocate(rowBytes * h));
    if (!rows) return QzDoc::kNoMemory;
    const QzRect all(0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h));
    int result = reduced->GetThumbnailPixels(rows, rowBytes, all, channels, 1);
    if (result == kQzOk) result = image->PutPixels(rows, rowBytes, all, channels, 1, 0);
    // Freed before the result is tested, so a failed copy does not leak the buffer.
    QzRelease(rows);
    if (result != kQzOk) return QzDoc::kNoMemory;
    SetImage(image.release());
    return QzDoc::kOk;
}

int QzXImageDocFile::LoadReducedImage(QzProgress* progress, int box) {
    int result = Open(progress);
    if (result != QzDoc::kOk) return result;
    // Bilevel pictures are reduced as gray, because averaging black and white pixels gives shades
    // between them. Modes other than these two go to RGB.
    const int type = m_pixelMode == QzDoc::kModeGray || m_pixelMode == QzDoc::kModeBilevel
                         ? kQzPixGray
                         : kQzPixRGB;
    std::unique_ptr<QzXThumbnailImage> reduced(new QzXThumbnailImage);
    if (!reduced || reduced->Setup(type, m_width, m_height, 0, box, box) != kQzOk)
        return SetError(QzDoc::kNoMemory);
    // The reader writes pixels in the file's own mode; a view turns them into
    // the reduction's grey or RGB.
    std::unique_ptr<QzXModeChangedImage> view;
    // reduced is declared before view, so the view is destroyed first, while the image it writes
    // to still exists.
    QzXImage* target = reduced.get();
    // A file mode is compared directly with an image pixel type, so the QzDoc::kMode and kQzPix
    // numbers must agree.
    if (m_pixelMode != type) {
        view.reset(new QzXModeChangedImage);
        if (!view ||
            view->Attach(reduced.get(), m_pixelMode, m_palette, kQzDitherMethodDiffusion) != kQzOk)
            return SetError(QzDoc::kNoMemory);
        target = view.get();
    }
    // Progress goes only to the header read above. If this fails, the document's present image
    // stays, since only AdoptReducedImage replaces it.
    result = ReadImage(target, nullptr);
    if (result != QzDoc::kOk) return result;
    return SetError(AdoptReducedImage(reduced.get()));
}

// Returns the image library's kQz codes, not document codes, and does not take ownership of image.
int QzXImageDocFile::MakeThumbnail(QzXImage* image) {
    if (!image || image->GetWidth() < 1 || image->GetHeight() < 1) return kQzNothingDone;
    const bool letterbox = GetKind() == QzDoc::kKindExifJpeg || GetKind() == QzDoc::kKindExifTiff;
    const int boxWidth = letterbox ? QzDoc::kExifThumbWidth : QzDoc::kThumbWidth;
    const int boxHeight = letterbox ? QzDoc::kExifThumbHeight : QzDoc::kThumbHeight;
    int w, h;
    // The box depends on the document's kind, so SetKind must have been called before this.
    FittedSize(image->GetWidth(), image->GetHeight(), boxWidth, boxHeight, &w, &h);
    const int type = image->GetPixelType() == kQzPixGray || image->GetPixelType() == kQzPixBilevel
                         ? kQzPixGray
                         : kQzPixRGB;
    // The picture as grey or RGB, resized bilinearly, copied into the thumbnail.
    // The copy writes every channel of the thumbnail's every pixel, so the
    // thumbnail is not filled first.
    std::unique_ptr<QzXModeChangedImage> view(new QzXModeChangedImage);
    std::unique_ptr<QzXResizedImage> resized(new QzXResizedImage);
    std::unique_ptr<QzXMemoryImage> small(new QzXMemoryImage);
    if (!view || !resized || !small) return kQzOutOfMemory;
    const int channels = type == kQzPixRGB ? kQzChanThree : kQzChanOne;
    int result = view->Attach(image, type, nullptr, kQzDitherMethodThreshold);
    if (result == kQzOk) result = resized->Attach(view.get(), w, h, 1);
    if (result == kQzOk) result = small->CreateForOverwrite(type, w, h, nullptr);
    // The pixels are worked out during this copy: small pulls them through resized, which pulls
    // them through view from image.
    if (result == kQzOk) result = CopyImage(small.get(), resized.get(), channels, 0, nullptr, 1);
    if (result != kQzOk) return result;
    if (!letterbox) {
        SetImage(small.release());
        return kQzOk;
    }
    // Exif thumbnails are always 160 x 120: the picture centred on white. The
    // box keeps its fill: the white beside the picture is that fill.
    std::unique_ptr<QzXMemoryImage> boxed(new QzXMemoryImage);
    if (!boxed) return kQzOutOfMemory;
    result = boxed->Create(type, boxWidth, boxHeight, nullptr);
    if (result != kQzOk) return result;
    // A 3000 x 2000 picture becomes 160 x 106, so left is 0 and top is (120 - 106) / 2 = 7,
    // leaving 7 white rows above and below.
    const int left = (boxWidth - w) / 2, top = (boxHeight - h) / 2;
    result =
        CopyImageRect(boxed.get(),
                      QzRect(static_cast<int16_t>(left), static_cast<int16_t>(top),
                             static_cast<int16_t>(left + w), static_cast<int16_t>(top + h)),
                      small.get(), QzRect(0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)),
                      channels, 0, nullptr, 1);
    if (result != kQzOk) return result;
    // The old image is replaced only after each step has worked, so a failure leaves the
    // document's image as it was.
    SetImage(boxed.release());
    return kQzOk;
}
