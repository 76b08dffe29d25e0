// Nested progress levels: the mapping into 0..10000, clamping, empty ranges,
// busy levels, cancel answers and the default context, on a context that
// records what it is told (no widgets).
#include "framework/app/QzXApplicationUIContext.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzXProgress.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Stands in for a real display: the lists and counters keep the history of calls, while
// levelPercent keeps just the latest value for each level.
class RecordingContext : public QzXUIContext
{
public:
    void Begin() override { ++begins; }
    void End() override {
        ++ends;
        // End is the one call passed on to the base class; the other overrides only record.
        QzXUIContext::End();
    }
    void SetText(int level, const char* text) override { texts.push_back({level, text}); }
    void SetPercent(int percent) override { percents.push_back(percent); }
    void SetLevelPercent(int level, int percent) override { levelPercent[level] = percent; }
    void SetBusy(int level) override { busyLevels.push_back(level); }
    void StepBusy(int) override { ++busySteps; }
    int IsCancelled() override { return cancel; }

    int begins = 0, ends = 0, busySteps = 0, cancel = 0;
    std::vector<int> percents, busyLevels;
    std::map<int, int> levelPercent;
    std::vector<std::pair<int, std::string>> texts;
};

TEST(QzXProgress, NestedLevelsMapIntoTheOverallScale) {
    // The first case in full: the outer level is at 1 of 4, so the inner one fills 2500..5000.
    // Halfway through, it stands at 2500 + 1250 = 3750, and 37.5 percent rounds to 38. An empty
    // range counts as done, and a level made after its parent has finished gets the empty span
    // 10000..10000 and shows 100 percent.
    struct Case {
        const char* name;
        int outerMin, outerMax, outerPos;
        int innerMin, innerMax, innerPos;
        int spanStart, spanEnd, overall, percent, innerPercent, outerPercent;
    } cases[] = {
        {"the worked example", 0, 4, 1, 0, 100, 50, 2500, 5000, 3750, 38, 50, 38},
        {"thirds round", 0, 3, 1, 0, 10, 5, 3333, 6667, 5000, 50, 50, 50},
        {"inner clamped above", 0, 4, 1, 0, 100, 500, 2500, 5000, 5000, 50, 100, 50},
        {"inner clamped below", 0, 4, 2, 10, 20, -3, 5000, 7500, 5000, 50, 0, 50},
        {"offset range", 10, 20, 15, 100, 200, 125, 5000, 6000, 5250, 53, 25, 53},
        {"empty inner range completes", 0, 4, 1, 5, 5, 5, 2500, 5000, 5000, 50, 100, 50},
        {"made after the parent finished", 0, 4, 4, 0, 10, 3, 10000, 10000, 10000, 100, 100, 100},
    };
    for (const Case& c : cases) {
        RecordingContext ctx;
        QzXProgress outer(&ctx);
        outer.SetRange(c.outerMin, c.outerMax);
        outer.SetPos(c.outerPos);
        // A level made on a context that already has an open one becomes its child. Its span runs
        // from the parent's position to one unit further: at 15 in 10..20 that is 5000..6000.
        QzXProgress inner(&ctx);
        EXPECT_EQ(inner.GetLevel(), 2) << c.name;
        EXPECT_EQ(inner.GetParent(), &outer) << c.name;
        EXPECT_EQ(inner.GetSpanStart(), c.spanStart) << c.name;
        EXPECT_EQ(inner.GetSpanEnd(), c.spanEnd) << c.name;
        inner.SetRange(c.innerMin, c.innerMax);
        inner.SetPos(c.innerPos);
        EXPECT_EQ(inner.GetOverall(), c.overall) << c.name;
        EXPECT_EQ(ctx.percents.back(), c.percent) << c.name;
        EXPECT_EQ(ctx.levelPercent[2], c.innerPercent) << c.name;
        // The outer level's own percentage moves with the inner one, not only when its own
        // position is set.
        EXPECT_EQ(ctx.levelPercent[1], c.outerPercent) << c.name;
    }
}

TEST(QzXProgress, ClampingFinishAndEmptyRanges) {
    // In the range -50..50, position 0 is halfway. In the empty range 10..10, position 3 is pulled
    // up to 10 and counts as complete.
    struct Case {
        int min, max, pos, wantPos, wantPercent;
    } cases[] = {
        {0, 100, 150, 100, 100}, {0, 100, -5, 0, 0},    {0, 100, 37, 37, 37},
        {-50, 50, 0, 0, 50},     {10, 10, 10, 10, 100}, {10, 10, 3, 10, 100},
    };
    for (const Case& c : cases) {
        RecordingContext ctx;
        QzXProgress p(&ctx);
        p.SetRange(c.min, c.max);
        p.SetPos(c.pos);
        EXPECT_EQ(p.GetPos(), c.wantPos);
        EXPECT_EQ(ctx.percents.back(), c.wantPercent) << c.min << ".." << c.max << " at " << c.pos;
        p.Finish();
        EXPECT_EQ(ctx.percents.back(), 100);
    }
    RecordingContext ctx;
    QzXProgress p(&ctx);
    p.SetRange(0, 10);
    p.SetStep(3);
    // Two steps of 3 make 6. The five steps after that would reach 21 and stop at the range's end,
    // 10.
    p.Step(2);
    EXPECT_EQ(p.GetPos(), 6);
    p.Step(5);
    EXPECT_EQ(p.GetPos(), 10);
}

TEST(QzXProgress, ThreeLevelsAndChildrenThroughTheCoreInterface) {
    RecordingContext ctx;
    QzXProgress outer(&ctx);
    outer.SetRange(0, 2);
    outer.SetPos(1);
    {
        // outer stands at 1 of 2, so mid covers 5000..10000, and at 2 of 4 it is at 7500. Its own
        // child then gets the next quarter, 7500..8750.
        std::unique_ptr<QzProgress> mid = outer.MakeChild();
        mid->SetRange(0, 4);
        mid->SetPos(2);
        auto* midLevel = static_cast<QzXProgress*>(mid.get());
        EXPECT_EQ(midLevel->GetOverall(), 7500);
        std::unique_ptr<QzProgress> inner = mid->MakeChild();
        auto* innerLevel = static_cast<QzXProgress*>(inner.get());
        EXPECT_EQ(innerLevel->GetLevel(), 3);
        EXPECT_EQ(innerLevel->GetSpanStart(), 7500);
        EXPECT_EQ(innerLevel->GetSpanEnd(), 8750);
        inner->SetRange(0, 10);
        inner->Finish();
        // Finishing the innermost level brings the whole to 8750, which rounds to 88. That is 75
        // percent of the middle level's span.
        EXPECT_EQ(ctx.percents.back(), 88);
        EXPECT_EQ(ctx.levelPercent[3], 100);
        EXPECT_EQ(ctx.levelPercent[2], 75);
        EXPECT_EQ(ctx.levelPercent[1], 88);
        EXPECT_EQ(ctx.Levels().GetCount(), 3);
    }
    // The block's end destroys inner before mid, in reverse order of their making, which takes the
    // levels off from the inside out.
    EXPECT_EQ(ctx.Levels().GetCount(), 1);
    EXPECT_EQ(ctx.begins, 1);
    // outer is still open, so the operation has begun once and not ended.
    EXPECT_EQ(ctx.ends, 0);
}

TEST(QzXProgress, TheOutermostLevelBeginsAndEndsTheOperation) {
    RecordingContext ctx;
    {
        QzXProgress outer(&ctx);
        {
            QzXProgress inner(&ctx);
            inner.SetText("inner");
        }
        outer.SetText("outer");
        // The inner level's end does not end the operation; only the outermost one does that.
        EXPECT_EQ(ctx.ends, 0);
    }
    EXPECT_EQ(ctx.begins, 1);
    EXPECT_EQ(ctx.ends, 1);
    EXPECT_EQ(ctx.Levels().GetCount(), 0);
    // Each level starts with an empty text, then its own.
    const std::vector<std::pair<int, std::string>> want = {
        {1, ""}, {2, ""}, {2, "inner"}, {1, "outer"}};
    EXPECT_EQ(ctx.texts, want);
}

TEST(QzXProgress, BusyLevelsOnlyStepTheAnimation) {
    RecordingContext ctx;
    QzXProgress outer(&ctx);
    outer.SetBusy();
    EXPECT_EQ(ctx.busyLevels, std::vector<int>{1});
    outer.SetPos(50);
    outer.Step(1);
    // SetPos and Step each move the animation once, and the position itself is not reported.
    EXPECT_EQ(ctx.busySteps, 2);
    EXPECT_TRUE(ctx.percents.empty() || ctx.percents.back() == 0);
    QzXProgress inner(&ctx);  // made inside a busy level: busy too
    EXPECT_EQ(inner.IsBusy(), 1);
    inner.SetRange(0, 10);
    inner.SetPos(5);
    // Making the inner level and setting its range and position add two more animation steps.
    EXPECT_EQ(ctx.busySteps, 4);
}

TEST(QzXProgress, CancelAnswersComeFromTheContext) {
    RecordingContext ctx;
    QzXProgress outer(&ctx);
    QzXProgress inner(&ctx);
    EXPECT_EQ(inner.IsCancelled(), 0);
    ctx.cancel = 1;
    // The levels ask the context each time, so a cancel set after they were made reaches both.
    EXPECT_EQ(inner.IsCancelled(), 1);
    EXPECT_EQ(outer.IsCancelled(), 1);

    QzXProgress lone(nullptr);  // no context: reports nothing, never cancelled
    lone.SetRange(0, 10);
    lone.SetPos(5);
    EXPECT_EQ(lone.IsCancelled(), 0);
    // A child made from a level without a context has none either and is never cancelled.
    EXPECT_EQ(lone.MakeChild()->IsCancelled(), 0);
}

TEST(QzXUIContext, TheFirstContextOfAThreadIsItsDefault) {
    // The rest of the test relies on no context being left on this thread.
    ASSERT_EQ(QzXUIContext::GetDefault(), nullptr);
    {
        RecordingContext first;
        RecordingContext second;
        EXPECT_EQ(QzXUIContext::GetDefault(), &first);
        // SetSuppressUI returns the previous setting. The setting is not kept per context: second
        // lifts below what first has set here.
        EXPECT_EQ(first.SetSuppressUI(1), 0);
        EXPECT_EQ(QzXUIContext::GetDefault(), nullptr);
        EXPECT_EQ(second.SetSuppressUI(0), 1);
        EXPECT_EQ(QzXUIContext::GetDefault(), &first);

        // A worker thread has its own default and never sees this one.
        QzXUIContext* seenBefore = &first;
        QzXUIContext* seenOwn = nullptr;
        bool ownIsDefault = false;
        std::thread worker([&] {
            seenBefore = QzXUIContext::GetDefault();
            QzXBasicUIContext own;  // no widgets on this thread: never a dialog
            QzXProgress level(&own);
            level.SetPos(50);
            ownIsDefault = QzXUIContext::GetDefault() == &own && own.GetDialog() == nullptr;
            // own is gone when the worker ends, so afterwards this pointer is only compared with
            // null and never followed.
            seenOwn = QzXUIContext::GetDefault();
        });
        // The worker writes to this thread's variables by reference; they may be read only after
        // the join.
        worker.join();
        EXPECT_EQ(seenBefore, nullptr);
        EXPECT_NE(seenOwn, nullptr);
        EXPECT_TRUE(ownIsDefault);
        EXPECT_EQ(QzXUIContext::GetDefault(), &first);
    }
    EXPECT_EQ(QzXUIContext::GetDefault(), nullptr);
}

TEST(QzXApplicationUIContext, PrinterErrorsStopTheJobUntilDetached) {
    // Codes 0 and -4 let the job go on; the other codes listed stop it and mark the context as
    // cancelled.
    struct Case {
        int code, goOn, cancelledAfter;
    } cases[] = {{0, 1, 0}, {-4, 1, 0}, {-1, 0, 1}, {-3, 0, 1}, {5, 0, 1}};
    for (const Case& c : cases) {
        QzXApplicationUIContext app;
        // PrinterAbort is static and finds its context through the thread's default, so app has to
        // be that default.
        ASSERT_EQ(QzXUIContext::GetDefault(), &app);
        EXPECT_EQ(app.AttachPrintDC(nullptr), 1);
        EXPECT_EQ(QzXApplicationUIContext::PrinterAbort(c.code), c.goOn) << c.code;
        EXPECT_EQ(app.IsCancelled(), c.cancelledAfter) << c.code;
        // A stopped job stays stopped: a later code of 0 does not bring it back.
        EXPECT_EQ(QzXApplicationUIContext::PrinterAbort(0), c.goOn) << "after " << c.code;
        EXPECT_EQ(app.DetachPrintDC(), 1);
        // Detaching clears the cancel, so the next job starts afresh.
        EXPECT_EQ(app.IsCancelled(), 0);
    }
    // With no default context printing goes on.
    EXPECT_EQ(QzXApplicationUIContext::PrinterAbort(0), 1);
}

}  // namespace
