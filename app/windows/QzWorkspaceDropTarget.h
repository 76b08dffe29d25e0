// What happens when files, folders or an index window's selection are
// dropped on the empty workspace of the main frame. The workspace window
// (VelmoraMDIClientWnd) hands its drops here; the application's open operations are
// reached through the hooks, so the rules run without windows.
//
// Dropped paths are used whole. Folders are walked without following
// directory links, to a fixed depth, and the user is asked before a great
// many files are opened. A dropped file is deleted after it was opened only
// when our own camera drag wrote it into its folder inside our private
// temporary folder: a file the user drags from /tmp is theirs.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QMimeData;

class QzWorkspaceDropTarget
{
public:
    // The marker an index window puts on a drag of its selection.
    static constexpr const char kIndexSelectionMime[] = "application/x-velmora-index-selection";
    // The marker our camera drag puts on the files it wrote for the drag.
    static constexpr const char kCameraDragMime[] = "application/x-velmora-camera-drag";
    static constexpr int kMaxFolderDepth = 16;
    // Above this many files in the dropped folders the user is asked first.
    static constexpr int kAskAboveFiles = 300;

    struct Hooks {
        std::function<void(const QString& path)> openPath;
        // A dropped folder and the regular files found below it, sorted.
        std::function<void(const QString& folder, const QStringList& files)> openFolder;
        // The index window's drag: open its selected pictures.
        std::function<void()> openIndexSelection;
        // Asked with the number of files before opening more than
        // kAskAboveFiles; false opens none of the folders.
        std::function<bool(int files)> confirmManyFiles;
        std::function<void()> activateWorkspace;
    };

    explicit QzWorkspaceDropTarget(Hooks hooks) : m_hooks(std::move(hooks)) {}

    // The folder inside our private temporary folder where the camera drag
    // writes its files; empty when there is none.
    void SetCameraDragFolder(const QString& folder) { m_cameraDragFolder = folder; }

    // Whether a drag can be dropped here: a copy when it offers files.
    static bool Accepts(const QMimeData* data);
    // Opens what was dropped; fromThisProcess says the drag started in this
    // program (only then are our own markers believed). True when something
    // was taken.
    bool Drop(const QMimeData* data, bool fromThisProcess);

    // The regular files below folder, depth-limited, directory links not
    // followed, sorted by path.
    static QStringList FilesBelow(const QString& folder, int maxDepth = kMaxFolderDepth);

private:
    bool IsOurDragCopy(const QString& path) const;

    Hooks m_hooks;
    QString m_cameraDragFolder;
};
