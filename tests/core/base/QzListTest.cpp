/*
 * Checks a list of untyped pointers and its typed counterpart: how capacity grows, what a failed
 * allocation leaves behind, how the read cursor reacts to removals and where inserted items land.
 * Most entries are addresses of static or local ints, so the tests compare pointers and have
 * nothing to free. Failures come from a scoped QzAllocationFailure, armed just before the call
 * that has to allocate; Pending() turning false shows that the allocation was really tried.
 */
#include "core/base/QzAllocator.h"
#include "core/base/QzList.h"
#include "core/base/QzTList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int g_items[64];

// Only the address counts, the int behind it is not read. i must stay within 0 to 63; the
// 25-append case reaches 24.
void* Item(int i) { return &g_items[i]; }

// Reads by index instead of GetNext, so the result does not depend on where the cursor stands.
std::vector<void*> Contents(const QzList& list) {
    std::vector<void*> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i));
    return out;
}

TEST(QzList, GrowsByTheGrowStep) {
    struct Case {
        int capacity, step, adds;
        int wantCapacity;
    } cases[] = {
        {10, 10, 10, 10}, {10, 10, 11, 20}, {10, 10, 25, 30},
        {3, 4, 8, 11},    {0, 5, 1, 5},  // no array until the first append: it gets one step
        {2, 0, 3, 3},                    // a step below 1 grows one slot at a time
    };
    // With capacity 3 and step 4, the 4th append raises capacity to 7 and the 8th to 11, so 8
    // appends end at 11.
    for (const Case& c : cases) {
        QzList list(c.capacity, c.step);
        for (int i = 0; i < c.adds; ++i) list.AddTail(Item(i));
        EXPECT_EQ(list.GetCapacity(), c.wantCapacity)
            << c.capacity << "/" << c.step << "/" << c.adds;
        ASSERT_EQ(list.GetCount(), c.adds);
        for (int i = 0; i < c.adds; ++i) EXPECT_EQ(list.GetAt(i), Item(i));
    }
    QzList defaults;
    EXPECT_EQ(defaults.GetCapacity(), 10);
    EXPECT_EQ(defaults.GetGrowStep(), 10);
    EXPECT_EQ(defaults.GetCount(), 0);
}

TEST(QzList, FailedGrowthSilentlyDoesNotAdd) {
    QzList list(2, 2);
    list.Add(Item(0));
    list.Add(Item(1));
    {
        QzAllocationFailure fail(1);
        // Both slots are taken, so this append has to allocate and meets the armed failure.
        list.Add(Item(2));
        EXPECT_FALSE(fail.Pending());
    }
    EXPECT_EQ(Contents(list), (std::vector<void*>{Item(0), Item(1)}));
    EXPECT_EQ(list.GetCapacity(), 2);
    list.Add(Item(2));
    EXPECT_EQ(Contents(list), (std::vector<void*>{Item(0), Item(1), Item(2)}));

    // A list whose first array could not be made gets one on the first append.
    QzAllocationFailure fail(1);
    // The constructor's own allocation takes the failure, which leaves capacity 0; the later
    // append then gets one default step of 10.
    QzList empty;
    EXPECT_FALSE(fail.Pending());
    EXPECT_EQ(empty.GetCapacity(), 0);
    empty.Add(Item(5));
    EXPECT_EQ(Contents(empty), (std::vector<void*>{Item(5)}));
    EXPECT_EQ(empty.GetCapacity(), 10);
}

TEST(QzList, CursorWalks) {
    QzList list;
    for (int i = 0; i < 4; ++i) list.Add(Item(i));
    EXPECT_EQ(list.GetNext(), Item(0));
    EXPECT_EQ(list.GetNext(), Item(1));
    // Removing an item before the cursor does not move the cursor, so the
    // walk skips one item.
    list.Remove(Item(0));
    // Two reads left the cursor at index 2. The removal shifted items 1, 2 and 3 into slots 0, 1
    // and 2, so index 2 now holds item 3 and item 2 is passed over.
    EXPECT_EQ(list.GetNext(), Item(3));
    EXPECT_EQ(list.GetNext(), nullptr);
    list.ResetCursor();
    EXPECT_EQ(list.GetNext(), Item(1));
    // A cursor left past the end by removals answers null, never a stale slot.
    list.ResetCursor();
    for (int i = 0; i < 3; ++i) list.GetNext();
    list.Remove(Item(1));
    list.Remove(Item(2));
    EXPECT_EQ(list.GetNext(), nullptr);
}

TEST(QzList, RemoveClosesGapsAndFindIsByPointer) {
    struct Case {
        std::vector<int> start;
        int remove;
        std::vector<int> left;
    } cases[] = {
        {{0, 1, 2, 3}, 0, {1, 2, 3}}, {{0, 1, 2, 3}, 2, {0, 1, 3}},
        {{0, 1, 2, 3}, 3, {0, 1, 2}}, {{0, 1, 0, 1}, 1, {0, 0, 1}},  // only the first occurrence
        {{0, 1}, 7, {0, 1}},                                         // absent: nothing
    };
    for (const Case& c : cases) {
        QzList list(2, 1);
        for (int i : c.start) list.Add(Item(i));
        list.Remove(Item(c.remove));
        std::vector<void*> want;
        for (int i : c.left) want.push_back(Item(i));
        EXPECT_EQ(Contents(list), want) << "removing " << c.remove;
    }
    QzList list;
    list.Add(Item(4));
    list.Add(Item(5));
    list.Add(Item(4));
    EXPECT_EQ(list.Find(Item(4)), 0);
    EXPECT_EQ(list.Find(Item(5)), 1);
    EXPECT_EQ(list.Find(Item(6)), -1);
    // Index 3 lies within the 10 allocated slots but past the 3 entries, so the bound is the
    // count, not the capacity.
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 10);
    EXPECT_EQ(list.GetNext(), nullptr);
}

// Keeps a tally of living objects in an int owned by the test, which must outlive them. Copying
// would skew it: the implicit copy constructor does not count up, yet the copy's destructor counts
// down.
struct Counted {
    explicit Counted(int* live) : live(live) { ++*live; }
    virtual ~Counted() { --*live; }
    int* live;
};

TEST(QzTList, InsertAtAndAfter) {
    int n[5] = {0, 1, 2, 3, 4};
    struct Case {
        const char* what;
        int index;  // Insert at index, or when after >= -1: InsertAfter
        int after;  // -2: use Insert; -1: after null; else after n[after]
        std::vector<int> want;
    } cases[] = {
        {"at 0", 0, -2, {4, 0, 1, 2}},
        {"at 1", 1, -2, {0, 4, 1, 2}},
        {"at count appends", 3, -2, {0, 1, 2, 4}},
        {"past count appends", 99, -2, {0, 1, 2, 4}},
        {"negative inserts at 0", -5, -2, {4, 0, 1, 2}},
        {"after first", 0, 0, {0, 4, 1, 2}},
        {"after last", 0, 2, {0, 1, 2, 4}},
        {"after null inserts at 0", 0, -1, {4, 0, 1, 2}},
        {"after a stranger appends", 0, 3, {0, 1, 2, 4}},
    };
    for (const Case& c : cases) {
        // Three items fill capacity 3 exactly, so each insertion must also enlarge the array.
        QzTList<int*> list(3, 1);
        for (int i = 0; i < 3; ++i) list.Add(&n[i]);
        if (c.after == -2)
            list.Insert(c.index, &n[4]);
        else
            list.InsertAfter(c.after < 0 ? nullptr : &n[c.after], &n[4]);
        std::vector<int> got;
        for (int i = 0; i < list.GetCount(); ++i) got.push_back(*list.GetAt(i));
        EXPECT_EQ(got, c.want) << c.what;
    }
}

TEST(QzTList, FailedGrowthOnInsertAddsNothing) {
    int n[3] = {0, 1, 2};
    QzTList<int*> list(2, 2);
    list.Add(&n[0]);
    list.Add(&n[1]);
    {
        QzAllocationFailure fail(1);
        list.Insert(0, &n[2]);
    }
    {
        QzAllocationFailure fail(1);
        list.InsertAfter(&n[0], &n[2]);
    }
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Find(&n[2]), -1);
    // The first item still in slot 0 shows that nothing was shifted before the growth failed.
    EXPECT_EQ(list.GetAt(0), &n[0]);
}

TEST(QzTList, DeleteAllDeletesThroughTheVirtualDestructor) {
    struct Derived : Counted {
        using Counted::Counted;
        std::vector<int> payload = std::vector<int>(100);
    };
    int live = 0;
    QzTList<Counted*> list;
    // Twelve items outgrow the default capacity of 10, so DeleteAll also has to reach those added
    // after a growth.
    for (int i = 0; i < 12; ++i) list.Add(new Derived(&live));
    EXPECT_EQ(live, 12);
    list.DeleteAll();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(list.GetCount(), 0);
    // The plain list never deletes: RemoveAll only forgets.
    Counted kept(&live);
    // This object lives on the stack, so the list must be emptied with RemoveAll; DeleteAll would
    // delete memory that did not come from new.
    list.Add(&kept);
    list.RemoveAll();
    EXPECT_EQ(live, 1);
}

}  // namespace
