#include "app/panes/QzXVelmoraDocumentFrameWindow.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

#include "app/camera/QzCameraIndexDocument.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "platform/ui/QzDocTemplate.h"

QzXVelmoraDocumentFrameWindow::QzXVelmoraDocumentFrameWindow() {
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
    // The window menu offers no Close either, nor the separator above it.
    if (QMenu* menu = systemMenu()) {
        const QList<QAction*> actions = menu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (!actions[i]->shortcut().matches(QKeySequence::Close) &&
                !actions[i]->text().contains(QStringLiteral("Close"), Qt::CaseInsensitive))
                continue;
            menu->removeAction(actions[i]);
            if (i > 0 && actions[i - 1]->isSeparator()) menu->removeAction(actions[i - 1]);
            break;
        }
    }
}

void QzXVelmoraDocumentFrameWindow::OnClose() {}

bool QzXVelmoraDocumentFrameWindow::OnCreateClient(QzCreateContext* context) {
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
    if (values[0] < 0 || values[1] < 0 || values[0] > screen.width() || values[1] > screen.height())
        return false;
    const long left = values[8], top = values[9], right = values[10], bottom = values[11];
    if (right <= left || bottom <= top || right - left > 32767 || bottom - top > 32767)
        return false;
    *normal = QRect(int(left), int(top), int(right - left), int(bottom - top));
    *maximised = values[3] == 3;
    return true;
}
