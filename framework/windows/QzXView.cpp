#include "framework/windows/QzXView.h"

#include <QCursor>

#include "framework/app/QzXApplication.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/services/QzXSoundPlayer.h"
#include "platform/ui/QzChildFrame.h"

namespace {
int g_nextHoverTimer = QzXView::kFirstHoverTimer;
// One player for every view: a new clip replaces the one that plays.
QzXSoundPlayer* g_sharedPlayer = nullptr;
constexpr unsigned kIdsNoSoundDevice = 52;
constexpr int kHoverPollMs = 250;
}  // namespace

QzXView::QzXView() : hoverTimer_(g_nextHoverTimer++) {
    if (!g_sharedPlayer) g_sharedPlayer = QzXSoundPlayer::Create();
    setMouseTracking(true);
}

QzXView::~QzXView() {
    if (mouseInside_) KillTimer(hoverTimer_);
    KillTimer(kSoundTimer);
    if (g_sharedPlayer) {
        if (!g_sharedPlayer->IsDone()) g_sharedPlayer->Stop();
        g_sharedPlayer->Close();
        OnSoundStopped();
        delete g_sharedPlayer;
        g_sharedPlayer = nullptr;
    }
}

QzXSoundPlayer* QzXView::GetSharedPlayer() { return g_sharedPlayer; }

void QzXView::GetZoom(int* numerator, int* denominator) const {
    if (numerator) *numerator = 1;
    if (denominator) *denominator = 1;
}

void QzXView::DocumentSizeChanged() {
    if (QzChildFrame* frame = GetParentFrame()) frame->RecalcLayout(true);
    RecalcSizes();
    UpdateScrollBars();
    Invalidate();
}

int QzXView::OnSetCursor(QPoint, int) { return 0; }
void QzXView::OnDoubleClick(QPoint, int, int) {}
int QzXView::OnButtonDown(QPoint, int, int) { return 0; }
void QzXView::OnMouseMove(QPoint, int) {}
void QzXView::OnButtonUp(QPoint, int) {}

void QzXView::OnMouseEnter() {
    mouseInside_ = true;
    SetTimer(hoverTimer_, kHoverPollMs);
}

void QzXView::OnMouseLeave() {
    mouseInside_ = false;
    KillTimer(hoverTimer_);
}

void QzXView::ScrollBy(int dx, int dy) {
    visible_.Offset(static_cast<int16_t>(dx), static_cast<int16_t>(dy));
    UpdateScrollBars();
    Invalidate();
    UpdateWindow();
}

int QzXView::PlaySound(const QString& path) {
    if (!QzXSoundPlayer::HasFactory()) {
        QzMessageBoxRequest request;
        request.owner = this;
        request.text = QzXApplication::LoadText(kIdsNoSoundDevice);
        return static_cast<int>(QzMessageBox(request));
    }
    if (!g_sharedPlayer) g_sharedPlayer = QzXSoundPlayer::Create();
    if (!g_sharedPlayer) return 0;
    if (path.isEmpty()) return 1;
    if (!g_sharedPlayer->OpenMovie(path, 0)) return 0;
    g_sharedPlayer->Play(0);
    return SetTimer(kSoundTimer, kSoundPollMs) ? 1 : 0;
}

void QzXView::StopSound() {
    if (g_sharedPlayer) {
        if (!g_sharedPlayer->IsDone()) g_sharedPlayer->Stop();
        g_sharedPlayer->Close();
    }
    OnSoundStopped();
}

void QzXView::OnInitialUpdate() {
    QzView::OnInitialUpdate();
    OnInitialDocument();
    if (QzChildFrame* frame = GetParentFrame()) frame->RecalcLayout(true);
}

void QzXView::OnActivateView(bool activate, QzView*, QzView*) {
    if (activate && !active_)
        OnActivate();
    else if (!activate && active_)
        OnDeactivate();
    active_ = activate;
}

void QzXView::OnPaint(const QRect& updateRect) {
    const QRect rect = updateRect.isEmpty() ? this->rect() : updateRect;
    Draw(GetDC(), rect);
}

bool QzXView::OnMouseMessage(int message, const QPoint& point, int modifiers) {
    switch (message) {
    case kQzLButtonDown:
        return OnButtonDown(point, kQzLButtonDown, modifiers) != 0;
    case kQzLButtonUp:
        OnButtonUp(point, modifiers);
        return false;
    case kQzLButtonDblClk:
        OnDoubleClick(point, kQzLButtonDblClk, modifiers);
        return false;
    case kQzMouseMove:
        if (!mouseInside_) OnMouseEnter();
        OnMouseMove(point, modifiers);
        return false;
    default:
        return false;
    }
}

void QzXView::OnSize(int width, int height) {
    client_ = QzRect(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
    RecalcSizes();
    UpdateScrollBars();
}

void QzXView::OnTimer(int id) {
    if (id == hoverTimer_) {
        const QPoint at = mapFromGlobal(QCursor::pos());
        if (!rect().contains(at) && !HasCapture()) OnMouseLeave();
        return;
    }
    if (id == kSoundTimer) {
        if (!g_sharedPlayer) {
            KillTimer(kSoundTimer);
        } else if (g_sharedPlayer->IsDone()) {
            KillTimer(kSoundTimer);
            StopSound();
        }
    }
    OnTimerEvent(id);
}
