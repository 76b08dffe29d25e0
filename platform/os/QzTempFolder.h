#pragma once
// The program's private temporary folder.
//
// Temporary files (the tiled memory's spill file, scratch files of writers)
// never go into a shared folder under a guessable name: the program makes one
// folder of its own, readable only by the user (mode 0700, mkdtemp), under
// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp, and makes every file in it with
// mkstemp. The folder is made on first use and removed at exit. Its name
// carries the process id, so that a later start can tell the folder of a run
// that crashed from that of a program still running.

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

    // Deletes the folder with what it holds, the folders that runs which have
    // ended left behind under the same parent, and makes a fresh empty one.
    // Only real folders of this user are deleted: a symbolic link or someone
    // else's entry with a matching name is left alone and never followed.
    // Returns the new folder's path, empty when it cannot be made.
    static std::string Reset();

    // Deletes the leftover folders of ended runs in parent (see Reset);
    // answers how many went.
    static int RemoveLeftovers(const std::string& parent);

    // The parent folder the private folder is made in.
    static std::string Parent();

    // Deletes a folder tree without following symbolic links: a link is removed
    // as a link, never the thing it names. Returns false when something stayed.
    static bool RemoveTree(const std::string& path);

    // Makes folder with mode 0700 where it is missing (and its parent, when
    // only that is missing) and answers its path when it is private: a real
    // folder, not a symbolic link, owned by this user, with mode 0700 (a
    // looser mode of a folder of ours is tightened), below folders that
    // only this user or root can change, or that are sticky (as /tmp is),
    // so that nobody else can put another folder in its place. The path
    // answered has the links above the folder resolved. Empty when the
    // folder is not private or cannot be made; nothing of another user's is
    // ever changed.
    static std::string MakePrivateFolder(const std::string& folder);
};
