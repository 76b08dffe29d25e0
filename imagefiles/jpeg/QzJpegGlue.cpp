#include "imagefiles/jpeg/QzJpegGlue.h"

#include <algorithm>
#include <cstring>

#include <jerror.h>

#include "core/base/QzAllocator.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXFile.h"

namespace QzJpeg {
namespace {

ErrorManager* ErrorOf(j_common_ptr cinfo) { return reinterpret_cast<ErrorManager*>(cinfo->err); }

// The library's texts matter only when someone debugs a file; they are kept
// with the operation rather than printed.
void OutputMessage(j_common_ptr cinfo) {
    ErrorManager* err = ErrorOf(cinfo);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::snprintf(err->message, sizeof err->message, "%s", text);
}

// The library's codes that mean memory (or the backing store standing in for
// it) ran out. Everything else it reports is a stream it cannot decode: a user
// opening a damaged file must hear that, not be told to free memory.
bool IsMemoryFailure(int code) {
    switch (code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_BAD_ALLOC_CHUNK:
    case JERR_NO_BACKING_STORE:
    case JERR_TFILE_CREATE:
    case JERR_TFILE_READ:
    case JERR_TFILE_SEEK:
    case JERR_TFILE_WRITE:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    ErrorManager* err = ErrorOf(cinfo);
    OutputMessage(cinfo);
    // A code our own managers raised first wins.
    if (err->detail == 0)
        err->detail = IsMemoryFailure(cinfo->err->msg_code) ? QzDoc::kNoMemory : QzDoc::kBadData;
    std::longjmp(err->jump, 1);
}

// --- source manager ---

SourceManager* SourceOf(j_decompress_ptr cinfo) {
    return reinterpret_cast<SourceManager*>(cinfo->src);
}

void InitSourceCallback(j_decompress_ptr cinfo) {
    SourceManager* src = SourceOf(cinfo);
    src->startOfFile = true;
    src->atEnd = false;
    src->delivered = 0;
    src->nextRead = kFirstReadSize;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    SourceManager* src = SourceOf(cinfo);
    int64_t n = src->file->Read(src->buffer, src->nextRead);
    src->nextRead = std::min(kBufferSize, src->nextRead * 2);
    if (n <= 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A stream cut short still gives what it has: end it with an EOI marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
        src->atEnd = true;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<size_t>(n);
    src->delivered += static_cast<uint64_t>(n);
    src->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    SourceManager* src = SourceOf(cinfo);
    size_t left = static_cast<size_t>(count);
    while (left > src->pub.bytes_in_buffer) {
        left -= src->pub.bytes_in_buffer;
        src->pub.bytes_in_buffer = 0;
        FillInputBuffer(cinfo);
        // A length that runs past the end of the file skips no further: the
        // EOI put there ends the stream, rather than being skipped two bytes
        // at a time, one read of the file each, for the whole length.
        if (src->atEnd) return;
    }
    src->pub.next_input_byte += left;
    src->pub.bytes_in_buffer -= left;
}

void TermSource(j_decompress_ptr) {}

// --- destination manager ---

DestinationManager* DestOf(j_compress_ptr cinfo) {
    return reinterpret_cast<DestinationManager*>(cinfo->dest);
}

void WriteOrRaise(j_compress_ptr cinfo, size_t count) {
    DestinationManager* dest = DestOf(cinfo);
    if (count == 0) return;
    if (dest->file->Write(dest->buffer, count) != static_cast<int64_t>(count))
        Raise(reinterpret_cast<j_common_ptr>(cinfo), QzDoc::kWriteFailed);
}

void InitDestinationCallback(j_compress_ptr cinfo) {
    DestinationManager* dest = DestOf(cinfo);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    DestinationManager* dest = DestOf(cinfo);
    WriteOrRaise(cinfo, kBufferSize);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) { FlushDestination(cinfo); }

}  // namespace

jpeg_error_mgr* InitErrorManager(ErrorManager* err) {
    jpeg_std_error(&err->pub);
    err->pub.error_exit = ErrorExit;
    err->pub.output_message = OutputMessage;
    err->detail = 0;
    err->message[0] = 0;
    return &err->pub;
}

bool InitSource(SourceManager* src, j_decompress_ptr cinfo, QzXFile* file) {
    src->buffer = static_cast<JOCTET*>(QzAllocate(kBufferSize));
    if (!src->buffer) return false;
    src->file = file;
    int64_t at = file->Seek(1, 0);
    src->streamStart = at < 0 ? 0 : at;
    src->pub.init_source = InitSourceCallback;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    cinfo->src = &src->pub;
    return true;
}

bool InitDestination(DestinationManager* dest, j_compress_ptr cinfo, QzXFile* file) {
    dest->buffer = static_cast<JOCTET*>(QzAllocate(kBufferSize));
    if (!dest->buffer) return false;
    dest->file = file;
    dest->pub.init_destination = InitDestinationCallback;
    dest->pub.empty_output_buffer = EmptyOutputBuffer;
    dest->pub.term_destination = TermDestination;
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kBufferSize;
    cinfo->dest = &dest->pub;
    return true;
}

void ReleaseBuffer(SourceManager* src) {
    QzRelease(src->buffer);
    src->buffer = nullptr;
}

void ReleaseBuffer(DestinationManager* dest) {
    QzRelease(dest->buffer);
    dest->buffer = nullptr;
}

void FlushDestination(j_compress_ptr cinfo) {
    DestinationManager* dest = DestOf(cinfo);
    WriteOrRaise(cinfo, kBufferSize - dest->pub.free_in_buffer);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kBufferSize;
}

void Raise(j_common_ptr cinfo, int detail) {
    ErrorManager* err = ErrorOf(cinfo);
    err->detail = detail;
    std::longjmp(err->jump, 1);
}

size_t ReadBytes(j_decompress_ptr cinfo, uint8_t* out, size_t count) {
    SourceManager* src = SourceOf(cinfo);
    size_t got = 0;
    while (got < count) {
        if (src->pub.bytes_in_buffer == 0) {
            (*src->pub.fill_input_buffer)(cinfo);
            if (src->atEnd) break;  // the EOI stays for the decoder
        }
        const size_t n = std::min(count - got, src->pub.bytes_in_buffer);
        std::memcpy(out + got, src->pub.next_input_byte, n);
        src->pub.next_input_byte += n;
        src->pub.bytes_in_buffer -= n;
        got += n;
    }
    return got;
}

int NextByte(j_decompress_ptr cinfo) {
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

}  // namespace QzJpeg
