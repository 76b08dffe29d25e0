// How an index view waits for thumbnails the catalog server is still making:
// idle passes keep coming while they find one ready; when none is, a timer
// wakes the view again, at first soon and then less and less often, so that
// a picture that never gets a thumbnail costs next to nothing.
#pragma once

#include <QTimer>
#include <algorithm>

class QzXThumbnailWait
{
public:
    static constexpr int kFirstDelayMs = 16;
    static constexpr int kLongestDelayMs = 1000;

    QzXThumbnailWait() {
        m_timer.setSingleShot(true);
        // The timer's own event is activity, which starts the idle passes
        // again; it needs nothing connected.
        QObject::connect(&m_timer, &QTimer::timeout, [] {});
    }
    // A thumbnail arrived: the next wait is short again.
    void Arrived() {
        m_delay = kFirstDelayMs;
        m_timer.stop();
    }
    // None ready: wake up after the current delay, doubled for next time.
    void Wait() {
        if (m_timer.isActive()) return;
        m_timer.start(m_delay);
        m_delay = std::min(m_delay * 2, kLongestDelayMs);
    }
    // Rows or cells were found waiting by a paint, outside the idle passes:
    // a pass comes soon.
    void Soon() {
        if (!m_timer.isActive()) m_timer.start(kFirstDelayMs);
    }
    // Nothing is waited for any longer.
    void Stop() {
        m_timer.stop();
        m_delay = kFirstDelayMs;
    }
    // The waits have grown to the longest with nothing arriving: the server
    // has made none for about a second.
    bool WaitedLong() const { return m_delay >= kLongestDelayMs; }
    bool IsWaiting() const { return m_timer.isActive(); }
    int NextDelay() const { return m_delay; }

private:
    QTimer m_timer;
    int m_delay = kFirstDelayMs;
};
