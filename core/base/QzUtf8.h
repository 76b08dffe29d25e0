// Text is UTF-8 throughout. Scans that go character by character step whole
// UTF-8 sequences so that a byte inside a multibyte character is never taken
// for a separator, a digit or a match. Case folding and character classes are
// ASCII only: bytes of multibyte characters are never changed or classed.
#pragma once

#include <cstddef>

// Bytes in the character that starts at text (0 at the terminating NUL). A
// malformed sequence counts its first byte as one character, so stepping
// always ends at the NUL.
inline std::size_t QzUtf8CharSize(const char* text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead == 0) return 0;
    std::size_t want = 1;
    if (lead >= 0xF0 && lead <= 0xF7)
        want = 4;
    else if (lead >= 0xE0)
        want = lead <= 0xEF ? 3 : 1;
    else if (lead >= 0xC0)
        want = 2;
    for (std::size_t i = 1; i < want; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
    }
    return want;
}

// The next character; the NUL steps to itself.
inline const char* QzUtf8Next(const char* text) { return text + QzUtf8CharSize(text); }

inline bool QzAsciiIsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool QzAsciiIsDigit(char c) { return c >= '0' && c <= '9'; }

inline char QzAsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char QzAsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
