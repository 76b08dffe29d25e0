// A document's window in the main frame's MDI area (a QMdiSubWindow). Its
// client area holds its views, placed by RecalcLayout; its title is the
// document's title, followed by ":n" while the document has several windows.
// Closing it asks the document first (CanCloseFrame) and closes the document
// with its last window.
#pragma once

#include <QMdiSubWindow>
#include <vector>

#include "platform/ui/QzFrame.h"

class QzMainFrame;
struct QzCreateContext;

class QzChildFrame : public QMdiSubWindow, public QzFrame
{
public:
    QzChildFrame();
    // Its views leave their documents (which may close with them).
    ~QzChildFrame() override;

    // Builds the frame for a template's resource id: the client area and,
    // through OnCreateClient, its view. False when that fails.
    virtual bool LoadFrame(unsigned resourceId, QzCreateContext* context);
    // Makes the context's view in the client area and joins it to the
    // context's document. [false when there is a view maker but no view]
    virtual bool OnCreateClient(QzCreateContext* context);
    QWidget* GetClientArea() const { return client_; }
    // The views in the client area.
    std::vector<QzView*> GetViews() const;
    // Places the views in the client area. [the active view, else the first,
    // fills it]
    virtual void RecalcLayout(bool notify = true);
    // Shows the frame (QzShowCommand) and, unless told not to, makes it the
    // main frame's active document window.
    virtual void ActivateFrame(int showCommand = kQzShowDefault);
    // The first update of a new frame: its first view becomes the active one,
    // every view hears OnInitialUpdate, the frame is shown and made active
    // when makeVisible, and the document numbers its frames again.
    virtual void InitialUpdateFrame(QzDocument* document, bool makeVisible);
    // The main frame's title first, then the document's title, with ":n"
    // for a window number n above 0.
    void OnUpdateFrameTitle(bool addToTitle) override;
    // The main frame whose MDI area holds the frame, or null.
    QzMainFrame* GetMDIFrame() const;

    // What a close request does: the document may refuse (CanCloseFrame);
    // the last frame of an auto-deleting document closes the document;
    // otherwise the frame alone goes.
    virtual void OnClose();
    // Takes the frame away at once: its views leave their documents, it
    // leaves the MDI area, and it is deleted when control is back in the
    // event loop (it may be in the middle of one of its own handlers).
    void DestroyWindow();
    bool IsDestroyed() const { return destroyed_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // Takes every view out of its document.
    void DetachViews();

    QWidget* client_;
    bool destroyed_ = false;
};
