// Looking up the sound clips of every picture of a folder, as the browser does
// when it lists the folder: one document file per picture, each looking for
// its ".wav" companion. One picture in ten has one, written in capitals
// ("P00010.WAV" beside "p00010.jpg"), as cameras name them, so most lookups
// find no exact name and need the case-insensitive match.
//
// The peer is the least any lookup can cost: one listing of the folder and
// one stat per picture.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"

namespace {

// A folder of count pictures (empty files: only the names matter).
class PictureFolder
{
public:
    explicit PictureFolder(int count) {
        const char* base = std::getenv("TMPDIR");
        m_path = std::string(base && *base ? base : "/tmp") + "/vp-bench-sound-XXXXXX";
        if (!::mkdtemp(m_path.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        char name[32];
        for (int i = 0; i < count; ++i) {
            std::snprintf(name, sizeof name, "p%05d.jpg", i);
            m_pictures.push_back(m_path + "/" + name);
            std::FILE* f = std::fopen(m_pictures.back().c_str(), "wb");
            if (f) std::fclose(f);
            if (i % 10 == 0) {
                std::snprintf(name, sizeof name, "P%05d.WAV", i);
                f = std::fopen((m_path + "/" + name).c_str(), "wb");
                if (f) std::fclose(f);
            }
        }
    }
    ~PictureFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }
    const std::vector<std::string>& pictures() const { return m_pictures; }

private:
    std::string m_path;
    std::vector<std::string> m_pictures;
};

const PictureFolder& Folder(int count) {
    // Made once per size and kept for the run, as a folder the user browses.
    static std::unique_ptr<PictureFolder> small, large;
    std::unique_ptr<PictureFolder>& slot = count <= 1000 ? small : large;
    if (!slot) slot = std::make_unique<PictureFolder>(count);
    return *slot;
}

void BM_SoundCompanions(benchmark::State& state) {
    const PictureFolder& folder = Folder(static_cast<int>(state.range(0)));
    std::unique_ptr<QzXDocumentFile> doc(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile());
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& picture : folder.pictures()) {
            QzXDiskFile file(picture.c_str());
            doc->AttachFile(&file);
            found += doc->HasSound();
        }
    }
    if (found != (state.range(0) + 9) / 10) state.SkipWithError("wrong number of sounds found");
    state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

// The same right after a change in the folder, as when the browser lists a
// folder that pictures were just copied into: the folder must be read afresh,
// and a listing read so close to the change is not kept until the change has
// grown old (a few milliseconds), so the first lookups read it again each.
void BM_SoundCompanionsAfterAChange(benchmark::State& state) {
    const PictureFolder& folder = Folder(static_cast<int>(state.range(0)));
    std::unique_ptr<QzXDocumentFile> doc(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile());
    const std::string marker = folder.path() + "/changed.tmp";
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (std::FILE* f = std::fopen(marker.c_str(), "wb")) std::fclose(f);
        std::remove(marker.c_str());
        state.ResumeTiming();
        found = 0;
        for (const std::string& picture : folder.pictures()) {
            QzXDiskFile file(picture.c_str());
            doc->AttachFile(&file);
            found += doc->HasSound();
        }
    }
    if (found != (state.range(0) + 9) / 10) state.SkipWithError("wrong number of sounds found");
    state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void BM_ListingAndStatPeer(benchmark::State& state) {
    const PictureFolder& folder = Folder(static_cast<int>(state.range(0)));
    int found = 0;
    for (auto _ : state) {
        found = 0;
        std::unordered_set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.insert(Lower(entry.path().filename().string()));
        for (const std::string& picture : folder.pictures()) {
            struct stat st;
            std::string exact = picture.substr(0, picture.size() - 4) + ".wav";
            if (::stat(exact.c_str(), &st) == 0) {
                ++found;
                continue;
            }
            found += names.count(Lower(exact.substr(folder.path().size() + 1))) != 0;
        }
    }
    if (found != (state.range(0) + 9) / 10) state.SkipWithError("wrong number of sounds found");
    state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

// Pictures in the folder; every picture looked up once per run.
BENCHMARK(BM_SoundCompanions)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundCompanionsAfterAChange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingAndStatPeer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
