// The main window: a QMainWindow whose central widget is the QMdiArea of the
// document windows. Commands start here and go to the active document window
// (its active view, that view's document, the window itself), then to the
// main frame, then to the application. The menus of its menu bar (the one it
// starts with) bring their command items up to date as they open; its tool
// bars (QToolBar) and the items that have a key do so on idle pass 0. The
// Window menu lists the document windows shown.
// Closing it asks every document, closes them all and ends the program.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <map>
#include <vector>

#include "platform/ui/QzFrame.h"

class QMdiArea;
class QMenu;
class QzChildFrame;

class QzMainFrame : public QMainWindow, public QzFrame
{
public:
    QzMainFrame();
    ~QzMainFrame() override;

    // The title is the first part of string resourceId (the application's
    // title); the id is kept for the menus. True.
    virtual bool LoadFrame(unsigned resourceId);
    const QString& GetAppTitle() const { return appTitle_; }
    void SetAppTitle(const QString& title);

    QMdiArea* GetMDIClient() const { return mdiArea_; }
    // The active document window, or null. It stays the active one while the
    // program itself is not the active application.
    QzChildFrame* MDIGetActive() const;
    // Makes frame the active document window.
    void MDIActivate(QzChildFrame* frame);
    // The most recently active of the shown document windows other than
    // leaving becomes the active one; without one, none is active.
    void ActivateNextShown(QzChildFrame* leaving);
    // The document windows, oldest first.
    std::vector<QzChildFrame*> GetChildFrames() const;

    // The active document window first, then the frame, then the
    // application.
    bool OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI) override;
    // Idle pass 0: the command items of the tool bars (but those hidden on
    // purpose), the frame's command items that have a key, and the titles
    // are brought up to date.
    virtual void OnIdleUpdateCmdUI();
    // The application's title, followed by " - " and the active document's
    // title while its window is not maximised (the MDI area adds a maximised
    // window's title itself).
    void OnUpdateFrameTitle(bool addToTitle) override;
    // The active document window changed (null: none is left): the menu bar
    // shows the menus of its kind (its resource id), or the frame's own when
    // the resource module has none for it.
    virtual void OnUpdateFrameMenu(QzChildFrame* active);
    // The id of the menus the menu bar shows; 0 for none.
    unsigned GetShownMenuId() const { return shownMenu_; }

    // What a close request does: every document is asked (SaveAllModified);
    // when none refuses, all are closed, the window goes and the program
    // ends.
    virtual void OnClose();
    // Takes the window away at once; it is deleted when control is back in
    // the event loop. The application's main window ends its loop.
    void DestroyWindow();
    bool IsDestroyed() const { return destroyed_; }

    // The window commands.
    void OnWindowNew();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class QzChildFrame;
    // frame is going: when it is the active one, its view hears so first.
    void ChildFrameClosing(QzChildFrame* frame);
    // frame has gone from the MDI area: the most recently active of the
    // others becomes the active one.
    void ChildFrameClosed(QzChildFrame* frame);
    // The active child changes: views and menus hear of it.
    void SetActiveChild(QzChildFrame* frame);

    // Shows the menus of id, made the first time they are asked for.
    void ShowMenus(unsigned id);
    // The Window menu is the one that arranges the windows; as it opens it
    // lists the shown document windows, the active one checked, and
    // choosing one makes it the active window.
    static bool IsWindowMenu(const QMenu* menu);
    void UpdateWindowList(QMenu* menu);

    QMdiArea* mdiArea_;
    std::map<unsigned, QList<QMenu*>> menus_;  // by menu id, kept for the frame's life
    unsigned shownMenu_ = 0;
    QPointer<QzChildFrame> activeChild_;
    QString appTitle_;
    QString titleSet_;  // the title last set
    bool destroyed_ = false;
    bool tearingDown_ = false;  // in the destructor
};
