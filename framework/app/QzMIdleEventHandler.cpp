#include "framework/app/QzMIdleEventHandler.h"

#include <algorithm>
#include <vector>

namespace {

// The live handlers in construction order. A dispatch walks a copy and asks
// the live list before each call, so handlers may come and go meanwhile.
std::vector<QzMIdleEventHandler*>& IdleHandlerList() {
    static std::vector<QzMIdleEventHandler*> list;
    return list;
}

}  // namespace

QzMIdleEventHandler::QzMIdleEventHandler() { IdleHandlerList().push_back(this); }

QzMIdleEventHandler::~QzMIdleEventHandler() {
    auto& list = IdleHandlerList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool QzMIdleEventHandler::DispatchIdleEvents() {
    const std::vector<QzMIdleEventHandler*> pass = IdleHandlerList();
    bool more = false;
    for (QzMIdleEventHandler* handler : pass) {
        const auto& live = IdleHandlerList();
        if (std::find(live.begin(), live.end(), handler) == live.end()) continue;
        handler->OnIdleEvent();
        // Asked again: the call may have destroyed the handler.
        const auto& after = IdleHandlerList();
        if (std::find(after.begin(), after.end(), handler) != after.end() &&
            handler->WantsIdlePasses())
            more = true;
    }
    return more;
}
