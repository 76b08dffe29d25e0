// The common part of the selection tools: tracking the left button, the
// exclusive-or rubber band, a click that deselects, and a drag that starts
// on the selection and moves it (cutting it out, or copying it with
// Control). A new shape always replaces the selection; no modifier changes
// what a shape does.
//
// The rubber band is drawn by inverting, so drawing it twice restores the
// window. What is on the window is kept as a list of figures in client
// coordinates and removed by drawing exactly that list again, so the tool's
// state may change while the band is shown without leaving a trace; the view
// calls DrawFeedback before and after it paints.
#pragma once

#include <QPoint>
#include <cstdint>
#include <vector>

#include "core/base/QzRect.h"
#include "editing/tools/QzXImageToolBase.h"

class QzList;
class QzXImage;
class QzXImageDocument;
class QzXImageView;

class QzXToolSelect : public QzXImageToolBase
{
public:
    static constexpr uint32_t kSelectionFamily = 0x20000;
    static constexpr int kModShift = 0x400;
    static constexpr int kModControl = 0x1000;
    // A press and release this close (picture pixels, in x and in y) is a
    // click.
    static constexpr int kClickSlop = 2;
    // What is left of a dragged selection on the picture, in screen pixels.
    static constexpr int kMoveStrip = 8;

    QzXToolSelect(int commandId, uint32_t kind);
    ~QzXToolSelect() override;

    // Shape, move and copy cursors.
    void SetCursorCodes(const int16_t codes[3]) override;
    int GetShapeCursor() const { return shapeCursor_; }
    int GetMoveCursor() const { return moveCursor_; }
    int GetCopyCursor() const { return copyCursor_; }
    int GetCurrentCursor() const { return currentCursor_; }

    int SetOptionA(int32_t) override { return 1; }
    int SetOptionB(int32_t) override { return 1; }
    void GetOptionA(int32_t* out) const override {
        if (out) *out = 0;
    }
    void GetOptionB(int32_t* out) const override {
        if (out) *out = 0;
    }

    int OnSetCursor(QzView* view, QPoint point, int modifiers) override;
    void OnDoubleClick(QzView* view, QPoint point, int modifiers) override;
    void Cancel(QzView* view) override;
    void DrawFeedback() override;
    void Activate(QzView* view) override;
    void OnViewActivated(QzView* view) override;
    void OnViewDeactivated(QzView* view) override;
    void OnViewDestroyed(QzView* view) override;

    bool IsTracking() const { return tracking_; }
    bool IsMoving() const { return moving_; }
    bool IsFeedbackOnScreen() const { return onScreen_; }

protected:
    // One piece of rubber band as it went onto the window.
    struct Figure {
        enum Kind { kRect, kEllipse, kLine, kMove };
        Kind kind = kRect;
        QzRect rect;      // client rectangle (kRect, kEllipse)
        QzPoint a{0, 0};  // client line (kLine); origin and point (kMove), picture
        QzPoint b{0, 0};
    };

    QzXImageView* ImageView() const;
    QzXImageDocument* Document() const;
    QzXImage* TopImage() const;

    // current := the picture point under the client point.
    void TrackPoint(QPoint point);
    int BeginTrack(QPoint point);
    void EndTrack(QPoint point);

    // Drops a floating picture, or deselects the top picture; the outline is
    // made again.
    void ClearSelection();
    void ClearSelectionIfNew();
    bool IsPointInSelection(QzPoint point) const;
    // point kept so that a strip of the dragged selection stays on the
    // picture.
    QzPoint KeepMoveOnPicture(QzPoint origin, QzPoint point) const;
    // Moves the selected pixels by point - origin: lifted into a floating
    // picture first (cut out, or copied), then offset; one undo step.
    void CommitMove(QzPoint origin, QzPoint point, bool copy);
    // Builds a mask from the points in picture coordinates (a new selection
    // after an undo step).
    void SelectPolygon(QzList* points, int16_t smooth, int16_t feather);
    // Feather of the free-hand and polygon tools: hard edges on indexed
    // pictures, a pixel's softening elsewhere.
    int16_t PathFeather() const;

    void SetMoveCursor(int modifiers);
    void SetShapeCursor(int modifiers);
    static bool IsCopyModifier(int modifiers) { return (modifiers & kModControl) != 0; }

    // The figures that show the tool's state now (each tool).
    virtual void BuildFigures(std::vector<Figure>& out) = 0;
    // Shows the rubber band when it is off the window, removes it when on.
    void DrawShapeFeedback();
    // The figures of a move of the selection from origin to point.
    void AddMoveFigure(std::vector<Figure>& out, QzPoint origin, QzPoint point) const;
    // A line between two picture points.
    void AddLineFigure(std::vector<Figure>& out, QzPoint from, QzPoint to) const;
    // Draws one more segment of a path while the band is on the window.
    void XorSegment(QzPoint from, QzPoint to);
    void XorFigure(const Figure& figure);

    int combineMode_ = 1;
    bool tracking_ = false;
    bool feedbackShown_ = false;
    int16_t penWidth_ = 1;
    int16_t penHeight_ = 1;
    bool moving_ = false;
    int shapeCursor_ = 10;
    int moveCursor_ = 7;
    int copyCursor_ = 83;
    QzPoint current_{0, 0};
    QzPoint last_{0, 0};
    int currentCursor_ = 10;

private:
    bool onScreen_ = false;
    std::vector<Figure> drawn_;  // on the window while onScreen_
};

// A press-and-drag shape spanned by two corners.
class QzXToolSelectBox : public QzXToolSelect
{
public:
    using QzXToolSelect::QzXToolSelect;

    int OnButtonDown(QzView* view, QPoint point, int modifiers) override;
    void OnMouseMove(QzView* view, QPoint point, int modifiers) override;
    void OnButtonUp(QzView* view, QPoint point, int modifiers) override;

protected:
    // The ordered rectangle of start and last (right and bottom included).
    QzRect SpannedRect() const;
    // The spanned box on the window as a rectangle or an ellipse.
    void AddBoxFigure(std::vector<Figure>& out, Figure::Kind kind) const;
    virtual void MakeShape(const QzRect& spanned) = 0;

    QzPoint start_{0, 0};
    QzPoint end_{0, 0};
};
