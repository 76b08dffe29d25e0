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

}  // namespace QzExif
