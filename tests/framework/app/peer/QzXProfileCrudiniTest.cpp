// The profile's file read and written by crudini, an INI tool of its own:
// what the program writes is where and what a reader of the file expects,
// and what crudini writes the program reads.
#include "framework/app/QzXProfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <string>

#include "tests/support/TestConfigHome.h"

namespace {

// Both names go into the settings path and into each QzXProfile below; that is how crudini and the
// program meet at the same file.
const char kCompany[] = "Velmora Japan";
const char kApp[] = "Velmora Pixenta";

class QzXProfileCrudiniTest : public ::testing::Test
{
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("crudini").isEmpty())
            GTEST_SKIP() << "crudini is not installed";
        file_ = QString::fromStdString(home_.SettingsFile(kCompany, kApp));
    }

    // crudini's answer, without the line end, or "<exit N>" when it fails.
    std::string Crudini(const QStringList& arguments) {
        QProcess tool;
        tool.start("crudini", arguments);
        // The answers in angle brackets cannot be mistaken for a value the tests expect, so a
        // failing tool shows up in the comparison itself.
        if (!tool.waitForFinished(30000)) return "<did not finish>";
        if (tool.exitCode() != 0) return "<exit " + std::to_string(tool.exitCode()) + ">";
        // Only the line ends at the very end are dropped; those between section names stay and are
        // compared below.
        std::string out = tool.readAllStandardOutput().toStdString();
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    std::string Get(const QString& section, const QString& name) {
        return Crudini({"--get", file_, section, name});
    }

    TestConfigHome home_;
    QString file_;
};

TEST_F(QzXProfileCrudiniTest, TheConfigurationsValuesSitInTheApplicationKey) {
    // The configuration's layout: no sub key, no section.
    QzXProfile config("Software", kCompany, kApp, "", "");
    ASSERT_EQ(config.WriteInt("ThumbNail Size", 2), 1);
    ASSERT_EQ(config.WriteInt("Record SampleRate", 8000), 1);
    ASSERT_EQ(config.WriteInt("Baud Rate", -1), 1);
    ASSERT_EQ(config.WriteString("Last Folder", "/home/me/My Pictures"), 1);
    ASSERT_EQ(config.WriteString("BackgroundSound", "/a.mid*/b \"c\".wav"), 1);
    ASSERT_EQ(config.WriteString("Disk Details", "Name@Size@"), 1);

    // crudini files the values before the first section under DEFAULT.
    EXPECT_EQ(Get("DEFAULT", "ThumbNail Size"), "2");
    EXPECT_EQ(Get("DEFAULT", "Record SampleRate"), "8000");
    EXPECT_EQ(Get("DEFAULT", "Baud Rate"), "-1");
    // Strings are stored in double quotes and numbers bare. crudini hands back the raw text, so
    // the quotes are part of its answer.
    EXPECT_EQ(Get("DEFAULT", "Last Folder"), "\"/home/me/My Pictures\"");
    // Quotes inside a string are stored with a backslash before them, while the slash and the star
    // stay as they are.
    EXPECT_EQ(Get("DEFAULT", "BackgroundSound"), "\"/a.mid*/b \\\"c\\\".wav\"");
    EXPECT_EQ(Get("DEFAULT", "Disk Details"), "\"Name@Size@\"");
    // Without a section name, --get lists the sections.
    EXPECT_EQ(Crudini({"--get", file_}), "DEFAULT") << "no section was made";
}

TEST_F(QzXProfileCrudiniTest, ASectionIsASectionAndDeletingItRemovesIt) {
    QzXProfile config("Software", kCompany, kApp, "", "");
    // The last two arguments join into one section name, Options/Print. Left empty, as for config,
    // they mean the values before the first section.
    QzXProfile print("Software", kCompany, kApp, "Options", "Print");
    QzXProfile slides("Software", kCompany, kApp, "Options", "Slides");
    ASSERT_EQ(config.WriteInt("Com Port", 7), 1);
    ASSERT_EQ(print.WriteInt("Rows", 6), 1);
    ASSERT_EQ(print.WriteString("Title", "Holiday"), 1);
    ASSERT_EQ(slides.WriteInt("Interval", 5), 1);

    EXPECT_EQ(Crudini({"--get", file_}), "DEFAULT\nOptions/Print\nOptions/Slides");
    EXPECT_EQ(Get("Options/Print", "Rows"), "6");
    EXPECT_EQ(Get("Options/Print", "Title"), "\"Holiday\"");

    // Only this profile's section goes; its neighbour and the values before the first section must
    // survive, as checked below.
    ASSERT_EQ(print.DeleteSection(), 1);
    EXPECT_EQ(Crudini({"--get", file_}), "DEFAULT\nOptions/Slides");
    EXPECT_EQ(Get("Options/Slides", "Interval"), "5");
    EXPECT_EQ(Get("DEFAULT", "Com Port"), "7");
}

TEST_F(QzXProfileCrudiniTest, ReadsWhatCrudiniWrote) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file_).path()));  // crudini makes the file only
    // An empty section name puts the value before the first section, where config looks. crudini
    // prints nothing on success, so "" also stands for exit code 0.
    ASSERT_EQ(Crudini({"--set", file_, "", "Slide Interval", "12"}), "");
    // The quotes are part of the stored text here and are taken off on reading; the bare value set
    // next must read just as well.
    ASSERT_EQ(Crudini({"--set", file_, "", "Last Folder", "\"/mnt/photos\""}), "");
    ASSERT_EQ(Crudini({"--set", file_, "", "Bare", "plain words"}), "");
    ASSERT_EQ(Crudini({"--set", file_, "Options/Print", "Rows", "4"}), "");

    QzXProfile config("Software", kCompany, kApp, "", "");
    QzXProfile print("Software", kCompany, kApp, "Options", "Print");
    QzString out;
    // The default of 5 differs from the stored 12, so the answer proves that the file was read.
    EXPECT_EQ(config.GetInt("Slide Interval", 5), 12);
    EXPECT_STREQ(config.GetString(out, "Last Folder", QzString()).GetText(), "/mnt/photos");
    // A value that is not a number gives the default.
    EXPECT_EQ(config.GetInt("Last Folder", -1), -1);
    EXPECT_STREQ(config.GetString(out, "Bare", QzString()).GetText(), "plain words");
    // The name was stored as "Rows", so names are found whatever their case; the default of 6
    // would give a miss away.
    EXPECT_EQ(print.GetInt("rows", 6), 4);

    // Written back by the program, crudini's values are still there.
    ASSERT_EQ(config.WriteInt("Slide Interval", 30), 1);
    EXPECT_EQ(Get("DEFAULT", "Slide Interval"), "30");
    EXPECT_EQ(Get("Options/Print", "Rows"), "4");
}

}  // namespace
