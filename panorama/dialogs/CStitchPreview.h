// CStitchPreview: a panorama picture scaled into a window of the stitch
// dialogs. It scales by a fit mode, places the copy by an alignment, scrolls
// it sideways when it is wider than the window and, in manual stitching,
// shows the red and blue alignment indicators that the user drags onto
// corresponding places; their positions are kept in picture coordinates.
#pragma once

#include "panorama/PanoBuffer.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QScrollBar;

constexpr int kPanoFitInside = 1;
constexpr int kPanoFitWidth = 2;
constexpr int kPanoFitHeight = 3;
constexpr int kPanoAlignLeft = 11;
constexpr int kPanoAlignRight = 12;
constexpr int kPanoAlignCentre = 13;
constexpr int kPanoAlignEnd = 14;
constexpr int kPanoIndicatorsHidden = 21;
constexpr int kPanoIndicatorsShown = 22;

class CStitchPreview : public QWidget
{
    Q_OBJECT
public:
    explicit CStitchPreview(QWidget* parent = nullptr);
    ~CStitchPreview() override;

    // 1-3, 11-14, 21-22; other values are ignored.
    void SetFitMode(int mode);
    void SetAlignment(int alignment);
    void SetIndicatorMode(int mode);
    int FitMode() const { return fitMode_; }
    int Alignment() const { return alignment_; }
    int IndicatorMode() const { return indicatorMode_; }
    // Shows or hides the horizontal scroll bar (made when first shown).
    void ShowHorizontalScrollBar(bool show);
    QScrollBar* HorizontalScrollBar() const { return hBar_; }

    // Shows the picture (null or empty: the area is cleared); with
    // resetIndicators the indicators go to their default places. 1, or 0
    // when the scaled copy cannot be made.
    int SetImage(const PanoBuffer* picture, bool resetIndicators);
    // The indicators in picture coordinates, red first.
    void GetIndicators(QPoint* red, QPoint* blue) const;
    void SetIndicators(QPoint red, QPoint blue);

    // The drawing area: the widget less its scroll bar, at the origin.
    QRect DrawingArea() const;
    // The scaled copy's size (empty without a picture) and the scale.
    QSize CopySize() const { return copy_.size(); }
    double Scale() const { return scaleX_; }
    // How far the copy is moved left: the scroll position when it is wider
    // than the area and scrolls, otherwise by the alignment.
    int HorizontalOffset() const;
    // Where the copy's first visible column lands in the area.
    int DestinationX() const;
    QPoint ToWindow(QPoint picture) const;
    QPoint ToPicture(QPoint window) const;
    // The indicator that the last drag moved (drawn on top, hit first).
    int TopIndicator() const { return topIndicator_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ResetIndicators();
    void UpdateScrollBar();
    void PlaceScrollBar();

    QScrollBar* hBar_ = nullptr;
    QImage copy_;  // the scaled picture
    int fitMode_ = kPanoFitInside;
    int alignment_ = kPanoAlignLeft;
    int indicatorMode_ = kPanoIndicatorsHidden;
    QPoint indicators_[2];  // picture coordinates, red first
    int dragIndex_ = -1;
    int topIndicator_ = 0;
    double scaleX_ = 0, scaleY_ = 0;
    QRect imageRect_;  // where the copy was last drawn
    QRect limitRect_;  // the picture: (0, 0, width, height)
    QPoint dragOffset_;
};
