#include "browser/index/QzXContactSheetSorter.h"

#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <ctime>
#include <numeric>

#include "browser/rename/QzPictureFacts.h"
#include "core/base/QzString.h"
#include "framework/text/QzExifDateTime.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/movie/QzXQuickTimeDocFile.h"
#include "platform/broker/QzXCatalogServer.h"

namespace {

// The catalog's property of the shot date (index 5 of the property table).
constexpr int kShotDateProperty = 5;

}  // namespace

QzXContactSheetSorter::QzXContactSheetSorter(int catalog)
    : m_catalog(catalog), m_count(std::max(0, QzCS_NumberOfImages(catalog))) {}

std::unique_ptr<QzXContactSheetSorter> QzXContactSheetSorter::Create(int sortMode, int catalog) {
    switch (sortMode) {
    case 1:
        return std::make_unique<QzXContactSheetNameSorter>(catalog);
    case 2:
        return std::make_unique<QzXContactSheetSizeSorter>(catalog);
    case 3:
        return std::make_unique<QzXContactSheetDateSorter>(catalog);
    case 4:
        return std::make_unique<QzXContactSheetTypeSorter>(catalog);
    default:
        return nullptr;
    }
}

// ---- numbers ----

bool QzXContactSheetLongSorter::Prepare(const int32_t* keys) {
    m_keys = keys;
    m_values.assign(static_cast<size_t>(GetCount()), kNoValue);
    for (int i = 0; i < GetCount(); ++i) m_values[static_cast<size_t>(i)] = ValueOf(i);
    return true;
}

void QzXContactSheetLongSorter::Reread(int index) {
    if (m_keys && index >= 0 && index < GetCount())
        m_values[static_cast<size_t>(index)] = ValueOf(index);
}

std::vector<int> QzXContactSheetLongSorter::Sort() const {
    std::vector<int> order(static_cast<size_t>(GetCount()));
    std::iota(order.begin(), order.end(), 0);
    // Inserting each picture in front of the first placed one it is >= puts
    // it before its equals: larger first, equals latest first.
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const int64_t va = m_values[static_cast<size_t>(a)];
        const int64_t vb = m_values[static_cast<size_t>(b)];
        return va != vb ? va > vb : a > b;
    });
    return order;
}

// ---- texts ----

QString QzContactSheetFoldCase(const QString& text) {
    QString folded;
    folded.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) {
            folded.append(QChar(QChar::highSurrogate(f)));
            folded.append(QChar(QChar::lowSurrogate(f)));
        } else {
            folded.append(QChar(static_cast<char16_t>(f)));
        }
    }
    return folded;
}

bool QzXContactSheetStringSorter::Prepare(const int32_t* keys) {
    m_keys = keys;
    m_texts.assign(static_cast<size_t>(GetCount()), std::u32string());
    m_present.assign(static_cast<size_t>(GetCount()), 0);
    for (int i = 0; i < GetCount(); ++i) Read(i);
    return true;
}

void QzXContactSheetStringSorter::Read(int index) {
    const auto at = static_cast<size_t>(index);
    QString text;
    m_present[at] = TextOf(index, &text) ? 1 : 0;
    const QList<uint> folded = QzContactSheetFoldCase(text).toUcs4();
    m_texts[at].assign(folded.begin(), folded.end());
}

void QzXContactSheetStringSorter::Reread(int index) {
    if (m_keys && index >= 0 && index < GetCount()) Read(index);
}

bool QzXContactSheetStringSorter::Less(int a, int b) const {
    const auto ia = static_cast<size_t>(a), ib = static_cast<size_t>(b);
    if (!m_present[ia]) return m_present[ib] != 0;
    // Code-point order: UTF-16 unit order would put characters above U+FFFF
    // before U+E000..U+FFFF.
    return m_present[ib] && m_texts[ia] < m_texts[ib];
}

std::vector<int> QzXContactSheetStringSorter::Sort() const {
    std::vector<int> order(static_cast<size_t>(GetCount()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return Less(a, b); });
    return order;
}

bool QzXContactSheetNameSorter::TextOf(int index, QString* out) {
    QzString name;
    if (QzCS_ImageFileName(KeyAt(index), &name) != 0) return false;
    *out = QString::fromUtf8(name.GetText());
    return true;
}

bool QzXContactSheetTypeSorter::TextOf(int index, QString* out) {
    QzString text, format("");
    if (QzCS_ImageProperty(KeyAt(index), 0, &text, &format) != 0) return false;
    *out = QString::fromUtf8(text.GetText());
    return true;
}

// ---- the two numbers ----

int64_t QzXContactSheetSizeSorter::ValueOf(int index) {
    int size = 0;
    if (QzCS_ImageFileSize(KeyAt(index), &size) != 0) return kNoValue;
    // The broker answers 32 bits; a file past 2 GB reads negative there.
    return static_cast<int64_t>(static_cast<uint32_t>(size));
}

int64_t QzXContactSheetDateSorter::ExifSeconds(const char* text) {
    struct tm shot = {};
    if (!text || !QzParseExifDateTime(text, &shot)) return kNoValue;
    const time_t t = std::mktime(&shot);
    return t == static_cast<time_t>(-1) ? kNoValue : static_cast<int64_t>(t);
}

int64_t QzXContactSheetDateSorter::ValueOf(int index) {
    const int32_t key = KeyAt(index);
    QzXDocumentFile* document = QzCS_ImageDocFile(key);
    if (!document) return kNoValue;
    QzString name;
    document->GetFileName(&name);
    const QString path = QString::fromUtf8(name.GetText());
    if (auto* movie = dynamic_cast<QzXQuickTimeDocFile*>(document)) {
        // The creation time is read from the movie's header when it opens.
        if (movie->GetCreationTime() == 0) movie->Open(nullptr);
        if (movie->GetCreationTime() != 0) return static_cast<int64_t>(movie->GetCreationTime());
    } else {
        // The catalog's text of the shot date is the Exif text for the
        // camera's pictures; for files it may be the text shown to the user,
        // which does not read back, and then the file tells its own date.
        QzString text, format("");
        if (QzCS_ImageProperty(key, kShotDateProperty, &text, &format) == 0) {
            const int64_t shot = ExifSeconds(text.GetText());
            if (shot != kNoValue) return shot;
        }
        if (!path.isEmpty()) {
            const QzPictureFacts facts = QzReadPictureFacts(path);
            if (facts.kind == QzPictureFacts::kPicture && facts.when.isValid())
                return facts.when.toSecsSinceEpoch();
        }
    }
    // Without a date of its own a picture goes by its file's.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile()) return kNoValue;
    return file.lastModified().toSecsSinceEpoch();
}
