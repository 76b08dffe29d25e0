// The folder index's commands that read the selected pictures, change them
// and write them again: turn by a quarter or half turn (in place or under a
// new name), convert to another kind of file in another folder, and resize.
//
// Every write goes through the document file's disk file, which writes a
// temporary file beside the old one and renames it over the old one only
// after the whole picture is on disk, so a failed or cancelled write leaves
// the old picture as it was.
//
// The catalog's thumbnail thread is kept asleep while a command runs, and
// each picture is read and written through a copy of its document with a
// file object of its own: the thread decodes thumbnails in the catalog's
// documents, and a document it is working in cannot be read at the same
// time. A picture that cannot be read or changed is named to the user when
// the command ends; none is passed over without a word.
//
// A JPEG picture is turned without being coded again wherever its size
// lets its blocks move whole (QzJpegLosslessTurn); otherwise it is coded
// anew with its own quantisation tables, so it keeps its quality.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "imagefiles/jpeg/QzJpegLosslessTurn.h"

class QDialog;
class QzXContactSheetDocument;
class QzXDocumentFile;
class QzXImage;
class QzXImageDocFile;

class QzPictureRewrite
{
public:
    using Turn = QzJpegTurn;
    // Runs a dialog modally and answers its result; a test answers in the
    // user's place.
    using DialogRunner = std::function<int(QDialog*)>;
    // Reads a number from the program's configuration.
    using SettingReader = std::function<int(const char* name, int fallback)>;

    QzPictureRewrite(QzXContactSheetDocument* document, DialogRunner runDialog,
                     SettingReader readSetting);

    // Turns the selected pictures in place or saves them under new names,
    // as the user answers first.
    void Rotate(Turn turn);
    // The destination folder is the picker's answer for this run only: the
    // index keeps showing (and dropping into) its own folder.
    void Convert();
    // One resize dialog for the whole selection, shown for its first
    // picture; every other picture is resized in the same proportion. The
    // pictures replace their files or are saved under new names, as the
    // user answers first.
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
    // Writes picture through writer. With a lossless turn of a JPEG (turn
    // and how), the turned blocks are written as they are, or when they
    // cannot turn whole the picture is coded with the file's own tables.
    int WritePicture(QzXImageDocFile* writer, QzXImage* picture, QzJpegLosslessTurn* turn,
                     Turn how);
    // Writes picture, in file's kind, under the new name the rename dialog
    // asks for (with title); false when the dialog was cancelled. The index
    // shows the new file when the command ends.
    bool SaveAs(int32_t key, QzXImageDocFile* file, QzXImage* picture, const QString& title,
                QzJpegLosslessTurn* turn, Turn how);
    // Writes picture over key's file through writer, a copy of catalogFile;
    // on success the catalog learns the picture's new shape. True when
    // written.
    bool ReplacePicture(int32_t key, QzXImageDocFile* catalogFile, QzXImageDocFile* writer,
                        QzXImage* picture, QzJpegLosslessTurn* turn, Turn how);
    // The folder-to-folder step of Convert; stop is set when the user asks
    // to stop. False when the source could not be read.
    bool ConvertPictureFile(QzXImageDocFile* source, QzXImageDocFile* target, QString folder,
                            bool* ask, bool* stop);
    // Asks what to do with an existing target (the duplicate-file dialog's
    // answers); otherFolder gets the folder the user chose instead.
    int AskDuplicate(const QString& path, QString* otherFolder);
    // Draws the keys again in the view that is shown.
    void RedrawKeys(const std::vector<int32_t>& keys);
    // After a command: names the pictures left alone, and shows the folder
    // with the files saved under new names.
    void Finish(const std::vector<int32_t>& changed);

    QzXContactSheetDocument* document_;  // not owned
    DialogRunner runDialog_;
    SettingReader readSetting_;
    QStringList notDone_;  // file names of pictures left as they were
    bool savedNew_ = false;
};
