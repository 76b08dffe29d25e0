// A photo placed inside a template picture: the photo shows through the
// template's pure black window, can be zoomed and moved there, and the whole
// can be shown reduced as a preview. Read-only.
//
// The template (RGB) and the placed photo (the photo resized to its placed
// size) are owned; the photo itself is not. The window and the placement are
// in view coordinates, which are the template's divided by the preview scale.
#pragma once

#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzXImage.h"

class QzXTmmImage;

class QzXTemplateImage : public QzXImage
{
public:
    QzXTemplateImage() = default;
    ~QzXTemplateImage() override;

    // Takes template (RGB only, else kQzWrongType) and finds its window.
    virtual int SetTemplate(QzXImage* templ);
    // Shows the template reduced by divisor (1: as it is).
    void SetPreviewScale(int divisor);
    // Places photo: at its own size (divided by the preview scale) with mode 1
    // when it is larger than the window both ways, else fitted to cover the
    // window; centred. placed is an empty tiled picture that becomes this
    // picture's and receives the placed photo. 1 when it was rendered.
    int SetPhoto(QzXImage* photo, QzXTmmImage* placed, int mode);
    // Zooms the placed photo by factor about point (view coordinates relative
    // to the window): never smaller than the window, never more than twice the
    // photo. 1 when the placement changed (0 also when rendering failed).
    int ZoomAt(QzPoint point, double factor);
    // Moves the placement by (dx, dy), kept inside the placed photo; 1 when it changed.
    int MovePhoto(int dx, int dy);

    void Release() override;
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    // Read-only: kQzWrongType.
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;

    const QzRect& GetWindow() const { return window_; }
    const QzRect& GetPlacement() const { return placement_; }
    const QzRect& GetPlacedSize() const { return placedSize_; }
    int GetPreviewScale() const { return previewScale_; }
    // The picture SetPhoto took to hold the placed photo, or null.
    const QzXTmmImage* GetPlacedPicture() const { return placed_; }

private:
    void FindWindow();
    void FitPhoto();
    void ClampPlacement();
    int RenderPhoto();
    // The placed photo's pixels under inWindow (view coordinates) into at,
    // rows rowBytes apart; false when they could not be read.
    bool ReadPlacedPhoto(const QzRect& inWindow, uint8_t* at, size_t rowBytes, int flag);
    // source resized bilinearly to width x height into target (created anew).
    static int ResizeInto(QzXImage* source, int width, int height, QzXImage* target);

    QzXImage* template_ = nullptr;    // owned, RGB
    QzXTmmImage* preview_ = nullptr;  // owned; the template reduced, null at scale 1
    QzXImage* photo_ = nullptr;       // not owned
    QzXModeChangedImage photoRgb_;    // the photo as RGB
    QzXTmmImage* placed_ = nullptr;   // owned: the photo at its placed size
    QzRect placedSize_;               // left and top always 0
    QzRect window_;                   // view coordinates
    QzRect placement_;                // the part of the placed photo in the window
    int16_t previewScale_ = 1;
};
