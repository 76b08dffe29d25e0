#include "browser/index/QzIndexContextMenu.h"

#include <QMenu>

#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "platform/ui/QzView.h"

namespace {

using Doc = QzXContactSheetDocument;

constexpr QzContextMenuItem kSeveralPictureItems[] = {
    {Doc::kCmdIndexOpen, "&Open"},
    {QzIndexCmd::kSlideShow, "Slide &Show"},
    {0, nullptr},
    {QzIndexCmd::kRotateLeft, "Rotate 90 &Left"},
    {QzIndexCmd::kRotateRight, "Rotate 90 &Right"},
    {QzIndexCmd::kRotate180, "Rotate &180"},
    {QzIndexCmd::kConvert, "&Convert..."},
    {QzIndexCmd::kResize, "Resi&ze..."},
    {0, nullptr},
    {QzIndexCmd::kBatchRename, "Rename &All..."},
    {QzIndexCmd::kDelete, "&Delete"},
    {0, nullptr},
    {QzIndexCmd::kSendToCamera, "Send to Ca&mera"},
};

constexpr QzContextMenuItem kOnePictureItems[] = {
    {Doc::kCmdIndexOpen, "&Open"},
    {QzIndexCmd::kProperties, "P&roperties..."},
    {QzIndexCmd::kSlideShow, "Slide &Show"},
    {0, nullptr},
    {QzIndexCmd::kRotateLeft, "Rotate 90 &Left"},
    {QzIndexCmd::kRotateRight, "Rotate 90 &Right"},
    {QzIndexCmd::kRotate180, "Rotate &180"},
    {QzIndexCmd::kConvert, "&Convert..."},
    {QzIndexCmd::kResize, "Resi&ze..."},
    {0, nullptr},
    {QzIndexCmd::kRenamePicture, "Re&name..."},
    {QzIndexCmd::kBatchRename, "Rename &All..."},
    {QzIndexCmd::kDelete, "&Delete"},
    {0, nullptr},
    {QzIndexCmd::kSetWallpaper, "Set as &Wallpaper"},
    {QzIndexCmd::kSendToCamera, "Send to Ca&mera"},
};

constexpr QzContextMenuItem kNoPictureItems[] = {
    {Doc::kCmdIndexLarge, "&Large Thumbnails"},
    {Doc::kCmdIndexSmall, "S&mall Thumbnails"},
    {Doc::kCmdIndexTable, "&Details"},
    {0, nullptr},
    {Doc::kCmdIndexSortName, "Sort by &Name"},
    {Doc::kCmdIndexSortSize, "Sort by Si&ze"},
    {Doc::kCmdIndexSortDate, "Sort by &Date"},
    {Doc::kCmdIndexSortType, "Sort by &Type"},
    {0, nullptr},
    {Doc::kCmdIndexSelectAll, "Select &All"},
    {QzIndexCmd::kFindPictures, "&Find Pictures..."},
    {QzIndexCmd::kSlideShow, "Slide &Show"},
};

}  // namespace

std::span<const QzContextMenuItem> QzIndexContextMenuItems(int menu) {
    switch (menu) {
    case QzIndexMenu::kSeveralPictures:
        return kSeveralPictureItems;
    case QzIndexMenu::kOnePicture:
        return kOnePictureItems;
    case QzIndexMenu::kNoPicture:
        return kNoPictureItems;
    default:
        return {};
    }
}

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
    std::unique_ptr<QMenu> shown = QzMakeContextMenu(QzIndexContextMenuItems(menu), &target, view);
    shown->setObjectName(QStringLiteral("IndexMenu%1").arg(menu));
    QzRunContextMenu(*shown, view->mapToGlobal(point));
}
