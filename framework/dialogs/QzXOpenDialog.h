// The program's open dialog: the toolkit's own (non-native) file dialog
// listing every registered kind of document file, with a preview of the
// selected file beside it. The preview is the file's embedded thumbnail when
// it has one, drawn at once; otherwise a 160 x 160 picture decoded on the
// preview worker, which a new selection cancels. The dialog answers the
// accepted file as a ready document file.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>

#include "framework/dialogs/QzMThumbnailGenerator.h"

#include <QFileDialog>
class QTimer;
class QzPreviewPane;
class QzXDocumentFile;
class QWidget;

class QzXOpenDialog : public QzMThumbnailGenerator
{
public:
    QzXOpenDialog();
    // Stops the preview, then deletes the dialog and a held file.
    ~QzXOpenDialog() override;

    // The accepted file's document file (the caller's), or null.
    QzXDocumentFile* Run(uint32_t mask);

    // Run in its three steps, for callers that drive the dialog themselves:
    // Prepare builds the dialog for the kinds of mask (false when no kind
    // matches); Finish ends it with the dialog's result.
    bool Prepare(uint32_t mask, QWidget* owner = nullptr);
    QFileDialog* GetFileDialog() const { return dialog_; }
    QzXDocumentFile* Finish(int result);

    // The delay between a selection and its preview (twice the double-click
    // time unless set), so that running through a list decodes nothing.
    void SetPreviewDelay(int milliseconds) { previewDelay_ = milliseconds; }
    // The selection's document file, held by the dialog; null when none.
    QzXDocumentFile* GetHeldFile() const { return held_; }
    const QString& GetSelectedPath() const { return selectedPath_; }
    QzPreviewPane* GetPreviewPane() const { return pane_; }
    // Ends the preview of the held file and deletes it.
    void DropHeldFile();
    // The selection changed to path.
    void OnSelectionChanged(const QString& path);
    // The pane painted the held file and found no picture to draw.
    void OnNothingDrawn();

protected:
    void OnThumbnailDone(QzXDocumentFile* file, QzXImage* preview) override;

private:
    QzXDocumentFile* MakeDocumentFile(const QString& path) const;

    QPointer<QFileDialog> dialog_;     // owned
    QzPreviewPane* pane_ = nullptr;    // owned by the dialog
    QTimer* timer_ = nullptr;          // owned by the dialog
    QzXDocumentFile* held_ = nullptr;  // owned until answered
    uint64_t heldSerial_ = 0;          // which held file a finished preview belongs to
    bool previewTried_ = false;        // a worker ran (or was refused) for the held file
    QString selectedPath_;
    uint32_t mask_ = 0;
    int previewDelay_ = -1;
};
