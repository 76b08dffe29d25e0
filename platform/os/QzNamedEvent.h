// Events that code in different modules finds by name: the process-wide
// registry of named events. Two modules that open the same name get the same
// event, so one can stop work that the other started. An event lives while
// anybody holds it; opening a name nobody holds makes a fresh one.
//
// A manual-reset event stays set until Reset; an automatic one is reset by
// the one wait that sees it set.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

class QzNamedEvent
{
public:
    // The event of that name; made with manualReset and initiallySet when no
    // one holds it yet, else the existing one with its own settings.
    static std::shared_ptr<QzNamedEvent> Open(const std::string& name, bool manualReset,
                                              bool initiallySet);

    void Set();
    void Reset();
    // The state, without consuming an automatic event.
    bool IsSet() const;
    // Waits until the event is set, at most timeoutMs milliseconds (a
    // negative time waits for ever); true when it was set.
    bool Wait(int timeoutMs);

    const std::string& Name() const { return m_name; }
    bool IsManualReset() const { return m_manual; }

    QzNamedEvent(std::string name, bool manualReset, bool initiallySet)
        : m_name(std::move(name)), m_manual(manualReset), m_set(initiallySet) {}
    QzNamedEvent(const QzNamedEvent&) = delete;
    QzNamedEvent& operator=(const QzNamedEvent&) = delete;

private:
    const std::string m_name;
    const bool m_manual;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set;
};
