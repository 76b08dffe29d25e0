/*
 * Moves pictures between the program and the system clipboard, encoding only when a format is
 * asked for. Copying stores a tiled duplicate and hands Qt a QzPromisedMimeData that points back
 * to the clipboard object; a later request runs through retrieveData and RenderFormat to EncodeBmp
 * or EncodePng. Pasting runs the other way through DecodeBmp or DecodePng. Qt may keep the mime
 * data longer than the clipboard object lives, so the owner pointer inside it must be cleared or
 * passed on before that object goes.
 */
#include "framework/app/QzXClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include "core/base/QzMemory.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/convert/QzXModeChanger.h"
#include "core/image/QzBmpFileFraming.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXBitmapImage.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/app/QzXApplication.h"

// What the system clipboard holds while this program promises a picture:
// the list of formats, with their bytes made by the promising object when
// they are asked for. Qt owns it once it is on the clipboard.
class QzPromisedMimeData : public QMimeData
{
public:
    QzPromisedMimeData(QzXClipboard* owner, const QStringList& formats)
        : owner_(owner), formats_(formats) {}

    QStringList formats() const override { return formats_; }
    void SetOwner(QzXClipboard* owner) { owner_ = owner; }
    QzXClipboard* GetOwner() const { return owner_; }

protected:
    // Qt calls this when a reader wants the bytes. An invalid QVariant tells the reader there is
    // no data, which covers a withdrawn promise, a format outside the list and an encoder that
    // failed with empty bytes.
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        if (!owner_ || !formats_.contains(mimeType)) return QVariant();
        const QByteArray bytes = owner_->RenderFormat(mimeType);
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }

private:
    QzXClipboard* owner_;  // null once the promise can no longer be kept
    QStringList formats_;
};

namespace {

// Set by PutOnClipboard but not by Paste, so after a paste it can still differ from the
// application's clipboard object.
QzXClipboard* g_currentClipboard = nullptr;

// Null when no application object exists or it is a plain QCoreApplication, which has no
// clipboard; callers must test for it.
QClipboard* SystemClipboard() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? app->clipboard() : nullptr;
}

}  // namespace

QzXClipboard::~QzXClipboard() {
    // Qt may still hold the mime data with a raw pointer to this object, and a later request would
    // call into freed memory.
    WithdrawPromise();
    if (g_currentClipboard == this) g_currentClipboard = nullptr;
}

void QzXClipboard::PutOnClipboard() {
    // SetClipboard goes first because it empties the system clipboard; a promise made before it
    // would be wiped at once.
    if (QzXApplication* app = QzXApplication::Get()) app->SetClipboard(this, 0);
    g_currentClipboard = this;
    AnnounceFormats();
}

void QzXClipboard::ReleaseData() { WithdrawPromise(); }

QByteArray QzXClipboard::RenderFormat(const QString&) { return QByteArray(); }

QzXClipboard* QzXClipboard::GetCurrent() { return g_currentClipboard; }

void QzXClipboard::EmptySystemClipboard() {
    if (QClipboard* clipboard = SystemClipboard()) clipboard->clear();
}

void QzXClipboard::Promise(const QStringList& formats) {
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard) return;
    // The old mime data loses its owner before setMimeData replaces it. From then on Qt owns the
    // new object, and promise_, a QPointer, turns null by itself when Qt deletes it.
    WithdrawPromise();
    auto* data = new QzPromisedMimeData(this, formats);
    promise_ = data;
    clipboard->setMimeData(data);
}

void QzXClipboard::TakeOverPromise(const QMimeData* data) {
    // Data from another program is not a QzPromisedMimeData, so the cast gives null and nothing
    // changes. The const is cast away only to change the owner.
    auto* promise = const_cast<QzPromisedMimeData*>(dynamic_cast<const QzPromisedMimeData*>(data));
    if (!promise) return;
    WithdrawPromise();
    promise->SetOwner(this);
    promise_ = promise;
}

void QzXClipboard::WithdrawPromise() {
    // The owner is cleared only while it is still this object. After another object has taken the
    // promise over, withdrawing here must not cut off the new owner.
    if (promise_ && promise_->GetOwner() == this) promise_->SetOwner(nullptr);
    promise_ = nullptr;
}

// ---- pictures ----

QzXImageClipboard::~QzXImageClipboard() {
    // The owner releases the data first; a picture still held here would
    // only leak.
    delete picture_;
}

void QzXImageClipboard::ReleaseData() {
    QzXClipboard::ReleaseData();
    delete picture_;
    picture_ = nullptr;
}

void QzXImageClipboard::CopyImage(QzXImage* picture) {
    // The old picture goes before the new copy is tried, so a failed copy leaves the object empty
    // and RenderFormat answers any earlier promise with no bytes.
    delete picture_;
    picture_ = nullptr;
    if (!picture) return;
    auto* copy = new QzXTmmImage;
    if (!copy) return;
    if (copy->CopyFrom(picture, nullptr) != kQzOk) {
        delete copy;
        return;
    }
    // The picture must be in place before PutOnClipboard, since AnnounceFormats promises nothing
    // without one.
    picture_ = copy;
    PutOnClipboard();
}

QzXTmmImage* QzXImageClipboard::CreatePastedImage() const {
    if (!picture_) return nullptr;
    auto* copy = new QzXTmmImage;
    if (!copy) return nullptr;
    if (copy->CopyFrom(picture_, nullptr) != kQzOk) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void QzXImageClipboard::AnnounceFormats() {
    if (!picture_) return;
    Promise({QString::fromLatin1(kMimeBmp), QString::fromLatin1(kMimePng)});
}

QByteArray QzXImageClipboard::RenderFormat(const QString& mimeType) {
    if (!picture_) return QByteArray();
    if (mimeType == QLatin1String(kMimeBmp)) return EncodeBmp(picture_);
    if (mimeType == QLatin1String(kMimePng)) return EncodePng(picture_);
    return QByteArray();
}

int QzXImageClipboard::IsPictureAvailable() {
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && (data->hasFormat(QLatin1String(kMimeBmp)) ||
                    data->hasFormat(QLatin1String(kMimePng)))
               ? 1
               : 0;
}

int QzXImageClipboard::Paste() {
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data) return kNothingToPaste;
    // The status also decides whether PNG is tried. A BMP that is missing or has no bytes leaves
    // kNothingToPaste and PNG gets its turn; a BMP that DecodeBmp refuses puts its own status
    // here, and the paste ends with that answer.
    int status = kNothingToPaste;
    QzXTmmImage* pasted = nullptr;
    if (data->hasFormat(QLatin1String(kMimeBmp))) {
        const QByteArray bytes = data->data(QLatin1String(kMimeBmp));
        if (!bytes.isEmpty()) pasted = DecodeBmp(bytes, &status);
    }
    if (!pasted && status == kNothingToPaste && data->hasFormat(QLatin1String(kMimePng))) {
        const QByteArray bytes = data->data(QLatin1String(kMimePng));
        if (!bytes.isEmpty()) pasted = DecodePng(bytes, &status);
    }
    if (!pasted) return status;
    // The old picture is freed only now because the bytes read above may have come from this very
    // object's promise, rendered from picture_. A failed paste returns earlier and keeps the old
    // picture.
    delete picture_;
    picture_ = pasted;
    // A promise of this program's stays good: this object holds the same
    // picture and answers for it from now on.
    TakeOverPromise(data);
    // This follows TakeOverPromise because SetClipboard releases the object before; had that one
    // still owned the promise, its release would have withdrawn it.
    if (QzXApplication* app = QzXApplication::Get()) app->SetClipboard(this, 1);
    return kQzOk;
}

QzXTmmImage* QzXImageClipboard::DecodeBmp(const QByteArray& bytes, int* status) {
    *status = kQzNotSupported;
    QzMemHandle block = QzPackedDibFromBmpFile(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                               size_t(bytes.size()));
    if (!block) return nullptr;
    QzXBitmapImage bitmap;
    const int attached = bitmap.AttachDib(block);
    if (attached != kQzOk) {
        // A block the bitmap did not accept is still this function's to free.
        GlobalMemFree(block);
        *status = attached;
        return nullptr;
    }
    auto* picture = new QzXTmmImage;
    if (!picture) {
        *status = kQzOutOfMemory;
        return nullptr;
    }
    *status = picture->CopyFrom(&bitmap, nullptr);
    if (*status != kQzOk) {
        delete picture;
        return nullptr;
    }
    return picture;
}

QzXTmmImage* QzXImageClipboard::DecodePng(const QByteArray& bytes, int* status) {
    *status = kQzNotSupported;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The size is checked before any pixel is decoded.
    const QSize size = reader.size();
    if (!QzXImage::IsValidSize(size.width(), size.height())) return nullptr;
    QImage image;
    // The decoded size must match the header size checked above, or the check would not cover the
    // pixels that are copied.
    if (!reader.read(&image) || image.size() != size) return nullptr;
    // Brings grey, palette and alpha images to three bytes a pixel, the layout PutPixels is told
    // to expect.
    image = image.convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) {
        *status = kQzOutOfMemory;
        return nullptr;
    }
    auto* picture = new QzXTmmImage;
    if (!picture) {
        *status = kQzOutOfMemory;
        return nullptr;
    }
    *status = picture->Create(kQzPixRGB, image.width(), image.height(), nullptr);
    if (*status == kQzOk)
        *status = picture->PutPixels(image.constBits(), size_t(image.bytesPerLine()),
                                     picture->GetBounds(), kQzChanThree, 1, 0);
    if (*status != kQzOk) {
        delete picture;
        return nullptr;
    }
    return picture;
}

QByteArray QzXImageClipboard::EncodeBmp(QzXImage* picture) {
    QzXBitmapImage bitmap;
    if (!picture || bitmap.CopyFrom(picture, nullptr) != kQzOk) return QByteArray();
    // DetachDib hands the block over to this function, which frees it once the file bytes have
    // been copied out.
    QzMemHandle block = bitmap.DetachDib();
    if (!block) return QByteArray();
    const auto* dib = static_cast<const uint8_t*>(GlobalMemLock(block));
    const std::vector<uint8_t> file = QzBmpFileFromPackedDib(dib, GlobalMemSize(block));
    GlobalMemUnlock(block);
    GlobalMemFree(block);
    return QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
}

QByteArray QzXImageClipboard::EncodePng(QzXImage* picture) {
    if (!picture) return QByteArray();
    const bool grey = picture->GetPixelType() == kQzPixGray;
    QImage image(picture->GetWidth(), picture->GetHeight(),
                 grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull()) return QByteArray();
    // Other types are read as RGB through a mode-changed view.
    QzXModeChangedImage rgb;
    // The view is declared outside the branch because source may point to it until GetPixels has
    // run.
    QzXImage* source = picture;
    if (!grey && picture->GetPixelType() != kQzPixRGB) {
        if (rgb.Attach(picture, kQzPixRGB, nullptr, kQzDitherMethodDiffusion) != kQzOk)
            return QByteArray();
        source = &rgb;
    }
    // QImage pads each row to a multiple of four bytes, so the stride is passed along: an RGB row
    // 5 pixels wide has 15 bytes of colour but a stride of 16.
    if (source->GetPixels(image.bits(), size_t(image.bytesPerLine()), source->GetBounds(),
                          grey ? kQzChanOne : kQzChanThree, 1) != kQzOk)
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return QByteArray();
    return bytes;
}
