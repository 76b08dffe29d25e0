// The picture window's view and frame. The view shows the document's display
// list at its zoom, scrolled by the window's bars; the frame always shows the
// zoom in its title, 100% included, so the user can tell a picture shown
// whole from one shown at its size.
#pragma once

#include <QString>

#include "framework/documents/QzXDisplayList.h"
#include "framework/windows/QzXFrameWindows.h"
#include "framework/windows/QzXView.h"

class QzXImageDocument;

class QzXVelmoraView : public QzXView, public QzXImageCoordinates
{
public:
    QzXVelmoraView() = default;

    QzXImageDocument* GetImageDocument() const;

    // QzXView
    void OnInitialDocument() override;
    void Draw(QzXDisplayContext* dc, const QzRect& rect) override;
    void RecalcSizes() override;
    uint32_t GetDocumentKind() override { return 0x10000; }
    void GetZoom(int* numerator, int* denominator) const override;
    void SetZoom(int numerator, int denominator) override;
    QSize GetPictureSize() const override;
    void OnUpdate(QzView* sender, long hint, void* hintObject) override;

    // QzXImageCoordinates: picture pixels against client pixels at the zoom
    // and scroll position.
    QzRect ClientToImageRect(const QzRect& client) const override;
    QzRect ImageToClientRect(const QzRect& image) const override;

private:
    // One drawing of the display list over rect; the first failing status.
    int DrawPass(QzXDisplayContext* dc, const QzRect& rect);

    int numerator_ = 1;
    int denominator_ = 1;
};

class QzXVelmoraFrameWindow : public QzXImageFrameWindow
{
public:
    // " (N%)" for every zoom, 1:1 included; empty without a view.
    QString GetTitleSuffix(QzXView* view) const override;
};
