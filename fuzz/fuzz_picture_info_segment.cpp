// Feeds arbitrary bytes to the picture-information segment reader as an APP12
// payload, and writes back whatever it kept.
//
// What each answer must be: either nothing is kept, or both sets are; the
// comment's recorded place lies inside the payload; a segment built from what
// was read fits a JPEG segment and reads again; nothing allocated for an input
// outlives it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/jpeg/QzPictureInfoSegment.h"

namespace {

constexpr int64_t kPayloadAt = 4052;  // where the segment's payload starts behind a JFXX thumbnail
constexpr size_t kMaxPayload = 65533;

void ReadAndWriteBack(const uint8_t* data, size_t size) {
    QzPictureInfo::ReadResult read;
    if (!QzPictureInfo::ReadSegment(data, size, kPayloadAt, &read)) {
        FUZZ_CHECK(!read.info && !read.document);
        return;
    }
    FUZZ_CHECK(read.info && read.document);
    FUZZ_CHECK(read.info->GetFirst() != nullptr);
    if (const QzXImageFileProperty* c = read.document->Find(QzProp::kUserComment)) {
        uint64_t at = 0;
        uint32_t length = 0;
        c->GetFileLocation(&at, &length);
        FUZZ_CHECK(length == QzPictureInfo::kCommentFieldBytes);
        FUZZ_CHECK(at >= uint64_t(kPayloadAt) && at - uint64_t(kPayloadAt) + length <= size);
    }
    QzPictureInfo::WriteInput in;
    in.document = read.document.get();
    in.info = read.info.get();
    in.width = 640;
    in.height = 480;
    in.isTemplate = read.isTemplate;
    std::vector<uint8_t> payload;
    size_t picLenAt = 0;
    FUZZ_CHECK(QzPictureInfo::BuildSegment(in, &payload, &picLenAt));
    FUZZ_CHECK(payload.size() <= kMaxPayload);
    FUZZ_CHECK(picLenAt + 6 <= payload.size());
    QzPictureInfo::ReadResult again;
    FUZZ_CHECK(QzPictureInfo::ReadSegment(payload.data(), payload.size(), 0, &again));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long long before = fuzzsupport::HeldBytes();
    ReadAndWriteBack(data, size);
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    return 0;
}
