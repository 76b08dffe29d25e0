// A mix-in for objects that want one call per idle pass of the UI thread
// (views, frames, index windows) without a message map of their own: every
// live handler is in one process-wide list, and the application's idle pass
// calls them all in the order they were made.
#pragma once

class QzMIdleEventHandler
{
public:
    QzMIdleEventHandler();
    virtual ~QzMIdleEventHandler();
    QzMIdleEventHandler(const QzMIdleEventHandler&) = delete;
    QzMIdleEventHandler& operator=(const QzMIdleEventHandler&) = delete;

    virtual void OnIdleEvent() = 0;
    // Whether the handler has more to do at once, so the passes should keep
    // coming without new activity. [no]
    virtual bool WantsIdlePasses() const { return false; }

    // Calls every live handler once, oldest first. A handler made during the
    // pass waits for the next pass; one destroyed during it is not called.
    // Answers whether any handler called wants more passes.
    static bool DispatchIdleEvents();
};
