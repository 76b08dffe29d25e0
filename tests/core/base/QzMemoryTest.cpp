#include "core/base/QzAllocator.h"
#include "core/base/QzMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(QzMemory, CopyFillMove) {
    char buf[16] = "abcdefghij";
    EXPECT_EQ(MoveBytes(buf + 2, buf, 5), buf + 2);  // overlapping, forwards
    EXPECT_STREQ(buf, "ababcdehij");
    EXPECT_EQ(MoveBytes(buf, buf + 3, 4), buf);  // overlapping, backwards
    EXPECT_STREQ(buf, "bcdecdehij");
    char out[16] = {};
    EXPECT_EQ(CopyBytes(out, "xyz", 4), out);
    EXPECT_STREQ(out, "xyz");
    EXPECT_EQ(FillBytes(out, 0x41, 2), out);
    EXPECT_STREQ(out, "AAz");
    EXPECT_EQ(FillBytes(out, 0x141, 1), out);  // only the low byte counts
    EXPECT_STREQ(out, "AAz");
    EXPECT_EQ(CopyBytes(nullptr, nullptr, 0), nullptr);  // empty copies touch nothing
    EXPECT_EQ(ReturnZero(), 0);
}

TEST(QzMemory, MovableBlocks) {
    QzMemHandle h = GlobalMemAlloc(8, true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalMemSize(h), 8u);
    auto* p = static_cast<unsigned char*>(GlobalMemLock(h));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0);
    std::memcpy(p, "12345678", 8);
    EXPECT_EQ(GlobalMemLock(h), p);
    EXPECT_EQ(GlobalMemUnlock(h), 1);  // still locked once
    EXPECT_EQ(GlobalMemUnlock(h), 0);
    EXPECT_EQ(GlobalMemUnlock(h), 0);  // unlocking an unlocked block is harmless

    // Growing keeps the handle and the leading bytes; shrinking cuts.
    EXPECT_EQ(GlobalMemReAlloc(h, 4096), h);
    EXPECT_EQ(GlobalMemSize(h), 4096u);
    EXPECT_EQ(std::string(static_cast<char*>(GlobalMemLock(h)), 8), "12345678");
    GlobalMemUnlock(h);
    EXPECT_EQ(GlobalMemReAlloc(h, 3), h);
    EXPECT_EQ(std::string(static_cast<char*>(GlobalMemLock(h)), 3), "123");
    GlobalMemUnlock(h);

    // A resize that finds no memory leaves the block as it was.
    {
        QzAllocationFailure fail(1);
        EXPECT_EQ(GlobalMemReAlloc(h, 100), nullptr);
    }
    EXPECT_EQ(GlobalMemSize(h), 3u);
    EXPECT_EQ(std::string(static_cast<char*>(GlobalMemLock(h)), 3), "123");
    EXPECT_EQ(GlobalMemFree(h), nullptr);

    QzMemHandle l = LocalMemAlloc(32);
    ASSERT_NE(l, nullptr);
    EXPECT_NE(LocalMemLock(l), nullptr);
    EXPECT_EQ(LocalMemUnlock(l), 0);
    EXPECT_EQ(LocalMemFree(l), nullptr);
    EXPECT_EQ(GlobalMemLock(nullptr), nullptr);
    EXPECT_EQ(GlobalMemSize(nullptr), 0u);
}

TEST(QzMemory, AllocationFailuresAnswerNull) {
    // Either of the two allocations of a block may fail; neither leaks.
    for (long n : {1L, 2L}) {
        QzAllocationFailure fail(n);
        EXPECT_EQ(GlobalMemAlloc(16), nullptr) << n;
        EXPECT_FALSE(fail.Pending());
    }
    {
        QzAllocationFailure fail(3);
        void* a = QzAllocate(1);
        void* b = QzAllocate(1);
        EXPECT_TRUE(fail.Pending());
        EXPECT_EQ(QzAllocate(1), nullptr);
        EXPECT_FALSE(fail.Pending());
        void* c = QzAllocate(1);  // only the one armed allocation fails
        EXPECT_NE(c, nullptr);
        QzRelease(a);
        QzRelease(b);
        QzRelease(c);
    }
    QzFailNthAllocation(1);
    QzFailNthAllocation(0);  // disarmed
    void* d = QzAllocate(0);
    EXPECT_NE(d, nullptr);
    QzRelease(d);
}

TEST(QzGlobalBlock, ClearAndFree) {
    QzGlobalBlock block;
    EXPECT_EQ(block.handle, nullptr);
    EXPECT_EQ(block.mode, 4);
    EXPECT_EQ(block.param1, 0);
    EXPECT_EQ(block.param2, 0);
    block.handle = GlobalMemAlloc(64);
    block.locked = GlobalMemLock(block.handle);
    block.mode = 9;
    block.Free();  // unlocks and frees; the destructor then has nothing left to free
    EXPECT_EQ(block.handle, nullptr);
    EXPECT_EQ(block.locked, nullptr);
    block.Clear();
    EXPECT_EQ(block.mode, 4);
}

}  // namespace
