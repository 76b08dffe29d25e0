// The core's worker pool: one caller at a time, never a wait for a busy
// pool, no pool inside its own workers, and each started worker run once.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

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

}  // namespace
