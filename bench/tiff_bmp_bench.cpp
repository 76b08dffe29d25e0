// TIFF and BMP on the 24-megapixel test picture, one thread, in memory:
// decoding and encoding uncompressed, PackBits and LZW strips with our file
// layer and codecs beside libtiff on the very same bytes, the TIFF and BMP
// document files end to end, and the BMP file tiff_bmp.sh hands to
// ImageMagick. Every case reports bytes of picture (72 MB) per second.
//
//   tiff_bmp_bench --write-files DIR   writes DIR/big.tif (uncompressed),
//                                      DIR/big.bmp and DIR/big.ppm for the tools
//   tiff_bmp_bench [benchmark flags]   runs the cases
#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPicture.h"
#include "core/base/QzAllocator.h"
#include "core/image/QzXMemoryImage.h"
#include "imagefiles/bmp/QzXBMPImageDocFile.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "imagefiles/tiff/QzTiffCodecs.h"
#include "imagefiles/tiff/QzTiffFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"

namespace {

// Three 8-bit samples per pixel with no padding between rows. The strip offsets, buffer sizes and
// strides below all rest on this tight layout.
constexpr size_t kRowBytes = size_t(kWidth) * 3;
// Computed in size_t because kRowBytes already is one. Rates count these decoded bytes, never the
// compressed size, so the figures for different compressions can be compared directly.
constexpr size_t kPictureBytes = kRowBytes * kHeight;
// The libtiff encoder and both strip decoders share this value: LibtiffEncode cuts strips by it
// and the decoders size their one-strip buffers by it, so it has to change for all of them
// together.
constexpr uint32_t kRowsPerStrip = 8;  // about 140 KB a strip, as photo tools write

// Generated on the first call and then shared by reference, so every encoder here except
// EncodeBmpMagick works from this one block, which nobody may modify.
const std::vector<uint8_t>& Pixels() {
    static const std::vector<uint8_t> pixels = MakePixels();
    return pixels;
}

// ---- libtiff over a growable block of memory ----

struct MemoryStream {
    // The whole file so far; its size is what StreamSize and SEEK_END report.
    std::vector<uint8_t> data;
    // May lie beyond the end of data after a seek: a read there yields nothing, a write there
    // grows the block.
    toff_t position = 0;
};

// Delivers at most what is left and returns that count, as libtiff expects near the end of a file.
// With 100 bytes held, position 90 and n 20, left is 10, so 10 bytes are copied and position
// becomes 100. The comparison comes before the subtraction because the values are unsigned and
// would wrap to a huge remainder.
tmsize_t StreamRead(thandle_t h, void* buffer, tmsize_t n) {
    auto* s = static_cast<MemoryStream*>(h);
    const toff_t left = s->position < s->data.size() ? s->data.size() - s->position : 0;
    const tmsize_t take = static_cast<tmsize_t>(std::min<toff_t>(left, static_cast<toff_t>(n)));
    std::memcpy(buffer, s->data.data() + s->position, static_cast<size_t>(take));
    s->position += static_cast<toff_t>(take);
    return take;
}
// Overwrites in place and grows the block only when the write runs past its end, since libtiff
// goes back to patch offsets it wrote earlier. With 100 bytes held, 4 bytes written at position 4
// give end 8 and the size stays 100. A gap left by a seek beyond the end is filled with zeros by
// resize.
tmsize_t StreamWrite(thandle_t h, void* buffer, tmsize_t n) {
    auto* s = static_cast<MemoryStream*>(h);
    const size_t end = static_cast<size_t>(s->position) + static_cast<size_t>(n);
    if (end > s->data.size()) s->data.resize(end);
    std::memcpy(s->data.data() + s->position, buffer, static_cast<size_t>(n));
    s->position = end;
    return n;
}
// Only moves the position; the block grows at the next write. toff_t is unsigned, so a negative
// relative offset arrives wrapped and the addition wraps it back to the right place. SEEK_SET
// takes the last branch, with base 0.
toff_t StreamSeek(thandle_t h, toff_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(h);
    const toff_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->data.size() : 0;
    s->position = base + offset;
    return s->position;
}
// Nothing to release: the stream belongs to the caller, and LibtiffEncode still reads its data
// after TIFFClose.
int StreamClose(thandle_t) { return 0; }
toff_t StreamSize(thandle_t h) { return static_cast<MemoryStream*>(h)->data.size(); }
// Zero tells libtiff that the file can't be mapped, so its reads go through StreamRead.
int StreamMap(thandle_t, void**, toff_t*) { return 0; }
void StreamUnmap(thandle_t, void*, toff_t) {}

// Rewinds first, because DecodeLibtiff opens the same stream once per iteration and the previous
// pass left the position elsewhere. Mode "w" doesn't empty the block, so writers pass a fresh
// stream. The stream must outlive the returned handle, which keeps the pointer.
TIFF* OpenStream(MemoryStream* s, const char* mode) {
    s->position = 0;
    return TIFFClientOpen("memory", mode, s, StreamRead, StreamWrite, StreamSeek, StreamClose,
                          StreamSize, StreamMap, StreamUnmap);
}

// The picture as libtiff writes it with compression, strips of kRowsPerStrip rows.
std::vector<uint8_t> LibtiffEncode(int compression) {
    MemoryStream s;
    TIFF* tif = OpenStream(&s, "w");
    // All tags that shape the data go in before the first strip, because libtiff derives the strip
    // size and count from them and fixes the layout once writing starts.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    const uint8_t* p = Pixels().data();
    for (uint32_t first = 0, strip = 0; first < uint32_t(kHeight);
         first += kRowsPerStrip, ++strip) {
        // The last strip holds only the rows that remain: a height of 20 would give strips of 8, 8
        // and 4 rows. Without the minimum it would read past the end of the pixels.
        const uint32_t rows = std::min<uint32_t>(kRowsPerStrip, kHeight - first);
        // The cast is needed only because libtiff declares the buffer as a non-const pointer.
        TIFFWriteEncodedStrip(tif, strip, const_cast<uint8_t*>(p + first * kRowBytes),
                              static_cast<tmsize_t>(rows * kRowBytes));
    }
    // Closing writes out the directory, so the block is a complete TIFF file only from here on.
    TIFFClose(tif);
    return s.data;
}

// The first call encodes all three variants, whichever one is asked for, so the decoding cases
// call this before their timed loops. Any code other than none or PackBits returns the LZW file.
const std::vector<uint8_t>& Encoded(int compression) {
    static std::vector<uint8_t> none = LibtiffEncode(COMPRESSION_NONE);
    static std::vector<uint8_t> packbits = LibtiffEncode(COMPRESSION_PACKBITS);
    static std::vector<uint8_t> lzw = LibtiffEncode(COMPRESSION_LZW);
    return compression == COMPRESSION_NONE       ? none
           : compression == COMPRESSION_PACKBITS ? packbits
                                                 : lzw;
}

// Copies the bytes into a block of its own, so the file doesn't depend on the vector passed in;
// DecodeBmp passes a temporary. The file comes back already open for reading.
std::unique_ptr<QzXMemoryFile> MemoryFileWith(const std::vector<uint8_t>& bytes) {
    void* block = QzAllocate(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    auto file = std::make_unique<QzXMemoryFile>(block, bytes.size());
    file->Open(QzFile::kModeRead);
    return file;
}

// Callers build this image before their timed loops, which keeps the copy out of the encoding
// figures.
std::unique_ptr<QzXMemoryImage> Picture() {
    std::unique_ptr<QzXMemoryImage> image(new QzXMemoryImage);
    image->Create(kQzPixRGB, kWidth, kHeight, nullptr);
    image->PutPixels(Pixels().data(), kRowBytes, image->GetBounds(), kQzChanThree, 1, 0);
    return image;
}

// ---- decoding ----

void DecodeOurs(benchmark::State& state) {
    // The benchmark argument is a libtiff compression code, here and in the other TIFF cases that
    // read it.
    auto file = MemoryFileWith(Encoded(static_cast<int>(state.range(0))));
    // One strip's worth, reused for the whole picture, so the loop measures decoding rather than
    // filling a 72 MB result.
    std::vector<uint8_t> rows(kRowsPerStrip * kRowBytes);
    for (auto _ : state) {
        // Constructed anew in each iteration, so opening the TIFF is timed here just as OpenStream
        // is in DecodeLibtiff.
        QzTiff::QzTiffFile t(file.get());
        // Each request starts on a strip boundary and covers one strip, matching the
        // strip-by-strip loop of the libtiff case. A result of zero or less counts as failure.
        for (int first = 0; first < kHeight; first += kRowsPerStrip)
            if (t.ReadRows(0, first, kRowsPerStrip, rows.data(), rows.size(), 1) <= 0)
                state.SkipWithError(t.LastError().c_str());
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}

void DecodeLibtiff(benchmark::State& state) {
    MemoryStream s;
    // The callbacks need a stream they can change, so the shared bytes are copied once, outside
    // the timing.
    s.data = Encoded(static_cast<int>(state.range(0)));
    std::vector<uint8_t> rows(kRowsPerStrip * kRowBytes);
    for (auto _ : state) {
        TIFF* tif = OpenStream(&s, "r");
        // The buffer size is an upper limit; a shorter last strip returns fewer bytes. Only a
        // negative result is an error.
        for (tstrip_t i = 0; i < TIFFNumberOfStrips(tif); ++i)
            if (TIFFReadEncodedStrip(tif, i, rows.data(), static_cast<tmsize_t>(rows.size())) < 0)
                state.SkipWithError("libtiff could not decode");
        TIFFClose(tif);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}

// The TIFF document file end to end: file into a memory picture.
void DecodeTiffDocument(benchmark::State& state) {
    auto file = MemoryFileWith(Encoded(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        // The document is new in each iteration and goes away before the file it is attached to,
        // which serves all iterations. The factory returns a base pointer, hence the cast.
        std::unique_ptr<QzXTiffImageDocFile> doc(
            static_cast<QzXTiffImageDocFile*>(QzXTiffImageDocFile::CreateQzXTiffImageDocFile()));
        doc->AttachFile(file.get());
        QzXMemoryImage image;
        // The target picture is created inside the loop, so its allocation is part of the
        // end-to-end time.
        image.Create(kQzPixRGB, kWidth, kHeight, nullptr);
        if (doc->ReadImage(&image, nullptr) != 0) state.SkipWithError("document read failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}

// ---- encoding ----

void EncodeOursUncompressed(benchmark::State& state) {
    auto picture = Picture();
    for (auto _ : state) {
        // Declared before the document so that it is destroyed after it, while the document may
        // still refer to it. Each iteration starts with an empty file.
        QzXMemoryFile file;
        std::unique_ptr<QzXTiffImageDocFile> doc(
            static_cast<QzXTiffImageDocFile*>(QzXTiffImageDocFile::CreateQzXTiffImageDocFile()));
        doc->AttachFile(&file);
        // The document takes the picture's description before WriteImage, an order the BMP writers
        // follow too.
        doc->TakeImageInfo(picture.get());
        if (doc->WriteImage(picture.get(), nullptr) != 0) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}

// Our PackBits encoder over the same strips (the document file itself writes
// uncompressed strips only).
void EncodeOursPackBits(benchmark::State& state) {
    const uint8_t* p = Pixels().data();
    for (auto _ : state) {
        QzXMemoryFile file;
        file.Open(QzFile::kModeFillMemory);
        // Writes into file, so it is declared after it and destroyed first.
        QzTiff::BufIo io(&file);
        for (int first = 0; first < kHeight; first += kRowsPerStrip) {
            const size_t rows = std::min<size_t>(kRowsPerStrip, size_t(kHeight - first));
            // Row length and row count are passed separately. No TIFF header or directory is
            // written here, so the figure covers the codec and the file layer alone.
            QzTiff::PackBitsEncode(io, p + size_t(first) * kRowBytes, kRowBytes, rows);
        }
        // Pushes out what io still holds, so that the size taken next covers the whole output.
        io.Flush();
        benchmark::DoNotOptimize(file.GetSize());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}

void EncodeLibtiff(benchmark::State& state) {
    // Each pass encodes from scratch, which includes growing the memory block from empty and
    // copying it out as the return value.
    for (auto _ : state) benchmark::DoNotOptimize(LibtiffEncode(static_cast<int>(state.range(0))));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}

// ---- BMP ----

std::vector<uint8_t> BmpBytes() {
    // The result begins with the 40-byte bitmap header, not with "BM". DecodeBmp feeds it back in
    // that form, while BmpFileBytes adds the file header for other programs.
    auto picture = Picture();
    QzXMemoryFile file;
    std::unique_ptr<QzXBMPImageDocFile> doc(
        static_cast<QzXBMPImageDocFile*>(QzXBMPImageDocFile::CreateQzXBMPImageDocFile()));
    doc->AttachFile(&file);
    doc->TakeImageInfo(picture.get());
    doc->WriteImage(picture.get(), nullptr);
    // The bytes are fetched through the file the document holds after writing, which is reopened
    // for reading before the copy.
    QzXFile* written = doc->GetFile();
    std::vector<uint8_t> bytes(static_cast<size_t>(written->GetSize()));
    written->Open(QzFile::kModeRead);
    written->Read(bytes.data(), bytes.size());
    return bytes;
}

void DecodeBmp(benchmark::State& state) {
    auto file = MemoryFileWith(BmpBytes());
    for (auto _ : state) {
        std::unique_ptr<QzXBMPImageDocFile> doc(
            static_cast<QzXBMPImageDocFile*>(QzXBMPImageDocFile::CreateQzXBMPImageDocFile()));
        doc->AttachFile(file.get());
        QzXMemoryImage image;
        image.Create(kQzPixRGB, kWidth, kHeight, nullptr);
        if (doc->ReadImage(&image, nullptr) != 0) state.SkipWithError("BMP read failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}

void EncodeBmp(benchmark::State& state) {
    auto picture = Picture();
    for (auto _ : state) {
        QzXMemoryFile file;
        std::unique_ptr<QzXBMPImageDocFile> doc(
            static_cast<QzXBMPImageDocFile*>(QzXBMPImageDocFile::CreateQzXBMPImageDocFile()));
        doc->AttachFile(&file);
        doc->TakeImageInfo(picture.get());
        if (doc->WriteImage(picture.get(), nullptr) != 0) state.SkipWithError("BMP write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}

// The BMP file of the picture: the packed bitmap behind a 14-byte file header.
std::vector<uint8_t> BmpFileBytes() {
    std::vector<uint8_t> bmp = BmpBytes();
    std::vector<uint8_t> file = {'B', 'M'};
    // The size counts the 14 header bytes as well. Pixels start at 14 + 40 = 54, right behind the
    // bitmap header, since a 24-bit picture has no palette.
    const uint32_t size = static_cast<uint32_t>(bmp.size() + 14), offset = 14 + 40;
    // BMP numbers are little-endian, so the low byte goes first: 0x01020304 is stored as 04 03 02
    // 01, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(size >> (8 * i)));
    // The two reserved 16-bit fields. With the 2-byte mark, the size and the offset they make up
    // the 14 bytes.
    file.insert(file.end(), 4, 0);
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(offset >> (8 * i)));
    file.insert(file.end(), bmp.begin(), bmp.end());
    return file;
}

// ImageMagick's library in this process, one thread: the BMP file read into
// R, G, B rows in memory, and those rows written as a BMP file in memory.
void DecodeBmpMagick(benchmark::State& state) {
    const std::vector<uint8_t> file = BmpFileBytes();
    std::vector<uint8_t> rgb(kPictureBytes);
    for (auto _ : state) {
        ExceptionInfo* exception = AcquireExceptionInfo();
        ImageInfo* info = AcquireImageInfo();
        // Names the format outright, as a block of memory has no file name to take it from.
        std::strcpy(info->magick, "BMP");
        Image* image = BlobToImage(info, file.data(), file.size(), exception);
        // Converts ImageMagick's own pixel form into the same packed 8-bit R, G, B rows our reader
        // is measured on. The null test comes first, so a failed read never reaches the export.
        if (!image || !ExportImagePixels(image, 0, 0, kWidth, kHeight, "RGB", CharPixel, rgb.data(),
                                         exception))
            state.SkipWithError("ImageMagick BMP read failed");
        if (image) DestroyImage(image);
        DestroyImageInfo(info);
        DestroyExceptionInfo(exception);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}

void EncodeBmpMagick(benchmark::State& state) {
    const std::vector<uint8_t> rgb = MakePixels();
    for (auto _ : state) {
        ExceptionInfo* exception = AcquireExceptionInfo();
        ImageInfo* info = AcquireImageInfo();
        // Building the image from plain rows is timed too, the counterpart of the export in
        // DecodeBmpMagick.
        Image* image = ConstituteImage(kWidth, kHeight, "RGB", CharPixel, rgb.data(), exception);
        size_t length = 0;
        void* blob = nullptr;
        if (image) {
            // BMP3 asks for the version 3 layout with the 40-byte header, the kind our writer
            // produces. Both structures carry the name, so the choice doesn't depend on which one
            // is consulted.
            std::strcpy(image->magick, "BMP3");
            std::strcpy(info->magick, "BMP3");
            blob = ImageToBlob(info, image, &length, exception);
        }
        if (!blob) state.SkipWithError("ImageMagick BMP write failed");
        // Accepts null, so a failed write needs no branch here; the image does need its test.
        RelinquishMagickMemory(blob);
        if (image) DestroyImage(image);
        DestroyImageInfo(info);
        DestroyExceptionInfo(exception);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}

// Stops at the first file that fails and returns false; files already written stay in the
// directory.
bool WriteFiles(const std::string& dir) {
    auto put = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose stands first so that the file is closed even after a short write. Its result
        // counts because buffered bytes may fail to reach the disk only at that point.
        return std::fclose(f) == 0 && ok;
    };
    // Programs reading from disk need the full file header, so this is not the bare BmpBytes form.
    const std::vector<uint8_t> file = BmpFileBytes();
    return put(dir + "/big.tif", Encoded(COMPRESSION_NONE)) &&
           put(dir + "/big-packbits.tif", Encoded(COMPRESSION_PACKBITS)) &&
           put(dir + "/big-lzw.tif", Encoded(COMPRESSION_LZW)) && put(dir + "/big.bmp", file) &&
           WritePpm((dir + "/big.ppm").c_str(), Pixels());
}

}  // namespace

// The argument becomes part of the reported name: LZW, code 5, shows up as tiff_decode_ours/5,
// next to tiff_decode_libtiff/5.
BENCHMARK(DecodeOurs)
    ->Name("tiff_decode_ours")
    ->Arg(COMPRESSION_NONE)
    ->Arg(COMPRESSION_PACKBITS)
    ->Arg(COMPRESSION_LZW)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeLibtiff)
    ->Name("tiff_decode_libtiff")
    ->Arg(COMPRESSION_NONE)
    ->Arg(COMPRESSION_PACKBITS)
    ->Arg(COMPRESSION_LZW)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeTiffDocument)
    ->Name("tiff_document_read")
    ->Arg(COMPRESSION_NONE)
    ->Arg(COMPRESSION_PACKBITS)
    ->Unit(benchmark::kMillisecond);
// This case and the next share one name although they run different functions. Neither function
// reads its argument; it only labels the row, so that each lines up with the tiff_encode_libtiff
// row of the same code.
BENCHMARK(EncodeOursUncompressed)
    ->Name("tiff_encode_ours")
    ->Arg(COMPRESSION_NONE)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeOursPackBits)
    ->Name("tiff_encode_ours")
    ->Arg(COMPRESSION_PACKBITS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeLibtiff)
    ->Name("tiff_encode_libtiff")
    ->Arg(COMPRESSION_NONE)
    ->Arg(COMPRESSION_PACKBITS)
    ->Arg(COMPRESSION_LZW)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeBmp)->Name("bmp_read_ours")->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeBmp)->Name("bmp_write_ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeBmpMagick)->Name("bmp_read_magick")->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeBmpMagick)->Name("bmp_write_magick")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Handled before any library is set up, and only with exactly one directory after the flag;
    // otherwise the arguments go on to the benchmark run. A failed write gives exit status 1.
    if (argc == 3 && std::string(argv[1]) == "--write-files") return WriteFiles(argv[2]) ? 0 : 1;
    // Has to come before any other MagickCore call. MagickFalse keeps ImageMagick from installing
    // its signal handlers.
    MagickCoreGenesis(argv[0], MagickFalse);
    // Set after the start-up, which initialises the resource limits, and before any case runs, so
    // ImageMagick works on one thread like the other codecs.
    SetMagickResourceLimit(ThreadResource, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the last case, since the BMP cases use the library until then.
    MagickCoreTerminus();
    return 0;
}
