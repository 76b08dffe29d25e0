// The picture-information segment (APP12) the maker's cameras write into their
// JPEG pictures: an identifier, text lines in sections ("[picture info]",
// "[camera info]", "[diag info]"), a 256-byte user area holding the comment
// and the panorama bytes, and a fixed tail. Reading gives two property sets:
// the segment's raw keys and the picture's own properties under their Exif and
// maker-note ids. Writing builds the payload from the picture's properties.
//
// The payload comes from a file: keys are looked for only inside the text,
// every value is read with a bound, and the user area is read only when the
// payload holds all of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagefiles/docfiles/QzXImageFilePropertySet.h"

namespace QzPictureInfo {

// Segments shorter than this (length field included) are not read.
inline constexpr size_t kMinSegmentLength = 10;
inline constexpr size_t kIdentifierBytes = 28;  // 27 characters and a NUL
inline constexpr size_t kKeptIdentifierChars = 32;
inline constexpr size_t kUserAreaBytes = 256;
inline constexpr size_t kCommentFieldAt = 18;
inline constexpr size_t kCommentFieldBytes = 118;
inline constexpr size_t kCommentTextBytes = 117;
inline constexpr uint8_t kMinUserAreaSize = 135;  // the size byte that says a comment is there
inline constexpr size_t kPanoramaDirectionAt = 226;
inline constexpr size_t kPanoramaNumberAt = 227;
inline constexpr size_t kMinPayloadBytes = 1008;
inline constexpr size_t kPayloadBeyondText = 481;
inline constexpr size_t kCameraValueChars = 31;
// A value written into a text line is cut to this many bytes.
inline constexpr size_t kMaxLineValueBytes = 64;

struct ReadResult {
    std::unique_ptr<QzXImageFilePropertySet> info;      // origin 1, group 0x000C keys
    std::unique_ptr<QzXImageFilePropertySet> document;  // origin 1, Exif and maker-note ids
    bool isTemplate = false;                            // Type=TMPL
};

// Reads a payload (the bytes after the length field) that starts at
// streamOffset in its file. False when nothing is kept.
bool ReadSegment(const uint8_t* payload, size_t length, int64_t streamOffset, ReadResult* out);

struct WriteInput {
    const QzXImageFilePropertySet* document = nullptr;  // required
    const QzXImageFilePropertySet* info = nullptr;      // the raw keys read, or null
    int width = 0;
    int height = 0;
    bool rgb = true;
    bool isTemplate = false;
};

// Builds the payload; *picLenAt gets the offset of the six "PicLen" digits in
// it. False when there is no document set.
bool BuildSegment(const WriteInput& in, std::vector<uint8_t>* payload, size_t* picLenAt);

}  // namespace QzPictureInfo
