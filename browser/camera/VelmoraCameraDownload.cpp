/*
 * Fetches pictures and their sound clips from the camera and writes them to disk. A picture's name
 * is fixed in one of three ways: numbered or camera name, an exact new path, or a path that may be
 * taken. CopyPicture then settles clashes, reads the camera and writes the picture before its
 * clip. A name is claimed by creating an empty file, and the created flag says that this file must
 * go again if the download is dropped. askOnDuplicates_, stopAll_, failures_ and the picture_
 * buffer carry over from one picture to the next.
 */
#include "browser/camera/VelmoraCameraDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <memory>

#include "browser/QzBrowserText.h"
#include "browser/QzXDuplicateFileDlg.h"
#include "browser/camera/VelmoraCameraContactSheetDocument.h"
#include "camera/QzXVelmoraCamera.h"
#include "core/image/QzProgress.h"
#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/files/QzXMemoryFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

using Document = VelmoraCameraContactSheetDocument;

QByteArray NativePath(const QString& path) { return QFile::encodeName(path); }

// lstat looks at the link itself, so a dangling symbolic link counts as taken, just as it does for
// O_EXCL in ReserveNewFile.
bool PathExists(const QString& path) {
    struct stat info {
    };
    return ::lstat(NativePath(path).constData(), &info) == 0;
}

// "No write bits" is read-only, for root too, who may write anyway.
bool IsWritableFile(const QString& path) {
    struct stat info {
    };
    const QByteArray native = NativePath(path);
    return ::stat(native.constData(), &info) == 0 && (info.st_mode & 0222) != 0 &&
           ::access(native.constData(), W_OK) == 0;
}

// Makes path as a new empty file of ours; errno tells why not.
bool ReserveNewFile(const QString& path) {
    // O_EXCL makes the check and the claim one step: an existing name, even a link, fails with
    // EEXIST. Callers read errno right after a false result to tell a taken name from a folder
    // that can't be written.
    const int fd = ::open(NativePath(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

QMessageBox::StandardButton Ask(const QString& text, QMessageBox::StandardButtons buttons) {
    QzMessageBoxRequest request;
    request.text = text;
    request.icon = QMessageBox::Question;
    request.buttons = buttons;
    return QzMessageBox(request);
}

int AskDuplicate(const QString& target, QString* otherFolder) {
    const QByteArray path = target.toUtf8();
    const QzPathName name(path.constData());
    if (Document::GetServices().askDuplicate)
        return Document::GetServices().askDuplicate(name, otherFolder);
    QzXDuplicateFileDlg dialog(&name, nullptr);
    const int answer = dialog.DoModal();
    if (answer == QzXDuplicateFileDlg::kOtherFolder)
        *otherFolder = QString::fromUtf8(dialog.GetOtherFolder().GetText());
    return answer;
}

// The camera's name of key, or its number in its folder when the camera
// no longer answers.
QString KeyName(int32_t key) {
    QzString cameraName;
    if (QzCS_ImageFileName(key, &cameraName) == 0 && !cameraName.IsEmpty())
        return QString::fromUtf8(cameraName.GetText());
    // The index counts from 0 and the user sees it from 1, so index 0 reads "#1".
    return QStringLiteral("#%1").arg(QzCS_ImageKeyToImageIndex(key) + 1);
}

}  // namespace

// Writes the new bytes to a temporary file, gives it the old file's mode and renames it over the
// old one. The temporary file sits in the same folder because rename can't cross file systems. The
// old file must exist, since its mode is read first.
bool VelmoraCameraDownload::ReplaceReadOnlyFile(const QzXMemoryFile* source, const QString& path) {
    struct stat old {
    };
    const QByteArray native = NativePath(path);
    if (::stat(native.constData(), &old) != 0) return false;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QByteArray temp = NativePath(path.left(slash + 1)) + ".velmora-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::close(fd);
    const QString tempPath = QFile::decodeName(temp);
    // The temporary file exists, so the copy replaces it in its turn: a
    // failure leaves it empty and the old file untouched.
    bool done = WriteFile(source, tempPath, false) &&
                ::chmod(temp.constData(), old.st_mode & 07777) == 0 &&
                ::rename(temp.constData(), native.constData()) == 0;
    if (!done) ::unlink(temp.constData());
    return done;
}

// Swaps the extension for ".wav": "/a/P1.JPG" gives "/a/P1.wav". A dot in a folder name or at the
// start of the file name is no extension, so "/a/.x" becomes "/a/.x.wav" and "/a.b/P1" becomes
// "/a.b/P1.wav".
QString VelmoraCameraDownload::SoundPathFor(const QString& picturePath) {
    const qsizetype slash = picturePath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = picturePath.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1) return picturePath + QStringLiteral(".wav");
    return picturePath.left(dot) + QStringLiteral(".wav");
}

// created tells whether the file at path is our own placeholder. Only then does a failure remove
// it; a file that was there before is not deleted.
bool VelmoraCameraDownload::WriteFile(const QzXMemoryFile* source, const QString& path,
                                      bool created) {
    const QByteArray utf8 = path.toUtf8();
    const QzPathName target(utf8.constData());
    // A memory file without a block holds no picture: nothing is written.
    if (source->HasBlock() && WriteBytesToDiskFile(source->GetData(), source->GetSize(), target))
        return true;
    if (created) ::unlink(NativePath(path).constData());
    return false;
}

void VelmoraCameraDownload::Fail(const QString& name, const QString& why) {
    failures_.append(why.isEmpty() ? name : name + QStringLiteral(": ") + why);
}

// MakeDownloadFileName may replace *folder, so the path is put together only after that call, and
// *folder must end in "/" by then. With camera names nothing is reserved here and CopyPicture asks
// about a taken name.
bool VelmoraCameraDownload::DownloadOne(int32_t key, const QString& cameraFolder, QString* folder) {
    QzXDocumentFile* document = QzCS_ImageDocFile(key);
    QString name;
    if (!document || !Document::MakeDownloadFileName(key, &name, folder)) {
        Fail(KeyName(key), QString());
        return false;
    }
    // A numbered name is ours alone: one that another writer took since the
    // scan gives way to the next number, never to an overwrite. The sound
    // clip takes the picture's name, so a number is free only when the
    // clip's name is free too.
    bool created = false;
    if (Document::UsesNumberedNames()) {
        const bool withSound = document->HasSound();
        // The offset has to grow because a number given up for its clip leaves no picture behind
        // for the next scan to find. If the greatest number found is 7 and the clip name of 8 is
        // taken, offset 1 yields 8 again and offset 2 yields 9. The loop ends at the latest when
        // no further name is found.
        for (int offset = 1; !created; ++offset) {
            if (ReserveNewFile(*folder + name)) {
                if (!withSound || !PathExists(SoundPathFor(*folder + name))) {
                    created = true;
                    break;
                }
                ::unlink(NativePath(*folder + name).constData());
            } else if (errno != EEXIST) {
                // Errors other than a taken name would meet the next number too, so the search
                // stops.
                break;
            }
            QString next;
            const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')));
            if (Document::FindNextFreeFileName(*folder, offset, &next, extension) !=
                Document::kNameFound)
                break;
            name = next;
        }
        if (!created) {
            Fail(name, QString());
            return false;
        }
    }
    return CopyPicture(*folder + name, name, key, cameraFolder, created);
}

// The picture's path must be free: a taken one is a failure, not a question. Only a taken clip
// name can still lead to one.
bool VelmoraCameraDownload::DownloadToPath(int32_t key, const QString& cameraFolder,
                                           const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (!ReserveNewFile(path)) {
        Fail(name, QString());
        return false;
    }
    return CopyPicture(path, name, key, cameraFolder, true);
}

bool VelmoraCameraDownload::DownloadInto(int32_t key, const QString& cameraFolder,
                                         const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const bool created = ReserveNewFile(path);
    if (!created && errno != EEXIST) {
        Fail(name, QString());
        return false;
    }
    return CopyPicture(path, name, key, cameraFolder, created);
}

bool VelmoraCameraDownload::AgreesToReplaceReadOnly(const QString& path) {
    QString question = QzBrowserText(kIdsReplaceReadOnlyWave);
    question.replace(QStringLiteral("%s"), path);
    return Ask(question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Returns false for a failure, which is also recorded, and true both for a finished copy and for a
// picture the user chose to skip. Stop returns true as well, so only stopAll_ tells the caller to
// end the run.
bool VelmoraCameraDownload::CopyPicture(const QString& startTarget, const QString& name,
                                        int32_t key, const QString& cameraFolder, bool created) {
    QzXDocumentFile* document = QzCS_ImageDocFile(key);
    // A picture and its sound clip are one download: a taken name of
    // either is asked about, and the answer holds for both.
    const bool withSound = document && document->HasSound();
    QString target = startTarget;
    bool replaceReadOnly = false;
    bool replaceSound = false;
    bool replaceReadOnlySound = false;
    const auto giveUp = [&] {
        if (created) ::unlink(NativePath(target).constData());
    };
    for (;;) {
        const QString soundTarget = SoundPathFor(target);
        // Our own placeholder exists on disk too, so created keeps it from being taken for a
        // clash.
        const bool pictureTaken = !created && PathExists(target);
        const bool soundTaken = withSound && PathExists(soundTarget);
        if (!pictureTaken && !soundTaken) break;
        if (!askOnDuplicates_) {
            // The clip is written later only over a file that replaceSound allows, so the flag is
            // needed even when no question is asked.
            replaceSound = soundTaken;
            break;
        }
        QString other;
        const int answer = AskDuplicate(pictureTaken ? target : soundTarget, &other);
        if (answer == QzXDuplicateFileDlg::kOverwrite ||
            answer == QzXDuplicateFileDlg::kOverwriteAll) {
            if (answer == QzXDuplicateFileDlg::kOverwriteAll) askOnDuplicates_ = false;
            // Yes to a read-only file: the old file goes only once the new
            // one is complete. No keeps the picture and its clip as they are.
            replaceReadOnly = pictureTaken && !IsWritableFile(target);
            if (replaceReadOnly && !AgreesToReplaceReadOnly(target)) {
                giveUp();
                return true;
            }
            replaceReadOnlySound = soundTaken && !IsWritableFile(soundTarget);
            if (replaceReadOnlySound && !AgreesToReplaceReadOnly(soundTarget)) {
                giveUp();
                return true;
            }
            replaceSound = soundTaken;
            break;
        }
        if (answer == QzXDuplicateFileDlg::kOtherFolder && !other.isEmpty()) {
            // giveUp reads created and target by reference, so it must run before both change;
            // otherwise the placeholder in the first folder would stay. The next round checks the
            // new folder for clashes in turn.
            giveUp();
            created = false;
            if (!other.endsWith(QLatin1Char('/'))) other += QLatin1Char('/');
            target = other + name;
            continue;
        }
        if (answer == QzXDuplicateFileDlg::kStop) stopAll_ = true;
        giveUp();
        return true;
    }

    if (!document) {
        Fail(name, QString());
        giveUp();
        return false;
    }
    if (progress_) {
        QString text = QzBrowserText(kIdsCameraDownloading);
        text.replace(QStringLiteral("%s"), name);
        progress_->SetText(text.toUtf8().constData());
    }
    QzXVelmoraCamera* camera =
        Document::GetServices().camera ? Document::GetServices().camera() : nullptr;
    const int index = QzCS_ImageKeyToImageIndex(key);
    const QByteArray folderText = cameraFolder.toUtf8();
    const char* cameraFolderOrNull = folderText.isEmpty() ? nullptr : folderText.constData();
    QzXMemoryFile* picture = nullptr;
    QzXMemoryFile* sound = nullptr;
    // Starts as non-zero so that a missing camera ends in the failure branch below.
    int result = 11;
    if (camera) {
        // Into the block of the picture before, when there was one.
        result =
            document->HasSound()
                ? camera->GetPictureWithSoundIn(cameraFolderOrNull, picture, sound, index, nullptr,
                                                picture_.get())
                : camera->GetPictureIn(cameraFolderOrNull, picture, index, nullptr, picture_.get());
    }
    // The camera may hand back the very block it was lent. Resetting picture_ to its own pointer
    // would free the block still in use.
    if (picture && picture != picture_.get()) picture_.reset(picture);
    // picture_ may still hold the picture before. Going by picture keeps those old bytes from
    // being written under this name when the camera delivers nothing.
    QzXMemoryFile* const pictureBytes = picture ? picture_.get() : nullptr;
    std::unique_ptr<QzXMemoryFile> soundBytes(sound);
    if (result != 0 || !pictureBytes) {
        Fail(name, QString());
        giveUp();
        return false;
    }
    const bool written = replaceReadOnly ? ReplaceReadOnlyFile(pictureBytes, target)
                                         : WriteFile(pictureBytes, target, created);
    // No giveUp is needed here: WriteFile has already removed a placeholder, and a read-only file
    // is replaced only by the final rename.
    if (!written) {
        Fail(name, QString());
        const QString question = QzBrowserText(kIdsDestinationNotWritable) + QStringLiteral("  ") +
                                 QzBrowserText(kIdsContinueQuestion);
        if (Ask(question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) stopAll_ = true;
        return false;
    }
    // The picture is complete by now and stays on disk even if its clip fails; the failure then
    // carries the clip's name.
    if (soundBytes) {
        const QString soundPath = SoundPathFor(target);
        const QString soundName = soundPath.mid(soundPath.lastIndexOf(QLatin1Char('/')) + 1);
        const bool soundCreated = ReserveNewFile(soundPath);
        // A clip that appeared since the name was settled is not replaced
        // unasked.
        if (!soundCreated && errno == EEXIST && !replaceSound) {
            Fail(soundName, QString());
            return false;
        }
        const bool soundWritten = replaceReadOnlySound
                                      ? ReplaceReadOnlyFile(soundBytes.get(), soundPath)
                                      : WriteFile(soundBytes.get(), soundPath, soundCreated);
        if (!soundWritten) {
            Fail(soundName, QString());
            return false;
        }
    }
    return true;
}

bool VelmoraCameraDownload::IsWritableFolder(const QString& folder) {
    const QByteArray native = NativePath(folder);
    struct stat info {
    };
    if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if (::access(native.constData(), W_OK | X_OK) != 0) return false;
    struct statvfs mount {
    };
    if (::statvfs(native.constData(), &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0) return false;
    // access has already answered for ordinary users, but it lets root pass whatever the mode.
    // Root therefore needs at least one write bit: 0755 is accepted, 0555 refused.
    return ::geteuid() != 0 || (info.st_mode & 0222) != 0;
}
