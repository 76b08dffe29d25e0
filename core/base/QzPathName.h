// A QzString that holds one file or folder path, with the operations that take
// it apart and the check whether a name may be used as a file name. Paths are
// native: '/' separates folders, and a path's drive is the mount point of the
// volume it lies on. Scans step whole UTF-8 characters. The part getters
// answer new strings, so their results stay valid and may be used from any
// thread.
#pragma once

#include "core/base/QzString.h"

class QzPathName : public QzString
{
public:
    QzPathName() = default;
    QzPathName(const char* text) : QzString(text) {}
    QzPathName(const QzString& text) : QzString(text) {}

    const char* GetPath() const { return GetText(); }
    // The drive the path lies on, for messages that tell the user which disk
    // to bring back: the mount point of its volume (the longest mount point
    // in the system's mount table that is the path, symbolic links resolved,
    // or a folder above it). When a folder along the path does not exist, as
    // after a card was removed, the first missing folder instead. Empty for
    // an empty or relative path. Asks the file system; the only part getter
    // that does.
    QzString GetDrive() const;
    // The folder part. With addSlash it ends in '/' (a text without any '/' is
    // answered whole with a '/' added); without, the trailing '/' is dropped
    // unless it is the first '/' of the text, so "/photo.jpg" gives "/" and
    // "/dir/photo.jpg" gives "/dir".
    QzString GetFolder(int addSlash) const;
    // The part after the last '/'; the whole text when there is none.
    QzString GetFileName() const;
    // From the last '.' on, dot included, when that '.' follows the last
    // '/'; else empty.
    QzString GetExtension() const;
    // The file name without its extension.
    QzString GetTitle() const;
    // 1 when the text may be used as a file name: not empty, not "." or "..",
    // at most NAME_MAX bytes, without control characters and without any of
    // / \ : * ? < > | ". The disk is not asked: a name that passes these
    // checks is one the file system takes.
    int IsValidFileName() const;
};

// 0 when the text already ends in '/'; else 1, appending a '/' when append is
// non-zero. An empty text does not end in '/'.
int AddBackslash(QzString& path, int append);
// The same on a NUL-terminated buffer of size bytes; answers -1, the buffer
// unchanged, when a '/' should be appended but does not fit.
int AddBackslashToBuffer(char* buffer, int size, int append);
