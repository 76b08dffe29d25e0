// The registry profile on the settings store: where the values live for each
// combination of sub key and section, the typed reads with their defaults,
// and deleting a section.
#include "framework/app/QzXProfile.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/support/TestConfigHome.h"

namespace {

const char kCompany[] = "Velmora Japan";
const char kApp[] = "Profile Test";

// Built from the stored length rather than up to a terminator, so a comparison covers the whole
// text.
std::string Text(const QzString& s) { return std::string(s.GetText(), s.GetLength()); }

TEST(QzXProfile, NumbersAndTextsReadBackWithTheirOwnTypeOnly) {
    TestConfigHome home;
    QzXProfile profile("Software", kCompany, kApp, "", "");
    // INT_MAX has to stay last: each pass overwrites the same value, and the table below expects
    // "Number" to still hold what the final pass wrote.
    const int numbers[] = {0, 1, -1, 8000, INT_MIN, INT_MAX};
    for (int n : numbers) {
        ASSERT_EQ(profile.WriteInt("Number", n), 1);
        // The default 77 is not among the numbers, so a read that falls back to it cannot pass for
        // a stored value.
        EXPECT_EQ(profile.GetInt("Number", 77), n);
    }
    ASSERT_EQ(profile.WriteString("Digits", "12"), 1);
    ASSERT_EQ(profile.WriteString("Short", "ab"), 1);
    ASSERT_EQ(profile.WriteString("Empty", ""), 1);
    // A null text is stored as an empty one: the table expects "" for it, where a value never
    // written gives "dflt".
    ASSERT_EQ(profile.WriteString("Null", nullptr), 1);

    const struct Case {
        const char* name;
        int wantInt;           // GetInt with default 77
        const char* wantText;  // GetString with default "dflt"
    } cases[] = {
        {"Number", INT_MAX, "dflt"},  // a number is not a text
        {"Digits", 77, "12"},         // a text is not a number, even of digits
        {"Short", 77, "ab"},         {"Empty", 77, ""},           {"Null", 77, ""},
        {"Missing", 77, "dflt"},     {"NUMBER", INT_MAX, "dflt"},  // names ignore case
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profile.GetInt(c.name, 77), c.wantInt) << c.name;
        // Starts with a text that no case expects, so a read that leaves the string untouched
        // fails, also where the wanted text is empty.
        QzString out("previous");
        // The returned reference must be the caller's own string; the later tests rely on that
        // when they pass the call straight to Text().
        EXPECT_EQ(&profile.GetString(out, c.name, QzString("dflt")), &out);
        EXPECT_EQ(Text(out), c.wantText) << c.name;
    }
}

TEST(QzXProfile, TextsLongerThanTheOldReadBufferComeBackWhole) {
    TestConfigHome home;
    QzXProfile profile("Software", kCompany, kApp, "", "");
    const std::string longText(10000, 'x');
    ASSERT_EQ(profile.WriteString("Long", longText.c_str()), 1);
    QzString out;
    // With an empty default, a failed read gives "" and a truncated one fewer than 10000
    // characters, so either one shows.
    EXPECT_EQ(Text(profile.GetString(out, "Long", QzString())), longText);
}

// The values 1, 3, 4 and 5 differ from each other and from the default 0, so a number read back
// tells which key it came from.
TEST(QzXProfile, TheSubKeyAndSectionChooseTheKey) {
    TestConfigHome home;
    // Each profile writes its own value of "Where"; readers through the
    // settings store then find them in the keys below.
    QzXProfile top("Software", kCompany, kApp, "", "");
    QzXProfile sectionWithoutSubKey("Software", kCompany, kApp, "", "Ignored");
    QzXProfile subKeyOnly("Software", kCompany, kApp, "Options", "");
    QzXProfile section("Software", kCompany, kApp, "Options", "Print");
    QzXProfile nested("Software", kCompany, kApp, "Options\\Deep", "Print");
    // The section is dropped together with the refused sub key: the read below finds the 1 that
    // top wrote, not a "Print" key under the application.
    QzXProfile badSubKey("Software", kCompany, kApp, "a/b", "Print");

    ASSERT_EQ(top.WriteInt("Where", 1), 1);
    ASSERT_EQ(subKeyOnly.WriteInt("Where", 3), 1);
    ASSERT_EQ(section.WriteInt("Where", 4), 1);
    ASSERT_EQ(nested.WriteInt("Where", 5), 1);
    EXPECT_EQ(sectionWithoutSubKey.GetInt("Where", 0), 1)
        << "without a sub key the section is unused";
    // A sub key that cannot be made leaves the values in the application key.
    EXPECT_EQ(badSubKey.GetInt("Where", 0), 1);

    // Reading past the profile proves where the values live, which a round trip through one
    // profile could not. The backslash in "Options\\Deep" becomes two nested keys.
    const QzSettingsKey app(kCompany, kApp);
    EXPECT_EQ(app.ReadInt("Where"), 1);
    EXPECT_EQ(app.SubKey("Options").ReadInt("Where"), 3);
    EXPECT_EQ(app.SubKey("Options").SubKey("Print").ReadInt("Where"), 4);
    EXPECT_EQ(app.SubKey("Options").SubKey("Deep").SubKey("Print").ReadInt("Where"), 5);
}

TEST(QzXProfile, OnlyTheSoftwareRootExists) {
    TestConfigHome home;
    for (const char* root : {"Software", "SOFTWARE", "software"}) {
        QzXProfile profile(root, kCompany, kApp, "", "");
        EXPECT_EQ(profile.WriteInt("Value", 9), 1) << root;
        EXPECT_EQ(profile.GetInt("Value", 0), 9) << root;
    }
    // The cast lets the list deduce const char* for each element; a bare nullptr has a type of its
    // own and would not compile here.
    for (const char* root : {"System", "", static_cast<const char*>(nullptr)}) {
        QzXProfile profile(root, kCompany, kApp, "", "");
        // With a refused root a write reports 0 and stores nothing, and a read answers the
        // caller's default.
        EXPECT_EQ(profile.WriteInt("Value", 1), 0);
        EXPECT_EQ(profile.GetInt("Value", -2), -2);
    }
    QzXProfile noCompany("Software", nullptr, kApp, "", "");
    EXPECT_EQ(noCompany.WriteString("Value", "x"), 0);
}

// "Kept" is written to three different keys as 1, 3 and 4, so a deletion that reaches the
// application key, the sub key or the neighbouring section shows up as a lost value.
TEST(QzXProfile, DeleteSectionRemovesOnlyTheSectionBelowTheSubKey) {
    TestConfigHome home;
    // Names a section but no sub key, so its values sit directly in the application key, which
    // DeleteSection must not take for the section.
    QzXProfile top("Software", kCompany, kApp, "", "Print");
    QzXProfile section("Software", kCompany, kApp, "Options", "Print");
    QzXProfile sibling("Software", kCompany, kApp, "Options", "Slides");
    QzXProfile subKeyOnly("Software", kCompany, kApp, "Options", "");
    ASSERT_EQ(top.WriteInt("Kept", 1), 1);
    ASSERT_EQ(section.WriteInt("Gone", 2), 1);
    ASSERT_EQ(section.WriteString("Also gone", "x"), 1);
    ASSERT_EQ(sibling.WriteInt("Kept", 3), 1);
    ASSERT_EQ(subKeyOnly.WriteInt("Kept", 4), 1);

    EXPECT_EQ(top.DeleteSection(), 0) << "without a sub key nothing is deleted";
    EXPECT_EQ(subKeyOnly.DeleteSection(), 0) << "without a section nothing is deleted";
    EXPECT_EQ(top.GetInt("Kept", 0), 1);

    EXPECT_EQ(section.DeleteSection(), 1);
    // The default differs from the 2 written above, so -1 means that the value is gone.
    EXPECT_EQ(section.GetInt("Gone", -1), -1);
    QzString out;
    EXPECT_EQ(Text(section.GetString(out, "Also gone", QzString("none"))), "none");
    EXPECT_EQ(sibling.GetInt("Kept", 0), 3);
    EXPECT_EQ(subKeyOnly.GetInt("Kept", 0), 4);
    EXPECT_EQ(top.GetInt("Kept", 0), 1);
    EXPECT_EQ(section.DeleteSection(), 0) << "an empty section does not exist";
}

}  // namespace
