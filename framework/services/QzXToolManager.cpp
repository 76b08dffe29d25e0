/*
 * Passes view events and tool commands on to at most one active tool and remembers the current
 * view, which SelectTool hands to the tool it activates. ViewActivated sets that view; the
 * deactivate, destroy and cancel calls do nothing when they name another view.
 */
#include "framework/services/QzXToolManager.h"

namespace {
QzXToolManager* g_toolManager = nullptr;
}  // namespace

QzXToolManager::QzXToolManager() { g_toolManager = this; }

QzXToolManager::~QzXToolManager() {
    for (QzXImageTool* tool : tools_) delete tool;
    // A manager constructed later has taken the global pointer over, and its entry must stay.
    if (g_toolManager == this) g_toolManager = nullptr;
}

QzXToolManager* QzXToolManager::Get() { return g_toolManager; }

void QzXToolManager::SelectTool(QzXImageTool* tool) {
    // Selecting the tool that is already active skips Deactivate but still runs Activate again.
    if (active_ && active_ != tool) active_->Deactivate();
    active_ = tool;
    if (active_) active_->Activate(view_);
}

void QzXToolManager::DeselectTool() {
    if (active_) active_->Deactivate();
    active_ = nullptr;
}

void QzXToolManager::ToolFinished(QzXImageTool* tool) {
    if (!tool || tool != active_) return;
    tool->ClearActiveIfSame(tool);
    // Deactivate is not called on this path, unlike in DeselectTool.
    active_ = nullptr;
}

void QzXToolManager::CancelActiveTool(QzView* view) {
    if (view == view_ && active_) active_->Cancel(view);
}

QzXImageTool* QzXToolManager::FindToolByCommand(unsigned commandId) const {
    for (QzXImageTool* tool : tools_)
        if (tool->GetCommandId() == commandId) return tool;
    return nullptr;
}

QzXImageTool* QzXToolManager::FindToolByKind(uint32_t kind) const {
    for (QzXImageTool* tool : tools_)
        if (tool->GetKind() == kind) return tool;
    return nullptr;
}

void QzXToolManager::ViewActivated(QzView* view) {
    view_ = view;
    if (active_) active_->OnViewActivated(view);
}

void QzXToolManager::ViewDeactivated(QzView* view) {
    if (view == view_ && active_) active_->OnViewDeactivated(view);
}

void QzXToolManager::ViewDestroyed(QzView* view) {
    if (view != view_) return;
    if (active_) active_->OnViewDestroyed(view);
    // A later tool command must not hand a tool the view that is gone.
    view_ = nullptr;
}
