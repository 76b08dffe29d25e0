// The sub-folders of a folder as the folder tree shows them: no dot folders
// (the trash and the desktop's own folders among them), no links to folders
// (a link back up would make the tree endless), and no names that are not
// UTF-8, which the tree could not give back to the system unchanged; those
// are logged.
#pragma once

#include <QString>
#include <QStringList>

// The sub-folders' names, sorted as the tree shows them.
QStringList QzListSubFolders(const QString& folder);

// True when folder has at least one sub-folder the tree would show.
bool QzHasSubFolders(const QString& folder);

// The order of folder names in the tree: letters before case, then case.
bool QzFolderNameLess(const QString& a, const QString& b);
