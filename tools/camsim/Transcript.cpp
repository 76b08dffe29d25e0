/*
 * Turns recorded frames into readable lines and answers queries over them. Add writes an entry to
 * the stream, if one is set, and stores it if keeping is on. Of, Count and the whole-log Text read
 * just the stored entries, so what was only streamed is missing from them.
 */
#include "tools/camsim/Transcript.h"

#include <cinttypes>

namespace camsim {

std::string FrameKindName(std::uint32_t kind) {
    switch (kind) {
    case kFrameProbe:
        return "Probe";
    case kFrameCommand:
        return "Command";
    case kFrameData:
        return "Data";
    case kFrameAck:
        return "Ack";
    case kFrameNak:
        return "Nak";
    case kFrameCan:
        return "Can";
    case kFrameAwake:
        return "Awake";
    case kFrameBusy:
        return "Busy";
    case kFrameDone:
        return "Done";
    case kFrameValue:
        return "Value";
    case kFrameBlock:
        return "Block";
    case kFrameGone:
        return "Gone";
    case kFrameGarbage:
        return "Garbage";
    case kFrameOther:
        return "Other";
    default:
        // A mask that combines several kinds matches no single case and ends up here.
        return "Frames";
    }
}

std::string TranscriptEntry::Text() const {
    char head[64];
    // The remainder is zero-padded to three digits: 12345 microseconds print as 12.345, 12005 as
    // 12.005.
    std::snprintf(head, sizeof head, "%10" PRId64 ".%03d ms  %s %-7s ", at / kMicrosPerMs,
                  static_cast<int>(at % kMicrosPerMs),
                  direction == Direction::ToHost ? "cam>" : "host>", FrameKindName(kind).c_str());
    std::string line = head + Hex(bytes);
    if (!note.empty()) line += "  [" + note + "]";
    return line;
}

void Transcript::Add(TranscriptEntry entry) {
    if (m_stream) {
        std::fprintf(m_stream, "%s\n", entry.Text().c_str());
        // Flushing per line keeps the file current while the program still runs.
        std::fflush(m_stream);
    }
    // The move comes last because Text() above still needs the bytes and note.
    if (m_keep) m_entries.push_back(std::move(entry));
}

// Returns copies, which stay valid after a later Add or Clear.
std::vector<TranscriptEntry> Transcript::Of(std::uint32_t kinds, Direction direction) const {
    std::vector<TranscriptEntry> out;
    for (const auto& e : m_entries)
        if ((e.kind & kinds) && e.direction == direction) out.push_back(e);
    return out;
}

std::size_t Transcript::Count(std::uint32_t kinds, Direction direction) const {
    std::size_t n = 0;
    for (const auto& e : m_entries)
        if ((e.kind & kinds) && e.direction == direction) ++n;
    return n;
}

std::string Transcript::Text() const {
    std::string out;
    for (const auto& e : m_entries) out += e.Text() + "\n";
    return out;
}

}  // namespace camsim
