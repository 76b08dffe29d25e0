#include "platform/ui/QzWnd.h"

#include <QTimerEvent>
#include <QWidget>

#include "platform/ui/QzMessageEvent.h"

// Lives as a child of the widget: Qt's timers of the window fire here, and
// as the widget's event filter it takes the messages sent or posted to it.
class QzWnd::Hook : public QObject
{
public:
    Hook(QzWnd* wnd, QWidget* self) : QObject(self), wnd_(wnd) { self->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* e) override {
        QzMessageEvent* message = QzMessageEvent::From(e);
        if (message == nullptr || watched != parent()) return false;
        intptr_t result = 0;
        if (!wnd_->OnMessage(message->Message(), message->WParam(), message->LParam(), &result))
            return false;
        message->SetResult(result);
        return true;
    }

protected:
    void timerEvent(QTimerEvent* e) override {
        for (const auto& [id, qtId] : wnd_->timers_) {
            if (qtId != e->timerId()) continue;
            const int ours = id;  // OnTimer may set or kill timers
            wnd_->OnTimer(ours);
            return;
        }
    }

private:
    QzWnd* wnd_;
};

QzWnd::QzWnd(QWidget* self) : hook_(new Hook(this, self)) {}

QzWnd::~QzWnd() {
    // The widget's part is still alive here: take the hook (and with it
    // every timer and the event filter) away before it can call back.
    delete hook_;
}

bool QzWnd::SetTimer(int id, int milliseconds) {
    KillTimer(id);
    const int qtId = hook_->startTimer(milliseconds < 0 ? 0 : milliseconds);
    if (qtId == 0) return false;
    timers_[id] = qtId;
    return true;
}

bool QzWnd::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    hook_->killTimer(it->second);
    timers_.erase(it);
    return true;
}

void QzWnd::OnTimer(int) {}

void QzWnd::AddMessageHandler(unsigned message, MessageHandler handler) {
    messages_[message] = std::move(handler);
}

bool QzWnd::OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    auto it = messages_.find(message);
    if (it == messages_.end()) return false;
    const MessageHandler handler = it->second;  // the handler may replace itself
    *result = handler(wParam, lParam);
    return true;
}
