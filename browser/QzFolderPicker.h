// The folder pickers of the browser: a destination folder (downloads, the
// duplicate-file dialog's other folder, the template picker), or a folder
// together with a picture kind (the convert command). Both run the
// framework's folder picker (QzRunFolderPicker), so a test answers them
// through its handler.
#pragma once

#include "framework/controls/QzCFolderPickerDialog.h"

class QzString;

// The caller's buffer holds a full path followed by "/*.*" and the NUL.
constexpr int kQzFolderPickerBufferSize = 264;

// The kinds of the convert picker, in the order of its list.
enum QzConvertKind {
    kQzConvertJpeg = 0,
    kQzConvertTiff,
    kQzConvertBmp,
    kQzConvertExifJpeg,
    kQzConvertExifTiff
};

// Picks a folder. buffer holds the starting folder on entry and the chosen
// folder followed by "/*.*" on return (the folder as it is for purpose 6).
// False when cancelled, and when the answer does not fit the buffer.
bool BrowseForFolder(char* buffer, int purpose);

// Picks a folder and a kind: the folder goes to the buffer (as it is) and to
// folder, the kind (QzConvertKind) to kind.
bool BrowseForFolderWithKind(char* buffer, int purpose, QzString* folder, int* kind);
