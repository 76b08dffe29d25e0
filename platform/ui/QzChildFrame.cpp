/*
 * Makes the MDI child window that holds a document's views, from creation to closing. LoadFrame
 * creates the view through the context, InitialUpdateFrame lays it out, updates it and shows the
 * window, and resizes of the client area come back to RecalcLayout. Closing goes from closeEvent
 * through OnClose, where the document may refuse or close as a whole, to DestroyWindow. That
 * method and the destructor share destroyed_, so the main frame is told of the closing at most
 * once, before the views are detached, and of its end once after.
 */
#include "platform/ui/QzChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>

#include "platform/ui/QzDocTemplate.h"
#include "platform/ui/QzDocument.h"
#include "platform/ui/QzMainFrame.h"
#include "platform/ui/QzMdiArrange.h"

namespace {

// The client area of a child frame: it lays the frame's views out again
// whenever its size changes.
class QzChildClientArea : public QWidget
{
public:
    explicit QzChildClientArea(QzChildFrame* frame) : frame_(frame) {}

protected:
    void resizeEvent(QResizeEvent*) override { frame_->RecalcLayout(); }

private:
    QzChildFrame* frame_;
};

}  // namespace

QzChildFrame::QzChildFrame() : QMdiSubWindow(nullptr), QzFrame(this) {
    client_ = new QzChildClientArea(this);
    setWidget(client_);
    // The main frame's title leaves out a maximised window's document; it
    // follows once the MDI area has finished with the new state.
    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                // The exclusive or keeps only the states that changed, so a window that merely
                // becomes active goes no further.
                if (!((before ^ now) & Qt::WindowMaximized)) return;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Looked up when the queued call runs, not when it was posted: by then
                        // another child may be active, and the title is left alone.
                        QzMainFrame* main = GetMDIFrame();
                        if (main != nullptr && main->MDIGetActive() == this)
                            main->OnUpdateFrameTitle(true);
                    },
                    Qt::QueuedConnection);
            });
}

QzChildFrame::~QzChildFrame() {
    if (!destroyed_) {
        destroyed_ = true;
        if (QzMainFrame* main = GetMDIFrame()) main->ChildFrameClosing(this);
        DetachViews();
        if (QzMainFrame* main = GetMDIFrame()) main->ChildFrameClosed(this);
    }
    // The client area goes before the rest of the window.
    delete client_;
    client_ = nullptr;
}

bool QzChildFrame::LoadFrame(unsigned resourceId, QzCreateContext* context) {
    SetResourceId(resourceId);
    return OnCreateClient(context);
}

bool QzChildFrame::OnCreateClient(QzCreateContext* context) {
    // A frame without a view to make is a success and stays empty; only a newView that answers
    // null fails the load.
    if (context == nullptr || !context->newView) return true;
    QzView* view = context->newView();
    if (view == nullptr) return false;
    view->setParent(client_);
    view->show();
    if (context->document != nullptr) context->document->AddView(view);
    RecalcLayout();
    return true;
}

std::vector<QzView*> QzChildFrame::GetViews() const {
    std::vector<QzView*> views;
    if (client_ == nullptr) return views;
    for (QObject* child : client_->children())
        if (auto* view = dynamic_cast<QzView*>(child)) views.push_back(view);
    return views;
}

void QzChildFrame::RecalcLayout(bool) {
    if (client_ == nullptr) return;
    QzView* view = GetActiveView();
    if (view == nullptr) {
        const std::vector<QzView*> views = GetViews();
        if (views.empty()) return;
        view = views.front();
    }
    view->setGeometry(client_->rect());
}

void QzChildFrame::ActivateFrame(int showCommand) {
    QzMainFrame* main = GetMDIFrame();
    if (showCommand == kQzShowDefault) {
        // By default a child follows its active sibling: if that one is maximised, this one is
        // too. Otherwise it keeps its own maximised or minimised state, or is simply shown.
        QzChildFrame* active = main != nullptr ? main->MDIGetActive() : nullptr;
        if ((active != nullptr && active != this && active->isMaximized()) || isMaximized())
            showCommand = kQzShowMaximized;
        else if (isMinimized())
            showCommand = kQzShowMinimized;
        else
            showCommand = kQzShow;
    }
    bool activate = true;
    switch (showCommand) {
    case kQzShowHide:
        hide();
        return;
    case kQzShowMaximized:
        showMaximized();
        break;
    case kQzShowMinimized:
    case kQzShowMinNoActive:
        showMinimized();
        activate = showCommand == kQzShowMinimized;
        break;
    case kQzShowNoActivate:
    case kQzShowNA:
        show();
        activate = false;
        break;
    case kQzShowNormal:
    case kQzShowRestore:
        showNormal();
        break;
    default:
        show();
        break;
    }
    if (activate && main != nullptr) main->MDIActivate(this);
}

void QzChildFrame::InitialUpdateFrame(QzDocument* document, bool makeVisible) {
    const std::vector<QzView*> views = GetViews();
    // A view is made active and laid out before the updates, so that it already fills the client
    // area when its OnInitialUpdate runs.
    if (GetActiveView() == nullptr && !views.empty()) SetActiveView(views.front(), false);
    RecalcLayout();
    for (QzView* view : views) view->OnInitialUpdate();
    // A new window opens where no other one stands, a step down and right of
    // the last, rather than where the MDI area first put it.
    if (makeVisible)
        if (QzMainFrame* main = GetMDIFrame())
            move(QzMdiArrange::NewWindowPlace(main->GetMDIClient(), this));
    if (makeVisible) ActivateFrame();
    if (document != nullptr) document->UpdateFrameCounts();
    OnUpdateFrameTitle(true);
}

void QzChildFrame::OnUpdateFrameTitle(bool addToTitle) {
    QzMainFrame* main = GetMDIFrame();
    if (main != nullptr && main->MDIGetActive() == this) main->OnUpdateFrameTitle(addToTitle);
    QzDocument* document = GetActiveDocument();
    if (!addToTitle || document == nullptr) return;
    QString title = document->GetTitle();
    // "Trip" in window 2 reads "Trip:2"; a window number of 0 leaves the bare title.
    if (GetWindowNumber() > 0) title += QLatin1Char(':') + QString::number(GetWindowNumber());
    if (windowTitle() != title) setWindowTitle(title);
}

QzMainFrame* QzChildFrame::GetMDIFrame() const {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* main = dynamic_cast<QzMainFrame*>(w)) return main;
    return nullptr;
}

void QzChildFrame::OnClose() {
    QzDocument* document = GetActiveDocument();
    if (document != nullptr && !document->CanCloseFrame(this)) return;
    if (document != nullptr && document->GetAutoDelete()) {
        bool otherFrame = false;
        for (QzView* view : document->GetViews())
            if (view->GetParentFrame() != this) otherFrame = true;
        // When no view of the document sits in another frame, closing this frame closes the
        // document, which takes the frame with it. With a view elsewhere, or a document that is
        // not set to delete itself, just this frame goes.
        if (!otherFrame) {
            document->OnCloseDocument();  // destroys this frame
            return;
        }
        document->PreCloseFrame(this);
    }
    DestroyWindow();
}

void QzChildFrame::DestroyWindow() {
    if (destroyed_) return;
    // Set before anyone is told, so a call coming back here during the steps below returns at
    // once, and the destructor does not repeat them.
    destroyed_ = true;
    QzMainFrame* main = GetMDIFrame();
    if (main != nullptr) main->ChildFrameClosing(this);
    DetachViews();
    hide();
    if (main != nullptr) main->ChildFrameClosed(this);
    // Deleted later, since a close can arrive through the frame's own closeEvent, which still has
    // to return.
    deleteLater();
}

void QzChildFrame::DetachViews() {
    activeView_ = nullptr;
    // The loop walks a copy from GetViews, so a view that leaves the client area during RemoveView
    // does not upset it.
    for (QzView* view : GetViews())
        if (QzDocument* document = view->GetDocument()) document->RemoveView(view);
}

void QzChildFrame::closeEvent(QCloseEvent* e) {
    // The frame goes its own way (DestroyWindow), or stays when refused.
    e->ignore();
    if (!destroyed_) OnClose();
}
