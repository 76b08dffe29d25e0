// What the index document asks of the two views that show it (the sheet of
// thumbnails and the table). The document never owns a view; the frame that
// hosts both makes them and hands them to the document.
#pragma once

#include <QString>
#include <cstdint>

class QzMContactSheetView
{
public:
    virtual ~QzMContactSheetView() = default;
    // A catalog was (re)loaded: forget positions, scrolling and caches.
    virtual void ResetForCatalog() = 0;
    // The picture's selection mark changed.
    virtual void ShowSelectionChange(int32_t key) = 0;
    // The picture changed: draw it again (dropping what was cached for it).
    virtual void RedrawKey(int32_t key) = 0;
    // The order changed: draw everything again.
    virtual void InvalidateAll() = 0;
    // Whether the view's window is shown.
    virtual bool IsShownView() const = 0;
    // Takes the place of other in the frame (placement, active view, focus)
    // and hides other.
    virtual void TakePlaceOf(QzMContactSheetView* other) = 0;
    // The thumbnail sheet's size: 1 large, 2 small. Only the sheet has one.
    virtual void SetDisplayOption(int /*mode*/) {}
    // Status-bar text of the view's frame, pane 1.
    virtual void ShowStatusText(const QString& /*text*/) {}
    // The window text of the view's frame.
    virtual void ShowTitle(const QString& /*title*/) {}
};
