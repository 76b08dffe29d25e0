// A growable array of item pointers with a built-in iteration cursor. The list
// never owns its items: removing or clearing never deletes them (a subclass
// may). Items are compared by pointer. When memory for growing is short, the
// item is silently not added and the list stays as it was.
#pragma once

class QzList
{
public:
    QzList();                            // capacity 10, grow step 10
    QzList(int capacity, int growStep);  // a grow step below 1 counts as 1
    virtual ~QzList();
    QzList(const QzList&) = delete;
    QzList& operator=(const QzList&) = delete;

    virtual void Add(void* item);  // AddTail
    virtual void AddTail(void* item);
    // The item at the cursor, advancing it; null once the cursor has passed
    // the last item. Removing items does not move the cursor.
    virtual void* GetNext();
    virtual void* GetAt(int index) const;  // null outside 0 .. count - 1
    virtual void RemoveAll();              // keeps the array
    virtual void Remove(void* item);       // first occurrence; later items move down
    virtual void ResetCursor();
    virtual int GetCount() const;
    virtual int Find(void* item) const;  // first index, -1 when absent

    int GetCapacity() const { return m_capacity; }
    int GetGrowStep() const { return m_growStep; }

protected:
    // Inserts at index (clamped to 0 .. count), moving later items up. Answers
    // false, the list unchanged, when the array could not grow.
    bool InsertAt(int index, void* item);

private:
    bool MakeRoom();

    int m_cursor = 0;
    int m_capacity = 0;
    int m_count = 0;
    int m_growStep = 10;
    void** m_items = nullptr;
};
