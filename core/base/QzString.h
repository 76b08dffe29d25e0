// The framework's own string: a growable UTF-8 byte string passed by value
// everywhere (paths, captions, property texts, messages, resource texts).
//
// Storage: a buffer of `capacity` bytes holding a one-byte length prefix, the
// text and a NUL; `length` counts all three (text + 2). Texts of up to 14 bytes
// live in a 16-byte area inside the object. Capacities of strings made from a
// NUL-terminated text are multiples of 16; InsertChar doubles a full buffer
// and Delete halves one that is at least half unused (Shrink).
//
// The prefix byte holds the text length, or 255 for longer texts, wherever a
// string is made from a text; copies take it from their source, and edits in
// place leave it as it was. No operation here reads it.
//
// Memory: a failed allocation never throws; it sets the error flag, which
// stays set. Edits then do nothing and At answers a zero byte.
//
// Text and case: lengths and positions are bytes, except that Find answers a
// character index (whole UTF-8 characters). Case-insensitive comparison and
// MakeUpper fold ASCII letters only; bytes of multibyte characters compare
// and stay as they are.
#pragma once

#include <cstdarg>
#include <iosfwd>

class QzString
{
public:
    QzString();
    QzString(const char* text);    // null gives the empty string
    QzString(char ch, int count);  // count copies of ch
    QzString(const QzString& other);
    QzString& operator=(const QzString& other);
    virtual ~QzString();

    // Replaces the text (null counts as empty) and writes the prefix byte.
    void SetText(const char* text);
    // The current resource module's text of the id: answers 1 and takes the
    // text, or 0 with the text unchanged when the id has no text.
    int LoadResourceString(unsigned id);

    friend QzString operator+(const QzString& a, const QzString& b);
    QzString& operator+=(const QzString& other);
    virtual void Delete(int pos, int count = 1);
    virtual void Insert(int pos, const QzString& other);
    virtual void InsertChar(int pos, char ch);
    // Writes the text and a line end to the standard output.
    virtual void Dump() const;
    // 1 when a buffer is present and holds the text.
    virtual int IsValid() const;
    virtual void Shrink();
    void MakeUpper();
    void TrimRight();
    // Copies the text into dest and always terminates it: at most maxLen - 1
    // bytes, cut at a character boundary. Nothing when dest is null, maxLen
    // < 1 or the error flag is set.
    void CopyTo(char* dest, int maxLen) const;

    const char* GetText() const { return m_buffer + 1; }
    int GetLength() const { return m_length - 2; }  // text bytes
    int GetCapacity() const { return m_capacity; }
    int GetError() const { return m_error; }
    // The byte at index; a zero byte outside the text or after an error.
    const char* At(int index) const;
    int IsEmpty() const { return m_length == 2; }

    // Negative, 0 or positive; byte order, or ASCII case folded when
    // ignoreCase is non-zero. 0 for a string that is not valid.
    int Compare(const char* other, int ignoreCase = 0) const;
    int Compare(const QzString& other, int ignoreCase = 0) const;
    // Compares the bytes start .. end (end < 0: the text's end) with the text
    // other: strncmp order, or -1/0/1 on ASCII upper case of both, taken as
    // signed chars, when ignoreCase is non-zero.
    int CompareRange(const char* other, int start, int end, int ignoreCase = 0) const;
    int Contains(const char* other) const;
    int ReverseFind(char ch) const;  // byte index or -1
    // Knuth-Morris-Pratt search by whole characters; on a match answers 1
    // and stores the character index of its start. Case is folded only when
    // ignoreCase is exactly 1. An empty pattern matches at 0.
    int Find(const char* pattern, int* outIndex, int ignoreCase = 0);
    // The byte that starts character n of text (the NUL past the end).
    static char CharAt(const char* text, int n);

    QzString Left(int n) const;
    QzString Right(int n) const;
    QzString Mid(int index, int count) const;
    QzString SpanExcluding(const char* chars) const;

    // printf formatting into a buffer of the result's size. The format must
    // be this program's own text (code or the resource table): never a text
    // from a file, the camera or the user.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    template <typename... Args>
    void FormatFromString(const QzString& format, Args... args) {
        FormatUnchecked(format.GetText(), args...);
    }
    // The format is the resource text of the id; unchanged when it has none.
    void FormatResource(unsigned id, ...);
    void FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Strict number parsing: 1 and the value when the whole text (blanks
    // around it allowed) is a number, else 0 and out unchanged. A whole
    // number out of range of long fails as a malformed one does.
    int ToLong(long* out) const;
    int ToDouble(double* out) const;

protected:
    virtual char* Allocate(int bytes);
    // Format with a format the compiler cannot see; the caller vouches for it.
    void FormatUnchecked(const char* format, ...);
    virtual void Free(char* buffer);

private:
    static constexpr int kInlineSize = 16;

    bool Store(int capacity, char prefix, const char* text, int textLength);
    bool StoreText(const char* text, int textLength);
    void ReleaseHeap();
    char Prefix() const { return m_buffer[0]; }

    int m_capacity;
    int m_length;
    char* m_buffer;
    char m_inline[kInlineSize];
    int m_error;
};

std::ostream& operator<<(std::ostream& out, const QzString& text);
