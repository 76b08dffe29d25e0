/*
 * Passes a chosen folder to the installed handler, if any.
 */
#include "browser/tree/QzXDiskTreeDoc.h"

void QzXDiskTreeDoc::OpenFolder(const QString& folder, bool force) {
    if (folder.isEmpty() || !open_) return;
    open_(folder, force);
}
