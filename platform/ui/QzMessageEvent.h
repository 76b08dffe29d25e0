// Numbered private window messages. Each message number travels as a QEvent
// of its own type (QEvent::User + number), carrying the message's two
// parameters and, when the message is sent, the receiver's answer. A window
// of the framework receives them through QzWnd::OnMessage.
//
// Numbers run from 0x400 to 0xBFFF, the range the program's private messages
// were given. QEvent::registerEventType hands out types from the top of the
// user range downwards and does not reach these for thousands of types.
#pragma once

#include <QEvent>
#include <cstdint>

class QObject;
class QWidget;

class QzMessageEvent : public QEvent
{
public:
    static constexpr unsigned kFirst = 0x400;
    static constexpr unsigned kLast = 0xBFFF;

    // message must be a message number (IsMessageNumber).
    QzMessageEvent(unsigned message, uintptr_t wParam, intptr_t lParam);

    unsigned Message() const { return message_; }
    uintptr_t WParam() const { return wParam_; }
    intptr_t LParam() const { return lParam_; }
    // The receiver's answer to a sent message; 0 until it gives one.
    intptr_t Result() const { return result_; }
    void SetResult(intptr_t result) { result_ = result; }

    static bool IsMessageNumber(unsigned message) { return message >= kFirst && message <= kLast; }
    // The event type of a message number.
    static QEvent::Type TypeOf(unsigned message);
    // e as a message, or null when it is none.
    static QzMessageEvent* From(QEvent* e);

private:
    unsigned message_;
    uintptr_t wParam_;
    intptr_t lParam_;
    intptr_t result_ = 0;
};

// Delivers the message to receiver now and answers the receiver's answer: 0
// when nobody answered, the receiver is null or the number is no message
// number. UI thread only.
intptr_t QzSendMessage(QObject* receiver, unsigned message, uintptr_t wParam = 0,
                       intptr_t lParam = 0);
// Queues the message; it arrives from the event loop of the receiver's thread.
// Any thread may post (worker threads report this way); the receiver must live
// until the message arrives or is discarded with it. False for a null receiver
// or a number that is no message number.
bool QzPostMessage(QObject* receiver, unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
// Sends the message to every widget below root, root itself not included:
// each child, then that child's descendants, in child order. A widget that
// goes away meanwhile is skipped.
void QzSendMessageToDescendants(QWidget* root, unsigned message, uintptr_t wParam = 0,
                                intptr_t lParam = 0);
