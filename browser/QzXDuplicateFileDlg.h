// Asks what to do with a file about to be written where one already exists:
// replace it, replace it and every later one, write it into another folder,
// skip it, or skip it and stop.
#pragma once

#include <QDialog>

#include "core/base/QzPathName.h"
#include "core/base/QzString.h"

class QLabel;
class QPushButton;

class QzXDuplicateFileDlg : public QDialog
{
    Q_OBJECT
public:
    // The answers of DoModal.
    static constexpr int kOverwrite = 100;
    static constexpr int kOverwriteAll = 101;
    static constexpr int kOtherFolder = 102;  // GetOtherFolder() holds the folder
    static constexpr int kSkip = 103;
    static constexpr int kStop = 104;

    // target is not owned and must outlive the dialog.
    QzXDuplicateFileDlg(const QzPathName* target, QWidget* parent);

    // Runs the dialog and answers one of the codes above.
    int DoModal();
    // The folder chosen for kOtherFolder, ending with "/".
    const QzString& GetOtherFolder() const { return m_otherFolder; }
    int Result() const { return m_result; }

    QPushButton* Button(int code) const;
    QLabel* Text() const { return m_text; }

    // Closing the window (its close box, Escape) skips the file.
    void reject() override;

private:
    void Finish(int code);
    void ChooseOtherFolder();

    const QzPathName* m_target;
    int m_result = 0;
    QzString m_otherFolder;
    QLabel* m_text;
    QPushButton* m_buttons[5];
};

// Copies the whole of source (opened here for reading) into a new disk file
// at path. An existing file is written through a temporary file that takes
// its place only when every byte was copied, so a failed copy leaves the old
// file as it was and a new file not at all. The third argument is not used.
int CopyToDiskFile(class QzXFile* source, const QzPathName& path, int unused);

// Writes size bytes that are in memory already (a picture downloaded from the
// camera) into a disk file at path in one write, as CopyToDiskFile writes a
// file: no buffer to fill and no copy of the bytes on the way. 1 when every
// byte was written; a failed write leaves no new file and an old one as it was.
int WriteBytesToDiskFile(const void* bytes, size_t size, const QzPathName& path);
