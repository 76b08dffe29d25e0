/*
 * Turns Qt events and scroll-bar actions into calls of virtual hooks and keeps three rectangles in
 * step: client_, document_ and visible_. A resize or a changed document runs RecalcSizes and then
 * UpdateScrollBars, which may show or hide a bar, change the client area and so run RecalcSizes
 * again. Bar and wheel scrolling both go through OnScroll, which limits the target and calls
 * ScrollBy. A paint leaves its rectangle in paintRect_, and OnDraw uses it up. The views share
 * g_sharedPlayer, which a view's destructor deletes, so code that uses it must test for null.
 */
#include "framework/windows/QzXView.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "framework/app/QzXApplication.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/drawing/QzCursor.h"
#include "framework/drawing/QzXScreenXDC.h"
#include "framework/services/QzXSoundPlayer.h"
#include "platform/ui/QzChildFrame.h"

namespace {
// Counts up and is never reset, so each view gets a timer number of its own: 20000, 20001 and so
// on.
int g_nextHoverTimer = QzXView::kFirstHoverTimer;
// One player for every view: a new clip replaces the one that plays.
QzXSoundPlayer* g_sharedPlayer = nullptr;
constexpr unsigned kIdsNoSoundDevice = 52;
constexpr int kHoverPollMs = 250;
// A wheel notch scrolls three lines, as the desktop's default.
constexpr int kWheelNotch = 120;
constexpr int kWheelLines = 3;

QRect ToQRect(const QzRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// QRect::right() is the last pixel inside, while QzRect's right edge lies one past it, hence left
// + width: a QRect at 0 of width 100 has right() 99 and gives 100 here. Coordinates must fit in 16
// bits.
QzRect ToQzRect(const QRect& r) {
    return QzRect(int16_t(r.left()), int16_t(r.top()), int16_t(r.left() + r.width()),
                  int16_t(r.top() + r.height()));
}

// The code of the modifier key itself, whose own press or release the
// event's modifiers may not show yet.
int ModifierKeyCode(int key) {
    switch (key) {
    case Qt::Key_Shift:
        return kQzModShift;
    case Qt::Key_Control:
        return kQzModControl;
    default:
        return 0;
    }
}

bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr || key == Qt::Key_Meta;
}
}  // namespace

// Both bars are made here, hidden, because ClientArea and the sizing code use them without a null
// test.
QzXView::QzXView(Kind kind) : kind_(kind), hoverTimer_(g_nextHoverTimer++) {
    if (!g_sharedPlayer) g_sharedPlayer = QzXSoundPlayer::Create();
    // Without tracking, Qt reports moves only while a button is down, and neither hover nor the
    // cursor's shape would work.
    setMouseTracking(true);
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        auto* bar = new QScrollBar(orientation, this);
        bar->hide();
        // A click on a bar must not take the keyboard focus from the widget that has it.
        bar->setFocusPolicy(Qt::NoFocus);
        // The plain kind moves only when the thumb is let go.
        bar->setTracking(kind_ == kScrollView);
        bar->installEventFilter(this);
        // Qt emits actionTriggered after it moves the slider position but before the value
        // follows, so BarAction can still replace the position.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this,
                         [this, orientation](int action) { BarAction(orientation, action); });
        // This is the request that moves the plain kind after a drag, since PlainViewPosition
        // ignores kThumbTrack.
        QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this, orientation, bar] {
            OnScroll(orientation, kThumbPosition, bar->sliderPosition());
        });
        (orientation == Qt::Horizontal ? horizontal_ : vertical_) = bar;
    }
}

// Closing a view deletes the player for all of them; the constructor and PlaySound make a new one
// when they find null. The OnSoundStopped called here is this class's own, as the derived part is
// already destroyed.
QzXView::~QzXView() {
    if (mouseInside_) {
        KillTimer(hoverTimer_);
        // A view closed under the mouse hears of no leaving: a shape it set
        // would stay over every window.
        if (QzGetCursorCode() != kQzCursorBusy) QzSetCursor(kQzCursorNormal);
    }
    KillTimer(kSoundTimer);
    if (g_sharedPlayer) {
        if (!g_sharedPlayer->IsDone()) g_sharedPlayer->Stop();
        g_sharedPlayer->Close();
        OnSoundStopped();
        delete g_sharedPlayer;
        g_sharedPlayer = nullptr;
    }
}

// Null after a view has been destroyed, until another is made or PlaySound runs, so the pointer
// should not be kept.
QzXSoundPlayer* QzXView::GetSharedPlayer() { return g_sharedPlayer; }

QScrollBar* QzXView::GetScrollBar(Qt::Orientation orientation) const {
    return orientation == Qt::Horizontal ? horizontal_ : vertical_;
}

void QzXView::GetZoom(int* numerator, int* denominator) const {
    if (numerator) *numerator = 1;
    if (denominator) *denominator = 1;
}

// The order matters: the frame's layout may resize the view, RecalcSizes then works with the final
// size, and the bars are set from the rectangles it leaves.
void QzXView::DocumentSizeChanged() {
    if (QzChildFrame* frame = GetParentFrame()) frame->RecalcLayout(true);
    RecalcSizes();
    UpdateScrollBars();
    InvalidateRect(nullptr);
}

int QzXView::OnSetCursor(QPoint, int) { return 0; }
void QzXView::OnDoubleClick(QPoint, int, int) {}
int QzXView::OnButtonDown(QPoint, int, int) { return 0; }
void QzXView::OnMouseMove(QPoint, int) {}
void QzXView::OnButtonUp(QPoint, int) {}

// Qt's leave event does not clear mouseInside_; the timer started here polls the mouse position
// until OnTimer finds it gone.
void QzXView::OnMouseEnter() {
    mouseInside_ = true;
    SetTimer(hoverTimer_, kHoverPollMs);
}

void QzXView::OnMouseLeave() {
    mouseInside_ = false;
    KillTimer(hoverTimer_);
}

void QzXView::InvalidateRect(const QzRect* rect) {
    if (rect)
        Invalidate(ToQRect(*rect));
    else
        Invalidate(ClientArea());
}

// Does not limit the distance; OnScroll has done so before it calls. With dx = 8 the visible
// rectangle moves 8 right and the pixels on the surface move 8 left. Setting the bars' values
// emits no actionTriggered, so this does not come back through BarAction.
void QzXView::ScrollBy(int dx, int dy) {
    visible_.Offset(static_cast<int16_t>(dx), static_cast<int16_t>(dy));
    horizontal_->setValue(visible_.left);
    vertical_->setValue(visible_.top);
    const QRect area = ClientArea();
    GetSurface().Scroll(-dx, -dy, area);
    repaint(area);
}

// An empty path answers 1 without opening anything, though it still makes sure that a player
// exists. Without a factory the result is the message box's answer, not a success flag.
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
    // The clip's end is found only by polling: OnTimer asks IsDone and then calls StopSound.
    return SetTimer(kSoundTimer, kSoundPollMs) ? 1 : 0;
}

// OnSoundStopped is called even when there is no player or nothing was playing, so overrides must
// bear extra calls.
void QzXView::StopSound() {
    if (g_sharedPlayer) {
        if (!g_sharedPlayer->IsDone()) g_sharedPlayer->Stop();
        g_sharedPlayer->Close();
    }
    OnSoundStopped();
}

// The rectangle serves one drawing only; a later OnDraw without a paint must not be limited to an
// old update area.
int QzXView::TakePaintRect(QRect* out) {
    if (paintRect_.isEmpty()) return 0;
    if (out) *out = paintRect_;
    paintRect_ = QRect();
    return 1;
}

// An empty rectangle would count as none saved, so it is replaced by the whole client area before
// OnDraw takes it.
void QzXView::OnPaintHook(const QRect& updateRect) {
    paintRect_ = updateRect.isEmpty() ? ClientArea() : updateRect;
    OnDraw();
}

void QzXView::OnDraw() {
    QRect rect;
    // client_ may be smaller than ClientArea(), as a derived class can narrow it with
    // SetClientRect.
    if (!TakePaintRect(&rect)) rect = ToQRect(client_);
    QzXScreenXDC dc;
    dc.Attach(GetDC());
    Draw(&dc, ToQzRect(rect));
    dc.Detach();
}

void QzXView::OnInitialUpdate() {
    QzView::OnInitialUpdate();
    OnInitialDocument();
    if (QzChildFrame* frame = GetParentFrame()) frame->RecalcLayout(true);
}

// The hooks run only on a real change, so repeated activation is harmless. active_ is set again
// afterwards because an override need not call the base hook.
void QzXView::OnActivateView(bool activate, QzView*, QzView*) {
    if (activate && !active_)
        OnActivate();
    else if (!activate && active_)
        OnDeactivate();
    active_ = activate;
}

void QzXView::OnPaint(const QRect& updateRect) {
    // The background goes first, as a window erases before it paints.
    if (kind_ == kScrollView) EraseBackground(updateRect.isEmpty() ? rect() : updateRect);
    OnPaintHook(updateRect);
}

void QzXView::EraseBackground(const QRect& area) {
    // The document as it lies in the client area at the scroll position.
    const QRect document = ToQRect(document_).translated(-visible_.left, -visible_.top);
    // Only pixels outside the document are filled, which spares the picture a grey flash. With a
    // document 300 wide, unscrolled, in a window 400 wide, the strip from x = 300 to 399 turns
    // grey.
    const QRegion outside = QRegion(area.intersected(rect())).subtracted(QRegion(document));
    if (outside.isEmpty()) return;
    QzDC* dc = GetDC();
    QPainter* painter = dc->GetPainter();
    if (!painter) return;
    for (const QRect& part : outside) {
        painter->fillRect(part, QColor::fromRgb(kBackgroundGrey));
        // The fill goes straight through the painter, so the drawing context has to be told which
        // part was touched.
        dc->MarkDrawn(part);
    }
}

// True comes back only for a left press whose hook answered non-zero; the other messages answer
// false whatever their hooks do.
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
        // The cursor's shape is asked for first, unless the view holds the
        // mouse and the shape is the holder's business.
        if (!HasCapture()) SetCursorAt(point, modifiers);
        // The first move after the mouse was outside counts as entering, so OnMouseEnter comes
        // before that move's OnMouseMove.
        if (!mouseInside_) OnMouseEnter();
        OnMouseMove(point, modifiers);
        return false;
    case kQzRButtonDown:
        OnRightButtonDown(point);
        return false;
    default:
        return false;
    }
}

int QzXView::SetCursorAt(QPoint point, int modifiers) {
    if (!ClientArea().contains(point)) {
        QzSetCursor(kQzCursorNormal);
        return 1;
    }
    return OnSetCursor(point, modifiers);
}

// The bars are placed first along the new edges, then the rectangles follow the new size, and last
// the need for bars is judged from those rectangles.
void QzXView::OnSize(int, int) {
    PlaceBars();
    ClientAreaChanged();
    UpdateScrollBars();
}

QzRect QzXView::GetFullClientRect() const { return ToQzRect(ClientArea()); }

// client_ starts as the full area, and RecalcSizes may narrow it. lastClientArea_ keeps the full
// one, so that narrowing is not taken for a change of the window when the bar code compares.
void QzXView::ClientAreaChanged() {
    lastClientArea_ = ClientArea();
    client_ = ToQzRect(lastClientArea_);
    RecalcSizes();
}

// isHidden is asked rather than isVisible, which is false for every child until the window itself
// shows. The size hint is used because a bar just shown may have no geometry yet. In a view 400
// wide with a bar 16 wide, right goes from 399 to 383 and the width is 384.
QRect QzXView::ClientArea() const {
    QRect area = rect();
    if (!vertical_->isHidden()) area.setRight(area.right() - vertical_->sizeHint().width());
    if (!horizontal_->isHidden()) area.setBottom(area.bottom() - horizontal_->sizeHint().height());
    return area;
}

// Each bar fills what ClientArea left over: in a view 400 wide with an area of 384, the vertical
// bar starts at x = 384 and is 16 wide. When both show, the corner between them belongs to
// neither.
void QzXView::PlaceBars() {
    const QRect area = ClientArea();
    if (!vertical_->isHidden())
        vertical_->setGeometry(area.right() + 1, 0, width() - area.width(), area.height());
    if (!horizontal_->isHidden())
        horizontal_->setGeometry(0, area.bottom() + 1, area.width(), height() - area.height());
}

void QzXView::ShowBar(QScrollBar* bar, bool show) {
    if (bar->isHidden() == !show) return;
    bar->setVisible(show);
    PlaceBars();
}

void QzXView::UpdateScrollBars() {
    // ClientAreaChanged calls the virtual RecalcSizes, and an override that asks for the bars
    // again would otherwise recurse.
    if (updatingBars_) return;
    updatingBars_ = true;
    if (kind_ == kScrollView)
        UpdateScrollViewBars();
    else
        UpdatePlainViewBars();
    updatingBars_ = false;
}

void QzXView::UpdateScrollViewBars() {
    // Bars show where the document is larger than the whole window; one bar
    // takes room from the other direction, which may then need its bar too.
    const int barWidth = vertical_->sizeHint().width();
    const int barHeight = horizontal_->sizeHint().height();
    const int documentWidth = document_.Width();
    const int documentHeight = document_.Height();
    bool across = documentWidth > width();
    bool down = documentHeight > height();
    // For a document of 390 by 500 in a window of 400 by 300 with bars 16 thick, only the vertical
    // bar is needed at first; it leaves 384 across, less than 390, so the horizontal one shows
    // too.
    if (across && !down) down = documentHeight > height() - barHeight;
    if (down && !across) across = documentWidth > width() - barWidth;
    ShowBar(horizontal_, across);
    ShowBar(vertical_, down);
    // Must come before the ranges below, which are computed from client_.
    if (ClientArea() != lastClientArea_) ClientAreaChanged();

    // Read before setRange, which can itself pull a value back into a shorter range; the
    // comparison at the end would miss that move.
    const int oldLeft = horizontal_->value();
    const int oldTop = vertical_->value();
    // The last position puts the document's far edge at the client's far edge: 500 wide in a
    // client of 384 gives 0 to 116.
    horizontal_->setRange(0, std::max(0, documentWidth - client_.Width()));
    horizontal_->setPageStep(std::max(1, int(client_.Width())));
    horizontal_->setSingleStep(kScrollViewLine);
    vertical_->setRange(0, std::max(0, documentHeight - client_.Height()));
    vertical_->setPageStep(std::max(1, int(client_.Height())));
    vertical_->setSingleStep(kScrollViewLine);
    // The view scrolls to the visible rectangle's corner, as far as the
    // bars allow, and the visible rectangle follows the bars.
    horizontal_->setValue(visible_.left);
    vertical_->setValue(visible_.top);
    // The bars have limited the values by now. If visible_.left was 150 and the range ends at 116,
    // the rectangle moves back by 34.
    visible_.Offset(int16_t(horizontal_->value() - visible_.left),
                    int16_t(vertical_->value() - visible_.top));
    if (horizontal_->value() != oldLeft || vertical_->value() != oldTop) InvalidateRect(nullptr);
}

void QzXView::UpdatePlainViewBars() {
    // Showing or hiding a bar changes the client area and with it the
    // visible rectangle, which may change the other bar: a few rounds settle.
    for (int round = 0; round < 3; ++round) {
        const bool down = visible_.Height() < document_.Height();
        const bool across = visible_.Width() < document_.Width();
        ShowBar(vertical_, down);
        ShowBar(horizontal_, across);
        if (ClientArea() == lastClientArea_) break;
        ClientAreaChanged();
    }
    vertical_->setEnabled(!vertical_->isHidden());
    if (!vertical_->isHidden()) {
        vertical_->setRange(0, document_.Height() - visible_.Height());
        // The distance of a page comes from PlainViewPosition, not from this step, so a page click
        // still moves by the visible height. In Qt the step also sets the thumb's length.
        vertical_->setPageStep(1);
        vertical_->setSingleStep(1);
    }
    vertical_->setValue(visible_.top);
    horizontal_->setEnabled(!horizontal_->isHidden());
    if (!horizontal_->isHidden()) {
        horizontal_->setRange(0, document_.Width() - visible_.Width());
        horizontal_->setPageStep(1);
        horizontal_->setSingleStep(lineStep_);
    }
    horizontal_->setValue(visible_.left);
}

// Turns a request into the new left or top edge in pixels, held between 0 and the last full page.
// With a document of 500 and a client of 384 the last position is 116, so a line down from 112
// aims at 120 and stops at 116.
int QzXView::ScrollViewPosition(Qt::Orientation orientation, int code, int position) const {
    const bool across = orientation == Qt::Horizontal;
    const int current = across ? visible_.left : visible_.top;
    const int page = across ? client_.Width() : client_.Height();
    const int last = std::max(0, (across ? document_.Width() : document_.Height()) - page);
    int wanted = current;
    switch (code) {
    case kLineUp:
        wanted = current - kScrollViewLine;
        break;
    case kLineDown:
        wanted = current + kScrollViewLine;
        break;
    case kPageUp:
        wanted = current - page;
        break;
    case kPageDown:
        wanted = current + page;
        break;
    // Both thumb codes move the view, which gives this kind its live tracking.
    case kThumbPosition:
    case kThumbTrack:
        wanted = position;
        break;
    case kTop:
        wanted = 0;
        break;
    case kBottom:
        wanted = last;
        break;
    default:
        break;
    }
    return std::clamp(wanted, 0, last);
}

// Works like ScrollViewPosition but measures the page by visible_ rather than client_, and a thumb
// in motion leaves the position as it is.
int QzXView::PlainViewPosition(Qt::Orientation orientation, int code, int position) const {
    if (orientation == Qt::Vertical) {
        const int current = visible_.top;
        const int page = visible_.Height();
        const int height = document_.Height();
        int wanted = current;
        switch (code) {
        case kLineUp:
            wanted = current - 1;
            break;
        case kLineDown:
            wanted = current + 1;
            break;
        case kPageUp:
            wanted = current - page;
            break;
        case kPageDown:
            wanted = current + page;
            break;
        case kThumbPosition:
            wanted = position;
            break;
        case kTop:
            wanted = 0;
            break;
        case kBottom:
            // Aims at the last row and lets the limit below pull it back to a full page: with 50
            // rows and a page of 20, 49 becomes 30.
            wanted = height - 1;
            break;
        default:  // the thumb still moving, or the end of a scroll
            break;
        }
        if (wanted < 0) wanted = 0;
        // The last visible row is wanted + page - 1 and must stay below height. With 10 rows and a
        // page of 20 this gives -10, which the final max turns into 0.
        if (wanted + page - 1 >= height) wanted = height - page;
        // A document that fits has nowhere to scroll to.
        return std::max(wanted, 0);
    }
    const int current = visible_.left;
    const int page = visible_.Width();
    int wanted = current;
    switch (code) {
    case kLineUp:
        wanted = current - lineStep_;
        break;
    case kLineDown:
        wanted = current + lineStep_;
        break;
    case kPageUp:
        wanted = current - page;
        break;
    case kPageDown:
        wanted = current + page;
        break;
    case kThumbPosition:
        wanted = position;
        break;
    case kTop:
        wanted = document_.left;
        break;
    case kBottom:
        // The right edge itself is out of reach; the limit below takes one page off, so 600 with a
        // page of 400 becomes 200.
        wanted = document_.right;
        break;
    default:
        break;
    }
    if (wanted < 0) wanted = 0;
    if (wanted > document_.right - page) wanted = document_.right - page;
    return std::max(wanted, 0);
}

// A request that ends where the view already is, such as a line up at the top, returns without
// shifting or repainting anything.
void QzXView::OnScroll(Qt::Orientation orientation, int code, int position) {
    const int wanted = kind_ == kScrollView ? ScrollViewPosition(orientation, code, position)
                                            : PlainViewPosition(orientation, code, position);
    const int current = orientation == Qt::Horizontal ? visible_.left : visible_.top;
    if (wanted == current) return;
    if (orientation == Qt::Horizontal)
        ScrollBy(wanted - current, 0);
    else
        ScrollBy(0, wanted - current);
}

// Translates Qt's action into a ScrollCode. For steps and pages the slider position Qt proposes is
// not used as the target; the position functions work out the distance themselves.
void QzXView::BarAction(Qt::Orientation orientation, int action) {
    QScrollBar* bar = GetScrollBar(orientation);
    int code = kEndScroll;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = kLineDown;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = kLineUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = kPageDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = kPageUp;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = kTop;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = kBottom;
        break;
    case QAbstractSlider::SliderMove:
        // A slider move with the thumb not held down is final, so it is treated as a thumb let go.
        code = bar->isSliderDown() ? kThumbTrack : kThumbPosition;
        break;
    default:
        return;
    }
    OnScroll(orientation, code, bar->sliderPosition());
    // The bar shows where the view is, not where the bar's own step would
    // have gone; a thumb being dragged in the plain kind stays under the mouse.
    if (code != kThumbTrack || kind_ == kScrollView)
        bar->setSliderPosition(orientation == Qt::Horizontal ? visible_.left : visible_.top);
}

void QzXView::OnTimer(int id) {
    // The hover timer is the view's own affair and returns here; the sound timer and the rest also
    // reach OnTimerEvent.
    if (id == hoverTimer_) {
        const QPoint global = QCursor::pos();
        // Being over the area is not enough: if another window or a child widget lies on top at
        // that point, the mouse counts as outside.
        const bool over =
            ClientArea().contains(mapFromGlobal(global)) && QApplication::widgetAt(global) == this;
        // While the view holds the mouse it stays inside; a later poll notices the leaving after
        // the release.
        if (!over && !HasCapture()) OnMouseLeave();
        return;
    }
    if (id == kSoundTimer) {
        // Another view's destructor may have deleted the player while this timer was running.
        if (!g_sharedPlayer) {
            KillTimer(kSoundTimer);
        } else if (g_sharedPlayer->IsDone()) {
            // Killed before StopSound, because an OnSoundStopped override may start the next clip,
            // and that clip needs the timer it sets.
            KillTimer(kSoundTimer);
            StopSound();
        }
    }
    OnTimerEvent(id);
}

bool QzXView::event(QEvent* e) {
    if (!g_sharedPlayer) return QzView::event(e);
    // A paint (where the background is erased) reaches the view first and
    // the player after it; every other event reaches the player first.
    if (e->type() == QEvent::Paint) {
        const bool handled = QzView::event(e);
        // Tested again, since handling the paint runs overridable code that may have removed the
        // player.
        if (g_sharedPlayer) g_sharedPlayer->HandleWindowMessage(this, e);
        return handled;
    }
    g_sharedPlayer->HandleWindowMessage(this, e);
    return QzView::event(e);
}

// Corrects the event's modifiers by the key itself: Shift going down adds its bit even if the
// event lacks it, and Shift going up clears it even if the event still has it. Alt, AltGr and Meta
// add no bit. The position is asked from QCursor because a key event carries none.
void QzXView::ModifierKeyChanged(QKeyEvent* e, bool down) {
    int modifiers = QzModifierCode(e->modifiers());
    const int own = ModifierKeyCode(e->key());
    modifiers = down ? (modifiers | own) : (modifiers & ~own);
    if (HasCapture()) return;
    const QPoint point = mapFromGlobal(QCursor::pos());
    if (rect().contains(point)) SetCursorAt(point, modifiers);
}

void QzXView::mousePressEvent(QMouseEvent* e) {
    // The right button means nothing while the left one is down.
    if (e->button() == Qt::RightButton && (e->buttons() & Qt::LeftButton)) return e->accept();
    QzView::mousePressEvent(e);
}

void QzXView::keyPressEvent(QKeyEvent* e) {
    if (!IsModifierKey(e->key())) return QzView::keyPressEvent(e);
    ModifierKeyChanged(e, true);
}

void QzXView::keyReleaseEvent(QKeyEvent* e) {
    if (!IsModifierKey(e->key())) return QzView::keyReleaseEvent(e);
    ModifierKeyChanged(e, false);
}

// Resets the shape only; mouseInside_ stays set until the hover timer's next poll calls
// OnMouseLeave.
void QzXView::leaveEvent(QEvent* e) {
    // The cursor is the application's: a shape this view set must not
    // follow the mouse elsewhere. A busy cursor is the operation's.
    if (!HasCapture() && QzGetCursorCode() != kQzCursorBusy) QzSetCursor(kQzCursorNormal);
    QzView::leaveEvent(e);
}

// The event is only observed: the base class's answer is returned, so the bar still gets its own
// enter event.
bool QzXView::eventFilter(QObject* watched, QEvent* e) {
    // The bars are outside the client area: the normal cursor there.
    if (e->type() == QEvent::Enter && (watched == horizontal_ || watched == vertical_) &&
        !HasCapture() && QzGetCursorCode() != kQzCursorBusy)
        QzSetCursor(kQzCursorNormal);
    return QzView::eventFilter(watched, e);
}

void QzXView::wheelEvent(QWheelEvent* e) {
    // The scroll kind scrolls by the wheel; the plain kind leaves it to
    // whoever shows it.
    if (kind_ != kScrollView) return QzView::wheelEvent(e);
    QPoint delta = e->angleDelta();
    // Shift turns a vertical wheel sideways by swapping the two axes.
    if (e->modifiers() & Qt::ShiftModifier) delta = QPoint(delta.y(), delta.x());
    // Only a purely horizontal turn scrolls across; a diagonal one counts as vertical.
    const Qt::Orientation orientation =
        delta.x() != 0 && delta.y() == 0 ? Qt::Horizontal : Qt::Vertical;
    const int steps = orientation == Qt::Horizontal ? delta.x() : delta.y();
    QScrollBar* bar = GetScrollBar(orientation);
    // With no bar there is nothing to scroll, and the ignored event goes on to the parent.
    if (bar->isHidden() || steps == 0) return e->ignore();
    const int current = orientation == Qt::Horizontal ? visible_.left : visible_.top;
    // A positive turn moves towards the start, hence the minus: one notch of 120 gives -120 * 3 *
    // 8 / 120 = -24 pixels. Multiplying before dividing lets a finer turn of 40 still give -8.
    const int move = -steps * kWheelLines * kScrollViewLine / kWheelNotch;
    // Sent as a thumb position so that OnScroll limits the target to the document.
    OnScroll(orientation, kThumbPosition, current + move);
    e->accept();
}
