#include "core/threads/QzThreadPool.h"

#include <algorithm>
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
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(std::min(n, 256u));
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
        task();
        task = nullptr;
        lock.lock();
        if (--running_ == 0 && queue_.empty()) idle_.notify_all();
    }
}

QzThreadPool::Lease QzThreadPool::TryAcquire() {
    std::lock_guard lock(mutex_);
    if (leased_ || threads_.empty() || t_onWorker) return Lease();
    leased_ = true;
    return Lease(this);
}

void QzThreadPool::Release() {
    std::lock_guard lock(mutex_);
    leased_ = false;
    idle_.notify_all();
}

QzThreadPool::Lease::~Lease() {
    if (!pool_) return;
    Wait();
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

void QzThreadPool::Lease::Wait() {
    if (!pool_) return;
    std::unique_lock lock(pool_->mutex_);
    pool_->idle_.wait(lock, [&] { return pool_->running_ == 0 && pool_->queue_.empty(); });
}
