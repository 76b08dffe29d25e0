// The document of the folder index window: the pictures and movies of one
// folder, from the folder catalog server, with the file commands of the
// folder index (find, rename one, rename many, delete) and the rules that
// enable them.
//
// A batch rename pauses the watch of the selected folder in the drive tree,
// so the tree does not rescan for each file the program renames itself.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "browser/index/QzXContactSheetDocument.h"

class QDialog;
class QWidget;
class QzCmdUI;
class QzFolderWatcher;

class VelmoraDiskContactSheetDocument : public QzXContactSheetDocument
{
public:
    // What the program lends the folder index: its picture windows, its
    // property sheet and its slide show live above the browser. Without a
    // hook the command does nothing.
    struct ProgramHooks {
        // Fills the display texts of a picture just opened from key.
        std::function<void(QzXDocument* image, int32_t key)> fillImage;
        // Plays a movie that does not open as a picture.
        std::function<void(const QString& path)> playMovie;
        // Shows the property sheet of key.
        std::function<void(int32_t key)> properties;
        // Shows the pictures of paths, in that order.
        std::function<void(const QStringList& paths)> slideShow;
    };
    static void SetProgramHooks(ProgramHooks hooks);

    VelmoraDiskContactSheetDocument();
    ~VelmoraDiskContactSheetDocument() override;

    QString GetUntitledBaseName() override { return QString(); }

    using QzXContactSheetDocument::OpenLocation;
    // Shows folder (with the wait cursor while its catalog is read); the
    // window's title is the folder's path. False when it is no folder.
    bool OpenLocation(const QString& folder);

    // Makes the table beside the sheet that the frame was made with, hidden
    // until the table mode is chosen; both become the document's views.
    void MakeTable(QWidget* clientArea);

    // The base's opening, then the catalog's texts for the picture window;
    // a movie that opens as no picture is played.
    QzXDocument* OpenImage(int32_t key, QzXDocumentFile* document) override;

    // The drive tree's folder watch, paused while files are renamed; not
    // owned, may be null.
    void SetFolderWatcher(QzFolderWatcher* watcher) { watcher_ = watcher; }
    QzFolderWatcher* GetFolderWatcher() const { return watcher_; }

    // ---- commands ----
    void OnFindPictures();
    void OnProperties();
    // The selected pictures, or all when none or every one is selected
    // (with "Include SubFolders", those of the sub-folders too).
    void OnSlideShow();
    void OnRenamePicture();
    void OnBatchRename();
    void OnDelete() { DeleteSelected(); }

    // ---- enabling ----
    void OnUpdateExactlyOne(QzCmdUI* cmdUI);
    void OnUpdateBatchRename(QzCmdUI* cmdUI);
    void OnUpdatePictureCommand(QzCmdUI* cmdUI);
    void OnUpdateSlideShow(QzCmdUI* cmdUI);

    // True when folder or a folder below it holds a file that opens as a
    // picture. Asked once per location: the answer is kept until the
    // location changes.
    bool FolderHoldsPicture(const QString& folder);

    // The location the index shows (empty while it shows a find result).
    QString GetLocation() const;
    bool ShowsFindResult() const;

protected:
    // Runs a dialog of a command modally; a test answers in its place.
    virtual int RunDialog(QDialog* dialog);
    // Whether "Include SubFolders" is set in the configuration.
    virtual bool IncludeSubFolders();

private:
    // The selected keys in display order.
    std::vector<int32_t> SelectedInOrder() const;
    void RedrawKeyInViews(int32_t key);

    QzFolderWatcher* watcher_ = nullptr;
    QString holdsPictureFolder_;
    bool holdsPicture_ = false;
};
