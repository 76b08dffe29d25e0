/*
 * Switches a frame's active view in two steps and sends commands and document queries through
 * whichever view is active.
 */
#include "platform/ui/QzFrame.h"

void QzFrame::SetActiveView(QzView* view, bool notify) {
    QzView* old = activeView_;
    if (view == old) return;
    // Null while the old view is told, so code it runs finds no active view rather than the one
    // leaving.
    activeView_ = nullptr;
    if (notify && old != nullptr) old->OnActivateView(false, view, old);
    activeView_ = view;
    if (notify && view != nullptr) view->OnActivateView(true, view, old);
}

QzDocument* QzFrame::GetActiveDocument() const {
    return activeView_ != nullptr ? activeView_->GetDocument() : nullptr;
}

bool QzFrame::OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI) {
    if (QzView* view = activeView_; view != nullptr && view->OnCmdMsg(id, code, cmdUI)) return true;
    return QzCmdTarget::OnCmdMsg(id, code, cmdUI);
}
