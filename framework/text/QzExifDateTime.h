// The date and time texts of picture files ("YYYY:MM:DD HH:MM:SS", as Exif
// writes them) read into a struct tm and shown in the user's locale.
//
// Only real dates are taken: years 1970 to 2038, months 1 to 12 and days
// that exist in their month (30 February is refused rather than moved into
// March), hours 0 to 23, minutes and seconds 0 to 59.
#pragma once

#include <QString>
#include <ctime>

// 1 and the local time of that moment in *time (daylight saving as the time
// zone has it, weekday and day of the year filled in), or 0 when the text is
// not such a date. The year, month and day end at the first ':', the next
// ':' and the next space; without those three the text is not a date. Time
// parts are taken while further ':' follow (the hour before the first, the
// minute before the second, the second after it); missing ones are 0.
int QzParseExifDateTime(const char* text, struct tm* time);

// The date (long when longForm is non-zero, else short), a space and the
// time with seconds, in the current locale; empty when the text is not a
// date. The locale's formats are read again first.
QString QzFormatExifDateTime(const char* text, int longForm);
// The short date alone; empty when the text is not a date.
QString QzFormatExifDate(const char* text);
