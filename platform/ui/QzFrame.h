// What the main frame (QzMainFrame) and the document windows (QzChildFrame)
// share: the active view, through which commands pass before the frame's own
// map; the window number a document's frame shows after the document's title
// when the document has several; and the resource id the frame was loaded
// from.
#pragma once

#include <QPointer>

#include "platform/ui/QzCmdTarget.h"
#include "platform/ui/QzView.h"
#include "platform/ui/QzWnd.h"

class QzDocument;

// How a frame is to be shown (ActivateFrame).
enum QzShowCommand {
    kQzShowDefault = -1,  // as it was, maximised when the active window is
    kQzShowHide = 0,
    kQzShowNormal = 1,
    kQzShowMinimized = 2,
    kQzShowMaximized = 3,
    kQzShowNoActivate = 4,
    kQzShow = 5,
    kQzShowMinNoActive = 7,
    kQzShowNA = 8,  // shown, not activated
    kQzShowRestore = 9,
};

class QzFrame : public QzCmdTarget, public QzWnd
{
public:
    QzView* GetActiveView() const { return activeView_; }
    // Makes view the active view; with notify the old and the new view hear
    // of it (OnActivateView).
    virtual void SetActiveView(QzView* view, bool notify = true);
    // The active view's document, or null.
    virtual QzDocument* GetActiveDocument() const;

    // The number shown after the document's title: 0 for none.
    int GetWindowNumber() const { return windowNumber_; }
    void SetWindowNumber(int number) { windowNumber_ = number; }
    // The resource id the frame was loaded from (0 before).
    unsigned GetResourceId() const { return resourceId_; }

    // Brings the title up to date; addToTitle adds the document's part.
    virtual void OnUpdateFrameTitle(bool addToTitle) = 0;

    // The active view first, then the frame's own map.
    bool OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI) override;

protected:
    explicit QzFrame(QWidget* self) : QzWnd(self) {}
    void SetResourceId(unsigned id) { resourceId_ = id; }

    QPointer<QzView> activeView_;

private:
    int windowNumber_ = 0;
    unsigned resourceId_ = 0;
};
