// Times the folder index as the program shows it, beside libvips's
// vips_thumbnail in the same process on the same files:
//   index_first_screen FOLDER LIST
// prints "peer-first-screen": ours (opening the folder until its first
// screen is drawn, a new index each run) and vips_thumbnail of exactly the
// pictures of that screen into memory images at the same size (160 x 160
// box), run alternately, medians, ours/peer and both sides' threads, at one
// thread and at the machine's count: the headline ratios. Then "listing"
// (opening the folder until its catalog lists every file, before any
// thumbnail), "first-screen seconds" (from opening the folder until every
// picture on the first screen of a 1000 x 700 sheet of small thumbnails is
// drawn, the idle passes run as the program runs them), writes the paths of
// those pictures to LIST, then "repaint ms" (the whole sheet drawn again
// from the cached thumbnails, median of 20) and per sort mode "sort-N ms"
// (the index's sort once the mode's values are read, with the first sort
// that reads them in brackets) beside "insertion-N ms" (one by one insertion
// over the same values, its order checked against the index's).
#include <vips/vips.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchPeers.h"
#include "browser/index/QzXContactSheet.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "browser/index/QzXContactSheetSorter.h"
#include "core/image/QzImageTypes.h"
#include "core/threads/QzThreadPool.h"
#include "core/tiled/QzTmm.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class BenchIndex : public QzXContactSheetDocument
{
public:
    BenchIndex() {
        QzString type;
        type.LoadResourceString(kIdsFolderServerType);
        SetServerType(type);
        SetViews(&sheet, nullptr);
        sheet.AttachDocument(this);
    }
    VelmoraContactSheet sheet;
};

std::vector<int> ShownPositions(const QzXContactSheet& sheet) {
    const QzXContactSheetGrid& grid = sheet.GetGrid();
    std::vector<int> positions;
    const int end = std::min(grid.Count(), grid.Bottom() * grid.Columns());
    for (int p = grid.Top() * grid.Columns(); p < end; ++p) positions.push_back(p);
    return positions;
}

// The order of inserting the pictures one by one, each in front of the
// first placed one it compares true against.
std::vector<int> InsertionOrder(const QzXContactSheetSorter& sorter, int count) {
    std::vector<int> order;
    order.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto at = order.begin();
        while (at != order.end() && !sorter.Compare(i, *at)) ++at;
        order.insert(at, i);
    }
    return order;
}

// Opens folder in a new index and waits, as the program's loop runs, until
// every picture on its first screen is drawn; the seconds that took, and
// the paths of those pictures into shown when not null.
double FirstScreen(const char* folder, std::vector<std::string>* shown) {
    BenchIndex index;
    index.sheet.resize(1000, 700);
    index.sheet.show();
    QCoreApplication::processEvents();
    QzString location(folder);
    const auto start = Clock::now();
    if (!index.OpenLocation(&location, 0)) return -1;
    index.sheet.SetDisplayOption(QzXContactSheetDocument::kViewSmall);
    const auto drawn = [&] {
        if (!index.sheet.GetPendingKeys().empty() || index.sheet.IsRepaintPending()) return false;
        for (int p : ShownPositions(index.sheet))
            if (!QzCS_ThumbnailImage(index.GetKeyAt(p), 0)) return false;
        return true;
    };
    while (!drawn() || index.sheet.HasIdleWork()) {
        QCoreApplication::processEvents();
        if (index.sheet.HasIdleWork()) index.sheet.OnIdleEvent();
        if (!index.sheet.WantsIdlePasses())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QCoreApplication::processEvents();
    const double seconds = Since(start);
    if (shown)
        for (int p : ShownPositions(index.sheet)) {
            QzString path;
            if (QzXDocumentFile* file = QzCS_ImageDocFile(index.GetKeyAt(p)))
                file->GetFileName(&path);
            shown->push_back(path.GetText());
        }
    return seconds;
}

// vips_thumbnail of one picture into a memory image, 160 x 160 box.
bool PeerThumbnail(const std::string& path) {
    VipsImage* thumb = nullptr;
    if (vips_thumbnail(path.c_str(), &thumb, 160, "height", 160, nullptr)) return false;
    VipsImage* memory = vips_image_new_memory();
    const bool ok = vips_image_write(thumb, memory) == 0;
    g_object_unref(memory);
    g_object_unref(thumb);
    return ok;
}

// The peer: the pictures one after another, libvips at its own threads.
bool PeerScreen(const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (!PeerThumbnail(path)) return false;
    return true;
}

// The peer as a program would spread it: the pictures over threads
// callers, each taking the next in turn.
bool PeerScreenSpread(const std::vector<std::string>& paths, int threads) {
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t)
        callers.emplace_back([&] {
            for (size_t i = next++; i < paths.size(); i = next++)
                if (!PeerThumbnail(paths[i])) ok = false;
        });
    for (std::thread& caller : callers) caller.join();
    return ok;
}

// Opens folder in a new index and answers the seconds until its catalog
// lists every file: the listing alone, before any thumbnail.
double Listing(const char* folder, int* count) {
    BenchIndex index;
    QzString location(folder);
    const auto start = Clock::now();
    if (!index.OpenLocation(&location, 0)) return -1;
    const double seconds = Since(start);
    *count = index.GetCount();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER LIST\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (TmmInitialize(0, 4096 * kTmmTileBytes, 0, nullptr, nullptr) != kQzOk) return 1;
    if (VIPS_INIT(argv[0])) return 1;
    vips_cache_set_max(0);
    {
        // Alternated runs, each of ours in a new index; the peer on the
        // pictures our first run showed. Our catalog makes the thumbnails of
        // the first screen on the core's pool; each row sets the pool and
        // libvips to the same count. libvips's own threads hardly help one
        // small thumbnail, so at more than one thread the peer also runs
        // spread over that many callers, one libvips thread each.
        const char* env = std::getenv("VP_BENCH_RUNS");
        const int runs = env && std::atoi(env) > 0 ? std::atoi(env) : 5;
        std::vector<std::string> shown;
        if (FirstScreen(argv[1], &shown) < 0) return 1;
        char name[64];
        std::snprintf(name, sizeof name, "peer-first-screen %zu pictures", shown.size());
        const auto ours = [&] { return FirstScreen(argv[1], nullptr) >= 0; };
        for (const int threads : {1, 0}) {
            QzThreadPool::Shared().SetThreadCount(threads);
            const int used = QzThreadPool::Shared().GetThreadCount();
            vips_concurrency_set(used);
            PeerTiming t = TimeAlternated(
                ours, [&] { return PeerScreen(shown); }, runs);
            PrintTiming(name, "in-proc", t, {used, vips_concurrency_get()});
            std::vector<double> listings;
            int listed = 0;
            for (int i = 0; i < runs; ++i) listings.push_back(Listing(argv[1], &listed));
            std::printf("listing %.3f s (%d pictures, median of %d, threads %d)\n",
                        Median(listings), listed, runs, used);
            if (used == 1) continue;
            vips_concurrency_set(1);
            t = TimeAlternated(
                ours, [&] { return PeerScreenSpread(shown, used); }, runs);
            PrintTiming(name, "spread", t, {used, used});
        }
    }
    {
        BenchIndex index;
        index.sheet.resize(1000, 700);
        index.sheet.show();
        QCoreApplication::processEvents();
        QzString location(argv[1]);
        const auto start = Clock::now();
        if (!index.OpenLocation(&location, 0)) return 1;
        index.sheet.SetDisplayOption(QzXContactSheetDocument::kViewSmall);
        const auto drawn = [&] {
            if (!index.sheet.GetPendingKeys().empty() || index.sheet.IsRepaintPending())
                return false;
            for (int p : ShownPositions(index.sheet))
                if (!QzCS_ThumbnailImage(index.GetKeyAt(p), 0)) return false;
            return true;
        };
        // The program's loop: events, then an idle pass while one is wanted.
        while (!drawn() || index.sheet.HasIdleWork()) {
            QCoreApplication::processEvents();
            if (index.sheet.HasIdleWork()) index.sheet.OnIdleEvent();
            if (!index.sheet.WantsIdlePasses())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        QCoreApplication::processEvents();
        std::printf("first-screen %.3f (%d pictures, %zu shown)\n", Since(start), index.GetCount(),
                    ShownPositions(index.sheet).size());
        std::ofstream list(argv[2]);
        for (int p : ShownPositions(index.sheet)) {
            QzString path;
            if (QzXDocumentFile* file = QzCS_ImageDocFile(index.GetKeyAt(p)))
                file->GetFileName(&path);
            list << path.GetText() << '\n';
        }

        std::vector<double> repaints;
        for (int i = 0; i < 20; ++i) {
            const auto at = Clock::now();
            index.sheet.InvalidateAll();
            index.sheet.repaint();
            repaints.push_back(Since(at));
        }
        std::printf("repaint %.2f\n", Median(repaints) * 1e3);

        // The document reads a mode's values once per catalog: the first sort
        // in a mode pays for reading them, every later one only sorts.
        const int32_t* keys = QzCS_ImageKeys(index.GetCatalog());
        for (int mode = 1; mode <= 4; ++mode) {
            auto at = Clock::now();
            index.SetSortMode(mode);
            const double first = Since(at);
            index.SetSortMode(QzXContactSheetDocument::kSortCatalog);
            at = Clock::now();
            index.SetSortMode(mode);
            std::printf("sort-%d %.2f (the first, values read, %.2f)\n", mode, Since(at) * 1e3,
                        first * 1e3);
            auto sorter = QzXContactSheetSorter::Create(mode, index.GetCatalog());
            if (!sorter || !sorter->Prepare(keys)) return 1;
            at = Clock::now();
            const std::vector<int> inserted = InsertionOrder(*sorter, index.GetCount());
            const double insertion = Since(at);
            bool same = true;
            for (size_t k = 0; k < inserted.size(); ++k)
                same = same && index.GetKeyAt(static_cast<int>(k)) ==
                                   keys[static_cast<size_t>(inserted[k])];
            std::printf("insertion-%d %.2f%s\n", mode, insertion * 1e3,
                        same ? "" : " (orders differ)");
        }
    }
    TmmTerminate();
    return 0;
}
