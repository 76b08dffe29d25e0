// Helpers the TIFF tests share: a small independent TIFF builder (one or more
// directories, either byte order, entries given as typed values) and memory
// files over byte strings.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/QzAllocator.h"
#include "imagefiles/files/QzXMemoryFile.h"

namespace TiffTest {

struct TagValue {
    uint16_t tag;
    uint16_t type;                 // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 7 UNDEFINED
    std::vector<uint32_t> values;  // one per element; rationals take two
    uint32_t countOverride = 0;    // when not 0, the count written instead of the real one
};

// Lays out a TIFF file: header, then for each directory its out-of-line
// values and its entries, chained in order. Strip data is appended where
// a directory asks for it through the placeholder tags 273 (offsets): the
// values given there are offsets relative to the start of data.
class Builder
{
public:
    explicit Builder(bool bigEndian = false) : m_big(bigEndian) {
        m_out = bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
        m_out.append(4, '\0');
    }

    // Appends bytes (strip data) and answers their offset.
    uint32_t AddData(const std::string& data) {
        Align();
        uint32_t at = static_cast<uint32_t>(m_out.size());
        m_out += data;
        return at;
    }

    // Appends a directory (entries are sorted by the caller) and links it
    // after the previous one; answers its offset.
    uint32_t AddIfd(const std::vector<TagValue>& tags) {
        std::vector<std::string> fields;
        for (const TagValue& t : tags) {
            std::string bytes;
            for (uint32_t v : t.values) {
                int size = t.type == 3 || t.type == 8 ? 2 : t.type == 4 || t.type == 5 ? 4 : 1;
                bytes += Pack(v, size);
            }
            if (bytes.size() > 4) {
                uint32_t at = AddData(bytes);
                bytes = Pack(at, 4);
            }
            bytes.resize(4, '\0');
            fields.push_back(bytes);
        }
        Align();
        uint32_t at = static_cast<uint32_t>(m_out.size());
        m_out += Pack(static_cast<uint32_t>(tags.size()), 2);
        for (size_t i = 0; i < tags.size(); ++i) {
            const TagValue& t = tags[i];
            uint32_t count = static_cast<uint32_t>(t.values.size());
            if (t.type == 5) count /= 2;
            if (t.type == 2) count = static_cast<uint32_t>(t.values.size());
            if (t.countOverride) count = t.countOverride;
            m_out += Pack(t.tag, 2) + Pack(t.type, 2) + Pack(count, 4) + fields[i];
        }
        size_t linkAt = m_out.size();
        m_out += Pack(0, 4);
        Patch(m_link, at);
        m_link = linkAt;
        return at;
    }

    void Patch(size_t at, uint32_t value) { m_out.replace(at, 4, Pack(value, 4)); }
    std::string Bytes() const { return m_out; }

    std::string Pack(uint32_t v, int size) const {
        std::string s(static_cast<size_t>(size), '\0');
        for (int i = 0; i < size; ++i) {
            int shift = m_big ? 8 * (size - 1 - i) : 8 * i;
            s[static_cast<size_t>(i)] = static_cast<char>((v >> shift) & 0xFF);
        }
        return s;
    }

private:
    void Align() {
        if (m_out.size() & 1) m_out.push_back('\0');
    }
    bool m_big;
    std::string m_out;
    size_t m_link = 4;
};

inline std::vector<uint32_t> Text(const std::string& s) {
    std::vector<uint32_t> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

// A memory file holding data, open for reading.
inline std::unique_ptr<QzXMemoryFile> MemoryFileWith(const std::string& data) {
    void* block = QzAllocate(data.size() ? data.size() : 1);
    std::memcpy(block, data.data(), data.size());
    auto file = std::make_unique<QzXMemoryFile>(block, data.size());
    file->Open(0);
    return file;
}

// The common tags of a one-strip picture whose data starts at dataAt.
inline std::vector<TagValue> SimpleImage(uint32_t width, uint32_t height, uint32_t bits,
                                         uint32_t samples, uint32_t photometric,
                                         uint32_t compression, uint32_t dataAt,
                                         uint32_t byteCount) {
    std::vector<uint32_t> bps(samples, bits);
    return {
        {256, 4, {width}},       {257, 4, {height}},      {258, 3, bps},
        {259, 3, {compression}}, {262, 3, {photometric}}, {273, 4, {dataAt}},
        {277, 3, {samples}},     {278, 4, {height}},      {279, 4, {byteCount}},
    };
}

}  // namespace TiffTest
