// The program's one application object. It fills the framework's start-up
// hooks with the program's choices (resource module, settings key, the three
// document templates, the main frame with its folder and camera trees), and
// its post-initialisation makes the configuration and the camera object,
// selects the last folder and makes the private temporary folder fresh. Exit
// undoes that in the reverse order. It also carries the small services the
// windows, the browser and the camera code ask of the application.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "core/base/QzString.h"
#include "framework/app/QzXApplicationUIContext.h"
#include "framework/app/QzXImageApplication.h"

class QzCameraHost;
class QzCameraIndexDocument;
class QzChildFrame;
class QzDocTemplate;
class QzPhotoCamera;
class QzXVelmoraConfig;
class QzXVelmoraCamera;
class VelmoraDiskContactSheetDocument;
class CSplash;
class QzWorkspaceDropTarget;
class QzXSlideShow;
class QzXImageFilter;

// What the print dialog takes over and writes back.
struct QzVelmoraPrintSettings {
    int millimetres = 0;  // 1 where the user's locale measures in metric units
    double margins[4] = {-999.0, -999.0, -999.0, -999.0};  // -999: not set
    int rows = 6;
    int columns = 4;
};

class QzXVelmoraApplication : public QzXImageApplication
{
public:
    // The catalog broker's hand-over of the camera object to the camera
    // server; the broker installs it when it is loaded.
    using PhotoDeviceHandover = std::function<int(QzPhotoCamera*, const QzString& serverType)>;
    // The broker's notice that a server's data source went away.
    using ConnectionLostNotice = std::function<void(const QzString& serverType)>;
    // The download of every camera picture into a folder; the camera
    // downloads install it.
    using DownloadAllHandler = std::function<void()>;

    QzXVelmoraApplication();
    ~QzXVelmoraApplication() override;

    static QzXVelmoraApplication* Get();

    // A running instance is brought to the front and this one ends; else the
    // framework's start-up, then the help file's path.
    bool InitInstance() override;

    // ---- framework hooks ----
    int InitApplicationData() override;
    // The program's tool manager with every tool of the registration list.
    int InitToolManager() override;
    int ExitApplicationData() override;
    QzDocument* OpenPath(const QString& path) override;
    int RegisterDocumentFileKinds() override;
    void ShowSplash() override;
    void CloseSplash(int reason) override;
    QzResourceModule* LoadResourceModule() override;
    QString GetRegistryKey() override;
    int AddDocTemplates() override;
    QzMainFrame* CreateMainFrame() override;
    // A placement stored minimised comes back normal.
    void AdjustWindowPlacement(QzWindowPlacement& placement) override;
    // Arguments starting with '-' are flags; an existing folder becomes the
    // start folder (in the letter case stored on disk) rather than a file.
    void ParseCommandLine(QzCommandLineInfo& info) override;
    using QzXApplication::CloseAllDocuments;
    int CloseAllDocuments() override;
    void UpdateCloseAllDocumentsUI(QzCmdUI* cmdUI) override;
    int RegisterFilters() override;
    int InitZoomSteps() override;
    // The system clipboard is emptied only while it holds the program's own
    // data: what another program put there stays when the program ends.
    void SetClipboard(QzXClipboard* clipboard, int keepSystemData) override;

    // ---- the program's own operations ----
    virtual QzXVelmoraCamera* GetCamera() const { return camera_; }
    // Null when the window was closed.
    virtual VelmoraDiskContactSheetDocument* GetFolderIndexDocument() const;
    // Deletes the private temporary folder and what earlier runs left, and
    // makes a fresh empty one; true when it was made.
    virtual bool ResetTempFolder();
    // The folder index window shows folder (made when there is none) and
    // comes to the front; the folder is read again only when it is not the
    // one shown already, or force is set. The camera index steps aside.
    virtual void ShowFolderInIndex(const QString& folder, int force = 0);
    // The camera index window shows the camera location (its root on a
    // camera without folders) and takes the folder index's place.
    virtual void ShowCameraFolderInIndex(const QString& location, int force = 0);
    // Null before the camera index was first shown.
    virtual QzCameraIndexDocument* GetCameraIndexDocument() const;
    // Hides the folder index window (non-zero) or the camera index window.
    void HideIndexWindow(int folderIndex);
    // The folder shown in the folder index; false when none.
    bool GetIndexFolder(QString* folder) const;
    // The number the camera location shown starts with (0: none).
    int GetCameraFolderNumber() const { return cameraFolderNumber_; }
    int GetIndexMode() const { return indexMode_; }
    virtual QzXApplicationUIContext* GetUIContext() { return &uiContext_; }
    // Every file under a dropped folder, sub-folders included, is opened;
    // names starting with '.' are skipped.
    virtual void OpenPathRecursively(const QString& path);
    // Plays a movie file modally: a VR panorama movie in the VR movie
    // dialog, any other in the movie dialog. Answers the dialog's result.
    static int PlayMovieFile(const QString& path);

    // Commands.
    void OnFileNew();
    void OnHelpFinder();
    // The options sheet; after OK the changed settings are written and the
    // windows told.
    void OnOptions();
    // A slide show of the picture files (movies and files that are no
    // pictures are left out) with the options of the settings; 11 when no
    // picture is left.
    int RunSlideShow(const QStringList& paths);
    // The slide-show command: the pictures selected in the folder index, or
    // all of its pictures when none is.
    void OnSlideShow();
    // Find Pictures from a window that is not the folder index: the folder
    // index comes forward and finds.
    void OnFindPictures();
    // The about box.
    void OnAppAbout();
    // The splash while it is up; null once it closed.
    CSplash* GetSplash() const { return splash_; }
    // The workspace's drop target, the main frame's.
    QzWorkspaceDropTarget* GetWorkspaceDropTarget() const;
    // Plays the movie file opened as a document (PlayMovieFile).
    virtual void PlayMovie(const QString& path);
    // The magic wand takes the configuration's tolerance.
    virtual void ApplyWandTolerance();
    // False when an image document refuses to be saved.
    bool SaveAllImageDocuments();

    // Camera state of the program. The flag's fall from set to clear tells
    // the user, and the camera server, that the connection is gone.
    void SetCameraConnected(int connected);
    int GetCameraConnectedFlag() const { return cameraConnected_; }
    // With the flag set, the camera is asked whether it still answers (a
    // busy camera does); the flag, cleared when it does not.
    int IsCameraConnected();
    // Shows the message for a camera answer and returns the code.
    int ReportCameraError(int code);
    // A connected camera connects again, under the wait cursor.
    void ReconnectCamera();
    // Refresh: the folder shown is read again, or the camera reconnected
    // and its location shown again.
    void OnRefresh();
    void OnDownloadAll();
    // Lets the user pick a folder to download into, starting at folder;
    // false when cancelled or not writable.
    bool ChooseDestinationFolder(QString* folder);
    // 0 when the picture file suits the connected camera, 250 when it does
    // not (or is no picture we read), else the camera's answer.
    int CheckUploadCompatibility(const QString& path);

    QzXVelmoraConfig* GetConfig() const { return config_; }
    QzXVelmoraAppFrameWindow* GetAppFrame() const { return frame_; }
    const QString& GetStartFolder() const { return startFolder_; }
    const QString& GetHelpFilePath() const { return helpFile_; }
    const QString& GetFolderShown() const { return folderShown_; }
    QzDocTemplate* GetImageTemplate() const { return imageTemplate_; }
    const QzVelmoraPrintSettings& GetPrintSettings() const { return print_; }
    QzVelmoraPrintSettings& PrintSettings() { return print_; }
    // Left, top, width, height of the index windows; kDefaultPosition until
    // a stored placement gives them.
    static constexpr int32_t kDefaultPosition = INT32_MIN;
    int32_t indexRect[4] = {kDefaultPosition, kDefaultPosition, kDefaultPosition, kDefaultPosition};

    // What the program's entry sets up before it makes the application
    // object: sound clips play through movies, and the camera object and the
    // news that its connection was lost reach the camera server through the
    // broker.
    static void InstallProgramServices();
    static void SetPhotoDeviceHandover(PhotoDeviceHandover handover);
    static void SetConnectionLostNotice(ConnectionLostNotice notice);
    static void SetDownloadAllHandler(DownloadAllHandler handler);

protected:
    // The process's arguments, the program's name first.
    virtual QStringList CommandLineArguments() const;
    // The image windows' template: the program's document, frame and view.
    virtual QzDocTemplate* MakeImageTemplate();
    // Post-initialisation steps that tests watch.
    virtual QzXVelmoraConfig* CreateConfig(const QString& applicationName);
    virtual void LoadConfig();
    // The folder tree selects the configuration's last folder.
    virtual void SelectLastFolder();
    virtual QzXVelmoraCamera* CreateCamera();
    virtual void HandCameraToBroker();
    // Loads the panorama library's resource module; non-zero, with the
    // message to show, when it cannot.
    virtual int StartPanoramaLibrary(std::string* message);
    // Movie playing: 1 when the movie libraries are there.
    virtual int StartMovies();
    // The new folder index window takes its stored place.
    void PlaceFolderIndex(QzChildFrame* child);
    // Status pane 1: the picture count of the index in front.
    void ShowPictureCount(int count);
    // Whether the system clipboard's data is the program's own.
    virtual bool SystemClipboardIsOurs() const;
    // Shows the slide show full screen until it stops; its code.
    virtual int RunSlideShowWindow(QzXSlideShow& show);
    // Asked before a drop opens more files than the workspace takes unasked.
    virtual bool ConfirmManyFiles(int files);

private:
    VelmoraDiskContactSheetDocument* folderIndex_ = nullptr;  // owned by its template
    QzCameraIndexDocument* cameraIndex_ = nullptr;            // owned by its template
    QPointer<QzXVelmoraAppFrameWindow> frame_;  // the main window, gone when it closes
    QzXVelmoraCamera* camera_ = nullptr;        // owned
    std::unique_ptr<QzCameraHost> cameraHost_;
    int indexMode_ = 0;  // 0 the folder index is in front, 1 the camera index
    int cameraFolderNumber_ = 0;
    int cameraConnected_ = 0;
    QzVelmoraPrintSettings print_;
    QzXVelmoraConfig* config_ = nullptr;  // owned
    QzXApplicationUIContext uiContext_;
    QString folderShown_;
    QString cameraLocationShown_;
    QString helpFile_;
    QString startFolder_;
    CSplash* splash_ = nullptr;               // owned while shown
    QzDocTemplate* imageTemplate_ = nullptr;  // owned by the template list
};

// A copy of the private temporary folder's path; empty before start-up made it.
QString GetProgramTempFolder();
// Ends the wait cursor the running application began.
void EndAppWaitCursor();
