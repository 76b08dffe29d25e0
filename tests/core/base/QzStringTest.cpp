/*
 * Checks a string that keeps short text inside the object and longer text on the heap, from its
 * capacity rules through editing, searching, comparing, number parsing and formatting to texts
 * loaded from resources. An error flag ties the memory tests together: a failed allocation sets
 * it, the text stays as it was, and later edits are refused. Lengths, capacities and edit
 * positions count bytes, whereas Find and CharAt count characters. Resource texts need a current
 * module, which a fixture opens and sets before the test body runs.
 */
#include "core/base/QzAllocator.h"
#include "core/base/QzString.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// Text kept inline lies within the object's own bytes, so its address falls between the object's
// start and its end.
bool IsInline(const QzString& s) {
    const char* p = s.GetText();
    const char* self = reinterpret_cast<const char*>(&s);
    return p >= self && p < self + sizeof(QzString);
}

// Reads the byte in front of the text, so it relies on the string reserving one there, both inline
// and on the heap.
unsigned char PrefixByte(const QzString& s) { return static_cast<unsigned char>(s.GetText()[-1]); }

TEST(QzString, CapacityAndLengthRules) {
    struct Case {
        // Capacity is the text plus two bytes, the one in front and the terminator, rounded up to
        // a multiple of 16. So 14 letters need 16 and stay inline, 15 need 17 and get 32, and 300
        // need 302 and get 304.
        int textLength, capacity;
        bool inlined;
    } fromText[] = {
        {0, 16, true},   {1, 16, true},   {14, 16, true},    {15, 32, false},
        {30, 32, false}, {31, 48, false}, {300, 304, false},
    };
    for (const Case& c : fromText) {
        const std::string text(static_cast<std::size_t>(c.textLength), 'x');
        const QzString s(text.c_str());
        EXPECT_EQ(s.GetLength(), c.textLength);
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.textLength;
        EXPECT_EQ(IsInline(s), c.inlined) << c.textLength;
        EXPECT_EQ(std::string(s.GetText()), text);
        // A copy takes length and capacity from its source.
        const QzString copy(s);
        EXPECT_EQ(copy.GetCapacity(), c.capacity);
        EXPECT_EQ(std::string(copy.GetText()), text);
    }

    // count copies: capacity (count + 17) rounded down to a multiple of 16.
    struct Fill {
        int count, capacity;
    } fills[] = {{0, 16}, {1, 16}, {14, 16}, {15, 32}, {30, 32}, {31, 48}, {-4, 16}};
    // For -4 the formula would give 13, rounded down to 0; the expected 16 shows that a negative
    // count is treated as 0.
    for (const Fill& f : fills) {
        const QzString s('z', f.count);
        EXPECT_EQ(s.GetCapacity(), f.capacity) << f.count;
        EXPECT_EQ(std::string(s.GetText()),
                  std::string(static_cast<std::size_t>(f.count < 0 ? 0 : f.count), 'z'));
    }

    // The cast selects the const char* constructor. A null text is expected to give a valid empty
    // string, not an error.
    const QzString null(static_cast<const char*>(nullptr));
    EXPECT_EQ(null.GetLength(), 0);
    EXPECT_EQ(null.GetCapacity(), 16);
    EXPECT_EQ(null.IsEmpty(), 1);
    EXPECT_EQ(null.IsValid(), 1);
}

TEST(QzString, PrefixByte) {
    QzString s;
    s.SetText(std::string(300, 'a').c_str());
    // The byte holds the length, held at 255 for longer texts, so it cannot replace GetLength. The
    // shorter text set next must bring it down to 5.
    EXPECT_EQ(PrefixByte(s), 255);
    s.SetText("hello");
    EXPECT_EQ(PrefixByte(s), 5);
    const QzString copy(s);
    EXPECT_EQ(PrefixByte(copy), 5);
}

TEST(QzString, InsertCharDoublesAndDeleteShrinksOnce) {
    QzString s(std::string(14, 'a').c_str());  // length 16 == capacity 16
    s.InsertChar(14, 'b');                     // at the text length: appends
    EXPECT_EQ(std::string(s.GetText()), std::string(14, 'a') + "b");
    EXPECT_EQ(s.GetCapacity(), 32);
    EXPECT_FALSE(IsInline(s));

    // Shrink halves once per call, only while at least half is unused.
    struct Case {
        int start, remove, capacity;
    } cases[] = {
        {100, 90, 56},   // 112 -> 56, though 12 bytes would fit in less
        {100, 40, 112},  // length 62: less than half unused, kept
        {100, 45, 112},  // length 57: one byte short of half, kept
        {20, 19, 16},    // 32 -> 16: back inline
        {20, 5, 32},
    };
    for (const Case& c : cases) {
        QzString t(std::string(static_cast<std::size_t>(c.start), 'q').c_str());
        // Used bytes are the length plus 2. 100 letters get capacity 112; removing 45 leaves 57
        // used and 55 free, under the half of 56, so nothing shrinks. Removing 90 leaves 12 used
        // and 100 free, and the capacity is halved once.
        t.Delete(0, c.remove);
        EXPECT_EQ(t.GetLength(), c.start - c.remove);
        EXPECT_EQ(t.GetCapacity(), c.capacity) << c.start << " - " << c.remove;
        EXPECT_EQ(IsInline(t), c.capacity <= 16);
        EXPECT_EQ(std::string(t.GetText()),
                  std::string(static_cast<std::size_t>(c.start - c.remove), 'q'));
    }
}

TEST(QzString, DeleteAndInsert) {
    struct Case {
        const char* text;
        // A position outside the text, the end included, deletes nothing, while a count that
        // reaches too far is cut: 10 from position 4 removes the last two letters.
        int pos, count;
        const char* want;
    } deletes[] = {
        {"abcdef", 0, 2, "cdef"},   {"abcdef", 4, 10, "abcd"},   {"abcdef", 6, 1, "abcdef"},
        {"abcdef", 9, 1, "abcdef"}, {"abcdef", -1, 1, "abcdef"}, {"abcdef", 2, 0, "abcdef"},
        {"abcdef", 5, 1, "abcde"},
    };
    for (const Case& c : deletes) {
        QzString s(c.text);
        s.Delete(c.pos, c.count);
        EXPECT_STREQ(s.GetText(), c.want) << c.pos << "," << c.count;
    }
    struct InsertCase {
        const char* text;
        // Unlike Delete, the end itself is a good position and appends; one beyond it, or a
        // negative one, leaves the text alone. The last row makes 24 letters from 14, so the text
        // must move to the heap in the middle of the insertion.
        int pos;
        const char* other;
        const char* want;
    } inserts[] = {
        {"abc", 0, "XY", "XYabc"}, {"abc", 3, "XY", "abcXY"},
        {"abc", 1, "XY", "aXYbc"}, {"abc", 4, "XY", "abc"},
        {"abc", -1, "XY", "abc"},  {"abcdefghijklmn", 7, "0123456789", "abcdefg0123456789hijklmn"},
    };
    for (const InsertCase& c : inserts) {
        QzString s(c.text);
        s.Insert(c.pos, QzString(c.other));
        EXPECT_STREQ(s.GetText(), c.want);
    }
    QzString self("ab");
    // Source and target are the same text, so opening the gap must not spoil the letters still to
    // be copied: "a", then "ab", then "b".
    self.Insert(1, self);
    EXPECT_STREQ(self.GetText(), "aabb");
}

TEST(QzString, ConcatenateAndAssign) {
    QzString a("abc");
    const QzString b(std::string(20, 'x').c_str());
    const QzString sum = a + b;
    EXPECT_EQ(sum.GetText(), "abc" + std::string(20, 'x'));
    // 3 + 20 letters plus 2 bytes make 25, rounded up to 32.
    EXPECT_EQ(sum.GetCapacity(), 32);
    a += b;
    EXPECT_EQ(std::string(a.GetText()), std::string(sum.GetText()));
    // The text being appended may move when the string grows, so its 23 letters have to be read
    // correctly all the same.
    a += a;
    EXPECT_EQ(a.GetLength(), 46);
    a = a;
    EXPECT_EQ(a.GetLength(), 46);
    a = QzString("z");
    EXPECT_STREQ(a.GetText(), "z");
    // Assignment takes over the capacity of its source, so the former heap size is not kept.
    EXPECT_EQ(a.GetCapacity(), 16);
    std::ostringstream out;
    out << QzString("text");
    EXPECT_EQ(out.str(), "text");
}

TEST(QzString, SubStrings) {
    const QzString s("Hello world");
    struct Case {
        const char* what;
        QzString got;
        const char* want;
        // Part of a text gets exactly its length plus 2, so "Hello" has 7 instead of a rounded 16.
        // Asking for the whole text gives the source's own 16. A value of -1 here means that the
        // capacity is not checked.
        int capacity;
    } cases[] = {
        {"Left 5", s.Left(5), "Hello", 7},
        {"Left -3", s.Left(-3), "", 2},
        {"Left past end", s.Left(40), "Hello world", 16},
        {"Right 5", s.Right(5), "world", 7},
        {"Right all", s.Right(11), "Hello world", 16},
        {"Right 0", s.Right(0), "", 2},
        {"Mid 6,3", s.Mid(6, 3), "wor", -1},
        {"Mid 6,99", s.Mid(6, 99), "world", -1},
        {"Mid at end", s.Mid(11, 1), "", -1},
        {"Mid count 0", s.Mid(2, 0), "", -1},
        {"Mid negative index", s.Mid(-1, 3), "", -1},
        {"SpanExcluding", s.SpanExcluding(" ,"), "Hello", -1},
        {"SpanExcluding none", s.SpanExcluding("!"), "Hello world", -1},
        {"SpanExcluding null", s.SpanExcluding(nullptr), "", -1},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.got.GetText(), c.want) << c.what;
        if (c.capacity >= 0) {
            EXPECT_EQ(c.got.GetCapacity(), c.capacity) << c.what;
        }
    }
    const QzString longText(std::string(40, 'k').c_str());
    EXPECT_EQ(longText.Left(20).GetCapacity(), 22);  // exactly n + 2, on the heap
    QzString grown = s.Left(3);
    grown.InsertChar(3, '!');  // full at 5: doubles
    EXPECT_STREQ(grown.GetText(), "Hel!");
    EXPECT_EQ(grown.GetCapacity(), 10);
}

TEST(QzString, FindByCharacters) {
    struct Case {
        const char* text;
        const char* pattern;
        int ignoreCase;
        // In "aabaabaaab" the search for "aabaaab" fails at the sixth character, and the real
        // match starts at 3, inside the stretch already compared. A search that skipped the whole
        // partial match would miss it.
        int found, index;
    } cases[] = {
        {"xabcx", "ABC", 1, 1, 1},
        {"xabcx", "ABC", 0, 0, 0},
        {"xabcx", "ABC", 2, 0, 0},  // only exactly 1 folds case
        {"xabcx", "", 0, 1, 0},
        {"", "", 0, 1, 0},
        {"", "a", 0, 0, 0},
        {"aabaabaaab", "aabaaab", 0, 1, 3},
        {"abababac", "ababac", 0, 1, 2},
        {"abc", "abcd", 0, 0, 0},
        {"abc", "c", 0, 1, 2},
        // Indices count characters, not bytes.
        {"\xC3\xA9t\xC3\xA9 ok", "ok", 0, 1, 4},
        {"caf\xC3\xA9!", "\xC3\xA9!", 0, 1, 3},
        // Multibyte characters match whole: same lead byte is not enough.
        {"\xC3\xA8", "\xC3\xA9", 0, 0, 0},
        {"\xC3\xA9", "\xC3\xA9", 1, 1, 0},
        {"\xC3\x89", "\xC3\xA9", 1, 0, 0},  // no folding outside ASCII
    };
    for (const Case& c : cases) {
        QzString s(c.text);
        int index = -7;
        EXPECT_EQ(s.Find(c.pattern, &index, c.ignoreCase), c.found) << c.text << " / " << c.pattern;
        // The -7 must survive a failed search: index is written only on a match, so callers cannot
        // read it without checking the answer.
        EXPECT_EQ(index, c.found ? c.index : -7) << c.text << " / " << c.pattern;
    }
    // The accented letter takes two bytes but counts as one character, which makes z number 2. An
    // index past the end answers the null character.
    EXPECT_EQ(QzString::CharAt("a\xC3\xA9z", 2), 'z');
    EXPECT_EQ(QzString::CharAt("a\xC3\xA9z", 9), '\0');
}

TEST(QzString, FindWithoutMemorySetsTheErrorFlag) {
    QzString s("abcabc");
    int index = -1;
    QzAllocationFailure fail(1);
    // The pattern does occur, at index 2, so an answer of 0 can also mean that the memory ran out;
    // GetError tells the two apart.
    EXPECT_EQ(s.Find("ca", &index, 0), 0);
    EXPECT_EQ(s.GetError(), 1);
}

TEST(QzString, ReverseFindAndCompare) {
    struct Rev {
        const char* text;
        char ch;
        int index;
    } revs[] = {{"a/b/c", '/', 3}, {"abc", '/', -1}, {"/", '/', 0}, {"", 'a', -1}};
    for (const Rev& r : revs) EXPECT_EQ(QzString(r.text).ReverseFind(r.ch), r.index) << r.text;

    struct Range {
        const char* text;
        const char* other;
        // start and end bound this text in bytes, end exclusive and -1 for the end of the text;
        // other is compared from its beginning. With 1 and 3, "abcdef" contributes "bc", which
        // equals the first two bytes of "bcX".
        int start, end, ignoreCase, sign;
    } ranges[] = {
        {"photo.JPG", "JPG", 6, -1, 0, 0},
        {"photo.jpg", "JPG", 6, -1, 0, 1},
        {"photo.jpg", "JPG", 6, -1, 1, 0},
        {"photo.jpg", "JPG", 6, -1, 2, 0},  // any non-zero value folds here
        {"photo.jpg", "JPX", 6, -1, 1, -1},
        {"abcdef", "bcX", 1, 3, 0, 0},  // only end - start bytes count
        {"abc", "abcd", 0, -1, 1, 0},   // the range is this text's 3 bytes
        {"abcd", "abc", 0, -1, 1, 1},
        {"abc", "zzz", 5, -1, 0, 0},  // a start past the text compares nothing
        {"a\xC3\xA9", "A\xC3\xA9", 0, -1, 1, 0},
        {"\xC3\xA9", "z", 0, -1, 1, -1},  // bytes compare as signed chars
    };
    for (const Range& r : ranges) {
        const int got = QzString(r.text).CompareRange(r.other, r.start, r.end, r.ignoreCase);
        // Reduces the result to -1, 0 or 1, because its sign is what the table fixes, not its
        // size.
        EXPECT_EQ((got > 0) - (got < 0), r.sign) << r.text << " / " << r.other;
    }

    // Compare orders bytes above 0x7F differently from CompareRange: the accented letter ranks
    // above "a" here but below "z" in the table before. The split literals keep the letter after
    // \x9F from being read as another hex digit.
    struct Cmp {
        const char* a;
        const char* b;
        int ignoreCase, sign;
    } cmps[] = {
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 0, 1},
        {"abc", "ABC", 1, 0},
        {"abc", "abd", 1, -1},
        {"ab", "abc", 0, -1},
        {"Stra\xC3\x9F"
         "e",
         "STRA\xC3\x9F"
         "E",
         1, 0},
        {"\xC3\xA9", "a", 0, 1},
    };
    for (const Cmp& c : cmps) {
        const int got = QzString(c.a).Compare(c.b, c.ignoreCase);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " / " << c.b;
    }
    EXPECT_EQ(QzString("abc").Contains("bc"), 1);
    EXPECT_EQ(QzString("abc").Contains("cb"), 0);
}

TEST(QzString, NumberGrammar) {
    // White space may surround the number and a minus sign must touch its digits. A plus sign, a
    // decimal point or a space inside makes the whole text fail. The largest accepted row needs a
    // 64-bit long.
    struct Case {
        const char* text;
        int ok;
        long value;
    } longs[] = {
        {" -12 ", 1, -12},
        {"0", 1, 0},
        {"42", 1, 42},
        {"\t7\n", 1, 7},
        {"- 12", 0, 0},
        {"12a", 0, 0},
        {"1 2", 0, 0},
        {"", 0, 0},
        {"   ", 0, 0},
        {"-", 0, 0},
        {"+5", 0, 0},
        {"1.5", 0, 0},
        {"\xD9\xA3", 0, 0},
        {"9223372036854775807", 1, 9223372036854775807L},
        {"9223372036854775808", 0, 0},  // out of range fails like a malformed text
        {"-99999999999999999999", 0, 0},
    };
    for (const Case& c : longs) {
        // The 555 shows that a failed conversion leaves the caller's variable alone.
        long value = 555;
        EXPECT_EQ(QzString(c.text).ToLong(&value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : 555) << '"' << c.text << '"';
    }

    // A decimal point may lack digits on either side, but exponents are refused. For "." and "-."
    // the answer is 1 although nothing is stored, so a caller must give the variable a value
    // beforehand.
    struct DoubleCase {
        const char* text;
        int ok;
        double value;  // what out holds afterwards, starting from 9.25
    } doubles[] = {
        {".5", 1, 0.5},     {"-.5", 1, -0.5}, {"5.", 1, 5.0},   {" 3.25 ", 1, 3.25},
        {"-7", 1, -7.0},    {".", 1, 9.25},   {"-.", 1, 9.25},  // pass the check, convert nothing
        {"1.2.3", 0, 9.25}, {"-", 0, 9.25},   {"- 1", 0, 9.25}, {"", 0, 9.25},
        {"  ", 0, 9.25},    {"1e5", 0, 9.25}, {"+1", 0, 9.25},  {"1.5x", 0, 9.25},
        {"1 .5", 0, 9.25},
    };
    for (const DoubleCase& c : doubles) {
        double value = 9.25;
        EXPECT_EQ(QzString(c.text).ToDouble(&value), c.ok) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << '"';
        // The output pointer may be null, which turns the call into a mere check of the text.
        EXPECT_EQ(QzString(c.text).ToDouble(nullptr), c.ok) << '"' << c.text << '"';
    }
}

TEST(QzString, FormatHasNoLengthLimit) {
    struct Case {
        std::size_t fill;
    } cases[] = {{0}, {1023}, {1024}, {5000}};
    for (const Case& c : cases) {
        const std::string fill(c.fill, 'f');
        QzString s("old");
        s.Format("[%s|%d]", fill.c_str(), 42);
        EXPECT_EQ(std::string(s.GetText()), "[" + fill + "|42]");
        // The brackets, the bar and 42 add five characters to the filling.
        EXPECT_EQ(s.GetLength(), static_cast<int>(c.fill) + 5);
    }
    // The arguments may be the string's own text.
    QzString self("abc");
    // Both arguments point into the text about to be replaced, so the result has to be complete
    // before the old text is overwritten or released.
    self.Format("%s-%s", self.GetText(), self.GetText());
    EXPECT_STREQ(self.GetText(), "abc-abc");
    QzString ownFormat("%d items");
    // Here the format itself is the string's own text, which must remain readable until the result
    // is built.
    ownFormat.FormatFromString(ownFormat, 3);
    EXPECT_STREQ(ownFormat.GetText(), "3 items");
    QzString fromString;
    fromString.FormatFromString(QzString("%d/%s"), 7, std::string(2000, 'y').c_str());
    EXPECT_EQ(std::string(fromString.GetText()), "7/" + std::string(2000, 'y'));
}

TEST(QzString, EditsAndCopies) {
    QzString s("  Mixed \xC3\xA9 case \t\n");
    // Only the end is trimmed: space, tab and newline go there, while the two leading spaces stay.
    s.TrimRight();
    EXPECT_STREQ(s.GetText(), "  Mixed \xC3\xA9 case");
    // Only ASCII letters change case, in line with Find, which does not fold others either.
    s.MakeUpper();
    EXPECT_STREQ(s.GetText(), "  MIXED \xC3\xA9 CASE");

    struct Case {
        const char* text;
        // The size of the target in bytes, terminator included. With 3, two bytes are left for
        // text: "a" fits, but the accented letter needs two more, so it is dropped whole.
        int maxLen;
        const char* want;
    } copies[] = {
        {"abcdef", 7, "abcdef"},
        {"abcdef", 6, "abcde"},  // always terminated
        {"abcdef", 1, ""},
        {"a\xC3\xA9z", 3, "a"},  // never half a character
        {"a\xC3\xA9z", 4, "a\xC3\xA9"},
    };
    for (const Case& c : copies) {
        char out[16];
        // The filling exposes a write past the limit: byte maxLen must still be '#' after the
        // copy. That check reads out[maxLen], so maxLen must stay below 16.
        std::memset(out, '#', sizeof(out));
        QzString(c.text).CopyTo(out, c.maxLen);
        EXPECT_STREQ(out, c.want) << c.text << " into " << c.maxLen;
        EXPECT_EQ(out[c.maxLen], '#');
    }
    char untouched[4] = "###";
    // With size 0 not even a terminator fits, so nothing is written.
    QzString("abc").CopyTo(untouched, 0);
    EXPECT_STREQ(untouched, "###");

    const QzString text("abc");
    EXPECT_EQ(*text.At(1), 'b');
    EXPECT_EQ(*text.At(3), '\0');
    // An index outside the text still gives a pointer that can be read, to a null character.
    EXPECT_EQ(*text.At(-1), '\0');
}

TEST(QzString, ErrorFlagStopsLaterEdits) {
    QzString s(std::string(14, 'e').c_str());  // full: the next InsertChar must grow
    {
        QzAllocationFailure fail(1);
        s.InsertChar(0, 'x');
        EXPECT_FALSE(fail.Pending());
    }
    EXPECT_EQ(s.GetError(), 1);
    const std::string before = s.GetText();
    EXPECT_EQ(before, std::string(14, 'e'));  // the failed edit changed nothing

    // The single armed failure is used up, so memory is available again; from here on the flag
    // alone makes the edits do nothing.
    s.InsertChar(0, 'x');
    s.Insert(0, QzString("more"));
    s.Delete(0, 3);
    s += QzString("tail");
    s.MakeUpper();
    s.TrimRight();
    s.Shrink();
    EXPECT_EQ(std::string(s.GetText()), before);
    EXPECT_EQ(s.GetError(), 1);
    // With the flag set, At and Mid act as if the text were empty although GetText still returns
    // it.
    EXPECT_EQ(*s.At(0), '\0');
    EXPECT_STREQ(s.Mid(0, 3).GetText(), "");
    char out[8] = "#######";
    // Nothing is written, not even a terminator, so a caller that ignores the flag must have
    // filled the buffer beforehand.
    s.CopyTo(out, 8);
    EXPECT_STREQ(out, "#######");

    // Every allocation of a copy or a concatenation may fail without a crash
    // or a leak; the result carries the flag.
    const QzString big(std::string(40, 'b').c_str());
    {
        // Forty letters do not fit inline, so the copy has to allocate. The flag lands on the
        // copy, which stays empty, and not on the source.
        QzAllocationFailure fail(1);
        const QzString copy(big);
        EXPECT_EQ(copy.GetError(), 1);
        EXPECT_EQ(copy.GetLength(), 0);
    }
    {
        QzString target("keep");
        QzAllocationFailure fail(1);
        // The 4 letters fit inline but 44 do not, so the append must allocate; its failure leaves
        // "keep" whole instead of half extended.
        target += big;
        EXPECT_EQ(target.GetError(), 1);
        EXPECT_STREQ(target.GetText(), "keep");
    }
    {
        QzString target("keep");
        QzAllocationFailure fail(1);
        // The result is too long for the inline space, and the old text may be given up only once
        // the new one has its memory.
        target.Format("%s", std::string(100, 'x').c_str());
        EXPECT_EQ(target.GetError(), 1);
        EXPECT_STREQ(target.GetText(), "keep");
    }
}

// Opens a fresh program module for each test and makes it current, since resource strings are
// looked up there.
class QzStringResources : public ::testing::Test
{
protected:
    void SetUp() override {
        std::string error;
        m_module = QzResourceModule::OpenProgramModule(&error);
        // A failed assertion leaves SetUp at once, so no null module is made current; googletest
        // then skips the test body but still runs TearDown.
        ASSERT_NE(m_module, nullptr) << error;
        QzResourceModule::SetCurrent(m_module);
    }
    void TearDown() override { delete m_module; }

    // Owned by the fixture. It stays null if opening fails, which delete accepts.
    QzResourceModule* m_module = nullptr;
};

TEST_F(QzStringResources, LoadAndFormatResourceStrings) {
    QzString s("unchanged");
    EXPECT_EQ(s.LoadResourceString(kIdsKindJpeg), 1);
    EXPECT_STREQ(s.GetText(), "JPEG Images (*.jpg)");
    s.SetText("unchanged");
    // The test depends on no string having the id 64999. A missing id answers 0 and keeps the old
    // text, so callers can set a fallback first.
    EXPECT_EQ(s.LoadResourceString(64999), 0);
    EXPECT_STREQ(s.GetText(), "unchanged");
    s.FormatResource(64999, 1);
    EXPECT_STREQ(s.GetText(), "unchanged");
    s.FormatResource(kIdsKindBmp);
    EXPECT_STREQ(s.GetText(), "BMP Images (*.bmp)");
    // Without a current module no id has a text.
    QzResourceModule::SetCurrent(nullptr);
    // The same id loaded above, so the failure comes from the absent module; the previous text
    // stays.
    EXPECT_EQ(s.LoadResourceString(kIdsKindJpeg), 0);
    EXPECT_STREQ(s.GetText(), "BMP Images (*.bmp)");
}

}  // namespace
