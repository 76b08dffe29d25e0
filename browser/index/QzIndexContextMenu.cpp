#include "browser/index/QzIndexContextMenu.h"

#include <QMenu>

#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "platform/ui/QzContextMenu.h"
#include "platform/ui/QzView.h"

int QzIndexContextMenuFor(QzXContactSheetDocument* document, int32_t key) {
    if (!document || key < 0) return QzIndexMenu::kNoPicture;
    if (!document->IsSelected(key)) {
        document->ClearSelection();
        document->SelectKey(key);
    }
    return document->GetSelectionCount() == 1 ? QzIndexMenu::kOnePicture
                                              : QzIndexMenu::kSeveralPictures;
}

void QzShowIndexContextMenu(QzView* view, QzXContactSheetDocument* document, int32_t key,
                            QPoint point) {
    const int menu = QzIndexContextMenuFor(document, key);
    // The view and its document first (a view made outside a frame knows
    // its document only as the index's), then the main window's routing.
    QzChainedCmdTarget rest(document, QzWindowCmdTarget(view));
    QzChainedCmdTarget target(view, &rest);
    std::unique_ptr<QMenu> shown =
        QzLoadContextMenu(menu, &target, view, QStringLiteral("IndexMenu%1").arg(menu));
    if (shown) QzRunContextMenu(*shown, view->mapToGlobal(point));
}
