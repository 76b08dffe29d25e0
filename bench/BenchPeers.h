// Timing ours against a peer library in one process: alternated runs (ours,
// the peer's, ours, ...) so that a busy machine weighs on both alike, the
// median of each side, and the threads each side ran on.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

struct PeerTiming {
    double ours = 0, peer = 0;  // median seconds
    bool ok = true;
};

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seconds on the wall clock or, with VP_BENCH_THREAD_TIME set, of this
// thread's processor time: on a shared machine the time others take the
// processor away then does not count, which is fair only where both sides
// run on the calling thread alone. VP_BENCH_PROCESS_TIME counts the processor
// time of every thread of the process: the work a run did on all its threads.
inline double BenchSeconds() {
    static const bool threadTime = std::getenv("VP_BENCH_THREAD_TIME") != nullptr;
    static const bool processTime = std::getenv("VP_BENCH_PROCESS_TIME") != nullptr;
    if (threadTime || processTime) {
        timespec ts{};
        clock_gettime(threadTime ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One run of each first, not timed (first touches of memory, lazy tables).
// A run answers false when it failed.
inline PeerTiming TimeAlternated(const std::function<bool()>& ours,
                                 const std::function<bool()>& peer, int runs) {
    PeerTiming t;
    if (!ours() || !peer()) {
        t.ok = false;
        return t;
    }
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        double start = BenchSeconds();
        t.ok = ours() && t.ok;
        a.push_back(BenchSeconds() - start);
        start = BenchSeconds();
        t.ok = peer() && t.ok;
        b.push_back(BenchSeconds() - start);
    }
    t.ours = Median(a);
    t.peer = Median(b);
    return t;
}

// The threads each side of a row ran on, printed beside its figures: a
// ratio means nothing without them.
struct BenchThreads {
    int ours = 1, peer = 1;
};

inline void PrintTiming(const char* name, const char* label, const PeerTiming& t,
                        BenchThreads threads) {
    if (!t.ok) {
        std::printf("%-34s %-8s failed (threads ours %d, peer %d)\n", name, label, threads.ours,
                    threads.peer);
        return;
    }
    std::printf("%-34s %-8s ours %8.1f ms  peer %8.1f ms  ours/peer %5.2f  threads %d/%d\n", name,
                label, t.ours * 1e3, t.peer * 1e3, t.ours / t.peer, threads.ours, threads.peer);
}
