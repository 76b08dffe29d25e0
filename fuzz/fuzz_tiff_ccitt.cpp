// Arbitrary bytes as strip data for the TIFF Modified Huffman decoder, without and with end-of-line
// codes; see TiffCodecFuzz.h.
#include "fuzz/TiffCodecFuzz.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long long before = fuzzsupport::HeldBytes();
    tiffcodecfuzz::Decode(tiffcodecfuzz::kCcitt, data, size);
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    return 0;
}
