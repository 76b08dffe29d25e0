// Drops on the empty workspace, with synthetic drag data: folders, files,
// an index window's selection, and which dropped files may be removed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/windows/QzWorkspaceDropTarget.h"
#include "tests/support/TestTempDir.h"

namespace workspace_drop_test {

// Feeds hand-built mime data to a QzWorkspaceDropTarget and checks which hooks it calls and what
// happens to the files on disk. A drop test passes Recorder's hooks to the target, calls Drop,
// then reads the Recorder's lists and counters. The hooks capture the Recorder's address, so it
// must outlive the target and stay where it is. Touch and UrlsOf make the real files and the drag
// data; the depth test needs neither hooks nor drag data and calls the static folder walk
// directly.
struct Recorder {
    QStringList opened;
    QStringList folders;
    QList<QStringList> folderFiles;
    int selections = 0;
    // Stays at -1 until the question is put, so "never asked" differs from being asked about any
    // number of files.
    int asked = -1;
    bool answer = true;
    // The values are matched by position, so they must keep the order in which the target's Hooks
    // type declares its members. The last one is left empty.
    QzWorkspaceDropTarget::Hooks Hooks() {
        return {[this](const QString& p) { opened << p; },
                [this](const QString& f, const QStringList& files) {
                    folders << f;
                    folderFiles << files;
                },
                [this] { ++selections; },
                [this](int count) {
                    asked = count;
                    return answer;
                },
                {}};
    }
};

// An ofstream creates no folders, so the parents are made first. The same path comes back as a
// QString for comparing with what the hooks recorded.
QString Touch(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "picture";
    return QString::fromStdString(path);
}

// The caller owns the data. In Drop(UrlsOf(...).get(), ...) it lives only until that statement
// ends. A null marker adds no extra format.
std::unique_ptr<QMimeData> UrlsOf(const QStringList& paths, const char* marker = nullptr) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    if (marker) data->setData(marker, "1");
    return data;
}

}  // namespace workspace_drop_test

using workspace_drop_test::Recorder;
using workspace_drop_test::Touch;
using workspace_drop_test::UrlsOf;

TEST(QzWorkspaceDropTargetTest, FolderOpensItsFilesWithoutFollowingLinks) {
    TestTempDir dir, outside;
    // b.jpg is made before a.jpg, yet the list below expects a first: the order must come from
    // sorting, not from creation.
    Touch(dir.Path("pics/b.jpg"));
    Touch(dir.Path("pics/a.jpg"));
    Touch(dir.Path("pics/sub/c.jpg"));
    Touch(outside.Path("elsewhere.jpg"));
    std::filesystem::create_directory_symlink(outside.path(), dir.Path("pics/link"));
    Recorder r;
    QzWorkspaceDropTarget target(r.Hooks());
    const QString folder = QString::fromStdString(dir.Path("pics"));
    ASSERT_TRUE(target.Drop(UrlsOf({folder}).get(), false));
    ASSERT_EQ(r.folders, QStringList{folder});
    const QStringList want = {folder + "/a.jpg", folder + "/b.jpg", folder + "/sub/c.jpg"};
    EXPECT_EQ(r.folderFiles.front(), want);
    EXPECT_TRUE(r.opened.isEmpty());
    EXPECT_EQ(r.asked, -1);  // few files: no question
}

TEST(QzWorkspaceDropTargetTest, DroppedFilesAreRemovedOnlyWhenOurCameraDragWroteThem) {
    TestTempDir dir;
    const std::string dragFolder = dir.Path("private/camera-drag");
    struct Case {
        const char* name;
        std::string file;
        const char* marker;
        bool fromThisProcess;
        bool removed;
    };
    // Removal needs three things at once: the marker, a drag from this process and a file in the
    // camera drag folder. The last three cases each lack exactly one of them, and the file must
    // stay.
    const Case cases[] = {
        {"a picture dragged from /tmp", dir.Path("user.jpg"), nullptr, false, false},
        {"our copy", dragFolder + "/PIC0001.JPG", QzWorkspaceDropTarget::kCameraDragMime, true,
         true},
        {"marker from another program", dragFolder + "/PIC0002.JPG",
         QzWorkspaceDropTarget::kCameraDragMime, false, false},
        {"our drag, file elsewhere", dir.Path("other.jpg"), QzWorkspaceDropTarget::kCameraDragMime,
         true, false},
        {"our folder, no marker", dragFolder + "/PIC0003.JPG", nullptr, true, false},
    };
    for (const Case& c : cases) {
        Recorder r;
        QzWorkspaceDropTarget target(r.Hooks());
        target.SetCameraDragFolder(QString::fromStdString(dragFolder));
        const QString file = Touch(c.file);
        ASSERT_TRUE(target.Drop(UrlsOf({file}, c.marker).get(), c.fromThisProcess)) << c.name;
        EXPECT_EQ(r.opened, QStringList{file}) << c.name;
        // Checked straight after Drop returns, so a removal has to be finished by then.
        EXPECT_EQ(!QFileInfo::exists(file), c.removed) << c.name;
    }
}

TEST(QzWorkspaceDropTargetTest, IndexSelectionOpensTheSelectedPictures) {
    Recorder r;
    QzWorkspaceDropTarget target(r.Hooks());
    QMimeData selection;
    selection.setData(QzWorkspaceDropTarget::kIndexSelectionMime, "1");
    // Accepts is not told which process the drag came from, so the selection marker alone does not
    // satisfy it; Drop gets that flag and decides.
    EXPECT_FALSE(QzWorkspaceDropTarget::Accepts(&selection));
    EXPECT_TRUE(target.Drop(&selection, true));
    EXPECT_EQ(r.selections, 1);
    // From another program the marker means nothing, and without files
    // there is nothing to drop.
    EXPECT_FALSE(target.Drop(&selection, false));
    EXPECT_EQ(r.selections, 1);
}

TEST(QzWorkspaceDropTargetTest, LongPathsAreUsedWholeAndMissingOnesSkipped) {
    TestTempDir dir;
    // The parts below the temporary folder come to 120 + 1 + 120 + 1 + 64 = 306 characters, so the
    // path is long wherever that folder lies, while each single name stays short enough for common
    // file systems.
    const std::string deep = dir.Path(std::string(120, 'd') + "/" + std::string(120, 'e') + "/" +
                                      std::string(60, 'f') + ".jpg");
    ASSERT_GT(deep.size(), 260u);
    const QString file = Touch(deep);
    Recorder r;
    QzWorkspaceDropTarget target(r.Hooks());
    const QString missing = QString::fromStdString(dir.Path("gone.jpg"));
    // The missing path comes first, so skipping it must not end the drop.
    ASSERT_TRUE(target.Drop(UrlsOf({missing, file}).get(), false));
    EXPECT_EQ(r.opened, QStringList{file});
    EXPECT_TRUE(QzWorkspaceDropTarget::Accepts(UrlsOf({file}).get()));
}

TEST(QzWorkspaceDropTargetTest, ManyFilesAreOpenedOnlyAfterAsking) {
    TestTempDir dir;
    // One more than the limit is the smallest number that must raise the question.
    const int count = QzWorkspaceDropTarget::kAskAboveFiles + 1;
    for (int i = 0; i < count; ++i) Touch(dir.Path("many/p" + std::to_string(i) + ".jpg"));
    const QString folder = QString::fromStdString(dir.Path("many"));
    for (const bool answer : {false, true}) {
        Recorder r;
        r.answer = answer;
        QzWorkspaceDropTarget target(r.Hooks());
        // Drop reports true even when the user declines; only the folder hook shows the
        // difference.
        ASSERT_TRUE(target.Drop(UrlsOf({folder}).get(), false));
        EXPECT_EQ(r.asked, count);
        EXPECT_EQ(r.folders.size(), answer ? 1 : 0);
    }
}

TEST(QzWorkspaceDropTargetTest, FolderWalkStopsAtTheDepthCap) {
    TestTempDir dir;
    std::string deep = dir.Path("top");
    // Gives top/d/d/d/x.jpg, three folders below top. A cap of 2 finds only y.jpg; a cap of 3
    // reaches both files.
    for (int i = 0; i < 3; ++i) deep += "/d";
    Touch(deep + "/x.jpg");
    Touch(dir.Path("top/y.jpg"));
    const QString top = QString::fromStdString(dir.Path("top"));
    EXPECT_EQ(QzWorkspaceDropTarget::FilesBelow(top, 2), QStringList{top + "/y.jpg"});
    EXPECT_EQ(QzWorkspaceDropTarget::FilesBelow(top, 3).size(), 2);
}
