// The settings store: values keep their type, names ignore case, the file
// reads as plain INI and is read back after hand edits, sub keys go with
// everything below them, and names that cannot name a key write nothing.
#include "platform/settings/QzSettingsKey.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <variant>

#include "tests/support/TestConfigHome.h"

namespace {

const char kOrg[] = "Velmora Japan";
const char kApp[] = "Settings Test";

// Binary mode keeps line ends as they are for exact comparison. A file that cannot be opened gives
// an empty string.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the parent folders first, since a test may write the file before the store has made any.
// Earlier content is replaced, and binary mode keeps carriage returns as given.
void WriteWholeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// All values are written before the first is read, so a write that spoils an earlier value shows
// up. Each value is then asked for as both types: the wrong reader must give nothing rather than
// convert, so the text 85 does not read as the number 85.
TEST(QzSettingsKey, ValuesKeepTheirTypeAndText) {
    TestConfigHome home;
    const QzSettingsKey key(kOrg, kApp, {"Types"});
    using Value = std::variant<int, QString>;
    // The empty text has to come back as a value that is present: an optional holding nothing does
    // not equal QString().
    const struct Case {
        const char* name;
        Value value;
    } cases[] = {
        {"zero", 0},
        {"minus one", -1},
        {"smallest", INT_MIN},
        {"largest", INT_MAX},
        {"empty text", QString()},
        {"text of digits", QStringLiteral("85")},
        {"text of a negative number", QStringLiteral("-3")},
        {"spaces at the ends", QStringLiteral("  padded  ")},
        {"quotes and backslashes", QStringLiteral("C:\\Photos \"best\" \\")},
        {"line breaks and tabs", QStringLiteral("one\ntwo\r\n\tthree")},
        {"control character", QStringLiteral("bell\x07")},
        {"INI punctuation", QStringLiteral("[a]=b;c#d,e")},
        {"not ASCII", QStringLiteral("Grüße, 写真")},
        {"a number in a form", QStringLiteral("dword:00000005")},
    };
    for (const Case& c : cases) {
        const bool isNumber = std::holds_alternative<int>(c.value);
        if (isNumber)
            ASSERT_TRUE(key.WriteInt(c.name, std::get<int>(c.value))) << c.name;
        else
            ASSERT_TRUE(key.WriteText(c.name, std::get<QString>(c.value))) << c.name;
    }
    for (const Case& c : cases) {
        if (std::holds_alternative<int>(c.value)) {
            EXPECT_EQ(key.ReadInt(c.name), std::get<int>(c.value)) << c.name;
            EXPECT_EQ(key.ReadText(c.name), std::nullopt) << c.name << ": a number is not a text";
        } else {
            EXPECT_EQ(key.ReadText(c.name), std::get<QString>(c.value)) << c.name;
            EXPECT_EQ(key.ReadInt(c.name), std::nullopt) << c.name << ": a text is not a number";
        }
    }
}

// Pins the exact bytes of the file. Lines within a section come out sorted by name, not in the
// order of writing, and capitals sort before small letters, so a%3Db follows ThumbNail Size.
// Numbers stand bare and texts in quotes, which keeps the text "2" apart from the number 2.
TEST(QzSettingsKey, TheFileIsPlainIniWithTextsQuoted) {
    TestConfigHome home;
    const QzSettingsKey app(kOrg, kApp);
    ASSERT_TRUE(app.WriteInt("ThumbNail Size", 2));
    ASSERT_TRUE(app.WriteText("Last Folder", "/home/me/My \"Pictures\""));
    ASSERT_TRUE(app.SubKey("Settings").WriteText("WindowPos", "1920 1080 0 1"));
    ASSERT_TRUE(app.SubKey("Settings").SubKey("Recent").WriteInt("Count", -4));
    // An unescaped '=' would end the name after the a when the line is read back; its character
    // code is 3D, hence a%3Db.
    ASSERT_TRUE(app.WriteText("a=b", "x"));
    ASSERT_TRUE(app.WriteText("Tabs", "a\tb"));

    // Values of the application key itself before the first section; each
    // key below it a section named by its path; names with '=' escaped.
    EXPECT_EQ(ReadWholeFile(home.SettingsFile(kOrg, kApp)),
              "Last Folder=\"/home/me/My \\\"Pictures\\\"\"\n"
              "Tabs=\"a\\tb\"\n"
              "ThumbNail Size=2\n"
              "a%3Db=\"x\"\n"
              "\n"
              "[Settings]\n"
              "WindowPos=\"1920 1080 0 1\"\n"
              "\n"
              "[Settings/Recent]\n"
              "Count=-4\n");
    EXPECT_EQ(app.FilePath().toStdString(), home.SettingsFile(kOrg, kApp));
}

// The second write must find the first entry despite its other spelling. One WindowPos line is
// left, with the first spelling and the later value, and Other joins the same section instead of
// opening a new one.
TEST(QzSettingsKey, NamesIgnoreCaseAndKeepTheFirstSpelling) {
    TestConfigHome home;
    const QzSettingsKey app(kOrg, kApp);
    ASSERT_TRUE(app.SubKey("Settings").WriteText("WindowPos", "first"));
    ASSERT_TRUE(app.SubKey("SETTINGS").WriteText("windowpos", "second"));
    ASSERT_TRUE(app.SubKey("settings").WriteInt("Other", 1));

    EXPECT_EQ(app.SubKey("sEtTiNgS").ReadText("WINDOWPOS"), QStringLiteral("second"));
    EXPECT_EQ(ReadWholeFile(home.SettingsFile(kOrg, kApp)),
              "[Settings]\n"
              "Other=1\n"
              "WindowPos=\"second\"\n");
}

TEST(QzSettingsKey, ReadsAFileEditedByHand) {
    TestConfigHome home;
    // Line ends are mixed on purpose, and the lines without an equals sign or a name must be
    // passed over without disturbing the entries after them.
    WriteWholeFile(home.SettingsFile(kOrg, kApp),
                   "; written by hand\r\n"
                   "Plain = 12\r\n"
                   "Signed=+7\n"
                   "Huge=4294967296\n"
                   "Bare text = hello world \n"
                   "Quoted = \"  kept  \" trailing words\n"
                   "Unclosed=\"open\n"
                   "Escapes=\"\\x41\\q\\\\\"\n"
                   "no equals sign\n"
                   "=no name\n"
                   "# another comment\n"
                   "[ Sub / Key ]\n"
                   "Value=3\n"
                   "[Odd%5Dname]\n"
                   "Value=4\n");
    const QzSettingsKey app(kOrg, kApp);
    EXPECT_EQ(app.ReadInt("Plain"), 12);
    EXPECT_EQ(app.ReadInt("Signed"), 7);
    // 4294967296 is 2 to the power 32; cut down to 32 bits it would read as 0. It is given as a
    // text instead.
    EXPECT_EQ(app.ReadInt("Huge"), std::nullopt) << "more than 32 bits is not a number";
    EXPECT_EQ(app.ReadText("Huge"), QStringLiteral("4294967296"));
    EXPECT_EQ(app.ReadText("Bare text"), QStringLiteral("hello world"));
    // Spaces inside the quotes count, and whatever follows the closing quote is dropped.
    EXPECT_EQ(app.ReadText("Quoted"), QStringLiteral("  kept  "));
    EXPECT_EQ(app.ReadText("Unclosed"), QStringLiteral("open"));
    // The file holds \x41, \q and a doubled backslash: the hex code gives A, an unknown escape
    // gives its own letter, and the pair gives one backslash.
    EXPECT_EQ(app.ReadText("Escapes"), QStringLiteral("Aq\\"));
    // Spaces around each part of a section path are dropped, so the header leads to Key below Sub.
    EXPECT_EQ(app.SubKey("Sub").SubKey("Key").ReadInt("Value"), 3);
    // %5D stands for the closing bracket, which would otherwise end the header early.
    EXPECT_EQ(app.SubKey("Odd]name").ReadInt("Value"), 4);
}

// The same key object reads before and after the outside change, so a remembered value must not be
// served once the file differs. The new line is one byte longer than the old one.
TEST(QzSettingsKey, SeesChangesMadeToTheFileSinceTheLastRead) {
    TestConfigHome home;
    const QzSettingsKey app(kOrg, kApp);
    ASSERT_TRUE(app.WriteInt("Count", 1));
    ASSERT_EQ(app.ReadInt("Count"), 1);
    WriteWholeFile(home.SettingsFile(kOrg, kApp), "Count=22\n");
    EXPECT_EQ(app.ReadInt("Count"), 22);
}

// Sections are named by path, so Sub/Deeper has to go with Sub. Subsequent shares only the first
// three letters and must be told apart at the slash.
TEST(QzSettingsKey, DeletingASubKeyTakesEverythingBelowIt) {
    TestConfigHome home;
    const QzSettingsKey app(kOrg, kApp);
    ASSERT_TRUE(app.WriteInt("Top", 1));
    ASSERT_TRUE(app.SubKey("Sub").WriteInt("A", 2));
    ASSERT_TRUE(app.SubKey("Sub").SubKey("Deeper").WriteInt("B", 3));
    ASSERT_TRUE(app.SubKey("Subsequent").WriteInt("C", 4));

    EXPECT_TRUE(app.DeleteSubKey("SUB"));
    EXPECT_EQ(app.SubKey("Sub").ReadInt("A"), std::nullopt);
    EXPECT_EQ(app.SubKey("Sub").SubKey("Deeper").ReadInt("B"), std::nullopt);
    EXPECT_EQ(app.SubKey("Subsequent").ReadInt("C"), 4) << "a name that only starts alike stays";
    EXPECT_EQ(app.ReadInt("Top"), 1);
    EXPECT_FALSE(app.DeleteSubKey("Sub")) << "nothing left to delete";
    // A parent that was never written is treated like a missing sub key: the answer is false.
    EXPECT_FALSE(app.SubKey("Missing").DeleteSubKey("Sub"));

    EXPECT_TRUE(app.DeleteValue("top"));
    EXPECT_EQ(app.ReadInt("Top"), std::nullopt);
    EXPECT_FALSE(app.DeleteValue("Top"));
}

// Building a key from a bad name raises no error; the refusal comes with each read or write. In
// the last two cases the key itself is good and only the value name is bad.
TEST(QzSettingsKey, NamesThatCannotNameAKeyWriteNothing) {
    TestConfigHome home;
    const struct Case {
        const char* what;
        QzSettingsKey key;
        const char* valueName;
    } cases[] = {
        {"empty organisation", QzSettingsKey("", kApp), "v"},
        {"organisation with a slash", QzSettingsKey("a/b", kApp), "v"},
        {"application ..", QzSettingsKey(kOrg, ".."), "v"},
        {"sub key with a backslash", QzSettingsKey(kOrg, kApp, {"a\\b"}), "v"},
        {"empty sub key", QzSettingsKey(kOrg, kApp, {""}), "v"},
        {"sub key with a line break", QzSettingsKey(kOrg, kApp, {"a\nb"}), "v"},
        {"value name with a slash", QzSettingsKey(kOrg, kApp), "a/b"},
        {"empty value name", QzSettingsKey(kOrg, kApp), ""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.key.WriteInt(c.valueName, 1)) << c.what;
        EXPECT_FALSE(c.key.WriteText(c.valueName, "x")) << c.what;
        EXPECT_EQ(c.key.ReadInt(c.valueName), std::nullopt) << c.what;
    }
    // Looks at the whole home folder, so a folder made before the name was refused would be found
    // too.
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "no file or folder was made";
}

// A plain file in the path stops even root from making a folder there, which missing write
// permission would not do.
TEST(QzSettingsKey, AWriteThatCannotReachTheDiskFails) {
    TestConfigHome home;
    // The settings folder would have to be made inside a plain file.
    WriteWholeFile(home.path() + "/blocker", "");
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/blocker").c_str(), 1);
    const QzSettingsKey app(kOrg, kApp);
    EXPECT_FALSE(app.WriteInt("Count", 1));
    // The value whose write failed must not be served from memory.
    EXPECT_EQ(app.ReadInt("Count"), std::nullopt);
}

}  // namespace
