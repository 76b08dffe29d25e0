// The framework's view: window input turned into numbered hooks (mouse with
// the point and modifier codes, hover, cursor, timers, activation, drawing),
// the geometry of what is shown as three rectangles, scrolling, and the
// sound clip of a picture played through one player that all views share and
// that timer 19000 polls every second.
//
// A view comes in two kinds. The scroll kind (the image view) scrolls its
// document with the framework's scrolling: bars shown when the document
// does not fit, lines of 8 pixels, pages of the client size, live thumb
// tracking, and a grey background outside the document. The plain kind (the
// index views) scrolls itself: its bars follow the visible and document
// rectangles, lines are 1 row or 16 pixels across, a dragged thumb moves the
// view when it is let go, and it erases nothing.
//
// Every drawing goes through a double-buffered screen display context bound
// to the view's surface; Draw is given the rectangle a paint asked for, or
// the whole client rectangle when there was no paint.
#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>

#include "core/base/QzRect.h"
#include "framework/app/QzMIdleEventHandler.h"
#include "platform/ui/QzView.h"

class QScrollBar;
class QzXDisplayContext;
class QzXSoundPlayer;

class QzXView : public QzView, public QzMIdleEventHandler
{
public:
    enum Kind { kScrollView, kPlainView };

    // The scroll-bar requests, by the codes the scrolling rules use.
    enum ScrollCode {
        kLineUp = 0,  // line left across
        kLineDown = 1,
        kPageUp = 2,
        kPageDown = 3,
        kThumbPosition = 4,  // the thumb was let go at the given position
        kThumbTrack = 5,     // the thumb is being dragged to the given position
        kTop = 6,            // left edge across
        kBottom = 7,         // right edge across
        kEndScroll = 8,
    };

    static constexpr int kSoundTimer = 19000;
    static constexpr int kSoundPollMs = 1000;
    static constexpr int kFirstHoverTimer = 20000;
    // The area around the document of the scroll kind.
    static constexpr QRgb kBackgroundGrey = 0xFFBBBBBB;  // RGB(187, 187, 187)
    static constexpr int kScrollViewLine = 8;
    static constexpr int kPlainViewLine = 16;

    explicit QzXView(Kind kind = kScrollView);
    // Timers stop; a clip that plays is stopped and the shared player goes.
    ~QzXView() override;

    Kind GetKind() const { return kind_; }

    // The numbered hooks.
    virtual void OnInitialDocument() = 0;
    // Layout, sizes and scroll bars again, and everything redrawn.
    virtual void DocumentSizeChanged();
    // Non-zero when the cursor was set.
    virtual int OnSetCursor(QPoint point, int modifiers);
    virtual void OnDoubleClick(QPoint point, int message, int modifiers);
    // Non-zero makes the view hold the mouse until the button goes up.
    virtual int OnButtonDown(QPoint point, int message, int modifiers);
    virtual void OnMouseMove(QPoint point, int modifiers);
    virtual void OnButtonUp(QPoint point, int modifiers);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    // Draws rect (client coordinates) with dc, or with a context of its own
    // when dc is null.
    virtual void Draw(QzXDisplayContext* dc, const QzRect& rect) = 0;
    // Draws the selection feedback. [nothing]
    virtual void DrawFeedback(QzXDisplayContext* dc, const QzRect& rect) {
        (void)dc;
        (void)rect;
    }
    virtual void OnTimerEvent(int id) { (void)id; }
    virtual void OnActivate() { active_ = true; }
    virtual void OnDeactivate() { active_ = false; }
    // That client rectangle, or the whole client area when null, is drawn
    // again, background first.
    virtual void InvalidateRect(const QzRect* rect);
    // Recomputes the document and visible rectangles.
    virtual void RecalcSizes() = 0;
    // Moves the visible rectangle and the window's content and shows the
    // result at once.
    virtual void ScrollBy(int dx, int dy);
    virtual void OnRightButtonDown(QPoint point) { (void)point; }
    virtual void UpdateScrollBars();
    // Plays the clip at path; 0 when it cannot be opened.
    virtual int PlaySound(const QString& path);
    virtual void StopSound();
    virtual void OnSoundStopped() {}
    virtual uint32_t GetDocumentKind() = 0;
    // The saved paint rectangle: copied out and forgotten, answering 1; 0
    // when none is saved.
    virtual int TakePaintRect(QRect* out);
    // A paint: its update rectangle is saved for the drawing that follows.
    virtual void OnPaintHook(const QRect& updateRect);

    // Draws through a double-buffered screen context: the saved paint
    // rectangle, else the whole client rectangle.
    void OnDraw();
    // A scroll-bar request (ScrollCode) of the horizontal or vertical bar;
    // position counts for the thumb codes.
    void OnScroll(Qt::Orientation orientation, int code, int position);
    // The view's answer to the cursor being at point (client coordinates)
    // with the modifier codes: the framework's default cursor outside the
    // client area, else OnSetCursor's.
    int SetCursorAt(QPoint point, int modifiers);

    // What the image view adds: the zoom (numerator / denominator) and the
    // size of the picture shown; the frames fit themselves by them.
    virtual void GetZoom(int* numerator, int* denominator) const;
    virtual void SetZoom(int numerator, int denominator) {
        (void)numerator;
        (void)denominator;
    }
    // The picture's size; empty when there is none.
    virtual QSize GetPictureSize() const { return QSize(); }

    void OnIdleEvent() override {}

    const QzRect& GetClientRect() const { return client_; }
    const QzRect& GetDocRect() const { return document_; }
    const QzRect& GetVisibleRect() const { return visible_; }
    bool IsActive() const { return active_; }
    bool IsMouseInside() const { return mouseInside_; }
    int GetHoverTimerId() const { return hoverTimer_; }
    // The bars (children of the view); null while not made yet.
    QScrollBar* GetScrollBar(Qt::Orientation orientation) const;
    static QzXSoundPlayer* GetSharedPlayer();

    // QzView's entries, turned into the hooks above.
    void OnInitialUpdate() override;
    void OnActivateView(bool activate, QzView* activated, QzView* deactivated) override;
    void OnPaint(const QRect& updateRect) override;
    bool OnMouseMessage(int message, const QPoint& point, int modifiers) override;
    void OnSize(int width, int height) override;
    void OnTimer(int id) override;

protected:
    void SetDocRect(const QzRect& rect) { document_ = rect; }
    // The whole client area as the window now is (the client rectangle may
    // have been narrowed to a small document).
    QzRect GetFullClientRect() const;
    void SetVisibleRect(const QzRect& rect) { visible_ = rect; }
    void SetClientRect(const QzRect& rect) { client_ = rect; }

    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The client area: the window less the bars that show.
    QRect ClientArea() const;
    // The size processing with the client area as it now is.
    void ClientAreaChanged();
    void UpdateScrollViewBars();
    void UpdatePlainViewBars();
    // Shows or hides a bar; the client area follows when that changed it.
    void ShowBar(QScrollBar* bar, bool show);
    void PlaceBars();
    // The background of the scroll kind: grey outside the document.
    void EraseBackground(const QRect& rect);
    // A modifier key went down or up: the cursor follows it at once.
    void ModifierKeyChanged(QKeyEvent* e, bool down);
    int ScrollViewPosition(Qt::Orientation orientation, int code, int position) const;
    int PlainViewPosition(Qt::Orientation orientation, int code, int position) const;
    void BarAction(Qt::Orientation orientation, int action);

    Kind kind_;
    int lineStep_ = kPlainViewLine;
    bool active_ = false;
    bool mouseInside_ = false;
    int hoverTimer_;
    QzRect client_{0, 0, 0, 0};
    QzRect document_{0, 0, 0, 0};
    QzRect visible_{0, 0, 0, 0};
    QRect paintRect_;  // empty when none is saved
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    QRect lastClientArea_;  // the client area the size processing last saw
    bool updatingBars_ = false;
};
