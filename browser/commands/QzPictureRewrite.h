// The folder index's commands that read the selected pictures, change them
// and write them again: turn by a quarter or half turn (in place or under a
// new name), convert to another kind of file in another folder, and resize.
//
// Every write goes through the document file's disk file, which writes a
// temporary file beside the old one and renames it over the old one only
// after the whole picture is on disk, so a failed or cancelled write leaves
// the old picture as it was.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QDialog;
class QzXContactSheetDocument;
class QzXDocumentFile;
class QzXImage;
class QzXImageDocFile;

class QzPictureRewrite
{
public:
    enum class Turn { kLeft, kRight, kHalf };
    // Runs a dialog modally and answers its result; a test answers in the
    // user's place.
    using DialogRunner = std::function<int(QDialog*)>;
    // Reads a number from the program's configuration.
    using SettingReader = std::function<int(const char* name, int fallback)>;

    QzPictureRewrite(QzXContactSheetDocument* document, DialogRunner runDialog,
                     SettingReader readSetting);

    void Rotate(Turn turn);
    // Writes picture under a new name: name, or what the rotate-rename dialog
    // asks for when name is empty. False when the dialog was cancelled. The
    // catalog is not told: the new file lies beside the one it shows.
    bool SaveRotatedAs(int32_t key, QzXImageDocFile* file, QzXImage* picture, const QString& name);
    // The destination folder is the picker's answer for this run only: the
    // index keeps showing (and dropping into) its own folder.
    void Convert();
    void Resize();

    // The JPEG quality of "JPEG Compression": 0 best, 1 good, else normal.
    static int JpegQualityFor(int compression);
    // Sets the quality on file when it writes JPEG; other kinds ignore it.
    static void ApplyJpegQuality(QzXImageDocFile* file, int compression);

private:
    // The selected keys in the order the index shows them.
    std::vector<int32_t> SelectedInOrder() const;
    // The key's still picture, or null for a movie or a key without a file.
    static QzXImageDocFile* PictureOf(int32_t key);
    int Compression() const;
    // The folder-to-folder step of Convert; stop is set when the user asks
    // to stop.
    void ConvertPictureFile(QzXImageDocFile* source, QzXImageDocFile* target, QString folder,
                            bool* ask, bool* stop);
    // Asks what to do with an existing target (the duplicate-file dialog's
    // answers); otherFolder gets the folder the user chose instead.
    int AskDuplicate(const QString& path, QString* otherFolder);

    QzXContactSheetDocument* document_;  // not owned
    DialogRunner runDialog_;
    SettingReader readSetting_;
};
