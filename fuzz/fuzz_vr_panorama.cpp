// The VR viewer reads whatever movie file the user opens. What each answer
// must be: a status the viewer knows; a panorama only with the sizes its
// 'pdat' gives, within our pixel cap, and limits that describe views;
// nothing kept allocated after the object is gone; and any view of what
// was read can be clamped and rendered without reading outside the
// picture.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "media/vr/QzVRPanorama.h"
#include "platform/movies/QzMovieHeader.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long long before = fuzzsupport::HeldBytes();
    {
        QzMovieMemorySource source(data, size);
        QzVRPanorama panorama;
        const int status = panorama.Load(source);
        FUZZ_CHECK(status >= QzVRPanorama::kOk && status <= QzVRPanorama::kTooLarge);
        FUZZ_CHECK((status == QzVRPanorama::kOk) == panorama.IsLoaded());
        if (status == QzVRPanorama::kOk) {
            FUZZ_CHECK(uint64_t(panorama.Width()) * uint64_t(panorama.Height()) <=
                       QzVRPanorama::kMostPixels);
            FUZZ_CHECK(panorama.Pixels().size() ==
                       size_t(panorama.Width()) * size_t(panorama.Height()));
            // Views the size of a small window, from the default and from
            // the far corners of what a user can ask for.
            std::vector<uint32_t> out(size_t(40) * 30);
            const QzVRView asks[] = {
                panorama.DefaultView(), {-1e9f, 1e9f, 1e-9f}, {1e9f, -1e9f, 1e9f}, {NAN, NAN, NAN}};
            for (const QzVRView& ask : asks) {
                const QzVRView v = panorama.Clamp(ask, 30);
                FUZZ_CHECK(std::isfinite(v.pan) && std::isfinite(v.tilt) &&
                           std::isfinite(v.fieldOfView));
                panorama.Render(v, out.data(), 40, 30, 40 * 4, true);
                panorama.Render(v, out.data(), 40, 30, 40 * 4, false);
            }
        }
    }
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    return 0;
}
