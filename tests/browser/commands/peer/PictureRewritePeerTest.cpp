// The rewrite commands' files read by other programs: a turned picture's
// size by ImageMagick and its pixels against jpegtran's lossless turn, and
// each kind the convert command writes by identify, tiffinfo and exiftool.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "browser/index/QzIndexCommandIds.h"
#include "framework/controls/QzCFolderPickerDialog.h"
#include "tests/browser/commands/CommandsTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

// Runs the tool; false when it failed. output gets what it printed.
bool RunPeerTool(const QString& program, const QStringList& arguments,
                 std::string* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    // A program that could not be started ends here too, since waitForFinished returns false for
    // it. The exit status is looked at before the exit code because the code means something only
    // after a normal exit. The limit is one minute.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    // Only standard output is handed over, and on failure output keeps what it held before.
    if (output) *output = process.readAllStandardOutput().toStdString();
    return true;
}

// What the tool printed, or an empty text when it failed.
std::string PeerToolOutput(const QString& program, const QStringList& arguments) {
    std::string output;
    // A tool that succeeds but prints nothing gives the same empty text as one that failed, so
    // callers can't tell the two apart.
    return RunPeerTool(program, arguments, &output) ? output : std::string();
}

bool HasPeerTools(std::initializer_list<const char*> tools) {
    // The search goes through PATH and ends at the first tool that is missing.
    for (const char* tool : tools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    return true;
}

// A smooth picture: a re-encode changes it little, a wrong turn much.
std::string SmoothPeerJpeg(int width, int height) {
    // The cast comes first so that the product is worked out in size_t and not in int.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            // Red grows to the right, green downwards and blue along both, so each direction of
            // turning gives another picture. The values stay within a byte: with a width of 640
            // the last column gives 639 * 255 / 640 = 254.
            p[0] = uint8_t(x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            p[2] = uint8_t((x + y) * 127 / (width + height));
        }
    ImageFileTest::JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.quality = 95;
    return ImageFileTest::EncodeJpeg(spec, &rgb);
}

// The signal-to-noise ratio in decibels, higher meaning more alike. Lists of different length or
// without content give 0. Equal ones give 99, because the formula would divide by zero. If every
// byte is off by one, the mean square is 1 and the result is about 48.1.
double PeerPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0.0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
    const double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class RewritePeers : public ::testing::Test
{
protected:
    void SetUp() override {
        rename_test::EnsureApplication();
        QzXContactSheetDocument::SetSettings(
            {[](const char*, int fallback) { return fallback; }, [](const char*, int) {}});
    }
    void TearDown() override {
        QzXContactSheetDocument::SetSettings({});
        // The handler is shared by the whole program; left in place, it would answer the folder
        // picker of a later test.
        QzSetFolderPickerHandler(nullptr);
    }
    TestConfigHome config;
    TestTempDir dir;
    CommandsTest::TiledMemory tiledMemory;
};

// A picture whose blocks all turn whole is turned as jpegtran turns it: not
// one pixel differs.
TEST_F(RewritePeers, ATurnedPictureIsJpegtransLosslessTurnPixelForPixel) {
    if (!HasPeerTools({"identify", "jpegtran"})) GTEST_SKIP() << "ImageMagick or jpegtran missing";
    // The size is what identify must print after the turn, width first, so the quarter turns swap
    // the sides. jpegtran counts its angles clockwise, which makes a left turn 270. With -perfect
    // it fails rather than leave edge blocks unturned.
    const struct {
        unsigned command;
        const char* size;
        QStringList jpegtran;
    } cases[] = {
        {QzIndexCmd::kRotateRight, "480 640", {"-rotate", "90", "-perfect"}},
        {QzIndexCmd::kRotateLeft, "480 640", {"-rotate", "270", "-perfect"}},
        {QzIndexCmd::kRotate180, "640 480", {"-rotate", "180", "-perfect"}},
    };
    // Both sides are multiples of 16 (40 * 16 and 30 * 16), so there are no partial blocks at the
    // edges, whether the blocks are 8 or 16 pixels wide.
    const std::string original = SmoothPeerJpeg(640, 480);
    ImageFileTest::WriteFile(dir.Path("original.jpg"), original);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The command rewrites the file where it lies, so each turn gets a folder of its own with
        // a fresh copy, and the original in dir stays as it is.
        TestTempDir folder;
        ImageFileTest::WriteFile(folder.Path("p.jpg"), original);
        CommandsTest::RewriteIndex index;
        ASSERT_TRUE(index.Open(folder.path()));
        index.Select({"p.jpg"});
        rename_test::ScriptedBoxes boxes;
        // One No stands ready in case the command asks something. How many boxes came up is not
        // checked here.
        boxes.answers = {QMessageBox::No};
        index.Run(c.command);
        EXPECT_EQ(PeerToolOutput("identify", {"-format", "%w %h",
                                              QString::fromStdString(folder.Path("p.jpg"))}),
                  c.size);
        // Written only after the command has run, so the index did not find a second picture when
        // it opened the folder.
        const std::string reference = folder.Path("reference.jpg");
        ASSERT_TRUE(
            RunPeerTool("jpegtran", QStringList(c.jpegtran)
                                        << "-outfile" << QString::fromStdString(reference)
                                        << QString::fromStdString(dir.Path("original.jpg"))));
        int w1 = 0, h1 = 0, n1 = 0, w2 = 0, h2 = 0, n2 = 0;
        // Both files go through the same decoder, so a difference in pixels comes from the files
        // and not from two ways of decoding.
        const std::vector<uint8_t> ours =
            ImageFileTest::DecodeJpeg(ImageFileTest::ReadFile(folder.Path("p.jpg")), &w1, &h1, &n1);
        const std::vector<uint8_t> theirs =
            ImageFileTest::DecodeJpeg(ImageFileTest::ReadFile(reference), &w2, &h2, &n2);
        ASSERT_EQ(w1, w2);
        ASSERT_EQ(h1, h2);
        // Equality is what counts; the ratio in the message only tells how far off a failure is,
        // whether by slight rounding or by a wholly different picture.
        EXPECT_EQ(ours, theirs) << "PSNR " << PeerPsnr(ours, theirs);
    }
}

TEST_F(RewritePeers, EachConvertedKindIsWhatOtherProgramsReadItAs) {
    if (!HasPeerTools({"identify", "tiffinfo", "exiftool"}))
        GTEST_SKIP() << "ImageMagick, libtiff's tools or exiftool missing";
    // Kinds 1 and 4 write the same file name and format and are told apart here by the Exif data
    // alone.
    const struct {
        int kind;
        const char* file;
        const char* format;  // as identify names it
        bool exif;
    } cases[] = {
        {1, "a.tif", "TIFF", false},
        {2, "a.bmp", "BMP3", false},  // a version-3 header
        {3, "a.jpg", "JPEG", true},
        {4, "a.tif", "TIFF", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Source and target are separate folders because kind 3 writes an a.jpg, the very name of
        // the source.
        TestTempDir source, out;
        ImageFileTest::WriteFile(source.Path("a.jpg"), SmoothPeerJpeg(64, 48));
        CommandsTest::RewriteIndex index;
        ASSERT_TRUE(index.Open(source.path()));
        index.SelectAll();
        const std::string target = out.path();
        const int kind = c.kind;
        // Stands in for the user's choice in the folder picker. It holds copies of target and kind
        // because it stays installed after this round's variables are gone, until the next round
        // or TearDown replaces it.
        QzSetFolderPickerHandler([target, kind](QzFolderPickerRequest& request) {
            request.chosen = QString::fromStdString(target);
            request.kind = kind;
            return true;
        });
        rename_test::ScriptedBoxes boxes;
        index.Run(QzIndexCmd::kConvert);
        EXPECT_TRUE(boxes.texts.empty());
        const QString path = QString::fromStdString(out.Path(c.file));
        // For kind 2, for example, the whole answer must read BMP3 64 48, so format and size are
        // checked at once.
        EXPECT_EQ(PeerToolOutput("identify", {"-format", "%m %w %h", path}),
                  std::string(c.format) + " 64 48");
        if (std::string(c.format) == "TIFF") {
            EXPECT_FALSE(PeerToolOutput("tiffinfo", {path}).empty());
        }
        const std::string exif = PeerToolOutput("exiftool", {"-s", "-EXIF:ExifVersion", path});
        // exiftool prints nothing for a tag the file lacks, so any text at all means the Exif
        // version is there. The source picture was given no Exif segment, so what is found for
        // kinds 3 and 4 comes from the conversion.
        EXPECT_EQ(!exif.empty(), c.exif) << exif;
    }
}

// exiftool's "[group] tag" names of a file with their values, the file
// system's own left out.
std::map<std::string, std::string> ExifValues(const std::string& path) {
    std::map<std::string, std::string> values;
    // The options list repeated tags too (-a), put the exact group in front (-G1) and use the
    // short tag names (-s).
    std::istringstream in(
        PeerToolOutput("exiftool", {"-a", "-G1", "-s", QString::fromStdString(path)}));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[System]", 0) == 0 || line.rfind("[ExifTool]", 0) == 0) continue;
        // The first separator ends the name, so a value with colons of its own, such as a time,
        // stays whole. Lines without a separator are passed over.
        const size_t colon = line.find(" : ");
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        // exiftool pads the names with blanks to line up its columns; this cuts them off at the
        // end.
        key.erase(key.find_last_not_of(' ') + 1);
        // "[group]   tag" to "[group] tag".
        const size_t close = key.find(']');
        const size_t tag = key.find_first_not_of(' ', close + 1);
        // The value starts three characters on, behind the separator. When a group holds the same
        // tag twice, the later line replaces the earlier one.
        values[key.substr(0, close + 1) + " " + key.substr(tag)] = line.substr(colon + 3);
    }
    return values;
}

TEST_F(RewritePeers, ATurnChangesOnlyTheSizesTheThumbnailAndTheMakerNote) {
    if (!HasPeerTools({"exiftool"})) GTEST_SKIP() << "exiftool missing";
    // Tags a turn may change: the sizes, what is computed from them, and the
    // embedded thumbnail.
    const std::set<std::string> sizeTags = {
        "ImageWidth", "ImageHeight",    "ExifImageWidth",  "ExifImageHeight", "ImageSize",
        "Megapixels", "ThumbnailImage", "ThumbnailOffset", "ThumbnailLength"};
    // Cuts the group off: "[Composite] ImageSize" gives "ImageSize". That way the size tags are
    // recognised in whichever group they stand.
    auto tagOf = [](const std::string& key) { return key.substr(key.find(' ') + 1); };
    // A quarter turn swaps the sides and a half turn keeps them, so the sizes are tried both ways.
    for (unsigned command : {QzIndexCmd::kRotateRight, QzIndexCmd::kRotate180}) {
        SCOPED_TRACE(command);
        TestTempDir folder;
        ImageFileTest::JpegSpec spec;
        spec.width = 640;
        spec.height = 480;
        // 0xE1 is the APP1 marker, the JPEG segment in which Exif data is stored.
        spec.segments = {{0xE1, DiskServerTest::ExifSegment()}};
        // Plain grey will do, as this test compares the tags and not the pixels.
        std::vector<uint8_t> rgb(size_t(640) * 480 * 3, 128);
        ImageFileTest::WriteFile(folder.Path("e.jpg"), ImageFileTest::EncodeJpeg(spec, &rgb));
        // Read before the command runs, since the turn overwrites this same file.
        const std::map<std::string, std::string> before = ExifValues(folder.Path("e.jpg"));
        CommandsTest::RewriteIndex index;
        ASSERT_TRUE(index.Open(folder.path()));
        index.Select({"e.jpg"});
        rename_test::ScriptedBoxes boxes;
        boxes.answers = {QMessageBox::No};
        index.Run(command);
        const std::map<std::string, std::string> after = ExifValues(folder.Path("e.jpg"));
        // An empty map means that exiftool failed on the turned file; stopping here says so more
        // clearly than a list of lost tags.
        ASSERT_FALSE(after.empty());
        // Every value of the old file is still there and the same, but for
        // the sizes, the thumbnail, the maker note and the JFIF header (an
        // Exif file carries none). The writer may add the fields every Exif
        // file has; those are not compared.
        for (const auto& [key, value] : before) {
            const std::string tag = tagOf(key);
            if (sizeTags.count(tag) || key.find("MakerNote") != std::string::npos ||
                key.rfind("[JFIF]", 0) == 0 || key.rfind("[File]", 0) == 0 ||
                key.rfind("[Composite]", 0) == 0)
                continue;
            auto found = after.find(key);
            // An ASSERT, because the next line reads through found, which must not be done at the
            // end of the map.
            ASSERT_NE(found, after.end()) << "lost: " << key;
            EXPECT_EQ(found->second, value) << key;
        }
        const std::string size = command == QzIndexCmd::kRotate180 ? "640x480" : "480x640";
        // The loop passed over the Composite group, so the new size is checked on its own here. If
        // the tag is missing, at throws and the test fails.
        EXPECT_EQ(after.at("[Composite] ImageSize"), size);
    }
}

}  // namespace
