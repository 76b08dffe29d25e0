/*
 * Turns a struct tm into date and time text with formats gathered from the default QLocale into
 * one process-wide record. QzLoadLocaleFormats builds a fresh record and then replaces the shared
 * one; the time and long-date writers reach it through LoadedFormats. Long dates go through
 * Tokenise, which cuts a picture into fields and literals that QzFormatLongDate joins again. Short
 * dates bypass the record and ask QLocale directly.
 */
#include "framework/text/QzLocaleFormats.h"

#include <QDate>
#include <QLocale>
#include <QVector>

namespace {

QzLocaleFormats g_formats;
bool g_formatsLoaded = false;

// The formats, read on first use when nobody has read them yet.
const QzLocaleFormats& LoadedFormats() {
    if (!g_formatsLoaded) QzLoadLocaleFormats();
    return g_formats;
}

bool IsFieldLetter(QChar c) { return c == u'd' || c == u'M' || c == u'y'; }

// One piece of a picture: a run of one field letter, or literal text.
struct PictureToken {
    QChar letter;  // null for literal text
    int count;     // run length of the letter
    QString text;  // the literal text
};

// Splits a picture into field runs and literal texts. Quoted text is
// literal, '' is a quote; other letters than d, M and y are literal too.
QVector<PictureToken> Tokenise(const QString& picture) {
    QVector<PictureToken> tokens;
    // Joins neighbouring literals into one token, so that whatever stands between two fields is a
    // single token. DateSeparatorOf and QzFormatLongDate rely on this, as they look only at the
    // one token after a field.
    auto appendLiteral = [&tokens](const QString& text) {
        if (text.isEmpty()) return;
        if (!tokens.isEmpty() && tokens.last().letter.isNull())
            tokens.last().text += text;
        else
            tokens.append({QChar(), 0, text});
    };
    qsizetype i = 0;
    while (i < picture.size()) {
        const QChar c = picture[i];
        if (c == u'\'') {
            if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                appendLiteral(QStringLiteral("'"));
                i += 2;
                continue;
            }
            QString text;
            ++i;
            // Inside quotes a doubled quote stands for one, so 'o''clock' gives o'clock. A quote
            // that is not closed takes the rest of the picture as literal.
            while (i < picture.size()) {
                if (picture[i] == u'\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += picture[i++];
            }
            appendLiteral(text);
        } else if (IsFieldLetter(c)) {
            // The run ends where the letter changes: dddd is one token of count 4, while ddMM is
            // two tokens of count 2.
            qsizetype end = i;
            while (end < picture.size() && picture[end] == c) ++end;
            tokens.append({c, int(end - i), QString()});
            i = end;
        } else {
            appendLiteral(QString(c));
            ++i;
        }
    }
    return tokens;
}

// What stands between the hour and the minute of a Qt time format.
QString TimeSeparatorOf(const QString& format) {
    qsizetype i = 0;
    while (i < format.size() && format[i] != u'h' && format[i] != u'H') ++i;
    if (i == format.size()) return QString();
    while (i < format.size() && (format[i] == u'h' || format[i] == u'H')) ++i;
    QString separator;
    // Quotes are dropped but their content is kept, and an m inside them does not end the
    // separator: "HH:mm" gives ":" and "HH 'h' mm" gives " h ".
    bool quoted = false;
    for (; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == u'm') break;
        separator += c;
    }
    return separator;
}

// Whether a Qt time format shows hours 0 to 23: no AM/PM marker outside
// quotes.
bool Is24Hour(const QString& format) {
    // A doubled quote flips the state twice and so leaves it unchanged. "h:mm AP" is a 12-hour
    // format, "HH:mm" a 24-hour one.
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && (c == u'a' || c == u'A')) return false;
    }
    return true;
}

bool HourHasLeadingZero(const QString& format) {
    return format.contains(QStringLiteral("hh")) || format.contains(QStringLiteral("HH"));
}

// The literal between the first two fields of a date picture.
QString DateSeparatorOf(const QString& picture) {
    const QVector<PictureToken> tokens = Tokenise(picture);
    // Looks for field, literal, field in a row: "M/d/yy" gives "/" at once, and literal text
    // before the first field is passed over. Two fields that touch have no literal between them,
    // so the search moves on.
    for (qsizetype i = 0; i + 2 < tokens.size(); ++i)
        if (!tokens[i].letter.isNull() && tokens[i + 1].letter.isNull() &&
            !tokens[i + 2].letter.isNull())
            return tokens[i + 1].text;
    return QString();
}

void KeepUnlessEmpty(QString& target, const QString& value) {
    if (!value.isEmpty()) target = value;
}

}  // namespace

void QzLoadLocaleFormats() {
    const QLocale locale;
    // Starting from the built-in defaults rather than from g_formats keeps values of an earlier
    // locale from surviving where the new one has none.
    QzLocaleFormats formats;
    const QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    formats.hour24 = Is24Hour(timeFormat) ? 1 : 0;
    formats.hourLeadingZero = HourHasLeadingZero(timeFormat) ? 1 : 0;
    KeepUnlessEmpty(formats.timeSeparator, TimeSeparatorOf(timeFormat));
    KeepUnlessEmpty(formats.amDesignator, locale.amText());
    KeepUnlessEmpty(formats.pmDesignator, locale.pmText());
    KeepUnlessEmpty(formats.shortDatePicture, locale.dateFormat(QLocale::ShortFormat));
    KeepUnlessEmpty(formats.longDatePicture, locale.dateFormat(QLocale::LongFormat));
    // Must follow the line that settles shortDatePicture, because the separator is cut out of that
    // picture, be it the locale's or the default.
    KeepUnlessEmpty(formats.dateSeparator, DateSeparatorOf(formats.shortDatePicture));
    // Qt counts days from Monday (1) to Sunday (7).
    for (int day = 0; day < 7; ++day) {
        // The name arrays are indexed by tm_wday, where Sunday is 0, so index 0 takes Qt's day 7
        // and 1 to 6 stay as they are.
        const int qtDay = day == 0 ? 7 : day;
        formats.dayNames[day] = locale.dayName(qtDay, QLocale::LongFormat);
        formats.shortDayNames[day] = locale.dayName(qtDay, QLocale::ShortFormat);
    }
    for (int month = 0; month < 12; ++month) {
        formats.monthNames[month] = locale.monthName(month + 1, QLocale::LongFormat);
        formats.shortMonthNames[month] = locale.monthName(month + 1, QLocale::ShortFormat);
    }
    g_formats = formats;
    g_formatsLoaded = true;
}

const QzLocaleFormats& QzGetLocaleFormats() { return LoadedFormats(); }

// The flag values overlap between the two writers: 0x1 means 24 hours here and the short date in
// QzFormatDateText, so flags meant for one must not be passed to the other.
QString QzFormatTimeText(const struct tm& time, int flags) {
    const QzLocaleFormats& formats = LoadedFormats();
    const bool hour24 = formats.hour24 || (flags & kQzTime24Hour);
    int hour = time.tm_hour;
    if (!hour24) {
        // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
        hour %= 12;
        if (hour == 0) hour = 12;
    }
    QString text =
        formats.hourLeadingZero ? QString::asprintf("%02d", hour) : QString::number(hour);
    text += formats.timeSeparator + QString::asprintf("%02d", time.tm_min);
    if (!(flags & kQzTimeNoSeconds))
        text += formats.timeSeparator + QString::asprintf("%02d", time.tm_sec);
    // The designator is chosen from tm_hour, since hour has been reduced by now: 0 is AM and 12 is
    // PM.
    if (!hour24) text += u' ' + (time.tm_hour < 12 ? formats.amDesignator : formats.pmDesignator);
    return text;
}

// Works in two passes: the first records for each part its place in the picture and its finished
// text, the second joins the texts by rising place. "ddd', 'MMMM' 'dd', 'yyyy" has the weekday at
// token 0, month at 2, day at 4 and year at 6. Literal text before the first field belongs to no
// part and is not written.
QString QzFormatLongDate(const QString& picture, const struct tm& time, bool withWeekday,
                         const QzLocaleFormats& formats) {
    const QVector<PictureToken> tokens = Tokenise(picture);
    enum Part { kWeekday, kMonth, kYear, kDay, kPartCount };
    // Where in the picture each part is first named (-1: not named) and its text.
    qsizetype position[kPartCount] = {-1, -1, -1, -1};
    QString text[kPartCount];
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const PictureToken& token = tokens[i];
        if (token.letter.isNull()) continue;
        Part part;
        QString value;
        if (token.letter == u'M') {
            part = kMonth;
            const int month = time.tm_mon;
            // A month outside 0 to 11 leaves the name empty instead of reading past the arrays;
            // the weekday is guarded in the same way below.
            const bool named = month >= 0 && month < 12;
            if (token.count == 1)
                value = QString::number(month + 1);
            else if (token.count == 2)
                value = QString::asprintf("%02d", month + 1);
            else if (named)
                value =
                    token.count == 3 ? formats.shortMonthNames[month] : formats.monthNames[month];
        } else if (token.letter == u'y') {
            part = kYear;
            const int year = time.tm_year + 1900;
            value = token.count >= 4 ? QString::number(year) : QString::number(year % 100);
        } else if (token.count >= 3) {
            part = kWeekday;
            const int day = time.tm_wday;
            if (day >= 0 && day < 7)
                value = token.count == 3 ? formats.shortDayNames[day] : formats.dayNames[day];
        } else {
            part = kDay;
            value = token.count == 2 ? QString::asprintf("%02d", time.tm_mday)
                                     : QString::number(time.tm_mday);
        }
        // Only the first naming of a part counts; a repeat is dropped together with the literal
        // after it.
        if (position[part] >= 0) continue;
        position[part] = i;
        // The literal text after the field belongs to it.
        if (i + 1 < tokens.size() && tokens[i + 1].letter.isNull()) value += tokens[i + 1].text;
        text[part] = value;
    }
    if (position[kMonth] < 0 && position[kYear] < 0 && position[kDay] < 0) {
        const QString fallback = QString::fromLatin1(kQzDefaultLongDatePicture);
        // Ends the recursion: the default picture is tried once at most, even if it too should
        // name no date field.
        if (picture == fallback) return QString();
        return QzFormatLongDate(fallback, time, withWeekday, formats);
    }
    // The weekday takes its trailing literal with it, so with English names "Wed, March 05, 2025"
    // becomes "March 05, 2025" without a stray comma.
    if (!withWeekday) position[kWeekday] = -1;
    QString result;
    // Starting at -1 lets a part at token 0 qualify, while parts that are not named, also -1, are
    // never greater than from and so are not picked.
    qsizetype from = -1;
    // The parts in the order the picture names them.
    for (int emitted = 0; emitted < kPartCount; ++emitted) {
        int next = -1;
        for (int part = 0; part < kPartCount; ++part)
            if (position[part] > from && (next < 0 || position[part] < position[next])) next = part;
        if (next < 0) break;
        result += text[next];
        from = position[next];
    }
    return result;
}

QString QzFormatDateText(const struct tm& time, int flags) {
    if (flags & kQzDateShort) {
        const QDate date(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday);
        // A tm that is no real date gives an empty text.
        if (!date.isValid()) return QString();
        // The locale is asked afresh here, so a change of the default locale shows in short dates
        // at once, but in long dates only after QzLoadLocaleFormats.
        return QLocale().toString(date, QLocale::ShortFormat);
    }
    const QzLocaleFormats& formats = LoadedFormats();
    return QzFormatLongDate(formats.longDatePicture, time, !(flags & kQzDateNoWeekday), formats);
}
