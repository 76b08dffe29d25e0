// Reads the TIFF-structured Exif block (header, IFD0, Exif IFD,
// interoperability IFD, maker note, IFD1) into property sets: the raw tags of
// IFD0, the Exif IFD, the interoperability IFD and the maker note in file
// order in the main set, those of IFD1 in the thumbnail set.
//
// The block comes from outside (a JPEG segment, a TIFF file), so nothing in it
// is trusted: the header and entries are decoded by the TIFF file layer over a
// memory copy of the block, every count and offset is worked out in 64 bits
// and checked against the block's end before anything is read, each directory
// is visited at most once (a chain that points back is malformed), and the
// maker note is followed only from the Exif IFD's MakerNote entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "imagefiles/docfiles/QzXImageFilePropertySet.h"

class QzXFile;

namespace QzTiff {
class QzTiffFile;
struct Entry;
}  // namespace QzTiff

class QzExifReader
{
public:
    QzExifReader();
    ~QzExifReader();
    QzExifReader(const QzExifReader&) = delete;
    QzExifReader& operator=(const QzExifReader&) = delete;

    // Reads the structure in block (size bytes, starting at the "II"/"MM"
    // header). filePosition is where the header lies in the file the block came
    // from: recorded value locations count from the file's start. inJpeg says
    // the block is a JPEG's APP1 payload (a maker-note thumbnail tag is then
    // ignored). 0, or a detail code: 9 malformed, 2 no memory, 11 a value of a
    // type no property can keep. On failure no set survives.
    int Read(const uint8_t* block, size_t size, uint64_t filePosition, bool inJpeg);

    // Reads the bare Exif IFD of a TIFF file (its tag 34665 gives offset),
    // with the maker note and its thumbnail tag; file is the whole TIFF file,
    // size bytes long, positioned anywhere. Every offset counts from the
    // file's start and is checked against size. 0 or a detail code as Read.
    int ReadTiffExifIfd(QzXFile* file, uint64_t size, uint32_t offset);

    // Takes directories whose tags are out of order (as some phones write
    // them), refusing only a tag 0 or one that comes twice. Off by default.
    void SetTolerateTagOrder(bool tolerate) { m_tolerateOrder = tolerate; }

    // The sets read (null when none); the reader keeps them until taken.
    QzXImageFilePropertySet* GetMainSet() const { return m_main.get(); }
    QzXImageFilePropertySet* GetThumbnailSet() const { return m_thumbnail.get(); }
    QzXImageFilePropertySet* TakeMainSet() { return m_main.release(); }
    QzXImageFilePropertySet* TakeThumbnailSet() { return m_thumbnail.release(); }
    // Offset of the embedded JPEG thumbnail from the header; 0 when none.
    uint32_t GetThumbnailOffset() const { return m_thumbnailOffset; }
    bool IsBigEndian() const { return m_big; }
    // Why the last Read failed, for messages and tests.
    const std::string& LastError() const { return m_error; }

private:
    int Fail(int detail, const char* why);
    bool ReadAt(uint64_t offset, void* buffer, size_t n);
    int ReadIfd(int kind, uint64_t offset, uint32_t* next, QzXImageFilePropertySet* set);
    int ReadIfdEntry(int kind, uint16_t* lastTag, std::set<uint16_t>* seen,
                     QzXImageFilePropertySet* set);
    int StoreEntry(int kind, const QzTiff::Entry& e, QzXImageFilePropertySet* set);
    int ReadMakerNote(const QzTiff::Entry& e, QzXImageFilePropertySet* set);
    int ReadInteropIfd(uint32_t offset, QzXImageFilePropertySet* set);
    bool Accepts(int kind, uint16_t tag) const;

    std::unique_ptr<QzXFile> m_ownedFile;        // memory copy of a block
    QzXFile* m_file = nullptr;                   // what is read: the copy or a lent file
    std::unique_ptr<QzTiff::QzTiffFile> m_tiff;  // decodes header and entries
    std::unique_ptr<QzXImageFilePropertySet> m_main;
    std::unique_ptr<QzXImageFilePropertySet> m_thumbnail;
    std::set<uint64_t> m_visited;  // directory offsets read in this block
    uint64_t m_size = 0;           // bytes of the block
    uint64_t m_filePosition = 0;   // the header's position in its file
    uint32_t m_thumbnailOffset = 0;
    bool m_inJpeg = true;
    bool m_tolerateOrder = false;
    bool m_big = false;
    std::string m_error;
};
