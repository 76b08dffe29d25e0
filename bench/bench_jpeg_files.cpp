// Times the JPEG document file on real-sized files (against libjpeg-turbo in
// one process: bench/jpeg_vs_turbo.cpp):
//   bench_jpeg_files codec <in.jpg> <out.jpg>   decode into a picture, encode it back
//   bench_jpeg_files reduce <file.jpg>...       reduced pictures (no embedded thumbnail)
//   bench_jpeg_files thumbs <file.jpg>...       embedded thumbnails
// Each prints "name seconds" lines, the best of three runs.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<QzXJPEGImageDocFile> DocOn(const char* path) {
    std::unique_ptr<QzXJPEGImageDocFile> doc(
        static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    QzXDiskFile file(path);
    doc->AttachFile(&file);
    return doc;
}

template <typename F>
double Best(F&& run) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        auto start = Clock::now();
        if (!run()) return -1;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s codec IN OUT | reduce FILES... | thumbs FILES...\n",
                     argv[0]);
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "codec" && argc == 4) {
        // Into a tiled picture, as an image window holds it; a budget large
        // enough that no tile is spilled while timing.
        QzTmmSpillFileSpec spill;
        spill.sizeBytes = 0;
        if (TmmInitialize(0, uint64_t{1} << 30, 1, &spill, nullptr) != 0) return 1;
        QzXTmmImage picture;
        double decode = Best([&] {
            auto doc = DocOn(argv[2]);
            if (doc->Open(nullptr)) return false;
            picture.Release();
            int type = doc->GetPixelMode() == QzDoc::kModeRgb ? kQzPixRGB : kQzPixGray;
            return picture.Create(type, doc->GetWidth(), doc->GetHeight(), nullptr) == 0 &&
                   doc->ReadImage(&picture, nullptr) == 0;
        });
        double encode = Best([&] {
            auto doc = DocOn(argv[3]);
            doc->SetQuality(90);
            return doc->WriteImage(&picture, nullptr) == 0;
        });
        std::printf("decode %.4f\nencode %.4f\n", decode, encode);
        picture.Release();
        TmmTerminate();
        return decode < 0 || encode < 0;
    }
    if (mode == "reduce" || mode == "thumbs") {
        double seconds = Best([&] {
            for (int i = 2; i < argc; ++i) {
                auto doc = DocOn(argv[i]);
                int result = mode == "reduce" ? doc->LoadImage(nullptr) : doc->ReadThumbnail();
                if (result || !doc->GetImage()) return false;
            }
            return true;
        });
        std::printf("%s %.4f\nfiles %d\n", mode.c_str(), seconds, argc - 2);
        return seconds < 0;
    }
    return 2;
}
