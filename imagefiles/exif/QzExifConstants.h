// Fixed numbers of the Exif structure as this program reads and writes it:
// the maker-note signatures, the directory kinds the reader tells apart and the
// bound of an Exif block inside a JPEG segment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QzExif {

// The maker's own maker note starts with these six bytes; the other maker's
// variant, which we only read, with the second.
inline constexpr uint8_t kMakerNoteSignature[6] = {'V', 'E', 'L', 'M', 'O', 0};
inline constexpr uint8_t kOtherMakerNoteSignature[6] = {'S', 'A', 'N', 'Y', 'O', 0};
inline constexpr size_t kMakerNoteSignatureBytes = sizeof kMakerNoteSignature;
// A maker note shorter than signature, version and entry count is not read.
inline constexpr uint32_t kMinMakerNoteBytes = 10;

// Which directory an entry comes from; decides its property group and the
// tags kept.
enum IfdKind : int {
    kIfdPrimary = 1,  // IFD0 and IFD1
    kIfdExif = 2,
    kIfdOtherMakerNote = 3,
    kIfdMakerNote = 4,
    kIfdInterop = 5,
};

// An APP1 segment holds at most 65535 bytes with its length field; the TIFF
// structure inside it is never longer.
inline constexpr uint64_t kMaxApp1Block = 65535;

// Tags the reader treats specially.
inline constexpr uint16_t kTagExifPointer = 0x8769;
inline constexpr uint16_t kTagMakerNote = 0x927C;
inline constexpr uint16_t kTagInteropPointer = 0xA005;
inline constexpr uint16_t kTagJpegInterchangeFormat = 0x0201;
inline constexpr uint16_t kTagMakerThumbnail = 0x0100;

// Directories one structure may hold before the reader calls it malformed:
// IFD0, IFD1, Exif, interoperability and a maker note, with room to spare.
inline constexpr int kMaxIfdsPerBlock = 16;

// Writing. An APP1 segment's length field counts itself and at most 65533
// further bytes: "Exif" NUL NUL and the block.
inline constexpr uint64_t kMaxApp1Payload = 65533;
inline constexpr uint64_t kExifIdentifierBytes = 6;

// The embedded thumbnail starts at this file position or later, at an even
// one; inside a JPEG it is coded at kJpegThumbnailQuality.
inline constexpr uint64_t kThumbnailPosition = 2024;
inline constexpr int kJpegThumbnailQuality = 67;

// The fixed places of an Exif TIFF's header block (file positions; a value
// already past one moves everything behind it): the strip offsets, DateTime,
// the user comment, the maker note and three of its values, the thumbnail,
// and the pixel data, which also start at a multiple of 8.
inline constexpr uint64_t kTiffStripOffsetsAt = 318;
inline constexpr uint64_t kTiffDateTimeAt = 846;
inline constexpr uint64_t kTiffUserCommentAt = 1156;
inline constexpr uint64_t kTiffMakerNoteAt = 1282;
inline constexpr uint64_t kTiffMakerValue0207At = 1480;
inline constexpr uint64_t kTiffMakerValue0208At = 1488;
inline constexpr uint64_t kTiffMakerValue0209At = 1548;
inline constexpr uint64_t kTiffPixelDataAt = 6072;
inline constexpr uint64_t kTiffPixelDataAlign = 8;
// The Exif TIFF's thumbnail is coded again at each lower quality while it
// takes kTiffThumbnailLimit bytes or more; the last try stands.
inline constexpr int kTiffThumbnailQualities[] = {75, 65, 55, 45, 35, 25, 15, 5, 1};
inline constexpr uint64_t kTiffThumbnailLimit = 4048;
// Rows per strip are chosen so a strip holds about this many bytes.
inline constexpr uint32_t kTiffExifStripBytes = 61440;

// The user comment field: an 8-byte character code and 117 bytes of text.
inline constexpr uint32_t kUserCommentFieldBytes = 125;
inline constexpr uint32_t kUserCommentCodeBytes = 8;
inline constexpr uint32_t kUserCommentTextBytes = 117;

}  // namespace QzExif
