/*
 * Turns a settings map into INI text and back, for QSettings to call through the format registered
 * at the end. Reading cuts the data into trimmed lines, lets each header set the section for the
 * lines after it, and joins section and value name into one key. Writing groups the keys by path
 * and puts each group under one header. The Encode and Decode functions work in pairs and must
 * change together, since what one writes the other has to read back.
 */
#include "platform/settings/QzSettingsIni.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <limits>

namespace {

// Tested as unsigned because char may be signed: UTF-8 bytes from 0x80 up would then count as
// below 0x20 and be escaped. '%' is in the list so that a literal one is not taken for an escape
// on reading.
bool IsNameByteToEscape(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == '%' || c == '=' || c == '"' || c == '[' || c == ']' ||
           c == ';' || c == '#';
}

// For '=' (0x3D) the high half is 3 and the low half 13, which gives %3D.
void AppendPercent(QByteArray& out, unsigned char u) {
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[u >> 4];
    out += kHex[u & 15];
}

QByteArray EncodeName(const QString& name) {
    const QByteArray bytes = name.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Spaces at either end would be lost to the trimming of lines.
        const bool edgeSpace = c == ' ' && (i == 0 || i == bytes.size() - 1);
        if (IsNameByteToEscape(c) || edgeSpace)
            AppendPercent(out, static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A '%' without two hex digits after it is kept, so a hand-written "50%" reads as it stands. The
// bytes are gathered first and converted at the end, because one character may span several
// escapes, as in %C3%A9.
QString DecodeName(const QByteArray& bytes) {
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size() && HexValue(bytes[i + 1]) >= 0 &&
            HexValue(bytes[i + 2]) >= 0) {
            out += char(HexValue(bytes[i + 1]) * 16 + HexValue(bytes[i + 2]));
            i += 2;
        } else {
            out += bytes[i];
        }
    }
    return QString::fromUtf8(out);
}

// Splits before encoding, so the '/' between levels stays bare. Empty parts are dropped: "A//B" is
// written as "A/B".
QByteArray EncodeSection(const QString& path) {
    QByteArray out;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (!out.isEmpty()) out += '/';
        out += EncodeName(part);
    }
    return out;
}

// Trims each part before decoding it, so "[ A / B ]" names "A/B" while a space written as %20
// survives.
QString DecodeSection(const QByteArray& bytes) {
    QStringList parts;
    for (const QByteArray& part : bytes.split('/')) {
        const QString name = DecodeName(part.trimmed());
        if (!name.isEmpty()) parts << name;
    }
    return parts.join(u'/');
}

QByteArray EncodeText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QByteArray out = "\"";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20 || u == 0x7F) {
                out += "\\x";
                // Padded to two digits because DecodeQuoted reads exactly two: byte 1 becomes
                // \x01.
                out += QByteArray::number(u, 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

// Stops at the first quote that is not escaped and ignores what follows it; without a closing
// quote the text runs to the end of the line. A lone backslash at the end is kept.
QString DecodeQuoted(const QByteArray& bytes) {
    QByteArray out;
    for (qsizetype i = 1; i < bytes.size(); ++i) {  // bytes[0] is the opening quote
        const char c = bytes[i];
        if (c == '"') break;
        if (c != '\\' || i + 1 >= bytes.size()) {
            out += c;
            continue;
        }
        const char e = bytes[++i];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x':
            // Here i stands on the 'x'. Without two hex digits after it only the backslash is
            // dropped.
            if (i + 2 < bytes.size() && HexValue(bytes[i + 1]) >= 0 &&
                HexValue(bytes[i + 2]) >= 0) {
                out += char(HexValue(bytes[i + 1]) * 16 + HexValue(bytes[i + 2]));
                i += 2;
            } else {
                out += e;
            }
            break;
        default:
            out += e;  // \" and \\ and anything unknown: the character itself
        }
    }
    return QString::fromUtf8(out);
}

// A whole number in the range of 32 bits, written plainly: an optional sign
// and digits only.
bool ParseNumber(const QByteArray& bytes, int* value) {
    qsizetype i = 0;
    if (i < bytes.size() && (bytes[i] == '-' || bytes[i] == '+')) ++i;
    if (i == bytes.size()) return false;
    for (qsizetype j = i; j < bytes.size(); ++j)
        if (bytes[j] < '0' || bytes[j] > '9') return false;
    bool ok = false;
    // The digits were checked above because toLongLong alone would also accept spaces around the
    // number. 2147483648 passes that check but exceeds the largest int, so it is refused here and
    // the caller keeps it as text.
    const qlonglong v = bytes.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    *value = int(v);
    return true;
}

// The quote is tested first, so "85" in quotes stays a text while a bare 85 becomes an int.
// Nothing after the '=' gives an empty text.
QVariant DecodeValue(const QByteArray& bytes) {
    if (bytes.startsWith('"')) return DecodeQuoted(bytes);
    int number = 0;
    if (ParseNumber(bytes, &number)) return number;
    return QString::fromUtf8(bytes);
}

// The types written bare. Others go out as quoted text, so a bool true reads back as the text
// "true".
bool IsNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool QzReadSettingsIni(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray data = device.readAll();
    QString section;
    for (const QByteArray& rawLine : data.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            // Takes the last bracket; a header without one uses the rest of the line. "[]" leads
            // back to the application key's own values.
            const qsizetype close = line.lastIndexOf(']');
            section = DecodeSection(close > 0 ? line.mid(1, close - 1) : line.mid(1));
            continue;
        }
        // Splits at the first '=', since those within names are escaped, while a value may hold
        // more of them. A line with none, or with nothing before it, is skipped.
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0) continue;
        const QString name = DecodeName(line.left(equals).trimmed());
        // A name with a '/' would land in another section once joined to the path.
        if (name.isEmpty() || name.contains(u'/')) continue;
        const QVariant value = DecodeValue(line.mid(equals + 1).trimmed());
        // When a key occurs twice, the later line wins.
        map.insert(section.isEmpty() ? name : section + u'/' + name, value);
    }
    return true;
}

bool QzWriteSettingsIni(QIODevice& device, const QSettings::SettingsMap& map) {
    struct Section {
        QString path;
        QList<QPair<QString, QVariant>> values;
    };
    // Keyed by the folded path, so that the application key's own values
    // ("") come first and a section spelt two ways is written once.
    QMap<QString, Section> sections;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // "Sub/Section/Zoom" gives the path "Sub/Section" and the name "Zoom"; a key without '/'
        // has an empty path.
        const qsizetype slash = it.key().lastIndexOf(u'/');
        const QString path = slash < 0 ? QString() : it.key().left(slash);
        Section& section = sections[path.toCaseFolded()];
        // The first spelling met names the section for all spellings that fold to it.
        if (section.values.isEmpty()) section.path = path;
        section.values.append({it.key().mid(slash + 1), it.value()});
    }
    QByteArray out;
    for (const Section& section : std::as_const(sections)) {
        // The values with an empty path must stay ahead of every header, or they would be read as
        // part of a section.
        if (!section.path.isEmpty()) {
            if (!out.isEmpty()) out += '\n';
            out += '[' + EncodeSection(section.path) + "]\n";
        }
        for (const auto& [name, value] : section.values) {
            out += EncodeName(name) + '=';
            out += IsNumber(value) ? QByteArray::number(value.toLongLong())
                                   : EncodeText(value.toString());
            out += '\n';
        }
    }
    // A short write, or the -1 of a failed one, differs from the size and reports failure.
    return device.write(out) == out.size();
}

// The static makes registration happen once, even with several threads calling; QSettings has room
// for only a limited number of custom formats.
QSettings::Format QzSettingsIniFormat() {
    // Case is left to QzSettingsKey: QSettings keeps keys of custom formats
    // case-sensitive on this platform whatever it is asked.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), QzReadSettingsIni, QzWriteSettingsIni);
    return format;
}
