/*
 * Checks events that are shared by name inside one process, and the call that makes a thread idle.
 * Openers of a name get one object for as long as somebody holds it, so each test uses names of
 * its own to start from a fresh event. The threaded tests join before reading the final result.
 */
#include "platform/os/QzNamedEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/QzIdleThread.h"

namespace {

TEST(NamedEvent, OneNameIsOneEventWhileHeld) {
    auto a = QzNamedEvent::Open("test shared", true, false);
    // A second opener's settings do not change the existing event.
    auto b = QzNamedEvent::Open("test shared", false, true);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_TRUE(b->IsManualReset());
    EXPECT_FALSE(b->IsSet());
    a->Set();
    EXPECT_TRUE(b->IsSet());
    EXPECT_NE(QzNamedEvent::Open("test other", true, false).get(), a.get());
    a.reset();
    b.reset();
    // Nobody holds it any more: a fresh event with the new settings.
    auto c = QzNamedEvent::Open("test shared", false, false);
    EXPECT_FALSE(c->IsManualReset());
    EXPECT_FALSE(c->IsSet());
}

TEST(NamedEvent, ManualStaysSetAutomaticIsTakenByOneWait) {
    auto manual = QzNamedEvent::Open("test manual", true, true);
    EXPECT_TRUE(manual->Wait(0));
    EXPECT_TRUE(manual->Wait(0));
    manual->Reset();
    EXPECT_FALSE(manual->Wait(10));

    auto automatic = QzNamedEvent::Open("test automatic", false, true);
    EXPECT_TRUE(automatic->Wait(0));
    EXPECT_FALSE(automatic->Wait(0));
}

TEST(NamedEvent, SetWakesAWaiterInAnotherThread) {
    auto event = QzNamedEvent::Open("test wake", true, false);
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = event->Wait(-1); });
    // Gives the waiter time to reach Wait(-1); a wait that returned at once would show in the next
    // check.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke);
    // Setting goes through a second opener, so the wake depends on the name alone.
    QzNamedEvent::Open("test wake", true, false)->Set();
    waiter.join();
    EXPECT_TRUE(woke);
}

TEST(IdleThread, AThreadCanBeMadeIdle) {
    bool idle = false;
    std::thread worker([&] { idle = QzMakeCurrentThreadIdle(); });
    worker.join();
    EXPECT_TRUE(idle);
}

}  // namespace
