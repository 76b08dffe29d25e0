// The program's Save As dialog: the toolkit's own (non-native) file dialog
// listing the kinds a document can be saved as. Choosing a type makes a
// document file of that kind at once and puts that kind's extension on the
// typed name; OK binds the document file to the chosen path. Documents make
// it through CreateSaveAsDialog; tests replace Run.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>

#include <QFileDialog>
class QWidget;
class QzXDocument;
class QzXDocumentFile;

class QzXSaveAsDialog
{
public:
    // mask: the kinds offered (0 offers every kind); options: kept for the
    // deriving dialogs, no effect here.
    explicit QzXSaveAsDialog(uint32_t mask = 0, int options = 0);
    // Deletes the dialog and a held document file.
    virtual ~QzXSaveAsDialog();
    QzXSaveAsDialog(const QzXSaveAsDialog&) = delete;
    QzXSaveAsDialog& operator=(const QzXSaveAsDialog&) = delete;

    // A document file of the chosen kind bound to the chosen path (the
    // caller's), or null when the user cancelled.
    virtual QzXDocumentFile* Run(QzXDocument* document);
    // Called once the dialog is built, before it shows. [nothing]
    virtual void OnInitDialog() {}

    // Run in its steps, for callers that drive the dialog themselves:
    // Prepare builds it for document (false when no kind is offered);
    // Finish ends it with the dialog's result.
    bool Prepare(QzXDocument* document, QWidget* owner = nullptr);
    QFileDialog* GetFileDialog() const { return dialog_; }
    QzXDocumentFile* Finish(int result);
    // The type at index (in the dialog's list) was chosen.
    void OnTypeChange(int index);

    uint32_t GetMask() const { return mask_; }
    int GetOptions() const { return options_; }
    int GetKindIndex() const { return index_; }
    QzXDocumentFile* GetHeldFile() const { return held_; }
    // The typed name, as the dialog's name field shows it.
    QString GetTypedName() const;

private:
    void SetTypedName(const QString& name);

    QPointer<QFileDialog> dialog_;     // owned
    QzXDocumentFile* held_ = nullptr;  // of the chosen kind; owned until answered
    uint32_t mask_;
    int options_;
    QList<uint32_t> kinds_;
    QStringList extensions_;
    int index_ = 0;
};
