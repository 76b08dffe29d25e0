/*
 * Finds the handler for a command id in one target's own map and runs it, or only reports that it
 * exists. The map is scanned from the newest entry to the oldest, so later entries hide earlier
 * ones. OnCommand calls the virtual OnCmdMsg twice, once for the state and once to run, so both
 * questions follow whatever routing a derived class adds.
 */
#include "platform/ui/QzCmdTarget.h"

#include "platform/ui/QzCmdUI.h"

bool QzCmdTarget::OnCmdMsg(unsigned id, QzCmdCode code, QzCmdUI* cmdUI) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (id < it->first || id > it->last) continue;
        if (code == QzCmdCode::kUpdateCommandUI) {
            // An entry of the other kind does not end the search; an older entry for the same id
            // may still hold the update handler.
            if (!it->update) continue;
            if (cmdUI == nullptr) return true;
            // A copy: the handler may replace this very entry.
            const UpdateHandler update = it->update;
            update(cmdUI);
            return true;
        }
        if (!it->command) continue;
        if (code == QzCmdCode::kCommand) {
            // A copy: the handler may delete this target with its map.
            const RangeHandler command = it->command;
            command(id);
        }
        return true;
    }
    return false;
}

bool QzCmdTarget::OnCommand(unsigned id) {
    // The state starts enabled, so a command without an update handler is still routed.
    QzCmdUI state(id);
    OnCmdMsg(id, QzCmdCode::kUpdateCommandUI, &state);
    if (!state.IsEnabled()) return false;
    return OnCmdMsg(id, QzCmdCode::kCommand, nullptr);
}

void QzCmdTarget::AddCommand(unsigned id, CommandHandler handler) {
    // A single id is stored as a range of one, and the wrapper drops the id that OnCmdMsg passes.
    entries_.push_back({id, id, [handler = std::move(handler)](unsigned) { handler(); }, {}});
}

void QzCmdTarget::AddCommandRange(unsigned first, unsigned last, RangeHandler handler) {
    entries_.push_back({first, last, std::move(handler), {}});
}

void QzCmdTarget::AddUpdateCommandUI(unsigned id, UpdateHandler handler) {
    entries_.push_back({id, id, {}, std::move(handler)});
}

void QzCmdTarget::AddUpdateCommandUIRange(unsigned first, unsigned last, UpdateHandler handler) {
    entries_.push_back({first, last, {}, std::move(handler)});
}
