// The texts shown for picture properties: one table of every display rule,
// with the wording the program's string table gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/QzString.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzPropertyText.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "resources/QzResourceModule.h"

namespace {

// One property and the text it must give. count is the number of values, not of bytes: a rational
// counts as 1 but takes two 32-bit numbers, 8 bytes in value.
struct PropertyTextCase {
    const char* what;
    uint32_t id;
    int type;
    uint32_t count;
    std::vector<uint8_t> value;  // host order
    const char* expected;
};

// The bytes of the values as they lie in memory. T has to match the width of the field type:
// uint16_t for kShort, or a numerator and denominator of uint32_t for kRational.
template <typename T>
std::vector<uint8_t> ValueOf(std::initializer_list<T> values) {
    std::vector<uint8_t> bytes;
    for (T v : values) {
        uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof v);
        bytes.insert(bytes.end(), b, b + sizeof v);
    }
    return bytes;
}

// Copies by length, so zero bytes inside the text survive, provided that the string was built with
// an explicit length.
std::vector<uint8_t> TextOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Stores the case in set and answers the property found there, so the caller keeps set alive while
// using it. An empty value is passed as a null pointer, together with a count of 0.
const QzXImageFileProperty* Make(QzXImageFilePropertySet* set, const PropertyTextCase& c) {
    set->SetValue(c.id, c.type, c.count, c.value.empty() ? nullptr : c.value.data());
    return set->Find(c.id);
}

}  // namespace

// The wording comes from the current resource module, so each test opens the program's module and
// makes it current first.
class PropertyTextTest : public ::testing::Test
{
protected:
    void SetUp() override {
        m_module.reset(QzResourceModule::OpenProgramModule());
        // A fatal failure in SetUp keeps the test body from running without its texts.
        ASSERT_NE(m_module, nullptr);
        QzResourceModule::SetCurrent(m_module.get());
    }
    // The current module is cleared while m_module still owns it. The object is destroyed only
    // later, with the fixture, so no pointer to a deleted module stays behind.
    void TearDown() override { QzResourceModule::SetCurrent(nullptr); }
    std::unique_ptr<QzResourceModule> m_module;
};

TEST_F(PropertyTextTest, EveryDisplayRule) {
    using namespace QzProp;
    // The length of 8 keeps the three zero bytes of the character code. With the 5 letters of the
    // text that makes the 13 bytes counted in the "comment ascii" case.
    const std::string asciiComment = std::string("ASCII\0\0\0", 8) + "Hello";
    // For exposure, 10/300 divided by 10 gives 1/30, while 1/60 stays because 1 is below 10. A
    // known id with an unexpected type, count or value gives "Unknown", whereas 0x10999 has no
    // rule and prints by type. Its bytes are hexadecimal, padded with a blank to two places, so 0C
    // becomes " c" and a pair reads "ab,  c". Undefined bytes stop at the first zero. An 8-byte
    // comment that is not a character code is shown whole.
    const PropertyTextCase cases[] = {
        // Exposure time: both terms of at least 10 are divided by the smaller.
        {"exposure 10/300", 0x16829A, kRational, 1, ValueOf<uint32_t>({10, 300}), "1/30"},
        {"exposure 1/60", 0x16829A, kRational, 1, ValueOf<uint32_t>({1, 60}), "1/60"},
        {"exposure 20/10", 0x16829A, kRational, 1, ValueOf<uint32_t>({20, 10}), "2"},
        {"exposure 5/0", 0x16829A, kRational, 1, ValueOf<uint32_t>({5, 0}), "5"},
        // F-number: the quotient, tenths written as hundredths scaled back.
        {"f 28/10", 0x16829D, kRational, 1, ValueOf<uint32_t>({28, 10}), "F2.8"},
        {"f 28/100", 0x16829D, kRational, 1, ValueOf<uint32_t>({28, 100}), "F2.8"},
        {"f 2800/1000", 0x16829D, kRational, 1, ValueOf<uint32_t>({2800, 1000}), "F2.8"},
        {"f 11000/1000", 0x16829D, kRational, 1, ValueOf<uint32_t>({11000, 1000}), "F11.0"},
        {"f n/0", 0x16829D, kRational, 1, ValueOf<uint32_t>({28, 0}), "Unknown"},
        {"f as SHORT", 0x16829D, kShort, 1, ValueOf<uint16_t>({28}), "Unknown"},
        // Enumerations.
        {"compression 1", 0x10103, kShort, 1, ValueOf<uint16_t>({1}), "Uncompressed"},
        {"compression 6", 0x10103, kShort, 1, ValueOf<uint16_t>({6}), "JPEG"},
        {"compression 32773", 0x10103, kShort, 1, ValueOf<uint16_t>({32773}), "PackBits"},
        {"compression 7", 0x10103, kShort, 1, ValueOf<uint16_t>({7}), "Unknown"},
        {"compression x2", 0x10103, kShort, 2, ValueOf<uint16_t>({1, 1}), "Unknown"},
        {"orientation 6", 0x10112, kShort, 1, ValueOf<uint16_t>({6}), "Right top"},
        {"orientation 9", 0x10112, kShort, 1, ValueOf<uint16_t>({9}), "Unknown"},
        {"resolution unit 3", 0x10128, kShort, 1, ValueOf<uint16_t>({3}), "Centimetre"},
        {"maker quality 3", 0x160201, kShort, 1, ValueOf<uint16_t>({3}), "Fine"},
        {"maker macro 1", 0x160202, kShort, 1, ValueOf<uint16_t>({1}), "On"},
        {"maker 0203 0", 0x160203, kShort, 1, ValueOf<uint16_t>({0}), "Colour"},
        {"metering 2", 0x169207, kShort, 1, ValueOf<uint16_t>({2}), "Centre-weighted average"},
        {"light 21", 0x169208, kShort, 1, ValueOf<uint16_t>({21}), "D65"},
        {"light 5", 0x169208, kShort, 1, ValueOf<uint16_t>({5}), "Unknown"},
        {"flash 1", 0x169209, kShort, 1, ValueOf<uint16_t>({1}), "Flash fired"},
        {"flash 16", 0x169209, kShort, 1, ValueOf<uint16_t>({16}), "Unknown"},
        {"colour space ffff", 0x16A001, kShort, 1, ValueOf<uint16_t>({0xFFFF}), "Uncalibrated"},
        {"file source 3", 0x16A300, kUndefined, 1, {3}, "Digital still camera"},
        {"file source 2", 0x16A300, kUndefined, 1, {2}, "Unknown"},
        // Picture mode: panoramas add their picture number.
        {"picture mode 0", 0x160200, kLong, 3, ValueOf<uint32_t>({0, 0, 0}), "Normal"},
        {"picture mode 3", 0x160200, kLong, 3, ValueOf<uint32_t>({3, 5, 2}),
         "Panorama, stitched, Picture# 5"},
        {"picture mode 9", 0x160200, kLong, 3, ValueOf<uint32_t>({9, 1, 1}), "Unknown"},
        // Texts as stored.
        {"make", 0x1010F, kAscii, 6, TextOf(std::string("Maker\0", 6)), "Maker"},
        {"date", 0x169003, kAscii, 20, TextOf(std::string("2001:02:03 04:05:06\0", 20)),
         "2001:02:03 04:05:06"},
        {"model as SHORT", 0x10110, kShort, 1, ValueOf<uint16_t>({1}), "Unknown"},
        // User comment: the text after an ASCII character code.
        {"comment ascii", 0x169286, kUndefined, 13, TextOf(asciiComment), "Hello"},
        {"comment raw", 0x169286, kUndefined, 10, TextOf("Hi there!!"), "Hi there!!"},
        {"comment 8 bytes", 0x169286, kUndefined, 8, TextOf(std::string("ABCDEFGH")), "ABCDEFGH"},
        // Unknown ids: the plain value by field type.
        {"shorts", 0x10999, kShort, 2, ValueOf<uint16_t>({3, 4}), "3, 4"},
        {"byte 5", 0x10999, kByte, 1, {5}, " 5"},
        {"bytes", 0x10999, kByte, 2, {0xAB, 0x0C}, "ab,  c"},
        {"long", 0x10999, kLong, 1, ValueOf<uint32_t>({4000000000u}), "4000000000"},
        {"rational", 0x10999, kRational, 1, ValueOf<uint32_t>({3, 7}), "3/7"},
        {"sbyte", 0x10999, kSByte, 1, {0xFE}, "-2"},
        {"sshort", 0x10999, kSShort, 1, ValueOf<int16_t>({-300}), "-300"},
        {"slong", 0x10999, kSLong, 1, ValueOf<int32_t>({-70000}), "-70000"},
        {"srational", 0x10999, kSRational, 1, ValueOf<int32_t>({-1, 3}), "-1/3"},
        {"float", 0x10999, kFloat, 1, ValueOf<float>({0.5f}), "0.5"},
        {"double", 0x10999, kDouble, 2, ValueOf<double>({2.5, 1e20}), "2.5, 1e+20"},
        {"undefined", 0x10999, kUndefined, 4, TextOf(std::string("ab\0c", 4)), "ab"},
        {"no value", 0x10999, kShort, 0, {}, ""},
    };
    for (const PropertyTextCase& c : cases) {
        // A new set for each case, since many cases reuse the same id and must not see an earlier
        // value.
        QzXImageFilePropertySet set;
        const QzXImageFileProperty* p = Make(&set, c);
        // Holds for the case without a value too: a property with count 0 is still stored and
        // found, and its text is empty.
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(FormatPropertyText(p), c.expected) << c.what;
        QzString out;
        // The form that fills a QzString must agree with the one that returns a string. Null here
        // means that no second property is given.
        FormatPropertyText(p, &out, nullptr);
        EXPECT_STREQ(out.GetText(), c.expected) << c.what;
    }
}

// A second property, the sensor diagonal, turns the focal length into its 35 mm equivalent.
// Without one, the stored fraction is shown.
TEST_F(PropertyTextTest, FocalLengthInThirtyFiveMillimetreTerms) {
    QzXImageFilePropertySet set;
    const uint32_t focal[2] = {63, 10};      // 6.3 mm
    const uint32_t diagonal[2] = {108, 10};  // a sensor of 10.8 mm diagonal: 4 x crop
    set.SetValue(0x16920A, QzProp::kRational, 1, focal);
    // The id plays no part in the link between the two: the diagonal counts because it is passed
    // as the second argument.
    set.SetValue(0x10999, QzProp::kRational, 1, diagonal);
    // 6.3 x 43.2 / 10.8 = 25.2
    EXPECT_EQ(FormatPropertyText(set.Find(0x16920A), set.Find(0x10999)),
              "25 mm (35 mm equivalent)");
    EXPECT_EQ(FormatPropertyText(set.Find(0x16920A)), "63/10");
    // A diagonal of 0/1 would mean dividing by zero, so the text falls back to the fraction, as it
    // does without a diagonal.
    const uint32_t none[2] = {0, 1};
    set.SetValue(0x10998, QzProp::kRational, 1, none);
    EXPECT_EQ(FormatPropertyText(set.Find(0x16920A), set.Find(0x10998)), "63/10");
}

// Values come from files: a long one is cut, never written past a buffer.
TEST_F(PropertyTextTest, LongValuesAreCut) {
    QzXImageFilePropertySet set;
    // Uncut, this would take 20000 x 5 digits and 19999 separators of 2 characters, 139998 in all.
    std::vector<uint16_t> many(20000, 65535);
    set.SetValue(0x10999, QzProp::kShort, static_cast<uint32_t>(many.size()), many.data());
    const std::string shorts = FormatPropertyValue(set.Find(0x10999));
    EXPECT_LE(shorts.size(), QzPropertyText::kMaxPropertyTextBytes);
    // The first two values and their separators are intact, so the cut falls later in the text and
    // not at its start.
    EXPECT_EQ(shorts.substr(0, 14), "65535, 65535, ");

    // A text cut inside a two-byte character loses the whole character.
    std::string text(QzPropertyText::kMaxPropertyTextBytes - 1, 'a');
    // C3 A9 is one UTF-8 character. After limit - 1 letters its first byte would still fit and its
    // second would not.
    text += "\xC3\xA9tail";
    // The count includes the terminating zero that c_str supplies, as in the "make" and "date"
    // cases.
    set.SetValue(0x1010E, QzProp::kAscii, static_cast<uint32_t>(text.size() + 1), text.c_str());
    const std::string cut = FormatPropertyText(set.Find(0x1010E));
    // The result ends one byte short of the limit, because half a character would leave invalid
    // UTF-8.
    EXPECT_EQ(cut, std::string(QzPropertyText::kMaxPropertyTextBytes - 1, 'a'));
}
