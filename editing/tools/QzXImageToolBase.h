// What every image tool keeps: its command and kind, whether it is the
// active tool and the view it works on; and the program's tool manager,
// which registers the tools in menu order and goes back to the selection
// tool after a free rotation.
#pragma once

#include <cstdint>

#include "framework/services/QzXToolManager.h"

class QzXImageToolBase : public QzXImageTool
{
public:
    QzXImageToolBase(int commandId, uint32_t kind) : commandId_(commandId), kind_(kind) {}

    uint32_t GetKind() const override { return kind_; }
    uint32_t GetKindFamily() const override { return kind_ & 0xFFFF0000u; }
    unsigned GetCommandId() const override { return unsigned(commandId_); }
    void Activate(QzView* view) override {
        active_ = 1;
        view_ = view;
    }
    void Deactivate() override {
        Cancel(view_);
        active_ = 0;
    }
    int IsActive() const { return active_; }
    void OnViewActivated(QzView* view) override { view_ = view; }
    void OnViewDestroyed(QzView* view) override {
        if (view == view_) view_ = nullptr;
    }
    void ClearActiveIfSame(QzXImageTool* tool) override {
        if (tool == this) active_ = 0;
    }
    QzView* GetView() const { return view_; }

private:
    int commandId_;
    uint32_t kind_;
    int active_ = 0;
    QzView* view_ = nullptr;  // not owned
};

// One registered tool: its command, its kind and how to make it (null
// until the tool exists, and then it is not registered).
struct QzToolRow {
    const char* className;
    unsigned commandId;
    uint32_t kind;
    QzXImageTool* (*make)();
};

class VelmoraAppToolManager : public QzXToolManager
{
public:
    static constexpr unsigned kRotateCommand = 33526;
    static constexpr uint32_t kSelectionFamily = 0x20000;

    // The registration table, in the order of both lookups.
    static const QzToolRow* ToolTable(int* count);
    // The tool maker a row uses from now on (tests and the tools' own
    // module fill them in); null removes it.
    static void SetToolMaker(uint32_t kind, QzXImageTool* (*make)());

    void RegisterTools() override;
    // Selecting the rotate tool remembers the selection tool it replaces.
    void SelectTool(QzXImageTool* tool) override;
    // When the rotation ends the remembered selection tool comes back.
    void ToolFinished(QzXImageTool* tool) override;

private:
    QzXImageTool* remembered_ = nullptr;  // a registered tool, or null
};
