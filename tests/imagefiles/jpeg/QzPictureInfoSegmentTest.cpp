// The camera's picture-information segment (APP12): the payload we build, what
// reading one gives, and payloads that do not hold what they claim.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/jpeg/QzPictureInfoSegment.h"

namespace {

std::string AsciiOf(const QzXImageFilePropertySet* set, uint32_t id) {
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    const uint8_t* data = nullptr;
    if (!p || p->GetData(&data) != 0) return "<none>";
    return std::string(reinterpret_cast<const char*>(data),
                       strnlen(reinterpret_cast<const char*>(data), p->GetByteSize()));
}

uint32_t IntegerOf(const QzXImageFilePropertySet* set, uint32_t id) {
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    // This value remains when the property is missing, so an expected 0, as for macro below,
    // cannot be met by absence.
    uint32_t v = 0xDEADBEEF;
    if (p) p->GetInteger(&v);
    return v;
}

// Reads a value as 32-bit numbers in the machine's byte order; bytes beyond a multiple of four are
// dropped. A fraction comes back as two entries, so F2.8 gives {28, 10}. A missing property gives
// an empty vector, just as a value of no bytes does.
std::vector<uint32_t> LongsOf(const QzXImageFilePropertySet* set, uint32_t id) {
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> out;
    if (!p || !p->CopyValueBytes(&bytes)) return out;
    out.resize(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

// A payload as a camera writes it: identifier, size line, text and user area.
std::vector<uint8_t> CameraPayload(const std::string& text, const std::vector<uint8_t>& user) {
    std::string id = "CAM";
    // Padding to 27 puts the NUL at offset 27, the six-byte size line at 28 and the text at 34, as
    // in a payload from BuildSegment. The 1234 is not the real length; the tests expect such
    // payloads to be read all the same.
    id.resize(27, ' ');
    std::string s = id + std::string(1, '\0') + "1234\r\n" + text + "[user]";
    std::vector<uint8_t> out(s.begin(), s.end());
    out.insert(out.end(), user.begin(), user.end());
    out.resize(std::max<size_t>(out.size() + 200, 1008), 0);
    return out;
}

// Makes the 256-byte block that follows "[user]". The comment field covers offsets 18 to 135:
// longer text is cut at 118 bytes, and text that fills the field has no NUL behind it there. An
// empty comment leaves the field all zeros.
std::vector<uint8_t> UserArea(uint8_t sizeByte, const std::string& comment, uint8_t direction,
                              uint8_t number) {
    std::vector<uint8_t> area(256, 0);
    area[0] = sizeByte;
    std::memcpy(&area[18], comment.data(), std::min<size_t>(comment.size(), 118));
    area[226] = direction;
    area[227] = number;
    return area;
}

}  // namespace

// No info set is given, so the date, shutter and F-number lines show what is written when nothing
// supplies them. The expected text is 188 bytes long and starts at offset 34, which puts the user
// area at 222.
TEST(PictureInfoSegment, BuiltPayloadLayout) {
    QzXImageFilePropertySet doc;
    doc.SetValue(QzProp::kMake, QzProp::kAscii, 4, "ABC");
    doc.SetValue(QzProp::kUserComment, QzProp::kAscii, 5, "Note");
    QzPictureInfo::WriteInput in;
    in.document = &doc;
    in.width = 640;
    in.height = 480;
    std::vector<uint8_t> payload;
    size_t picLenAt = 0;
    ASSERT_TRUE(QzPictureInfo::BuildSegment(in, &payload, &picLenAt));
    const std::string bytes(payload.begin(), payload.end());
    EXPECT_EQ(bytes.substr(0, 28), "ABC" + std::string(24, ' ') + std::string(1, '\0'));
    const std::string text =
        "[picture info]\r\nTimeDate=-1\r\nShutter=30000\r\nFlash=0\r\nProtect=0\r\n"
        "ContTake=0\r\nImageSize=640-480\r\nColorMode=1\r\nFNumber=F11\r\nZoom=x1.0\r\n"
        "Macro=0\r\n[diag info]\r\nPicLen=000000\r\nThmLen=4016\r\n[user]";
    EXPECT_EQ(bytes.substr(34, text.size()), text);
    char sizeLine[8];
    // The size line counts the text and the user area, not the 34 bytes before them or what comes
    // after: here 188 + 256 = 444, padded to four places.
    std::snprintf(sizeLine, sizeof sizeLine, "%4d\r\n", int(text.size() + 256));
    EXPECT_EQ(bytes.substr(28, 6), sizeLine);
    // The offset counts from the start of the payload and points at the first digit, past the key:
    // 34 + 161 = 195 here.
    EXPECT_EQ(bytes.substr(picLenAt, 6), "000000");
    EXPECT_EQ(bytes.substr(picLenAt - 7, 7), "PicLen=");
    // A short text still makes the 1008-byte payload.
    EXPECT_EQ(payload.size(), 1008u);
    const size_t user = 34 + text.size();
    EXPECT_EQ(payload[user], 0xFF);
    // The comment field ends at 18 + 118 = 136, where the next field begins. Strings holding a NUL
    // need their length given, or the comparison would stop short of it.
    EXPECT_EQ(bytes.substr(user + 18, 5), std::string("Note\0", 5));
    EXPECT_EQ(bytes.substr(user + 136, 18), std::string(16, ' ') + "\r\n");
    EXPECT_EQ(bytes.substr(user + 256, 21), std::string("\r\n[end]\r\n\0[file info]", 21));
    EXPECT_EQ(payload[user + 277], 168);
    EXPECT_EQ(payload[user + 278], 0);

    // Camera lines and a longer text: the payload is the text plus 481 bytes.
    const uint16_t quality = 2;
    doc.SetValue(QzProp::kMakerQuality, QzProp::kShort, 1, &quality);
    doc.SetValue(0x160207, QzProp::kAscii, 5, "PV-1");
    const std::string longVersion(200, 'v');
    doc.SetValue(0x10131, QzProp::kAscii, uint32_t(longVersion.size() + 1), longVersion.c_str());
    // The input still points at doc, so the values added above take effect. The payload vector is
    // used again, and the size check below holds only if its old content is replaced, not appended
    // to.
    ASSERT_TRUE(QzPictureInfo::BuildSegment(in, &payload, &picLenAt));
    const std::string again(payload.begin(), payload.end());
    EXPECT_NE(again.find("Resolution=2\r\n"), std::string::npos);
    // Of the 200 characters of the version, 31 are written before the line ends.
    EXPECT_NE(again.find("[camera info]\r\nType=PV-1\r\nVersion=" + std::string(31, 'v') +
                         "\r\n[diag info]"),
              std::string::npos);
    // The text runs from offset 34 through "[user]", so t is its length. The 481 other bytes are
    // 34 before it, 256 of user area, 21 of closing labels and 170 from there to the end. The
    // 1008-byte minimum decides the size until t passes 527.
    const size_t t = again.find("[user]") + 6 - 34;
    EXPECT_EQ(payload.size(), std::max<size_t>(t + 481, 1008));
}

// A round trip through BuildSegment and ReadSegment. Values come from two sets, the document's and
// the info set's, and most are looked up in the document set that reading returns.
TEST(PictureInfoSegment, WrittenValuesReadBack) {
    QzXImageFilePropertySet doc;
    doc.SetValue(QzProp::kMake, QzProp::kAscii, 4, "ABC");
    const uint16_t flash = 1, quality = 3;
    doc.SetValue(0x169209, QzProp::kShort, 1, &flash);
    doc.SetValue(QzProp::kMakerQuality, QzProp::kShort, 1, &quality);
    doc.SetValue(0x160207, QzProp::kAscii, 5, "PV-1");
    doc.SetValue(0xC0021, QzProp::kAscii, 6, "S1234");
    doc.SetValue(0x10131, QzProp::kAscii, 4, "1.0");
    doc.SetValue(0x160209, QzProp::kAscii, 3, "42");
    doc.SetValue(QzProp::kUserComment, QzProp::kAscii, 9, "At home.");
    QzXImageFilePropertySet info;
    const uint32_t timeDate = 86400 * 365 + 3661, shutter = 16666;
    const double fnumber = 2.8;
    info.SetValue(0xC0010, QzProp::kLong, 1, &timeDate);
    info.SetValue(0xC0011, QzProp::kLong, 1, &shutter);
    info.SetValue(0xC0018, QzProp::kDouble, 1, &fnumber);
    QzPictureInfo::WriteInput in;
    in.document = &doc;
    in.info = &info;
    in.width = 320;
    in.height = 240;
    std::vector<uint8_t> payload;
    size_t picLenAt = 0;
    ASSERT_TRUE(QzPictureInfo::BuildSegment(in, &payload, &picLenAt));

    QzPictureInfo::ReadResult read;
    // The 1000 is the payload's supposed place in a file; it matters only for the location the
    // comment reports below.
    ASSERT_TRUE(QzPictureInfo::ReadSegment(payload.data(), payload.size(), 1000, &read));
    const QzXImageFilePropertySet* m = read.document.get();
    const QzXImageFilePropertySet* p = read.info.get();
    // The padding of the identifier is kept when read, unlike trailing spaces in the user comment,
    // which are removed.
    EXPECT_EQ(AsciiOf(m, QzProp::kMake), "ABC" + std::string(24, ' '));
    EXPECT_EQ(AsciiOf(p, 0xC0001), "ABC" + std::string(24, ' '));
    // 366 days after 1 January 1970 at 01:01:01: 1971-01-01 (1970 had 365 days).
    EXPECT_EQ(AsciiOf(m, QzProp::kDateTimeOriginal), "1971:01:01 01:01:01");
    EXPECT_EQ(IntegerOf(m, 0xC0010), timeDate);
    // The shutter number is in microseconds, so it becomes a fraction over one million:
    // 16666/1000000 s, about 1/60 s.
    EXPECT_EQ(LongsOf(m, 0x16829A), (std::vector<uint32_t>{16666, 1000000}));
    EXPECT_EQ(LongsOf(m, 0x16829D), (std::vector<uint32_t>{28, 10}));
    EXPECT_EQ(LongsOf(m, 0x160204), (std::vector<uint32_t>{1, 1}));  // Zoom x1.0
    EXPECT_EQ(IntegerOf(m, 0x169209), 1u);
    EXPECT_EQ(IntegerOf(m, QzProp::kMakerQuality), 3u);
    EXPECT_EQ(IntegerOf(m, 0x160203), 1u);  // colour
    EXPECT_EQ(IntegerOf(m, 0x160202), 0u);  // macro
    EXPECT_EQ(AsciiOf(m, 0x160207), "PV-1");
    EXPECT_EQ(AsciiOf(m, 0xC0021), "S1234");
    EXPECT_EQ(AsciiOf(m, 0x10131), "1.0");
    EXPECT_EQ(AsciiOf(m, 0x160209), "42");
    EXPECT_EQ(AsciiOf(m, QzProp::kUserComment), "At home.");
    EXPECT_FALSE(read.isTemplate);
    EXPECT_EQ(m->GetOriginTag(), QzProp::kOriginPictureInfo);
    // The comment remembers the field's place: payload start + text + 18.
    uint64_t offset = 0;
    uint32_t length = 0;
    m->Find(QzProp::kUserComment)->GetFileLocation(&offset, &length);
    const std::string bytes(payload.begin(), payload.end());
    EXPECT_EQ(offset, 1000 + bytes.find("[user]") + 6 + 18);
    // The length is that of the whole field, not of the eight characters stored in it.
    EXPECT_EQ(length, 118u);
    const std::vector<uint8_t> size = [&] {
        std::vector<uint8_t> b;
        p->Find(0xC0016)->CopyValueBytes(&b);
        return b;
    }();
    // The image size is held as two 16-bit numbers, width first.
    uint16_t wh[2];
    std::memcpy(wh, size.data(), 4);
    EXPECT_EQ(wh[0], 320);
    EXPECT_EQ(wh[1], 240);

    // A picture without a comment reads back without one, not as a space.
    QzXImageFilePropertySet plain;
    plain.SetValue(QzProp::kMake, QzProp::kAscii, 4, "ABC");
    // Only the document is exchanged; the info set and the picture size stay as they were.
    in.document = &plain;
    ASSERT_TRUE(QzPictureInfo::BuildSegment(in, &payload, &picLenAt));
    QzPictureInfo::ReadResult again;
    ASSERT_TRUE(QzPictureInfo::ReadSegment(payload.data(), payload.size(), 0, &again));
    EXPECT_EQ(AsciiOf(again.document.get(), QzProp::kUserComment), "");
}

TEST(PictureInfoSegment, ReadingEdgeCases) {
    const std::string base =
        "[picture info]\r\nTimeDate=0\r\nShutter=1000\r\nImageSize=640-480\r\n";
    struct EdgeCase {
        const char* what;
        std::string text;
        std::vector<uint8_t> user;
        std::string date;     // DateTimeOriginal, "<none>" when not stored
        std::string comment;  // UserComment
        // Expected numbers of 0x160200, empty when it is not stored. In the panorama case the 7 in
        // the middle is the number byte of the user area.
        std::vector<uint32_t> pictureMode;
        bool imageSize;
    };
    // A first user byte of 0xFF lets the comment be read; with 0 or 134 none is expected. Trailing
    // spaces go, yet a field of spaces alone leaves one. The date before the epoch needs days
    // rounded down: -86399 s is day -1 plus 1 s, hence 00:00:01 on 31 December.
    const EdgeCase cases[] = {
        {"epoch", base, UserArea(0xFF, "Hi   ", 0, 0), "1970:01:01 00:00:00", "Hi", {}, true},
        // 951782400 s = 11016 days: 30 years with 7 leap days, then 59 days.
        {"leap day",
         "[picture info]\r\nTimeDate=951782400\r\n",
         UserArea(0, "", 0, 0),
         "2000:02:29 00:00:00",
         "<none>",
         {},
         false},
        {"before the epoch",
         "[picture info]\r\nTimeDate=-86399\r\n",
         UserArea(0, "", 0, 0),
         "1969:12:31 00:00:01",
         "<none>",
         {},
         false},
        {"no date",
         "[picture info]\r\nTimeDate=-1\r\n",
         UserArea(0xFF, "x", 0, 0),
         "<none>",
         "x",
         {},
         false},
        {"size byte 134",
         base,
         UserArea(134, "Hi", 3, 1),
         "1970:01:01 00:00:00",
         "<none>",
         {},
         true},
        {"panorama",
         base,
         UserArea(0xFF, "Hi", 3, 7),
         "1970:01:01 00:00:00",
         "Hi",
         {3, 7, 3},
         true},
        {"spaces only",
         base,
         UserArea(0xFF, std::string(118, ' '), 0, 0),
         "1970:01:01 00:00:00",
         " ",
         {},
         true},
        // What the program writes for a picture without a comment.
        {"empty field", base, UserArea(0xFF, "", 0, 0), "1970:01:01 00:00:00", "", {}, true},
        {"six-digit width",
         "[picture info]\r\nFlash=0\r\nImageSize=123456-480\r\n",
         UserArea(0, "", 0, 0),
         "<none>",
         "<none>",
         {},
         false},
        // Keys are text: the same words inside the user area are not keys.
        {"key in user area",
         "[picture info]\r\nFlash=1\r\n",
         UserArea(0xFF, "TimeDate=0\r\n", 0, 0),
         "<none>",
         "TimeDate=0\r\n",
         {},
         false},
    };
    for (const EdgeCase& c : cases) {
        const std::vector<uint8_t> payload = CameraPayload(c.text, c.user);
        QzPictureInfo::ReadResult read;
        // A failed read ends the test here, since the checks below use the sets it fills in.
        ASSERT_TRUE(QzPictureInfo::ReadSegment(payload.data(), payload.size(), 0, &read)) << c.what;
        EXPECT_EQ(AsciiOf(read.document.get(), QzProp::kDateTimeOriginal), c.date) << c.what;
        EXPECT_EQ(AsciiOf(read.document.get(), QzProp::kUserComment), c.comment) << c.what;
        EXPECT_EQ(LongsOf(read.document.get(), 0x160200), c.pictureMode) << c.what;
        EXPECT_EQ(read.info->Find(0xC0016) != nullptr, c.imageSize) << c.what;
    }
}

TEST(PictureInfoSegment, PayloadsThatHoldNothingAreIgnored) {
    struct IgnoredCase {
        const char* what;
        std::vector<uint8_t> payload;
    };
    std::string noSection = "CAM";
    noSection += std::string(1, '\0') + "1234\r\n[camera info]\r\nType=PV\r\n";
    // The text breaks off inside the section name, six bytes after the NUL, so the search for it
    // has to respect the payload's end.
    std::string shortTail = "CAMERA-NAME" + std::string(1, '\0') + "[pictu";
    const IgnoredCase cases[] = {
        {"empty", {}},
        {"too short", {'A', 0, 'B', 0, 0, 0, 0}},
        {"no picture section", std::vector<uint8_t>(noSection.begin(), noSection.end())},
        {"8 bytes after the identifier", std::vector<uint8_t>(shortTail.begin(), shortTail.end())},
    };
    for (const IgnoredCase& c : cases) {
        QzPictureInfo::ReadResult read;
        // For the empty case data() may be null, with a size of 0.
        EXPECT_FALSE(QzPictureInfo::ReadSegment(c.payload.data(), c.payload.size(), 0, &read))
            << c.what;
        EXPECT_EQ(read.info, nullptr) << c.what;
    }

    // A user area cut off by the segment's end is not read.
    std::string cut = "CAM" + std::string(1, '\0') + "[picture info]\r\nFlash=1\r\n[user]";
    std::vector<uint8_t> payload(cut.begin(), cut.end());
    // Only 101 bytes of the 256 follow "[user]". The 0xFF announces a comment and the x bytes
    // reach into its field, so a reader that ignored the end would return text here.
    payload.push_back(0xFF);
    payload.resize(payload.size() + 100, 'x');
    QzPictureInfo::ReadResult read;
    ASSERT_TRUE(QzPictureInfo::ReadSegment(payload.data(), payload.size(), 0, &read));
    EXPECT_EQ(read.document->Find(QzProp::kUserComment), nullptr);
    // The cut costs only the user area: the keys before it are still read, even without padding or
    // a size line after the identifier.
    EXPECT_EQ(IntegerOf(read.document.get(), 0x169209), 1u);
}

// The type and serial number given here mark the segment as a template, and both are still stored
// as ordinary values.
TEST(PictureInfoSegment, TemplateType) {
    const std::string text =
        "[picture info]\r\nFlash=0\r\n[camera info]\r\nType=TMPL\r\nSerial#=TMP\r\n";
    const std::vector<uint8_t> payload = CameraPayload(text, UserArea(0, "", 0, 0));
    QzPictureInfo::ReadResult read;
    ASSERT_TRUE(QzPictureInfo::ReadSegment(payload.data(), payload.size(), 0, &read));
    EXPECT_TRUE(read.isTemplate);
    EXPECT_EQ(AsciiOf(read.document.get(), 0x160207), "TMPL");
    EXPECT_EQ(AsciiOf(read.document.get(), 0xC0021), "TMP");
}
