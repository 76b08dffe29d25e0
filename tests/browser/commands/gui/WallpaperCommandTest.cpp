// The wallpaper command with a stand-in gsettings on PATH: what it is asked
// to set for each position, the file it is pointed at, the palette BMP of a
// colour-reduced wallpaper, and the message when the desktop has no
// background setting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <fstream>
#include <map>

#include "browser/commands/QzWallpaperCommand.h"
#include "browser/index/QzIndexCommandIds.h"
#include "tests/browser/commands/CommandsTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"
#include "tests/support/TestEnvVar.h"

namespace {

// A gsettings that writes each call's arguments as one line of its log; with
// the schema missing, list-keys fails as the real one does.
class FakeGsettings
{
public:
    explicit FakeGsettings(bool hasSchema, bool hasDarkKey = true) {
        const std::string script = bin_.Path("gsettings");
        std::ofstream out(script);
        // The arguments are logged before anything is answered, so a call that then fails is in
        // the log too.
        out << "#!/bin/sh\n"
            << "echo \"$*\" >> '" << log_.Path("calls") << "'\n"
            << "if [ \"$1\" = list-keys ]; then\n";
        // With the schema, list-keys prints one key to a line, and hasDarkKey decides whether
        // picture-uri-dark is among them. Without it the script complains on standard error and
        // exits with 1. Calls other than list-keys succeed in both cases.
        if (hasSchema)
            out << "  printf 'color-shading-type\\npicture-options\\npicture-uri\\n"
                << (hasDarkKey ? "picture-uri-dark\\n" : "") << "'\n";
        else
            out << "  echo \"No such schema \\\"$2\\\"\" >&2; exit 1\n";
        out << "fi\nexit 0\n";
        // The script must be closed before it is run: its text has to be on disk, and Linux
        // refuses to execute a file that is still open for writing.
        out.close();
        ::chmod(script.c_str(), 0755);
        // The script's folder goes in front, so this gsettings is found before an installed one
        // while other programs stay reachable. The test on getenv is needed because a std::string
        // cannot be built from a null pointer.
        path_ = std::make_unique<ScopedEnvVar>(
            "PATH", bin_.path() + ":" + std::string(::getenv("PATH") ? ::getenv("PATH") : ""));
    }
    // Before the first call there is no log file; the stream then fails to open and the result is
    // an empty list, which is how a test sees that gsettings was not run.
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        std::ifstream in(log_.Path("calls"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    TestTempDir bin_, log_;
    // Declared after the folders and so destroyed before them: PATH lets go of the script's folder
    // before that folder is removed.
    std::unique_ptr<ScopedEnvVar> path_;
};

class WallpaperCommand : public ::testing::Test
{
protected:
    void SetUp() override {
        rename_test::EnsureApplication();
        // A name that a test put into settings gets its value, any other name the caller's
        // fallback. The function holds this, so TearDown has to replace it before the fixture goes
        // away.
        QzXContactSheetDocument::SetSettings({[this](const char* name, int fallback) {
                                                  auto it = settings.find(name);
                                                  return it == settings.end() ? fallback
                                                                              : it->second;
                                              },
                                              [](const char*, int) {}});
        ImageFileTest::WriteFile(pictures.Path("p.jpg"), DiskServerTest::RedJpeg(64, 48));
    }
    void TearDown() override { QzXContactSheetDocument::SetSettings({}); }

    std::map<std::string, int> settings;
    TestConfigHome config;
    TestTempDir data, pictures;
    // Must stand after data, whose path it reads while the members are being built. It turns the
    // wallpaper file away from the user's own data folder.
    ScopedEnvVar dataHome{"XDG_DATA_HOME", data.path()};
    CommandsTest::TiledMemory tiledMemory;
};

TEST_F(WallpaperCommand, EachPositionSetsThePictureAndTheDesktopsOption) {
    const struct {
        int position;
        const char* option;
    } cases[] = {{0, "wallpaper"}, {1, "centered"}, {2, "stretched"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        // A new script with a new log for each round, so Calls() below holds this position's calls
        // alone.
        FakeGsettings gsettings(true);
        settings["Wallpaper Position"] = c.position;
        CommandsTest::RewriteIndex index;
        ASSERT_TRUE(index.Open(pictures.path()));
        index.Select({"p.jpg"});
        rename_test::ScriptedBoxes boxes;
        index.Run(QzIndexCmd::kSetWallpaper);
        EXPECT_TRUE(boxes.texts.empty());

        const QString path = QzWallpaperCommand::WallpaperPath();
        EXPECT_TRUE(path.startsWith(QString::fromStdString(data.path())));
        const std::string uri =
            QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString();
        const std::string schema = "org.gnome.desktop.background";
        // The whole list is compared, so the order counts as well: the keys are asked for first,
        // then both picture settings get the same address, and the option comes last.
        EXPECT_EQ(gsettings.Calls(),
                  (std::vector<std::string>{"list-keys " + schema,
                                            "set " + schema + " picture-uri " + uri,
                                            "set " + schema + " picture-uri-dark " + uri,
                                            "set " + schema + " picture-options " + c.option}));
        const std::string bmp = ImageFileTest::ReadFile(path.toStdString());
        // A BMP starts with a 14-byte file header and a 40-byte information header, 54 bytes
        // together; more than that means something follows them.
        ASSERT_GT(bmp.size(), 54u);
        EXPECT_EQ(bmp.substr(0, 2), "BM");
    }
}

TEST_F(WallpaperCommand, AReducedWallpaperIsAPaletteBmpWhateverThePicturesMode) {
    // Bits per pixel of the written BMP: the picture's own (24) unless the
    // options ask for 256 colours (8) or the 16 standard ones (4).
    const struct {
        int colours;
        int bits;
    } cases[] = {{0, 24}, {1, 8}, {2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colours);
        FakeGsettings gsettings(true);
        settings["Wallpaper Color"] = c.colours;
        CommandsTest::RewriteIndex index;
        ASSERT_TRUE(index.Open(pictures.path()));
        index.Select({"p.jpg"});
        index.Run(QzIndexCmd::kSetWallpaper);
        const std::string bmp =
            ImageFileTest::ReadFile(QzWallpaperCommand::WallpaperPath().toStdString());
        ASSERT_GT(bmp.size(), 54u);
        // The bits per pixel are a two-byte number at offset 28, low byte first: 08 00 gives 8 | 0
        // << 8 = 8. The casts keep a byte of 0x80 or more from turning negative where char is
        // signed.
        const int bits = uint8_t(bmp[28]) | uint8_t(bmp[29]) << 8;
        EXPECT_EQ(bits, c.bits);
    }
}

TEST_F(WallpaperCommand, WithoutTheDesktopsSettingItSaysWhereThePictureIs) {
    FakeGsettings gsettings(false);
    CommandsTest::RewriteIndex index;
    ASSERT_TRUE(index.Open(pictures.path()));
    index.Select({"p.jpg"});
    rename_test::ScriptedBoxes boxes;
    index.Run(QzIndexCmd::kSetWallpaper);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              QStringLiteral("The desktop has no wallpaper setting this program can change (the "
                             "org.gnome.desktop.background settings of gsettings). The picture "
                             "was saved as ") +
                  QzWallpaperCommand::WallpaperPath() +
                  QStringLiteral("; choose it as the wallpaper in the desktop's own settings."));
    // Nothing was set.
    EXPECT_EQ(gsettings.Calls().size(), 1u);
}

TEST_F(WallpaperCommand, ADesktopWithoutADarkPictureGetsTheOthersOnly) {
    FakeGsettings gsettings(true, false);
    CommandsTest::RewriteIndex index;
    ASSERT_TRUE(index.Open(pictures.path()));
    index.Select({"p.jpg"});
    index.Run(QzIndexCmd::kSetWallpaper);
    const std::vector<std::string> calls = gsettings.Calls();
    // The three calls are list-keys, picture-uri and picture-options; a call for the dark picture
    // would make four.
    ASSERT_EQ(calls.size(), 3u);
    // The blanks around the name matter: without the one behind it, picture-uri-dark would match
    // as well.
    EXPECT_NE(calls[1].find(" picture-uri "), std::string::npos);
    // No position is put into settings here, so the command's own fallback decides, and it has to
    // come out as wallpaper.
    EXPECT_NE(calls[2].find(" picture-options wallpaper"), std::string::npos);
}

// A picture spoiled after the index read the folder is named; nothing is
// set, and the wallpaper set before stays.
TEST_F(WallpaperCommand, APictureThatCannotBeReadIsNamedAndNothingIsSet) {
    FakeGsettings gsettings(true);
    CommandsTest::RewriteIndex index;
    ASSERT_TRUE(index.Open(pictures.path()));
    index.Select({"p.jpg"});
    // Overwritten only after Open, so the index still lists and selects the file as a picture and
    // the failure comes up when the command reads it.
    ImageFileTest::WriteFile(pictures.Path("p.jpg"), "no longer a picture");
    rename_test::ScriptedBoxes boxes;
    index.Run(QzIndexCmd::kSetWallpaper);
    EXPECT_EQ(boxes.texts,
              std::vector<QString>{QStringLiteral(
                  "These pictures could not be read and were left as they were:\np.jpg")});
    // Not even list-keys was asked for, so the picture has to be read before the desktop is
    // approached.
    EXPECT_TRUE(gsettings.Calls().empty());
    // The data folder is new for each test, so a file at this path could only have come from this
    // run.
    EXPECT_FALSE(QFileInfo::exists(QzWallpaperCommand::WallpaperPath()));
}

}  // namespace
