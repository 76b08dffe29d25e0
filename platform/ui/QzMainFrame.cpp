/*
 * Runs the main window around an MDI area: it tracks the active document window and makes menus,
 * title and command routing follow it. Changes of the active child end in SetActiveChild, which
 * tells the views, then swaps the menus and retitles; the area's signal, MDIActivate and the
 * closing of a child lead there. A child closes in two steps, ChildFrameClosing while it is still
 * the active one, then ChildFrameClosed, which picks the successor. Closing the main window goes
 * through OnClose to DestroyWindow, which leaves the deletion to the event loop.
 */
#include "platform/ui/QzMainFrame.h"

#include <QActionEvent>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "platform/ui/QzApp.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzCommandAction.h"
#include "platform/ui/QzDocTemplate.h"
#include "platform/ui/QzDocument.h"
#include "platform/ui/QzMdiArrange.h"
#include "platform/ui/QzMenuLoader.h"
#include "resources/QzCommandIds.h"
#include "resources/QzResourceModule.h"

QzMainFrame::QzMainFrame() : QMainWindow(nullptr), QzFrame(this), mdiArea_(new QMdiArea(this)) {
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        // A null window only means the application lost the focus.
        if (auto* frame = dynamic_cast<QzChildFrame*>(window)) SetActiveChild(frame);
    });
    // Menus added to the menu bar bring their items up to date as they open.
    menuBar()->installEventFilter(this);

    AddCommand(kIdWindowNew, [this] { OnWindowNew(); });
    AddCommand(kIdWindowCascade, [this] { QzMdiArrange::Cascade(mdiArea_); });
    AddCommand(kIdWindowTileHorz, [this] { QzMdiArrange::Tile(mdiArea_, false); });
    AddCommand(kIdWindowTileVert, [this] { QzMdiArrange::Tile(mdiArea_, true); });
    for (unsigned id : {kIdWindowNew, kIdWindowCascade, kIdWindowTileHorz, kIdWindowTileVert})
        AddUpdateCommandUI(id,
                           [this](QzCmdUI* cmdUI) { cmdUI->Enable(MDIGetActive() != nullptr); });
}

QzMainFrame::~QzMainFrame() {
    // From here on SetActiveChild, ChildFrameClosing and ChildFrameClosed return at once, so
    // deleting the children below activates no successor and rebuilds no menu.
    tearingDown_ = true;
    QzApp* app = QzApp::Get();
    if (app != nullptr && app->GetMainWnd() == this) app->MainWindowGone(this);
    // The document windows go while this frame is whole.
    mdiArea_->disconnect(this);
    // GetChildFrames returns a list of its own, so the loop is not upset when a deleted frame
    // leaves the MDI area.
    for (QzChildFrame* frame : GetChildFrames()) delete frame;
}

bool QzMainFrame::LoadFrame(unsigned resourceId) {
    SetResourceId(resourceId);
    if (const char* text = QzFindResourceString(resourceId))
        SetAppTitle(QString::fromUtf8(text).section(QLatin1Char('\n'), 0, 0));
    OnUpdateFrameMenu(MDIGetActive());
    return true;
}

void QzMainFrame::SetAppTitle(const QString& title) {
    appTitle_ = title;
    OnUpdateFrameTitle(true);
}

QzChildFrame* QzMainFrame::MDIGetActive() const {
    QzChildFrame* frame = activeChild_;
    return frame != nullptr && !frame->IsDestroyed() ? frame : nullptr;
}

void QzMainFrame::MDIActivate(QzChildFrame* frame) {
    if (frame == nullptr || frame->IsDestroyed()) return;
    // Done before the area is told: the subWindowActivated signal that may follow then finds the
    // frame already active, and SetActiveChild returns without telling the views twice.
    SetActiveChild(frame);
    mdiArea_->setActiveSubWindow(frame);
}

std::vector<QzChildFrame*> QzMainFrame::GetChildFrames() const {
    std::vector<QzChildFrame*> frames;
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        if (auto* frame = dynamic_cast<QzChildFrame*>(window)) frames.push_back(frame);
    return frames;
}

bool QzMainFrame::OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI) {
    // The active child has the first say, then this frame's own view and map, then the
    // application; the first to answer true ends the search.
    if (QzChildFrame* child = MDIGetActive(); child != nullptr && child->OnCmdMsg(id, code, cmdUI))
        return true;
    if (QzFrame::OnCmdMsg(id, code, cmdUI)) return true;
    QzApp* app = QzApp::Get();
    return app != nullptr && app->OnCmdMsg(id, code, cmdUI);
}

void QzMainFrame::OnIdleUpdateCmdUI() {
    QList<QAction*> items;
    // A bar that was never explicitly shown or hidden also reports isHidden until its window first
    // appears, hence the second test: its buttons are still brought up to date.
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        // A bar someone hid (View > Tool Bar) waits until it is shown again.
        if (bar->isHidden() && bar->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
        items += bar->actions();
    }
    // Qt ignores the key of a disabled action, so items with a key follow
    // their state here too, not only when their menu opens.
    for (QzCommandAction* item : findChildren<QzCommandAction*>())
        if (!item->shortcuts().isEmpty() && !items.contains(item)) items += item;
    QzCmdUI::UpdateActions(items, this);
    OnUpdateFrameTitle(true);
}

void QzMainFrame::OnUpdateFrameTitle(bool addToTitle) {
    QString title = appTitle_;
    QzChildFrame* child = MDIGetActive();
    QzDocument* document = child != nullptr ? child->GetActiveDocument() : nullptr;
    // The MDI area adds a maximised window's title itself (" - [title]").
    const bool maximized = child != nullptr && child->isMaximized();
    // With the application title "App" and a document "a.txt" this gives "App - a.txt"; without an
    // application title, just "a.txt".
    if (addToTitle && !maximized && document != nullptr && !document->GetTitle().isEmpty())
        title = title.isEmpty() ? document->GetTitle() : title + " - " + document->GetTitle();
    // Compared with what was set, not with what is shown: the MDI area's
    // addition would make every pass set the title again.
    if (title == titleSet_) return;
    titleSet_ = title;
    setWindowTitle(title);
}

void QzMainFrame::OnUpdateFrameMenu(QzChildFrame* active) {
    const unsigned kind = active != nullptr ? active->GetResourceId() : 0;
    // A child without a resource id, or whose id has no menu, gets the main frame's own menus, as
    // does an empty MDI area.
    ShowMenus(kind != 0 && QzMenuLoader::HasMenu(kind) ? kind : GetResourceId());
}

void QzMainFrame::ShowMenus(unsigned id) {
    if (id == shownMenu_) return;
    auto found = menus_.find(id);
    if (found == menus_.end()) {
        // Each id's menus are loaded once and kept in menus_, so the window list is connected once
        // per menu, however often the bar is switched.
        found = menus_.emplace(id, QzMenuLoader::LoadMenuBar(id, this, this)).first;
        for (QMenu* menu : found->second)
            if (IsWindowMenu(menu))
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateWindowList(menu); });
    }
    // The menus leave the bar but stay alive: a command chosen from one of
    // them may be what switched the window.
    menuBar()->clear();
    // Each addMenu raises ActionAdded on the bar, and eventFilter then arranges the menu's update
    // on opening.
    for (QMenu* menu : found->second) menuBar()->addMenu(menu);
    shownMenu_ = id;
}

void QzMainFrame::OnClose() {
    QzApp* app = QzApp::Get();
    if (app != nullptr && app->GetMainWnd() == this) {
        // Asked before anything is hidden or closed, so a refusal leaves the window and its
        // documents as they were.
        if (!app->SaveAllModified()) return;
        hide();
        app->CloseAllDocuments(false);
    }
    DestroyWindow();
}

void QzMainFrame::DestroyWindow() {
    if (destroyed_) return;
    // Set first, so that a repeated call does nothing and closeEvent no longer starts OnClose. The
    // object itself lives on until the event loop runs deleteLater, because the call may come from
    // its own closeEvent.
    destroyed_ = true;
    hide();
    QzApp* app = QzApp::Get();
    if (app != nullptr && app->GetMainWnd() == this) app->MainWindowGone(this);
    deleteLater();
}

void QzMainFrame::OnWindowNew() {
    QzChildFrame* active = MDIGetActive();
    QzDocument* document = active != nullptr ? active->GetActiveDocument() : nullptr;
    QzDocTemplate* docTemplate = document != nullptr ? document->GetDocTemplate() : nullptr;
    // Also covers having no active window or no document, as each lookup above passes null on.
    if (docTemplate == nullptr) return;
    QzChildFrame* frame = docTemplate->CreateNewFrame(document, active);
    if (frame != nullptr) docTemplate->InitialUpdateFrame(frame, document);
}

void QzMainFrame::closeEvent(QCloseEvent* e) {
    // Qt must not close the window by itself: SaveAllModified may still refuse, and DestroyWindow
    // does the hiding when it does not.
    e->ignore();
    if (!destroyed_) OnClose();
}

bool QzMainFrame::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::ActionAdded && qobject_cast<QMenuBar*>(watched) != nullptr) {
        QAction* action = static_cast<QActionEvent*>(e)->action();
        if (action != nullptr) QzCmdUI::UpdateOnShow(action->menu(), this);
    }
    return QMainWindow::eventFilter(watched, e);
}

void QzMainFrame::ChildFrameClosing(QzChildFrame* frame) {
    if (tearingDown_ || frame != activeChild_) return;
    // activeChild_ stays set here; ChildFrameClosed clears it once the frame is out of the area.
    if (QzView* view = frame->GetActiveView()) view->OnActivateView(false, view, view);
}

void QzMainFrame::ChildFrameClosed(QzChildFrame* frame) {
    if (tearingDown_) return;
    // This only takes the window out of the area; it does not delete it.
    mdiArea_->removeSubWindow(frame);
    if (frame != activeChild_) return;
    // Cleared before the successor is chosen, so SetActiveChild finds no old window and does not
    // deactivate the closed frame's view again.
    activeChild_ = nullptr;
    ActivateNextShown(frame);
}

void QzMainFrame::ActivateNextShown(QzChildFrame* leaving) {
    QzChildFrame* next = nullptr;
    // This order ends with the window activated last, so the last match wins: with A, B, C
    // activated in turn and C leaving, B is next.
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::ActivationHistoryOrder)) {
        auto* candidate = dynamic_cast<QzChildFrame*>(window);
        if (candidate != nullptr && candidate != leaving && !candidate->IsDestroyed() &&
            !candidate->isHidden())
            next = candidate;
    }
    if (next != nullptr)
        MDIActivate(next);
    else
        SetActiveChild(nullptr);
}

void QzMainFrame::SetActiveChild(QzChildFrame* frame) {
    if (tearingDown_) return;
    QzChildFrame* old = activeChild_;
    // Null passes even when nothing was active: after ChildFrameClosed has cleared activeChild_,
    // this call must still restore the main frame's menus and title.
    if (frame == old && frame != nullptr) return;
    if (old != nullptr && !old->IsDestroyed())
        if (QzView* view = old->GetActiveView()) view->OnActivateView(false, view, view);
    activeChild_ = frame;
    if (frame != nullptr)
        if (QzView* view = frame->GetActiveView()) view->OnActivateView(true, view, view);
    OnUpdateFrameMenu(frame);
    OnUpdateFrameTitle(true);
}

// Recognised by the commands in it, not by its title, so a menu with any one of the four arranging
// commands gets the window list.
bool QzMainFrame::IsWindowMenu(const QMenu* menu) {
    for (QAction* action : menu->actions()) {
        const unsigned id = QzCommandAction::IdOf(action);
        if (id == kIdWindowCascade || id == kIdWindowTileHorz || id == kIdWindowTileVert ||
            id == kIdWindowArrange)
            return true;
    }
    return false;
}

void QzMainFrame::UpdateWindowList(QMenu* menu) {
    static const char* const kListItem = "qzWindowListItem";
    // Entries from the last opening are found by their property and removed. actions() returns a
    // list by value, so removing from the menu does not disturb the loop.
    for (QAction* action : menu->actions())
        if (action->property(kListItem).toBool()) {
            menu->removeAction(action);
            delete action;
        }
    std::vector<QzChildFrame*> frames;
    for (QzChildFrame* frame : GetChildFrames())
        if (!frame->IsDestroyed() && !frame->isHidden()) frames.push_back(frame);
    if (frames.empty()) return;
    menu->addSeparator()->setProperty(kListItem, true);
    QzChildFrame* active = MDIGetActive();
    for (size_t i = 0; i < frames.size(); ++i) {
        // A title is a file's or a folder's name: an '&' in it is a letter,
        // not the mark of the item's key.
        QString title = frames[i]->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString number = QString::number(i + 1);
        // The second window, titled "a&b.txt", becomes "&2 a&&b.txt" and answers to the key 2;
        // from the tenth on the number is plain, as a key is a single digit.
        auto* item = menu->addAction((i < 9 ? QLatin1Char('&') + number : number) + ' ' + title);
        item->setProperty(kListItem, true);
        // Only the active window's entry carries a mark.
        item->setCheckable(frames[i] == active);
        item->setChecked(frames[i] == active);
        // The entry stays in the menu until the next opening, and its frame may be deleted before
        // then; the guarded pointer turns null in that case, where a plain one would dangle.
        QPointer<QzChildFrame> frame = frames[i];
        connect(item, &QAction::triggered, this, [this, frame] {
            if (!frame || frame->IsDestroyed()) return;
            if (frame->isMinimized()) frame->showNormal();
            MDIActivate(frame);
        });
    }
}
