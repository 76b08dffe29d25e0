// Turning 12-megapixel JPEG files a quarter turn in place, the way the folder
// index's Turn Right does it for each picture (the file read through a turned
// view into a tiled picture, a clone of the document file takes the new sizes
// and thumbnail and writes the picture at quality 95 through a temporary file
// renamed over the old one), against ImageMagick's
// "convert FILE -rotate 90 -quality 95 FILE" run as its own process. Both
// sides read and write whole files; the catalog's thumbnail remake after a
// turn is left out, as convert has none.
//
// The files are turned one by one, ours then the peer's, so that a busy
// machine weighs on both alike; the sums are printed with ours / peer.
//   rotate_vs_convert [files]     (100 when not given)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/image/QzXMemoryImage.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzX90LImage.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"

extern char** environ;

namespace {

constexpr int kTurnWidth = 4000, kTurnHeight = 3000;
using Clock = std::chrono::steady_clock;

std::unique_ptr<QzXJPEGImageDocFile> JpegOn(const std::string& path) {
    std::unique_ptr<QzXJPEGImageDocFile> doc(
        static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

// A photograph-like picture: gradients with a little texture, so that the
// encoder has detail to keep.
bool WriteSource(const std::string& path) {
    std::vector<uint8_t> rgb(size_t(kTurnWidth) * kTurnHeight * 3);
    uint32_t seed = 4242;
    for (int y = 0; y < kTurnHeight; ++y)
        for (int x = 0; x < kTurnWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            uint8_t* p = &rgb[(size_t(y) * kTurnWidth + x) * 3];
            p[0] = clamp(x * 255 / kTurnWidth + noise);
            p[1] = clamp(y * 255 / kTurnHeight + noise);
            p[2] = clamp((x + y) / 30 % 256 + noise);
        }
    QzXMemoryImage picture;
    if (picture.Create(kQzPixRGB, kTurnWidth, kTurnHeight, nullptr) != kQzOk ||
        picture.PutPixels(rgb.data(), size_t(kTurnWidth) * 3, QzRect(0, 0, kTurnWidth, kTurnHeight),
                          kQzChanThree, 1, 0) != kQzOk)
        return false;
    auto doc = JpegOn(path);
    doc->SetQuality(95);
    doc->TakeImageInfo(&picture);
    return doc->WriteImage(&picture, nullptr) == 0;
}

// One in-place quarter turn to the right, as the command makes it.
bool TurnOurs(const std::string& path) {
    auto file = JpegOn(path);
    if (file->Open(nullptr) != 0) return false;
    QzXTmmImage picture;
    if (picture.Create(file->GetPixelMode(), file->GetHeight(), file->GetWidth(),
                       file->GetPalette()) != 0)
        return false;
    {
        QzX90LImage view;
        if (view.Attach(&picture) != 0 || file->ReadImage(&view, nullptr) != 0) return false;
    }
    std::unique_ptr<QzXJPEGImageDocFile> clone(static_cast<QzXJPEGImageDocFile*>(file->Clone()));
    if (!clone) return false;
    clone->TakeImageInfo(&picture);
    clone->MakeThumbnail(&picture);
    clone->SetQuality(95);
    return clone->WriteImage(&picture, nullptr) == 0;
}

bool TurnPeer(const std::string& path) {
    const char* args[] = {"convert",  path.c_str(), "-rotate",    "90",
                          "-quality", "95",         path.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "convert", nullptr, nullptr, const_cast<char**>(args), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Both sides must leave a turned picture: a file of the turned sizes.
bool IsTurned(const std::string& path) {
    auto file = JpegOn(path);
    return file->Open(nullptr) == 0 && file->GetWidth() == kTurnHeight &&
           file->GetHeight() == kTurnWidth;
}

bool Copy(const std::string& from, const std::string& to) {
    std::error_code error;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                      error);
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 100;
    if (files < 1) return 2;
    char folderTemplate[] = "/tmp/rotate_vs_convert.XXXXXX";
    if (!mkdtemp(folderTemplate)) return 1;
    const std::string folder = folderTemplate;
    QzTmmSpillFileSpec spill;
    spill.sizeBytes = 0;
    if (TmmInitialize(0, uint64_t{1} << 30, 1, &spill, nullptr) != 0) return 1;

    int status = 0;
    const std::string source = folder + "/source.jpg";
    if (!WriteSource(source)) {
        std::fprintf(stderr, "rotate_vs_convert: cannot write the source picture\n");
        status = 1;
    }
    double ours = 0, peer = 0;
    for (int i = 0; status == 0 && i < files; ++i) {
        const std::string a = folder + "/ours" + std::to_string(i) + ".jpg";
        const std::string b = folder + "/peer" + std::to_string(i) + ".jpg";
        if (!Copy(source, a) || !Copy(source, b)) {
            status = 1;
            break;
        }
        auto start = Clock::now();
        bool oursOk = TurnOurs(a);
        ours += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        bool peerOk = TurnPeer(b);
        peer += std::chrono::duration<double>(Clock::now() - start).count();
        oursOk = oursOk && IsTurned(a);
        peerOk = peerOk && IsTurned(b);
        if (!oursOk || !peerOk) {
            std::fprintf(stderr, "rotate_vs_convert: turn %d failed (ours %d, convert %d)\n", i,
                         oursOk, peerOk);
            status = 1;
        }
        std::filesystem::remove(a);
        std::filesystem::remove(b);
    }
    if (status == 0)
        std::printf("turns %d of %dx%d\nours %.3f s\nconvert %.3f s\nours/convert %.3f\n", files,
                    kTurnWidth, kTurnHeight, ours, peer, ours / peer);
    TmmTerminate();
    std::filesystem::remove_all(folder);
    return status;
}
