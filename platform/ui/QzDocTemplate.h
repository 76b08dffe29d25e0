// A document template: makes the documents of one kind, each with a child
// frame in the main frame's MDI area and a view in it, and keeps the list of
// its open documents. Its resource id names the document string ("window
// title\ndocument name\nnew-file name\nfilter name\nfilter extension\ntype
// id\ntype name") and is handed to every frame it makes, which takes its
// menu and icon by it. The frames are QMdiSubWindows of the main frame's
// QMdiArea.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QzChildFrame;
class QzDocTemplate;
class QzDocument;
class QzView;

// What a new frame is made with.
struct QzCreateContext {
    QzDocument* document = nullptr;
    QzDocTemplate* docTemplate = nullptr;
    std::function<QzView*()> newView;      // makes the frame's view; null: no view
    QzChildFrame* currentFrame = nullptr;  // the frame the new one is another window of
};

class QzDocTemplate
{
public:
    using DocumentFactory = std::function<QzDocument*()>;
    using FrameFactory = std::function<QzChildFrame*()>;
    using ViewFactory = std::function<QzView*()>;

    // The parts of the document string.
    enum DocStringIndex {
        kWindowTitle,
        kDocName,
        kFileNewName,
        kFilterName,
        kFilterExt,
        kRegFileTypeId,
        kRegFileTypeName
    };

    QzDocTemplate(unsigned resourceId, DocumentFactory newDocument, FrameFactory newFrame,
                  ViewFactory newView);
    // Deletes the documents still open.
    virtual ~QzDocTemplate();
    QzDocTemplate(const QzDocTemplate&) = delete;
    QzDocTemplate& operator=(const QzDocTemplate&) = delete;

    unsigned GetResourceId() const { return resourceId_; }
    // A part of the document string; empty when there is none.
    QString GetDocString(DocStringIndex index) const;

    // Without a path a new document (OnNewDocument, default title), with one
    // the document of that file (OnOpenDocument, then SetPathName; an empty
    // path is a file that has no path); either way in a new frame with its
    // view, first updated, and with makeVisible shown and made active. Null
    // when a step fails; nothing is left behind then.
    virtual QzDocument* OpenDocumentFile(const std::optional<QString>& path,
                                         bool makeVisible = true);
    // A new document of the template, in its list.
    virtual QzDocument* CreateNewDocument();
    // A new frame on document, with its view, in the main frame's MDI area
    // but not shown yet; other: the frame the new one is another window of.
    // Null when there is no main frame or the frame fails to load.
    virtual QzChildFrame* CreateNewFrame(QzDocument* document, QzChildFrame* other);
    // The first update of a new frame (QzChildFrame::InitialUpdateFrame).
    virtual void InitialUpdateFrame(QzChildFrame* frame, QzDocument* document,
                                    bool makeVisible = true);
    // The title of a new document: the document name followed by the number
    // of the new document.
    virtual void SetDefaultTitle(QzDocument* document);

    const std::vector<QzDocument*>& GetDocuments() const { return documents_; }
    void AddDocument(QzDocument* document);
    void RemoveDocument(QzDocument* document);
    // SaveModified of each document; false at the first refusal.
    bool SaveAllModified();
    // Closes each document without asking.
    void CloseAllDocuments(bool endSession);

private:
    // Takes away a new frame and its document after a failed open.
    void Discard(QzChildFrame* frame, QzDocument* document);

    unsigned resourceId_;
    DocumentFactory newDocument_;
    FrameFactory newFrame_;
    ViewFactory newView_;
    std::vector<QzDocument*> documents_;
    int untitledCount_ = 0;
};
