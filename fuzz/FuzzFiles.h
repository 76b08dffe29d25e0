#pragma once
// Memory that a document file takes for a file on disk, so the formats that
// lay out disk files apart from memory ones (a file header) read the disk
// layout from the fuzzer's bytes.

#include "imagefiles/files/QzXMemoryFile.h"

namespace fuzzsupport {

class DiskLikeMemoryFile : public QzXMemoryFile
{
public:
    using QzXMemoryFile::QzXMemoryFile;
    QzXFile* Clone() const override { return new DiskLikeMemoryFile(*this); }
    int IsMemoryFile() const override { return 0; }
};

}  // namespace fuzzsupport
