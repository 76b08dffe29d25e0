// Helpers the PICT tests share: a big-endian byte builder for pictures made
// by hand, document files over disk or memory, and writes that drive the
// format's hooks directly for the colour classes the program's pictures
// never have (16-bit RGB, 4-bit grey).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/pict/QzXPictImageDocFile.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/imagefiles/tiff/TiffTestSupport.h"

namespace PictTest {

struct Bytes {
    std::string out;
    Bytes& U8(int v) {
        out.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& U16(int v) { return U8(v >> 8).U8(v); }
    Bytes& U32(uint32_t v) { return U16(int(v >> 16)).U16(int(v & 0xFFFF)); }
    Bytes& Rect(int top, int left, int bottom, int right) {
        return U16(top).U16(left).U16(bottom).U16(right);
    }
    Bytes& Raw(const std::string& s) {
        out += s;
        return *this;
    }
    Bytes& Zeros(size_t n) {
        out.append(n, '\0');
        return *this;
    }
};

inline std::unique_ptr<QzXPictImageDocFile> NewPictDoc() {
    return std::unique_ptr<QzXPictImageDocFile>(
        static_cast<QzXPictImageDocFile*>(QzXPictImageDocFile::CreateQzXPictImageDocFile()));
}

inline std::unique_ptr<QzXPictImageDocFile> PictDocAt(const std::string& path) {
    auto doc = NewPictDoc();
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

inline std::unique_ptr<QzXPictImageDocFile> PictDocOnMemory(const std::string& bytes) {
    auto doc = NewPictDoc();
    auto file = TiffTest::MemoryFileWith(bytes);
    doc->AttachFile(file.get());
    return doc;
}

// Writes rows (in the source layout of the class: RGB triples for classes 3
// and 9, one byte a pixel for 1, 2 and 8, bits for 0) through the hooks into
// path; the hooks' last answer.
inline int WriteThroughHooks(const std::string& path, int colourClass, int width, int height,
                             const std::vector<uint8_t>& rows, int dpi = 72) {
    auto doc = NewPictDoc();
    QzXDiskFile file(path.c_str());
    if (!file.Open(QzFile::kModeStripWrite)) return -100;
    auto d = std::make_unique<QzXOldImageDescriptor>();
    d->file = &file;
    d->colourClass = static_cast<int16_t>(colourClass);
    d->width = static_cast<int16_t>(width);
    d->height = static_cast<int16_t>(height);
    d->xDpi = d->yDpi = static_cast<int16_t>(dpi);
    int r = doc->BeginWrite(d.get());
    if (r >= 0) r = doc->BeginWritePlane(d.get());
    if (r >= 0) {
        d->pixels = const_cast<uint8_t*>(rows.data());
        d->firstRow = 0;
        d->rows = static_cast<int16_t>(height);
        r = doc->WriteRows(d.get());
    }
    if (r >= 0) r = doc->EndWritePlane(d.get());
    doc->EndWrite(d.get());
    file.Close(r < 0 ? 1 : 0);
    return r;
}

}  // namespace PictTest
