#include "framework/text/QzExifDateTime.h"

#include <cctype>
#include <cstring>

#include "framework/text/QzLocaleFormats.h"

namespace {

// The number at the start of [begin, end) read the way atoi reads: leading
// white space, a sign, digits, whatever follows ignored; 0 without digits.
// Large numbers stop growing rather than overflow: they are refused anyway.
int LeadingNumber(const char* begin, const char* end) {
    const char* p = begin;
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    long value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (value < 1000000) value = value * 10 + (*p - '0');
    return int(negative ? -value : value);
}

// Reads the number before the next separator from *cursor and moves past
// the separator; false when there is no separator.
bool TakeNumberBefore(const char** cursor, char separator, int* value) {
    const char* at = std::strchr(*cursor, separator);
    if (!at) return false;
    *value = LeadingNumber(*cursor, at);
    *cursor = at + 1;
    return true;
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

int QzParseExifDateTime(const char* text, struct tm* time) {
    if (!text || !time) return 0;
    const char* cursor = text;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!TakeNumberBefore(&cursor, ':', &year) || !TakeNumberBefore(&cursor, ':', &month) ||
        !TakeNumberBefore(&cursor, ' ', &day))
        return 0;
    if (TakeNumberBefore(&cursor, ':', &hour) && TakeNumberBefore(&cursor, ':', &minute))
        second = LeadingNumber(cursor, cursor + std::strlen(cursor));
    if (year < 1970 || year > 2038 || month < 1 || month > 12 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return 0;
    // mktime would carry a day past the month's end into the next month.
    if (day < 1 || day > DaysInMonth(year, month)) return 0;
    struct tm local = {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;  // the time zone decides
    mktime(&local);
    *time = local;
    return 1;
}

QString QzFormatExifDateTime(const char* text, int longForm) {
    QzLoadLocaleFormats();
    struct tm time = {};
    if (!QzParseExifDateTime(text, &time)) return QString();
    return QzFormatDateText(time, longForm ? 0 : kQzDateShort) + u' ' + QzFormatTimeText(time, 0);
}

QString QzFormatExifDate(const char* text) {
    QzLoadLocaleFormats();
    struct tm time = {};
    if (!QzParseExifDateTime(text, &time)) return QString();
    return QzFormatDateText(time, kQzDateShort);
}
