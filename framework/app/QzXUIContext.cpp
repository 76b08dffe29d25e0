// UI contexts: the dialog's life, the delayed show and the default context.
#include "framework/app/QzXUIContext.h"

#include <QApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <new>

#include "core/base/QzString.h"
#include "framework/controls/QzCProgressDlg.h"

namespace {

// The first context made on each thread; cleared when it goes.
thread_local QzXUIContext* t_default = nullptr;
// While set, GetDefault answers null on every thread: one caller suppresses
// the UI for the whole process and restores the flag when it is done.
std::atomic<int> g_suppress{0};

int64_t MonotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

QzXUIContext::QzXUIContext() {
    if (!t_default) t_default = this;
}

QzXUIContext::~QzXUIContext() {
    End();
    if (t_default == this) t_default = nullptr;
}

QzXUIContext* QzXUIContext::GetDefault() { return g_suppress.load() ? nullptr : t_default; }

bool QzXUIContext::OnWidgetThread() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

void QzXUIContext::End() {
    if (!dialog_) return;
    dialog_->EnableOwner();
    delete dialog_;
    dialog_ = nullptr;
}

void QzXUIContext::SetText(int level, const char* text) {
    if (dialog_) dialog_->SetText(level, QString::fromUtf8(text ? text : ""));
}

void QzXUIContext::SetTextId(int level, unsigned stringId) {
    if (!dialog_) return;
    QzString text;
    if (text.LoadResourceString(stringId)) SetText(level, text.GetText());
}

void QzXUIContext::SetLevelPercent(int level, int percent) {
    if (dialog_) dialog_->SetLevelPercent(level, percent);
}

void QzXUIContext::SetPercent(int percent) {
    if (dialog_) dialog_->SetPercent(percent);
}

void QzXUIContext::BeginLevel(int level) {
    if (level == 1) Begin();
}

void QzXUIContext::EndLevel(int level) {
    if (level == 1) End();
}

int QzXUIContext::IsCancelled() { return dialog_ ? dialog_->IsCancelled() : 0; }

void QzXUIContext::SetBusy(int level) {
    if (dialog_) dialog_->SetBusy(level);
}

void QzXUIContext::StepBusy(int level) {
    if (dialog_) dialog_->StepBusy(level);
}

void QzXUIContext::SetDelayedShow(int flag) { delayedShow_ = flag; }

void QzXUIContext::SetShowDelay(int milliseconds) { showDelay_ = milliseconds; }

int QzXUIContext::SetSuppressUI(int flag) { return g_suppress.exchange(flag); }

// ---- QzXBasicUIContext ----

void QzXBasicUIContext::SetClock(Clock clock) { clock_ = std::move(clock); }

void QzXBasicUIContext::Begin() {
    pendingShow_ = 1;
    startTick_ = clock_ ? clock_() : MonotonicMs();
    if (dialog_ || !OnWidgetThread()) return;
    dialog_ = new (std::nothrow) QzCProgressDlg();
    if (!dialog_) return;
    // An operation that runs inside a modal dialog (a search from its OK)
    // gets its progress over that dialog, or the dialog's modality would keep
    // the Cancel button from the user.
    if (!dialog_->CreateModeless(QzCProgressDlg::kTemplateId, QApplication::activeModalWidget())) {
        delete dialog_;
        dialog_ = nullptr;
        return;
    }
    if (delayedShow_) {
        dialog_->Hide();
    } else {
        pendingShow_ = 0;
        dialog_->Show();
    }
}

void QzXBasicUIContext::End() {
    QzXUIContext::End();
    pendingShow_ = 0;
}

void QzXBasicUIContext::SetText(int level, const char* text) {
    if (level == 1) QzXUIContext::SetText(level, text);
}

void QzXBasicUIContext::SetTextId(int level, unsigned stringId) {
    if (level == 1) QzXUIContext::SetTextId(level, stringId);
}

void QzXBasicUIContext::ShowWhenDue() {
    if (!pendingShow_ || !dialog_) return;
    const int64_t now = clock_ ? clock_() : MonotonicMs();
    // A clock that went backwards counts as time passed.
    if (now >= startTick_ + showDelay_ || now < startTick_) {
        dialog_->Show();
        pendingShow_ = 0;
    }
}

void QzXBasicUIContext::SetPercent(int percent) {
    ShowWhenDue();
    QzXUIContext::SetPercent(percent);
}

void QzXBasicUIContext::StepBusy(int level) {
    ShowWhenDue();
    QzXUIContext::StepBusy(level);
}
