// Date and time texts in the user's locale.
//
// The locale's formats are gathered into QzLocaleFormats (refreshed by
// QzLoadLocaleFormats) from the default QLocale, which is the user's locale
// unless the program sets another. Long dates are built from the locale's
// date picture (d, M, y and quoted literals, the letters Qt uses) one field
// at a time, so that the day of the week can be left out of them.
// Times are written by our own rule (hour, minute and second joined by the
// locale's separator, the AM or PM designator after a 12-hour time) so that
// every time in the program has the same shape whatever the locale puts
// around it.
//
// UI thread only: the formats are process-wide.
#pragma once

#include <QString>
#include <ctime>

struct QzLocaleFormats {
    int hour24 = 0;           // the locale shows hours 0 to 23
    int hourLeadingZero = 1;  // "09" rather than "9"
    QString dateSeparator = QStringLiteral("/");
    QString timeSeparator = QStringLiteral(":");
    QString amDesignator = QStringLiteral("AM");
    QString pmDesignator = QStringLiteral("PM");
    QString shortDatePicture = QStringLiteral("MM/dd/yy");
    QString longDatePicture = QStringLiteral("ddd', 'MMMM' 'dd', 'yyyy");
    QString dayNames[7];  // Sunday first
    QString shortDayNames[7];
    QString monthNames[12];  // January first
    QString shortMonthNames[12];
};

// The long-date picture used when the locale's names no date field.
inline constexpr const char* kQzDefaultLongDatePicture = "ddd', 'MMMM' 'dd', 'yyyy";

// Reads the formats of the default locale; parts the locale leaves empty keep
// the defaults above. The texts below read them on first use; after a change
// of locale they are read again only here.
void QzLoadLocaleFormats();
const QzLocaleFormats& QzGetLocaleFormats();

// Flags of QzFormatDateText and QzFormatTimeText.
constexpr int kQzDateShort = 0x1;      // the locale's short date, else the long date
constexpr int kQzDateNoWeekday = 0x2;  // the long date without its day of the week
constexpr int kQzTime24Hour = 0x1;     // hours 0 to 23 whatever the locale says
constexpr int kQzTimeNoSeconds = 0x4;

// The date of tm (tm_year, tm_mon, tm_mday; tm_wday for the day's name).
QString QzFormatDateText(const struct tm& time, int flags);
// The time of tm (tm_hour, tm_min, tm_sec).
QString QzFormatTimeText(const struct tm& time, int flags);

// The long date of tm by a date picture, with the names of formats. The text
// is made of the picture's day of the week (three or more d), month (M),
// year (y) and day (one or two d), the first of each, each followed by the
// literal text after it, in the order the picture names them: MM two digits,
// M the number, MMM the short and MMMM the full name; yyyy four digits, a
// shorter run the year modulo 100; dd two digits, d the number; ddd the short
// and dddd the full day name. A picture that names none of day, month and
// year is read as kQzDefaultLongDatePicture.
QString QzFormatLongDate(const QString& picture, const struct tm& time, bool withWeekday,
                         const QzLocaleFormats& formats);
