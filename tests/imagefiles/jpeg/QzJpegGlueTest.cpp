#include "imagefiles/jpeg/QzJpegGlue.h"

#include <gtest/gtest.h>

#include <csetjmp>

#include <jerror.h>

#include "imagefiles/docfiles/QzImageFileConstants.h"

namespace {

// The detail an operation sees when the library raises code (our own detail
// preset first when preset is nonzero).
int GlueDetailFor(int code, int preset) {
    jpeg_decompress_struct cinfo;
    QzJpeg::ErrorManager err;
    cinfo.err = QzJpeg::InitErrorManager(&err);
    jpeg_create_decompress(&cinfo);
    volatile int detail = -1;
    if (setjmp(err.jump) == 0) {
        err.detail = preset;
        ERREXIT(&cinfo, code);
    } else {
        detail = err.detail;
    }
    jpeg_destroy_decompress(&cinfo);
    return detail;
}

}  // namespace

// Only the library's real memory failures may tell the user to free memory;
// anything it cannot decode is bad data.
TEST(JpegGlue, LibraryErrorsAreFoldedByWhatWentWrong) {
    struct Case {
        const char* name;
        int code;
        int preset;
        int detail;
    } cases[] = {
        {"out of memory", JERR_OUT_OF_MEMORY, 0, QzDoc::kNoMemory},
        {"backing store write", JERR_TFILE_WRITE, 0, QzDoc::kNoMemory},
        {"no start marker", JERR_NO_SOI, 0, QzDoc::kBadData},
        {"bad Huffman table", JERR_BAD_HUFF_TABLE, 0, QzDoc::kBadData},
        {"empty input", JERR_INPUT_EMPTY, 0, QzDoc::kBadData},
        {"our write failure wins", JERR_OUT_OF_MEMORY, QzDoc::kWriteFailed, QzDoc::kWriteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GlueDetailFor(c.code, c.preset), c.detail);
    }
}
