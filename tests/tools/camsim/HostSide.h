// A few lines of host for driving the simulator in tests: write a frame, read
// what comes back within a time, all on the simulator's virtual clock.
#pragma once

#include "tools/camsim/Packet.h"
#include "tools/camsim/Simulator.h"

namespace camsim::test {

inline Bytes Command(const Bytes& payload, std::uint8_t letter = kLetterCommand,
                     bool withSum = true) {
    return BuildPacket(kTypeCommand, letter, payload, withSum);
}

inline Bytes SetRegister(int r, std::uint32_t value, std::uint8_t letter = kLetterCommand) {
    Bytes p{kSubSetRegister, static_cast<std::uint8_t>(r)};
    PutU32(p, value);
    return Command(p, letter);
}

inline Bytes GetRegister(int r) { return Command({kSubGetRegister, static_cast<std::uint8_t>(r)}); }
inline Bytes Action(int a, int parameter) {
    return Command(
        {kSubAction, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(parameter)});
}
inline Bytes ReadRegister(int r, bool large = false) {
    return Command({large ? kSubReadLarge : kSubReadSmall, static_cast<std::uint8_t>(r)});
}

struct Host {
    Simulator& sim;

    // Write and drain, as a serial port does.
    void Send(const Bytes& b) { sim.AdvanceTo(sim.Write(b)); }
    void Send(std::uint8_t b) { Send(Bytes{b}); }

    // Everything that arrives within `ms` from now.
    Bytes ReadFor(int ms) {
        Bytes out(70000);  // two large blocks at most
        const long n = sim.Read(out.data(), out.size(), sim.Now() + Ms(ms));
        out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return out;
    }

    // Exactly n bytes, or fewer when `ms` runs out first.
    Bytes Read(std::size_t n, int ms) {
        Bytes out(n);
        const long got = sim.Read(out.data(), n, sim.Now() + Ms(ms));
        out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return out;
    }

    // One packet: its header within `ms`, then the rest by its length.
    Bytes ReadPacket(int ms) {
        Bytes frame = Read(kHeaderSize, ms);
        if (frame.size() < kHeaderSize) return frame;
        const Bytes rest = Read(GetU16(frame.data() + 2) + 2u, 5000);
        frame.insert(frame.end(), rest.begin(), rest.end());
        return frame;
    }

    // Wake the camera the way a session start does.
    bool Wake() {
        for (int round = 0; round < 4; ++round) {
            Send(kProbe);
            const Bytes a = Read(1, 500);
            if (a.size() == 1 && a[0] == kAwake) return true;
        }
        return false;
    }
};

inline SimConfig AwakeSerial() {
    SimConfig c;
    c.asleep = false;
    return c;
}

}  // namespace camsim::test
