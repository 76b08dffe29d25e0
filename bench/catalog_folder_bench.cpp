// Times the folder catalog server, loaded through the broker as the program
// loads it, so bench/catalog_folder.sh can set it beside vipsthumbnail and
// exiv2 on the same folder:
//   catalog_folder_bench FOLDER
// prints "count seconds" (until the catalog's number of pictures is known),
// "thumbnails seconds" (until every picture has its thumbnail, made on the
// catalog's idle-priority thread, so on a busy machine this waits for it to
// get the processor) and "at-once seconds" (the same work on a new catalog
// in the caller's thread at normal priority: what the making itself costs).
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QzXCatalogServer broker({"VelmoraDiskServer.so"});
    if (broker.ServerCount() != 1) {
        std::fprintf(stderr, "the folder server does not load\n");
        return 1;
    }
    QzString type = broker.ServerType(0), location(argv[1]);
    const auto start = Clock::now();
    const int catalog = broker.CreateSpecificCatalogOnLocation(&location, &type, 0);
    const int count = broker.NumberOfImages(catalog);
    std::printf("count %.3f (%d pictures)\n", Since(start), count);
    if (catalog < 0 || count == 0) return 1;
    const auto thumbs = Clock::now();
    broker.GenerateThumbnails(catalog, 1);
    const int32_t* keys = broker.ImageKeys(catalog);
    // The thread makes them in key order: wait for each in turn.
    for (int i = 0; i < count; ++i)
        while (!broker.ThumbnailImage(keys[i], 0))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::printf("thumbnails %.3f\n", Since(thumbs));
    const int again = broker.CreateSpecificCatalogOnLocation(&location, &type, 0);
    const auto now = Clock::now();
    broker.GenerateThumbnails(again, 0);
    std::printf("at-once %.3f\n", Since(now));
    return 0;
}
