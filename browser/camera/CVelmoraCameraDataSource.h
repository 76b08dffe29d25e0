// Dragging camera pictures out as files. The drag names files in the
// program's temporary folder that do not exist yet (below it, folders that
// repeat the camera folder's path); the pictures are downloaded into them
// only when a drop target first asks for the file list, once per drag. A
// download that fails or is cancelled cuts the list after the files written
// so far, and the drop goes on with those.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "browser/drag/QzDragOutData.h"

class QzProgress;

// Downloads the pictures of one camera drag into their named files.
class CDelayedCameraFileDropSource
{
public:
    // RenderFiles' answers beside the camera's own codes.
    static constexpr int kRendered = 0, kCancelled = 1, kWriteFailed = 11;

    // keys of the camera folder location ("" or "\" the camera's root);
    // withSound lists each picture's sound file after it (the thumbnail
    // view); namesNeedPrefix gives names without an extension the numbered
    // names' prefix and ".JPG".
    CDelayedCameraFileDropSource(std::vector<int32_t> keys, const QString& location,
                                 const QString& temporaryFolder, bool withSound);
    // A drag of several camera folders (the camera tree's): each folder's
    // pictures are added with AddFolder.
    CDelayedCameraFileDropSource(const QString& temporaryFolder, bool withSound)
        : temporaryFolder_(temporaryFolder), withSound_(withSound) {}
    ~CDelayedCameraFileDropSource();
    CDelayedCameraFileDropSource(const CDelayedCameraFileDropSource&) = delete;
    CDelayedCameraFileDropSource& operator=(const CDelayedCameraFileDropSource&) = delete;
    // Keeps catalog open as long as the source: the keys added from it live
    // only that long, and on X a target may ask for the files after the
    // drag has returned.
    void HoldCatalog(int catalog) { heldCatalogs_.push_back(catalog); }
    // Lists the pictures of keys, of the camera folder location, below the
    // temporary folder in folders that repeat the location.
    void AddFolder(const std::vector<int32_t>& keys, const QString& location);

    // Every file the drag names, in order (pictures, each followed by its
    // sound file when listed).
    const QStringList& ListedPaths() const { return listed_; }
    // The folder the files go to, when the drop target is one of the
    // program's own windows and tells it: nothing is downloaded for a folder
    // that cannot take them.
    void SetTargetFolder(const QString& folder) { targetFolder_ = folder; }
    // Downloads every picture into its file; written counts the files
    // written. progress may be null.
    int RenderFiles(QzProgress* progress, int* written);
    // The files the drop may take after RenderFiles answered result: all
    // of them, or those written so far; empty when none.
    QStringList FinishFileList(int result, int written) const;

private:
    struct Entry {
        int32_t key;
        QString cameraFolder;
        QString picture;
        QString sound;  // empty when not listed
    };
    std::vector<Entry> entries_;
    QStringList listed_;
    QString temporaryFolder_;
    bool withSound_ = false;
    QString targetFolder_;
    std::vector<int> heldCatalogs_;
};

// The drag's data: the camera marker at once, the file list when a target
// first asks for it. It shares the drop source: on X the target reads the
// list after the drag has returned, from the drag object the window system
// keeps until the target is done.
class CVelmoraCameraDataSource : public QzDragOutData
{
public:
    explicit CVelmoraCameraDataSource(std::shared_ptr<CDelayedCameraFileDropSource> source);

    // The progress the rendering reports to (null: the default context's).
    void SetProgress(QzProgress* progress) { progress_ = progress; }
    bool IsRendered() const { return rendered_; }
    // The files of the drag; a drop target of the program tells it the
    // folder they go to.
    CDelayedCameraFileDropSource* GetSource() const { return source_.get(); }
    int GetRenderResult() const { return result_; }

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType metaType) const override;

private:
    std::shared_ptr<CDelayedCameraFileDropSource> source_;
    QzProgress* progress_ = nullptr;
    mutable bool rendered_ = false;
    mutable int result_ = 0;
    mutable QByteArray uriList_;
};

class QWidget;
class QzXContactSheetDocument;

// One camera drag: the files it names and its data.
struct VelmoraCameraDrag {
    std::shared_ptr<CDelayedCameraFileDropSource> source;
    std::unique_ptr<CVelmoraCameraDataSource> data;
};

// Makes the drag of document's selected pictures; false, after message
// 16011, when the camera is not connected, and false when nothing is
// selected.
bool MakeCameraDrag(QzXContactSheetDocument* document, const QString& location, bool withSound,
                    VelmoraCameraDrag* drag);
// Runs the drag from view until the drop or cancel; the catalog sleeps
// meanwhile. The data goes to the drag object, which the window system
// deletes once the target is done with it.
void RunCameraDrag(QWidget* view, QzXContactSheetDocument* document, VelmoraCameraDrag& drag);
// The camera tree's drag of a camera location: its source holds the
// catalogs it read the pictures from.
using VelmoraCameraTreeDrag = VelmoraCameraDrag;
// Makes the drag of the pictures of the camera folder location and of every
// folder below it ("" the whole camera); false when it names no picture.
bool MakeCameraTreeDrag(const QString& location, VelmoraCameraTreeDrag* drag);
// Makes and runs the camera tree's drag from view.
void RunCameraTreeDrag(QWidget* view, const QString& location);
