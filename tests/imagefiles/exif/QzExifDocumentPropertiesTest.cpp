// Which raw Exif tags become the picture's own properties, and the date check.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/exif/QzExifDocumentProperties.h"

TEST(ExifDocumentProperties, DatesMustNameARealMoment) {
    struct DateCase {
        // The text must be 19 characters long. The loop below passes 20 as the length, which
        // covers the literal and its NUL, so with a shorter row the check could read past the end
        // of the literal.
        const char* text;
        bool valid;
    };
    // The leap-year rows follow the Gregorian rule: 2004 divides by 4, 1900 by 100 but not by 400,
    // 2000 by 400, and 2001 by none of them. Many other rows spoil a single part of the date, so a
    // failure points to one rule.
    const DateCase cases[] = {
        {"2001:02:28 23:59:59", true},
        {"2000:02:29 00:00:00", true},  // 2000 is a leap year
        {"2004:02:29 12:00:00", true},
        {"1900:02:29 12:00:00", false},  // 1900 is not
        {"2001:02:29 12:00:00", false},
        {"2001:02:30 12:00:00", false},  // 30 February
        {"2001:04:31 12:00:00", false},
        {"2001:12:31 24:00:00", false},  // hour 24
        {"2001:12:31 23:60:00", false},
        {"2001:12:31 23:59:60", false},
        {"2001:13:01 00:00:00", false},
        {"2001:00:01 00:00:00", false},
        {"2001:01:00 00:00:00", false},
        {"1000:01:01 00:00:00", false},  // the year must be above 1000
        {"1001:01:01 00:00:00", true},
        {"0000:00:00 00:00:00", false},
        {"2001-01-01 00:00:00", false},
        {"2001:01:01T00:00:00", false},
        {"2001:01:0a 00:00:00", false},
        {"    :  :     :  :  ", false},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(QzExifDocument::IsValidExifDate(c.text, 20), c.valid) << c.text;
    // The text must be the 20 bytes with the NUL.
    EXPECT_FALSE(QzExifDocument::IsValidExifDate("2001:01:01 00:00:00", 19));
    // Here the length is right but the last byte is 'X' instead of the NUL, so a matching length
    // alone is not enough.
    EXPECT_FALSE(QzExifDocument::IsValidExifDate("2001:01:01 00:00:00X", 20));
}

TEST(ExifDocumentProperties, CopiesWhatThePictureShows) {
    // The low 16 bits of an id are the Exif tag and the part above says where it was found: 0x1
    // for the main directory, 0x16 for the Exif directory and the maker note. So 0x1010F is tag
    // 0x010F.
    QzXImageFilePropertySet raw;
    const uint16_t one = 1;
    const uint32_t rational[2] = {1, 60};
    raw.SetValue(0x1010F, QzProp::kAscii, 6, "Maker");
    raw.SetValue(0x10112, QzProp::kShort, 1, &one);
    raw.SetValue(0x1011A, QzProp::kRational, 1, rational);  // XResolution: not shown
    raw.SetValue(0x16829A, QzProp::kRational, 1, rational);
    raw.SetValue(0x160201, QzProp::kShort, 1, &one);
    raw.SetValue(0x160208, QzProp::kShort, 1, &one);                    // stays raw
    raw.SetValue(0x160F00, QzProp::kShort, 1, &one);                    // stays raw
    raw.SetValue(0x169003, QzProp::kAscii, 20, "2001:02:30 10:00:00");  // no such day
    raw.SetValue(0x169004, QzProp::kAscii, 20, "2001:02:28 10:00:00");
    raw.SetValue(0x10132, QzProp::kAscii, 19, "2001:02:28 10:00:0");  // wrong count
    // Eight bytes of character code, five letters and five spaces: 18 raw bytes, of which five
    // should reach the document.
    const std::string comment = std::string(8, '\0') + "Hello  " + std::string(3, ' ');
    raw.SetValue(0x169286, QzProp::kUndefined, static_cast<uint32_t>(comment.size()),
                 comment.data());
    // This has to follow SetValue, because Find has no property to return before it.
    raw.Find(0x169286)->SetFileLocation(1234, static_cast<uint32_t>(comment.size()));

    QzXImageFilePropertySet doc;
    QzExifDocument::CopySetToDocument(raw, &doc);
    EXPECT_NE(doc.Find(0x1010F), nullptr);
    EXPECT_NE(doc.Find(0x10112), nullptr);
    EXPECT_NE(doc.Find(0x16829A), nullptr);
    EXPECT_NE(doc.Find(0x160201), nullptr);
    EXPECT_EQ(doc.Find(0x1011A), nullptr);
    EXPECT_EQ(doc.Find(0x160208), nullptr);
    EXPECT_EQ(doc.Find(0x160F00), nullptr);
    EXPECT_EQ(doc.Find(0x169003), nullptr);
    EXPECT_EQ(doc.Find(0x10132), nullptr);
    // This date survives although 0x169003 was dropped, so one bad date does not take the others
    // with it.
    ASSERT_NE(doc.Find(0x169004), nullptr);

    // The comment: text after the character code, trailing spaces gone, and
    // the field's place in the file kept.
    const QzXImageFileProperty* c = doc.Find(QzProp::kUserComment);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetType(), QzProp::kAscii);
    ASSERT_EQ(c->GetCount(), 5u);
    const uint8_t* text = nullptr;
    ASSERT_EQ(c->GetData(&text), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), 5), "Hello");
    uint64_t offset = 0;
    uint32_t length = 0;
    c->GetFileLocation(&offset, &length);
    EXPECT_EQ(offset, 1234u);
    // The length stays 18, the size of the raw field in the file, although the text itself shrank
    // to 5.
    EXPECT_EQ(length, comment.size());

    // A second date of the same id is not taken; other tags are, again.
    QzExifDocument::CopySetToDocument(raw, &doc);
    int dates = 0, makes = 0;
    // Find hands back a single property, so duplicates can be counted only by walking the set.
    for (const QzXImageFileProperty* p = doc.GetFirst(); p; p = doc.GetNext(p)) {
        dates += p->GetId() == 0x169004;
        makes += p->GetId() == 0x1010F;
    }
    EXPECT_EQ(dates, 1);
    // Copying into a set that already holds properties adds to it and does not replace them. A
    // caller who wants a plain result must start with an empty set.
    EXPECT_EQ(makes, 2);
}

TEST(ExifDocumentProperties, BlankCommentReadsEmpty) {
    const std::string comment = std::string(8, '\0') + std::string(117, ' ');
    QzXImageFilePropertySet raw;
    // 125 is the 8 code bytes and 117 spaces. Trimming leaves nothing, yet the property must exist
    // with a count of 0, which tells a blank comment from a missing one.
    raw.SetValue(0x169286, QzProp::kUndefined, 125, comment.data());
    QzXImageFilePropertySet doc;
    QzExifDocument::CopySetToDocument(raw, &doc);
    ASSERT_NE(doc.Find(QzProp::kUserComment), nullptr);
    EXPECT_EQ(doc.Find(QzProp::kUserComment)->GetCount(), 0u);

    // A comment of the wrong type is not shown.
    QzXImageFilePropertySet ascii;
    // The 12 bytes are longer than the 8-byte character code, so it is the type and not the length
    // that keeps this comment out.
    ascii.SetValue(0x169286, QzProp::kAscii, 12, "hello world");
    QzXImageFilePropertySet none;
    QzExifDocument::CopySetToDocument(ascii, &none);
    EXPECT_EQ(none.Find(QzProp::kUserComment), nullptr);
}
