// The framework's frames. QzXAppFrameWindow is the main frame: its bars
// come from hooks, it cannot be closed until start-up has finished, and it
// keeps its place in "Settings"/"WindowPos" when it closes.
// The main frame also passes the system's notices on: a change of the clock
// or time zone to every window below it, a change of devices to the
// printer question.
// QzXDocFrameWindow is a document window that keeps its view centred inside
// a sunken edge on a plain background, sizes itself once to its document,
// draws etched lines above and below the view while maximised and cannot
// be made smaller by the user than its minimum. QzXImageFrameWindow
// is the picture window: it chooses a zoom at which the picture fits and
// shows the zoom in its title.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>

#include "framework/app/QzMIdleEventHandler.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzMainFrame.h"

class QzSystemChangeWatcher;
class QzXView;

// The system's notices as the windows receive them.
constexpr unsigned kQzMsgTimeChange = 0xBF1E;    // the clock or the time zone changed
constexpr unsigned kQzMsgDeviceChange = 0xBF19;  // volumes or devices came or went

class QzXAppFrameWindow : public QzMainFrame
{
public:
    // The format of "WindowPos": screen width and height, flags, show
    // command, minimised and maximised positions, normal rectangle.
    static constexpr const char* kWindowPosFormat = "%u %u %u %u %d %d %d %d %d %d %d %d";

    QzXAppFrameWindow();

    // LoadFrame, then the tool bar and the status bar; false when any fails.
    virtual bool Create(unsigned resourceId);
    // 0, or -1 when the bar cannot be made.
    virtual int CreateToolBar();
    virtual int CreateStatusBar();

    // Ignored until start-up has finished; then the placement is saved and
    // every document asked.
    void OnClose() override;
    // The "WindowPos" text of the window's current placement.
    QString WindowPosText() const;
    void SaveWindowPlacement();

    void SetStatusText(int pane, const QString& text);

    // The clock or the time zone changed: the run time reads the zone again
    // and every window below hears kQzMsgTimeChange.
    virtual void OnTimeChange();
    // Devices changed: the printer question is asked again on next use.
    virtual void OnDeviceChange(uintptr_t event, intptr_t data);
    // Another program took the clipboard: the program's clipboard object
    // goes, leaving the system clipboard alone.
    virtual void OnDestroyClipboard();

private:
    void ClipboardChanged();

    QzSystemChangeWatcher* watcher_ = nullptr;
    bool ownedClipboard_ = false;  // the system clipboard was last ours
};

class QzXDocFrameWindow : public QzChildFrame, public QzMIdleEventHandler
{
public:
    // The sunken edge around the view.
    static constexpr int kEdge = 2;

    QzXDocFrameWindow();

    // The content's rectangle inside rect. [rect]
    virtual QRect CalcContentRect(const QRect& rect) { return rect; }
    virtual QRect GetMinTrackRect() const { return QRect(0, 0, 128, 128); }
    virtual void FitToDocument();
    // The ideal client rectangle for the document within limit. [source; 1]
    virtual int GetIdealRect(const QRect& source, const QRect& limit, QRect* out);
    virtual int NeedsFit() const { return fitted_ ? 0 : 1; }
    virtual void SetFittedRect(const QRect& rect) { fittedRect_ = rect; }
    const QRect& GetFittedRect() const { return fittedRect_; }
    bool IsFitted() const { return fitted_; }

    // The view centred in the client area; the first layout fits the frame.
    void RecalcLayout(bool notify = true) override;
    // Shown: laid out again, fitted when it was not yet.
    void ActivateFrame(int showCommand = kQzShowDefault) override;
    void OnIdleEvent() override {}
    // The smallest size the user can give the frame: the minimum tracking
    // rectangle, the sizing frame on both sides and room for both scroll
    // bars; a maximised or minimised frame has none of its own.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The client area around the view: a plain background, and the etched
    // lines at the top and the bottom while maximised.
    void PaintClientArea(QWidget* client);

    QRect Deflated(const QRect& rect) const;
    static QRect Inflated(const QRect& rect);

private:
    bool fitted_ = false;
    QRect fittedRect_;
    bool inLayout_ = false;
};

class QzXImageFrameWindow : public QzXDocFrameWindow
{
public:
    static constexpr int kMaxZoomDivisor = 8;

    // " (25%)" for a zoom of 1/4; empty at 1/1.
    virtual QString GetTitleSuffix(QzXView* view) const;
    QRect CalcContentRect(const QRect& rect) override;
    int GetIdealRect(const QRect& source, const QRect& limit, QRect* out) override;
    void OnUpdateFrameTitle(bool addToTitle) override;

private:
    QzXView* ActiveXView() const;
};
