// The picture window's view and frame. The view shows the document's display
// list at its zoom, scrolled by the window's bars; the frame always shows the
// zoom in its title, 100% included, so the user can tell a picture shown
// whole from one shown at its size.
#pragma once

#include <QString>

#include "framework/documents/QzXDisplayList.h"
#include "framework/windows/QzXFrameWindows.h"
#include "framework/windows/QzXView.h"

class QzCVelmoraPrintDialog;
class QzXImageDocument;
class VelmoraPrintPage;

class QzXVelmoraView : public QzXView, public QzXImageCoordinates
{
public:
    // File Print prints the picture.
    QzXVelmoraView();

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

    // Prints the top picture through the program's print dialog: one
    // picture per page or photo sizes, as the user lays it out. Without a
    // printer the dialog tells the user so.
    virtual void Print();
    // Fills page with the top picture: the title with the header, the
    // shooting date stamped on a lone picture when asked for. 0, or 4 when
    // the page could not be printed.
    int PrintImagePage(QzCVelmoraPrintDialog& dialog, VelmoraPrintPage& page);
    static constexpr int kPrintFailed = 4;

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
    // With "Image Window Size" 0 the picture is shown at 1:1 in a window cut
    // to the room there is; otherwise at the framework's fitting zoom.
    int GetIdealRect(const QRect& source, const QRect& limit, QRect* out) override;
    // Fitted again only while the window keeps its fitted size and zoom,
    // and then only when the setting asks for fitting and the last fit was
    // at 1:1; a window the user resized or zoomed is left alone.
    int NeedsFit() const override;
    void SetFittedRect(const QRect& rect) override;

private:
    QzXView* ActiveView() const;
    // Whether "Image Window Size" asks for fitted windows.
    static bool SettingFits();

    mutable bool frameworkFitted_ = false;  // the last fit was the framework's
    int fitNumerator_ = 0;                  // the zoom at the last fit
    int fitDenominator_ = 0;
};
