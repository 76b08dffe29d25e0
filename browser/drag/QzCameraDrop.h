// Camera pictures dropped on a folder of the program: the folder index views
// and the drive tree take them the same way.
//
// Only a camera drag that this process's own camera views or tree started
// counts as one: its files are downloaded into the program's temporary
// folder when the drop asks for them, then copied into the target folder,
// and only the temporary files whose copy succeeded are deleted. A copy
// that fails leaves the downloaded file where it is, and the user is told
// where. The same marker on data from another program means nothing to us,
// except that such a drop never moves (its files are not ours to remove).
//
// With numbered names ("Name Setting"), the files take consecutive free
// numbers in the target, each extension counting on its own, and a sound
// file takes the number of the picture it follows. When the numbers run
// out, the drop is refused before anything is downloaded or copied.
#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class CVelmoraCameraDataSource;
class QMimeData;
class QWidget;
class QzShellPrompter;
class QzShellSystem;

class QzCameraDrop
{
public:
    struct Outcome {
        bool taken = false;  // the drop went ahead (it was not refused)
        int copied = 0;      // files now in the target folder
        QStringList kept;    // downloaded files left in the temporary folder
        bool cancelled = false;
    };

    // The camera drag of this process behind data, else null.
    static CVelmoraCameraDataSource* OwnDrag(const QMimeData* data);
    // Whether data carries the camera drag's marker, whoever made it.
    static bool HasMarker(const QMimeData* data);
    // The local files data names, without making a camera drag download
    // them: a drag only passing over a target must not fetch pictures.
    static QStringList NamedPaths(const QMimeData* data);
    // The action shown for a drag of data over a folder that would take
    // plain files with action: our own camera drags always copy; the
    // marker on foreign data turns a move into a copy.
    static Qt::DropAction Adjust(const QMimeData* data, Qt::DropAction action,
                                 Qt::DropActions offered);
    // The ways the items of a drop of data may go, each on its own: the
    // marker on foreign data rules out a move.
    static Qt::DropActions Ways(const QMimeData* data, Qt::DropActions offered);

    // The names that files (in drop order) take in folder: numbered when
    // numbered is set, else their own. False when the numbers of folder
    // are used up.
    static bool TargetNames(const QStringList& files, const QString& folder, bool numbered,
                            QStringList* targets);

    // Drops the camera drag of data into folder: tells the drag its target,
    // has it download, copies the files in and removes the temporary files
    // that were copied. prompter (not owned) may cancel between steps.
    static Outcome Run(CVelmoraCameraDataSource* data, const QString& folder,
                       QzShellPrompter* prompter, QWidget* owner);

    // The disk the copies write through (the real one when null); for
    // tests that need a full disk. Not owned.
    static void SetShellSystem(QzShellSystem* system);
};
