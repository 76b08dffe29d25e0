// The index sorters against a literal port of the insertion the index
// document was first written with: every new picture goes in front of the
// first already placed picture it compares true against.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "browser/index/QzXContactSheetSorter.h"

namespace {

// Values of a made-up catalog; a missing one is a null string or no value.
struct SorterCatalog {
    std::vector<QString> names;
    std::vector<int64_t> numbers;
};

class TableTextSorter : public QzXContactSheetStringSorter
{
public:
    explicit TableTextSorter(const std::vector<QString>& texts)
        : QzXContactSheetStringSorter(-1, static_cast<int>(texts.size())), m_table(texts) {}
    bool TextOf(int index, QString* out) override {
        if (m_table[static_cast<size_t>(index)].isNull()) return false;
        *out = m_table[static_cast<size_t>(index)];
        return true;
    }

private:
    std::vector<QString> m_table;
};

class TableNumberSorter : public QzXContactSheetLongSorter
{
public:
    explicit TableNumberSorter(const std::vector<int64_t>& values)
        : QzXContactSheetLongSorter(-1, static_cast<int>(values.size())), m_table(values) {}
    int64_t ValueOf(int index) override { return m_table[static_cast<size_t>(index)]; }

private:
    std::vector<int64_t> m_table;
};

// The insertion, step by step as first written (with int positions).
std::vector<int> InsertionOrder(const QzXContactSheetSorter& sorter) {
    const int count = sorter.GetCount();
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
    for (int i = 1; i < count; ++i) {
        int j = 0;
        while (j < i && !sorter.Compare(i, order[static_cast<size_t>(j)])) ++j;
        if (j == i) {
            order[static_cast<size_t>(i)] = i;
            continue;
        }
        for (int k = i; k > j; --k)
            order[static_cast<size_t>(k)] = order[static_cast<size_t>(k - 1)];
        order[static_cast<size_t>(j)] = i;
    }
    return order;
}

std::vector<int> SortedBy(QzXContactSheetSorter& sorter) {
    std::vector<int32_t> keys(static_cast<size_t>(sorter.GetCount()), 0);
    EXPECT_TRUE(sorter.Prepare(keys.data()));
    return sorter.Sort();
}

}  // namespace

// Random catalogs full of ties: names from a few stems in mixed case (case
// twins), missing texts, empty texts, accented letters; numbers from a small
// range so many are equal, unreadable ones among them.
TEST(ContactSheetSorter, StableSortGivesTheInsertionsOrderOnRandomCatalogs) {
    std::mt19937 random(20261217);
    const std::vector<QString> stems = {QStringLiteral("a"),      QStringLiteral("B"),
                                        QStringLiteral("img_01"), QStringLiteral("IMG_01"),
                                        QStringLiteral("Ärger"),  QStringLiteral("ärger"),
                                        QStringLiteral("z"),      QStringLiteral("")};
    for (int round = 0; round < 500; ++round) {
        // Mostly small catalogs, now and then one of up to 2,000 pictures: the
        // literal insertion is quadratic.
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        const int count = round % 250 == 0 ? 2000 : static_cast<int>(2000 * u * u * u * u);
        std::vector<QString> texts;
        std::vector<int64_t> numbers;
        for (int i = 0; i < count; ++i) {
            const unsigned pick = random() % 10;
            texts.push_back(pick == 0
                                ? QString()
                                : stems[random() % stems.size()] + QString::number(random() % 3));
            numbers.push_back(pick == 1 ? QzXContactSheetLongSorter::kNoValue
                                        : static_cast<int64_t>(random() % 7) * 1'000'000'000LL);
        }
        TableTextSorter text(texts);
        TableNumberSorter number(numbers);
        const std::vector<int> textOrder = SortedBy(text);
        ASSERT_EQ(textOrder, InsertionOrder(text)) << "round " << round;
        const std::vector<int> numberOrder = SortedBy(number);
        ASSERT_EQ(numberOrder, InsertionOrder(number)) << "round " << round;
    }
}

// The order itself, worked out by hand: texts ascend with missing first and
// ties in catalog order; numbers descend, ties latest first, unreadable last.
TEST(ContactSheetSorter, OrdersOfSmallCatalogs) {
    {
        TableTextSorter sorter({QStringLiteral("b.jpg"), QString(), QStringLiteral("A.jpg"),
                                QStringLiteral("a.JPG"), QStringLiteral("")});
        EXPECT_EQ(SortedBy(sorter), (std::vector<int>{1, 4, 2, 3, 0}));
    }
    {
        const int64_t none = QzXContactSheetLongSorter::kNoValue;
        TableNumberSorter sorter({5, none, 7, 5, 0, -3, 5});
        EXPECT_EQ(SortedBy(sorter), (std::vector<int>{2, 6, 3, 0, 4, 5, 1}));
    }
    {
        TableNumberSorter one({42});
        EXPECT_EQ(SortedBy(one), (std::vector<int>{0}));
        TableTextSorter none(std::vector<QString>{});
        EXPECT_TRUE(SortedBy(none).empty());
    }
}

// Case-insensitive means one Unicode simple case folding, not ASCII alone:
// letters beyond ASCII tie with their other case, and a folded text sorts
// by code point.
TEST(ContactSheetSorter, CaseFoldingIsUnicode) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"ÉTÉ.jpg", "été.jpg", true},   {"ΣΟΦΙΑ", "σοφια", true},     {"final σ", "final ς", true},
        {"ДОМ", "дом", true},           {"Straße", "STRASSE", false}, {"ǅ", "ǆ", true},
        {"IMG_0001", "img_0001", true},
    };
    for (const Case& c : cases) {
        const QString a = QzContactSheetFoldCase(QString::fromUtf8(c.a));
        const QString b = QzContactSheetFoldCase(QString::fromUtf8(c.b));
        EXPECT_EQ(a == b, c.equal) << c.a << " / " << c.b;
    }
    // b after both a and A; Z (90) after a under folding though it is before
    // it in byte order; a character above U+FFFF after U+FFFD.
    TableTextSorter sorter({QStringLiteral("b"), QStringLiteral("Z"), QStringLiteral("A"),
                            QString::fromUtf8("\U0001F600"), QString::fromUtf8("\uFFFD"),
                            QStringLiteral("a")});
    EXPECT_EQ(SortedBy(sorter), (std::vector<int>{2, 5, 0, 1, 4, 3}));
}
