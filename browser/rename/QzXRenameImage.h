// The dialogs that ask for a new name for one picture of a folder index.
// QzXRenameImage renames the picture's file, and its sound companion with
// it, and tells the catalog. QzXRotateRenameImage only asks for the name a
// turned picture is saved under and checks it.
//
// The picture keeps its extension: a name ending in another one gets it
// appended. Two names are the same file when they lead to the same device
// and inode; a name that only changes letter case goes through a name of
// our own in between, so it works on disks that ignore case. A different
// file at the new name is always asked about, and when the user agrees it
// goes to the trash, never away for good.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

#include "browser/rename/QzRenameNames.h"

class QLineEdit;
class QzShellPrompter;
class QzShellSystem;

class QzXRenameImage : public QDialog
{
public:
    // The picture of the catalog key.
    explicit QzXRenameImage(int32_t key, QWidget* parent = nullptr);
    // A picture at path with its sound companion (empty when none), outside
    // any catalog.
    QzXRenameImage(const QString& path, const QString& soundPath, QWidget* parent = nullptr);
    ~QzXRenameImage() override;

    // The name the edit holds.
    void SetNewName(const QString& name);
    QString GetNewName() const;
    const QString& GetOldPath() const { return oldPath_; }

    // The new full path; empty when nothing was renamed (or named).
    QString GetNewPath() const { return newPath_; }
    // True when a file that was at the new name went to make room: the
    // folder index then reads the folder again.
    bool HasReplacedFile() const { return replacedFile_; }

    // What stands for the disk in tests; neither is owned.
    void SetFileIdSource(QzFileIdSource source) { fileId_ = std::move(source); }
    void SetShellSystem(QzShellSystem* system) { system_ = system; }

    // OK: the checks with their messages; the rename itself.
    void accept() override;

protected:
    // Shows text and puts the whole name in the edit ready to be typed over.
    void RefuseName(const QString& text);
    // Asks whether the file at path may make room for the new name.
    bool MayReplace(const QString& shown, bool noByDefault);
    // Renames from to to without replacing anything; a change of letter
    // case only goes through a name in between. True when it is done.
    bool RenameFile(const QString& from, const QString& to, int* error);

    int32_t key_ = -1;
    QString oldPath_;
    QString soundPath_;
    QString newPath_;
    bool replacedFile_ = false;
    QzFileIdSource fileId_;
    QzShellSystem* system_ = nullptr;
    QLineEdit* name_ = nullptr;

private:
    void Build();
};

class QzXRotateRenameImage : public QzXRenameImage
{
public:
    explicit QzXRotateRenameImage(int32_t key, QWidget* parent = nullptr);
    QzXRotateRenameImage(const QString& path, QWidget* parent = nullptr);

    // OK: a valid name whose path is free, or whose file the user gives up.
    void accept() override;
};
