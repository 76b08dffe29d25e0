// The pipeline: combined kernel size, how members are chained over the
// shrinking working block, errors, and ownership of the members.
#include "PipeTestSupport.h"

#include "core/base/QzAllocator.h"
#include "core/filters/QzImagePipeline.h"
#include "core/filters/QzSharpFilter.h"
#include "core/filters/QzSmoothFilter.h"

#include <memory>

namespace {

using namespace pipetest;

// A pipe of any kernel size that writes the source's centre pixel plus a tag,
// and records how it was called.
struct Call {
    // Both pointers are kept for comparing addresses only; a working block may be gone once the
    // pipeline call has returned.
    const uint8_t* src;
    uint8_t* dst;
    int width, height;
    // Distances between row starts in bytes, not pixels.
    size_t dstStride, srcStride;
};

// Both entry points forward to Process with their bytes per pixel, so gray and RGB calls share one
// record and one rule. Tags add up modulo 256 along a chain, which lets the final pixels show
// which members ran.
class FakePipe : public QzImagePipe
{
public:
    // deaths may be null; otherwise the counter must outlive the pipe. A result other than kQzOk
    // makes the pipe report an error after it has recorded the call and written its pixels.
    FakePipe(int kernel, uint8_t tag, int* deaths = nullptr, int result = kQzOk)
        : m_kernel(kernel), m_tag(tag), m_deaths(deaths), m_result(result) {}
    ~FakePipe() override {
        if (m_deaths) ++*m_deaths;
    }
    int GetKernelSize() const override { return m_kernel; }
    int ProcessRgb(uint8_t* dst, const uint8_t* src, int w, int h, size_t ds, size_t ss) override {
        return Process(3, dst, src, w, h, ds, ss);
    }
    int ProcessGray(uint8_t* dst, const uint8_t* src, int w, int h, size_t ds, size_t ss) override {
        return Process(1, dst, src, w, h, ds, ss);
    }
    // Tests read this through the raw pointers they keep after Push, which works only while the
    // pipeline still holds the pipe.
    std::vector<Call> calls;

private:
    int Process(int bpp, uint8_t* dst, const uint8_t* src, int w, int h, size_t ds, size_t ss) {
        // The order is that of Call's fields, with the source first, unlike the parameters.
        // Swapped sizes or strides would still compile, since they share a type.
        calls.push_back({src, dst, w, h, ds, ss});
        const int m = MarginOf(m_kernel);
        // Skips the margin in both directions: with kernel 3 and bpp 3, destination byte 0 comes
        // from source offset ss + 3, one row down and one pixel in.
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w * bpp; ++i)
                dst[y * ds + i] = uint8_t(src[(y + m) * ss + m * bpp + i] + m_tag);
        return m_result;
    }
    int m_kernel;
    uint8_t m_tag;
    int* m_deaths;
    int m_result;
};

// The expected size is 1 plus the sum of (k - 1): kernels 5, 1 and 7 give 1 + 4 + 0 + 6 = 11, and
// an empty pipeline gives 1.
TEST(QzImagePipeline, KernelSizeAddsTheMembersMargins) {
    const struct {
        std::vector<int> kernels;
        int expected;
    } cases[] = {
        {{}, 1},     {{1}, 1},       {{3}, 3},     {{3, 5}, 7},
        {{3, 3}, 5}, {{1, 3, 1}, 3}, {{9, 9}, 17}, {{5, 1, 7}, 11},
    };
    for (const auto& c : cases) {
        QzImagePipeline pipeline;
        // The pipeline owns the pipe once Push returns kQzOk, so nothing is deleted here.
        for (int k : c.kernels) ASSERT_EQ(pipeline.Push(new FakePipe(k, 0)), kQzOk);
        EXPECT_EQ(pipeline.GetKernelSize(), c.expected) << c.kernels.size() << " members";
    }
}

// The tags 1, 10 and 100 sum to 111 only if each member ran once. The margins 1, 2 and 0 sum to 3,
// which is why the source has six extra columns and rows and pixel (x, y) comes from (x + 3, y +
// 3).
TEST(QzImagePipeline, ChainsMembersOverTheShrinkingBlock) {
    for (int bpp : {1, 3}) {
        SCOPED_TRACE(bpp);
        QzImagePipeline pipeline;
        auto* first = new FakePipe(3, 1);
        auto* second = new FakePipe(5, 10);
        auto* third = new FakePipe(1, 100);
        for (auto* p : {first, second, third}) ASSERT_EQ(pipeline.Push(p), kQzOk);
        ASSERT_EQ(pipeline.GetKernelSize(), 7);

        const Block src = Random(4 + 6, 2 + 6, bpp, 3);
        const PipeRun run = RunPipe(pipeline, src, 4, 2);
        EXPECT_EQ(run.result, kQzOk);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < bpp; ++c)
                    EXPECT_EQ(run.out.At(x, y, c), uint8_t(src.At(x + 3, y + 3, c) + 111));

        // Each member eats its own margin; intermediate blocks use the
        // source's stride; the last one writes the caller's rows.
        ASSERT_EQ(first->calls.size(), 1u);
        ASSERT_EQ(second->calls.size(), 1u);
        ASSERT_EQ(third->calls.size(), 1u);
        // RunPipe pads the source rows, so this stride is 17 for gray and 37 for RGB and cannot be
        // confused with a tight row.
        const size_t ss = first->calls[0].srcStride;
        // The first member must leave the second its margin of 2: 4 + 2 x 2 = 8 wide and 2 + 2 x 2
        // = 6 high.
        EXPECT_EQ(first->calls[0].width, 8);
        EXPECT_EQ(first->calls[0].height, 6);
        EXPECT_EQ(first->calls[0].dstStride, ss);
        EXPECT_EQ(second->calls[0].width, 4);
        EXPECT_EQ(second->calls[0].height, 2);
        EXPECT_EQ(second->calls[0].src, first->calls[0].dst);
        EXPECT_EQ(second->calls[0].srcStride, ss);
        EXPECT_EQ(second->calls[0].dstStride, ss);
        // Reading and writing the same block would overwrite neighbours that later pixels still
        // need.
        EXPECT_NE(second->calls[0].dst, first->calls[0].dst);
        EXPECT_EQ(third->calls[0].src, second->calls[0].dst);
        EXPECT_EQ(third->calls[0].width, 4);
        // The caller's stride is 4 x bpp + 5, so 9 or 17, against 17 or 37 for the source.
        EXPECT_NE(third->calls[0].dstStride, ss);
    }
}

// Calls the pipeline directly, because RunPipe hides the addresses of its buffers. The 5 x 4
// source is the 3 x 2 destination plus margin 1.
TEST(QzImagePipeline, OneMemberIsCalledWithTheCallersArguments) {
    QzImagePipeline pipeline;
    auto* only = new FakePipe(3, 5);
    ASSERT_EQ(pipeline.Push(only), kQzOk);
    uint8_t src[5 * 4] = {};
    uint8_t dst[3 * 2] = {};
    EXPECT_EQ(pipeline.ProcessGray(dst, src, 3, 2, 3, 5), kQzOk);
    ASSERT_EQ(only->calls.size(), 1u);
    EXPECT_EQ(only->calls[0].src, src);
    EXPECT_EQ(only->calls[0].dst, dst);
    EXPECT_EQ(only->calls[0].dstStride, 3u);
    EXPECT_EQ(only->calls[0].srcStride, 5u);
}

// kQzOk from an empty pipeline does not mean that pixels were copied: the 0x77 fill has to survive
// although the source holds other data.
TEST(QzImagePipeline, EmptyLeavesTheDestinationAlone) {
    QzImagePipeline pipeline;
    const Block src = Random(3, 2, 3, 1);
    uint8_t dst[18];
    std::fill(std::begin(dst), std::end(dst), 0x77);
    EXPECT_EQ(pipeline.ProcessRgb(dst, src.px.data(), 3, 2, 9, 9), kQzOk);
    for (uint8_t b : dst) EXPECT_EQ(b, 0x77);
}

// The margins 1, 0 and 1 make the 8 x 8 source fit a 4 x 4 result. The middle member's code must
// come back unchanged, and the last member must not run.
TEST(QzImagePipeline, StopsAtTheFirstError) {
    QzImagePipeline pipeline;
    auto* first = new FakePipe(3, 0);
    auto* failing = new FakePipe(1, 0, nullptr, kQzOutOfMemory);
    auto* last = new FakePipe(3, 0);
    for (auto* p : {first, failing, last}) ASSERT_EQ(pipeline.Push(p), kQzOk);
    const Block src = Random(8, 8, 1, 2);
    EXPECT_EQ(RunPipe(pipeline, src, 4, 4).result, kQzOutOfMemory);
    EXPECT_EQ(failing->calls.size(), 1u);
    EXPECT_TRUE(last->calls.empty());
}

TEST(QzImagePipeline, NoWorkingBlocksMeansOutOfMemory) {
    QzImagePipeline pipeline;
    auto* first = new FakePipe(3, 0);
    ASSERT_EQ(pipeline.Push(first), kQzOk);
    ASSERT_EQ(pipeline.Push(new FakePipe(3, 0)), kQzOk);
    const Block src = Random(8, 8, 1, 2);
    {
        // Armed only after both pushes, so that they succeed. The expected code relies on the
        // failure hitting the pipeline's working memory, not the vectors RunPipe fills in the same
        // scope.
        QzAllocationFailure fail(1);
        EXPECT_EQ(RunPipe(pipeline, src, 4, 4).result, kQzOutOfMemory);
    }
    // The memory has to be obtained before any member is called.
    EXPECT_TRUE(first->calls.empty());
}

TEST(QzImagePipeline, OwnsItsMembers) {
    // Declared outside the block because the pipeline's destructor still updates it through the
    // pipes it deletes.
    int deaths = 0;
    {
        QzImagePipeline pipeline;
        auto* a = new FakePipe(3, 0, &deaths);
        auto* b = new FakePipe(5, 0, &deaths);
        auto* c = new FakePipe(1, 0, &deaths);
        ASSERT_EQ(pipeline.Push(a), kQzOk);
        ASSERT_EQ(pipeline.Push(b), kQzOk);
        EXPECT_EQ(pipeline.GetCount(), 2);
        EXPECT_EQ(pipeline.GetAt(0), a);
        EXPECT_EQ(pipeline.GetAt(1), b);
        EXPECT_EQ(pipeline.GetAt(2), nullptr);
        EXPECT_EQ(pipeline.GetAt(-1), nullptr);

        // A push that finds no memory leaves the pipeline as it was, and the
        // pipe with the caller.
        {
            QzAllocationFailure fail(1);
            EXPECT_EQ(pipeline.Push(c), kQzOutOfMemory);
        }
        EXPECT_EQ(pipeline.GetCount(), 2);
        EXPECT_EQ(pipeline.GetAt(1), b);
        EXPECT_EQ(pipeline.GetKernelSize(), 7);
        // Still the caller's to delete, since the failed Push did not take it over.
        delete c;
        EXPECT_EQ(deaths, 1);

        // Pop hands the last member over.
        std::unique_ptr<QzImagePipe> popped(pipeline.PopLast());
        EXPECT_EQ(popped.get(), b);
        EXPECT_EQ(pipeline.GetCount(), 1);
        EXPECT_EQ(pipeline.GetKernelSize(), 3);
        popped.reset();
        EXPECT_EQ(deaths, 2);
        // Pushing after a pop must work too. With a, this is one of the two pipes left for the
        // pipeline to delete, which takes the count from 2 to 4.
        ASSERT_EQ(pipeline.Push(new FakePipe(3, 0, &deaths)), kQzOk);
    }
    EXPECT_EQ(deaths, 4);  // the pipeline deleted the two it still held

    QzImagePipeline empty;
    EXPECT_EQ(empty.Pop(), nullptr);
}

// A real chain gives what the members give one after the other.
TEST(QzImagePipeline, RealChainEqualsMembersInTurn) {
    for (int bpp : {1, 3}) {
        SCOPED_TRACE(bpp);
        QzImagePipeline pipeline;
        ASSERT_EQ(pipeline.Push(new QzBlur2Pass3x3), kQzOk);
        auto* sharp = new QzSharp2Pass5x5;
        sharp->SetAmount(60);
        ASSERT_EQ(pipeline.Push(sharp), kQzOk);
        // The margins 1 and 2 add up to 3 on every side, hence 6 more in each direction.
        const Block src = Random(13 + 6, 9 + 6, bpp, 11);
        const PipeRun chained = RunPipe(pipeline, src, 13, 9);
        ASSERT_EQ(chained.result, kQzOk);

        QzBlur2Pass3x3 blur;
        // The blur alone must produce the result size plus the sharpening's margin of 2 per side,
        // 17 x 13, so that its output can serve as the next source.
        const PipeRun blurred = RunPipe(blur, src, 13 + 4, 9 + 4);
        QzSharp2Pass5x5 sharp2;
        // Must equal the amount set on the chained filter, or the two results differ for reasons
        // unrelated to chaining.
        sharp2.SetAmount(60);
        const PipeRun expected = RunPipe(sharp2, blurred.out, 13, 9);
        EXPECT_EQ(chained.out.px, expected.out.px);
    }
}

}  // namespace
