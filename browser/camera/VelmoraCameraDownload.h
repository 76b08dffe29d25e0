// One run of downloading camera pictures into disk folders, shared by the
// camera index's download of the selection and the download of every
// picture. The run keeps the user's answers (overwrite all, stop) and every
// failure by name.
//
// Nothing the run writes replaces a file before its new bytes are complete:
// a new file is made with O_EXCL | O_NOFOLLOW (a numbered name found taken
// then takes the next number), an existing file is replaced by a write into
// a temporary file beside it and one rename. A picture's sound clip takes
// the picture's name with ".wav": a numbered name is free only when both
// are, and a taken clip name is asked about as a taken picture name is.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "imagefiles/files/QzXMemoryFile.h"

class QzProgress;
class QzXDocumentFile;

class VelmoraCameraDownload
{
public:
    // progress may be null; its text names the picture being downloaded.
    explicit VelmoraCameraDownload(QzProgress* progress) : progress_(progress) {}

    // Downloads key (of the camera folder cameraFolder, empty for the
    // current one) into folder, which ends with '/'; the user may move the
    // run to another folder, which then replaces folder. False when the
    // picture, its sound or a write failed; a skipped picture is a success.
    bool DownloadOne(int32_t key, const QString& cameraFolder, QString* folder);

    // Downloads key into path, which must not exist yet.
    bool DownloadToPath(int32_t key, const QString& cameraFolder, const QString& path);

    // Downloads key into path, new or replaced without asking, and its
    // sound clip beside it.
    bool DownloadInto(int32_t key, const QString& cameraFolder, const QString& path);
    void SetAskOnDuplicates(bool ask) { askOnDuplicates_ = ask; }

    // The user chose to stop (cancel all, or no more after a failed write).
    bool IsStopped() const { return stopAll_; }
    // A new folder's pictures start with no stop and asking again.
    void ResetForFolder() {
        stopAll_ = false;
        askOnDuplicates_ = true;
    }
    const QStringList& Failures() const { return failures_; }

    // The path of a picture's sound clip: everything from the name's last
    // dot replaced by ".wav" (appended when the name has no dot after its
    // first character).
    static QString SoundPathFor(const QString& picturePath);

    // Whether new files can be made in folder: write access, a mount that
    // is not read-only, and write bits (root passes access() regardless).
    static bool IsWritableFolder(const QString& folder);

    // Writes the bytes of source to path, which this process made empty and
    // exclusive (created) or which exists already (replaced), straight from
    // the block the camera read them into. A failure leaves an existing file
    // as it was and removes a file the run created.
    static bool WriteFile(const QzXMemoryFile* source, const QString& path, bool created);

    // Replaces the read-only file at path with source, through a
    // temporary file beside it; the file keeps its permissions.
    static bool ReplaceReadOnlyFile(const QzXMemoryFile* source, const QString& path);

private:
    // The picture's bytes into target and its sound clip's beside it, each
    // name free or settled with the user; created: the run made target
    // empty.
    bool CopyPicture(const QString& target, const QString& name, int32_t key,
                     const QString& cameraFolder, bool created);
    // Asks whether the read-only file at path may be replaced.
    static bool AgreesToReplaceReadOnly(const QString& path);
    void Fail(const QString& name, const QString& why);

    QzProgress* progress_;
    // The picture downloaded last: the next one reuses its block, so a run
    // of many pictures reads them all into the same memory.
    std::unique_ptr<QzXMemoryFile> picture_;
    bool askOnDuplicates_ = true;
    bool stopAll_ = false;
    QStringList failures_;
};
