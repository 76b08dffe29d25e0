// The program's clipboard objects. Copying keeps a private copy of what was
// copied in a clipboard object and only promises its formats to the system
// clipboard; the bytes of a format are made when someone (another program,
// or this one) asks for them. The application holds one object at a time
// (QzXApplication::SetClipboard), which releases and deletes the one before.
//
// QzXImageClipboard is the picture clipboard: it promises image/bmp (a
// packed bitmap behind its BMP file header) and image/png, and pastes either
// of them after checking them as data from outside.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

class QMimeData;
class QzPromisedMimeData;
class QzXImage;
class QzXTmmImage;

class QzXClipboard
{
public:
    static constexpr int kKindPicture = 1;
    // Paste's answer when the clipboard holds nothing it takes.
    static constexpr int kNothingToPaste = 11;

    explicit QzXClipboard(int kind = 0) : kind_(kind) {}
    // The held data is not freed here: its owner calls ReleaseData first.
    // The current pointer is cleared when it names this object.
    virtual ~QzXClipboard();
    QzXClipboard(const QzXClipboard&) = delete;
    QzXClipboard& operator=(const QzXClipboard&) = delete;

    // This object becomes the application's clipboard object (the one
    // before is released, deleted and the system clipboard emptied) and the
    // current one; then its formats are promised.
    virtual void PutOnClipboard();
    // Frees the data held for pasting; a promise still on the system
    // clipboard can no longer be kept. [nothing else]
    virtual void ReleaseData();
    virtual int GetKind() const { return kind_; }
    // Promises the formats to the system clipboard. [nothing]
    virtual void AnnounceFormats() {}
    // The bytes of a promised format, made now; empty when it cannot be.
    // [empty]
    virtual QByteArray RenderFormat(const QString& mimeType);
    // 0, or why nothing was pasted. [kNothingToPaste]
    virtual int Paste() { return kNothingToPaste; }

    // The object that last put itself on the clipboard, or null.
    static QzXClipboard* GetCurrent();
    // Empties the system clipboard.
    static void EmptySystemClipboard();

protected:
    // Puts the promise of formats on the system clipboard, kept by this
    // object.
    void Promise(const QStringList& formats);
    // Takes over a promise of this program's found on the system clipboard
    // (another object made it); the other object no longer answers for it.
    void TakeOverPromise(const QMimeData* data);
    // The promise is no longer answered.
    void WithdrawPromise();

private:
    int kind_;
    QPointer<QzPromisedMimeData> promise_;  // owned by the system clipboard
};

class QzXImageClipboard : public QzXClipboard
{
public:
    static constexpr const char* kMimeBmp = "image/bmp";
    static constexpr const char* kMimePng = "image/png";

    QzXImageClipboard() : QzXClipboard(kKindPicture) {}
    ~QzXImageClipboard() override;

    // Keeps a tiled copy of picture and puts this object on the clipboard;
    // when the copy cannot be made nothing is held or put there.
    void CopyImage(QzXImage* picture);
    QzXTmmImage* GetImage() const { return picture_; }
    // A new tiled copy of the held picture (the caller's), or null.
    QzXTmmImage* CreatePastedImage() const;

    void ReleaseData() override;
    void AnnounceFormats() override;
    QByteArray RenderFormat(const QString& mimeType) override;
    // Takes the picture on the system clipboard, BMP before PNG, as the held
    // picture and becomes the application's clipboard object without
    // emptying the system clipboard. kNothingToPaste without a picture
    // there; a picture that does not pass the checks answers its status
    // (kQzNotSupported) and nothing is held.
    int Paste() override;

    // 1 when the system clipboard offers a picture this class pastes.
    static int IsPictureAvailable();
    // The picture of BMP file bytes or PNG bytes, checked as data from
    // outside, in a new tiled picture (the caller's); null with status.
    static QzXTmmImage* DecodeBmp(const QByteArray& bytes, int* status);
    static QzXTmmImage* DecodePng(const QByteArray& bytes, int* status);
    // The BMP file and PNG bytes of a picture; empty when they cannot be made.
    static QByteArray EncodeBmp(QzXImage* picture);
    static QByteArray EncodePng(QzXImage* picture);

private:
    QzXTmmImage* picture_ = nullptr;  // owned
};
