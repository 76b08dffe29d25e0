/*
 * Turns the stored text of the tree sizes into pane sizes and back, with shares of the client area
 * as the fallback.
 */
#include "app/frame/QzSplitLayout.h"

#include <QStringList>
#include <algorithm>

QzSplitSizes QzSplitSizesFromProfile(const QString& stored, QSize screen, QSize client) {
    const QStringList parts = stored.simplified().split(' ', Qt::SkipEmptyParts);
    if (parts.size() == 4) {
        bool ok[4] = {};
        const unsigned width = parts[0].toUInt(&ok[0]);
        const unsigned height = parts[1].toUInt(&ok[1]);
        const int column = parts[2].toInt(&ok[2]);
        const int row = parts[3].toInt(&ok[3]);
        // "1920 1080 300 20" on a 1920 x 1080 screen gives 300 and 50, the row raised to the
        // minimum. On a 1280 x 1024 screen it is refused, and a 1000 x 600 client gives 200 and
        // 300.
        if (ok[0] && ok[1] && ok[2] && ok[3] && static_cast<unsigned>(screen.width()) >= width &&
            static_cast<unsigned>(screen.height()) >= height)
            return {std::max(column, kQzMinimumPaneSize), std::max(row, kQzMinimumPaneSize)};
    }
    return {std::max(client.width() / 5, kQzMinimumPaneSize),
            std::max(client.height() / 2, kQzMinimumPaneSize)};
}

QString QzSplitInfoText(QSize screen, const QzSplitSizes& sizes) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(static_cast<unsigned>(screen.width()))
        .arg(static_cast<unsigned>(screen.height()))
        .arg(sizes.columnWidth)
        .arg(sizes.rowHeight);
}
