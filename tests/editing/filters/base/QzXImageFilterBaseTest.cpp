// The run of a filter (dialog, prepare, apply, finish), its flag words and
// parameter blocks, and the table of registered filter commands.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/image/QzImageTypes.h"
#include "editing/filters/base/QzFilterTable.h"
#include "editing/filters/base/QzXImageFilterBase.h"
#include "framework/services/QzXFilterRegistry.h"
#include "resources/QzResourceModule.h"

namespace {

// Counts the steps of a run and answers what it is told.
class StepCountingFilter : public QzXImageFilterBase
{
public:
    int Apply(QzXImage*, const QzRect&, QzXImage*, const QzRect&) override {
        ++applied;
        return applyAnswer;
    }
    int Prepare() override {
        ++prepared;
        return prepareAnswer;
    }
    void Finish() override { ++finished; }
    // The base RunDialog only reports that nothing was done, so a filter with a dialog has to
    // forward to RunTemplateDialog, which consults the installed factory. The count goes up first,
    // so a run that finds no factory still shows one dialog step.
    int RunDialog() override {
        ++dialogs;
        return RunTemplateDialog();
    }
    // The counters add up over the object's life and are not cleared by a run, so each case needs
    // a fresh filter. An answer of 0 lets the run go on.
    int prepared = 0, applied = 0, finished = 0, dialogs = 0;
    int prepareAnswer = 0, applyAnswer = 0;
};

// Installs a dialog factory for one scope and clears it on leaving, even when an ASSERT returns
// early. The destructor sets null and does not restore an earlier factory, so these scopes must
// not be nested.
class FilterDialogScope
{
public:
    explicit FilterDialogScope(QzFilterDialogFactory factory) {
        QzSetFilterDialogFactory(std::move(factory));
    }
    ~FilterDialogScope() { QzSetFilterDialogFactory(nullptr); }
};

TEST(QzXImageFilterBaseTest, ExecuteRunsItsStepsInOrder) {
    struct Case {
        const char* name;
        int dialogOn;
        int dialogAnswer;  // -1: no dialog installed
        int prepareAnswer, applyAnswer;
        int result, dialogs, prepared, applied, finished;
    };
    // Finish is paired with Prepare and not with Apply: when Prepare answers 11, Apply is skipped,
    // Finish still runs once and 11 is the result. A cancelled dialog ends the run before Prepare,
    // so nothing needs finishing. The repeat case installs a dialog that would answer 1; its
    // result of 0 shows that the dialog was not asked.
    const Case cases[] = {
        {"no dialog installed cancels", 1, -1, 0, 0, kQzCancelled, 1, 0, 0, 0},
        {"dialog cancelled", 1, 1, 0, 0, 1, 1, 0, 0, 0},
        {"dialog confirmed", 1, 0, 0, 0, 0, 1, 1, 1, 1},
        {"repeat without dialog", 0, 1, 0, 0, 0, 0, 1, 1, 1},
        {"prepare refuses", 0, 0, 11, 0, 11, 0, 1, 0, 1},
        {"apply fails", 0, 0, 0, 2, 2, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The factory writes here by reference, so this is declared before the scope and outlives
        // it.
        int templateSeen = 0;
        std::unique_ptr<FilterDialogScope> scope;
        if (c.dialogAnswer >= 0)
            scope = std::make_unique<FilterDialogScope>([&](int templateId, QzXImageFilterBase*) {
                templateSeen = templateId;
                return c.dialogAnswer;
            });
        StepCountingFilter filter;
        filter.dialogTemplateId = 857;
        filter.prepareAnswer = c.prepareAnswer;
        filter.applyAnswer = c.applyAnswer;
        filter.EnableDialog(c.dialogOn);
        EXPECT_EQ(filter.Execute(), c.result);
        EXPECT_EQ(filter.dialogs, c.dialogs);
        EXPECT_EQ(filter.prepared, c.prepared);
        EXPECT_EQ(filter.applied, c.applied);
        EXPECT_EQ(filter.finished, c.finished);
        if (c.dialogs && c.dialogAnswer >= 0) {
            EXPECT_EQ(templateSeen, 857);
        }
    }
}

TEST(QzXImageFilterBaseTest, FlagWordsFromConstructionAndReset) {
    StepCountingFilter filter;
    EXPECT_EQ(filter.flags1, 0x12C1);
    EXPECT_EQ(filter.flags2, 0);
    // 0x8000 is not part of the construction value 0x12C1, so the reset must drop it. Of 0x001F in
    // the second word only 0x0001 and 0x0004 survive, which means a reset word can differ from the
    // constructed 0.
    filter.flags1 |= 0x8000;
    filter.flags2 = 0x001F;
    filter.ResetState();
    EXPECT_EQ(filter.flags1, 0x12C1);
    EXPECT_EQ(filter.flags2, 0x0005);  // the bits the constructor may set stay
    // Each call returns the setting it replaces. The reset left the dialog on, hence 1; the 2 has
    // bit 0 clear and keeps it off, so the last call still returns 0 before turning it on.
    EXPECT_EQ(filter.SetDialogEnabled(0), 1);
    EXPECT_EQ(filter.SetDialogEnabled(2), 0);  // only bit 0 counts
    EXPECT_EQ(filter.SetDialogEnabled(1), 0);
    EXPECT_EQ(filter.flags1 & 0x0040, 0x0040);
    // Without a dialog of its own the base dialog step does nothing.
    class Plain : public QzXImageFilterBase
    {
    public:
        int Apply(QzXImage*, const QzRect&, QzXImage*, const QzRect&) override { return 0; }
    } plain;
    EXPECT_EQ(plain.RunDialog(), kQzNothingDone);
    EXPECT_EQ(plain.Preview(nullptr, nullptr, nullptr, 0), kQzNothingDone);
}

TEST(QzFilterTableTest, EveryRowsFilterStartsAsItsRowSays) {
    const auto rows = QzFilterTable();
    ASSERT_EQ(rows.size(), 30u);
    std::set<unsigned> commands;
    for (const QzFilterRow& row : rows) {
        SCOPED_TRACE(row.className);
        // Checked ahead of the skip below, so rows without a filter must have unique command ids
        // too.
        EXPECT_TRUE(commands.insert(row.commandId).second);
        if (!row.make) continue;
        std::unique_ptr<QzXImageFilter> made(row.make());
        // The flag words and ids compared below are reached through the base class, while the
        // row's factory returns the interface type.
        auto* filter = dynamic_cast<QzXImageFilterBase*>(made.get());
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->flags1, row.flags1);
        EXPECT_EQ(filter->flags2, row.flags2);
        EXPECT_EQ(filter->GetParameterSize(), row.parameterBytes);
        EXPECT_EQ(filter->progressTextId, row.progressTextId);
        EXPECT_EQ(filter->dialogTemplateId, row.dialogTemplateId);
    }
    // The table's words against the construction rules: a dialog on run is
    // both dialog bits; recorded is 0x0200 without 0x0100.
    const auto& brightness = rows[0];
    EXPECT_EQ(brightness.commandId, 680u);
    EXPECT_EQ(rows[18].flags1 & 0x0300, 0x0300);  // the template is never recorded
    EXPECT_EQ(rows[25].flags1 & 0x1000, 0);       // copy takes no snapshot
}

// The Recent Filters list shows a filter's name and the progress its text;
// each of them is in the program's texts.
TEST(QzFilterTableTest, EveryRowsNameAndProgressHaveTheirTexts) {
    std::unique_ptr<QzResourceModule> program(QzResourceModule::OpenProgramModule());
    ASSERT_NE(program, nullptr);
    for (const QzFilterRow& row : QzFilterTable()) {
        SCOPED_TRACE(row.className);
        // The two ids mark absence differently: -1 for no name, 0 for no progress text.
        if (row.nameStringId != -1) {
            EXPECT_NE(program->FindString(unsigned(row.nameStringId)), nullptr) << row.nameStringId;
        }
        if (row.progressTextId != 0) {
            EXPECT_NE(program->FindString(unsigned(row.progressTextId)), nullptr)
                << row.progressTextId;
        }
    }
    EXPECT_STREQ(program->FindString(unsigned(QzFilterTable()[3].nameStringId)), "Blur");
}

TEST(QzFilterTableTest, RegistrationFindsEveryCommandAndMinusOneMatchesTheFirstAlternate) {
    QzXFilterRegistry registry;
    ASSERT_EQ(QzRegisterEditingFilters(&registry), 1);
    ASSERT_EQ(registry.GetCount(), 30);
    const auto rows = QzFilterTable();
    for (const QzFilterRow& row : rows) {
        SCOPED_TRACE(row.className);
        // Starting from -7 makes a Find that leaves its outputs untouched fail the check for 0.
        int alternate = -7, name = -7;
        QzXImageFilter* filter = registry.Find(row.commandId, &alternate, &name);
        // A row without a factory is still registered, so Find gives null for it and yet reports
        // its name.
        EXPECT_EQ(filter != nullptr, row.make != nullptr);
        EXPECT_EQ(alternate, 0);
        EXPECT_EQ(name, row.nameStringId);  // also for a command registered disabled
    }
    int alternate = 0, name = 0;
    QzXImageFilter* first = registry.Find(680, nullptr, nullptr);
    // The filter is the one found under 680, but the alternate output of 1 tells that the match
    // came through the second id, and the name is then 33501.
    EXPECT_EQ(registry.Find(unsigned(-1), &alternate, &name), first);
    EXPECT_EQ(alternate, 1);
    EXPECT_EQ(name, 33501);
    // The outputs still hold 1 and 33501 from the lookup above, so an unknown command must
    // actively reset them to 0 and -1.
    EXPECT_EQ(registry.Find(12345, &alternate, &name), nullptr);
    EXPECT_EQ(alternate, 0);
    EXPECT_EQ(name, -1);
    // Deleting the filters and freeing the nodes are separate steps, filters first, while the
    // nodes that lead to them still exist. The pointer in first dangles from here on.
    registry.DeleteFilters();
    registry.FreeNodes();
}

TEST(QzFilterTableTest, AFilterRegisteredTwiceIsDeletedOnce) {
    // Static because a local class cannot use an automatic variable of the enclosing function; it
    // is zeroed below since it keeps its value when the test is repeated in one process.
    static int deletions = 0;
    class Counted : public StepCountingFilter
    {
    public:
        ~Counted() override { ++deletions; }
    };
    deletions = 0;
    QzXFilterRegistry registry;
    // Allocated with new because DeleteFilters takes over the deletion.
    auto* shared = new Counted;
    registry.Add(shared, 1, 100, unsigned(-1));
    registry.Add(nullptr, 2, 101, unsigned(-1));
    registry.Add(shared, 3, 102, unsigned(-1));
    registry.Add(new Counted, 4, 103, unsigned(-1));
    registry.DeleteFilters();
    // Four entries hold three non-null pointers but only two distinct filters: the shared one
    // counts once and the null entry adds nothing.
    EXPECT_EQ(deletions, 2);
    registry.FreeNodes();
}

}  // namespace
