// The core's worker threads: a small pool that block copies spread their
// blocks over, so a filtered, resized, rotated or converted view of a large
// picture uses every core of the machine.
//
// The pool serves one caller at a time. A caller that finds it busy (another
// thread's copy, or a copy started from inside a worker) does its work on its
// own thread instead of waiting, so the program's other threads never queue
// behind it and a nested copy cannot deadlock. With a thread count of 1 the
// pool starts no threads and every caller works alone.
//
// A task that throws does not end the program: the first exception of a run
// is kept and thrown again on the caller's thread by Lease::Wait.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QzThreadPool
{
public:
    // threads: how many workers at most; 0 for the usable processors.
    explicit QzThreadPool(int threads = 0);
    ~QzThreadPool();
    QzThreadPool(const QzThreadPool&) = delete;
    QzThreadPool& operator=(const QzThreadPool&) = delete;

    // The pool of the process's image work, sized to the usable processors
    // at first.
    static QzThreadPool& Shared();

    // The processors this process may run on (its affinity mask, so a
    // program started under taskset gets no more workers than it has
    // processors), capped by the environment variable VP_THREADS when it
    // holds a positive number; at least 1.
    static int MachineThreads();
    // The same count from an affinity count and the VP_THREADS text (null
    // when unset).
    static int UsableThreads(int affinityCount, const char* cap);

    // Workers a run may use (1 when the pool starts no threads).
    int GetThreadCount() const;
    // Resizes the pool: 0 for MachineThreads(), 1 for no threads at
    // all. Waits for a run in progress; the old threads end before it returns.
    void SetThreadCount(int threads);

    // A claim on the pool for one run; empty when the pool was busy or has no
    // threads, and then the caller works alone.
    class Lease
    {
    public:
        Lease() = default;
        ~Lease();
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        explicit operator bool() const { return pool_ != nullptr; }
        // Workers this lease may start.
        int GetThreadCount() const;
        // Starts body(worker) on `count` workers (at most GetThreadCount()),
        // worker 0 .. count - 1, and returns at once; Wait ends them.
        void Start(int count, std::function<void(int worker)> body);
        // Returns when every body started has returned; then throws the
        // first exception a body threw since the lease began, if any.
        void Wait();

    private:
        friend class QzThreadPool;
        explicit Lease(QzThreadPool* pool) : pool_(pool) {}
        QzThreadPool* pool_ = nullptr;
    };
    Lease TryAcquire();

    // Calls body(i) once for each i from 0 to count - 1, the workers taking
    // the next i in turn (so the calls begin in that order), or every call on
    // the caller's thread when the pool is busy or has no threads. Returns
    // when every call has returned; then throws the first exception a call
    // threw.
    void ForEachIndex(size_t count, const std::function<void(size_t)>& body);

    // True on one of the pool's own threads.
    static bool OnWorkerThread();

private:
    void StartThreads(int count);
    void StopThreads();
    void WorkerLoop();
    void Release();
    void WaitIdle();

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // workers: a task is queued or the pool stops
    std::condition_variable idle_;  // callers: tasks ended, or the lease was given back
    std::vector<std::thread> threads_;
    std::vector<std::function<void()>> queue_;
    int running_ = 0;             // tasks taken but not finished
    std::exception_ptr failure_;  // the first exception a task of this lease threw
    bool leased_ = false;
    bool stopping_ = false;
};
