// Writes the TIFF-structured Exif block this program's pictures carry, always
// little-endian ("II"), in one of two forms:
// - the APP1 payload of a JPEG (after "Exif" NUL NUL): IFD0, the Exif IFD,
//   the maker note, the interoperability IFD and IFD1 with a JPEG thumbnail
//   that starts at an even file position at or after 2024;
// - the header block of an Exif TIFF: IFD0 with the strip tables, the Exif
//   IFD and the maker note carrying the thumbnail, laid out at the fixed
//   positions the cameras' readers expect, ending where the pixel data start.
//
// Every value comes from the document's property set (a copy is prepared;
// the caller's set is not changed). The block is built in memory, so nothing
// reaches the file unless the whole block could be made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imagefiles/docfiles/QzXImageFilePropertySet.h"

class QzExifWriter
{
public:
    // Codes the thumbnail as a JPEG stream at the given quality; 0 or a
    // detail code.
    using ThumbnailEncoder = std::function<int(int quality, std::vector<uint8_t>* jpeg)>;

    struct Input {
        const QzXImageFilePropertySet* properties = nullptr;  // the document's; may be null
        int width = 0;
        int height = 0;
        int pixelMode = 0;            // 2 grey or 4 RGB
        uint64_t headerPosition = 0;  // where the block starts in its file
        std::string dateTime;         // "YYYY:MM:DD HH:MM:SS", the time of writing
        std::string software;         // written as Software in an Exif TIFF
        ThumbnailEncoder thumbnail;   // empty: no thumbnail
    };

    // Geometry of the pixel data behind an Exif TIFF's header block.
    struct StripLayout {
        uint32_t rowBytes = 0;
        uint32_t rowsPerStrip = 0;
        uint32_t stripCount = 0;
        uint32_t stripBytes = 0;  // of a full strip
        uint64_t pixelStart = 0;  // file position of the first strip
    };

    // 0 or a detail code (4 a pixel mode other than grey or RGB, 2 no memory,
    // or the thumbnail encoder's code).
    int BuildJpegBlock(const Input& in, std::vector<uint8_t>* block);
    int BuildTiffHeader(const Input& in, std::vector<uint8_t>* block, StripLayout* strips);

    // The local time now as Exif writes dates: "YYYY:MM:DD HH:MM:SS".
    static std::string LocalDateNow();

    // The IFD1 tags of the last JPEG block (null when it had no thumbnail).
    QzXImageFilePropertySet* TakeThumbnailSet() { return m_thumbnailSet.release(); }
    // Offset of the thumbnail from the header; its length; 0 when none.
    uint32_t GetThumbnailOffset() const { return m_thumbnailOffset; }
    uint32_t GetThumbnailLength() const { return m_thumbnailLength; }
    // Quality the thumbnail was last coded at.
    int GetThumbnailQuality() const { return m_thumbnailQuality; }
    // Where the comment field lies in the block (offset from the header, 125
    // bytes), so it can be rewritten in place.
    uint32_t GetUserCommentOffset() const { return m_userCommentOffset; }

private:
    int Build(const Input& in, bool tiff, std::vector<uint8_t>* block, StripLayout* strips);

    std::unique_ptr<QzXImageFilePropertySet> m_thumbnailSet;
    uint32_t m_thumbnailOffset = 0;
    uint32_t m_thumbnailLength = 0;
    int m_thumbnailQuality = 0;
    uint32_t m_userCommentOffset = 0;
};
