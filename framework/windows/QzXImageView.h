// The view of an image document at a zoom ratio: it converts between client
// and picture coordinates, draws the document's display list through a
// display context (in one pass, or in tiles of 256 x 256 when one pass
// fails), hands the mouse to the active image tool, redraws the selection
// outline at most every 100 ms while the program idles, zooms through the
// zoom steps keeping the view's centre, plays, stops, records and deletes
// the picture's sound clip, offers its context menu on a right click, shows
// the picture's size in the status bar and prints the top picture on one
// page. The program derives its own image view.
//
// Coordinates: the document rectangle is (0, 0, zoomed width, zoomed
// height), the visible rectangle the part of it shown, in zoomed pixels;
// picture coordinates are the base picture's pixels. Divisions truncate
// toward zero.
#pragma once

#include <QPoint>
#include <cstdint>

#include "core/base/QzRect.h"
#include "framework/documents/QzXDisplayList.h"
#include "framework/windows/QzXView.h"
#include "resources/QzCommandIds.h"

class QzXDocumentFile;
class QzXImageDocument;
class QzXPrintDialog;

class QzXImageView : public QzXView, public QzXImageCoordinates
{
public:
    static constexpr unsigned kIdZoomIn = QzImageCmd::kZoomIn;
    static constexpr unsigned kIdZoomOut = QzImageCmd::kZoomOut;
    static constexpr unsigned kIdPlaySound = QzImageCmd::kPlaySound;
    static constexpr unsigned kIdStopSound = QzImageCmd::kStopSound;
    static constexpr unsigned kIdRecordSound = QzImageCmd::kRecordSound;
    static constexpr unsigned kIdDeleteSound = QzImageCmd::kDeleteSound;
    static constexpr unsigned kIdStatusPictureSize = 44;
    static constexpr int kTileSide = 256;
    static constexpr uint32_t kFeedbackMs = 100;
    static constexpr uint32_t kDocumentKind = 0x10000;

    QzXImageView();
    // The tool manager hears that the view is gone.
    ~QzXImageView() override;

    QzXImageDocument* GetImageDocument() const;

    // Hook called with the print dialog before it runs. [nothing]
    virtual void AttachPrintInfo(QzXPrintDialog* dialog) { (void)dialog; }
    // Prints the top picture alone on one page.
    virtual void Print();
    // The print dialog Print runs (the caller's). [a QzXPrintDialog]
    virtual QzXPrintDialog* CreatePrintDialog();
    // Runs the recorder of the picture's sound clip for file modally; 1 when
    // a clip was saved. [0: the framework has no recorder]
    virtual int RecordSoundClip(QzXDocumentFile* file) {
        (void)file;
        return 0;
    }
    // Where Print puts a picture of the inches at dpi on a page of the
    // printer dots, leaving room for the caption lines asked for: centred,
    // shrunk to fit when larger.
    static QzRect PicturePlacement(int dpi, double inchesWide, double inchesHigh, int pageWidth,
                                   int pageHeight, int titleLine, int secondLine, int dateLine);

    // ---- zoom and coordinates ----
    void SetZoom(int numerator, int denominator) override;
    void GetZoom(int* numerator, int* denominator) const override;
    QSize GetPictureSize() const override;
    QzPoint ClientToImagePoint(QzPoint point, bool roundUp) const;
    QzPoint ImageToClientPoint(QzPoint point, bool roundUp) const;
    QzRect ClientToImageRect(const QzRect& client) const override;
    QzRect ImageToClientRect(const QzRect& image) const override;
    // Zooms to the ratio with the picture point at the view's centre, as far
    // as the document allows.
    void ZoomAroundPoint(QzPoint point, int numerator, int denominator);
    // One zoom step in or out.
    void ZoomIn();
    void ZoomOut();

    // Draws the display list over rect (client coordinates) in one pass; 0,
    // or the context's answer when it could not begin.
    int DrawDisplayList(QzXDisplayContext* dc, const QzRect& rect);

    // QzXView
    void OnInitialDocument() override;
    void DocumentSizeChanged() override;
    int OnSetCursor(QPoint point, int modifiers) override;
    void OnDoubleClick(QPoint point, int message, int modifiers) override;
    int OnButtonDown(QPoint point, int message, int modifiers) override;
    void OnMouseMove(QPoint point, int modifiers) override;
    void OnButtonUp(QPoint point, int modifiers) override;
    void Draw(QzXDisplayContext* dc, const QzRect& rect) override;
    void DrawFeedback(QzXDisplayContext* dc, const QzRect& rect) override;
    void OnActivate() override;
    void OnDeactivate() override;
    // The picture's context menu at point, its commands going the way the
    // main window routes them.
    void OnRightButtonDown(QPoint point) override;
    void RecalcSizes() override;
    uint32_t GetDocumentKind() override { return kDocumentKind; }
    void OnIdleEvent() override;

    // The milliseconds clock of the feedback redraws: the application's
    // when there is one.
    static uint32_t Now();

private:
    void RecordSound();
    void DeleteSound();
    void ToolFeedback();

    int16_t numerator_ = 1;
    int16_t denominator_ = 1;
    uint32_t feedbackTick_ = 0;
};
