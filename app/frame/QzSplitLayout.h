// The sizes of the main window's two trees, kept in "Settings"/"SplitInfo"
// as "screen-width screen-height column-width row-height". Sizes stored on a
// larger screen than the current one are not taken back: the trees could
// hide the windows beside them.
#pragma once

#include <QSize>
#include <QString>

struct QzSplitSizes {
    int columnWidth = 0;  // the left column of the trees
    int rowHeight = 0;    // the folder tree above the camera tree
};

// Neither pane is made smaller than this.
constexpr int kQzMinimumPaneSize = 50;

// The stored sizes when stored parses and was written on a screen no larger
// than screen; else a fifth of the client's width and half its height. Either
// is at least kQzMinimumPaneSize.
QzSplitSizes QzSplitSizesFromProfile(const QString& stored, QSize screen, QSize client);
// The value written for the sizes on screen.
QString QzSplitInfoText(QSize screen, const QzSplitSizes& sizes);
