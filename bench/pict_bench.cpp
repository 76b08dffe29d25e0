// PICT on a 4000 x 3000 RGB picture, one thread, in memory: our document file
// reading and writing it beside ImageMagick's library in this process on the
// very same bytes (our file with its 512-byte header is what ImageMagick
// reads; ours reads the same picture from memory, where it has no header).
// Every case reports bytes of picture (36 MB) per second.
#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchPicture.h"
#include "core/base/QzAllocator.h"
#include "core/image/QzXMemoryImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/pict/QzXPictImageDocFile.h"

namespace {

// Times reading and writing PICT twice over, once through the document file class and once through
// MagickCore. All four cases start from one pixel buffer that is built on first use and then kept.
// The encoded file is also made once from that buffer, so both readers decode the same bytes. Each
// timed pass creates and destroys its own document or MagickCore objects, so their setup cost is
// part of the result.
constexpr int kPictWidth = 4000, kPictHeight = 3000;
constexpr size_t kPictBytes = size_t(kPictWidth) * kPictHeight * 3;

// The top left 4000 x 3000 of the shared test picture.
const std::vector<uint8_t>& PictPixels() {
    static const std::vector<uint8_t> pixels = [] {
        const std::vector<uint8_t> all = MakePixels();
        std::vector<uint8_t> out(kPictBytes);
        // Rows are copied one at a time because the strides differ: the shared picture steps by
        // kWidth * 3 bytes, the crop by 4000 * 3 = 12000. This needs kWidth to be at least 4000
        // and the shared picture at least 3000 rows high.
        for (int y = 0; y < kPictHeight; ++y)
            std::memcpy(out.data() + size_t(y) * kPictWidth * 3,
                        all.data() + size_t(y) * kWidth * 3, size_t(kPictWidth) * 3);
        return out;
    }();
    return pixels;
}

std::unique_ptr<QzXMemoryImage> PictPicture() {
    std::unique_ptr<QzXMemoryImage> image(new QzXMemoryImage);
    image->Create(kQzPixRGB, kPictWidth, kPictHeight, nullptr);
    image->PutPixels(PictPixels().data(), size_t(kPictWidth) * 3, image->GetBounds(), kQzChanThree,
                     1, 0);
    return image;
}

std::unique_ptr<QzXPictImageDocFile> NewDoc() {
    return std::unique_ptr<QzXPictImageDocFile>(
        static_cast<QzXPictImageDocFile*>(QzXPictImageDocFile::CreateQzXPictImageDocFile()));
}

// The picture as our writer puts it in memory (no 512-byte header).
const std::vector<uint8_t>& OurPict() {
    // Encoded once and copied out into a vector, because the document and its memory file end with
    // this lambda.
    static const std::vector<uint8_t> bytes = [] {
        auto picture = PictPicture();
        QzXMemoryFile file;
        auto doc = NewDoc();
        doc->AttachFile(&file);
        doc->TakeImageInfo(picture.get());
        doc->WriteImage(picture.get(), nullptr);
        // The bytes are fetched through the document's own file, which is reopened for reading
        // after the write.
        QzXFile* written = doc->GetFile();
        std::vector<uint8_t> out(static_cast<size_t>(written->GetSize()));
        written->Open(QzFile::kModeRead);
        written->Read(out.data(), out.size());
        written->Close(0);
        return out;
    }();
    return bytes;
}

void ReadPictOurs(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = OurPict();
    // The memory file gets a separate block, so it never works on the cached vector itself.
    void* block = QzAllocate(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    QzXMemoryFile file(block, bytes.size());
    for (auto _ : state) {
        auto doc = NewDoc();
        doc->AttachFile(&file);
        QzXMemoryImage image;
        // The target picture is created inside the loop, so its allocation is timed along with the
        // decoding.
        image.Create(kQzPixRGB, kPictWidth, kPictHeight, nullptr);
        if (doc->ReadImage(&image, nullptr) != 0) state.SkipWithError("PICT read failed");
    }
    // The rate counts raw pixels, not encoded bytes, which keeps reads and writes comparable: 10
    // passes count as 360,000,000 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictBytes));
}

void WritePictOurs(benchmark::State& state) {
    auto picture = PictPicture();
    for (auto _ : state) {
        // A new memory file for every pass, so no pass writes over an earlier result.
        QzXMemoryFile file;
        auto doc = NewDoc();
        doc->AttachFile(&file);
        doc->TakeImageInfo(picture.get());
        if (doc->WriteImage(picture.get(), nullptr) != 0) state.SkipWithError("PICT write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictBytes));
}

void ReadPictMagick(benchmark::State& state) {
    // Only the length of this header matters here; its bytes stay zero and the picture data
    // follows it.
    std::vector<uint8_t> file(QzXPictImageDocFile::kDiskHeaderBytes, 0);
    file.insert(file.end(), OurPict().begin(), OurPict().end());
    std::vector<uint8_t> rgb(kPictBytes);
    for (auto _ : state) {
        ExceptionInfo* exception = AcquireExceptionInfo();
        ImageInfo* info = AcquireImageInfo();
        // A blob has no file extension, so the format is named for the decoder.
        std::strcpy(info->magick, "PICT");
        Image* image = BlobToImage(info, file.data(), file.size(), exception);
        // Exporting to packed 8-bit RGB is timed too, so this case also ends with plain pixels in
        // memory. A null image short-circuits the test before the export.
        if (!image || !ExportImagePixels(image, 0, 0, kPictWidth, kPictHeight, "RGB", CharPixel,
                                         rgb.data(), exception))
            state.SkipWithError("ImageMagick PICT read failed");
        if (image) DestroyImage(image);
        DestroyImageInfo(info);
        DestroyExceptionInfo(exception);
    }
    // Checked once after the timing, on the pixels of the last pass. An exact match shows that our
    // writer and ImageMagick's reader lost nothing.
    if (std::memcmp(rgb.data(), PictPixels().data(), kPictBytes) != 0)
        state.SkipWithError("ImageMagick read other pixels");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictBytes));
}

void WritePictMagick(benchmark::State& state) {
    for (auto _ : state) {
        ExceptionInfo* exception = AcquireExceptionInfo();
        ImageInfo* info = AcquireImageInfo();
        // The image is built from raw pixels inside the timed loop, whereas WritePictOurs prepares
        // its picture beforehand.
        Image* image = ConstituteImage(kPictWidth, kPictHeight, "RGB", CharPixel,
                                       PictPixels().data(), exception);
        size_t length = 0;
        void* blob = nullptr;
        if (image) {
            std::strcpy(image->magick, "PICT");
            std::strcpy(info->magick, "PICT");
            blob = ImageToBlob(info, image, &length, exception);
        }
        if (!blob) state.SkipWithError("ImageMagick PICT write failed");
        // The blob belongs to the caller and must go back through MagickCore's own allocator. A
        // null blob is accepted here, but DestroyImage needs the check below.
        RelinquishMagickMemory(blob);
        if (image) DestroyImage(image);
        DestroyImageInfo(info);
        DestroyExceptionInfo(exception);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictBytes));
}

}  // namespace

BENCHMARK(ReadPictOurs)->Name("pict_read_ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPictMagick)->Name("pict_read_magick")->Unit(benchmark::kMillisecond);
BENCHMARK(WritePictOurs)->Name("pict_write_ours")->Unit(benchmark::kMillisecond);
BENCHMARK(WritePictMagick)->Name("pict_write_magick")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // MagickCore must be started before any other call to it and shut down after the last
    // benchmark.
    MagickCoreGenesis(argv[0], MagickFalse);
    // Holds ImageMagick to one thread, so that its parallel loops don't skew the comparison.
    SetMagickResourceLimit(ThreadResource, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MagickCoreTerminus();
    return 0;
}
