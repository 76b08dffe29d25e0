// Something commands reach: a document, view, frame or the application. Each
// target keeps its own command map (id -> handler, id -> update handler,
// ranges too) and OnCmdMsg is where a target passes a command on to the
// targets behind it: a view to its document, a frame to its active view
// first, the main frame to its active child frame first and the
// application last. Commands are the numbers of QzCommandIds.h and the
// program's own; menus and tool bars reach a target through QzCommandAction.
// Qt has no command routing of its own: the maps are plain C++, and only the
// items (QAction) are Qt's.
#pragma once

#include <functional>
#include <vector>

class QzCmdUI;

// What OnCmdMsg is asked to do with a command id.
enum class QzCmdCode {
    kCommand,          // run the command's handler
    kUpdateCommandUI,  // let the update handler set the item's state through the QzCmdUI
    kHasHandler,       // only tell whether a command handler exists
};

class QzCmdTarget
{
public:
    using CommandHandler = std::function<void()>;
    using RangeHandler = std::function<void(unsigned id)>;
    using UpdateHandler = std::function<void(QzCmdUI* cmdUI)>;

    QzCmdTarget() = default;
    virtual ~QzCmdTarget() = default;
    QzCmdTarget(const QzCmdTarget&) = delete;
    QzCmdTarget& operator=(const QzCmdTarget&) = delete;

    // Does code for id here or in a target behind this one; answers true
    // when a handler was found (and, for kCommand, has run). The default
    // looks in this target's own map only.
    virtual bool OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI);

    // Runs command id as a menu item, key or tool-bar button does: a
    // command whose update handler disables it now (its item may not have
    // been brought up to date since) is dropped; otherwise it is routed.
    // Answers true when a handler ran.
    bool OnCommand(unsigned id);

    // Map entries. An entry made later wins over an earlier one for the same
    // id, so a derived class's constructor replaces its base's handlers.
    void AddCommand(unsigned id, CommandHandler handler);
    void AddCommandRange(unsigned first, unsigned last, RangeHandler handler);
    void AddUpdateCommandUI(unsigned id, UpdateHandler handler);
    void AddUpdateCommandUIRange(unsigned first, unsigned last, UpdateHandler handler);

private:
    struct Entry {
        unsigned first;
        unsigned last;
        RangeHandler command;  // one of the two is set
        UpdateHandler update;
    };
    std::vector<Entry> entries_;
};
