// The context menu of the folder index views: a right click on a picture
// selects it alone unless it is selected already, and offers what can be
// done with the selection (one picture or several); a click beside the
// pictures offers the view and sort modes and the folder's commands.
#pragma once

#include <QPoint>
#include <cstdint>

class QzView;
class QzXContactSheetDocument;

// Selects as a right click on key does (-1: no picture hit) and answers
// the menu to show (a QzIndexMenu id).
int QzIndexContextMenuFor(QzXContactSheetDocument* document, int32_t key);

// The right click on view at point (view coordinates) over key.
void QzShowIndexContextMenu(QzView* view, QzXContactSheetDocument* document, int32_t key,
                            QPoint point);
