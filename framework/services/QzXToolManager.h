// Tools as the framework sees them: the tool interface the image document
// and view call, and the process-wide tool manager that knows the active
// tool and the view it works on. Editing supplies the tools; while no
// manager exists the document and view do nothing tool-related.
#pragma once

#include <QPoint>
#include <cstdint>
#include <vector>

class QzView;
class QzXImage;

class QzXImageTool
{
public:
    virtual ~QzXImageTool() = default;
    virtual uint32_t GetKind() const = 0;
    virtual uint32_t GetKindFamily() const = 0;
    virtual unsigned GetCommandId() const = 0;
    virtual int IsEnabledFor(QzXImage* picture) { return picture != nullptr; }
    virtual void Activate(QzView* view) { (void)view; }
    virtual void Deactivate() {}
    virtual void Cancel(QzView* view) { (void)view; }
    virtual void OnViewActivated(QzView* view) { (void)view; }
    virtual void OnViewDeactivated(QzView* view) { (void)view; }
    virtual void OnViewDestroyed(QzView* view) { (void)view; }
    // The mouse over view at point (client coordinates) with the modifier
    // codes. Non-zero from OnSetCursor: the tool set the cursor; from
    // OnButtonDown: the view holds the mouse until the button goes up.
    virtual int OnSetCursor(QzView* view, QPoint point, int modifiers) {
        (void)view, (void)point, (void)modifiers;
        return 0;
    }
    virtual int OnButtonDown(QzView* view, QPoint point, int modifiers) {
        (void)view, (void)point, (void)modifiers;
        return 0;
    }
    virtual void OnButtonUp(QzView* view, QPoint point, int modifiers) {
        (void)view, (void)point, (void)modifiers;
    }
    virtual void OnDoubleClick(QzView* view, QPoint point, int modifiers) {
        (void)view, (void)point, (void)modifiers;
    }
    virtual void OnMouseMove(QzView* view, QPoint point, int modifiers) {
        (void)view, (void)point, (void)modifiers;
    }
    // Draws or removes the tool's rubber band: two calls leave the screen as
    // it was.
    virtual void DrawFeedback() {}
    // The manager tells a tool that ended by itself it is no longer active.
    virtual void ClearActiveIfSame(QzXImageTool* tool) { (void)tool; }
};

class QzXToolManager
{
public:
    // The new manager becomes the process-wide one.
    QzXToolManager();
    // Deletes the registered tools; the process-wide manager is gone.
    virtual ~QzXToolManager();
    QzXToolManager(const QzXToolManager&) = delete;
    QzXToolManager& operator=(const QzXToolManager&) = delete;

    static QzXToolManager* Get();

    // Creates and registers the tools. [none]
    virtual void RegisterTools() {}
    void RegisterTool(QzXImageTool* tool) { tools_.push_back(tool); }
    // Appends tool (owned from now on); 1.
    int AddTool(QzXImageTool* tool) {
        RegisterTool(tool);
        return 1;
    }
    int GetToolCount() const { return static_cast<int>(tools_.size()); }

    // The active tool is deactivated, tool (or none) becomes active on the
    // current view.
    virtual void SelectTool(QzXImageTool* tool);
    // The active tool is deactivated; none is active.
    virtual void DeselectTool();
    // A tool whose work ended by itself stops being the active one (a tool
    // that is not active changes nothing).
    virtual void ToolFinished(QzXImageTool* tool);
    // Ends what the active tool is doing on view when view is the current one.
    virtual void CancelActiveTool(QzView* view);
    QzXImageTool* FindToolByCommand(unsigned commandId) const;
    QzXImageTool* FindToolByKind(uint32_t kind) const;
    QzXImageTool* GetActiveTool() const { return active_; }
    QzView* GetCurrentView() const { return view_; }

    void ViewActivated(QzView* view);
    void ViewDeactivated(QzView* view);
    // The active tool hears of it; the manager forgets the view.
    void ViewDestroyed(QzView* view);

private:
    std::vector<QzXImageTool*> tools_;  // owned
    QzXImageTool* active_ = nullptr;
    QzView* view_ = nullptr;
};
