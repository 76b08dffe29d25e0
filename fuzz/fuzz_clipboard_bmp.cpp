// A picture pasted from another program arrives as BMP file bytes: the file
// header comes off (QzPackedDibFromBmpFile), the packed bitmap is attached
// (QzXBitmapImage::AttachDib), and the pixels are read as the paste does.
//
// What each answer must be: a refused file or bitmap leaves nothing
// allocated; an accepted one reads whole; framing the bitmap as a file again
// and taking it apart gives the same bitmap bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/QzMemory.h"
#include "core/image/QzBmpFileFraming.h"
#include "core/image/QzXBitmapImage.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long long before = fuzzsupport::HeldBytes();
    {
        QzMemHandle block = QzPackedDibFromBmpFile(data, size);
        if (block == nullptr) {
            FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
            return 0;
        }
        const size_t dibSize = GlobalMemSize(block);
        std::vector<uint8_t> dib(dibSize);
        std::memcpy(dib.data(), GlobalMemLock(block), dibSize);
        GlobalMemUnlock(block);

        const std::vector<uint8_t> file = QzBmpFileFromPackedDib(dib.data(), dib.size());
        FUZZ_CHECK(!file.empty());
        QzMemHandle again = QzPackedDibFromBmpFile(file.data(), file.size());
        FUZZ_CHECK(again != nullptr);
        FUZZ_CHECK(GlobalMemSize(again) == dibSize);
        FUZZ_CHECK(std::memcmp(GlobalMemLock(again), dib.data(), dibSize) == 0);
        GlobalMemUnlock(again);
        GlobalMemFree(again);

        QzXBitmapImage bitmap;
        if (bitmap.AttachDib(block) != kQzOk) {
            GlobalMemFree(block);
        } else {
            const int channels = bitmap.GetChannelMask() & kQzChanColorBits;
            const size_t rowBytes = bitmap.RowLength(bitmap.GetWidth(), channels);
            std::vector<uint8_t> row(rowBytes);
            for (int y = 0; y < bitmap.GetHeight(); ++y)
                FUZZ_CHECK(bitmap.GetPixels(
                               row.data(), rowBytes,
                               QzRect(0, int16_t(y), int16_t(bitmap.GetWidth()), int16_t(y + 1)),
                               channels, 1) == kQzOk);
        }
    }
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    return 0;
}
