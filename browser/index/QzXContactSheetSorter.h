// The index sorters: each reads one value per picture from the catalog
// broker once (Prepare) and then orders pictures by those cached values.
//
// Order (what Sort gives, and what Compare answers one pair at a time):
// - texts (name, type) ascend under Unicode case folding; pictures whose
//   text could not be read come first; equal texts keep catalog order;
// - numbers (size, date) descend; equal numbers come in reverse catalog
//   order; pictures whose value could not be read come last.
// Sort is a stable sort giving exactly the order that inserting the pictures
// one by one with Compare gives, without that insertion's quadratic time.
#pragma once

#include <QString>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class QzXContactSheetSorter
{
public:
    // Reads the catalog's picture count.
    explicit QzXContactSheetSorter(int catalog);
    virtual ~QzXContactSheetSorter() = default;
    QzXContactSheetSorter(const QzXContactSheetSorter&) = delete;
    QzXContactSheetSorter& operator=(const QzXContactSheetSorter&) = delete;

    // Keeps keys (count entries, catalog order; not owned) and reads every
    // picture's value. False when the cache cannot be made.
    virtual bool Prepare(const int32_t* keys) = 0;
    // True when picture a (an index into the keys) belongs in front of b.
    virtual bool Compare(int a, int b) const = 0;
    // Indices into the keys in display order.
    virtual std::vector<int> Sort() const = 0;
    // Reads the value of the picture at index again (it was modified).
    virtual void Reread(int index) = 0;

    int GetCount() const { return m_count; }
    int GetCatalog() const { return m_catalog; }

    // The sorter of a sort mode (1 name, 2 size, 3 date, 4 type), null for
    // any other mode.
    static std::unique_ptr<QzXContactSheetSorter> Create(int sortMode, int catalog);

protected:
    // For sorters over values of their own.
    QzXContactSheetSorter(int catalog, int count) : m_catalog(catalog), m_count(count) {}
    int32_t KeyAt(int index) const { return m_keys[index]; }
    const int32_t* m_keys = nullptr;

private:
    int m_catalog;
    int m_count;
};

class QzXContactSheetLongSorter : public QzXContactSheetSorter
{
public:
    // A value that could not be read: below every real one, so it sorts last.
    static constexpr int64_t kNoValue = std::numeric_limits<int64_t>::min();

    using QzXContactSheetSorter::QzXContactSheetSorter;
    bool Prepare(const int32_t* keys) override;
    bool Compare(int a, int b) const override { return m_values[a] >= m_values[b]; }
    std::vector<int> Sort() const override;
    void Reread(int index) override;
    // The value of the picture at index, kNoValue when it cannot be read.
    virtual int64_t ValueOf(int index) = 0;
    int64_t CachedValue(int index) const { return m_values[index]; }

private:
    std::vector<int64_t> m_values;
};

class QzXContactSheetStringSorter : public QzXContactSheetSorter
{
public:
    using QzXContactSheetSorter::QzXContactSheetSorter;
    bool Prepare(const int32_t* keys) override;
    bool Compare(int a, int b) const override { return Less(a, b); }
    std::vector<int> Sort() const override;
    void Reread(int index) override;
    // The text of the picture at index (UTF-8); false when it is missing.
    virtual bool TextOf(int index, QString* out) = 0;

private:
    bool Less(int a, int b) const;
    void Read(int index);
    // Case-folded texts as code points, and whether each was read.
    std::vector<std::u32string> m_texts;
    std::vector<char> m_present;
};

class QzXContactSheetNameSorter : public QzXContactSheetStringSorter
{
public:
    using QzXContactSheetStringSorter::QzXContactSheetStringSorter;
    bool TextOf(int index, QString* out) override;
};

class QzXContactSheetTypeSorter : public QzXContactSheetStringSorter
{
public:
    using QzXContactSheetStringSorter::QzXContactSheetStringSorter;
    bool TextOf(int index, QString* out) override;
};

class QzXContactSheetSizeSorter : public QzXContactSheetLongSorter
{
public:
    using QzXContactSheetLongSorter::QzXContactSheetLongSorter;
    int64_t ValueOf(int index) override;
};

class QzXContactSheetDateSorter : public QzXContactSheetLongSorter
{
public:
    using QzXContactSheetLongSorter::QzXContactSheetLongSorter;
    // When the picture was taken: a movie's own creation time, a picture's
    // shot date; for a file that has neither, when the file was last
    // changed. kNoValue without a document file or any of these dates.
    int64_t ValueOf(int index) override;

    // The shot date of the text, as the catalog gives it or as the file
    // holds it ("YYYY:MM:DD HH:MM:SS", local time) in seconds; kNoValue when
    // the text is no such date.
    static int64_t ExifSeconds(const char* text);
};

// The texts compared by the string sorters: one Unicode case folding.
QString QzContactSheetFoldCase(const QString& text);
