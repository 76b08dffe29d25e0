// The tool manager with tools that log what they are told: selecting,
// deselecting, finishing and cancelling; the registration order the
// lookups search; going back to the selection tool after a rotation; and
// forgetting a destroyed view.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editing/tools/QzXImageToolBase.h"

namespace {

// Shared by all LoggedTool objects, so it shows the order of calls across tools. It has to be
// emptied before each sequence that is compared.
std::vector<std::string> g_toolLog;

// Activate runs the base first, so the tool's view and active state are really kept, and then
// logs. Cancel only logs and leaves the base out.
class LoggedTool : public QzXImageToolBase
{
public:
    LoggedTool(unsigned command, uint32_t kind, const char* name)
        : QzXImageToolBase(int(command), kind), name_(name) {}
    void Activate(QzView* view) override {
        QzXImageToolBase::Activate(view);
        g_toolLog.push_back(std::string("activate ") + name_);
    }
    void Cancel(QzView*) override { g_toolLog.push_back(std::string("cancel ") + name_); }

private:
    // Only the pointer is kept, so the string must outlive the tool; MakeLoggedTool passes the
    // class name held by the tool table.
    const char* name_;
};

template <unsigned Command, uint32_t Kind>
QzXImageTool* MakeLoggedTool() {
    // A maker takes no arguments, so command and kind are template arguments. The name is looked
    // up in the table by the full kind, and a kind without a row gives nullptr.
    int count = 0;
    const QzToolRow* rows = VelmoraAppToolManager::ToolTable(&count);
    for (int i = 0; i < count; ++i)
        if (rows[i].kind == Kind) return new LoggedTool(Command, Kind, rows[i].className);
    return nullptr;
}

class VelmoraAppToolManagerTest : public ::testing::Test
{
protected:
    void SetUp() override {
        g_toolLog.clear();
        VelmoraAppToolManager::SetToolMaker(0x20000, MakeLoggedTool<33421, 0x20000>);
        VelmoraAppToolManager::SetToolMaker(0x20001, MakeLoggedTool<33422, 0x20001>);
        VelmoraAppToolManager::SetToolMaker(0x20003, MakeLoggedTool<33423, 0x20003>);
        VelmoraAppToolManager::SetToolMaker(0x20002, MakeLoggedTool<33424, 0x20002>);
        // The view tools come in behind the selection tools.
        VelmoraAppToolManager::SetToolMaker(0x10000000, MakeLoggedTool<33526, 0x10000000>);
        VelmoraAppToolManager::SetToolMaker(0x10000003, MakeLoggedTool<33552, 0x10000003>);
        // The makers must be set before this call, because registration creates the tools through
        // them.
        manager_.RegisterTools();
    }
    void TearDown() override {
        int count = 0;
        const QzToolRow* rows = VelmoraAppToolManager::ToolTable(&count);
        // Makers are set on the class, not on manager_, so they would leak into later tests.
        // nullptr puts a row back to its own maker, and clearing rows that were never replaced
        // does no harm.
        for (int i = 0; i < count; ++i) VelmoraAppToolManager::SetToolMaker(rows[i].kind, nullptr);
    }
    QzXImageTool* Tool(uint32_t kind) { return manager_.FindToolByKind(kind); }
    // These are made-up addresses (ViewAt(3) is 0x3000) with no object behind them. They may be
    // stored and compared but never dereferenced.
    static QzView* ViewAt(int n) { return reinterpret_cast<QzView*>(uintptr_t(0x1000 * n)); }

    VelmoraAppToolManager manager_;
};

TEST_F(VelmoraAppToolManagerTest, LookupsFollowTheRegistrationTable) {
    EXPECT_EQ(QzXToolManager::Get(), &manager_);
    // Six rows have logging makers; the remaining tools come from the rows' own makers.
    EXPECT_EQ(manager_.GetToolCount(), 9);
    ASSERT_NE(Tool(0x20000), nullptr);
    EXPECT_EQ(Tool(0x20000)->GetCommandId(), 33421u);  // the full kind, never the family
    EXPECT_EQ(manager_.FindToolByCommand(33424), Tool(0x20002));
    // The wand has no stand-in: the row's own maker made it.
    ASSERT_NE(Tool(0x20004), nullptr);
    EXPECT_EQ(manager_.FindToolByCommand(33425), Tool(0x20004));
    EXPECT_EQ(Tool(0x10000003)->GetKindFamily(), 0x10000000u);
}

TEST_F(VelmoraAppToolManagerTest, SelectDeselectFinishAndCancel) {
    auto* rectangle = static_cast<QzXImageToolBase*>(Tool(0x20000));
    auto* lasso = static_cast<QzXImageToolBase*>(Tool(0x20003));
    // The manager needs a current view before the first selection, since that is the view it hands
    // to the tools; the last check of this test relies on it.
    manager_.ViewActivated(ViewAt(1));
    struct Step {
        const char* what;
        std::function<void()> action;
        QzXImageTool* activeAfter;
        std::vector<std::string> log;
    };
    // The steps build on each other, so their order matters. Selecting the active tool again
    // activates it without a cancel, cancelling keeps it active, and finishing clears it without a
    // cancel. A cancel for another view or a finish from a tool that is not active changes
    // nothing.
    const Step steps[] = {
        {"select",
         [&] { manager_.SelectTool(rectangle); },
         rectangle,
         {"activate QzXToolSelectRectangle"}},
        {"select again",
         [&] { manager_.SelectTool(rectangle); },
         rectangle,
         {"activate QzXToolSelectRectangle"}},
        {"switch",
         [&] { manager_.SelectTool(lasso); },
         lasso,
         {"cancel QzXToolSelectRectangle", "activate QzXToolSelectLasso"}},
        {"cancel on another view", [&] { manager_.CancelActiveTool(ViewAt(2)); }, lasso, {}},
        {"cancel",
         [&] { manager_.CancelActiveTool(ViewAt(1)); },
         lasso,
         {"cancel QzXToolSelectLasso"}},
        {"finish another tool", [&] { manager_.ToolFinished(rectangle); }, lasso, {}},
        {"finish", [&] { manager_.ToolFinished(lasso); }, nullptr, {}},
        {"select after finish",
         [&] { manager_.SelectTool(rectangle); },
         rectangle,
         {"activate QzXToolSelectRectangle"}},
        {"deselect", [&] { manager_.DeselectTool(); }, nullptr, {"cancel QzXToolSelectRectangle"}},
        {"deselect none", [&] { manager_.DeselectTool(); }, nullptr, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Cleared per step, so an empty expected log means that this step told the tools nothing.
        g_toolLog.clear();
        step.action();
        EXPECT_EQ(manager_.GetActiveTool(), step.activeAfter);
        EXPECT_EQ(g_toolLog, step.log);
    }
    // The logging Cancel never reaches the base, so the flags must have been cleared by another
    // route than Cancel. The view, by contrast, stays set after deselecting.
    EXPECT_EQ(lasso->IsActive(), 0);
    EXPECT_EQ(rectangle->IsActive(), 0);
    EXPECT_EQ(rectangle->GetView(), ViewAt(1));
}

TEST_F(VelmoraAppToolManagerTest, ARotationReturnsToTheSelectionToolItReplaced) {
    QzXImageTool* ellipse = Tool(0x20001);
    QzXImageTool* rotate = Tool(0x10000000);
    QzXImageTool* pan = Tool(0x10000003);
    manager_.SelectTool(ellipse);
    manager_.SelectTool(rotate);
    manager_.ToolFinished(rotate);
    EXPECT_EQ(manager_.GetActiveTool(), ellipse);

    // Pan is of the rotation's own family, 0x10000000, not a selection tool, so finishing the
    // rotation leaves no tool active. The ellipse used earlier must not come back either.
    manager_.SelectTool(pan);
    manager_.SelectTool(rotate);
    manager_.ToolFinished(rotate);
    EXPECT_EQ(manager_.GetActiveTool(), nullptr);
}

TEST_F(VelmoraAppToolManagerTest, ADestroyedViewIsForgotten) {
    QzXImageTool* rectangle = Tool(0x20000);
    manager_.ViewActivated(ViewAt(3));
    // Selecting after the view was activated gives the tool the view too, so both the manager and
    // the tool have a pointer to drop.
    manager_.SelectTool(rectangle);
    manager_.ViewDestroyed(ViewAt(4));  // not the manager's view
    EXPECT_EQ(manager_.GetCurrentView(), ViewAt(3));
    manager_.ViewDestroyed(ViewAt(3));
    EXPECT_EQ(manager_.GetCurrentView(), nullptr);
    EXPECT_EQ(static_cast<QzXImageToolBase*>(rectangle)->GetView(), nullptr);
    // A tool selected now gets no view rather than the one that is gone.
    manager_.SelectTool(Tool(0x20001));
    EXPECT_EQ(static_cast<QzXImageToolBase*>(Tool(0x20001))->GetView(), nullptr);
}

}  // namespace

namespace {

// A selection tool as the selection family answers the options: changes are
// taken, and what it reads back is 0.
class OptionLoggingTool : public QzXImageToolBase
{
public:
    OptionLoggingTool(bool selection) : QzXImageToolBase(1, selection ? 0x20000 : 0x80001) {
        // One word backs both options in the base: 0x5A5A is the 23130 that appears in the logs
        // below.
        optionWord_ = 0x5A5A;
        selection_ = selection;
    }
    int SetOptionA(int32_t value) override {
        log.push_back("A " + std::to_string(value));
        return selection_ ? 1 : QzXImageToolBase::SetOptionA(value);
    }
    int SetOptionB(int32_t value) override {
        log.push_back("B " + std::to_string(value));
        return selection_ ? 1 : QzXImageToolBase::SetOptionB(value);
    }
    void GetOptionA(int32_t* out) const override {
        // Only option A is overridden for reading. Option B still comes from the base, which is
        // why the selection tool reapplies "A 0" but "B 23130".
        if (selection_)
            *out = 0;
        else
            QzXImageToolBase::GetOptionA(out);
    }
    std::vector<std::string> log;

private:
    bool selection_ = false;
};

TEST(QzXImageToolBaseTest, OptionsAndParametersOfAPlainTool) {
    OptionLoggingTool plain(false);
    int32_t a = -1, b = -1;
    plain.GetOptionA(&a);
    plain.GetOptionB(&b);
    EXPECT_EQ(a, 0x5A5A);
    EXPECT_EQ(b, 0x5A5A);
    // The qualified call bypasses the logging override; otherwise "A 3" would stand in the log
    // compared at the end.
    EXPECT_EQ(plain.QzXImageToolBase::SetOptionA(3), 0);
    EXPECT_EQ(plain.GetParameterSize(), 0);
    // The nines show whether GetParameters writes: with a size of 0 it returns 0 and leaves the
    // record alone.
    uint8_t record[4] = {9, 9, 9, 9};
    EXPECT_EQ(plain.GetParameters(record), 0);
    EXPECT_EQ(record[0], 9);
    EXPECT_EQ(plain.SetParameters(record), 1);

    // Reapplying hands back what each option reads.
    plain.ReapplyOptions();
    OptionLoggingTool selection(true);
    selection.ReapplyOptions();
    EXPECT_EQ(plain.log, (std::vector<std::string>{"A 23130", "B 23130"}));
    EXPECT_EQ(selection.log, (std::vector<std::string>{"A 0", "B 23130"}));
}

}  // namespace
