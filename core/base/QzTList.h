// The typed list: a QzList of T (a pointer type) that can also insert at an
// index or after a given item, and delete every item it holds.
#pragma once

#include "core/base/QzList.h"

#include <type_traits>

template <typename T>
class QzTList
{
    static_assert(std::is_pointer_v<T>, "QzTList holds pointers");

public:
    QzTList() = default;
    QzTList(int capacity, int growStep) : m_list(capacity, growStep) {}
    virtual ~QzTList() = default;
    QzTList(const QzTList&) = delete;
    QzTList& operator=(const QzTList&) = delete;

    void Add(T item) { m_list.Add(ToSlot(item)); }
    void AddTail(T item) { m_list.AddTail(ToSlot(item)); }
    T GetNext() { return FromSlot(m_list.GetNext()); }
    T GetAt(int index) const { return FromSlot(m_list.GetAt(index)); }
    void RemoveAll() { m_list.RemoveAll(); }
    void Remove(T item) { m_list.Remove(ToSlot(item)); }
    void ResetCursor() { m_list.ResetCursor(); }
    int GetCount() const { return m_list.GetCount(); }
    int Find(T item) const { return m_list.Find(ToSlot(item)); }
    int GetCapacity() const { return m_list.GetCapacity(); }
    int GetGrowStep() const { return m_list.GetGrowStep(); }

    // An index at or past the count appends; a negative one inserts at 0.
    void Insert(int index, T item) { m_list.InsertAt(index, ToSlot(item)); }
    // Inserts right after `after`; a null `after` inserts at 0 and one that
    // is not in the list appends.
    void InsertAfter(T after, T item) {
        if (after == nullptr) {
            m_list.InsertAt(0, ToSlot(item));
            return;
        }
        const int index = Find(after);
        m_list.InsertAt(index < 0 ? GetCount() : index + 1, ToSlot(item));
    }
    // Deletes every item, then empties the list.
    void DeleteAll() {
        for (int i = 0; i < GetCount(); ++i) delete GetAt(i);
        RemoveAll();
    }

private:
    // The untyped list, with its insertion opened up for this class.
    struct Slots : QzList {
        using QzList::InsertAt;
        using QzList::QzList;
    };

    static void* ToSlot(T item) { return const_cast<void*>(static_cast<const void*>(item)); }
    static T FromSlot(void* slot) { return static_cast<T>(slot); }

    Slots m_list;
};
