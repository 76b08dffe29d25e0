// How long operations of the core report progress and learn of a cancel
// request, without the core knowing about windows.
//
// The framework's QzXProgress (a nested level of a UI context, with the
// progress dialog) implements this interface; code of the core and the image
// files takes a QzProgress* that may be null and reports through
// QzProgressOrNull(p), which gives the null progress for null: it reports
// nothing and is never cancelled.
//
// A level maps its own range min..max into the span its parent gave it;
// MakeChild makes the next nested level, whose whole range covers this
// level's current step (its position up to the position + 1).
#pragma once

#include <memory>

class QzProgress
{
public:
    virtual ~QzProgress() = default;

    virtual void SetRange(int min, int max) = 0;
    // From now on every SetPos and Step only advances a busy animation.
    virtual void SetBusy() = 0;
    virtual void SetStep(int step) = 0;
    virtual void Step(int n) = 0;
    virtual void SetPos(int pos) = 0;
    virtual void Finish() = 0;
    // UTF-8 text of this level; only the outermost level's text is shown.
    virtual void SetText(const char* text) = 0;
    virtual void SetTextId(int stringId) = 0;
    // 1 when the user asked to cancel. Callers end with their own cancelled
    // code (kQzCancelled in image operations).
    virtual int IsCancelled() = 0;

    // The next nested level; it ends when the returned object is destroyed.
    // Levels end in the reverse order of their making. Never null.
    virtual std::unique_ptr<QzProgress> MakeChild() = 0;
};

// The progress that reports nothing and is never cancelled.
class QzNullProgress : public QzProgress
{
public:
    void SetRange(int, int) override {}
    void SetBusy() override {}
    void SetStep(int) override {}
    void Step(int) override {}
    void SetPos(int) override {}
    void Finish() override {}
    void SetText(const char*) override {}
    void SetTextId(int) override {}
    int IsCancelled() override { return 0; }
    std::unique_ptr<QzProgress> MakeChild() override { return std::make_unique<QzNullProgress>(); }

    // One shared instance: it has no state.
    static QzNullProgress& Instance();
};

inline QzProgress& QzProgressOrNull(QzProgress* progress) {
    return progress ? *progress : QzNullProgress::Instance();
}
