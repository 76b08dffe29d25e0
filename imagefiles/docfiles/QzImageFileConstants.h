// Numbers the picture-file layer shares with its callers and with the files it
// writes: open modes, seek origins, property field types and ids, document-file
// kind ids, detailed error codes. Everything here is fixed by the file formats
// or by the catalog servers that read document files, so nothing is repeated as
// a bare number elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QzFile {

// Open mode word of QzXFile::Open.
inline constexpr int kAccessMask = 0x0003;
inline constexpr int kAccessRead = 0;       // shared for reading
inline constexpr int kAccessWrite = 1;      // not shared
inline constexpr int kAccessReadWrite = 2;  // not shared
inline constexpr int kReplace = 0x0100;     // write an existing file through a temporary file
inline constexpr int kCreate = 0x1000;      // create or truncate; without it the file must exist

// The modes the program passes.
inline constexpr int kModeRead = kAccessRead;
inline constexpr int kModeProbeWritable = kCreate;                  // closed with abort at once
inline constexpr int kModeCopyToDisk = kCreate | kAccessWrite;      // 0x1001
inline constexpr int kModeFillMemory = kCreate | kAccessReadWrite;  // 0x1002
inline constexpr int kModeJpegWrite = kCreate | kReplace | kAccessWrite;       // 0x1101
inline constexpr int kModeStripWrite = kCreate | kReplace | kAccessReadWrite;  // 0x1102
inline constexpr int kModeUpdateInPlace = kAccessReadWrite;                    // 2

// Seek origins.
inline constexpr int kSeekSet = 0;
inline constexpr int kSeekCur = 1;
inline constexpr int kSeekEnd = 2;

// Temporary files of replacing writes start with this in the target's folder.
inline constexpr const char kTempPrefix[] = "QzX";

// A memory file starts with a block of this many bytes and keeps its block a
// multiple of it.
inline constexpr size_t kMemoryFileGrain = 1024;

// GetExtension writes at most a dot, three UTF-8 characters and a NUL.
inline constexpr size_t kExtensionBufferSize = 16;

}  // namespace QzFile

namespace QzProp {

// TIFF field types, as a property keeps them.
inline constexpr int kByte = 1;
inline constexpr int kAscii = 2;
inline constexpr int kShort = 3;
inline constexpr int kLong = 4;
inline constexpr int kRational = 5;
inline constexpr int kSByte = 6;
inline constexpr int kUndefined = 7;
inline constexpr int kSShort = 8;
inline constexpr int kSLong = 9;
inline constexpr int kSRational = 10;
inline constexpr int kFloat = 11;
inline constexpr int kDouble = 12;

// Where a property keeps its value.
inline constexpr int kStorageNone = 0;
inline constexpr int kStorageByte = 1;
inline constexpr int kStorageShort = 2;
inline constexpr int kStorageLong = 4;
inline constexpr int kStorageBuffer = 5;

// Results of the property getters and setters.
inline constexpr int kOk = 0;
inline constexpr int kNoMemory = 2;
inline constexpr int kWrongStorage = 11;
inline constexpr int kUndefinedType = -1;

// Property id = group << 16 | tag.
constexpr uint32_t MakeId(uint32_t group, uint32_t tag) { return group << 16 | tag; }
inline constexpr uint32_t kGroupMain = 0x0001;         // main and thumbnail directory
inline constexpr uint32_t kGroupExif = 0x0016;         // Exif, interoperability, maker note
inline constexpr uint32_t kGroupPictureInfo = 0x000C;  // keys of the picture-information segment
inline constexpr uint32_t kGroupAlias = 0x0017;

inline constexpr uint32_t kMake = 0x1010F;
inline constexpr uint32_t kModel = 0x10110;
inline constexpr uint32_t kDateTimeOriginal = 0x169003;
inline constexpr uint32_t kUserComment = 0x169286;
inline constexpr uint32_t kShotDate = 0x170001;  // answered with kDateTimeOriginal
inline constexpr uint32_t kMakerQuality = 0x160201;
inline constexpr uint32_t kMakerTemplateTag = 0x160207;
inline constexpr uint32_t kMakerNote = 0x160200;  // the maker note's raw block
inline constexpr uint32_t kInfoTemplateKey = 0xC0021;

// Origin tag of a property set: which reader filled it.
inline constexpr uint32_t kOriginNone = 0;
inline constexpr uint32_t kOriginPictureInfo = 1;
inline constexpr uint32_t kOriginExifJpeg = 2;
inline constexpr uint32_t kOriginExifMakerNote = 3;
inline constexpr uint32_t kOriginExifTiff = 4;

}  // namespace QzProp

namespace QzDoc {

// Document-file kind ids; the high 16 bits give the family the masks select.
inline constexpr uint32_t kKindTiff = 0x10001;
inline constexpr uint32_t kKindPict = 0x10005;
inline constexpr uint32_t kKindBmp = 0x10008;
inline constexpr uint32_t kKindJpeg = 0x1000C;
inline constexpr uint32_t kKindCameraDoc = 0x10015;
inline constexpr uint32_t kKindExif = 0x10016;
inline constexpr uint32_t kKindExifJpeg = 0x10017;
inline constexpr uint32_t kKindExifTiff = 0x10018;
inline constexpr uint32_t kKindJfifTemplate = 0x10019;
inline constexpr uint32_t kKindQuickTime = 0x200002;
// A file with a picture's or movie's extension that no kind reads: in no
// family the masks select, so nothing takes it for a picture or a movie.
inline constexpr uint32_t kKindUnreadable = 0x400001;

inline constexpr uint32_t kMaskPictures = 0x10000;
inline constexpr uint32_t kMaskMovies = 0x200000;
inline constexpr uint32_t kMaskAll = 0xFFFF0000;

// The longest extension a registry entry keeps, dot included.
inline constexpr size_t kMaxRegisteredExtension = 8;

// Detailed error codes a document file keeps; callers get them folded.
inline constexpr int kOk = 0;
inline constexpr int kCancelled = 1;
inline constexpr int kNoMemory = 2;  // also every error the JPEG library reports
inline constexpr int kWriteFailed = 3;
inline constexpr int kBadData = 4;
inline constexpr int kBadColourLayout = 5;
inline constexpr int kCannotOpen = 6;
inline constexpr int kFailed = 7;  // general failure; every fold above 2 lands here
inline constexpr int kNoThumbnail = 8;
inline constexpr int kBadStructure = 9;
inline constexpr int kThumbnailImage = 10;
inline constexpr int kCannotStore = 11;
inline constexpr int kCannotFetch = 12;
inline constexpr int kTemplateSize = 13;

inline constexpr int kNotSupported = 11;    // base answers of formats without the operation
inline constexpr int kMovieNotLoaded = 11;  // a movie's thumbnail when the movie cannot be loaded

// Pixel modes the formats use (the image model's numbering).
inline constexpr int kModeBilevel = 0;
inline constexpr int kModeGray4 = 1;
inline constexpr int kModeGray = 2;
inline constexpr int kModeIndexed = 3;
inline constexpr int kModeRgb = 4;

// The reduced picture of a file without a thumbnail fits this box.
inline constexpr int kReducedBox = 96;
// Thumbnails that writers embed: the plain box, and the letterboxed one of the
// Exif kinds.
inline constexpr int kThumbWidth = 80;
inline constexpr int kThumbHeight = 60;
inline constexpr int kExifThumbWidth = 160;
inline constexpr int kExifThumbHeight = 120;
// Movie thumbnails are letterboxed into the same box.
inline constexpr int kMovieThumbWidth = 160;
inline constexpr int kMovieThumbHeight = 120;

// QuickTime counts seconds from 1904-01-01; 66 years of them, 17 leap days,
// lie before 1970-01-01.
inline constexpr int64_t kQuickTimeTo1970Seconds = 2082844800;

// Sizes every reader and Create accept.
inline constexpr int kMinSide = 1;
inline constexpr int kMaxSide = 32767;

// Default resolution when a file gives none, dots per inch.
inline constexpr int kDefaultDpi = 72;

}  // namespace QzDoc
