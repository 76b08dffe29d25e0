// Numbered messages: sent with the receiver's answer, posted (from any
// thread) to arrive from the event loop, and sent to every descendant of a
// window, children before grandchildren of the next child.
#include <gtest/gtest.h>

#include <QThread>
#include <memory>
#include <thread>

#include "platform/ui/QzMessageEvent.h"
#include "platform/ui/QzWnd.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace {

using ui_test::Trace;

// A widget that writes each message it gets as "name number wParam lParam".
class MessageWidget : public QWidget, public QzWnd
{
public:
    MessageWidget(Trace* trace, std::string name, QWidget* parent = nullptr)
        : QWidget(parent), QzWnd(this), trace_(trace), name_(std::move(name)) {}

    bool OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
        if (message == 0x4FF) return false;  // not one of its messages
        trace_->push_back(name_ + " " + std::to_string(message) + " " + std::to_string(wParam) +
                          " " + std::to_string(lParam));
        uiThread = QThread::currentThread() == qApp->thread();
        if (QzWnd::OnMessage(message, wParam, lParam, result)) return true;
        *result = 1;
        return true;
    }
    bool uiThread = false;

private:
    Trace* trace_;
    std::string name_;
};

class QzMessageEventTest : public ::testing::Test
{
protected:
    void SetUp() override { ui_test::EnsureUiApplication(); }
};

TEST_F(QzMessageEventTest, SentMessagesAnswer) {
    Trace trace;
    MessageWidget window(&trace, "w");
    window.AddMessageHandler(
        1276, [](uintptr_t wParam, intptr_t lParam) { return intptr_t(wParam) * 10 + lParam; });
    QWidget plain;
    struct Case {
        QObject* to;
        unsigned message;
        intptr_t answer;
        bool heard;
    } cases[] = {
        {&window, 1276, 10 * 3 - 4, true},  // its handler's answer
        {&window, 1274, 1, true},           // OnMessage answers it
        {&window, 0x4FF, 0, false},         // not handled: 0
        {&plain, 1276, 0, false},           // a widget without messages
        {&window, 0x3FF, 0, false},         // below the message numbers
        {&window, 0xC000, 0, false},        // above them
        {nullptr, 1276, 0, false},
    };
    for (const Case& c : cases) {
        trace.clear();
        EXPECT_EQ(QzSendMessage(c.to, c.message, 3, -4), c.answer) << c.message;
        EXPECT_EQ(trace.size(), c.heard ? 1u : 0u) << c.message;
    }
}

TEST_F(QzMessageEventTest, PostedMessagesArriveFromTheEventLoopOfAnyThread) {
    Trace trace;
    MessageWidget window(&trace, "w");
    EXPECT_TRUE(QzPostMessage(&window, 1254, 1, 2));
    EXPECT_FALSE(QzPostMessage(&window, 0xC000));
    EXPECT_FALSE(QzPostMessage(nullptr, 1254));
    std::thread worker([&window] { QzPostMessage(&window, 1255, 5, 6); });
    worker.join();
    EXPECT_TRUE(trace.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(trace, (Trace{"w 1254 1 2", "w 1255 5 6"}));
    EXPECT_TRUE(window.uiThread);
}

TEST_F(QzMessageEventTest, BroadcastsReachEveryDescendantDepthFirst) {
    Trace trace;
    MessageWidget root(&trace, "root");
    auto* a = new MessageWidget(&trace, "a", &root);
    new MessageWidget(&trace, "a1", a);
    auto* a2 = new MessageWidget(&trace, "a2", a);
    new MessageWidget(&trace, "a2x", a2);
    new QWidget(&root);  // without messages: passed over, its children reached
    auto* b = new MessageWidget(&trace, "b", &root);
    auto* c = new MessageWidget(&trace, "c", &root);
    QzSendMessageToDescendants(&root, 1274, 9, 0);
    EXPECT_EQ(trace, (Trace{"a 1274 9 0", "a1 1274 9 0", "a2 1274 9 0", "a2x 1274 9 0",
                            "b 1274 9 0", "c 1274 9 0"}));

    // A window that goes during the broadcast is skipped.
    trace.clear();
    b->AddMessageHandler(1275, [c](uintptr_t, intptr_t) {
        delete c;
        return intptr_t(0);
    });
    QzSendMessageToDescendants(&root, 1275);
    EXPECT_EQ(trace,
              (Trace{"a 1275 0 0", "a1 1275 0 0", "a2 1275 0 0", "a2x 1275 0 0", "b 1275 0 0"}));
}

}  // namespace
