// A record of every frame that crossed the line, in order, with the time it was
// complete, its direction, its kind, its bytes as sent (after any fault) and a
// note (the fault applied, "garbled", "ignored: busy", ...).
#pragma once

#include "tools/camsim/Frames.h"
#include "tools/camsim/Packet.h"
#include "tools/camsim/SimTime.h"

#include <cstdio>
#include <string>
#include <vector>

namespace camsim {

struct TranscriptEntry {
    Micros at = 0;
    Direction direction = Direction::ToHost;
    std::uint32_t kind = 0;
    Bytes bytes;
    std::string note;

    std::string Text() const;  // "   12.345 ms  cam> Value   03 00 04 00 D2 04 00 00 D6 00  [note]"
};

class Transcript
{
public:
    void Add(TranscriptEntry entry);
    void Clear() { m_entries.clear(); }

    const std::vector<TranscriptEntry>& Entries() const { return m_entries; }

    // The entries of these kinds in this direction, in order.
    std::vector<TranscriptEntry> Of(std::uint32_t kinds, Direction direction) const;
    std::size_t Count(std::uint32_t kinds, Direction direction) const;

    std::string Text() const;  // every entry, one line each

    // Long runs (the pseudo-terminal program) write lines as they come and
    // keep nothing in memory.
    void StreamTo(std::FILE* file, bool keepInMemory) {
        m_stream = file;
        m_keep = keepInMemory;
    }

private:
    std::vector<TranscriptEntry> m_entries;
    std::FILE* m_stream = nullptr;
    bool m_keep = true;
};

}  // namespace camsim
