// One nested level of progress on a UI context.
//
// Levels are made on the stack and end in the reverse order of their making.
// The outermost level (level 1) runs over the overall scale 0..10000; every
// inner level maps its own range min..max into the span its parent gave it:
// from the parent's overall value at the inner level's making to the parent's
// mapping of its position + 1. A level made with no context reports nothing
// and is never cancelled.
#pragma once

#include <memory>

#include "core/image/QzProgress.h"

class QzXUIContext;

class QzXProgress : public QzProgress
{
public:
    static constexpr int kScale = 10000;

    explicit QzXProgress(QzXUIContext* context);
    ~QzXProgress() override;
    QzXProgress(const QzXProgress&) = delete;
    QzXProgress& operator=(const QzXProgress&) = delete;

    // Stores the range, then SetPos(min).
    void SetRange(int min, int max) override;
    // From now on SetPos and Step only advance the busy animation.
    void SetBusy() override;
    void SetStep(int step) override;
    // SetPos(position + n * step).
    void Step(int n) override;
    // Clamps pos into min..max, maps it into the overall scale and reports the
    // overall percentage and the percentage of this level and each ancestor.
    void SetPos(int pos) override;
    // SetPos(max): 100 % of this level.
    void Finish() override;
    void SetText(const char* text) override;
    void SetTextId(int stringId) override;
    int IsCancelled() override;
    // A level on the same context, nested in this one.
    std::unique_ptr<QzProgress> MakeChild() override;

    // The overall value of a position: span start + round((span end - span
    // start) / (max - min) * (p - min)). An empty range (min = max) maps to the
    // span's end: a range with nothing to do is complete.
    int Map(int p) const;

    QzXUIContext* GetContext() const { return context_; }
    QzXProgress* GetParent() const { return parent_; }
    int GetLevel() const { return level_; }
    int GetSpanStart() const { return spanStart_; }
    int GetSpanEnd() const { return spanEnd_; }
    int GetOverall() const { return overall_; }
    int GetPos() const { return position_; }
    int IsBusy() const { return busy_; }

private:
    // This level's share of its span that the overall value covers, in percent.
    int LevelPercent(int overall) const;

    QzXUIContext* context_ = nullptr;  // not owned; null: reports nothing
    QzXProgress* parent_ = nullptr;
    int level_ = 1;
    int spanStart_ = 0;
    int spanEnd_ = kScale;
    int overall_ = 0;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int step_ = 1;
    int busy_ = 0;
};
