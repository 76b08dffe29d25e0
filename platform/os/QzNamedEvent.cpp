/*
 * Keeps named events in a map of weak pointers, which finds an event but does not keep it alive.
 * Open looks up and creates under one registry lock, so two callers cannot make the same name
 * twice. After that each event guards its flag with its own mutex.
 */
#include "platform/os/QzNamedEvent.h"

#include <chrono>
#include <map>

namespace {

std::mutex g_registryMutex;

// The map is never freed, so it stays usable during static destruction. Callers must hold
// g_registryMutex.
std::map<std::string, std::weak_ptr<QzNamedEvent>>& Registry() {
    static auto* registry = new std::map<std::string, std::weak_ptr<QzNamedEvent>>;
    return *registry;
}

}  // namespace

std::shared_ptr<QzNamedEvent> QzNamedEvent::Open(const std::string& name, bool manualReset,
                                                 bool initiallySet) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto& registry = Registry();
    auto it = registry.find(name);
    if (it != registry.end()) {
        if (auto event = it->second.lock()) return event;
    }
    auto event = std::make_shared<QzNamedEvent>(name, manualReset, initiallySet);
    registry[name] = event;
    return event;
}

void QzNamedEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    m_changed.notify_all();
}

void QzNamedEvent::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool QzNamedEvent::IsSet() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

bool QzNamedEvent::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto isSet = [this] { return m_set; };
    bool set = timeoutMs < 0
                   ? (m_changed.wait(lock, isSet), true)
                   : m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet);
    // Still under the lock that saw the flag set, so one Set lets a single waiter past an
    // automatic event; the others find it false and wait on.
    if (set && !m_manual) m_set = false;
    return set;
}
