// Files that look like pictures but that no kind reads, as a user meets
// them in a camera folder: TIFFs in a compression or colours we do not read,
// a text file and an empty file named ".jpg", a CMYK JPEG. Each with the
// reason the program gives and words its reader adds.
#pragma once

#include <string>
#include <vector>

#include "imagefiles/docfiles/QzXUnreadableDocFile.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"
#include "tests/imagefiles/tiff/TiffTestSupport.h"

namespace UnreadableTest {

struct UnreadableFile {
    const char* name;
    std::string bytes;
    QzXUnreadableDocFile::Reason reason;
    const char* words;  // what the reader's own words hold; "" when it gives none
};

// An 8 x 8 TIFF of one strip whose tags say what the reader refuses.
inline std::string RefusedTiff(uint32_t bits, uint32_t samples, uint32_t photometric,
                               uint32_t compression) {
    TiffTest::Builder tiff;
    const uint32_t bytes = 8 * 8 * samples * bits / 8;
    const uint32_t at = tiff.AddData(std::string(bytes, '\x55'));
    tiff.AddIfd(TiffTest::SimpleImage(8, 8, bits, samples, photometric, compression, at, bytes));
    return tiff.Bytes();
}

inline std::vector<UnreadableFile> UnreadableFiles() {
    using Reason = QzXUnreadableDocFile::Reason;
    ImageFileTest::JpegSpec cmyk;
    cmyk.components = 4;
    cmyk.jfif = false;
    return {
        {"lzw.tif", RefusedTiff(8, 1, 1, 5), Reason::kRefused, "LZW"},
        {"cmyk.tif", RefusedTiff(8, 4, 5, 1), Reason::kRefused, "CMYK"},
        {"ccitt.tif", RefusedTiff(1, 1, 0, 3), Reason::kRefused, "CCITT"},
        {"notes.jpg", "Shopping: rice, tea, film for the camera.\n", Reason::kNotAPicture, ""},
        {"empty.jpg", "", Reason::kEmpty, ""},
        {"cmyk.jpg", ImageFileTest::EncodeJpeg(cmyk), Reason::kColours, ""},
        {"cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), Reason::kRefused, ""},
    };
}

}  // namespace UnreadableTest
