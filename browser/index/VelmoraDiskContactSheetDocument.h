// The document of the folder index window: the pictures and movies of one
// folder, from the folder catalog server, with the file commands of the
// folder index (find, rename one, rename many, delete) and the rules that
// enable them.
//
// A batch rename pauses the watch of the selected folder in the drive tree,
// so the tree does not rescan for each file the program renames itself.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "browser/index/QzXContactSheetDocument.h"

class QDialog;
class QzCmdUI;
class QzFolderWatcher;

class VelmoraDiskContactSheetDocument : public QzXContactSheetDocument
{
public:
    VelmoraDiskContactSheetDocument();
    ~VelmoraDiskContactSheetDocument() override;

    QString GetUntitledBaseName() override { return QString(); }

    // The drive tree's folder watch, paused while files are renamed; not
    // owned, may be null.
    void SetFolderWatcher(QzFolderWatcher* watcher) { watcher_ = watcher; }

    // ---- commands ----
    void OnFindPictures();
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
