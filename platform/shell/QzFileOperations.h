// Copy, move, delete to the trash and rename files without ever losing one.
//
// Every file operation of the program goes through here:
// - a copy goes into a temporary file beside its target and takes the
//   target's name only when it is complete and on the disk; it replaces an
//   existing file only when the caller says the user agreed;
// - a move within one file system is a rename that never replaces; across
//   file systems it is such a copy, read back and compared, its name synced
//   to the disk with its folder, and only then is the original removed;
// - a delete moves to the desktop's trash; where that is impossible the user
//   is asked, and nothing is deleted for good without a yes;
// - two names are the same file when they have the same device and inode,
//   which is what tells a case-only rename on a case-blind file system from a
//   rename onto another file.
#pragma once

#include <string>

class QzShellPrompter;
class QzShellSystem;

class QzFileOperations
{
public:
    // Results of the operations.
    enum Result {
        kOk = 0,
        kExists = 1,     // the target exists and may not be replaced
        kCancelled = 2,  // the user cancelled or said no
        kFailed = 3,     // the system refused; LastError() tells why
        kSameFile = 4,   // source and target are one file
    };

    // The prompter answers every question; system stands for the disk (the
    // real one when null). Neither is owned.
    explicit QzFileOperations(QzShellPrompter* prompter, QzShellSystem* system = nullptr);

    // Copies the regular file from to the path to, with from's permission
    // bits. An existing file at to is replaced only with replace set (the
    // user agreed), else the copy answers kExists and leaves it alone. On any
    // failure or cancel the target is as it was and no temporary file stays.
    // The copy is flushed to the disk before it takes its name, unless
    // flush is false and nothing is replaced: then the source, which stays,
    // is the safe copy until the system writes the new one out, as with cp.
    Result Copy(const std::string& from, const std::string& to, bool replace, bool flush = true);

    // Moves from to to, never replacing what is at to. A failure leaves the
    // original where it was.
    Result Move(const std::string& from, const std::string& to);

    // Renames from to to without replacing anything (kExists when to is
    // taken). A name that differs only in case on a case-blind file system
    // names the same file, and the rename goes through a temporary name.
    Result RenameNoReplace(const std::string& from, const std::string& to);

    // Moves the file or folder to the trash; where it cannot go there, asks
    // whether to delete it for good and deletes it only on yes.
    Result Trash(const std::string& path);

    // True when both names lead to the same file (device and inode); a
    // symbolic link is compared as itself, not as what it names.
    static bool SameFile(const std::string& a, const std::string& b);

    // The program's private temporary folder (QzTempFolder).
    static std::string TempFolder();

    // Size of the chunks a copy moves; the prompter is asked before each.
    static constexpr size_t kChunkSize = 64 * 1024;

    // errno of the last failure, 0 when none.
    int LastError() const { return m_error; }

private:
    Result Fail(int error);
    // Copies into a fresh temporary file in to's folder; its path goes to
    // tempOut. The file is complete, and with flush on the disk, when kOk is
    // answered.
    Result CopyToTemp(const std::string& from, const std::string& to, std::string* tempOut,
                      bool flush = true);
    // True when the file at a has the bytes of the file at b.
    static bool SameContents(const std::string& a, const std::string& b);

    QzShellPrompter* m_prompter;
    QzShellSystem* m_system;
    int m_error = 0;
};
