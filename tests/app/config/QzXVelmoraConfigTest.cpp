// The program's configuration on the settings store: the defaults of an empty
// store, what Save writes and when, the column lists and the JPEG level.
// Value names are spelled out here, not taken from the program's header, so
// that a changed spelling (which would lose every user's settings) fails.
#include "app/config/QzXVelmoraConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "platform/settings/QzSettingsIni.h"
#include "platform/settings/QzSettingsKey.h"
#include "resources/QzStringIds.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestConfigHome.h"

namespace {

// One settings store is reached by three routes in these tests: the configuration object under
// test, a QzSettingsKey that reads or plants single values, and a plain QSettings on the file
// itself. All three are opened with this pair of names. If one of them used another pair, a test
// would write to one store and look into a different one.
const char kConfigCompany[] = "Velmora Japan";
const char kConfigApp[] = "Config Test";

// Built from pointer and length, so the comparison is of bytes: UTF-8 texts have to match exactly,
// and a null byte inside would not cut the text short.
std::string ConfigString(const QzString& s) { return std::string(s.GetText(), s.GetLength()); }

// Copies the first GetDiskColumnCount() ids behind the pointer into a vector, so that one
// comparison checks the number of columns, their ids and their order together.
std::vector<int> DiskIds(const QzXVelmoraConfig& c) {
    return std::vector<int>(c.GetDiskColumns(), c.GetDiskColumns() + c.GetDiskColumnCount());
}
std::vector<int> CameraIds(const QzXVelmoraConfig& c) {
    return std::vector<int>(c.GetCameraColumns(), c.GetCameraColumns() + c.GetCameraColumnCount());
}

// The names stored in the configuration's settings file, sorted.
QStringList StoredValueNames(const TestConfigHome& home) {
    // Opened anew on each call and apart from the configuration's own classes, so the names are
    // those really in the file. A value stored inside a group would appear with the group's name
    // in front and fail the comparison.
    QSettings file(QString::fromStdString(home.SettingsFile(kConfigCompany, kConfigApp)),
                   QzSettingsIniFormat());
    QStringList names = file.allKeys();
    // Sorted here so that the expected lists need not depend on the order in which QSettings
    // returns its keys.
    names.sort();
    return names;
}

// The desktop's own folders for the length of a test: user-dirs.dirs in the
// test's config home names them; a folder is made only when asked.
void WriteUserDirs(const TestConfigHome& home, const std::string& pictures,
                   const std::string& documents) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before a configuration is loaded.
    std::ofstream(home.path() + "/user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << pictures << "\"\n"
                                                   << "XDG_DOCUMENTS_DIR=\"" << documents << "\"\n";
}

// Restores the JPEG writer's process-wide quality.
class JpegQualityScope
{
public:
    // The quality belongs to the whole process, and both SetJpegCompression and Load change it.
    // Held as a fixture member, this object puts the old number back after each test, also when an
    // ASSERT leaves the test early.
    JpegQualityScope() : m_saved(QzXJPEGImageDocFile::GetDefaultQuality()) {}
    ~JpegQualityScope() { QzXJPEGImageDocFile::SetDefaultQuality(m_saved); }

private:
    int m_saved;
};

// The framework builds a new fixture for each test. The members are made in the order they stand,
// so the config home is there before the strings are opened, and they go in reverse order, the
// saved JPEG quality being put back first.
class QzXVelmoraConfigTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so strings that did not open are
    // reported here and not as a row of puzzling mismatches.
    void SetUp() override { ASSERT_TRUE(strings.IsOpen()); }
    TestConfigHome home;
    app_test::ProgramStrings strings;
    JpegQualityScope jpegQuality;
};

TEST_F(QzXVelmoraConfigTest, AnEmptyStoreGivesEveryDefault) {
    const std::string pictures = home.path() + "/Pics";
    const std::string documents = home.path() + "/Docs";
    // The folders must really exist: a folder that is only named in user-dirs.dirs is passed over,
    // and the defaults would be others.
    std::filesystem::create_directory(pictures);
    std::filesystem::create_directory(documents);
    WriteUserDirs(home, pictures, documents);
    // Set away from the expected result: the 85 checked below can then come only from Load
    // applying the default level 1.
    QzXJPEGImageDocFile::SetDefaultQuality(95);

    QzXVelmoraConfig config("Software", kConfigCompany, kConfigApp);
    config.Load();

    const struct {
        const char* what;
        int value;
        int want;
    } numbers[] = {
        {"ThumbNail Size", config.thumbnailSize, 1},
        {"ThumbNail Display", config.thumbnailDisplay, 0},
        {"ThumbNail Sort", config.thumbnailSort, 1},
        {"Image Window Size", config.imageWindowSize, 1},
        {"Name Setting", config.nameSetting, 0},
        {"Wallpaper Size", config.wallpaperSize, 1},
        {"Wallpaper Color", config.wallpaperColor, 0},
        {"Wallpaper Position", config.wallpaperPosition, 1},
        {"JPEG Compression", config.jpegCompression, 1},
        {"writer quality of level 1", QzXJPEGImageDocFile::GetDefaultQuality(), 85},
        {"Baud Rate", config.baudRate, 0},
        {"Com Port", config.comPort, 0},
        {"Slide Interval", config.slideInterval, 5},
        {"Slide Transition", config.slideTransition, 1},
        {"SlideShow Looping", config.slideShowLooping, 0},
        {"SlideShow Advance", config.slideShowAdvance, 0},
        {"Include SubFolders", config.includeSubFolders, 0},
        {"PlayBackgroundSound", config.playBackgroundSound, 0},
        {"PlayLinkedSound", config.playLinkedSound, 0},
        {"Wand Tolerance", config.wandTolerance, 32},
        {"Record SampleRate", config.recordSampleRate, 8000},
        {"Record SampleSize", config.recordSampleSize, 8},
        {"Record Channels", config.recordChannels, 1},
        {"changed mark", config.IsChanged(), 0},
    };
    // EXPECT and not ASSERT, so one wrong default does not hide the others; the name in the row
    // tells which value failed.
    for (const auto& n : numbers) EXPECT_EQ(n.value, n.want) << n.what;

    EXPECT_EQ(ConfigString(config.GetBackgroundSound()), "");
    EXPECT_EQ(ConfigString(config.GetLastFolder()), pictures);
    EXPECT_EQ(ConfigString(config.GetDownloadFolder()), documents);
    EXPECT_EQ(ConfigString(config.GetDiskDetails()), "Name@Size@Type@Modified@Dimensions@");
    EXPECT_EQ(ConfigString(config.GetCameraDetails()), "Name@Size@Date Taken@Quality@Protected@");
    // The default lists name Name, Size, Type, Modified, Dimensions and Name,
    // Size, Date Taken, Quality, Protected.
    EXPECT_EQ(DiskIds(config), (std::vector<int>{10, 3, 0, 4, 2}));
    // Ids follow the order of the names in the text, not their numeric order. Type has id 0, so 0
    // is an ordinary column and cannot stand for "no column".
    EXPECT_EQ(CameraIds(config), (std::vector<int>{10, 3, 5, 16, 17}));
}

// The last folder is the pictures folder, or else the home folder. The download folder is the
// documents folder, or else whatever the last folder fell back to: with only pictures present both
// are pictures, with neither present both are the home folder.
TEST_F(QzXVelmoraConfigTest, TheFolderDefaultsFallBackWhenTheDesktopFoldersAreMissing) {
    const std::string pictures = home.path() + "/Pics";
    const std::string documents = home.path() + "/Docs";
    const std::string homeFolder = QDir::homePath().toStdString();
    const struct Case {
        bool makePictures;
        bool makeDocuments;
        std::string wantLast;
        std::string wantDownload;
    } cases[] = {
        {true, true, pictures, documents},
        {true, false, pictures, pictures},
        {false, true, homeFolder, documents},
        {false, false, homeFolder, homeFolder},
    };
    // Written once for all cases: both names stay in the file throughout, and only the presence of
    // the folders changes.
    WriteUserDirs(home, pictures, documents);
    for (const Case& c : cases) {
        // Each case starts with both folders gone. remove() accepts a path that does not exist but
        // throws on a folder with something in it, so nothing may be put into these folders.
        std::filesystem::remove(pictures);
        std::filesystem::remove(documents);
        if (c.makePictures) std::filesystem::create_directory(pictures);
        if (c.makeDocuments) std::filesystem::create_directory(documents);
        // Nothing is saved in this loop, so the store stays empty and each new object works out
        // its defaults afresh.
        QzXVelmoraConfig config("Software", kConfigCompany, kConfigApp);
        config.Load();
        EXPECT_EQ(ConfigString(config.GetLastFolder()), c.wantLast)
            << c.makePictures << c.makeDocuments;
        EXPECT_EQ(ConfigString(config.GetDownloadFolder()), c.wantDownload)
            << c.makePictures << c.makeDocuments;
    }
}

// Only the root's name by itself, in any case, is replaced by the pictures folder. A path that
// merely begins with it, such as "Computer/x", is kept, and so is an empty text: a stored empty
// value is not treated like a missing one.
TEST_F(QzXVelmoraConfigTest, ALastFolderNamingTheTreeRootGivesTheSamplesFolder) {
    const std::string pictures = home.path() + "/Pics";
    std::filesystem::create_directory(pictures);
    WriteUserDirs(home, pictures, pictures);
    const std::string root = "Computer";
    std::string upper = root;
    // toupper is undefined for negative values other than EOF, and plain char may be signed, hence
    // the cast.
    for (char& ch : upper) ch = char(toupper((unsigned char)ch));
    const struct Case {
        std::string stored;
        std::string want;
    } cases[] = {
        {root, pictures},           {upper, pictures}, {"/media/card/DCIM", "/media/card/DCIM"},
        {root + "/x", root + "/x"}, {"", ""},
    };
    const QzSettingsKey key(kConfigCompany, kConfigApp);
    for (const Case& c : cases) {
        // Written past the configuration, as if an earlier run had left it there. Each case
        // overwrites the value of the one before, and the object made next reads it in Load.
        ASSERT_TRUE(key.WriteText("Last Folder", QString::fromStdString(c.stored)));
        QzXVelmoraConfig config("Software", kConfigCompany, kConfigApp);
        config.Load();
        EXPECT_EQ(ConfigString(config.GetLastFolder()), c.want) << c.stored;
    }
}

// Every number set here differs from its default, so a value that Save or Load leaves out comes
// back as the default and fails its row.
TEST_F(QzXVelmoraConfigTest, EveryValueComesBackAfterSaveAndLoad) {
    QzXVelmoraConfig config("Software", kConfigCompany, kConfigApp);
    config.Load();
    config.thumbnailSize = 2;
    config.thumbnailDisplay = 1;
    config.thumbnailSort = 4;
    config.imageWindowSize = 0;
    config.nameSetting = 1;
    config.wallpaperSize = 3;
    config.wallpaperColor = 2;
    config.wallpaperPosition = 0;
    // Set through the setter because the writer's quality has to follow the level, here 2 to 75.
    // Only the level is stored; the quality is derived from it again on Load.
    config.SetJpegCompression(2);
    config.baudRate = 6;
    config.comPort = 7;
    config.slideInterval = 60;
    config.slideTransition = 13;
    config.slideShowLooping = 1;
    config.slideShowAdvance = 1;
    config.includeSubFolders = 1;
    config.playBackgroundSound = 1;
    config.playLinkedSound = 1;
    config.wandTolerance = 255;
    // Cut to 16 bits it would come back as 96000 - 65536 = 30464.
    config.recordSampleRate = 96000;  // above 16 bits
    config.recordSampleSize = 16;
    config.recordChannels = 2;
    // A blank, a '*' and two-byte UTF-8 letters have to survive unchanged. A hex escape runs on as
    // long as hex digits follow; here 't' and '.' end it, but a letter from a to f in that place
    // would be swallowed.
    config.SetBackgroundSound("/m/a b.wav*/m/\xC3\xA9t\xC3\xA9.mid");
    config.SetDiskColumns("Comment@Name@");
    config.SetCameraColumns("Protected@");
    config.SetLastFolder("/home/u/Bilder \xC3\xBC");
    config.SetDownloadFolder("/home/u/Downloads");
    // Plain assignments to the fields leave no mark, and without one Save writes just the two
    // folders.
    config.MarkChanged();
    config.Save();
    EXPECT_EQ(config.IsChanged(), 0);

    // A second object, so that what is checked comes from the store and not from the first
    // object's memory.
    QzXVelmoraConfig again("Software", kConfigCompany, kConfigApp);
    again.Load();
    const struct {
        const char* what;
        int value;
        int want;
    } numbers[] = {
        {"ThumbNail Size", again.thumbnailSize, 2},
        {"ThumbNail Display", again.thumbnailDisplay, 1},
        {"ThumbNail Sort", again.thumbnailSort, 4},
        {"Image Window Size", again.imageWindowSize, 0},
        {"Name Setting", again.nameSetting, 1},
        {"Wallpaper Size", again.wallpaperSize, 3},
        {"Wallpaper Color", again.wallpaperColor, 2},
        {"Wallpaper Position", again.wallpaperPosition, 0},
        {"JPEG Compression", again.jpegCompression, 2},
        {"writer quality of level 2", QzXJPEGImageDocFile::GetDefaultQuality(), 75},
        {"Baud Rate", again.baudRate, 6},
        {"Com Port", again.comPort, 7},
        {"Slide Interval", again.slideInterval, 60},
        {"Slide Transition", again.slideTransition, 13},
        {"SlideShow Looping", again.slideShowLooping, 1},
        {"SlideShow Advance", again.slideShowAdvance, 1},
        {"Include SubFolders", again.includeSubFolders, 1},
        {"PlayBackgroundSound", again.playBackgroundSound, 1},
        {"PlayLinkedSound", again.playLinkedSound, 1},
        {"Wand Tolerance", again.wandTolerance, 255},
        {"Record SampleRate", again.recordSampleRate, 96000},
        {"Record SampleSize", again.recordSampleSize, 16},
        {"Record Channels", again.recordChannels, 2},
    };
    for (const auto& n : numbers) EXPECT_EQ(n.value, n.want) << n.what;
    EXPECT_EQ(ConfigString(again.GetBackgroundSound()), "/m/a b.wav*/m/\xC3\xA9t\xC3\xA9.mid");
    EXPECT_EQ(ConfigString(again.GetDiskDetails()), "Comment@Name@");
    EXPECT_EQ(DiskIds(again), (std::vector<int>{9, 10}));
    EXPECT_EQ(ConfigString(again.GetCameraDetails()), "Protected@");
    EXPECT_EQ(CameraIds(again), (std::vector<int>{17}));
    EXPECT_EQ(ConfigString(again.GetLastFolder()), "/home/u/Bilder \xC3\xBC");
    EXPECT_EQ(ConfigString(again.GetDownloadFolder()), "/home/u/Downloads");

    // Numbers are stored as numbers and texts as texts, so older files and
    // other readers of the store see the types they always saw.
    const QzSettingsKey key(kConfigCompany, kConfigApp);
    // ReadInt gives an optional, and an empty one equals no number, so a missing value fails here
    // as well as a wrong one.
    EXPECT_EQ(key.ReadInt("Record SampleRate"), 96000);
    EXPECT_EQ(key.ReadInt("Com Port"), 7);
    EXPECT_EQ(key.ReadText("Disk Details"), QString("Comment@Name@"));
    EXPECT_FALSE(key.ReadInt("Last Folder").has_value());
}

// Load keeps the low half of each number and reads it as signed: 0x10001 is 65537 and becomes 1,
// 0xFFF0 is 65520 and becomes 65520 - 65536 = -16.
TEST_F(QzXVelmoraConfigTest, TheSmallRecordingValuesAreKeptAs16BitsSignExtended) {
    const QzSettingsKey key(kConfigCompany, kConfigApp);
    ASSERT_TRUE(key.WriteInt("Record Channels", 0x10001));   // low 16 bits: 1
    ASSERT_TRUE(key.WriteInt("Record SampleSize", 0xFFF0));  // low 16 bits: -16
    QzXVelmoraConfig config("Software", kConfigCompany, kConfigApp);
    config.Load();
    EXPECT_EQ(config.recordChannels, 1);
    EXPECT_EQ(config.recordSampleSize, -16);
    // Needed for the checks below: an unmarked Save would leave the planted 65537 and 65520 in the
    // store. With the mark, the shortened numbers replace them.
    config.MarkChanged();
    config.Save();
    EXPECT_EQ(key.ReadInt("Record Channels"), 1);
    EXPECT_EQ(key.ReadInt("Record SampleSize"), -16);
}

TEST_F(QzXVelmoraConfigTest, OnlyTheTwoFoldersAreWrittenUntilSomethingIsMarkedChanged) {
    QzXVelmoraConfig config("Software", kConfigCompany, kConfigApp);
    config.Load();
    EXPECT_EQ(config.IsChanged(), 0) << "Load's own setters leave no mark";
    config.SetLastFolder("/pictures/2026");
    config.SetDownloadFolder("/downloads");
    EXPECT_EQ(config.IsChanged(), 0) << "the folders change without a mark";
    config.Save();
    EXPECT_EQ(StoredValueNames(home), (QStringList{"Download Folder", "Last Folder"}));

    // A direct assignment marks nothing by itself; the setters do.
    config.thumbnailSort = 3;
    // The object now holds 3 for the sort order, but with no mark set this Save does not write it.
    config.Save();
    EXPECT_EQ(StoredValueNames(home), (QStringList{"Download Folder", "Last Folder"}));
    // One setter's mark is enough to make the next Save write the whole configuration, not only
    // the value that was set.
    config.SetBackgroundSound("");
    EXPECT_EQ(config.IsChanged(), 1);
    config.Save();
    EXPECT_EQ(config.IsChanged(), 0);
    // The comparison is exact in both directions, so a value added to the configuration, dropped
    // from it or renamed needs the same change in this list.
    QStringList every = {
        "BackgroundSound",    "Baud Rate",        "Camera Details",    "Com Port",
        "Disk Details",       "Download Folder",  "Image Window Size", "Include SubFolders",
        "JPEG Compression",   "Last Folder",      "Name Setting",      "PlayBackgroundSound",
        "PlayLinkedSound",    "Record Channels",  "Record SampleRate", "Record SampleSize",
        "Slide Interval",     "Slide Transition", "SlideShow Advance", "SlideShow Looping",
        "ThumbNail Display",  "ThumbNail Size",   "ThumbNail Sort",    "Wallpaper Color",
        "Wallpaper Position", "Wallpaper Size",   "Wand Tolerance"};
    every.sort();
    EXPECT_EQ(StoredValueNames(home), every);
    // The 3 assigned before the unmarked Save stayed in the object and went out with the first
    // marked one.
    EXPECT_EQ(QzSettingsKey(kConfigCompany, kConfigApp).ReadInt("ThumbNail Sort"), 3);
}

// The text is split at '@' and each piece is looked up whole, in any case, in the table of its
// list. Pieces without a match give no id: "Bogus@Name@Nam@Names@" yields just 10, and
// "Protected@Dimensions@" yields 2 for the disk but 17 and 2 for the camera.
TEST_F(QzXVelmoraConfigTest, ColumnListsParseIntoTheTablesIds) {
    // Ids from the two tables: Name 10, Size 3, Type 0, Dimensions 2,
    // Comment 9, Folder 13, Protected 17 (camera only), Thumbnail 18.
    std::string thirty;
    // Thirty names are more than either list can hold: the disk list stops at 25 ids and the
    // camera list at 15, without an error.
    for (int i = 0; i < 30; ++i) thirty += "Name@";
    const struct Case {
        std::string text;
        std::vector<int> disk;
        std::vector<int> camera;
    } cases[] = {
        {"", {}, {}},
        {"@", {}, {}},
        {"Name@Size@", {10, 3}, {10, 3}},
        {"Name@@Size@", {10, 3}, {10, 3}},  // an empty name between two
        {"nAME@SIZE@", {10, 3}, {10, 3}},   // case is ignored
        {"Bogus@Name@Nam@Names@", {10}, {10}},
        {"Folder@Type@Comment@", {13, 0, 9}, {}},  // not camera columns
        {"Protected@Dimensions@", {2}, {17, 2}},
        {"Thumbnail@", {18}, {18}},
        {"Name@Size", {10, 3}, {10, 3}},  // the last name without its '@'
        {" Name@", {}, {}},               // blanks are part of a name
        {thirty, std::vector<int>(25, 10), std::vector<int>(15, 10)},  // the room
    };
    for (const Case& c : cases) {
        QzXVelmoraConfig config("Software", kConfigCompany, kConfigApp);
        // Both lists get the same text, so each row also shows where the two tables differ. The
        // setters work without a Load before them.
        config.SetDiskColumns(c.text.c_str());
        config.SetCameraColumns(c.text.c_str());
        EXPECT_EQ(DiskIds(config), c.disk) << c.text;
        EXPECT_EQ(CameraIds(config), c.camera) << c.text;
        // The text is kept as given, with unknown names, empty pieces and names beyond the room
        // for ids. It can therefore name more columns than the id list holds.
        EXPECT_EQ(ConfigString(config.GetDiskDetails()), c.text);
        EXPECT_EQ(config.IsChanged(), 1);
    }
}

// Removal rebuilds the text piece by piece: every piece naming the column goes, repeats included,
// unknown names stay, empty pieces vanish and each name left gets its '@'. So "Name@@Size" becomes
// "Name@Size@" even though id 6 matches nothing.
TEST_F(QzXVelmoraConfigTest, RemovingAColumnRewritesItsListWithoutIt) {
    enum Table { kDisk, kCamera };
    const struct Case {
        Table table;
        std::string text;
        int columnId;
        std::string want;
        std::vector<int> wantIds;
    } cases[] = {
        {kDisk, "Name@Size@Type@", 3, "Name@Type@", {10, 0}},
        {kDisk, "Name@Size@Type@Size@", 3, "Name@Type@", {10, 0}},
        {kDisk, "Name@@Size", 6, "Name@Size@", {10, 3}},   // id 6 has no name
        {kDisk, "Name@Size@", 17, "Name@Size@", {10, 3}},  // not a folder column
        {kDisk, "Bogus@Name@", 10, "Bogus@", {}},          // unknown names stay
        {kDisk, "name@Size@NAME@", 10, "Size@", {3}},      // names match in any case
        {kDisk, "Thumbnail@Name@", 18, "Name@", {10}},
        {kCamera, "Name@Protected@Size@", 17, "Name@Size@", {10, 3}},
        {kCamera, "Thumbnail@Name@", 18, "Name@", {10}},
        {kCamera, "Name@Folder@", 13, "Name@Folder@", {10}},  // not a camera column
    };
    for (const Case& c : cases) {
        QzXVelmoraConfig config("Software", kConfigCompany, kConfigApp);
        if (c.table == kDisk) {
            config.SetDiskColumns(c.text.c_str());
            config.Save();  // clears the mark
            config.RemoveDiskDetailsColumn(c.columnId);
            EXPECT_EQ(ConfigString(config.GetDiskDetails()), c.want) << c.text;
            EXPECT_EQ(DiskIds(config), c.wantIds) << c.text;
        } else {
            config.SetCameraColumns(c.text.c_str());
            // Clears the mark left by SetCameraColumns, so that the mark checked at the end can
            // only come from the removal. The stored texts do not reach later cases, because no
            // object here calls Load.
            config.Save();
            config.RemoveCameraDetailsColumn(c.columnId);
            EXPECT_EQ(ConfigString(config.GetCameraDetails()), c.want) << c.text;
            EXPECT_EQ(CameraIds(config), c.wantIds) << c.text;
        }
        // Holds for the cases that remove nothing too: taking id 17 from the disk list
        // "Name@Size@" leaves the text as it was and still sets the mark.
        EXPECT_EQ(config.IsChanged(), 1) << c.text;
    }
}

// Levels 0, 1 and 2 give 95, 85 and 75; the levels 3 and -1, outside that range, give the 85 of
// level 1.
TEST_F(QzXVelmoraConfigTest, TheJpegLevelSetsTheWritersQuality) {
    const struct Case {
        int level;
        int quality;
    } cases[] = {{0, 95}, {1, 85}, {2, 75}, {3, 85}, {-1, 85}};
    const QzSettingsKey key(kConfigCompany, kConfigApp);
    for (const Case& c : cases) {
        QzXVelmoraConfig config("Software", kConfigCompany, kConfigApp);
        config.SetJpegCompression(c.level);
        // An unknown level is kept as it was given; only the quality derived from it falls back.
        EXPECT_EQ(config.jpegCompression, c.level);
        EXPECT_EQ(config.IsChanged(), 1);
        EXPECT_EQ(QzXJPEGImageDocFile::GetDefaultQuality(), c.quality) << c.level;
        // Loading a stored level does the same.
        QzXJPEGImageDocFile::SetDefaultQuality(50);
        // The writer stands at 50 now, a quality none of these levels gives, so the number
        // expected after Load proves that Load itself set it.
        ASSERT_TRUE(key.WriteInt("JPEG Compression", c.level));
        config.Load();
        EXPECT_EQ(QzXJPEGImageDocFile::GetDefaultQuality(), c.quality) << c.level;
    }
}

}  // namespace
