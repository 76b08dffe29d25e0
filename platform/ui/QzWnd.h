// What a window of the framework has besides its QWidget: numbered private
// messages (QzMessageEvent) arrive at OnMessage, and timers set and killed by
// the program's own ids (QObject::startTimer numbers stand behind them)
// arrive at OnTimer. Views and frames derive from it; any other widget can
// too.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

class QWidget;

class QzWnd
{
public:
    using MessageHandler = std::function<intptr_t(uintptr_t wParam, intptr_t lParam)>;

    // self is the widget this is part of (derived from both).
    explicit QzWnd(QWidget* self);
    virtual ~QzWnd();
    QzWnd(const QzWnd&) = delete;
    QzWnd& operator=(const QzWnd&) = delete;

    // Starts the timer of id, firing every milliseconds; a timer already
    // running under id is replaced. False when no timer could be started.
    bool SetTimer(int id, int milliseconds);
    // Stops the timer of id; false when none runs under it.
    bool KillTimer(int id);
    // Whether a timer runs under id.
    bool IsTimerSet(int id) const { return timers_.count(id) != 0; }
    // A timer of id fired.
    virtual void OnTimer(int id);

    // The handler of message number (replacing an earlier one).
    void AddMessageHandler(unsigned message, MessageHandler handler);
    // A message arrived; answers true when it was handled, with its answer
    // in *result. The default calls the handler added for its number.
    virtual bool OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t* result);

private:
    class Hook;

    Hook* hook_;                 // a child of the widget: receives the timers, sees the messages
    std::map<int, int> timers_;  // our id -> Qt's timer id
    std::map<unsigned, MessageHandler> messages_;

    friend class Hook;
};
