// Spill files in memory for tests of the tiled memory: counts reads and
// writes per slot and can be made full or failing.
#pragma once

#include "core/tiled/QzTmmFileLayer.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

// Keeps each spill file as a byte vector whose index is the handle that Create returns. Extend
// sets the size, and reads or writes past that size fail like a full disk would. Close only clears
// the open flag, so contents can still be inspected and handles are not reused.
class TmmFakeFiles : public QzTmmFileLayer
{
public:
    int Create(const std::string&) override {
        if (failCreate) return -1;
        files.emplace_back();
        open.push_back(true);
        return static_cast<int>(files.size() - 1);
    }
    bool Extend(int file, uint64_t bytes) override {
        if (failExtend) return false;
        files[file].resize(bytes);
        return true;
    }
    bool Read(int file, uint64_t offset, void* data, std::size_t bytes) override {
        // Counted before the checks, so failed attempts are included, as in Write.
        ++reads;
        if (failReads || offset + bytes > files[file].size()) return false;
        std::memcpy(data, files[file].data() + offset, bytes);
        return true;
    }
    bool Write(int file, uint64_t offset, const void* data, std::size_t bytes) override {
        ++writes;
        // The key is the exact start offset, so overlapping writes from different offsets count
        // separately.
        ++writesAt[{file, offset}];
        if (failWrites || offset + bytes > files[file].size()) return false;
        std::memcpy(files[file].data() + offset, data, bytes);
        return true;
    }
    uint64_t FreeBytes(int) override { return freeBytes; }
    void Close(int file) override { open[file] = false; }

    std::vector<std::vector<uint8_t>> files;
    std::vector<bool> open;
    std::map<std::pair<int, uint64_t>, int> writesAt;
    uint64_t freeBytes = uint64_t(1) << 40;
    int reads = 0;
    int writes = 0;
    bool failCreate = false;
    bool failExtend = false;
    bool failReads = false;
    bool failWrites = false;
};
