// Our atom reader takes whatever file carries a movie's name, and the VR
// check reads the panorama's atom containers from it. What each answer must
// be: the reader stays inside the bytes it was given (compressed movie atoms
// inflated within their cap), keeps nothing allocated, and what it reports
// is backed by the file: every sample its tables name lies inside the input,
// and every QT atom container it reads from a sample holds atoms that fit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/movies/QzAtomReader.h"
#include "platform/movies/QzAtomWriter.h"

namespace {

void CheckContainer(const QzQTAtom& atom, int depth) {
    FUZZ_CHECK(depth <= 17);
    for (const auto& child : atom.children) {
        FUZZ_CHECK(child.data.empty() || child.children.empty());
        CheckContainer(child, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long long before = fuzzsupport::HeldBytes();
    {
        QzMovieMemorySource source(data, size);
        QzAtomMovie movie;
        const int result = ReadQzAtomMovie(source, &movie);
        if (result == kQzAtomOk) {
            for (const QzAtomTrack& track : movie.tracks) {
                FUZZ_CHECK(track.uniformSize || track.sampleSizes.size() * 4 <= size);
                std::vector<QzAtomSample> samples;
                // An inflated movie atom may name samples of a larger file.
                if (!QzAtomTrackSamples(track, size, &samples)) continue;
                for (const QzAtomSample& s : samples) {
                    FUZZ_CHECK(s.offset + s.size <= size);
                    std::string bytes(reinterpret_cast<const char*>(data + s.offset), s.size);
                    QzQTAtom root;
                    if (ReadQzQTAtomContainer(bytes, &root)) {
                        CheckContainer(root, 0);
                        if (const QzQTAtom* pdat = FindQzQTAtom(root, QzFourCc("pdat"))) {
                            QzPanoramaData pano;
                            FUZZ_CHECK(ReadQzPanoramaData(pdat->data, &pano) ==
                                       (pdat->data.size() >= kQzPdatSize));
                        }
                    }
                }
            }
        } else {
            FUZZ_CHECK(result >= kQzAtomReadError && result <= kQzAtomBadCompression);
        }
        // The whole input as a container, too.
        QzQTAtom root;
        if (ReadQzQTAtomContainer(std::string(reinterpret_cast<const char*>(data), size), &root))
            CheckContainer(root, 0);
    }
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    return 0;
}
