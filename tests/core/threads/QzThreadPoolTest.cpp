// The core's worker pool: one caller at a time, never a wait for a busy
// pool, no pool inside its own workers, each started worker run once, a
// task's exception thrown on the caller's thread, and as many workers as the
// process has processors.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/threads/QzThreadPool.h"

namespace {

TEST(QzThreadPool, ThreadCountIsSettableAndOneMeansNoThreads) {
    QzThreadPool pool(3);
    EXPECT_EQ(pool.GetThreadCount(), 3);
    pool.SetThreadCount(1);
    EXPECT_EQ(pool.GetThreadCount(), 1);
    EXPECT_FALSE(pool.TryAcquire());
    pool.SetThreadCount(0);
    EXPECT_EQ(pool.GetThreadCount(),
              QzThreadPool::MachineThreads() > 1 ? QzThreadPool::MachineThreads() : 1);
}

TEST(QzThreadPool, EachWorkerRunsOnceOffTheCallersThread) {
    QzThreadPool pool(4);
    QzThreadPool::Lease lease = pool.TryAcquire();
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease.GetThreadCount(), 4);
    std::mutex mutex;
    std::multiset<int> ran;
    std::set<std::thread::id> threads;
    bool onWorkers = true;
    lease.Start(3, [&](int worker) {
        std::lock_guard lock(mutex);
        ran.insert(worker);
        threads.insert(std::this_thread::get_id());
        onWorkers = onWorkers && QzThreadPool::OnWorkerThread();
    });
    lease.Wait();
    EXPECT_EQ(ran, (std::multiset<int>{0, 1, 2}));
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    EXPECT_TRUE(onWorkers);
    EXPECT_FALSE(QzThreadPool::OnWorkerThread());
}

TEST(QzThreadPool, ABusyPoolAnswersNoLeaseInsteadOfWaiting) {
    QzThreadPool pool(2);
    QzThreadPool::Lease first = pool.TryAcquire();
    ASSERT_TRUE(first);
    EXPECT_FALSE(pool.TryAcquire());
    // Another thread is not made to wait either.
    bool other = true;
    std::thread([&] { other = bool(pool.TryAcquire()); }).join();
    EXPECT_FALSE(other);
    // Nor is a worker that would nest a run in the pool it runs on.
    std::atomic<int> nested{-1};
    first.Start(1, [&](int) { nested = bool(pool.TryAcquire()) ? 1 : 0; });
    first.Wait();
    EXPECT_EQ(nested.load(), 0);
}

TEST(QzThreadPool, AGivenBackLeaseFreesThePool) {
    QzThreadPool pool(2);
    { QzThreadPool::Lease lease = pool.TryAcquire(); }
    QzThreadPool::Lease again = pool.TryAcquire();
    EXPECT_TRUE(again);
}

TEST(QzThreadPool, ATaskThatThrowsIsThrownAgainOnTheCallersThread) {
    QzThreadPool pool(3);
    {
        QzThreadPool::Lease lease = pool.TryAcquire();
        ASSERT_TRUE(lease);
        std::atomic<int> ran{0};
        lease.Start(3, [&](int worker) {
            ++ran;
            if (worker == 1) throw std::bad_alloc();
        });
        EXPECT_THROW(lease.Wait(), std::bad_alloc);
        EXPECT_EQ(ran.load(), 3);
        // Taken once: the next run of the lease starts clean.
        lease.Start(2, [](int) {});
        EXPECT_NO_THROW(lease.Wait());
        // A lease given back with an exception no Wait took ends quietly.
        lease.Start(1, [](int) { throw std::runtime_error("lost"); });
    }
    QzThreadPool::Lease again = pool.TryAcquire();
    ASSERT_TRUE(again);
    again.Start(3, [](int) {});
    EXPECT_NO_THROW(again.Wait());
}

// Every index is called once, begun in order, on the workers when the pool
// is free and on the caller's thread when it is busy or has no threads; an
// exception reaches the caller either way.
TEST(QzThreadPool, ForEachIndexCallsEveryIndexOnceWhereverItRuns) {
    struct Case {
        const char* what;
        int threads;
        bool busy;
        size_t count;
    };
    const Case cases[] = {
        {"free pool", 4, false, 1000}, {"busy pool", 4, true, 100}, {"no threads", 1, false, 100},
        {"one index", 4, false, 1},    {"no index", 4, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QzThreadPool pool(c.threads);
        QzThreadPool::Lease holder = c.busy ? pool.TryAcquire() : QzThreadPool::Lease();
        std::mutex mutex;
        std::vector<size_t> begun;
        std::set<std::thread::id> threads;
        pool.ForEachIndex(c.count, [&](size_t i) {
            std::lock_guard lock(mutex);
            begun.push_back(i);
            threads.insert(std::this_thread::get_id());
        });
        std::vector<size_t> sorted = begun;
        std::sort(sorted.begin(), sorted.end());
        std::vector<size_t> all(c.count);
        std::iota(all.begin(), all.end(), size_t(0));
        EXPECT_EQ(sorted, all);
        const bool alone = c.busy || c.threads == 1 || c.count < 2;
        if (alone) {
            EXPECT_EQ(begun, all);
            EXPECT_EQ(threads.size(), c.count ? 1u : 0u);
            EXPECT_EQ(threads.count(std::this_thread::get_id()), c.count ? 1u : 0u);
        } else {
            EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
        }
        EXPECT_THROW(pool.ForEachIndex(c.count + 2,
                                       [](size_t i) {
                                           if (i == 1) throw std::runtime_error("index 1");
                                       }),
                     std::runtime_error);
    }
}

TEST(QzThreadPool, UsableThreadsAreTheAffinityCappedByTheEnvironment) {
    struct Case {
        int affinity;
        const char* cap;
        int expected;
    };
    const Case cases[] = {
        {8, nullptr, 8}, {6, "4", 4},     {2, "16", 2},        {8, "1", 1},
        {8, "0", 8},     {8, "", 8},      {8, "-3", 8},        {8, "four", 8},
        {8, "3x", 8},    {0, nullptr, 1}, {300, nullptr, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.affinity) + " " + (c.cap ? c.cap : "(unset)"));
        EXPECT_EQ(QzThreadPool::UsableThreads(c.affinity, c.cap), c.expected);
    }
}

// A process started on fewer processors than the machine has (taskset)
// gets a worker for each of them, not one per processor of the machine.
TEST(QzThreadPool, ThePoolFollowsTheProcessorsThisProcessMayUse) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "needs three processors";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    std::optional<std::string> cap;
    if (const char* v = std::getenv("VP_THREADS")) cap = v;
    ::unsetenv("VP_THREADS");
    ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
    const int usable = QzThreadPool::MachineThreads();
    const int pooled = QzThreadPool(0).GetThreadCount();
    ::setenv("VP_THREADS", "1", 1);
    const int capped = QzThreadPool(0).GetThreadCount();
    ::sched_setaffinity(0, sizeof all, &all);
    if (cap)
        ::setenv("VP_THREADS", cap->c_str(), 1);
    else
        ::unsetenv("VP_THREADS");
    EXPECT_EQ(usable, 2);
    EXPECT_EQ(pooled, 2);
    EXPECT_EQ(capped, 1);
}

}  // namespace
