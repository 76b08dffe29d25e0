// The edit commands copy, cut, paste, select all and deselect all as
// filters, so they go through the document's undo snapshot, its handling
// of floating pictures and its command enabling like every other change.
#pragma once

#include "editing/filters/base/QzXImageFilterBase.h"

// Copies the selection's bounding rectangle to the clipboard.
class QzXFilterClipboardCopy : public QzXImageFilterBase
{
public:
    QzXFilterClipboardCopy();
    int IsApplicable(QzXImage* picture, int floating) override;
    int Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) override;
};

// Copies, then empties the selection: a floating picture goes, selected
// pixels of the base picture take the background colour.
class QzXFilterClipboardCut : public QzXFilterClipboardCopy
{
public:
    QzXFilterClipboardCut();
    int Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) override;
};

// Pastes the clipboard's picture into the new empty target, which the
// document then floats over the view.
class QzXFilterClipboardPaste : public QzXImageFilterBase
{
public:
    QzXFilterClipboardPaste();
    int IsApplicable(QzXImage* picture, int floating) override;
    int Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) override;
};

class QzXFilterSelectAll : public QzXImageFilterBase
{
public:
    QzXFilterSelectAll();
    int IsApplicable(QzXImage* picture, int floating) override;
    int Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) override;
};

class QzXFilterDeselectAll : public QzXFilterSelectAll
{
public:
    QzXFilterDeselectAll();
    int IsApplicable(QzXImage* picture, int floating) override;
    int Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) override;
};
