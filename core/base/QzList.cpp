/*
 * Keeps item pointers in one contiguous array that grows by a fixed step. Additions run through
 * InsertAt, which asks MakeRoom for a free slot before it shifts anything, so a refused allocation
 * leaves the items alone. GetNext walks the same array through a cursor that insertions and
 * removals do not adjust.
 */
#include "core/base/QzList.h"

#include "core/base/QzAllocator.h"
#include "core/base/QzMemory.h"

#include <climits>

namespace {
void** AllocateSlots(int count) {
    return static_cast<void**>(QzAllocate(static_cast<std::size_t>(count) * sizeof(void*)));
}
}  // namespace

QzList::QzList() : QzList(10, 10) {}

QzList::QzList(int capacity, int growStep) : m_growStep(growStep < 1 ? 1 : growStep) {
    if (capacity > 0) {
        m_items = AllocateSlots(capacity);
        // After a failed allocation m_items stays null and m_capacity 0; MakeRoom then tries again
        // at the next insertion.
        if (m_items != nullptr) m_capacity = capacity;
    }
}

QzList::~QzList() { QzRelease(m_items); }

void QzList::Add(void* item) { AddTail(item); }

void QzList::AddTail(void* item) { InsertAt(m_count, item); }

bool QzList::MakeRoom() {
    if (m_items == nullptr) {
        void** slots = AllocateSlots(m_growStep);
        if (slots == nullptr) return false;
        m_items = slots;
        m_capacity = m_growStep;
        return true;
    }
    if (m_count < m_capacity) return true;
    // Tested by subtraction, because m_capacity + m_growStep could overflow an int.
    if (m_capacity > INT_MAX - m_growStep) return false;
    const int capacity = m_capacity + m_growStep;
    void** slots = AllocateSlots(capacity);
    if (slots == nullptr) return false;
    CopyBytes(slots, m_items, static_cast<std::size_t>(m_count) * sizeof(void*));
    QzRelease(m_items);
    m_items = slots;
    m_capacity = capacity;
    return true;
}

bool QzList::InsertAt(int index, void* item) {
    if (!MakeRoom()) return false;
    if (index < 0) index = 0;
    if (index > m_count) index = m_count;
    // With 5 items and index 2, the pointers in slots 2 to 4 move to 3 to 5. The areas overlap, so
    // CopyBytes would not do.
    MoveBytes(m_items + index + 1, m_items + index,
              static_cast<std::size_t>(m_count - index) * sizeof(void*));
    m_items[index] = item;
    ++m_count;
    return true;
}

void* QzList::GetNext() {
    if (m_cursor < 0 || m_cursor >= m_count) return nullptr;
    return m_items[m_cursor++];
}

void* QzList::GetAt(int index) const {
    if (index < 0 || index >= m_count) return nullptr;
    return m_items[index];
}

// The cursor keeps its value, so a pass over a refilled list needs ResetCursor first.
void QzList::RemoveAll() { m_count = 0; }

void QzList::Remove(void* item) {
    const int index = Find(item);
    if (index < 0) return;
    MoveBytes(m_items + index, m_items + index + 1,
              static_cast<std::size_t>(m_count - index - 1) * sizeof(void*));
    --m_count;
}

void QzList::ResetCursor() { m_cursor = 0; }

int QzList::GetCount() const { return m_count; }

int QzList::Find(void* item) const {
    for (int i = 0; i < m_count; ++i) {
        if (m_items[i] == item) return i;
    }
    return -1;
}
