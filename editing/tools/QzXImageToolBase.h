// What every image tool keeps: its command and kind, whether it is the
// active tool and the view it works on; and the program's tool manager,
// which registers the tools in menu order and goes back to the selection
// tool after a free rotation.
#pragma once

#include <cstdint>

#include "framework/services/QzXToolManager.h"
#include "resources/QzCommandIds.h"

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
    // The cursor codes of the registration list, in the order the tool's
    // row gives them. [ignored]
    virtual void SetCursorCodes(const int16_t codes[3]) { (void)codes; }

    // The tool's parameter record, as the options and the settings keep it:
    // its size in bytes, a copy into out (answering the size), and taking a
    // record back (1). A tool without one has size 0 and takes anything.
    virtual int GetParameterSize() const { return 0; }
    virtual int GetParameters(void* out) const {
        (void)out;
        return 0;
    }
    virtual int SetParameters(const void* record) {
        (void)record;
        return 1;
    }
    // Two option values of the tool bar. A plain tool keeps nothing and
    // answers 0 to a change; what it reads back is its option word. The
    // selection tools take a change (1) and read back 0.
    virtual int SetOptionA(int32_t value) {
        (void)value;
        return 0;
    }
    virtual int SetOptionB(int32_t value) {
        (void)value;
        return 0;
    }
    virtual void GetOptionA(int32_t* out) const {
        if (out) *out = optionWord_;
    }
    virtual void GetOptionB(int32_t* out) const {
        if (out) *out = optionWord_;
    }
    // Hands the options the tool reads back to it again.
    void ReapplyOptions() {
        int32_t a = 0, b = 0;
        GetOptionA(&a);
        SetOptionA(a);
        GetOptionB(&b);
        SetOptionB(b);
    }

protected:
    int32_t optionWord_ = 0;

private:
    int commandId_;
    uint32_t kind_;
    int active_ = 0;
    QzView* view_ = nullptr;  // not owned
};

// One row of the registration list: the tool's class, its command and
// kind, its cursor codes (unused ones 0) and how to make it.
struct QzToolRow {
    const char* className;
    unsigned commandId;
    uint32_t kind;
    int16_t cursors[3];
    QzXImageTool* (*make)();
};

class VelmoraAppToolManager : public QzXToolManager
{
public:
    static constexpr unsigned kRotateCommand = QzToolCmd::kRotate;
    static constexpr uint32_t kSelectionFamily = 0x20000;

    // The registration list, in the order of both lookups.
    static const QzToolRow* ToolTable(int* count);
    // A maker that stands in for a row's own one (tests); null puts the
    // row's own maker back.
    static void SetToolMaker(uint32_t kind, QzXImageTool* (*make)());

    void RegisterTools() override;
    // Selecting the rotate tool remembers the selection tool it replaces.
    void SelectTool(QzXImageTool* tool) override;
    // When the rotation ends the remembered selection tool comes back.
    void ToolFinished(QzXImageTool* tool) override;

private:
    QzXImageTool* remembered_ = nullptr;  // a registered tool, or null
};
