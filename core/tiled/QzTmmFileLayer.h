// The files under the tiled memory: where tiles go when they leave memory.
//
// The manager reaches its spill files only through this small interface, so a
// test can count writes or make the disk full or failing. The default layer
// makes each spill file with mkstemp (mode 0600) in the program's private
// temporary folder and unlinks it at once: the file lives exactly as long as
// its descriptor, even when the program dies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class QzTmmFileLayer
{
public:
    virtual ~QzTmmFileLayer() = default;

    // Makes a new, empty spill file in folder (the program's private
    // temporary folder when folder is empty). Answers its number, or -1.
    virtual int Create(const std::string& folder) = 0;
    // Makes the file bytes long, taking the space on its file system now.
    virtual bool Extend(int file, uint64_t bytes) = 0;
    virtual bool Read(int file, uint64_t offset, void* data, std::size_t bytes) = 0;
    virtual bool Write(int file, uint64_t offset, const void* data, std::size_t bytes) = 0;
    // Bytes still free for us on the file's file system.
    virtual uint64_t FreeBytes(int file) = 0;
    virtual void Close(int file) = 0;

    // The layer over the operating system's files.
    static QzTmmFileLayer& System();
};
