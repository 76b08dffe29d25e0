/*
 * Controls how an index window closes, stacks and remembers its place. Qt events pass through
 * event(), which lets the base class act and then calls StayBehindPictures to push the window down
 * again. IndexPosText and ParseIndexPos are a pair that must agree on the same twelve numbers.
 */
#include "app/panes/QzXVelmoraDocumentFrameWindow.h"

#include <QEvent>
#include <QMdiArea>
#include <QStringList>

#include "app/camera/QzCameraIndexDocument.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "platform/ui/QzDocTemplate.h"

void QzXVelmoraDocumentFrameWindow::OnClose() {
    // A close box that did nothing would be a broken promise; the index
    // goes out of sight instead, and the window used before it takes over.
    hide();
    if (QzMainFrame* main = GetMDIFrame(); main && main->MDIGetActive() == this)
        main->ActivateNextShown(this);
}

bool QzXVelmoraDocumentFrameWindow::event(QEvent* e) {
    // The base class goes first; the stacking is corrected only after it has dealt with the event.
    const bool handled = QzXDocFrameWindow::event(e);
    // The area raises the window it activates; the index goes back below.
    if (e->type() == QEvent::ZOrderChange || e->type() == QEvent::WindowActivate ||
        e->type() == QEvent::Show)
        StayBehindPictures();
    return handled;
}

void QzXVelmoraDocumentFrameWindow::StayBehindPictures() {
    QMdiArea* area = mdiArea();
    if (!area || isHidden()) return;
    // Qt lists the bottom window first in this order, so front() is the lowest one.
    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    for (QMdiSubWindow* window : stack)
        if (!window->isHidden() && window->isMaximized()) return;
    // Lowering sends the same event again; at the bottom it ends.
    if (!stack.isEmpty() && stack.front() == this) return;
    lower();
}

bool QzXVelmoraDocumentFrameWindow::OnCreateClient(QzCreateContext* context) {
    // The base class must succeed first, since MakeTable looks for a sheet that is already there.
    // A null context leaves both casts null, and no table is made.
    if (!QzXDocFrameWindow::OnCreateClient(context)) return false;
    if (auto* index =
            dynamic_cast<VelmoraDiskContactSheetDocument*>(context ? context->document : nullptr))
        index->MakeTable(GetClientArea());
    if (auto* camera = dynamic_cast<QzCameraIndexDocument*>(context ? context->document : nullptr))
        camera->MakeTable(GetClientArea());
    return true;
}

QString QzXVelmoraDocumentFrameWindow::IndexPosText(QSize screen) const {
    const unsigned show = isMaximized() ? 3u : isMinimized() ? 2u : 1u;
    // The restored rectangle is stored even while the window is maximised or minimised; the
    // current geometry serves when Qt has none.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    return QStringLiteral("%1 %2 0 %3 -1 -1 -1 -1 %4 %5 %6 %7")
        .arg(static_cast<unsigned>(screen.width()))
        .arg(static_cast<unsigned>(screen.height()))
        .arg(show)
        .arg(normal.left())
        .arg(normal.top())
        .arg(normal.right() + 1)
        .arg(normal.bottom() + 1);
}

// The outputs are written only on success, so a caller's defaults survive a refused text. Of the
// fields not used here it is asked only that they be numbers.
bool QzXVelmoraDocumentFrameWindow::ParseIndexPos(const QString& stored, QSize screen,
                                                  QRect* normal, bool* maximised) {
    const QStringList parts = stored.simplified().split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 12) return false;
    long values[12];
    for (int i = 0; i < 12; ++i) {
        bool ok = false;
        values[i] = parts[i].toLong(&ok);
        if (!ok) return false;
    }
    // A place saved on a 1920 x 1080 screen is refused on one of 1280 x 1024, where the window
    // might lie out of sight.
    if (values[0] < 0 || values[1] < 0 || values[0] > screen.width() || values[1] > screen.height())
        return false;
    const long left = values[8], top = values[9], right = values[10], bottom = values[11];
    if (right <= left || bottom <= top || right - left > 32767 || bottom - top > 32767)
        return false;
    *normal = QRect(int(left), int(top), int(right - left), int(bottom - top));
    *maximised = values[3] == 3;
    return true;
}
