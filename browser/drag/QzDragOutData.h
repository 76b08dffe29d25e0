// The data a drag out of an index view offers: the files as a text/uri-list
// (CRLF-separated file URLs, percent-encoded UTF-8) and a private type that
// marks the program's own drags, folder or camera. The marker carries no
// data; a drop target trusts it only when the drag comes from this process
// (its data is then the program's own QzDragOutData object).
#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QDrag;
class QWidget;
class QzXContactSheetDocument;

// The MIME type of text/uri-list.
extern const char kQzUriListType[];

// The uri-list of paths.
QByteArray QzUriList(const QStringList& paths);
// The private MIME type named by the text of resource string id (641 for
// folder drags, 630 for camera drags).
QString QzDragMarkerType(unsigned stringId);

class QzDragOutData : public QMimeData
{
public:
    // paths: the files, in order; markerId: the resource string naming the
    // origin marker.
    QzDragOutData(const QStringList& paths, unsigned markerId);

    unsigned GetMarkerId() const { return markerId_; }
    const QStringList& GetPaths() const { return paths_; }
    // Whether data is a drag of this process marked with markerId.
    static bool IsOwnDrag(const QMimeData* data, unsigned markerId);

protected:
    QzDragOutData(unsigned markerId);
    void SetPaths(const QStringList& paths);

private:
    QStringList paths_;
    unsigned markerId_;
};

// The files of the selected pictures in selection order; pictures without
// a file are left out. withSound adds each picture's sound file after it.
QStringList QzSelectedFilePaths(QzXContactSheetDocument* document, bool withSound);

// Drags the selected pictures of document out of source (a view of
// document) with data (taken over; null: nothing to drag). The target
// decides what becomes of the files; when it moved some away (the folder
// tree, another folder's window, another program), the index reads its
// folder again, so it never lists a file that has gone.
void QzDragSelectedOut(QWidget* source, QzXContactSheetDocument* document, QMimeData* data);

// Runs a drag to its end and answers what the target did: the window
// system's own loop, unless a test puts a target of its own in its place
// (a screenless platform has no drag loop). Empty: the window system's.
using QzDragRunner = std::function<Qt::DropAction(QDrag* drag, Qt::DropActions offered)>;
void QzSetDragRunner(QzDragRunner runner);
