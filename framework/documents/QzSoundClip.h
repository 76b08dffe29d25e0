// The sound clip of a picture: the WAVE file beside it that its document
// file found. The picture window and the index windows play and delete it
// the same way.
#pragma once

#include <QString>
#include <functional>

class QWidget;
class QzXDocumentFile;

// The clip's path; empty without a document file or a clip.
QString QzSoundClipPath(const QzXDocumentFile* file);

// Deletes the clip of file, asking owner's user first when it is read-only.
// The clip goes to the trash, where it can be taken back; where the trash
// cannot take it the user is asked before it is deleted for good. The
// document file then looks for its clip again. beforeDeleting (when set)
// runs once the user's answers let the clip go. True when the clip is gone.
bool QzDeleteSoundClip(QzXDocumentFile* file, QWidget* owner,
                       const std::function<void()>& beforeDeleting = {});
