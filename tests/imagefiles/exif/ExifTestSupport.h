// Builds small TIFF-structured Exif blocks byte by byte in either byte order,
// so tests can place a fault exactly where they want it, and pulls the Exif
// payload out of a JPEG file's APP1 segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace exiftest {

class BlockBuilder
{
public:
    explicit BlockBuilder(bool bigEndian) : m_big(bigEndian) {
        Bytes(bigEndian ? "MM" : "II", 2);
        U16(42);
        U32(8);
    }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Data() const { return m_bytes; }
    std::vector<uint8_t>& Data() { return m_bytes; }

    void U16(uint32_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    // One directory entry; value is the value field as a number (inline SHORT
    // values go in its first two bytes, as the byte order puts them).
    void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        U16(tag);
        U16(type);
        U32(count);
        if ((type == 3 || type == 8) && count <= 2) {
            U16(value);
            U16(0);
        } else if ((type == 1 || type == 2 || type == 7) && count <= 4) {
            U32(0);
            for (int i = 0; i < 4; ++i)
                m_bytes[m_bytes.size() - 4 + i] = static_cast<uint8_t>(value >> (8 * i));
        } else {
            U32(value);
        }
    }
    void Patch32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = static_cast<uint8_t>(m_big ? v >> (24 - 8 * i) : v >> (8 * i));
    }
    void Patch16(size_t at, uint32_t v) {
        m_bytes[at] = static_cast<uint8_t>(m_big ? v >> 8 : v);
        m_bytes[at + 1] = static_cast<uint8_t>(m_big ? v : v >> 8);
    }
    void PadTo(size_t n) {
        if (m_bytes.size() < n) m_bytes.resize(n, 0);
    }

private:
    void Put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            m_bytes.push_back(static_cast<uint8_t>(m_big ? v >> (8 * (n - 1 - i)) : v >> (8 * i)));
    }
    bool m_big;
    std::vector<uint8_t> m_bytes;
};

// Runs a shell command, answering its standard output; status in *status.
inline std::string RunPeer(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status) *status = rc;
    return out;
}

// The payload of the first APP1 segment that starts "Exif\0\0", without those
// six bytes, and its position in the file; false when there is none.
inline bool FindExifPayload(const std::string& jpeg, std::string* payload, size_t* position) {
    size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
        const uint8_t marker = static_cast<uint8_t>(jpeg[at + 1]);
        const size_t length =
            size_t(static_cast<uint8_t>(jpeg[at + 2])) << 8 | static_cast<uint8_t>(jpeg[at + 3]);
        if (marker == 0xDA || length < 2 || at + 2 + length > jpeg.size()) return false;
        if (marker == 0xE1 && length >= 8 &&
            jpeg.compare(at + 4, 6, std::string("Exif\0\0", 6)) == 0) {
            *payload = jpeg.substr(at + 10, length - 8);
            *position = at + 10;
            return true;
        }
        at += 2 + length;
    }
    return false;
}

// exiftool's own numeric reading of every tag of the file, by tag name.
inline std::map<std::string, std::string> ExiftoolValues(const std::string& path) {
    std::map<std::string, std::string> values;
    std::istringstream in(RunPeer("exiftool -n -s -a -G1 '" + path + "'"));
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(" : ");
        if (colon == std::string::npos) continue;
        std::istringstream head(line.substr(0, colon));
        std::string group, name;
        head >> group >> name;  // the group comes in brackets: "[IFD0]"
        if (group.size() > 2) group = group.substr(1, group.size() - 2);
        values[group + ":" + name] = line.substr(colon + 3);
    }
    return values;
}

}  // namespace exiftest
