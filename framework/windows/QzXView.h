// The framework's view: window input turned into numbered hooks (mouse with
// the point and modifier codes, hover, timers, activation, drawing), the
// geometry of what is shown as three rectangles, scrolling, and the sound
// clip of a picture played through one player that all views share and that
// timer 19000 polls every second.
#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>

#include "core/base/QzRect.h"
#include "framework/app/QzMIdleEventHandler.h"
#include "platform/ui/QzView.h"

class QzXSoundPlayer;

class QzXView : public QzView, public QzMIdleEventHandler
{
public:
    static constexpr int kSoundTimer = 19000;
    static constexpr int kSoundPollMs = 1000;
    static constexpr int kFirstHoverTimer = 20000;

    QzXView();
    // Timers stop; a clip that plays is stopped and the shared player goes.
    ~QzXView() override;

    // The numbered hooks.
    virtual void OnInitialDocument() = 0;
    virtual void DocumentSizeChanged();
    virtual int OnSetCursor(QPoint point, int modifiers);
    virtual void OnDoubleClick(QPoint point, int message, int modifiers);
    // Non-zero makes the view hold the mouse until the button goes up.
    virtual int OnButtonDown(QPoint point, int message, int modifiers);
    virtual void OnMouseMove(QPoint point, int modifiers);
    virtual void OnButtonUp(QPoint point, int modifiers);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    // Draws rect (client coordinates).
    virtual void Draw(QzDC* dc, const QRect& rect) = 0;
    virtual void OnTimerEvent(int id) { (void)id; }
    virtual void OnActivate() { active_ = true; }
    virtual void OnDeactivate() { active_ = false; }
    // Recomputes the document and visible rectangles.
    virtual void RecalcSizes() = 0;
    virtual void ScrollBy(int dx, int dy);
    virtual void UpdateScrollBars() {}
    // Plays the clip at path; 0 when it cannot be opened.
    virtual int PlaySound(const QString& path);
    virtual void StopSound();
    virtual void OnSoundStopped() {}
    virtual uint32_t GetDocumentKind() = 0;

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
    void SetVisibleRect(const QzRect& rect) { visible_ = rect; }
    void SetClientRect(const QzRect& rect) { client_ = rect; }

private:
    int lineStep_ = 16;
    bool active_ = false;
    bool mouseInside_ = false;
    int hoverTimer_;
    QzRect client_{0, 0, 0, 0};
    QzRect document_{0, 0, 0, 0};
    QzRect visible_{0, 0, 0, 0};
};
