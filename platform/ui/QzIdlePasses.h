// The idle passes of the UI thread. When the top-level event loop is about to
// wait for events (QAbstractEventDispatcher::aboutToBlock) and real activity
// has happened since the last quiet period (input, a timer, a posted event
// or message), pass 0 of the handler runs, then pass 1 and so on, each from a
// posted event of its own, for as long as the handler answers true and
// nothing new happens in between; new activity starts again from pass 0 at
// the next quiet period.
//
// Passes never run inside a modal loop (QDialog::exec, a context menu) or an
// event pump (processEvents) that a handler runs: they wait until control is
// back in the top-level loop. What happens while a pass runs is not
// activity, and neither are paints, so an idle handler that draws does not
// wake the passes again.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

class QzQtApplication;

class QzIdlePasses : public QObject
{
public:
    using Handler = std::function<bool(int count)>;

    explicit QzIdlePasses(QzQtApplication* app);
    ~QzIdlePasses() override;

    // Runs handler's passes while the event loop at loopLevel
    // (QThread::loopLevel) is the innermost running loop and waits. The first
    // quiet period after Start has passes.
    void Start(Handler handler, int loopLevel);
    void Stop();
    bool IsInPass() const { return inPass_; }

    // Told of every delivery on the UI thread before it happens.
    void NoteDelivery(const QObject* receiver, const QEvent* e);
    // Whether delivering e to receiver is real activity.
    bool IsActivity(const QObject* receiver, const QEvent* e) const;

protected:
    bool event(QEvent* e) override;

private:
    void AboutToBlock();
    // Whether control is in the top-level loop, depth deliveries deeper than
    // where the loop was started.
    bool AtTopLevel(int depth) const;
    void PostPass();

    QzQtApplication* app_;
    const QEvent::Type passEvent_;
    Handler handler_;
    int loopLevel_ = -1;
    int baseDepth_ = 0;        // deliveries in progress when the loop started
    bool pending_ = false;     // activity since the last quiet period
    unsigned activity_ = 0;    // counts deliveries that were activity
    unsigned postedAt_ = 0;    // activity_ when the outstanding pass was posted
    bool passPosted_ = false;  // a pass event is on its way
    bool inPass_ = false;
    int count_ = 0;  // the count of the next pass
};
