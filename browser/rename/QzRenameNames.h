// What the rename dialogs share: the checks a typed name must pass and the
// rule that keeps a picture's extension.
#pragma once

#include <sys/types.h>

#include <QString>
#include <functional>
#include <optional>
#include <string>

// The extension of path's file name from its last dot, with the dot; empty
// when the name has none.
QString QzRenameExtension(const QString& path);

// The folder of path with its trailing '/'.
QString QzRenameFolder(const QString& path);

// True when name is nothing but a file name: no folder part.
bool QzIsPlainName(const QString& name);

// True when name is a file name the program writes: not empty, not "." or
// "..", none of / \ : * ? < > | " and no control characters.
bool QzIsValidFileName(const QString& name);

// The new path of a picture renamed to name in its folder: the old
// extension is kept, appended when the name ends in another one (the
// extensions compared ignoring case, from the last dot).
QString QzRenamedPath(const QString& oldPath, const QString& name);

// path as the system takes it.
std::string QzNativePath(const QString& path);

// The sound companion's path for a picture at path: its extension replaced
// by ".wav", or ".wav" appended when it has none.
QString QzSoundPathFor(const QString& path);

// Which file a name leads to: two names are the same file when they lead to
// the same device and inode, whatever their letters.
struct QzFileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const QzFileId&) const = default;
};
// The file at path (a link as itself), none when nothing is there. The
// dialogs ask through such a function so that a test can stand a file
// system that ignores case in front of them.
using QzFileIdSource = std::function<std::optional<QzFileId>(const QString& path)>;
std::optional<QzFileId> QzFileIdOf(const QString& path);
