// A view: the widget (a QWidget) that shows a document inside a child frame. Commands
// that reach it go on to its document. It draws on a persistent surface
// (QzWindowSurface): code may draw on it at any time, outside paint events
// too (exclusive-or feedback, drawing on idle passes), and paintEvent only
// copies the surface to the screen, after OnPaint has drawn the part that is
// invalid (never drawn yet, or invalidated since). A paint therefore never
// wipes out feedback drawn on the surface.
//
// Mouse input arrives as numbered messages with client coordinates and the
// modifier codes (shift 0x400, control 0x1000). The view holds the mouse
// (QWidget::grabMouse) only when its answer to the left button going down
// asks for it, until the button goes up; without that it hears only of what
// happens over itself.
#pragma once

#include <QWidget>

#include "platform/ui/QzCmdTarget.h"
#include "platform/ui/QzWindowSurface.h"
#include "platform/ui/QzWnd.h"

class QzChildFrame;
class QzDocument;

// The mouse messages a view receives.
constexpr int kQzMouseMove = 0x200;
constexpr int kQzLButtonDown = 0x201;
constexpr int kQzLButtonUp = 0x202;
constexpr int kQzLButtonDblClk = 0x203;
constexpr int kQzRButtonDown = 0x204;
constexpr int kQzRButtonUp = 0x205;
constexpr int kQzRButtonDblClk = 0x206;

// The modifier codes of mouse messages.
constexpr int kQzModShift = 0x400;
constexpr int kQzModControl = 0x1000;
int QzModifierCode(Qt::KeyboardModifiers modifiers);

class QzView : public QWidget, public QzCmdTarget, public QzWnd
{
public:
    explicit QzView(QWidget* parent = nullptr);
    ~QzView() override;  // leaves its document

    QzDocument* GetDocument() const { return document_; }
    // The child frame the view is in, or null.
    QzChildFrame* GetParentFrame() const;

    // The document is ready to be shown. [OnUpdate(null, 0, null)]
    virtual void OnInitialUpdate();
    // The document changed (UpdateAllViews). [everything is invalid]
    virtual void OnUpdate(QzView* sender, long hint, void* hintObject);
    // The view became the frame's active view (activate) or stopped being it.
    virtual void OnActivateView(bool activate, QzView* activated, QzView* deactivated);

    // The drawing surface and its display device.
    QzWindowSurface& GetSurface() { return surface_; }
    QzDC* GetDC() { return surface_.GetDC(); }
    // Marks a client rectangle, or the whole client area, to be drawn again
    // by OnPaint before the next copy to the screen.
    void Invalidate(const QRect& rect);
    void Invalidate();
    // Draws what is invalid and copies it to the screen now.
    void UpdateWindow();
    // Draws updateRect (client coordinates), the bounds of the invalid part,
    // on the surface through GetDC(). [nothing]
    virtual void OnPaint(const QRect& updateRect);

    // A mouse message (kQzMouseMove ...) at point with modifier codes. For
    // kQzLButtonDown, true makes the view hold the mouse until the button
    // goes up. [false]
    virtual bool OnMouseMessage(int message, const QPoint& point, int modifiers);
    bool HasCapture() const;
    void ReleaseCapture();

    // The client area's new size. [nothing]
    virtual void OnSize(int width, int height);

    // Its own map, then its document's.
    bool OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    friend class QzDocument;  // sets document_ as views join and leave

    QzDocument* document_ = nullptr;
    QzWindowSurface surface_;
    bool captured_ = false;
};
