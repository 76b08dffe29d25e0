// The user-interface context that progress levels report to.
//
// Long operations run on the UI thread. Each operation and each of its
// sub-steps makes a QzXProgress level on the stack; the levels of one context
// nest, and the context owns the progress dialog: made (hidden) when the
// outermost level begins, shown once the operation has lasted the show delay
// (2000 ms), destroyed when the outermost level ends. Every report pumps the
// thread's events, and while the dialog exists input meant for the program's
// other windows is swallowed, so no second operation can start.
//
// The default context is the first context constructed on a thread (the
// application's own on the UI thread); a worker thread that makes a context of
// its own gets that one, and its context never makes a dialog, so no widget is
// touched off the UI thread.
#pragma once

#include <cstdint>
#include <functional>

#include "core/base/QzList.h"

class QzCProgressDlg;
class QzXProgress;

class QzXUIContext
{
public:
    QzXUIContext();
    virtual ~QzXUIContext();
    QzXUIContext(const QzXUIContext&) = delete;
    QzXUIContext& operator=(const QzXUIContext&) = delete;

    // This thread's default context, or null while the suppress flag is set
    // (operations started then run without a dialog).
    static QzXUIContext* GetDefault();

    // The outermost level begins: make the dialog.
    virtual void Begin() = 0;
    // The outermost level ended: destroy the dialog (which lets input reach
    // the other windows again).
    virtual void End();
    virtual void SetText(int level, const char* text);
    virtual void SetTextId(int level, unsigned stringId);
    virtual void SetLevelPercent(int level, int percent);
    virtual void SetPercent(int percent);
    virtual void BeginLevel(int level);
    virtual void EndLevel(int level);
    virtual int IsCancelled();
    virtual void SetBusy(int level);
    virtual void StepBusy(int level);
    virtual void SetDelayedShow(int flag);
    virtual void SetShowDelay(int milliseconds);
    // Sets the process-wide suppress flag; answers its previous value, which
    // the caller restores.
    virtual int SetSuppressUI(int flag);

    // The live levels, outermost first (not owned).
    QzList& Levels() { return levels_; }
    QzCProgressDlg* GetDialog() const { return dialog_; }
    int GetDelayedShow() const { return delayedShow_; }
    int GetShowDelay() const { return showDelay_; }

protected:
    // True on the thread that runs the widgets; dialogs are made only there.
    static bool OnWidgetThread();

    QzCProgressDlg* dialog_ = nullptr;  // owned; null while no operation runs
    QzList levels_;
    int delayedShow_ = 1;
    int showDelay_ = 2000;  // ms
};

// The context with the delayed dialog.
class QzXBasicUIContext : public QzXUIContext
{
public:
    using Clock = std::function<int64_t()>;  // milliseconds

    QzXBasicUIContext() = default;

    void Begin() override;
    void End() override;
    // Only the outermost level's text is shown.
    void SetText(int level, const char* text) override;
    void SetTextId(int level, unsigned stringId) override;
    void SetPercent(int percent) override;
    void StepBusy(int level) override;

    // Tests hand in their own clock; the default is a monotonic clock.
    void SetClock(Clock clock);
    int IsShowPending() const { return pendingShow_; }

protected:
    // Shows the dialog once the show delay has passed since the start.
    void ShowWhenDue();

    int pendingShow_ = 0;
    int64_t startTick_ = 0;
    Clock clock_;
};
