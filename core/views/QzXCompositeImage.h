// A view of one picture laid over another at an offset, blended through the
// upper picture's mask: the image document drops a floating picture into its
// base picture through it. Read-only.
//
// The base is the view's source; an overlay of another pixel type is seen as
// the base's type through a mode-changed view. Neither picture is owned.
#pragma once

#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzXImage.h"

class QzXCompositeImage : public QzXImage
{
public:
    QzXCompositeImage() = default;
    ~QzXCompositeImage() override;

    // Lays overlay over base with its top-left corner at offset (base
    // coordinates). 0, or the mode-changed view's code.
    virtual int Attach(QzXImage* base, QzXImage* overlay, QzPoint offset);
    void Release() override;
    bool AllowsConcurrentBlocks() override;
    // The composite is read-only: kQzNotSupported with kQzSubUnavailable.
    int PutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                  int flag, int throughMask) override;
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

    const QzRect& GetOverlayRect() const { return overlayRect_; }

private:
    QzXModeChangedImage converted_;  // the overlay in the base's type, when they differ
    QzXImage* overlay_ = nullptr;    // the overlay as read: itself or converted_
    QzRect overlayRect_;             // in base coordinates
};
