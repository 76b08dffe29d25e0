// The general page of a picture's properties: name, size, type, colours,
// dates, folder, thumbnail and the comment, which can be edited for pictures
// in a folder and is then written into the file.
#pragma once

#include <string>

#include "core/base/QzString.h"

class QzXImage;
class QzXImageDocFile;

class CVelPropertiesDlgGeneral
{
public:
    // diskPicture: 1 for a picture in a folder, 0 for one in the camera.
    explicit CVelPropertiesDlgGeneral(int diskPicture) : diskPicture_(diskPicture) {}
    virtual ~CVelPropertiesDlgGeneral() = default;

    virtual int IsCommentChanged() const { return commentChanged_; }
    virtual void SetThumbnail(QzXImage* picture) { thumbnail_ = picture; }
    virtual void SetFileName(const QzString& text) { fileName_ = text; }
    virtual void SetFileSize(const QzString& text) { fileSize_ = text; }
    virtual void SetFileType(const QzString& text) { fileType_ = text; }
    virtual void SetColorText(const QzString& text) { colorText_ = text; }
    virtual void SetPictureSize(const QzString& text) { pictureSize_ = text; }
    virtual void SetModifiedTime(const QzString& text) { modified_ = text; }
    virtual void SetShotDate(const QzString& text) { shot_ = text; }
    // The comment as the picture holds it; also the one to go back to.
    virtual void SetComment(const QzString& text) { comment_ = original_ = text; }
    virtual void SetFolder(const QzString& text) { folder_ = text; }
    virtual void SetCommentReadOnly(int flag) { readOnly_ = flag; }
    void GetComment(QzString& out) const { out = comment_; }
    void GetOriginalComment(QzString& out) const { out = original_; }

    // Called once when the page's window is made, before its controls are
    // filled: a page that reads its picture itself does it here. [nothing]
    virtual void OnInitDialog() {}

    // What the page shows.
    int IsDiskPicture() const { return diskPicture_; }
    QzXImage* GetThumbnail() const { return thumbnail_; }
    const QzString& GetFileName() const { return fileName_; }
    const QzString& GetFileSize() const { return fileSize_; }
    const QzString& GetFileType() const { return fileType_; }
    const QzString& GetColorText() const { return colorText_; }
    const QzString& GetPictureSize() const { return pictureSize_; }
    const QzString& GetModifiedTime() const { return modified_; }
    const QzString& GetShotDate() const { return shot_; }
    const QzString& GetFolder() const { return folder_; }
    int IsCommentReadOnly() const { return readOnly_; }

    // The page closes: an edited comment, cut to the field, replaces the
    // comment when it differs in any way, letter case included.
    void TakeEditedComment(const QzString& edited, int modified);

    // Writes a changed comment of a folder picture into file (saved at
    // once): cut to the field, an empty one as four spaces. When the file
    // reports an error the comment as opened is written back and the error
    // text given in error. 1 when written, 0 when there was nothing to write
    // or it failed.
    int ApplyComment(QzXImageDocFile* file, QzString* error);

    // text cut to the comment field without splitting a character.
    static QzString CutToField(const QzString& text);

private:
    int diskPicture_;
    QzXImage* thumbnail_ = nullptr;  // not owned
    QzString fileName_, fileSize_, fileType_, colorText_, pictureSize_, modified_, shot_;
    QzString comment_, original_, folder_;
    int readOnly_ = 1;
    int commentChanged_ = 0;
};
