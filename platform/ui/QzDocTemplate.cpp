/*
 * Creates, opens, saves and closes the documents of one type, using three factories for the
 * document, its frame and its view. OpenDocumentFile makes the document first, then a hidden frame
 * with its view, then loads or initialises the content, and shows the frame last. A failure on the
 * way takes back what was made. documents_ and each document's template_ pointer are changed
 * together by AddDocument and RemoveDocument.
 */
#include "platform/ui/QzDocTemplate.h"

#include <QMdiArea>
#include <QStringList>
#include <algorithm>

#include "platform/ui/QzApp.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzDocument.h"
#include "platform/ui/QzMainFrame.h"
#include "resources/QzResourceModule.h"

QzDocTemplate::QzDocTemplate(unsigned resourceId, DocumentFactory newDocument,
                             FrameFactory newFrame, ViewFactory newView)
    : resourceId_(resourceId),
      newDocument_(std::move(newDocument)),
      newFrame_(std::move(newFrame)),
      newView_(std::move(newView)) {}

QzDocTemplate::~QzDocTemplate() {
    while (!documents_.empty()) delete documents_.back();  // each leaves the list
}

QString QzDocTemplate::GetDocString(DocStringIndex index) const {
    const char* text = QzFindResourceString(resourceId_);
    if (text == nullptr) return {};
    const QStringList parts = QString::fromUtf8(text).split(QLatin1Char('\n'));
    // For the text "A\nB\n\nC", index 1 gives "B", index 2 an empty string and index 3 "C". An
    // index past the last part is also answered with an empty string.
    return index < parts.size() ? parts[index] : QString();
}

QzDocument* QzDocTemplate::OpenDocumentFile(const std::optional<QString>& path, bool makeVisible) {
    QzDocument* document = CreateNewDocument();
    if (document == nullptr) return nullptr;
    // Nothing may delete the document while its frame is being made.
    const bool autoDelete = document->GetAutoDelete();
    document->SetAutoDelete(false);
    QzChildFrame* frame = CreateNewFrame(document, nullptr);
    document->SetAutoDelete(autoDelete);
    if (frame == nullptr) {
        // The document is still alive even if a half-made frame was destroyed, because auto-delete
        // was off during that time; it has no frame to take it along, so it is deleted here.
        delete document;
        return nullptr;
    }
    // No path means a new untitled document. A path that is present but empty still goes to
    // OnOpenDocument.
    if (!path.has_value()) {
        SetDefaultTitle(document);
        if (!document->OnNewDocument()) {
            Discard(frame, document);
            return nullptr;
        }
        // Counted only after success, so a refused document gives its number back: with a count of
        // 2 the title ends in 3, and after a refusal the next one ends in 3 again.
        ++untitledCount_;
    } else {
        if (!document->OnOpenDocument(*path)) {
            Discard(frame, document);
            return nullptr;
        }
        // The path is set only once the file has been read, so a failed open does not leave its
        // name on the document.
        document->SetPathName(*path);
    }
    InitialUpdateFrame(frame, document, makeVisible);
    return document;
}

void QzDocTemplate::Discard(QzChildFrame* frame, QzDocument* document) {
    // The document goes with its last view; one that never had a view goes
    // here.
    frame->DestroyWindow();
    // The document may already be gone with its last view, so its pointer is only compared with
    // the list here and is not followed until it is found there.
    const bool listed =
        std::find(documents_.begin(), documents_.end(), document) != documents_.end();
    // A document without auto-delete stays alive and listed even when opening it failed.
    if (listed && document->GetAutoDelete() && document->GetViews().empty()) delete document;
}

QzDocument* QzDocTemplate::CreateNewDocument() {
    QzDocument* document = newDocument_ ? newDocument_() : nullptr;
    // Listed at once, before it has a frame, so Discard can find it and the destructor would
    // delete it.
    if (document != nullptr) AddDocument(document);
    return document;
}

QzChildFrame* QzDocTemplate::CreateNewFrame(QzDocument* document, QzChildFrame* other) {
    QzApp* app = QzApp::Get();
    QzMainFrame* main = app != nullptr ? app->GetMainWnd() : nullptr;
    // Without an application, a main frame or a frame factory there is nowhere to put a window,
    // and the caller sees a null frame.
    if (main == nullptr || !newFrame_) return nullptr;
    QzChildFrame* frame = newFrame_();
    if (frame == nullptr) return nullptr;
    // The frame joins the MDI area before LoadFrame runs, so its client area and view are built
    // with the parent already in place.
    main->GetMDIClient()->addSubWindow(frame);
    frame->hide();  // until InitialUpdateFrame shows it
    QzCreateContext context;
    context.document = document;
    context.docTemplate = this;
    context.newView = newView_;
    context.currentFrame = other;
    if (!frame->LoadFrame(resourceId_, &context)) {
        // DestroyWindow and not delete: views that were already made leave the document first, and
        // the frame itself is deleted later from the event loop.
        frame->DestroyWindow();
        return nullptr;
    }
    return frame;
}

void QzDocTemplate::InitialUpdateFrame(QzChildFrame* frame, QzDocument* document,
                                       bool makeVisible) {
    frame->InitialUpdateFrame(document, makeVisible);
}

void QzDocTemplate::SetDefaultTitle(QzDocument* document) {
    const QString name = GetDocString(kDocName);
    // The number is one above the count of untitled documents made so far; the count itself moves
    // in OpenDocumentFile. A template without a document name gives an empty title, with no bare
    // number.
    document->SetTitle(name.isEmpty() ? name : name + QString::number(untitledCount_ + 1));
}

void QzDocTemplate::AddDocument(QzDocument* document) {
    // Adding a document twice would list it twice, and the destructor's loop would then meet a
    // deleted pointer.
    if (document->template_ == this) return;
    // The old template's RemoveDocument clears template_, so the new owner is written after it.
    if (document->template_ != nullptr) document->template_->RemoveDocument(document);
    documents_.push_back(document);
    document->template_ = this;
}

void QzDocTemplate::RemoveDocument(QzDocument* document) {
    auto it = std::find(documents_.begin(), documents_.end(), document);
    if (it == documents_.end()) return;
    documents_.erase(it);
    document->template_ = nullptr;
}

bool QzDocTemplate::SaveAllModified() {
    // A copy, since saving runs document code that may change the list. The first refusal stops
    // the loop, and documents asked before it are not asked again or undone.
    const std::vector<QzDocument*> documents = documents_;
    for (QzDocument* document : documents)
        if (!document->SaveModified()) return false;
    return true;
}

void QzDocTemplate::CloseAllDocuments(bool) {
    // Each closing document leaves the list (or, without auto-delete, is
    // only emptied); close a copy of the list.
    const std::vector<QzDocument*> documents = documents_;
    // Closing one document may take others with it, so each pointer from the copy is looked up in
    // the live list before it is used.
    for (QzDocument* document : documents)
        if (std::find(documents_.begin(), documents_.end(), document) != documents_.end())
            document->OnCloseDocument();
}
