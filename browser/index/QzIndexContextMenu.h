// The context menu of the folder index views: a right click on a picture
// selects it alone unless it is selected already, and offers what can be
// done with the selection (one picture or several); a click beside the
// pictures offers the view and sort modes and the folder's commands.
#pragma once

#include <QPoint>
#include <cstdint>
#include <span>

#include "browser/QzContextMenu.h"

class QzView;
class QzXContactSheetDocument;

// The items of menu (a QzIndexMenu id); empty for another id.
std::span<const QzContextMenuItem> QzIndexContextMenuItems(int menu);

// Selects as a right click on key does (-1: no picture hit) and answers
// the menu to show.
int QzIndexContextMenuFor(QzXContactSheetDocument* document, int32_t key);

// The right click on view at point (view coordinates) over key.
void QzShowIndexContextMenu(QzView* view, QzXContactSheetDocument* document, int32_t key,
                            QPoint point);
