/*
 * Runs the main window and the document windows inside it. The main window turns system notices
 * (time, devices, clipboard) into updates of the application and its windows, and saves its
 * placement before closing. A document window lays its view out in the middle of its client area
 * and sizes itself to the document: RecalcLayout places the view, then calls FitToDocument if a
 * fit is still due, which resizes the frame and lays out again. The image window supplies the
 * sizes for both steps through GetIdealRect and CalcContentRect, choosing the view's zoom on the
 * way and showing it in the title.
 */
#include "framework/windows/QzXFrameWindows.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <cstdio>
#include <ctime>

#include "framework/app/QzXApplication.h"
#include "framework/app/QzXProfile.h"
#include "framework/windows/QzXView.h"
#include "platform/ui/QzDocument.h"
#include "platform/ui/QzMessageEvent.h"
#include "platform/ui/QzSystemChangeWatcher.h"

QzXAppFrameWindow::QzXAppFrameWindow() {
    AddMessageHandler(kQzMsgTimeChange, [this](uintptr_t, intptr_t) {
        OnTimeChange();
        return intptr_t(0);
    });
    AddMessageHandler(kQzMsgDeviceChange, [this](uintptr_t event, intptr_t data) {
        OnDeviceChange(event, data);
        return intptr_t(0);
    });
}

// The watcher and the clipboard connection come last, so a window whose frame or bars failed to
// load never starts receiving notices.
bool QzXAppFrameWindow::Create(unsigned resourceId) {
    if (!LoadFrame(resourceId)) return false;
    if (CreateToolBar() == -1 || CreateStatusBar() == -1) return false;
    // The notices arrive as messages, so that they are handled in the loop
    // like every other message of the window.
    watcher_ = new QzSystemChangeWatcher(
        this, [this] { QzPostMessage(this, kQzMsgTimeChange); },
        [this] { QzPostMessage(this, kQzMsgDeviceChange); });
    // The clipboard exists only in a GUI application. Passing this as the connection's context
    // ends the connection when the window is destroyed.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app->clipboard(), &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
    return true;
}

void QzXAppFrameWindow::OnTimeChange() {
    // The C library keeps the zone it read first until asked again.
    ::tzset();
    // Sent after tzset, so that windows that format local times in response already get the new
    // zone.
    QzSendMessageToDescendants(this, kQzMsgTimeChange);
}

void QzXAppFrameWindow::OnDeviceChange(uintptr_t, intptr_t) {
    // Nothing is asked of the printer here; the application's check is only marked as out of date.
    if (QzXApplication* app = QzXApplication::Get()) app->SetPrinterCheckStale();
}

void QzXAppFrameWindow::OnDestroyClipboard() {
    if (QzXApplication* app = QzXApplication::Get()) app->SetClipboard(nullptr, 1);
}

void QzXAppFrameWindow::ClipboardChanged() {
    // Only a desktop that tells who owns the clipboard can say another
    // program took it; elsewhere the program's object stays until replaced.
    const bool owned = QGuiApplication::clipboard()->ownsClipboard();
    // Acts on the change from owned to not owned, so one loss is reported once: further changes
    // made by other programs find ownedClipboard_ already false.
    if (ownedClipboard_ && !owned) OnDestroyClipboard();
    ownedClipboard_ = owned;
}

int QzXAppFrameWindow::CreateToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Standard"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    // Create takes -1 as failure; 0 lets it go on.
    return 0;
}

int QzXAppFrameWindow::CreateStatusBar() {
    statusBar()->showMessage(QString());
    return 0;
}

void QzXAppFrameWindow::SetStatusText(int pane, const QString& text) {
    // Texts for panes other than 0 are dropped.
    if (pane == 0) statusBar()->showMessage(text);
}

QString QzXAppFrameWindow::WindowPosText() const {
    QzXApplication* app = QzXApplication::Get();
    const QSize screen = app ? app->ScreenSize() : QSize(0, 0);
    // Maximized is tested before minimized, so a window in both states is written as 3.
    const unsigned show = isMaximized() ? 3u : isMinimized() ? 2u : 1u;
    // The rectangle written is the one the window returns to, not its maximized or minimized one;
    // the current geometry serves when Qt has no normal one yet.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    char text[120];
    // QRect's right and bottom name the last pixel inside, and the text holds the edge after it:
    // left 100 and width 800 give right() 899, written as 900.
    std::snprintf(text, sizeof text, kWindowPosFormat, static_cast<unsigned>(screen.width()),
                  static_cast<unsigned>(screen.height()), 0u, show, -1, -1, -1, -1, normal.left(),
                  normal.top(), normal.right() + 1, normal.bottom() + 1);
    return QString::fromLatin1(text);
}

void QzXAppFrameWindow::SaveWindowPlacement() {
    QzXApplication* app = QzXApplication::Get();
    if (!app) return;
    QzXProfile profile("Software", app->GetRegistryKeyName().toUtf8().constData(),
                       QCoreApplication::applicationName().toUtf8().constData(), "Settings",
                       nullptr);
    profile.WriteString("WindowPos", WindowPosText().toLatin1().constData());
}

void QzXAppFrameWindow::OnClose() {
    // Start-up may still be opening windows and files; closing waits until
    // it has finished (whether or not the window was ever painted).
    QzXApplication* app = QzXApplication::Get();
    // Returning without the base class leaves the window open. The request is not remembered here,
    // so closing has to be asked for again.
    if (app && !app->IsStartupFinished()) return;
    // Saved before the base class closes the window, while its state and geometry can still be
    // read.
    SaveWindowPlacement();
    QzMainFrame::OnClose();
}

QzXDocFrameWindow::QzXDocFrameWindow() {
    // The area around the view is a widget of its own; its painting and mouse events reach this
    // class through eventFilter only because of this call.
    if (QWidget* client = GetClientArea()) client->installEventFilter(this);
}

QSize QzXDocFrameWindow::minimumSizeHint() const {
    if (isMaximized() || isMinimized()) return QzChildFrame::minimumSizeHint();
    const QRect track = GetMinTrackRect();
    const QMargins frame = contentsMargins();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Room for the smallest tracking size plus borders and a scroll bar each way: a track of 100 x
    // 50 with left and bottom margins of 4 and a bar of 16 gives 124 x 74.
    return QSize(track.width() + 2 * frame.left() + bar, track.height() + 2 * frame.bottom() + bar);
}

bool QzXDocFrameWindow::eventFilter(QObject* watched, QEvent* e) {
    QWidget* client = GetClientArea();
    if (client && watched == client) {
        switch (e->type()) {
        case QEvent::Paint:
            PaintClientArea(client);
            // True ends the handling here, so the client widget's own painting does not run over
            // what was just drawn.
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // The area around the view does nothing with the mouse, and the
            // window's own moving and sizing must not see it either.
            e->accept();
            return true;
        default:
            break;
        }
    }
    return QzChildFrame::eventFilter(watched, e);
}

void QzXDocFrameWindow::PaintClientArea(QWidget* client) {
    // A frame painted before its first layout lays itself out (and fits
    // itself) now.
    if (!fitted_) RecalcLayout(true);
    QPainter painter(client);
    const QPalette& colours = client->palette();
    const QRect area = client->rect();
    painter.fillRect(area, colours.color(QPalette::Button));
    if (!isMaximized()) return;
    // bottom is the row after the last one. In an area 100 rows high the dark lines fall on rows 0
    // and 98 and the light ones on 1 and 99, inside the three rows that Deflated keeps free at
    // each end of a maximized window.
    const int top = area.top();
    const int bottom = area.bottom() + 1;
    const int right = area.right();
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawLine(area.left(), top, right, top);
    painter.drawLine(area.left(), bottom - 2, right, bottom - 2);
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(area.left(), top + 1, right, top + 1);
    painter.drawLine(area.left(), bottom - 1, right, bottom - 1);
}

QRect QzXDocFrameWindow::Deflated(const QRect& rect) const {
    QRect inner = rect.adjusted(kEdge, kEdge, -kEdge, -kEdge);
    if (isMaximized()) inner.adjust(0, 3, 0, -3);
    return inner;
}

// Undoes the kEdge part of Deflated but not the three extra rows of a maximized window;
// FitToDocument calls it only after it has ruled that state out.
QRect QzXDocFrameWindow::Inflated(const QRect& rect) {
    return rect.adjusted(-kEdge, -kEdge, kEdge, kEdge);
}

void QzXDocFrameWindow::RecalcLayout(bool notify) {
    QWidget* client = GetClientArea();
    QzView* view = GetActiveView();
    if (!view) {
        QzChildFrame::RecalcLayout(notify);
        return;
    }
    // Placing the view can bring a further layout request before this one is done; the flag makes
    // that inner call return at once.
    if (inLayout_) return;
    inLayout_ = true;
    const QRect inner = Deflated(client->rect());
    const QRect content = CalcContentRect(inner);
    // Only the size of content counts, its position is ignored: content 300 wide in an inner width
    // of 400 starts 50 pixels in.
    QRect placed(inner.left() + (inner.width() - content.width()) / 2,
                 inner.top() + (inner.height() - content.height()) / 2, content.width(),
                 content.height());
    view->setGeometry(placed);
    view->update();
    inLayout_ = false;
    // Has to follow the clearing of inLayout_, because FitToDocument ends in RecalcLayout, which
    // would otherwise return without placing the view in the resized frame.
    if (NeedsFit() && !isMinimized()) FitToDocument();
}

void QzXDocFrameWindow::ActivateFrame(int showCommand) {
    QzChildFrame::ActivateFrame(showCommand);
    if (!isMaximized() && !isMinimized()) RecalcLayout(true);
}

// The plain document window is content with the client area it has and ignores the limit;
// subclasses override this to size themselves to their document.
int QzXDocFrameWindow::GetIdealRect(const QRect& source, const QRect&, QRect* out) {
    *out = source;
    return 1;
}

void QzXDocFrameWindow::FitToDocument() {
    QWidget* client = GetClientArea();
    QzMainFrame* main = GetMDIFrame();
    if (!client || !main) return;
    const QRect source = Deflated(client->rect());
    QMdiArea* area = main->GetMDIClient();
    // The corner of the visible MDI area in the client's own coordinates, so limit is the space
    // the client could grow into from where it stands now.
    const QPoint areaCorner = client->mapFromGlobal(
        area->viewport()->mapToGlobal(area->viewport()->rect().bottomRight()));
    const QRect limit = Deflated(QRect(QPoint(0, 0), areaCorner));
    QRect out;
    // An answer of 0 leaves the frame unfitted, so the next paint lays it out and can try again,
    // for instance once a document is there.
    fitted_ = GetIdealRect(source, limit, &out) != 0;
    if (!fitted_) return;
    // With a maximized child present no frame is resized, but the zoom that GetIdealRect chose
    // stays in effect.
    for (QzChildFrame* frame : main->GetChildFrames())
        if (frame->isMaximized()) return;
    if (isMaximized()) return;
    // The frame's size for that client rectangle: the edge, then what the
    // frame draws around its client area.
    const QRect wanted = Inflated(out);
    // The sub-window keeps its title bar and border as its contents margins;
    // read them there, since a frame not shown yet has not sized its client.
    const QMargins margins = contentsMargins();
    const QSize chrome(margins.left() + margins.right(), margins.top() + margins.bottom());
    QSize size = wanted.size() + chrome;
    // What is left of the MDI area right of and below the frame's corner: a frame at x = 300 in an
    // area 1000 wide gets at most 700. The lower bound of 1 keeps the size valid when the corner
    // lies outside.
    const QSize room = area->viewport()->size() - QSize(pos().x(), pos().y());
    size = size.boundedTo(QSize(std::max(room.width(), 1), std::max(room.height(), 1)));
    resize(size);
    SetFittedRect(QRect(pos(), size));
    RecalcLayout(true);
}

QzXView* QzXImageFrameWindow::ActiveXView() const {
    return dynamic_cast<QzXView*>(GetActiveView());
}

QString QzXImageFrameWindow::GetTitleSuffix(QzXView* view) const {
    if (!view) return QString();
    int num = 1, den = 1;
    view->GetZoom(&num, &den);
    if (num == den || den == 0) return QString();
    // Whole percent, cut off and not rounded: a zoom of 1/3 gives " (33%)". At 1:1 there is no
    // suffix.
    return QStringLiteral(" (%1%)").arg(num * 100 / den);
}

// More than a query: it also sets the view's zoom and refreshes the title. It answers 0, with out
// untouched, while there is no document, no picture or no room.
int QzXImageFrameWindow::GetIdealRect(const QRect& source, const QRect& limit, QRect* out) {
    QzXView* view = ActiveXView();
    if (!view || !view->GetDocument()) return 0;
    const QSize picture = view->GetPictureSize();
    if (picture.isEmpty() || limit.width() <= 0 || limit.height() <= 0) return 0;
    int divisor = 1;
    if (picture.width() > limit.width() || picture.height() > limit.height()) {
        // Both divisions round up, and the larger result makes both sides fit: 2500 x 1200 in a
        // limit of 1000 x 800 gives 3 across and 2 down, so the zoom becomes 1/3, unless
        // kMaxZoomDivisor is smaller.
        const int across = (picture.width() + limit.width() - 1) / limit.width();
        const int down = (picture.height() + limit.height() - 1) / limit.height();
        divisor = std::min(std::max(across, down), kMaxZoomDivisor);
    }
    view->SetZoom(1, divisor);
    // Read after SetZoom, since the extent wanted is that of the zoomed picture.
    const QzRect& doc = view->GetDocRect();
    const int right = std::min(source.left() + doc.Width(), limit.right() + 1);
    const int bottom = std::min(source.top() + doc.Height(), limit.bottom() + 1);
    *out = QRect(QPoint(source.left(), source.top()), QPoint(right - 1, bottom - 1));
    OnUpdateFrameTitle(true);
    return 1;
}

QRect QzXImageFrameWindow::CalcContentRect(const QRect& rect) {
    QzXView* view = ActiveXView();
    if (!view || !view->GetDocument() || view->GetPictureSize().isEmpty()) return rect;
    const int availableWidth = rect.width() - (isMaximized() ? 2 : 0);
    const int availableHeight = rect.height();
    // The sizes are brought up to date before the document rectangle is read; the choice between
    // filling and centring below depends on them.
    view->RecalcSizes();
    const int width = view->GetDocRect().Width();
    const int height = view->GetDocRect().Height();
    // A picture larger than the window fills it and scrolls, so that its
    // scroll bars run along the window's edges rather than through its
    // middle; one that fits is shown at its size in the middle.
    if (availableWidth < width || availableHeight < height)
        return QRect(0, 0, availableWidth, availableHeight);
    return QRect(0, 0, width, height);
}

void QzXImageFrameWindow::OnUpdateFrameTitle(bool addToTitle) {
    // The main window's title is refreshed first, even when this window has no document or is not
    // to change its own.
    if (QzMainFrame* main = GetMDIFrame()) main->OnUpdateFrameTitle(addToTitle);
    QzDocument* document = GetActiveDocument();
    if (!addToTitle || !document) return;
    QString title = document->GetTitle();
    if (GetWindowNumber() > 0) title += QStringLiteral(":%1").arg(GetWindowNumber());
    title += GetTitleSuffix(ActiveXView());
    // Set only when it differs, which spares the window needless title changes. A second window on
    // "plan" at 1/3 reads "plan:2 (33%)".
    if (windowTitle() != title) setWindowTitle(title);
}
