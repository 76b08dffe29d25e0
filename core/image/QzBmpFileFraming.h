// A BMP file is a packed device-independent bitmap behind a 14-byte file
// header. Pictures reach other programs through the clipboard and drops as
// such files (image/bmp), while the program keeps packed bitmaps; these two
// helpers put the file header on and take it off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/QzMemory.h"

// The packed bitmap of a BMP file's bytes, in a new block the caller owns;
// null when the file header is not a BMP file's, names no room for the
// information header, or its bits offset lies before the colour table's end
// or past the file. The rows are taken from the bits offset the file names,
// so a gap between the table and the rows is dropped. The bitmap itself is
// checked by whoever attaches it (QzXBitmapImage::AttachDib).
QzMemHandle QzPackedDibFromBmpFile(const uint8_t* data, size_t size);

// The BMP file of a packed bitmap: the file header, then the bitmap's bytes.
// Empty when the bitmap's header is too short to name where its rows start.
std::vector<uint8_t> QzBmpFileFromPackedDib(const uint8_t* dib, size_t size);
