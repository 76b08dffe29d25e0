// Nested progress levels.
#include "framework/controls/QzXProgress.h"

#include <algorithm>

#include "framework/app/QzXUIContext.h"

QzXProgress::QzXProgress(QzXUIContext* context) : context_(context) {
    if (!context_) return;
    QzList& levels = context_->Levels();
    levels.Add(this);
    if (levels.Find(this) < 0) {
        // The level list could not grow: this level reports nothing rather
        // than claim a place in the nesting it does not have.
        context_ = nullptr;
        return;
    }
    level_ = levels.GetCount();
    // This level is already in the list at index level_ - 1, so the one enclosing it sits at
    // level_ - 2.
    if (level_ > 1) {
        parent_ = static_cast<QzXProgress*>(levels.GetAt(level_ - 2));
        // With a parent of range 0..4 over 0..10000 standing at 1, this level gets the span
        // 2500..5000.
        spanStart_ = parent_->overall_;
        // The parent's next step, but never past the parent's own end: a
        // level made after its parent finished has nothing left to cover.
        spanEnd_ = parent_->Map(std::min(parent_->position_ + 1, parent_->max_));
        // Under a busy parent this level is busy too, so its SetPos moves the animation and
        // reports no percentages.
        busy_ = parent_->busy_;
    }
    overall_ = spanStart_;
    context_->BeginLevel(level_);
    context_->SetLevelPercent(level_, 0);
    context_->SetText(level_, "");
}

QzXProgress::~QzXProgress() {
    if (!context_) return;
    context_->EndLevel(level_);
    context_->Levels().Remove(this);
}

int QzXProgress::Map(int p) const {
    if (max_ == min_) return spanEnd_;
    const double v = double(spanEnd_ - spanStart_) / double(max_ - min_) * double(p - min_) + 0.5;
    return spanStart_ + int(v);  // truncated toward zero
}

// Runs Map backwards in hundredths of a percent, then rounds: in a span 2500..5000 an overall
// value of 3000 gives 2000, which is 20 %.
int QzXProgress::LevelPercent(int overall) const {
    if (spanEnd_ == spanStart_) return 100;
    const double v =
        double(kScale) / double(spanEnd_ - spanStart_) * double(overall - spanStart_) + 0.5;
    return (int(v) + 50) / 100;
}

void QzXProgress::SetRange(int min, int max) {
    min_ = min;
    max_ = max;
    SetPos(min);
}

void QzXProgress::SetBusy() {
    busy_ = 1;
    if (context_) context_->SetBusy(level_);
}

void QzXProgress::SetStep(int step) { step_ = step; }

void QzXProgress::Step(int n) {
    if (busy_) {
        if (context_) context_->StepBusy(level_);
        return;
    }
    SetPos(position_ + n * step_);
}

void QzXProgress::SetPos(int pos) {
    // Tested before anything is stored, so position and overall value stay frozen while busy, even
    // when SetRange or Finish calls.
    if (busy_) {
        if (context_) context_->StepBusy(level_);
        return;
    }
    position_ = std::min(std::max(pos, min_), max_);
    overall_ = Map(position_);
    if (!context_) return;
    context_->SetPercent((overall_ + 50) / 100);
    // Ancestors are measured by this level's overall value, while their own overall_ stays put
    // until their next SetPos.
    for (const QzXProgress* p = this; p; p = p->parent_)
        context_->SetLevelPercent(p->level_, p->LevelPercent(overall_));
}

void QzXProgress::Finish() { SetPos(max_); }

void QzXProgress::SetText(const char* text) {
    if (context_) context_->SetText(level_, text);
}

void QzXProgress::SetTextId(int stringId) {
    if (context_) context_->SetTextId(level_, unsigned(stringId));
}

int QzXProgress::IsCancelled() { return context_ ? context_->IsCancelled() : 0; }

std::unique_ptr<QzProgress> QzXProgress::MakeChild() {
    // This level is not passed on: the constructor takes the last level in the context's list as
    // parent, so this must be the innermost one at the time.
    return std::make_unique<QzXProgress>(context_);
}
