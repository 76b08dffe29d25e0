// The worker pool and the block copies that use it, for the thread
// sanitizer's build: several threads through the views at once, callers on
// two threads, and a pool resized while copies run.
#include "tests/core/views/ViewTestSupport.h"

#include <thread>
#include <vector>

#include "core/convert/QzXModeChangedImage.h"
#include "core/convert/QzXModeChanger.h"
#include "core/filters/QzSharpFilter.h"
#include "core/filters/QzSmoothFilter.h"
#include "core/filters/QzXFilteredImage.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzX90RImage.h"
#include "core/views/QzXResizedImage.h"
#include "core/views/QzXRotatedImage.h"

namespace {

using viewtest::Bytes;

// A chain of views over src (blur, rotate, quarter turn, resize, grey)
// copied into a new picture; the bytes read back.
Bytes ThroughViews(QzXMemoryImage& src) {
    // The views are declared from the source outwards and each attaches to the one before it, so
    // the reverse order of destruction takes gray down first and blur only after the view that was
    // given its address.
    QzGaussianBlur2Pass7x7 blur;
    QzXFilteredImage blurred;
    QzXRotatedImage rotated;
    QzX90RImage turned;
    QzXResizedImage resized;
    QzXModeChangedImage gray;
    EXPECT_EQ(blurred.Attach(&src, &blur), kQzOk);
    EXPECT_EQ(rotated.Attach(&blurred, 300), kQzOk);
    EXPECT_EQ(turned.Attach(&rotated), kQzOk);
    // The size here equals that of the target made below, so the final copy goes pixel for pixel
    // and the scaling happens inside the chain.
    EXPECT_EQ(resized.Attach(&turned, 333, 251, 1), kQzOk);
    EXPECT_EQ(gray.Attach(&resized, kQzPixGray, nullptr, kQzDitherMethodPattern), kQzOk);
    // Asked of the last view, since a chain that refused concurrent blocks could still give the
    // right bytes, and the comparisons in the tests would then say nothing about threads.
    EXPECT_TRUE(gray.AllowsConcurrentBlocks());
    QzXMemoryImage target;
    EXPECT_EQ(target.Create(kQzPixGray, 333, 251, nullptr), kQzOk);
    EXPECT_EQ(CopyImage(&target, &gray, kQzChan0, 0, nullptr, 1), kQzOk);
    return viewtest::ReadAll(target, 0);
}

TEST(QzThreadPoolRace, ViewsReadFromSeveralThreadsGiveOneThreadsBytes) {
    QzXMemoryImage src;
    viewtest::MakeCoordinatePicture(src, kQzPixRGB, 300, 220);
    Bytes alone;
    {
        // The inner block destroys this object before the one for four threads is constructed, so
        // the two settings never overlap. The bytes from the single thread are the reference.
        const SharedPoolThreads pool(1);
        alone = ThroughViews(src);
    }
    const SharedPoolThreads pool(4);
    // Each round builds a new chain and target over the same src. Scheduling differs from run to
    // run, so repeating gives an ordering fault more chances to show.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ThroughViews(src) == alone);
}

TEST(QzThreadPoolRace, NearestViewsPickFromOnePictureOnSeveralThreads) {
    // A zoomed-out and a zoomed-in part of one picture: the workers pick
    // their pixels straight from its rows at the same time.
    QzXMemoryImage src;
    viewtest::MakeCoordinatePicture(src, kQzPixRGB, 700, 500);
    // Every call makes its own target, so src is the only picture that calls have in common. The
    // ratio of w and h to the size of part sets the zoom.
    const auto copy = [&](const QzRect& part, int w, int h) {
        QzXMemoryImage target;
        EXPECT_EQ(target.Create(kQzPixRGB, w, h, nullptr), kQzOk);
        EXPECT_EQ(
            CopyImageRect(&target, target.GetBounds(), &src, part, kQzChanThree, 0, nullptr, 0),
            kQzOk);
        return viewtest::ReadAll(target, 0);
    };
    // The whole picture, 700 by 500, goes to 175 by 125, a quarter each way. The part is 160 by
    // 120 and goes to 480 by 360, three times as large.
    const QzRect whole = src.GetBounds(), part = R(100, 50, 260, 170);
    Bytes smaller, larger;
    {
        const SharedPoolThreads pool(1);
        smaller = copy(whole, 175, 125);
        larger = copy(part, 480, 360);
    }
    const SharedPoolThreads pool(4);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(copy(whole, 175, 125) == smaller);
        EXPECT_TRUE(copy(part, 480, 360) == larger);
    }
}

TEST(QzThreadPoolRace, WorkersReadTheTilesATiledPictureHolds) {
    // The tiled memory answers only the thread that started it; zoomed
    // copies hold the tiles they read and the workers read them directly.
    ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    {
        // The pictures live in this inner block so that src is destroyed before TmmTerminate ends
        // the tiled memory it was created in.
        QzXMemoryImage painted;
        viewtest::MakeCoordinatePicture(painted, kQzPixRGB, 700, 500);
        QzXTmmImage src;
        ASSERT_EQ(src.Create(kQzPixRGB, 700, 500, nullptr), kQzOk);
        ASSERT_EQ(CopyImage(&src, &painted, kQzChanThree, 0, nullptr, 0), kQzOk);
        // Unlike the test above, quality is a parameter here: the reduced copy runs at 0 and the
        // enlarged one at 1, so both settings read tiles from several threads.
        const auto copy = [&](const QzRect& part, int w, int h, int quality) {
            QzXMemoryImage target;
            EXPECT_EQ(target.Create(kQzPixRGB, w, h, nullptr), kQzOk);
            EXPECT_EQ(CopyImageRect(&target, target.GetBounds(), &src, part, kQzChanThree, 0,
                                    nullptr, quality),
                      kQzOk);
            return viewtest::ReadAll(target, 0);
        };
        const QzRect whole = src.GetBounds(), part = R(100, 50, 260, 170);
        Bytes smaller, larger;
        {
            const SharedPoolThreads pool(1);
            smaller = copy(whole, 175, 125, 0);
            larger = copy(part, 480, 360, 1);
        }
        const SharedPoolThreads pool(4);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(copy(whole, 175, 125, 0) == smaller);
            EXPECT_TRUE(copy(part, 480, 360, 1) == larger);
        }
    }
    TmmTerminate();
}

TEST(QzThreadPoolRace, CallersOnTwoThreadsShareOrWorkAlone) {
    const SharedPoolThreads pool(3);
    QzXMemoryImage a, b;
    viewtest::MakeCoordinatePicture(a, kQzPixRGB, 260, 200);
    viewtest::MakeCoordinatePicture(b, kQzPixRGB, 260, 200);
    // Both references are made before the second thread starts, with the same pool of three. What
    // changes afterwards is the number of callers, not the thread count.
    const Bytes wantA = ThroughViews(a), wantB = ThroughViews(b);
    Bytes gotA, gotB;
    std::thread other([&] {
        // Only this thread writes gotB and only the test's own thread writes gotA. Each round
        // overwrites the last, so the third result is the one compared.
        for (int i = 0; i < 3; ++i) gotB = ThroughViews(b);
    });
    for (int i = 0; i < 3; ++i) gotA = ThroughViews(a);
    // The join must come before gotB is read, as nothing else orders that read after the other
    // thread's writes.
    other.join();
    EXPECT_TRUE(gotA == wantA);
    EXPECT_TRUE(gotB == wantB);
}

TEST(QzThreadPoolRace, ResizingThePoolWhileCopiesRun) {
    QzXMemoryImage src;
    viewtest::MakeCoordinatePicture(src, kQzPixRGB, 260, 200);
    Bytes want;
    {
        const SharedPoolThreads pool(1);
        want = ThroughViews(src);
    }
    const SharedPoolThreads pool(2);
    Bytes got;
    std::thread copier([&] {
        for (int i = 0; i < 4; ++i) got = ThroughViews(src);
    });
    // Nothing ties these changes to the progress of the copies, so which copy meets which count
    // varies between runs while the bytes must not. The last count, 2, is the one the pool object
    // was given.
    for (int n : {3, 1, 4, 2}) QzThreadPool::Shared().SetThreadCount(n);
    copier.join();
    EXPECT_TRUE(got == want);
}

}  // namespace
