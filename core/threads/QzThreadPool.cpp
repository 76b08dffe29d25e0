#include "core/threads/QzThreadPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

namespace {
thread_local bool t_onWorker = false;
}

QzThreadPool::QzThreadPool(int threads) { SetThreadCount(threads); }

QzThreadPool::~QzThreadPool() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !leased_; });
    lock.unlock();
    StopThreads();
}

QzThreadPool& QzThreadPool::Shared() {
    // Never destroyed: copies may still run on other threads while the
    // process ends, and joining threads in a static destructor could hang.
    static QzThreadPool* pool = new QzThreadPool(0);
    return *pool;
}

int QzThreadPool::MachineThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = 0;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
    // No mask to read (or more processors than a mask of this size holds):
    // the machine's count.
    if (count <= 0 || count >= CPU_SETSIZE) count = int(std::thread::hardware_concurrency());
    return UsableThreads(count, std::getenv("VP_THREADS"));
}

int QzThreadPool::UsableThreads(int affinityCount, const char* cap) {
    int n = std::clamp(affinityCount, 1, 256);
    if (cap && *cap) {
        char* end = nullptr;
        const long limit = std::strtol(cap, &end, 10);
        // Anything but a positive whole number leaves the count alone.
        if (*end == '\0' && limit > 0) n = std::min<long>(n, limit);
    }
    return n;
}

bool QzThreadPool::OnWorkerThread() { return t_onWorker; }

int QzThreadPool::GetThreadCount() const {
    std::lock_guard lock(mutex_);
    return threads_.empty() ? 1 : int(threads_.size());
}

void QzThreadPool::SetThreadCount(int threads) {
    const int want = threads <= 0 ? MachineThreads() : std::min(threads, 256);
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !leased_; });
    // Held through the change so no run starts on a pool half rebuilt.
    leased_ = true;
    lock.unlock();
    StopThreads();
    // One thread would only add a hand-over to the caller's own work.
    if (want > 1) StartThreads(want);
    lock.lock();
    leased_ = false;
    idle_.notify_all();
}

void QzThreadPool::StartThreads(int count) {
    std::lock_guard lock(mutex_);
    stopping_ = false;
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { WorkerLoop(); });
}

void QzThreadPool::StopThreads() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (std::thread& t : threads) t.join();
}

void QzThreadPool::WorkerLoop() {
    t_onWorker = true;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left to run
        std::function<void()> task = std::move(queue_.back());
        queue_.pop_back();
        ++running_;
        lock.unlock();
        // A worker thread that let an exception out would end the program;
        // the caller's Wait throws it instead.
        std::exception_ptr thrown;
        try {
            task();
        } catch (...) {
            thrown = std::current_exception();
        }
        task = nullptr;
        lock.lock();
        if (thrown && !failure_) failure_ = std::move(thrown);
        if (--running_ == 0 && queue_.empty()) idle_.notify_all();
    }
}

QzThreadPool::Lease QzThreadPool::TryAcquire() {
    std::lock_guard lock(mutex_);
    if (leased_ || threads_.empty() || t_onWorker) return Lease();
    leased_ = true;
    failure_ = nullptr;
    return Lease(this);
}

void QzThreadPool::Release() {
    std::lock_guard lock(mutex_);
    leased_ = false;
    idle_.notify_all();
}

QzThreadPool::Lease::~Lease() {
    if (!pool_) return;
    // A destructor throws nothing: an exception no Wait took ends here.
    pool_->WaitIdle();
    pool_->Release();
}

QzThreadPool::Lease::Lease(Lease&& other) noexcept : pool_(std::exchange(other.pool_, nullptr)) {}

int QzThreadPool::Lease::GetThreadCount() const {
    if (!pool_) return 1;
    std::lock_guard lock(pool_->mutex_);
    return int(pool_->threads_.size());
}

void QzThreadPool::Lease::Start(int count, std::function<void(int worker)> body) {
    if (!pool_) return;
    auto shared = std::make_shared<std::function<void(int)>>(std::move(body));
    {
        std::lock_guard lock(pool_->mutex_);
        count = std::min(count, int(pool_->threads_.size()));
        for (int i = count - 1; i >= 0; --i) pool_->queue_.push_back([shared, i] { (*shared)(i); });
    }
    pool_->wake_.notify_all();
}

void QzThreadPool::ForEachIndex(size_t count, const std::function<void(size_t)>& body) {
    std::atomic<size_t> next{0};
    const auto work = [&](int) {
        for (size_t i = next++; i < count; i = next++) body(i);
    };
    Lease lease = count > 1 ? TryAcquire() : Lease();
    if (!lease) {
        work(0);
        return;
    }
    lease.Start(int(std::min<size_t>(count, size_t(lease.GetThreadCount()))), work);
    lease.Wait();
}

void QzThreadPool::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return running_ == 0 && queue_.empty(); });
}

void QzThreadPool::Lease::Wait() {
    if (!pool_) return;
    pool_->WaitIdle();
    std::exception_ptr thrown;
    {
        std::lock_guard lock(pool_->mutex_);
        thrown = std::exchange(pool_->failure_, nullptr);
    }
    if (thrown) std::rethrow_exception(thrown);
}
