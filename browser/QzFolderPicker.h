// The folder pickers: a destination folder (downloads, the duplicate-file
// dialog's other folder, the template picker), or a folder together with a
// picture kind (the convert command).
//
// Every picker goes through one handler, as message boxes do: the real
// dialog, or what a test installs to answer in the user's place.
#pragma once

#include <QString>
#include <functional>

class QzString;

// The caller's buffer holds a full path followed by "/*.*" and the NUL.
constexpr int kQzFolderPickerBufferSize = 264;

// Purposes: every caller passes kQzPickDestination. With 4 and 5 OK is
// allowed only for a folder other than the starting one; 6 answers the
// folder as it is, without the "/*.*" tail.
constexpr int kQzPickDestination = 2;
constexpr int kQzPickOtherFolder4 = 4;
constexpr int kQzPickOtherFolder5 = 5;
constexpr int kQzPickPlainFolder = 6;

// The kinds of the convert picker, in the order of its list.
enum QzConvertKind {
    kQzConvertJpeg = 0,
    kQzConvertTiff,
    kQzConvertBmp,
    kQzConvertExifJpeg,
    kQzConvertExifTiff
};

struct QzFolderPickerRequest {
    QString title;
    QString caption;      // window caption; empty: the application's
    QString startFolder;  // selected at first
    int purpose = kQzPickDestination;
    bool withKind = false;  // the list of kinds is shown
    // Answers of the picker.
    QString chosen;
    int kind = kQzConvertJpeg;
};

// Answers true when the user chose a folder (request.chosen, and kind).
using QzFolderPickerHandler = std::function<bool(QzFolderPickerRequest&)>;
// Installs the handler and answers the one it replaces; empty: the dialog.
QzFolderPickerHandler QzSetFolderPickerHandler(QzFolderPickerHandler handler);

// True when OK may take folder in a picker started on start with purpose.
bool QzFolderPickerAccepts(const QString& start, const QString& folder, int purpose);

// Picks a folder. buffer holds the starting folder on entry and the chosen
// folder followed by "/*.*" on return (the folder as it is for purpose 6).
// False when cancelled, and when the answer does not fit the buffer.
bool BrowseForFolder(char* buffer, int purpose);

// Picks a folder and a kind: the folder goes to the buffer (as it is) and to
// folder, the kind (QzConvertKind) to kind.
bool BrowseForFolderWithKind(char* buffer, int purpose, QzString* folder, int* kind);
