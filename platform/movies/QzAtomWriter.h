// Bytes of QuickTime atoms, built in memory: big-endian numbers, atoms whose
// size is filled in when they are closed, and QT atom containers (the
// id-and-index trees that VR movies keep their node and panorama data in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t QzFourCc(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
           uint32_t(uint8_t(t[2])) << 8 | uint32_t(uint8_t(t[3]));
}

class QzAtomBuffer
{
public:
    void U8(uint8_t v) { m_bytes.push_back(char(v)); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void U64(uint64_t v);
    // IEEE single precision, big-endian.
    void F32(float v);
    void Bytes(const void* data, size_t size);
    void Bytes(const std::string& data) { m_bytes += data; }
    void Zeros(size_t count) { m_bytes.append(count, '\0'); }
    // A Pascal string in a field of fieldSize bytes (length byte included).
    void PascalString(const char* text, size_t fieldSize);

    // Opens an atom of the type; answers where it starts, for End.
    size_t Begin(uint32_t type);
    // Writes the size of the atom that Begin opened at start.
    void End(size_t start);

    const std::string& Data() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};

// A QT atom container: a tree of atoms, each with a type, an id (unique among
// its siblings of the same type) and either data or children. Serialized as
// QuickTime stores one: a 12-byte header of zeros, then the root atom 'sean'
// (id 1) holding the children. Every atom has a 20-byte head: size, type,
// id, 16 reserved bits, the child count (16 bits) and 32 reserved bits.
class QzQTAtomContainer
{
public:
    // The root of the container, as a parent for InsertChild.
    static constexpr int kRoot = 0;

    QzQTAtomContainer();
    ~QzQTAtomContainer();
    QzQTAtomContainer(const QzQTAtomContainer&) = delete;
    QzQTAtomContainer& operator=(const QzQTAtomContainer&) = delete;

    // Adds an atom under parent (kRoot or an answer of an earlier call).
    // id 0 takes the lowest id not used by a sibling of the same type; index
    // 0 appends, index k puts it k-th among its siblings of that type.
    // Answers the new atom's handle, or -1 for an unknown parent, a parent
    // that holds data, or an id already taken.
    int InsertChild(int parent, uint32_t type, uint32_t id, int index, const void* data = nullptr,
                    size_t size = 0);
    // The id an atom got; 0 for an unknown handle.
    uint32_t GetId(int atom) const;

    std::string Serialize() const;

private:
    struct Node;
    void Write(const Node& node, QzAtomBuffer* out) const;
    std::vector<std::unique_ptr<Node>> m_nodes;  // m_nodes[0] is the root
};
