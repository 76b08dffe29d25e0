// AttachDib takes packed bitmaps from outside (the clipboard, drops): any
// bytes must either be refused or give a picture whose every row reads back.
#include "core/base/QzMemory.h"
#include "core/image/QzXBitmapImage.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QzMemHandle block = GlobalMemAlloc(size);
    if (block == nullptr) return 0;
    if (size != 0) std::memcpy(GlobalMemLock(block), data, size);
    GlobalMemUnlock(block);

    QzXBitmapImage picture;
    if (picture.AttachDib(block) != kQzOk) {
        GlobalMemFree(block);  // a refused block stays the caller's
        return 0;
    }
    const int width = picture.GetWidth();
    const size_t rowBytes = picture.RowLength(width, 0);
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < picture.GetHeight(); ++y) {
        const QzRect r(0, int16_t(y), int16_t(width), int16_t(y + 1));
        picture.GetPixels(row.data(), rowBytes, r, 0, 1);
        picture.PutPixels(row.data(), rowBytes, r, 0, 1, 0);
    }
    return 0;
}
