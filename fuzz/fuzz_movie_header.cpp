// Our reader of a QuickTime movie's header atom takes whatever file carries a
// ".mov" name. What each answer must be: the reader stays inside the bytes
// it was given (the address sanitizer sees every read), keeps nothing
// allocated, and when it finds a header, that header is an 'mvhd' atom that
// lies inside a 'moov' atom of the top level, and the values it reports are
// the ones written at the header's fixed places.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/movies/QzMovieHeader.h"

namespace {

uint32_t Be32At(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint64_t Be64At(const uint8_t* p) { return uint64_t(Be32At(p)) << 32 | Be32At(p + 4); }

bool TypeIs(const uint8_t* p, const char* type) {
    return p[0] == uint8_t(type[0]) && p[1] == uint8_t(type[1]) && p[2] == uint8_t(type[2]) &&
           p[3] == uint8_t(type[3]);
}

// Where the top-level 'moov' atom that holds offset starts, walking the
// top level on our own; SIZE_MAX when none does.
size_t EnclosingMovieAtom(const uint8_t* data, size_t size, size_t offset) {
    size_t at = 0;
    while (size - at >= 8) {
        uint64_t length = Be32At(data + at);
        if (length == 1) {
            if (size - at < 16) return SIZE_MAX;
            length = Be64At(data + at + 8);
        } else if (length == 0) {
            length = size - at;
        }
        if (length < 8 || length > size - at) return SIZE_MAX;
        if (offset >= at && offset < at + length)
            return TypeIs(data + at + 4, "moov") ? at : SIZE_MAX;
        at += size_t(length);
    }
    return SIZE_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long long before = fuzzsupport::HeldBytes();
    QzMovieMemorySource source(data, size);
    QzMovieHeaderInfo info;
    const bool found = ReadQzMovieHeader(source, &info);
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    if (!found) return 0;

    FUZZ_CHECK(info.atomOffset + 8 <= size);
    const uint8_t* atom = data + info.atomOffset;
    FUZZ_CHECK(TypeIs(atom + 4, "mvhd"));
    FUZZ_CHECK(EnclosingMovieAtom(data, size, size_t(info.atomOffset)) != SIZE_MAX);
    // The body follows an 8-byte head, or a 16-byte one with a 64-bit size.
    const size_t head = Be32At(atom) == 1 ? 16 : 8;
    const uint8_t* body = atom + head;
    FUZZ_CHECK(info.version == body[0]);
    if (info.version == 0) {
        FUZZ_CHECK(info.atomOffset + head + 20 <= size);
        FUZZ_CHECK(info.creationTime == Be32At(body + 4));
        FUZZ_CHECK(info.modificationTime == Be32At(body + 8));
        FUZZ_CHECK(info.timeScale == Be32At(body + 12));
        FUZZ_CHECK(info.duration == Be32At(body + 16));
    } else {
        FUZZ_CHECK(info.version == 1);
        FUZZ_CHECK(info.atomOffset + head + 32 <= size);
        FUZZ_CHECK(info.creationTime == Be64At(body + 4));
        FUZZ_CHECK(info.modificationTime == Be64At(body + 12));
        FUZZ_CHECK(info.timeScale == Be32At(body + 20));
        FUZZ_CHECK(info.duration == Be64At(body + 24));
    }
    return 0;
}
