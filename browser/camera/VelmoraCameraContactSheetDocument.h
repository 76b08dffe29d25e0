// The document of the camera index window: the pictures of one camera
// location, from the camera catalog server. Beside the index's own work it
// names the pictures (captions, numbered or camera file names), downloads the
// selected ones into a folder with their sound clips, opens camera pictures
// in image windows through temporary copies, protects and unprotects them,
// and notices once when the camera connection is lost.
//
// The application's part (the connected flag, its messages, the folder
// picker, the temporary folder) reaches this document through Services,
// which the program installs; the browser does not reach up into the
// application.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "browser/index/QzXContactSheetDocument.h"

class QzCmdUI;
class QzPathName;
class QzProgress;
class QzXVelmoraCamera;

class VelmoraCameraContactSheetDocument : public QzXContactSheetDocument
{
public:
    // What the application lends the camera index. Missing entries answer
    // "no camera", "cancelled" or nothing.
    struct Services {
        std::function<QzXVelmoraCamera*()> camera;
        // The application's connected flag (it asks the camera whether it
        // still answers) and its setter, which tells the user of a loss.
        std::function<int()> isCameraConnected;
        std::function<void(int)> setCameraConnected;
        std::function<int(int)> reportCameraError;
        // Lets the user confirm or change folder; false when cancelled.
        std::function<bool(QString* folder)> chooseDestinationFolder;
        // The number the camera location shown starts with (0: none).
        std::function<int()> cameraFolderNumber;
        std::function<QString()> temporaryFolder;
        // Number values of the configuration ("Name Setting", "ThumbNail
        // Display"); without them the index's own settings answer.
        std::function<int(const char* name, int fallback)> readNumber;
        std::function<void(const char* name, int value)> writeNumber;
        // Text values of the configuration ("Download Folder").
        std::function<QString(const char* name)> readText;
        std::function<void(const char* name, const QString& value)> writeText;
        // The file-exists question for target: one of QzXDuplicateFileDlg's
        // answers; otherFolder is filled for the other-folder answer.
        std::function<int(const QzPathName& target, QString* otherFolder)> askDuplicate;
        // Opens a downloaded picture of key in an image window, untitled,
        // with the camera's values of the picture; the image document or
        // null.
        std::function<QzXDocument*(const QString& path, int32_t key)> openPicture;
        std::function<void(const QString& path)> playMovie;
        // Shows the property sheet of key, read from the camera catalog.
        std::function<void(int32_t key)> properties;
    };
    static void SetServices(Services services);
    static Services& GetServices();

    // Commands of the camera index.
    static constexpr unsigned kCmdDownload = QzIndexCmd::kDownload;
    static constexpr unsigned kCmdClose = kIdFileClose;

    // FindNextFreeFileName's answers.
    static constexpr int kNameFound = 0, kNumbersUsedUp = 2, kNameStringsMissing = 3;
    static constexpr int kLastNumber = 9999;

    VelmoraCameraContactSheetDocument();
    ~VelmoraCameraContactSheetDocument() override;

    QString GetUntitledBaseName() override { return QString(); }
    QzXDocument* OpenImage(int32_t key, QzXDocumentFile* document) override;
    void OpenSelected() override;
    int Refresh() override;
    int GenerateThumbnails(int) override { return 0; }

    // ---- names ----
    // Asks the broker whether the camera catalogs still hold their data;
    // the first check that finds them lost tells the application (once per
    // loss). Non-zero: intact. The table's row drawing has a twin with its
    // own once-flag.
    static int CheckCameraConnection();
    static int CheckTableConnection();
    // The next numbered name in folder, offset numbers past the greatest one
    // found there, with extension (".JPG", ".mov" ...).
    static int FindNextFreeFileName(const QString& folder, int offset, QString* name,
                                    const QString& extension);
    // The name a download of key takes in folder: the camera's own name or
    // the next numbered one ("Name Setting"). When the numbers of folder are
    // used up the user may choose another folder, which replaces folder.
    static bool MakeDownloadFileName(int32_t key, QString* name, QString* folder);
    // The caption of a cell: the camera file name, or the picture's number
    // ("ThumbNail Display" 1), with ".JPG" when addExtension.
    static bool MakeCaption(int32_t key, QString* text, bool addExtension);
    // Whether name may become one component of a path: not empty, not "."
    // or "..", no separator and no control character.
    static bool IsPlainName(const QString& name);
    // "Name Setting" asks for numbered names.
    static bool UsesNumberedNames();

    // ---- downloads ----
    // Downloads the selected pictures (or all of them) into folder. False
    // when any picture, sound or write failed; the failures are named.
    bool DownloadToFolder(QString folder, bool selectedOnly);
    // What the last download could not do, one line each.
    const QStringList& GetFailures() const { return failures_; }

    // ---- commands ----
    void OnDownload();
    void OnProtect(int protect);
    void OnDelete();
    void OnProperties();
    void OnUpdateDownload(QzCmdUI* ui);
    void OnUpdateProtect(QzCmdUI* ui, int protect);
    void OnUpdateOpen(QzCmdUI* ui);

    // Opens keys through copies in the program's temporary folder.
    bool OpenCameraPictures(const std::vector<int32_t>& keys);

    // The camera location shown ("" or "\" for the root).
    const QString& GetLocation() const { return location_; }
    bool OpenLocation(QzString* location, int subFolders) override;

    // A number value of the configuration (see Services::readNumber).
    static int CameraSetting(const char* name, int fallback);
    static void SetCameraSetting(const char* name, int value);

    // Whether the camera object is connected.
    static bool CameraObjectConnected();

private:
    QString location_;
    QStringList failures_;
};
