/*
 * Keeps a document and its views pointing at each other and turns the loss of the last view into
 * the closing of the document. AddView and RemoveView end in OnChangedViewList, which renumbers
 * the frames or, with auto-delete on and no view left, runs OnCloseDocument. After a call that can
 * drop the last view the document may be gone, so the caller must not touch it again.
 */
#include "platform/ui/QzDocument.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/ui/QzApp.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzDocTemplate.h"
#include "platform/ui/QzView.h"
#include "resources/QzCommandIds.h"

QzDocument::QzDocument() {
    AddCommand(kIdFileClose, [this] { OnFileClose(); });
}

QzDocument::~QzDocument() {
    // The back pointers are cleared directly, not through RemoveView: with auto-delete on,
    // removing the last view would enter OnCloseDocument and delete this document a second time.
    for (QzView* view : views_) view->document_ = nullptr;
    views_.clear();
    if (template_ != nullptr) template_->RemoveDocument(this);
}

void QzDocument::SetTitle(const QString& title) {
    title_ = title;
    UpdateFrameCounts();
}

void QzDocument::SetPathName(const QString& path, bool addToRecent) {
    if (path.isEmpty()) {
        pathName_.clear();
        return;
    }
    const QFileInfo info(path);
    pathName_ = info.absoluteFilePath();
    SetTitle(info.fileName());
    if (addToRecent && QzApp::Get() != nullptr) QzApp::Get()->AddToRecentFileList(pathName_);
}

void QzDocument::SetModifiedFlag(bool modified) { modified_ = modified; }

void QzDocument::AddView(QzView* view) {
    if (view == nullptr || view->document_ == this) return;
    if (view->document_ != nullptr) view->document_->RemoveView(view);
    views_.push_back(view);
    view->document_ = this;
    OnChangedViewList();
}

void QzDocument::RemoveView(QzView* view) {
    auto it = std::find(views_.begin(), views_.end(), view);
    if (it == views_.end()) return;
    views_.erase(it);
    view->document_ = nullptr;
    OnChangedViewList();  // may delete this
}

void QzDocument::UpdateAllViews(QzView* sender, long hint, void* hintObject) {
    // A copy, so that a view joining or leaving from inside OnUpdate does not invalidate the loop.
    const std::vector<QzView*> views = views_;
    for (QzView* view : views)
        if (view != sender) view->OnUpdate(sender, hint, hintObject);
}

void QzDocument::UpdateFrameCounts() {
    // The frames that show the document, in the order of their views.
    std::vector<QzChildFrame*> frames;
    for (QzView* view : views_) {
        QzChildFrame* frame = view->GetParentFrame();
        if (frame == nullptr || frame->isHidden() || frame->IsDestroyed()) continue;
        if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
    }
    const bool several = frames.size() > 1;
    int number = 1;
    for (QzChildFrame* frame : frames) {
        // Two shown frames get 1 and 2; when one of them goes, the other is alone and falls back
        // to 0.
        frame->SetWindowNumber(several ? number++ : 0);
        frame->OnUpdateFrameTitle(true);
    }
}

bool QzDocument::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(false);
    pathName_.clear();
    return true;
}

bool QzDocument::OnOpenDocument(const QString&) {
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

void QzDocument::OnCloseDocument() {
    // Destroying the frames removes the views; the document must outlive
    // that.
    const bool autoDelete = autoDelete_;
    // With the flag left on, removing the last view in the loop would start a second
    // OnCloseDocument through OnChangedViewList and delete the document inside this one.
    autoDelete_ = false;
    while (!views_.empty()) {
        QzView* view = views_.front();
        QzChildFrame* frame = view->GetParentFrame();
        if (frame != nullptr && !frame->IsDestroyed()) {
            PreCloseFrame(frame);
            frame->DestroyWindow();  // removes its views from their documents
        }
        // A view without a frame, or one still listed after its frame went, is taken off here,
        // since the loop ends only when the list is empty. The pointer is only compared at first,
        // as the view may already be deleted.
        if (!views_.empty() && views_.front() == view) RemoveView(view);
    }
    autoDelete_ = autoDelete;
    DeleteContents();
    if (autoDelete_) delete this;
}

bool QzDocument::SaveModified() { return true; }

bool QzDocument::CanCloseFrame(QzChildFrame* frame) {
    for (QzView* view : views_)
        if (view->GetParentFrame() != frame) return true;
    return SaveModified();
}

void QzDocument::PreCloseFrame(QzChildFrame*) {}

void QzDocument::DeleteContents() {}

void QzDocument::OnChangedViewList() {
    if (autoDelete_ && views_.empty()) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void QzDocument::OnFileClose() {
    if (!SaveModified()) return;
    OnCloseDocument();
}
