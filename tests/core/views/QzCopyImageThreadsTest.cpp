// Block copies spread over the worker threads: the same bytes as on one
// thread through every kind of view and every stored pixel type, progress
// that only moves forward and ends finished, a cancel that stops every worker
// after the block it is on, no block read while the progress is asked, and
// out-of-memory answered (or thrown) as on one thread.
#include "ViewTestSupport.h"

#include "core/base/QzAllocator.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/convert/QzXModeChanger.h"
#include "core/filters/QzMTF3x3.h"
#include "core/filters/QzSharpFilter.h"
#include "core/filters/QzSmoothFilter.h"
#include "core/filters/QzXFilteredImage.h"
#include "core/image/QzProgress.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzX180Image.h"
#include "core/views/QzX90LImage.h"
#include "core/views/QzX90RImage.h"
#include "core/views/QzXCompositeImage.h"
#include "core/views/QzXFlipImage.h"
#include "core/views/QzXFramedImage.h"
#include "core/views/QzXMirrorImage.h"
#include "core/views/QzXOneChannelImage.h"
#include "core/views/QzXResizedImage.h"
#include "core/views/QzXRotatedImage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace {

using namespace viewtest;

enum class ViewKind {
    Plain,
    Framed,
    Flip,
    Mirror,
    HalfTurn,
    QuarterLeft,
    QuarterRight,
    OneChannel,
    Reduced,
    Enlarged,
    Rotated30,
    Rotated200,
    Blur7,
    Sharpen5,
    Emboss3,
    AsGray,
    AsRgb,
    Composite,
    Thumbnail,
};

constexpr ViewKind kAllViews[] = {
    ViewKind::Plain,    ViewKind::Framed,      ViewKind::Flip,         ViewKind::Mirror,
    ViewKind::HalfTurn, ViewKind::QuarterLeft, ViewKind::QuarterRight, ViewKind::OneChannel,
    ViewKind::Reduced,  ViewKind::Enlarged,    ViewKind::Rotated30,    ViewKind::Rotated200,
    ViewKind::Blur7,    ViewKind::Sharpen5,    ViewKind::Emboss3,      ViewKind::AsGray,
    ViewKind::AsRgb,    ViewKind::Composite,   ViewKind::Thumbnail,
};

constexpr int kStoredTypes[] = {kQzPixBilevel, kQzPixGray, kQzPixIndexed, kQzPixRGB,
                                kQzPixBGR,     kQzPixHSV,  kQzPixCMYK};

// A coordinate picture of each type, and a smaller one to lay over it,
// painted once: painting pixel by pixel is slow under the sanitizers.
struct Painted {
    QzXMemoryImage pictures[kQzPixTypeCount], overlays[kQzPixTypeCount];
    int width = 0, height = 0;
};

Painted& PaintedPictures(int w, int h) {
    static Painted painted[2];
    Painted& p = painted[w == 270 ? 0 : 1];
    if (p.width == 0) {
        const std::unique_ptr<QzPalette> palette = SixColours();
        for (int type : {kQzPixBilevel, kQzPixGray, kQzPixIndexed, kQzPixRGB, kQzPixBGR, kQzPixHSV,
                         kQzPixCMYK}) {
            MakeCoordinatePicture(p.pictures[type], type, w, h, palette.get());
            MakeCoordinatePicture(p.overlays[type], type, w / 2, h / 3, palette.get());
        }
        p.width = w;
        p.height = h;
    }
    return p;
}

// One view of the kind over a painted picture, and what the view needs.
struct ViewOver {
    QzXMemoryImage& source;
    QzXMemoryImage& overlay;
    std::unique_ptr<QzImagePipe> pipe;
    std::unique_ptr<QzXImage> inner;  // the view under view, where there are two
    std::unique_ptr<QzXImage> view;
    int attached = kQzOk;

    ViewOver(ViewKind kind, int type, int w, int h)
        : source(PaintedPictures(w, h).pictures[type]),
          overlay(PaintedPictures(w, h).overlays[type]) {
        QzXImage* shown = &source;
        switch (kind) {
        case ViewKind::Plain:
            return;
        case ViewKind::Framed: {
            auto v = std::make_unique<QzXFramedImage>();
            attached = v->Attach(&source, R(7, 5, w - 3, h - 9));
            view = std::move(v);
            return;
        }
        case ViewKind::Flip:
            view = Turned<QzXFlipImage>();
            return;
        case ViewKind::Mirror:
            view = Turned<QzXMirrorImage>();
            return;
        case ViewKind::HalfTurn:
            view = Turned<QzX180Image>();
            return;
        case ViewKind::QuarterLeft:
            view = Turned<QzX90LImage>();
            return;
        case ViewKind::QuarterRight:
            view = Turned<QzX90RImage>();
            return;
        case ViewKind::OneChannel: {
            auto v = std::make_unique<QzXOneChannelImage>();
            const int colours = source.GetChannelMask() & kQzChanColorBits;
            attached = v->Attach(&source, colours & kQzChan1 ? kQzChan1 : kQzChan0);
            view = std::move(v);
            return;
        }
        case ViewKind::Reduced:
        case ViewKind::Enlarged: {
            auto v = std::make_unique<QzXResizedImage>();
            attached = kind == ViewKind::Reduced ? v->Attach(shown, w / 3, h / 2 + 1, 0)
                                                 : v->Attach(shown, 2 * w + 1, h + 77, 1);
            view = std::move(v);
            return;
        }
        case ViewKind::Rotated30:
        case ViewKind::Rotated200: {
            auto v = std::make_unique<QzXRotatedImage>();
            attached = v->Attach(shown, kind == ViewKind::Rotated30 ? 300 : 2000);
            view = std::move(v);
            return;
        }
        case ViewKind::Blur7:
            pipe = std::make_unique<QzGaussianBlur2Pass7x7>();
            break;
        case ViewKind::Sharpen5:
            pipe = std::make_unique<QzSharp2Pass5x5>();
            break;
        case ViewKind::Emboss3: {
            auto mtf = std::make_unique<QzMTF3x3>();
            const double emboss[9] = {-1, -1, 0, -1, 0, 1, 0, 1, 1};
            mtf->SetKernel(emboss);
            mtf->SetBias(128);
            pipe = std::move(mtf);
            break;
        }
        case ViewKind::AsGray:
        case ViewKind::AsRgb: {
            auto v = std::make_unique<QzXModeChangedImage>();
            attached = v->Attach(shown, kind == ViewKind::AsGray ? kQzPixGray : kQzPixRGB, nullptr,
                                 kQzDitherMethodPattern);
            view = std::move(v);
            return;
        }
        case ViewKind::Thumbnail: {
            // A document file's thumbnail: the picture as grey or RGB,
            // thresholded, then reduced bilinearly. CMYK as RGB converts
            // nothing and leaves the reader's rows as they were, and the
            // reduction reads them into a block it does not clear: those
            // bytes are whatever the memory held, never the same twice.
            if (type == kQzPixCMYK) {
                attached = kQzNotSupported;
                return;
            }
            const bool grey = type == kQzPixGray || type == kQzPixBilevel;
            auto changed = std::make_unique<QzXModeChangedImage>();
            attached = changed->Attach(shown, grey ? kQzPixGray : kQzPixRGB, nullptr,
                                       kQzDitherMethodThreshold);
            auto v = std::make_unique<QzXResizedImage>();
            if (attached == kQzOk) attached = v->Attach(changed.get(), w / 3, h / 4, 1);
            inner = std::move(changed);
            view = std::move(v);
            return;
        }
        case ViewKind::Composite: {
            auto v = std::make_unique<QzXCompositeImage>();
            attached = v->Attach(&source, &overlay, QzPoint{int16_t(w / 3), int16_t(h / 2)});
            view = std::move(v);
            return;
        }
        }
        auto v = std::make_unique<QzXFilteredImage>();
        attached = v->Attach(&source, pipe.get());
        view = std::move(v);
    }

    template <typename T>
    std::unique_ptr<QzXImage> Turned() {
        auto v = std::make_unique<T>();
        attached = v->Attach(&source);
        return v;
    }

    QzXImage& Shown() { return view ? *view : source; }
};

struct CopyResult {
    int attached = kQzOk;
    int copied = kQzOk;
    bool concurrent = false;
    Bytes pixels;
};

// The view copied into a memory picture of targetType (-1: the view's own
// type), resized to targetWidth when that is not 0.
CopyResult CopyThrough(ViewKind kind, int type, int targetType, int targetWidth = 0) {
    ViewOver v(kind, type, 270, 150);
    CopyResult out;
    out.attached = v.attached;
    if (v.attached != kQzOk) return out;
    QzXImage& shown = v.Shown();
    out.concurrent = shown.AllowsConcurrentBlocks();
    const int t = targetType < 0 ? shown.GetPixelType() : targetType;
    const int w = targetWidth ? targetWidth : shown.GetWidth();
    const int h =
        targetWidth ? shown.GetHeight() * targetWidth / shown.GetWidth() + 1 : shown.GetHeight();
    QzXMemoryImage target;
    const std::unique_ptr<QzPalette> palette = SixColours();
    EXPECT_EQ(target.Create(t, w, h, t == kQzPixIndexed ? palette.get() : nullptr), kQzOk);
    out.copied =
        CopyImage(&target, &shown, target.GetChannelMask() & shown.GetChannelMask(), 0, nullptr, 1);
    out.pixels.resize(target.GetRowBytes() * size_t(h));
    EXPECT_EQ(target.GetPixels(out.pixels.data(), target.GetRowBytes(), target.GetBounds(), 0, 1),
              kQzOk);
    return out;
}

std::string Name(ViewKind kind, int type, int targetType) {
    return "view " + std::to_string(int(kind)) + ", type " + std::to_string(type) + ", into " +
           std::to_string(targetType);
}

struct Case {
    ViewKind kind;
    int type, targetType, targetWidth;
};

// Every case copied with the pool at threads (set once: starting threads
// is slow under the sanitizers).
std::vector<CopyResult> CopyEach(const std::vector<Case>& cases, int threads) {
    const SharedPoolThreads pool(threads);
    std::vector<CopyResult> out;
    for (const Case& c : cases)
        out.push_back(CopyThrough(c.kind, c.type, c.targetType, c.targetWidth));
    return out;
}

void ExpectSameAsOneThread(const std::vector<Case>& cases, int threads) {
    const std::vector<CopyResult> alone = CopyEach(cases, 1);
    const std::vector<CopyResult> shared = CopyEach(cases, threads);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(Name(cases[i].kind, cases[i].type, cases[i].targetType) + ", width " +
                     std::to_string(cases[i].targetWidth));
        ASSERT_EQ(shared[i].attached, alone[i].attached);
        EXPECT_EQ(shared[i].copied, alone[i].copied);
        EXPECT_TRUE(shared[i].pixels == alone[i].pixels);
    }
}

TEST(QzCopyImageThreads, EveryViewAndTypeCopiesTheSameBytesAsOneThread) {
    std::vector<Case> cases;
    for (ViewKind kind : kAllViews)
        for (int type : kStoredTypes)
            for (int targetType : {-1, int(kQzPixRGB), int(kQzPixGray)})
                cases.push_back({kind, type, targetType, 0});
    ExpectSameAsOneThread(cases, 4);
}

TEST(QzCopyImageThreads, ResizedCopiesIntoOtherSizesMatchOneThread) {
    std::vector<Case> cases;
    for (ViewKind kind : {ViewKind::Plain, ViewKind::Rotated30, ViewKind::Blur7})
        for (int type : {kQzPixGray, kQzPixRGB, kQzPixBilevel})
            for (int width : {97, 641}) cases.push_back({kind, type, -1, width});
    ExpectSameAsOneThread(cases, 3);
}

// CopyFrom leaves a new memory picture unfilled and lets the copy's workers
// write it first: every byte it makes is the same as a copy into a picture
// filled with its background, on one thread or several. A document file's
// thumbnail is made the same way (CreateForOverwrite, then the copy of its
// chain of views, the Thumbnail kind).
TEST(QzCopyImageThreads, CopyFromWritesEveryByteAFilledTargetGets) {
    // A background no copied pixel has: a byte left unwritten shows.
    constexpr uint8_t kBackground = 0x5a;
    const auto bytesOf = [](QzXMemoryImage& picture) {
        Bytes pixels(picture.GetRowBytes() * size_t(picture.GetHeight()));
        EXPECT_EQ(
            picture.GetPixels(pixels.data(), picture.GetRowBytes(), picture.GetBounds(), 0, 1),
            kQzOk);
        return pixels;
    };
    // The filled way, on one thread: a background-filled target of the
    // view's type and size, copied into.
    std::vector<Case> cases;
    std::vector<CopyResult> filled;
    {
        const SharedPoolThreads pool(1);
        for (ViewKind kind : kAllViews)
            for (int type : kStoredTypes) {
                ViewOver v(kind, type, 270, 150);
                if (v.attached != kQzOk) continue;
                QzXImage& shown = v.Shown();
                QzXMemoryImage target;
                target.SetBackground(kBackground);
                ASSERT_EQ(target.Create(shown.GetPixelType(), shown.GetWidth(), shown.GetHeight(),
                                        shown.GetPalette()),
                          kQzOk);
                CopyResult r;
                r.copied =
                    CopyImage(&target, &shown, target.GetChannelMask() & shown.GetChannelMask(), 0,
                              nullptr, 1);
                r.pixels = bytesOf(target);
                cases.push_back({kind, type, -1, 0});
                filled.push_back(std::move(r));
            }
    }
    for (int threads : {1, 4}) {
        const SharedPoolThreads pool(threads);
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(Name(cases[i].kind, cases[i].type, -1) + ", threads " +
                         std::to_string(threads));
            ViewOver v(cases[i].kind, cases[i].type, 270, 150);
            QzXMemoryImage copy;
            copy.SetBackground(kBackground);
            ASSERT_EQ(copy.CopyFrom(&v.Shown(), nullptr), filled[i].copied);
            if (filled[i].copied == kQzOk) {
                EXPECT_TRUE(bytesOf(copy) == filled[i].pixels);
            }
        }
    }
}

// The copy only goes to the workers where it can: otherwise the test above
// would compare one thread with one thread.
TEST(QzCopyImageThreads, ViewsOverGreyAndColourStorageTakeSeveralThreads) {
    for (ViewKind kind : kAllViews)
        for (int type : {kQzPixGray, kQzPixRGB, kQzPixBGR}) {
            if (kind == ViewKind::AsRgb && type == kQzPixGray) continue;  // see below
            SCOPED_TRACE(Name(kind, type, -1));
            ViewOver v(kind, type, 270, 150);
            ASSERT_EQ(v.attached, kQzOk);
            EXPECT_TRUE(v.Shown().AllowsConcurrentBlocks());
        }
    // Converters that dither or stage rows in their own buffer keep one thread.
    ViewOver toBits(ViewKind::Plain, kQzPixRGB, 270, 150);
    QzXModeChangedImage bits;
    ASSERT_EQ(bits.Attach(&toBits.source, kQzPixBilevel, nullptr, kQzDitherMethodDiffusion), kQzOk);
    EXPECT_FALSE(bits.AllowsConcurrentBlocks());
}

// Counts the blocks read from a memory picture, from any thread, and how
// many reads are going on now. With holdAfterFirst, the first read waits
// until a second one has begun, and every read but the first waits until
// Open; either for a tenth of a second at most. The first block ends before
// any other can, and another is still being read then unless the copy
// waits for it. throwAt: the read of that number (from 1)
// throws std::bad_alloc, as a view out of memory does.
class CountingView : public QzXImage
{
public:
    explicit CountingView(QzXImage* source, bool holdAfterFirst = false, int throwAt = 0)
        : hold_(holdAfterFirst), throwAt_(throwAt) {
        CopyAttributes(*source);
        source_ = source;
    }
    ~CountingView() override { source_ = nullptr; }
    bool AllowsConcurrentBlocks() override { return true; }
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override {
        ++inside;
        const int number = reads.fetch_add(1) + 1;
        if (number == throwAt_) {
            --inside;
            throw std::bad_alloc();
        }
        // Held reads spin rather than wait on a condition: waking them would
        // let them take the processor from the thread that opens them before
        // it has told the workers to stop.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        if (number > 1 && hold_) {
            while (!open_.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        } else if (hold_) {
            // The first block ends once another is being read (or a while
            // has passed): the copy's first report finds a read going on.
            while (inside.load() < 2 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        const int err = source_->GetPixels(buffer, rowBytes, rect, channels, flag);
        ended.fetch_add(1);
        --inside;
        return err;
    }
    void Open() { open_.store(true); }
    std::atomic<int> reads{0};
    std::atomic<int> ended{0};
    std::atomic<int> inside{0};

private:
    bool hold_;
    int throwAt_;
    std::atomic<bool> open_{false};
};

// Positions of one level, and a cancel from the cancelAfter-th question on.
class PositionLog : public QzProgress
{
public:
    explicit PositionLog(int cancelAfter = -1) : cancelAfter_(cancelAfter) {}
    void SetRange(int min, int max) override {
        events.push_back("range " + std::to_string(min) + ".." + std::to_string(max));
    }
    void SetBusy() override {}
    void SetStep(int) override {}
    void Step(int) override {}
    void SetPos(int pos) override { positions.push_back(pos); }
    void Finish() override { events.push_back("finish"); }
    void SetText(const char*) override {}
    void SetTextId(int) override {}
    int IsCancelled() override { return cancelAfter_ >= 0 && ++asked >= cancelAfter_ ? 1 : 0; }
    std::unique_ptr<QzProgress> MakeChild() override { return std::make_unique<QzNullProgress>(); }
    std::vector<std::string> events;
    std::vector<int> positions;
    int asked = 0;

private:
    int cancelAfter_;
};

TEST(QzCopyImageThreads, ProgressOnlyMovesForwardAndFinishes) {
    const SharedPoolThreads pool(4);
    QzXMemoryImage src, dst;
    MakeCoordinatePicture(src, kQzPixRGB, 1000, 700);
    ASSERT_EQ(dst.Create(kQzPixRGB, 1000, 700, nullptr), kQzOk);
    PositionLog log;
    ASSERT_EQ(CopyImageBlocks(&dst, 0, &src, 0, 0, &log), kQzOk);
    EXPECT_EQ(log.events, (std::vector<std::string>{"range 0..700", "finish"}));
    // The top of every band of blocks, in order, as on one thread.
    std::vector<int> bands;
    for (int top = 0; top < 700; top += 128) bands.push_back(top);
    EXPECT_EQ(log.positions, bands);
    EXPECT_TRUE(ReadAll(dst, 0) == ReadAll(src, 0));
}

// A window's progress runs the window's events when asked, and a closed
// window lets go of its picture there: no block is read while it is asked
// or told where the copy is, and a cancel stops every worker after the block
// it was on.
TEST(QzCopyImageThreads, ACancelStopsEveryWorkerAfterItsBlockAndNoneReadsWhileAsked) {
    const int workers = 4;
    const SharedPoolThreads pool(workers);
    QzXMemoryImage src, dst;
    ASSERT_EQ(src.Create(kQzPixGray, 2560, 1280, nullptr), kQzOk);  // 200 blocks of 255
    dst.SetBackground(0);
    ASSERT_EQ(dst.Create(kQzPixGray, 2560, 1280, nullptr), kQzOk);
    CountingView counted(&src, true);
    // Cancelled at the first question after the first block has ended; the
    // other workers are held in their first block for a while.
    class CancelLog : public PositionLog
    {
    public:
        explicit CancelLog(CountingView& v) : view(v) {}
        void SetPos(int pos) override {
            readsWhileAsked = std::max(readsWhileAsked, view.inside.load());
            PositionLog::SetPos(pos);
        }
        int IsCancelled() override {
            readsWhileAsked = std::max(readsWhileAsked, view.inside.load());
            if (view.ended.load() == 0) return 0;
            view.Open();
            return 1;
        }
        CountingView& view;
        int readsWhileAsked = 0;
    } log(counted);
    EXPECT_EQ(CopyImageBlocks(&dst, 0, &counted, 0, 0, &log), kQzCancelled);
    counted.Open();
    EXPECT_EQ(log.readsWhileAsked, 0);
    // The first block, and the one each worker was on when the cancel came.
    EXPECT_GE(counted.reads.load(), 1);
    EXPECT_LE(counted.reads.load(), 1 + workers);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "finish"), 0);
    // Blocks past those read are as they were.
    Bytes last(128 * 128);
    ASSERT_EQ(dst.GetPixels(last.data(), 128, R(2432, 1152, 2560, 1280), 0, 1), kQzOk);
    EXPECT_TRUE(last == Bytes(128 * 128, 0));
}

// A view that throws in a worker (std::bad_alloc) throws on the caller's
// thread, as on one thread, once every worker has stopped reading; with or
// without a progress to ask.
TEST(QzCopyImageThreads, AnExceptionInAWorkerIsThrownByTheCopyAfterTheWorkersStop) {
    for (const bool withProgress : {false, true}) {
        SCOPED_TRACE(withProgress ? "progress" : "no progress");
        const SharedPoolThreads pool(4);
        QzXMemoryImage src, dst;
        ASSERT_EQ(src.Create(kQzPixGray, 2560, 1280, nullptr), kQzOk);
        ASSERT_EQ(dst.Create(kQzPixGray, 2560, 1280, nullptr), kQzOk);
        CountingView counted(&src, false, 7);
        PositionLog log;
        EXPECT_THROW(CopyImageBlocks(&dst, 0, &counted, 0, 0, withProgress ? &log : nullptr),
                     std::bad_alloc);
        EXPECT_EQ(counted.inside.load(), 0);
        EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "finish"), 0);
        // The pool serves the next copy.
        CountingView plain(&src);
        EXPECT_EQ(CopyImageBlocks(&dst, 0, &plain, 0, 0, nullptr), kQzOk);
    }
}

TEST(QzCopyImageThreads, OutOfMemoryInAWorkerIsTheCopysAnswer) {
    const SharedPoolThreads pool(4);
    ViewOver v(ViewKind::Blur7, kQzPixRGB, 270, 150);
    QzXResizedImage resized;
    ASSERT_EQ(resized.Attach(v.view.get(), 300, 170, 1), kQzOk);
    QzXMemoryImage target;
    ASSERT_EQ(target.Create(kQzPixRGB, 300, 170, nullptr), kQzOk);
    ASSERT_TRUE(resized.AllowsConcurrentBlocks());
    bool finished = false;
    for (long n = 1; n < 2000 && !finished; ++n) {
        int err = kQzOk;
        bool pending = false;
        {
            QzAllocationFailure failure(n);
            err = CopyImageBlocks(&target, 0, &resized, 0, 0, nullptr);
            pending = failure.Pending();
        }
        if (pending) {
            ASSERT_EQ(err, kQzOk) << n;
            finished = true;
        } else {
            ASSERT_EQ(err, kQzOutOfMemory) << n;
        }
    }
    EXPECT_TRUE(finished);
}

// A copy that reads the storage it writes keeps the order of one thread.
TEST(QzCopyImageThreads, ACopyIntoItsOwnSourceStaysOnOneThread) {
    const CopyResult alone = [] {
        const SharedPoolThreads pool(1);
        QzXMemoryImage img;
        MakeCoordinatePicture(img, kQzPixRGB, 400, 300);
        QzXFlipImage flipped;
        EXPECT_EQ(flipped.Attach(&img), kQzOk);
        CopyResult r;
        r.copied = CopyImageBlocks(&img, 0, &flipped, 0, 0, nullptr);
        r.pixels = ReadAll(img, 0);
        return r;
    }();
    const SharedPoolThreads pool(4);
    QzXMemoryImage img;
    MakeCoordinatePicture(img, kQzPixRGB, 400, 300);
    QzXFlipImage flipped;
    ASSERT_EQ(flipped.Attach(&img), kQzOk);
    EXPECT_EQ(CopyImageBlocks(&img, 0, &flipped, 0, 0, nullptr), alone.copied);
    EXPECT_TRUE(ReadAll(img, 0) == alone.pixels);
}

}  // namespace
