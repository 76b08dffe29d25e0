// The camera index document on the simulated camera through the program's
// catalog broker: numbered names, captions, downloading the selection with
// sound clips and the file-exists answers, and names from the camera that
// must not become paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "browser/QzXDuplicateFileDlg.h"
#include "browser/camera/VelmoraCameraContactSheetDocument.h"
#include "browser/index/QzIndexCommandIds.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/documents/QzXDocument.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzCmdUI.h"
#include "tests/browser/camera/CameraIndexTestSupport.h"

namespace {

using CameraDocument = VelmoraCameraContactSheetDocument;

// Numbered names: the greatest four-digit number after the prefix, of the
// names whose rest is exactly eight characters, ignoring letter case.
TEST(CameraNumberedNames, NextNumberFollowsTheGreatestOfTheMatchingNames) {
    camera_index_test::EnsureApplication();
    TestTempDir dir;
    const std::string p = camera_index_test::Prefix().toStdString();
    for (const std::string& name : {p + "0007.JPG", p + "0012.jpg", p + "12.JPG", p + "abcd.JPG",
                                    p + "0013.MOV", p + "00099.JPG", std::string("Q0500.JPG")})
        std::ofstream(dir.Path(name)) << "x";
    const QString folder = QString::fromStdString(dir.path()) + "/";
    struct Case {
        int offset;
        const char* extension;
        std::string expected;
    } cases[] = {
        {0, ".JPG", p + "0013.JPG"},  // 12 is the greatest .JPG number
        {2, ".JPG", p + "0015.JPG"},  // two names handed out already
        {0, ".mov", p + "0014.mov"},  // movies count their own names
        {0, ".tif", p + "0001.tif"},
    };
    for (const Case& c : cases) {
        QString name;
        EXPECT_EQ(CameraDocument::FindNextFreeFileName(folder, c.offset, &name,
                                                       QString::fromLatin1(c.extension)),
                  CameraDocument::kNameFound);
        EXPECT_EQ(name.toStdString(), c.expected) << c.offset << c.extension;
    }
    std::ofstream(dir.Path(p + "9999.JPG")) << "x";
    QString name;
    EXPECT_EQ(CameraDocument::FindNextFreeFileName(folder, 0, &name, QStringLiteral(".JPG")),
              CameraDocument::kNumbersUsedUp);
}

TEST(CameraNumberedNames, PlainNamesOnly) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"PIC00001.JPG", true}, {"", false},          {".", false},
                 {"..", false},          {"../x.JPG", false},  {"a/b.JPG", false},
                 {"a\\b.JPG", false},    {"c\x01.JPG", false}, {"d\x7f.JPG", false},
                 {"..x.JPG", true}};
    for (const auto& c : cases)
        EXPECT_EQ(CameraDocument::IsPlainName(QString::fromLatin1(c.name)), c.plain) << c.name;
}

using camera_index_test::CameraIndexDocument;

class CameraDocumentTest : public camera_index_test::CameraIndexOnSim
{
protected:
    QString Target() const { return QString::fromStdString(target_.path()) + "/"; }
    QByteArray ReadAll(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static QByteArray Sha(const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
    static QByteArray Sha(const camsim::Bytes& bytes) {
        return Sha(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size())));
    }
    TestTempDir target_;
};

// Captions: camera names, or the picture's number with the location's
// number in front.
TEST_F(CameraDocumentTest, CaptionsNameOrNumberThePictures) {
    AddFolderWithPictures("100ABCDE", 3);
    ConnectCamera();
    CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\100ABCDE"));
    const int32_t first = index.GetKeyAt(0);
    const int32_t third = index.GetKeyAt(2);
    QString text;
    settings["ThumbNail Display"] = 0;
    ASSERT_TRUE(CameraDocument::MakeCaption(first, &text, false));
    EXPECT_EQ(text.toStdString(), Folder("100ABCDE").pictures[0].fileName);
    settings["ThumbNail Display"] = 1;
    folderNumber = 100;
    ASSERT_TRUE(CameraDocument::MakeCaption(first, &text, false));
    EXPECT_EQ(text, QStringLiteral("100-0001"));
    ASSERT_TRUE(CameraDocument::MakeCaption(third, &text, true));
    EXPECT_EQ(text, QStringLiteral("100-0003.JPG"));
    folderNumber = 0;
    ASSERT_TRUE(CameraDocument::MakeCaption(first, &text, false));
    EXPECT_EQ(text, QStringLiteral("0001"));
}

// A selection over two camera folders, three of its pictures with sound:
// every picture and every clip arrives as the camera holds it, each clip
// beside its picture.
TEST_F(CameraDocumentTest, DownloadedPicturesAndSoundsAreTheCamerasBytes) {
    AddFolderWithPictures("A", 3, /*sound=*/{0, 2});
    AddFolderWithPictures("B", 2, /*sound=*/{1});
    ConnectCamera(qzcam::kClassSound);
    camsim::Folder& a = Folder("A");
    camsim::Folder& b = Folder("B");
    std::vector<std::pair<std::string, const camsim::Picture*>> expected;
    for (auto [folder, picks] :
         {std::pair{&a, std::vector<int>{0, 2}}, std::pair{&b, std::vector<int>{0, 1}}}) {
        CameraIndexDocument index;
        ASSERT_TRUE(index.Open("\\" + folder->name));
        for (int i : picks) {
            index.AddToSelection(index.GetKeyAt(i));
            expected.emplace_back(folder->pictures[static_cast<size_t>(i)].fileName,
                                  &folder->pictures[static_cast<size_t>(i)]);
        }
        EXPECT_TRUE(index.DownloadToFolder(Target(), true));
        EXPECT_TRUE(index.GetFailures().isEmpty()) << index.GetFailures().join(",").toStdString();
    }
    int sounds = 0;
    for (const auto& [name, picture] : expected) {
        const QString path = Target() + QString::fromStdString(name);
        EXPECT_EQ(Sha(ReadAll(path)), Sha(picture->data)) << name;
        const QString wave = path.left(path.lastIndexOf('.')) + ".wav";
        if (picture->sound) {
            ++sounds;
            EXPECT_EQ(Sha(ReadAll(wave)), Sha(picture->sound->bytes)) << name;
        } else {
            EXPECT_FALSE(QFile::exists(wave)) << name;
        }
    }
    EXPECT_EQ(sounds, 3);
    EXPECT_EQ(QDir(Target()).entryList(QDir::Files).size(), 7);
    EXPECT_TRUE(boxes.empty());
}

// Existing targets go through the file-exists question; each answer's
// effect is checked against a ledger of what every file must hold.
TEST_F(CameraDocumentTest, FileExistsAnswersKeepALedgerOfContents) {
    camsim::Folder& a = AddFolderWithPictures("A", 6);
    ConnectCamera();
    TestTempDir other;
    const QString otherFolder = QString::fromStdString(other.path()) + "/";
    auto name = [&](int i) { return QString::fromStdString(a.pictures[size_t(i)].fileName); };
    auto bytes = [&](int i) {
        const camsim::Bytes& d = a.pictures[size_t(i)].data;
        return QByteArray(reinterpret_cast<const char*>(d.data()), qsizetype(d.size()));
    };
    // Pictures 0..4 exist already with old contents; 5 does not.
    std::map<QString, QByteArray> ledger;
    for (int i = 0; i < 5; ++i) {
        const QByteArray old = "old " + QByteArray::number(i);
        QFile file(Target() + name(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
        ledger[Target() + name(i)] = old;
    }
    // 0 overwrite, 1 skip, 2 another folder, 3 overwrite all (4 then unasked),
    // and 5 is new.
    std::vector<int> answers = {QzXDuplicateFileDlg::kOverwrite, QzXDuplicateFileDlg::kSkip,
                                QzXDuplicateFileDlg::kOtherFolder,
                                QzXDuplicateFileDlg::kOverwriteAll};
    std::vector<QString> asked;
    services.askDuplicate = [&](const QzPathName& target, QString* folder) {
        asked.push_back(QString::fromUtf8(target.GetText()));
        const int answer = answers.at(asked.size() - 1);
        if (answer == QzXDuplicateFileDlg::kOtherFolder) *folder = otherFolder;
        return answer;
    };
    CameraDocument::SetServices(services);
    CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\A"));
    index.SelectAll();
    EXPECT_TRUE(index.DownloadToFolder(Target(), true));
    ledger[Target() + name(0)] = bytes(0);
    ledger[otherFolder + name(2)] = bytes(2);
    ledger[Target() + name(3)] = bytes(3);
    ledger[Target() + name(4)] = bytes(4);
    ledger[Target() + name(5)] = bytes(5);
    EXPECT_EQ(asked.size(), 4u);
    for (const auto& [path, content] : ledger)
        EXPECT_EQ(ReadAll(path), content) << path.toStdString();
    EXPECT_EQ(QDir(otherFolder).entryList(QDir::Files).size(), 1);

    // Cancel all stops before the picture asked about and writes nothing more.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(QFile::remove(Target() + name(i)) || i == 2);
    for (int i : {1, 3}) {
        QFile file(Target() + name(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    answers = {QzXDuplicateFileDlg::kStop};
    asked.clear();
    EXPECT_TRUE(index.DownloadToFolder(Target(), true));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(ReadAll(Target() + name(0)), bytes(0));
    EXPECT_EQ(ReadAll(Target() + name(1)), QByteArray("kept"));
    EXPECT_FALSE(QFile::exists(Target() + name(2)));
    EXPECT_EQ(ReadAll(Target() + name(3)), QByteArray("kept"));
}

// A picture's sound clip never replaces a file unasked: with numbered names
// the picture takes a number whose clip name is free too; with the camera's
// names a taken clip name is asked about as a taken picture name is, and
// the answer holds for the picture and its clip together.
TEST_F(CameraDocumentTest, ASoundClipTakesAFreeNameOrIsAskedAbout) {
    camsim::Folder& a = AddFolderWithPictures("A", 1, /*sound=*/{0});
    ConnectCamera(qzcam::kClassSound);
    const camsim::Picture& picture = a.pictures[0];
    const QString cameraName = QString::fromStdString(picture.fileName);
    const QString cameraBase = cameraName.left(cameraName.lastIndexOf('.'));
    const QString numbered = camera_index_test::Prefix() + QStringLiteral("0001");
    const QString renumbered = camera_index_test::Prefix() + QStringLiteral("0002");
    TestTempDir other;
    const QString otherFolder = QString::fromStdString(other.path()) + "/";
    struct Case {
        const char* why;
        int nameSetting;
        QString existingSound;  // a clip in the target before the download
        int answer;             // to the file-exists question; 0: none expected
        QString picturePath;    // where picture and clip go; empty: nowhere
    };
    const Case cases[] = {
        {"numbered: the next number", 1, numbered + ".wav", 0, Target() + renumbered + ".JPG"},
        {"camera name: overwrite", 0, cameraBase + ".wav", QzXDuplicateFileDlg::kOverwrite,
         Target() + cameraName},
        {"camera name: skip", 0, cameraBase + ".wav", QzXDuplicateFileDlg::kSkip, QString()},
        {"camera name: another folder", 0, cameraBase + ".wav", QzXDuplicateFileDlg::kOtherFolder,
         otherFolder + cameraName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QDir(Target()).removeRecursively();
        QDir().mkpath(Target());
        QDir(otherFolder).removeRecursively();
        QDir().mkpath(otherFolder);
        const QString existing = Target() + c.existingSound;
        {
            QFile file(existing);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("an older recording");
        }
        settings["Name Setting"] = c.nameSetting;
        std::vector<std::string> asked;
        services.askDuplicate = [&](const QzPathName& target, QString* folder) {
            asked.push_back(target.GetText());
            if (c.answer == QzXDuplicateFileDlg::kOtherFolder) *folder = otherFolder;
            return c.answer;
        };
        CameraDocument::SetServices(services);
        CameraIndexDocument index;
        ASSERT_TRUE(index.Open("\\A"));
        index.SelectAll();
        EXPECT_TRUE(index.DownloadToFolder(Target(), true));
        EXPECT_TRUE(index.GetFailures().isEmpty()) << index.GetFailures().join(",").toStdString();
        EXPECT_EQ(asked, c.answer ? std::vector<std::string>{existing.toStdString()}
                                  : std::vector<std::string>{});
        const bool replaced = c.answer == QzXDuplicateFileDlg::kOverwrite;
        if (!replaced) {
            EXPECT_EQ(ReadAll(existing).toStdString(), "an older recording");
        }
        if (c.picturePath.isEmpty()) {
            EXPECT_EQ(QDir(Target()).entryList(QDir::Files | QDir::Hidden).join(',').toStdString(),
                      c.existingSound.toStdString());
            continue;
        }
        const QString clip = c.picturePath.left(c.picturePath.lastIndexOf('.')) + ".wav";
        EXPECT_EQ(Sha(ReadAll(c.picturePath)).toStdString(), Sha(picture.data).toStdString());
        EXPECT_EQ(Sha(ReadAll(clip)).toStdString(), Sha(picture.sound->bytes).toStdString());
    }
}

// A read-only target that the user agrees to replace stays as it was, bytes
// and permissions, when the picture cannot be downloaded; downloaded, the
// picture replaces it and the permissions stay.
TEST_F(CameraDocumentTest, ReadOnlyTargetIsReplacedOnlyByAFinishedDownload) {
    camsim::Folder& a = AddFolderWithPictures("A", 1);
    ConnectCamera();
    const QString path = Target() + QString::fromStdString(a.pictures[0].fileName);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    services.askDuplicate = [](const QzPathName&, QString*) {
        return QzXDuplicateFileDlg::kOverwrite;
    };
    CameraDocument::SetServices(services);
    boxAnswer = QMessageBox::Yes;  // replace the read-only file
    CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\A"));
    index.SelectAll();
    sim_->Inject(camsim::Fault::Drop(camsim::kFrameBlock).OnRegister(14).Times(camsim::kForever));
    EXPECT_FALSE(index.DownloadToFolder(Target(), true));
    sim_->ClearFaults();
    EXPECT_EQ(ReadAll(path), QByteArray("precious"));
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(index.GetFailures().size(), 1);
    EXPECT_EQ(QDir(Target()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    ASSERT_EQ(camera_->Reconnect(), 0);
    EXPECT_TRUE(index.DownloadToFolder(Target(), true));
    EXPECT_EQ(Sha(ReadAll(path)), Sha(a.pictures[0].data));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(QDir(Target()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Numbered names continue the folder's numbers; when the numbers are used
// up the user is asked and may go on in another folder.
TEST_F(CameraDocumentTest, NumberedNamesGoOnInAnotherFolderWhenUsedUp) {
    camsim::Folder& a = AddFolderWithPictures("A", 2);
    ConnectCamera();
    settings["Name Setting"] = 1;
    const std::string p = camera_index_test::Prefix().toStdString();
    std::ofstream(target_.Path(p + "9998.JPG")) << "x";
    TestTempDir other;
    std::vector<QString> pickerStarts;
    services.chooseDestinationFolder = [&](QString* folder) {
        pickerStarts.push_back(*folder);
        *folder = QString::fromStdString(other.path());
        return true;
    };
    CameraDocument::SetServices(services);
    boxAnswer = QMessageBox::Ok;
    CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\A"));
    index.SelectAll();
    EXPECT_TRUE(index.DownloadToFolder(Target(), true));
    EXPECT_EQ(ReadAll(QString::fromStdString(target_.Path(p + "9999.JPG"))),
              QByteArray(reinterpret_cast<const char*>(a.pictures[0].data.data()),
                         qsizetype(a.pictures[0].data.size())));
    EXPECT_EQ(Sha(ReadAll(QString::fromStdString(other.Path(p + "0001.JPG")))),
              Sha(a.pictures[1].data));
    ASSERT_EQ(boxes.size(), 1u);
    const QString question = QStringLiteral("All picture numbers are used in ") + Target() +
                             QStringLiteral(". Do you want to choose another folder?");
    EXPECT_EQ(boxes[0], question);
    EXPECT_EQ(pickerStarts, std::vector<QString>{Target()});
}

// Camera names that are no plain names take numbered names; nothing lands
// outside the target folder.
TEST_F(CameraDocumentTest, HostileCameraNamesStayInsideTheTarget) {
    auto& cam = sim_->Camera();
    camsim::Folder& dots = cam.AddFolder(cam.Root(), "..");
    const char* names[] = {"../x.JPG", "a/b.JPG", "c\x01.JPG", "..", "ok.JPG"};
    for (uint32_t i = 0; i < 5; ++i) {
        camsim::Picture picture = camsim::MakePicture(100 + i, 1500, 200);
        picture.fileName = names[i];
        cam.AddPicture(dots, picture);
    }
    ConnectCamera();
    TestTempDir outer;
    const std::string inner = outer.Path("in");
    std::filesystem::create_directory(inner);
    CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\.."));
    index.SelectAll();
    index.DownloadToFolder(QString::fromStdString(inner), true);
    // Whatever names the camera and its server give, every picture lands
    // directly in the target folder, as a file of its own.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outer.path()))
        found.push_back(std::filesystem::relative(entry.path(), outer.path()).string());
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found[0], "in");
    std::set<QByteArray> shas;
    for (size_t i = 1; i < found.size(); ++i) {
        EXPECT_EQ(std::filesystem::path(found[i]).parent_path(), "in") << found[i];
        shas.insert(Sha(ReadAll(QString::fromStdString(outer.Path(found[i])))));
    }
    std::set<QByteArray> expected;
    for (const camsim::Picture& picture : Folder("..").pictures) expected.insert(Sha(picture.data));
    EXPECT_EQ(shas, expected);
}

// A lost connection is reported once per loss, by the document's checks and
// the table's each with its own flag.
TEST_F(CameraDocumentTest, LostConnectionIsReportedOncePerLoss) {
    AddFolderWithPictures("A", 1);
    ConnectCamera();
    CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\A"));
    QzString type = CameraServerType();
    EXPECT_NE(CameraDocument::CheckCameraConnection(), 0);
    QzCS_ConnectionToDataLost(&type);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CameraDocument::CheckCameraConnection(), 0);
        EXPECT_EQ(CameraDocument::CheckTableConnection(), 0);
    }
    EXPECT_EQ(connectedCalls, (std::vector<int>{0, 0}));
}

// What the program's image window would be for an opened camera picture.
class OpenedCameraPictureDocument : public QzXDocument
{
public:
    int LoadDocument() override { return 1; }
    int InitNewDocument() override { return 1; }
    int NextUntitledNumber() override { return 1; }
    QString GetUntitledBaseName() override { return QStringLiteral("Image"); }
};

// Opening goes through copies in the temporary folder: several movies open
// nothing, one movie alone plays, a picture opens untitled so that saving
// asks where it goes. Each copy holds the camera's bytes.
TEST_F(CameraDocumentTest, OpeningPlaysAMovieAloneAndOpensPicturesUntitled) {
    camsim::Folder& a = AddFolderWithPictures("A", 3);
    a.pictures[1].fileName = "MVI00002.MOV";
    a.pictures[2].fileName = "MVI00003.MOV";
    std::vector<std::pair<QString, int32_t>> pictures;
    std::vector<std::unique_ptr<OpenedCameraPictureDocument>> windows;
    QStringList movies;
    services.openPicture = [&](const QString& path, int32_t key) -> QzXDocument* {
        pictures.emplace_back(path, key);
        windows.push_back(std::make_unique<OpenedCameraPictureDocument>());
        return windows.back().get();
    };
    services.playMovie = [&](const QString& path) { movies.push_back(path); };
    CameraDocument::SetServices(services);
    ConnectCamera();
    CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\A"));
    const int32_t picture = index.GetKeyAt(0);
    const int32_t movie1 = index.GetKeyAt(1);
    const int32_t movie2 = index.GetKeyAt(2);

    // Open is offered for any picture, or for one movie alone.
    const struct {
        std::vector<int32_t> selection;
        bool enabled;
    } offers[] = {{{}, false},
                  {{picture}, true},
                  {{movie1}, true},
                  {{movie1, movie2}, false},
                  {{movie1, picture}, true}};
    for (const auto& offer : offers) {
        index.ClearSelection();
        for (int32_t key : offer.selection) index.AddToSelection(key);
        QzCmdUI state(CameraDocument::kCmdIndexOpen);
        index.OnUpdateOpen(&state);
        EXPECT_EQ(state.IsEnabled(), offer.enabled) << offer.selection.size();
    }

    index.ClearSelection();
    index.AddToSelection(movie1);
    index.AddToSelection(movie2);
    index.OpenSelected();
    EXPECT_TRUE(movies.isEmpty());
    EXPECT_TRUE(pictures.empty());

    index.ClearSelection();
    index.AddToSelection(movie2);
    index.OpenSelected();
    ASSERT_EQ(movies.size(), 1);
    EXPECT_TRUE(movies[0].endsWith(QStringLiteral("MVI00003.MOV"))) << movies[0].toStdString();
    EXPECT_EQ(Sha(ReadAll(movies[0])), Sha(a.pictures[2].data));
    EXPECT_TRUE(pictures.empty());

    // A picture and a movie: the movie waits for being opened alone.
    index.ClearSelection();
    index.AddToSelection(picture);
    index.AddToSelection(movie1);
    index.OpenSelected();
    EXPECT_EQ(movies.size(), 1);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].second, picture);
    EXPECT_EQ(Sha(ReadAll(pictures[0].first)), Sha(a.pictures[0].data));
    EXPECT_TRUE(pictures[0].first.startsWith(QString::fromStdString(temp_.path())));
    EXPECT_EQ(windows[0]->GetUntitledNumber(), 1);
    EXPECT_TRUE(boxes.empty());
}

// Properties: only for exactly one picture, handed to the program's sheet.
TEST_F(CameraDocumentTest, PropertiesAreThoseOfTheOneSelectedPicture) {
    AddFolderWithPictures("A", 2);
    std::vector<int32_t> shown;
    services.properties = [&](int32_t key) { shown.push_back(key); };
    CameraDocument::SetServices(services);
    ConnectCamera();
    CameraIndexDocument index;
    ASSERT_TRUE(index.Open("\\A"));
    EXPECT_FALSE(index.OnCommand(QzIndexCmd::kProperties));
    index.AddToSelection(index.GetKeyAt(0));
    index.AddToSelection(index.GetKeyAt(1));
    EXPECT_FALSE(index.OnCommand(QzIndexCmd::kProperties));
    index.ClearSelection();
    index.AddToSelection(index.GetKeyAt(1));
    EXPECT_TRUE(index.OnCommand(QzIndexCmd::kProperties));
    EXPECT_EQ(shown, (std::vector<int32_t>{index.GetKeyAt(1)}));
}

}  // namespace
