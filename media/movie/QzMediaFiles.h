// File copies the movie writers need: into a new file of the private
// temporary folder, and to the user's target by a replacing write.
#pragma once

// Copies source into a new file at target (O_EXCL, a link at target is not
// followed); true when the copy is whole.
bool QzCopyIntoNewFile(const char* source, const char* target);
// Copies source over target through a temporary file beside target, which
// replaces it only when the copy is whole (a read-only target is refused);
// 0, or the errno of the failure.
int QzCopyReplacing(const char* source, const char* target);
