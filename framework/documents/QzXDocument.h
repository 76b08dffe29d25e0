// The framework's document: bound to one document file instead of a bare
// path. A document is opened from the document file its opener prepared (the
// pending document file), saved into the document file a Save As dialog
// makes, titled from its file's name or with a numbered untitled name, and
// asks before it closes while modified.
#pragma once

#include <QString>

#include "framework/dialogs/QzXSaveAsDialog.h"
#include "platform/ui/QzDocument.h"

class QzXDocument;
class QzXDocumentFile;

class QzXDocument : public QzDocument
{
public:
    // Save error codes that add a detail to the error report.
    static constexpr int kSaveErrorFile = 6;      // the file's own error text follows
    static constexpr int kSaveErrorDocument = 7;  // with detail 13, the disk-full text
    static constexpr int kDetailDiskFull = 13;

    QzXDocument();
    // Deletes the document file.
    ~QzXDocument() override;

    // Reads the document from the document file already attached; non-zero
    // when it worked.
    virtual int LoadDocument() = 0;
    // Fills a new document; non-zero when it worked.
    virtual int InitNewDocument() = 0;
    // [closes the document; 1]
    virtual int CloseDocument();
    // Writes the document into file; 0 or an error code. [0]
    virtual int SaveToFile(QzXDocumentFile* file);
    // A new Save As dialog, the caller's. [null]
    virtual QzXSaveAsDialog* CreateSaveAsDialog() { return nullptr; }
    virtual int NextUntitledNumber() = 0;
    // The base of untitled titles; empty gives the title " ".
    virtual QString GetUntitledBaseName() = 0;

    QzXDocumentFile* GetDocFile() const { return docFile_; }
    int GetUntitledNumber() const { return untitledNumber_; }
    // Saving asks for a name, as for a new document: for a document read
    // from a copy whose path means nothing to the user.
    void MarkUntitled() { untitledNumber_ = 1; }
    void SetModified(bool flag) { SetModifiedFlag(flag); }
    void UpdateAllViews() { QzDocument::UpdateAllViews(nullptr); }
    QzView* GetFirstView() const { return GetViews().empty() ? nullptr : GetViews().front(); }

    // The path is taken from the document file; the argument is ignored.
    void SetPathName(const QString& path, bool addToRecent = true) override;
    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    bool SaveModified() override;

    void OnFileSave();
    void OnFileSaveAs();

    // Shows why saving failed: the save-failed text, then for code 6 the
    // error text of the file being written, for code 7 with detail 13 the
    // disk-full text.
    static void ReportSaveError(int code, QzXDocumentFile* file);

protected:
    // The two commands; derived documents enter them in their maps.
    void AddSaveCommands();

private:
    QzXDocumentFile* docFile_ = nullptr;  // owned
    int untitledNumber_ = -1;
};
