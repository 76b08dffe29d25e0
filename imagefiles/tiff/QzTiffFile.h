// The TIFF file structure over a QzXFile: the 8-byte header, the chain of
// directories (IFDs) of 12-byte entries in either byte order, the search for
// a subfile (main image, reduced-resolution image, page, mask), single tags
// read and written, rows read strip by strip through the codecs, and
// uncompressed strips written.
//
// One QzTiffFile object is one operation on one file: it keeps the byte
// order, the open image and the image being written, so readers on other
// threads never see each other's state. Everything read from the file is
// checked against the file's size before it is trusted: counts and sizes are
// worked out in 64 bits, directory chains are followed with a visited set
// and a limit, and strip tables must cover the whole image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QzXFile;

namespace QzTiff {

// Subfile kinds the lookups take.
inline constexpr int kSubfileMain = 0;
inline constexpr int kSubfileReduced = 1;
inline constexpr int kSubfilePage = 2;
inline constexpr int kSubfileMask = 4;
inline constexpr int kSubfileCompanion = 0x8001;

// Tags the program reads or writes.
enum Tag : uint16_t {
    kTagNewSubfileType = 254,
    kTagSubfileType = 255,
    kTagImageWidth = 256,
    kTagImageLength = 257,
    kTagBitsPerSample = 258,
    kTagCompression = 259,
    kTagPhotometric = 262,
    kTagFillOrder = 266,
    kTagImageDescription = 270,
    kTagMake = 271,
    kTagModel = 272,
    kTagStripOffsets = 273,
    kTagSamplesPerPixel = 277,
    kTagRowsPerStrip = 278,
    kTagStripByteCounts = 279,
    kTagXResolution = 282,
    kTagYResolution = 283,
    kTagPlanarConfig = 284,
    kTagT4Options = 292,
    kTagResolutionUnit = 296,
    kTagPageNumber = 297,
    kTagSoftware = 305,
    kTagDateTime = 306,
    kTagPredictor = 317,
    kTagColorMap = 320,
    kTagExifIfd = 34665,
};

// Compressions.
inline constexpr int kCompressionNone = 1;
inline constexpr int kCompressionCcittRle = 2;
inline constexpr int kCompressionCcittT4 = 3;
inline constexpr int kCompressionCcittT6 = 4;
inline constexpr int kCompressionLzw = 5;
inline constexpr int kCompressionOldJpeg = 6;
inline constexpr int kCompressionPackBits = 32773;

// Field types.
inline constexpr int kTypeByte = 1;
inline constexpr int kTypeAscii = 2;
inline constexpr int kTypeShort = 3;
inline constexpr int kTypeLong = 4;
inline constexpr int kTypeRational = 5;
inline constexpr int kTypeSByte = 6;
inline constexpr int kTypeUndefined = 7;
inline constexpr int kTypeSShort = 8;
inline constexpr int kTypeSLong = 9;
inline constexpr int kTypeSRational = 10;
inline constexpr int kTypeFloat = 11;

// Bytes of one value of a field type; 0 for types this layer cannot move
// (DOUBLE and anything unknown).
int TypeSize(int type);
// The type a new entry of tag gets when it is written; 0 when the tag cannot
// be written.
int TagType(int tag);

struct Header {
    bool bigEndian = false;
    uint16_t magic = 0;
    uint32_t ifdOffset = 0;
};

// One directory entry, its value field in host order: one value for a SHORT
// or LONG that fits, the bytes as they are for byte types, the offset of the
// values otherwise.
struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint8_t raw[4] = {0, 0, 0, 0};  // the value field as stored in the file
    uint32_t value = 0;             // the first value, or the offset of the values
    uint64_t ValueBytes() const { return uint64_t(count) * uint64_t(TypeSize(type)); }
};

class QzTiffFile
{
public:
    // Directories followed at most, and entries taken from one directory.
    static constexpr int kMaxIfds = 1024;
    static constexpr uint32_t kMaxEntries = 4096;
    // An LZW image in one strip is decoded whole; larger ones are refused.
    static constexpr uint64_t kMaxLzwSingleStrip = 0x40000;
    // Decoded strips a reader holds in memory at once.
    static constexpr uint64_t kMaxStripBuffer = uint64_t(256) << 20;

    explicit QzTiffFile(QzXFile* file);
    ~QzTiffFile();
    QzTiffFile(const QzTiffFile&) = delete;
    QzTiffFile& operator=(const QzTiffFile&) = delete;

    QzXFile* File() const { return m_file; }
    bool BigEndian() const { return m_big; }
    // Why the last failing call failed, for messages and tests.
    const std::string& LastError() const { return m_error; }

    // ---- structure ----
    // Reads the header at offset 0 and takes its byte order; 1 when the magic
    // number is 42.
    int ReadHeader(Header* out);
    // For offset 0 the first directory's offset; else the next-directory
    // offset stored behind the directory at offset. -1 on failure.
    int64_t NextIfdOffset(uint32_t offset);
    // The 12 bytes at the file's position, in host order; 1 or 0.
    int ReadEntry(Entry* out);
    // Walks the chain to the subfile; leaves the file at its first entry. 1 or 0.
    int FindSubfile(int kind, uint16_t* entryCount, uint32_t* linkPosition, int index);

    // ---- tags ----
    // Copies up to bufferSize bytes of the tag's values, in host order, and
    // answers the bytes copied (0 when the subfile or tag is missing). A
    // 2-byte value read into a 4-byte buffer comes back zero-extended.
    uint32_t GetTag(int kind, int tag, void* buffer, uint32_t bufferSize, int index);
    uint32_t GetTagSize(int kind, int tag, int index);
    // The entry of the tag, the file left just behind it; 1 or 0.
    int FindTag(int kind, int tag, Entry* out, int index);
    // The values of an integer tag (BYTE, SHORT, LONG and their signed twins)
    // widened to 32 bits; false when missing or unreadable.
    bool GetValues(int kind, int tag, std::vector<uint32_t>* out, int index);
    bool GetValue(int kind, int tag, uint32_t* out, int index);
    bool GetRational(int kind, int tag, uint32_t* numerator, uint32_t* denominator, int index);
    // The raw bytes of a BYTE, ASCII or UNDEFINED tag.
    bool GetBytes(int kind, int tag, std::vector<uint8_t>* out, int index);

    // ---- rows ----
    // Rows firstRow.. of the subfile's image into buffer (rows x bytes per row
    // must fit bufferSize); the rows read, 0 on failure. Opens the image on
    // first use.
    int ReadRows(int kind, int firstRow, int rowCount, uint8_t* buffer, size_t bufferSize,
                 int index);
    void CloseImage();
    // The open image's geometry (after a successful ReadRows or OpenImage).
    int OpenImage(int kind, int index);
    size_t ImageBytesPerRow() const;
    int ImageWidth() const;
    int ImageLength() const;

    // ---- writing ----
    // Writes "II", 42 and no directory when the file has no valid header; 1 or 0.
    int EnsureHeader();
    // Adds or replaces one tag (value in host order, byteSize bytes) in the
    // subfile's directory, making the directory when there is none; the whole
    // directory is written anew at the end of the file. 1 or 0.
    int SetTag(int kind, int tag, const void* value, uint32_t byteSize, int index);
    // Uncompressed rows of the image whose directory SetTag wrote; the row
    // count, 0 on failure.
    int WriteRows(int kind, int firstRow, int rowCount, const uint8_t* buffer, int index);
    // Writes the strip tables; 1 or 0.
    int EndWriteImage();
    void FreeWrite();

    // Reverses n bytes in place when the file is big-endian.
    void Swap(void* value, int n) const;

private:
    struct Ifd;
    struct ReadState;
    struct WriteState;

    int Fail(const char* why);
    bool ReadAt(uint64_t offset, void* buffer, size_t n);
    bool WriteAt(uint64_t offset, const void* buffer, size_t n);
    uint16_t Get16(const uint8_t* p) const;
    uint32_t Get32(const uint8_t* p) const;
    void Put16(uint8_t* p, uint16_t v) const;
    void Put32(uint8_t* p, uint32_t v) const;
    void DecodeEntry(const uint8_t* bytes, Entry* out) const;
    bool ReadIfd(uint32_t offset, Ifd* out);
    bool FindIfd(int kind, int index, Ifd* out);
    bool EntryValues(const Entry& e, std::vector<uint32_t>* out);
    bool EntryBytes(const Entry& e, std::vector<uint8_t>* out);  // host order per element
    const Entry* FindIn(const Ifd& ifd, int tag) const;
    bool OpenImageState(int kind, int index);
    bool DecodeStrip(uint32_t strip);
    bool ReadSequential(int firstRow, int rowCount, uint8_t* buffer);
    uint64_t AlignedEnd();

    QzXFile* m_file;
    bool m_big = false;
    uint64_t m_fileSize = 0;
    std::string m_error;
    std::unique_ptr<ReadState> m_read;
    std::unique_ptr<WriteState> m_write;
};

}  // namespace QzTiff
