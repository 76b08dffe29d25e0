/*
 * Builds QuickTime atoms as a growing byte string and writes a tree of container atoms through it.
 * Multi-byte numbers are split down to single bytes, high byte first, so the output does not
 * depend on the host's byte order. InsertChild only grows the tree in memory; Serialize walks it
 * from the root, and each atom stays open while its children are written, so its size covers them.
 */
#include "platform/movies/QzAtomWriter.h"

#include <algorithm>
#include <cstring>

void QzAtomBuffer::U16(uint16_t v) {
    U8(uint8_t(v >> 8));
    U8(uint8_t(v));
}

void QzAtomBuffer::U32(uint32_t v) {
    U16(uint16_t(v >> 16));
    U16(uint16_t(v));
}

void QzAtomBuffer::U64(uint64_t v) {
    U32(uint32_t(v >> 32));
    U32(uint32_t(v));
}

void QzAtomBuffer::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void QzAtomBuffer::Bytes(const void* data, size_t size) {
    if (size) m_bytes.append(static_cast<const char*>(data), size);
}

// Fills exactly fieldSize bytes, cutting or zero-padding the text: "abcdef" in a field of 4 gives
// 3, 'a', 'b', 'c'. The 255 limit is what the length byte can hold.
void QzAtomBuffer::PascalString(const char* text, size_t fieldSize) {
    if (fieldSize == 0) return;
    const size_t length = std::min({std::strlen(text), fieldSize - 1, size_t(255)});
    U8(uint8_t(length));
    Bytes(text, length);
    Zeros(fieldSize - 1 - length);
}

size_t QzAtomBuffer::Begin(uint32_t type) {
    const size_t start = m_bytes.size();
    U32(0);
    U32(type);
    return start;
}

// Counts everything appended since start, so call it before the next sibling is begun. start is an
// offset, which stays valid when the string reallocates.
void QzAtomBuffer::End(size_t start) {
    const uint32_t size = uint32_t(m_bytes.size() - start);
    for (int i = 0; i < 4; ++i) m_bytes[start + size_t(i)] = char(size >> (24 - 8 * i));
}

// A handle is an index into m_nodes, so nodes are never removed or reordered there; only children
// holds the tree's order.
struct QzQTAtomContainer::Node {
    uint32_t type = 0;
    uint32_t id = 0;
    std::string data;
    bool hasData = false;
    std::vector<int> children;  // handles, in order
};

QzQTAtomContainer::QzQTAtomContainer() {
    auto root = std::make_unique<Node>();
    root->type = QzFourCc("sean");
    root->id = 1;
    m_nodes.push_back(std::move(root));
}

QzQTAtomContainer::~QzQTAtomContainer() = default;

int QzQTAtomContainer::InsertChild(int parent, uint32_t type, uint32_t id, int index,
                                   const void* data, size_t size) {
    if (parent < 0 || size_t(parent) >= m_nodes.size() || m_nodes[size_t(parent)]->hasData ||
        index < 0)
        return -1;
    // This reference outlives the push_back below because m_nodes holds pointers: growing it moves
    // those, not the nodes.
    Node& p = *m_nodes[size_t(parent)];
    std::vector<uint32_t> used;
    std::vector<size_t> sameType;  // positions in p.children
    for (size_t i = 0; i < p.children.size(); ++i) {
        const Node& sibling = *m_nodes[size_t(p.children[i])];
        if (sibling.type != type) continue;
        used.push_back(sibling.id);
        sameType.push_back(i);
    }
    if (id == 0) {
        id = 1;
        while (std::find(used.begin(), used.end(), id) != used.end()) ++id;
    } else if (std::find(used.begin(), used.end(), id) != used.end()) {
        return -1;
    }
    auto node = std::make_unique<Node>();
    node->type = type;
    node->id = id;
    // A non-null pointer with size 0 still makes a leaf, which then refuses children.
    if (data || size) {
        node->hasData = true;
        if (data && size) node->data.assign(static_cast<const char*>(data), size);
    }
    const int handle = int(m_nodes.size());
    m_nodes.push_back(std::move(node));
    // With children of types A, B, A, index 2 for A finds sameType {0, 2} and inserts at position
    // 2, before the second A; index 3 exceeds the two and appends.
    if (index == 0 || size_t(index) > sameType.size())
        p.children.push_back(handle);
    else
        p.children.insert(p.children.begin() + long(sameType[size_t(index) - 1]), handle);
    return handle;
}

uint32_t QzQTAtomContainer::GetId(int atom) const {
    return atom >= 0 && size_t(atom) < m_nodes.size() ? m_nodes[size_t(atom)]->id : 0;
}

void QzQTAtomContainer::Write(const Node& node, QzAtomBuffer* out) const {
    const size_t start = out->Begin(node.type);
    out->U32(node.id);
    out->U16(0);
    out->U16(uint16_t(node.children.size()));
    out->U32(0);
    if (node.hasData) out->Bytes(node.data);
    for (int child : node.children) Write(*m_nodes[size_t(child)], out);
    out->End(start);
}

std::string QzQTAtomContainer::Serialize() const {
    QzAtomBuffer out;
    out.Zeros(12);
    Write(*m_nodes[0], &out);
    return out.Data();
}
