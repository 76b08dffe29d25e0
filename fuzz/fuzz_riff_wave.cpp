// Our RIFF WAVE reader takes whatever file carries a picture's sound name.
// What each answer must be: the reader stays inside the bytes it was given,
// keeps nothing allocated, and when it finds a layout, the format and data
// chunks it names lie inside the file, carry their ids, and the data follows
// the format.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "platform/movies/QzRiffWave.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long long before = fuzzsupport::HeldBytes();
    QzMovieMemorySource source(data, size);
    QzWaveLayout layout;
    const int result = ReadQzWaveLayout(source, &layout);
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    if (result != kQzWaveOk) {
        FUZZ_CHECK(result > kQzWaveOk && result <= kQzWaveEmptyData);
        return 0;
    }
    FUZZ_CHECK(size >= 12 && std::memcmp(data, "RIFF", 4) == 0 &&
               std::memcmp(data + 8, "WAVE", 4) == 0);
    FUZZ_CHECK(layout.formatOffset >= 20 && layout.formatOffset + layout.formatSize <= size);
    FUZZ_CHECK(std::memcmp(data + layout.formatOffset - 8, "fmt ", 4) == 0);
    FUZZ_CHECK(layout.dataSize > 0 && layout.dataOffset + layout.dataSize <= size);
    FUZZ_CHECK(std::memcmp(data + layout.dataOffset - 8, "data", 4) == 0);
    FUZZ_CHECK(layout.dataOffset >= layout.formatOffset + layout.formatSize + 8);
    return 0;
}
