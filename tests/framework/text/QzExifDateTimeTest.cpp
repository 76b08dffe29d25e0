// Exif date texts read into struct tm and shown in a fixed locale and time
// zone: which texts are dates, the long date built from a picture, times in
// 12- and 24-hour locales.
#include "framework/text/QzExifDateTime.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "framework/text/QzLocaleFormats.h"

namespace {

// Central European time with its daylight saving rule, written out so that
// no time-zone database is needed.
const char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

class ExifDateTimeTest : public ::testing::Test
{
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) savedZone_ = tz;
        ::setenv("TZ", kCentralEurope, 1);
        ::tzset();
    }
    void TearDown() override {
        if (savedZone_)
            ::setenv("TZ", savedZone_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        QLocale::setDefault(savedLocale_);
        QzLoadLocaleFormats();
    }
    static void UseLocale(const char* name) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        QzLoadLocaleFormats();
    }
    static struct tm Date(int year, int month, int day, int hour = 0, int minute = 0,
                          int second = 0) {
        struct tm time = {};
        time.tm_year = year - 1900;
        time.tm_mon = month - 1;
        time.tm_mday = day;
        time.tm_hour = hour;
        time.tm_min = minute;
        time.tm_sec = second;
        time.tm_wday = QDate(year, month, day).dayOfWeek() % 7;  // Qt: Monday 1 .. Sunday 7
        return time;
    }

private:
    std::optional<std::string> savedZone_;
    QLocale savedLocale_;
};

TEST_F(ExifDateTimeTest, WhichTextsAreDates) {
    const struct Case {
        const char* text;
        int year, month, day, hour, minute, second;
        int weekday;  // 0 Sunday
        int dst;
    } dates[] = {
        {"2001:07:04 15:09:05", 2001, 7, 4, 15, 9, 5, 3, 1},
        {"2001:01:15 08:00:00", 2001, 1, 15, 8, 0, 0, 1, 0},
        {"2000:02:29 12:00:00", 2000, 2, 29, 12, 0, 0, 2, 0},  // a leap year
        {"1970:01:01 00:00:00", 1970, 1, 1, 0, 0, 0, 4, 0},    // before the epoch in UTC
        {"2038:12:31 23:59:59", 2038, 12, 31, 23, 59, 59, 5, 0},
        // A date, a space and an hour without its colon: midnight.
        {"2001:07:04 15", 2001, 7, 4, 0, 0, 0, 3, 1},
        // An hour and a minute without a further colon: the minute is dropped.
        {"2001:07:04 15:09", 2001, 7, 4, 15, 0, 0, 3, 1},
    };
    for (const Case& c : dates) {
        struct tm time = {};
        ASSERT_EQ(QzParseExifDateTime(c.text, &time), 1) << c.text;
        EXPECT_EQ(time.tm_year + 1900, c.year) << c.text;
        EXPECT_EQ(time.tm_mon + 1, c.month) << c.text;
        EXPECT_EQ(time.tm_mday, c.day) << c.text;
        EXPECT_EQ(time.tm_hour, c.hour) << c.text;
        EXPECT_EQ(time.tm_min, c.minute) << c.text;
        EXPECT_EQ(time.tm_sec, c.second) << c.text;
        EXPECT_EQ(time.tm_wday, c.weekday) << c.text;
        EXPECT_EQ(time.tm_isdst, c.dst) << c.text;
    }
    const char* notDates[] = {
        "1969:12:31 23:59:59",
        "2039:01:01 00:00:00",
        "2001:13:01 00:00:00",
        "2001:00:10 00:00:00",
        "2001:04:31 12:00:00",  // April has 30 days
        "2001:02:29 12:00:00",  // not a leap year
        "2001:02:30 12:00:00",  // not moved into March
        "2001:07:00 12:00:00",
        "2001:07:04 24:00:00",
        "2001:07:04 23:60:00",
        "2001:07:04 23:59:60",
        "2001:07:04",          // a date alone, no space after the day
        "2001:0704 15:09:05",  // a missing colon: the month reads 704
        "2001-07-04 15:09:05",
        "    :  :     :  :  ",  // how cameras without a clock fill the field
        "",
        nullptr,
    };
    for (const char* text : notDates) {
        struct tm time = {};
        EXPECT_EQ(QzParseExifDateTime(text, &time), 0) << (text ? text : "null");
    }
}

TEST_F(ExifDateTimeTest, DateAndTimeTextsFollowTheLocale) {
    const struct Case {
        const char* locale;
        const char* text;
        const char* shortForm;
        const char* longForm;
    } cases[] = {
        // 24 hours with leading zeros.
        {"de_DE", "2001:07:04 15:09:05", "04.07.01 15:09:05", "Mittwoch, 4. Juli 2001 15:09:05"},
        {"de_DE", "2001:07:04 09:05:00", "04.07.01 09:05:00", "Mittwoch, 4. Juli 2001 09:05:00"},
        // 12 hours, no leading zero, the designator after a space.
        {"en_US", "2001:07:04 15:09:05", "7/4/01 3:09:05 PM", "Wednesday, July 4, 2001 3:09:05 PM"},
        {"en_US", "2001:07:04 00:05:09", "7/4/01 12:05:09 AM",
         "Wednesday, July 4, 2001 12:05:09 AM"},
        {"en_US", "2001:07:04 12:00:00", "7/4/01 12:00:00 PM",
         "Wednesday, July 4, 2001 12:00:00 PM"},
        // 24 hours without leading zero, and a separator other than ':'.
        {"fi_FI", "2001:07:04 09:05:00", "4.7.2001 9.05.00", nullptr},
        // Literals in quotes and between them, and a day name at the end.
        {"es_ES", "2001:07:04 15:09:05", "4/7/01 15:09:05",
         "miércoles, 4 de julio de 2001 15:09:05"},
        {"ja_JP", "2001:07:04 15:09:05", "2001/07/04 15:09:05", "2001年7月4日水曜日 15:09:05"},
        // Not a date: nothing.
        {"en_US", "2001:02:30 12:00:00", "", ""},
    };
    for (const Case& c : cases) {
        UseLocale(c.locale);
        EXPECT_EQ(QzFormatExifDateTime(c.text, 0).toStdString(), c.shortForm)
            << c.locale << " " << c.text;
        if (c.longForm) {
            EXPECT_EQ(QzFormatExifDateTime(c.text, 1).toStdString(), c.longForm)
                << c.locale << " " << c.text;
        }
    }
    UseLocale("de_DE");
    EXPECT_EQ(QzFormatExifDate("2001:07:04 15:09:05").toStdString(), "04.07.01");
    EXPECT_EQ(QzFormatExifDate("2001:07:04").toStdString(), "");
}

// Qt writes the long date from the same pictures by its own code; the two
// agree wherever the picture names each field once.
TEST_F(ExifDateTimeTest, LongDatesAgreeWithQtsOwn) {
    const char* locales[] = {"en_US", "en_GB", "de_DE", "fr_FR", "es_ES", "pt_BR", "ja_JP",
                             "zh_CN", "ko_KR", "ru_RU", "fi_FI", "sv_SE", "fr_CA", "C"};
    const QDate dates[] = {QDate(2001, 7, 4), QDate(2000, 1, 1), QDate(2038, 12, 31),
                           QDate(1999, 2, 28)};
    for (const char* locale : locales) {
        UseLocale(locale);
        for (const QDate& date : dates) {
            const struct tm time = Date(date.year(), date.month(), date.day());
            EXPECT_EQ(QzFormatDateText(time, 0), QLocale().toString(date, QLocale::LongFormat))
                << locale << " " << date.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST_F(ExifDateTimeTest, LongDatePictures) {
    UseLocale("en_US");
    const QzLocaleFormats& names = QzGetLocaleFormats();
    const struct Case {
        const char* picture;
        struct tm time;
        bool withWeekday;
        const char* want;
    } cases[] = {
        // The picture used when the locale gives none; 7 July 2001 is a Saturday.
        {kQzDefaultLongDatePicture, Date(2001, 7, 7), true, "Sat, July 07, 2001"},
        {"yyyy'年'M'月'd'日'", Date(2001, 7, 4), true, "2001年7月4日"},
        // A short year run is the year modulo 100, without a leading zero.
        {"dddd d MMM yy", Date(2005, 3, 9), true, "Wednesday 9 Mar 5"},
        {"dddd, MMMM d, yyyy", Date(2001, 7, 4), false, "July 4, 2001"},
        {"d 'de' MMMM 'de' yyyy", Date(2001, 7, 4), true, "4 de July de 2001"},
        // Text before the first field is not part of any field.
        {"'Date: 'MM/dd/yyyy", Date(2001, 7, 4), true, "07/04/2001"},
        // No day, month or year: the default picture instead.
        {"dddd", Date(2001, 7, 7), true, "Sat, July 07, 2001"},
        {"", Date(2001, 7, 7), false, "July 07, 2001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QzFormatLongDate(QString::fromUtf8(c.picture), c.time, c.withWeekday, names)
                      .toStdString(),
                  c.want)
            << c.picture;
}

TEST_F(ExifDateTimeTest, TimeFlags) {
    const struct Case {
        const char* locale;
        int flags;
        const char* want;
    } cases[] = {
        {"en_US", 0, "3:09:05 PM"},
        {"en_US", kQzTime24Hour, "15:09:05"},
        {"en_US", kQzTimeNoSeconds, "3:09 PM"},
        {"en_US", kQzTime24Hour | kQzTimeNoSeconds, "15:09"},
        {"de_DE", kQzTimeNoSeconds, "15:09"},
    };
    for (const Case& c : cases) {
        UseLocale(c.locale);
        EXPECT_EQ(QzFormatTimeText(Date(2001, 7, 4, 15, 9, 5), c.flags).toStdString(), c.want)
            << c.locale << " flags " << c.flags;
    }
}

}  // namespace
