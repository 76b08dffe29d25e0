#pragma once
// The program's private temporary folder.
//
// Temporary files (the tiled memory's spill file, scratch files of writers)
// never go into a shared folder under a guessable name: the program makes one
// folder of its own, readable only by the user (mode 0700, mkdtemp), under
// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp, and makes every file in it with
// mkstemp. The folder is made on first use and removed at exit.

#include <string>

class QzTempFolder
{
public:
    // The folder's path, made on first use; empty when it cannot be made.
    static std::string Path();

    // Makes a new empty file in the folder, named from stem and a random part,
    // opened read-write with mode 0600. Returns its descriptor, or -1 with errno
    // set. The path goes to pathOut when it is given.
    static int CreateFile(const char* stem, std::string* pathOut = nullptr);

    // Deletes the folder and everything in it, never following a symbolic link.
    // The next Path() makes a fresh one. Returns false when something stayed.
    static bool Remove();

    // Deletes a folder tree without following symbolic links: a link is removed
    // as a link, never the thing it names. Returns false when something stayed.
    static bool RemoveTree(const std::string& path);
};
