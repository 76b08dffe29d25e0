/*
 * Implements a string kept as one prefix byte, the text and a closing NUL, either in the object's
 * inline buffer or in a block from QzAllocate. m_length counts all three parts, so it is the text
 * length plus 2. New content goes through Store, which secures the new buffer before giving up the
 * old one, while edits such as Delete and InsertChar work inside m_buffer. A failed allocation or
 * an overlong text sets m_error, and those edits then do nothing. Positions are byte offsets,
 * except in Find and CharAt, which count whole UTF-8 characters.
 */
#include "core/base/QzString.h"

#include "core/base/QzAllocator.h"
#include "core/base/QzUtf8.h"
#include "resources/QzResourceModule.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <system_error>

namespace {

// Texts longer than this cannot have their length + 2 rounded up in an int.
constexpr int kMaxTextLength = INT_MAX / 2 - 32;

// At answers the address of this byte for an index outside the text, so its caller can still read
// a NUL.
const char g_zeroByte = 0;

// Gives the next multiple of 16: 16 stays 16 and 17 becomes 32.
int RoundUp16(int length) { return (length + 15) & ~15; }

// The prefix saturates: a text of 300 bytes stores 255, so the true length has to come from
// m_length.
char LengthPrefix(int textLength) { return static_cast<char>(textLength > 255 ? 255 : textLength); }

// strlen capped so a length + 2 stays in range; -1 when the text is too long.
int TextLength(const char* text) {
    if (text == nullptr) return 0;
    const std::size_t n = std::strlen(text);
    return n > static_cast<std::size_t>(kMaxTextLength) ? -1 : static_cast<int>(n);
}

// Characters compare whole: all bytes of a multibyte character must agree.
// With fold, ASCII lower-case letters compare as upper case.
bool SameCharacter(const char* a, std::size_t aSize, const char* b, std::size_t bSize, bool fold) {
    // Equal sizes are required before memcmp, which would otherwise read past the shorter
    // character.
    if (aSize != bSize) return false;
    if (aSize == 1 && fold) return QzAsciiUpper(a[0]) == QzAsciiUpper(b[0]);
    return std::memcmp(a, b, aSize) == 0;
}

}  // namespace

// The zeroed inline buffer already is a complete empty string, a prefix of 0 followed by the NUL,
// hence the length of 2.
QzString::QzString()
    : m_capacity(kInlineSize), m_length(2), m_buffer(m_inline), m_inline{}, m_error(0) {}

QzString::QzString(const char* text) : QzString() { SetText(text); }

QzString::QzString(char ch, int count) : QzString() {
    if (count < 0) count = 0;
    if (count > kMaxTextLength) {
        m_error = 1;
        return;
    }
    // This is count + 2 rounded up to 16: a count of 14 gives 16, a count of 15 gives 32.
    const int capacity = (count + 17) & ~15;
    // Store is given an empty text just to provide the buffer. It sets the length for that empty
    // text, so m_length is set again after the fill.
    if (!Store(capacity, LengthPrefix(count), "", 0)) return;
    std::memset(m_buffer + 1, ch, static_cast<std::size_t>(count));
    m_buffer[count + 1] = '\0';
    m_length = count + 2;
}

QzString::QzString(const QzString& other) : QzString() {
    // The copy takes over the capacity of other, spare room included, but not its error flag. If
    // the allocation fails, the new string is empty with m_error set.
    Store(other.m_capacity, other.Prefix(), other.GetText(), other.GetLength());
}

QzString& QzString::operator=(const QzString& other) {
    if (this != &other) Store(other.m_capacity, other.Prefix(), other.GetText(), other.GetLength());
    return *this;
}

QzString::~QzString() { ReleaseHeap(); }

char* QzString::Allocate(int bytes) {
    return static_cast<char*>(QzAllocate(static_cast<std::size_t>(bytes)));
}

void QzString::Free(char* buffer) { QzRelease(buffer); }

void QzString::ReleaseHeap() {
    // The inline buffer is part of the object and must not reach the allocator.
    if (m_buffer != m_inline) Free(m_buffer);
    m_buffer = m_inline;
}

// Makes the buffer hold prefix, text and NUL in a buffer of capacity bytes
// (at least textLength + 2). The text may lie in this string's own buffer:
// it is copied before the old buffer goes. On a failed allocation the error
// flag is set and the string keeps its old text.
bool QzString::Store(int capacity, char prefix, const char* text, int textLength) {
    if (capacity <= kInlineSize) {
        // When the text lies in m_inline itself, copying straight there would overlap, so it
        // passes through the stack.
        char staged[kInlineSize];
        staged[0] = prefix;
        std::memcpy(staged + 1, text, static_cast<std::size_t>(textLength));
        staged[textLength + 1] = '\0';
        ReleaseHeap();
        std::memcpy(m_inline, staged, static_cast<std::size_t>(textLength) + 2);
    } else {
        char* fresh = Allocate(capacity);
        if (fresh == nullptr) {
            m_error = 1;
            return false;
        }
        fresh[0] = prefix;
        std::memcpy(fresh + 1, text, static_cast<std::size_t>(textLength));
        fresh[textLength + 1] = '\0';
        ReleaseHeap();
        m_buffer = fresh;
    }
    // The capacity is recorded as requested, even when the inline buffer has more room. InsertChar
    // and IsValid go by this number.
    m_capacity = capacity;
    m_length = textLength + 2;
    return true;
}

bool QzString::StoreText(const char* text, int textLength) {
    return Store(RoundUp16(textLength + 2), LengthPrefix(textLength), text, textLength);
}

void QzString::SetText(const char* text) {
    const int n = TextLength(text);
    if (n < 0) {
        m_error = 1;
        return;
    }
    StoreText(text != nullptr ? text : "", n);
}

int QzString::LoadResourceString(unsigned id) {
    // The answer tells whether the id was found; a failed copy shows in m_error alone.
    const char* text = QzFindResourceString(id);
    if (text == nullptr) return 0;
    SetText(text);
    return 1;
}

QzString operator+(const QzString& a, const QzString& b) {
    QzString sum;
    const int la = a.GetLength();
    const int lb = b.GetLength();
    // Written as a subtraction so that la + lb cannot overflow.
    if (la > kMaxTextLength - lb) {
        sum.m_error = 1;
        return sum;
    }
    // The buffer is sized for both texts but receives only a here. The text of b follows with its
    // NUL, and m_length is then raised to cover both.
    if (!sum.Store(RoundUp16(la + lb + 2), LengthPrefix(la + lb), a.GetText(), la)) return sum;
    std::memcpy(sum.m_buffer + 1 + la, b.GetText(), static_cast<std::size_t>(lb) + 1);
    sum.m_length = la + lb + 2;
    return sum;
}

QzString& QzString::operator+=(const QzString& other) {
    if (m_error != 0) return *this;
    // The sum is built in a separate string, so appending a string to itself works and a failure
    // keeps the old text.
    QzString sum = *this + other;
    if (sum.m_error != 0) {
        m_error = 1;
        return *this;
    }
    *this = sum;
    return *this;
}

void QzString::Delete(int pos, int count) {
    const int textLength = GetLength();
    if (m_error != 0 || pos < 0 || pos >= textLength || count <= 0) return;
    if (count > textLength - pos) count = textLength - pos;
    // The tail moves down with its NUL: deleting 2 bytes at position 1 of "abcdef" moves the 4
    // bytes of "def" and leaves "adef".
    std::memmove(m_buffer + 1 + pos, m_buffer + 1 + pos + count,
                 static_cast<std::size_t>(textLength - pos - count) + 1);
    m_length -= count;
    Shrink();
}

void QzString::InsertChar(int pos, char ch) {
    const int textLength = GetLength();
    if (m_error != 0 || pos < 0 || pos > textLength) return;
    // No byte is free once m_length reaches m_capacity. Doubling keeps the number of reallocations
    // low when text is built one byte at a time.
    if (m_length >= m_capacity) {
        if (m_capacity > INT_MAX / 2 || !Store(m_capacity * 2, Prefix(), GetText(), textLength))
            return;
    }
    std::memmove(m_buffer + 2 + pos, m_buffer + 1 + pos,
                 static_cast<std::size_t>(textLength - pos) + 1);
    m_buffer[1 + pos] = ch;
    ++m_length;
}

void QzString::Insert(int pos, const QzString& other) {
    if (m_error != 0 || pos < 0 || pos > GetLength()) return;
    if (&other == this) {
        // InsertChar shifts the very bytes still to be read when a string is inserted into itself,
        // so a copy serves as the source.
        const QzString copy(other);
        Insert(pos, copy);
        return;
    }
    const int n = other.GetLength();
    for (int i = 0; i < n; ++i) InsertChar(pos + i, other.GetText()[i]);
}

void QzString::Dump() const { std::cout << GetText() << std::endl; }

int QzString::IsValid() const { return m_buffer != nullptr && m_capacity >= m_length; }

void QzString::Shrink() {
    if (m_error != 0 || m_buffer == m_inline) return;
    // One call halves the capacity at most once: a heap buffer of 64 bytes with m_length 20 goes
    // to 32 and then stays, since 16 would be too small. Once the half fits the inline buffer,
    // Store moves the text back there.
    if (m_capacity / 2 >= m_length) Store(m_capacity / 2, Prefix(), GetText(), GetLength());
}

void QzString::MakeUpper() {
    if (m_error != 0) return;
    for (char* p = m_buffer + 1; p < m_buffer + m_length - 1; ++p) *p = QzAsciiUpper(*p);
}

void QzString::TrimRight() {
    if (m_error != 0) return;
    // Because of the prefix byte, n is both the number of bytes kept and the index of the last of
    // them in m_buffer.
    int n = GetLength();
    while (n > 0 && QzAsciiIsSpace(m_buffer[n])) --n;
    m_buffer[n + 1] = '\0';
    m_length = n + 2;
}

void QzString::CopyTo(char* dest, int maxLen) const {
    if (dest == nullptr || maxLen < 1 || m_error != 0) return;
    const char* text = GetText();
    int n = GetLength();
    if (n > maxLen - 1) {
        // The byte at n is the first one left out. If it is a UTF-8 continuation byte, the cut
        // would split a character, so it moves back to that character's start. With "aé" (3 bytes)
        // and maxLen 3, n goes from 2 to 1 and dest receives "a".
        n = maxLen - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(dest, text, static_cast<std::size_t>(n));
    dest[n] = '\0';
}

const char* QzString::At(int index) const {
    if (m_error != 0 || index < 0 || index >= GetLength()) return &g_zeroByte;
    return m_buffer + 1 + index;
}

int QzString::Compare(const char* other, int ignoreCase) const {
    if (!IsValid()) return 0;
    const char* a = GetText();
    const char* b = other != nullptr ? other : "";
    if (ignoreCase == 0) return std::strcmp(a, b);
    for (;; ++a, ++b) {
        // Bytes are compared unsigned, as strcmp does, so multibyte characters sort after ASCII in
        // both modes.
        const auto ca = static_cast<unsigned char>(QzAsciiLower(*a));
        const auto cb = static_cast<unsigned char>(QzAsciiLower(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

int QzString::Compare(const QzString& other, int ignoreCase) const {
    return Compare(other.GetText(), ignoreCase);
}

// Compares the bytes from start up to but not including end with the beginning of other, not with
// the same range of it. A negative or too large end means the end of the text, and an empty range
// counts as equal.
int QzString::CompareRange(const char* other, int start, int end, int ignoreCase) const {
    if (!IsValid()) return 0;
    const int textLength = GetLength();
    if (end < 0 || end > textLength) end = textLength;
    if (start < 0) start = 0;
    if (start > textLength) start = textLength;
    const int count = end - start;
    if (count <= 0) return 0;
    const char* a = GetText() + start;
    const char* b = other != nullptr ? other : "";
    if (ignoreCase == 0) return std::strncmp(a, b, static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (a[i] == '\0' && b[i] == '\0') return 0;
        const auto ca = static_cast<signed char>(QzAsciiUpper(a[i]));
        const auto cb = static_cast<signed char>(QzAsciiUpper(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

int QzString::Contains(const char* other) const {
    // A null or empty other is found in every text, as strstr matches an empty pattern at once.
    return std::strstr(GetText(), other != nullptr ? other : "") != nullptr;
}

int QzString::ReverseFind(char ch) const {
    for (int i = GetLength() - 1; i >= 0; --i) {
        if (m_buffer[1 + i] == ch) return i;
    }
    return -1;
}

// Searches in the Knuth-Morris-Pratt manner, with characters instead of bytes as the unit, so a
// match cannot begin inside a multibyte character. outIndex receives a character index and keeps
// its value when nothing is found. A null or empty pattern is found at 0.
int QzString::Find(const char* pattern, int* outIndex, int ignoreCase) {
    if (pattern == nullptr) pattern = "";
    // Character starts of the pattern, then its failure table: one block.
    int m = 0;
    for (const char* p = pattern; *p != '\0'; p = QzUtf8Next(p)) ++m;
    if (m == 0) {
        if (outIndex != nullptr) *outIndex = 0;
        return 1;
    }
    if (m > kMaxTextLength / 2) {
        m_error = 1;
        return 0;
    }
    // Both tables have m + 1 entries, which makes 2m + 2 ints.
    int* block = static_cast<int*>(QzAllocate(sizeof(int) * (2 * static_cast<std::size_t>(m) + 2)));
    if (block == nullptr) {
        m_error = 1;
        return 0;
    }
    int* starts = block;  // m + 1 entries: starts[k + 1] - starts[k] is the size of character k
    int* failure = block + m + 1;
    starts[0] = 0;
    {
        int k = 0;
        for (const char* p = pattern; *p != '\0'; p = QzUtf8Next(p), ++k)
            starts[k + 1] = static_cast<int>(QzUtf8Next(p) - pattern);
    }
    // Folding is tied to the value 1 here, while Compare folds for any non-zero value.
    const bool fold = ignoreCase == 1;
    auto patternChar = [&](int k) { return pattern + starts[k]; };
    auto patternSize = [&](int k) { return static_cast<std::size_t>(starts[k + 1] - starts[k]); };

    // failure[k] is the pattern position to try next when character k does not match; -1 means the
    // text has to advance. For "abab" the table is -1, 0, 0, 1, 2.
    failure[0] = -1;
    for (int i = 1, k = -1; i <= m; ++i) {
        while (k >= 0 && !SameCharacter(patternChar(k), patternSize(k), patternChar(i - 1),
                                        patternSize(i - 1), fold))
            k = failure[k];
        ++k;
        failure[i] = k;
    }

    int found = -1;
    int j = 0;
    int index = 0;
    for (const char* t = GetText(); *t != '\0'; t = QzUtf8Next(t), ++index) {
        const std::size_t size = QzUtf8CharSize(t);
        // Falling back keeps what has already matched, so the text is read once from front to
        // back. Looking for "abab" in "abaabab", the mismatch at index 3 drops j from 3 to 1 to 0,
        // and the match is then found at 3.
        while (j >= 0 && !SameCharacter(t, size, patternChar(j), patternSize(j), fold))
            j = failure[j];
        ++j;
        if (j == m) {
            found = index - m + 1;
            break;
        }
    }
    QzRelease(block);
    if (found < 0) return 0;
    if (outIndex != nullptr) *outIndex = found;
    return 1;
}

// Steps n characters but answers a single byte, the first one of the character reached, or NUL
// when the text ends earlier.
char QzString::CharAt(const char* text, int n) {
    if (text == nullptr) return 0;
    for (int i = 0; i < n && *text != '\0'; ++i) text = QzUtf8Next(text);
    return *text;
}

QzString QzString::Left(int n) const {
    if (n < 0) n = 0;
    if (n >= GetLength()) return *this;
    QzString part;
    // The capacity is exactly n + 2, without the rounding of StoreText, so the first InsertChar on
    // the result has to grow it.
    part.Store(n + 2, LengthPrefix(n), GetText(), n);
    return part;
}

QzString QzString::Right(int n) const {
    if (n < 0) n = 0;
    if (n >= GetLength()) return *this;
    QzString part;
    part.Store(n + 2, LengthPrefix(n), GetText() + GetLength() - n, n);
    return part;
}

QzString QzString::Mid(int index, int count) const {
    QzString part;
    const int textLength = GetLength();
    if (m_error != 0 || index < 0 || index >= textLength || count <= 0) return part;
    if (count > textLength - index) count = textLength - index;
    // Each byte is appended at the current end of part, whose capacity doubles as needed.
    for (int i = 0; i < count; ++i) part.InsertChar(i, GetText()[index + i]);
    return part;
}

QzString QzString::SpanExcluding(const char* chars) const {
    if (chars == nullptr) return QzString();
    // The whole text is answered when none of chars occurs in it, whereas null chars gives an
    // empty string.
    return Left(static_cast<int>(std::strcspn(GetText(), chars)));
}

// The format and the arguments may be this string's own text: both are read
// before SetText replaces it.
void QzString::FormatV(const char* format, va_list args) {
    if (format == nullptr) return;
    va_list measure;
    // A va_list cannot be read twice, so the measuring pass uses up a copy and leaves args for the
    // pass that writes.
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0) return;
    if (n > kMaxTextLength) {
        m_error = 1;
        return;
    }
    char* text = Allocate(n + 1);
    if (text == nullptr) {
        m_error = 1;
        return;
    }
    std::vsnprintf(text, static_cast<std::size_t>(n) + 1, format, args);
    SetText(text);
    Free(text);
}

void QzString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// These formats are program texts held in strings or in the resource table, so
// the compiler cannot check them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void QzString::FormatUnchecked(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void QzString::FormatResource(unsigned id, ...) {
    const char* format = QzFindResourceString(id);
    // An unknown id leaves the current text as it is.
    if (format == nullptr) return;
    va_list args;
    va_start(args, id);
    FormatV(format, args);
    va_end(args);
}
#pragma GCC diagnostic pop

namespace {

const char* SkipSpace(const char* p) {
    while (QzAsciiIsSpace(*p)) ++p;
    return p;
}

}  // namespace

int QzString::ToLong(long* out) const {
    const char* p = SkipSpace(GetText());
    const char* number = p;
    if (*p == '-') ++p;
    const char* digits = p;
    while (QzAsciiIsDigit(*p)) ++p;
    if (p == digits) return 0;
    const char* numberEnd = p;
    // Only spaces may follow the digits, so "12 " is accepted and "12a" is not. A leading '+'
    // already fails above for want of a digit.
    if (*SkipSpace(p) != '\0') return 0;
    long value = 0;
    const auto [end, ec] = std::from_chars(number, numberEnd, value);
    // from_chars reports a number that does not fit a long, so too many digits answer 0 and out
    // keeps its value.
    if (ec != std::errc() || end != numberEnd) return 0;
    if (out != nullptr) *out = value;
    return 1;
}

int QzString::ToDouble(double* out) const {
    const char* p = SkipSpace(GetText());
    const char* number = p;
    if (*p == '-') {
        ++p;
        if (!QzAsciiIsDigit(*p) && *p != '.') return 0;
    } else if (!QzAsciiIsDigit(*p) && *p != '.') {
        return 0;
    }
    bool dot = false;
    // Digits and a single dot are all that is taken, so "1e5" stops at the 'e' and is refused
    // below.
    for (; QzAsciiIsDigit(*p) || *p == '.'; ++p) {
        if (*p == '.') {
            if (dot) return 0;
            dot = true;
        }
    }
    const char* numberEnd = p;
    if (*SkipSpace(p) != '\0') return 0;
    // "." and "-." pass the check but hold no digits: out keeps its value.
    double value = 0;
    // from_chars ignores the locale, so '.' is the decimal sign whatever the user's settings are.
    const auto [end, ec] = std::from_chars(number, numberEnd, value);
    if (ec == std::errc::result_out_of_range) return 0;
    if (ec == std::errc() && out != nullptr) *out = value;
    return 1;
}

std::ostream& operator<<(std::ostream& out, const QzString& text) { return out << text.GetText(); }
