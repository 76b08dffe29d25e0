#include "app/slideshow/QzTransitionRandom.h"

#include <array>

#include "app/slideshow/QzXTransition.h"

namespace {

// The kinds the slide show chooses among.
constexpr int kRandomChoices[] = {WipeDownTrans,    WipeUpTrans,     WipeLeftTrans,
                                  WipeRightTrans,   HorzBlindsTrans, VertBlindsTrans,
                                  RandomBlocksTrans};

// The table opens with the bytes the show has always begun with; the rest
// come from a fixed xorshift sequence, so they are the same in every build.
constexpr std::array<uint8_t, QzTransitionRandom::kTableSize> MakeRandomTable() {
    std::array<uint8_t, QzTransitionRandom::kTableSize> table{};
    constexpr uint8_t kOpening[] = {0, 143, 49, 206, 149, 122, 89, 228};
    uint32_t state = 0x9E3779B9u;
    for (int i = 0; i < QzTransitionRandom::kTableSize; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        table[i] = i < 8 ? kOpening[i] : uint8_t(state >> 24);
    }
    return table;
}

constexpr std::array<uint8_t, QzTransitionRandom::kTableSize> kRandomTable = MakeRandomTable();

}  // namespace

int QzTransitionRandom::KindForByte(uint8_t byte) { return kRandomChoices[(byte * 7) >> 8]; }

uint8_t QzTransitionRandom::TableByte(int index) {
    return index >= 0 && index < kTableSize ? kRandomTable[index] : 0;
}

int QzTransitionRandom::NextKind() {
    const uint8_t byte = kRandomTable[m_cursor];
    if (++m_cursor == kTableSize) m_cursor = 0;
    return KindForByte(byte);
}

QzTransitionRandom& QzTransitionRandom::Process() {
    // Slide shows run on the UI thread only.
    static QzTransitionRandom random;
    return random;
}
