// Downloading every picture of the simulated camera: folder by folder,
// one catalog on a camera without folders, failures named, and the user's
// cancel-all ending the current folder only.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "browser/QzXDuplicateFileDlg.h"
#include "browser/camera/VelmoraCameraDownloadAll.h"
#include "tests/browser/camera/CameraIndexTestSupport.h"

namespace {

class CameraDownloadAllTest : public camera_index_test::CameraIndexOnSim
{
protected:
    QString Target() const { return QString::fromStdString(target_.path()) + "/"; }
    QByteArray Contents(const std::string& name) const {
        QFile file(Target() + QString::fromStdString(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static QByteArray Bytes(const camsim::Picture& picture) {
        return QByteArray(reinterpret_cast<const char*>(picture.data.data()),
                          static_cast<qsizetype>(picture.data.size()));
    }
    // Every picture of the folders named arrived as the camera holds it.
    void ExpectAllArrived(const std::vector<std::string>& folders) {
        for (const std::string& folder : folders)
            for (const camsim::Picture& picture : Folder(folder).pictures)
                EXPECT_EQ(QCryptographicHash::hash(Contents(picture.fileName),
                                                   QCryptographicHash::Sha256),
                          QCryptographicHash::hash(Bytes(picture), QCryptographicHash::Sha256))
                    << folder << "/" << picture.fileName;
    }
    TestTempDir target_;
};

TEST_F(CameraDownloadAllTest, AnEmptyCameraSaysSoAndAsksNoFolder) {
    ConnectCamera();
    int pickers = 0;
    services.chooseDestinationFolder = [&](QString*) {
        ++pickers;
        return true;
    };
    VelmoraCameraContactSheetDocument::SetServices(services);
    VelmoraCameraDownloadAll::Run();
    EXPECT_EQ(pickers, 0);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("There are no pictures in the camera.")});
}

TEST_F(CameraDownloadAllTest, EveryFolderGoesIntoTheChosenFolder) {
    AddFolderWithPictures("A", 3);
    AddFolderWithPictures("B", 2);
    ConnectCamera();
    services.chooseDestinationFolder = [&](QString* folder) {
        *folder = QString::fromStdString(target_.path());
        return true;
    };
    VelmoraCameraContactSheetDocument::SetServices(services);
    VelmoraCameraDownloadAll::Run();
    ExpectAllArrived({"A", "B"});
    EXPECT_EQ(QDir(Target()).entryList(QDir::Files).size(), 5);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CameraDownloadAllTest, ACameraWithoutFoldersIsOneCatalog) {
    auto& cam = sim_->Camera();
    for (uint32_t i = 0; i < 3; ++i)
        cam.AddPicture(cam.Root(), camsim::MakePicture(40 + i, 1800, 200));
    ConnectCamera(qzcam::kClassFileNames);
    ASSERT_FALSE(camera_->HasFolders());
    VelmoraCameraDownloadAll run;
    QString folder = QString::fromStdString(target_.path());
    EXPECT_TRUE(run.DownloadAllToFolder(&folder));
    EXPECT_EQ(folder, Target());
    for (const camsim::Picture& picture : cam.Root().pictures)
        EXPECT_EQ(Contents(picture.fileName), Bytes(picture)) << picture.fileName;
    EXPECT_EQ(QDir(Target()).entryList(QDir::Files).size(), 3);
}

// The run reads every picture into the block of the one before: a smaller
// picture after a larger one arrives with its own length, nothing of the
// larger one's tail, and a larger one after it grows the block.
TEST_F(CameraDownloadAllTest, PicturesOfEverySizeArriveWholeThroughOneBlock) {
    auto& cam = sim_->Camera();
    const std::size_t sizes[] = {9000, 1500, 1500, 4000, 64, 20000};
    uint32_t number = 70;
    for (std::size_t size : sizes)
        cam.AddPicture(cam.Root(), camsim::MakePicture(++number, size, 200));
    ConnectCamera(qzcam::kClassFileNames);
    VelmoraCameraDownloadAll run;
    QString folder = QString::fromStdString(target_.path());
    EXPECT_TRUE(run.DownloadAllToFolder(&folder));
    for (const camsim::Picture& picture : cam.Root().pictures)
        EXPECT_EQ(Contents(picture.fileName), Bytes(picture)) << picture.fileName;
    EXPECT_EQ(QDir(Target()).entryList(QDir::Files).size(), qsizetype(std::size(sizes)));
}

// A picture whose data never arrives is named first among the failures;
// no part of it is left, and what came before it is complete. (The camera
// object gives up the connection after such a read, so the pictures after
// it fail as well and are counted.)
TEST_F(CameraDownloadAllTest, AFailingPictureIsNamedAndLeavesNothingBehind) {
    AddFolderWithPictures("A", 3);
    AddFolderWithPictures("B", 2);
    ConnectCamera();
    sim_->Inject(
        camsim::Fault::Drop(camsim::kFrameBlock).OnRegister(14).Skip(1).Times(camsim::kForever));
    VelmoraCameraDownloadAll run;
    QString folder = Target();
    EXPECT_FALSE(run.DownloadAllToFolder(&folder));
    const std::string failed = Folder("A").pictures[1].fileName;
    ASSERT_FALSE(run.GetFailures().isEmpty());
    EXPECT_EQ(run.GetFailures().front().toStdString(), failed);
    EXPECT_EQ(Contents(Folder("A").pictures[0].fileName), Bytes(Folder("A").pictures[0]));
    EXPECT_EQ(QDir(Target()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QString::fromStdString(Folder("A").pictures[0].fileName)});
}

// Cancel all in the file-exists question ends the folder it came in; the
// next folder is downloaded and asks again.
TEST_F(CameraDownloadAllTest, CancelAllEndsTheCurrentFolderOnly) {
    AddFolderWithPictures("A", 3);
    AddFolderWithPictures("B", 2);
    ConnectCamera();
    // The first picture of each folder exists already.
    for (const char* folderName : {"A", "B"}) {
        QFile file(Target() + QString::fromStdString(Folder(folderName).pictures[0].fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    std::vector<QString> asked;
    services.askDuplicate = [&](const QzPathName& target, QString*) {
        asked.push_back(QString::fromUtf8(target.GetText()));
        return asked.size() == 1 ? QzXDuplicateFileDlg::kStop : QzXDuplicateFileDlg::kOverwrite;
    };
    VelmoraCameraContactSheetDocument::SetServices(services);
    VelmoraCameraDownloadAll run;
    QString folder = Target();
    EXPECT_TRUE(run.DownloadAllToFolder(&folder));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Contents(Folder("A").pictures[0].fileName), QByteArray("old"));
    EXPECT_FALSE(
        QFile::exists(Target() + QString::fromStdString(Folder("A").pictures[1].fileName)));
    ExpectAllArrived({"B"});
}

}  // namespace
