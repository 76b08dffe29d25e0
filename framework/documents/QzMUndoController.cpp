/*
 * Keeps a document's snapshots as a doubly linked chain from oldest_ to newest_, with current_
 * marking the one shown. Undo and Redo merely move current_; AddUndoObject cuts the tail behind it
 * and appends. The chain owns its nodes, and outside the destructor they are deleted through
 * DeleteUndoObject, which refuses current_. Controllers also register in a shared list, which
 * ReleaseUndoMemory walks to find a snapshot to give up.
 */
#include "framework/documents/QzMUndoController.h"

#include <algorithm>
#include <vector>

namespace {

// Built on first use, so a controller with static lifetime can register whatever the order of
// initialisation.
std::vector<QzMUndoController*>& UndoControllerList() {
    static std::vector<QzMUndoController*> list;
    return list;
}

QzMUndoController* g_activeUndoController = nullptr;

}  // namespace

QzMUndoController::QzMUndoController() { UndoControllerList().push_back(this); }

QzMUndoController::~QzMUndoController() {
    auto& list = UndoControllerList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    QzMUndoObject* node = oldest_;
    while (node) {
        // next_ is read before the delete, since the node is gone afterwards.
        QzMUndoObject* next = node->next_;
        delete node;
        node = next;
    }
    if (g_activeUndoController == this) g_activeUndoController = nullptr;
}

void QzMUndoController::Activate() { g_activeUndoController = this; }

QzMUndoController* QzMUndoController::GetActive() { return g_activeUndoController; }

// Counts the links from oldest_ up to current_: with A, B, C in the chain and C current the answer
// is 2.
int QzMUndoController::GetUndoCount() const {
    int count = 0;
    for (QzMUndoObject* node = oldest_; node && node != current_; node = node->next_) ++count;
    return current_ ? count : 0;
}

int QzMUndoController::GetRedoCount() const {
    int count = 0;
    if (!current_) return 0;
    for (QzMUndoObject* node = current_->next_; node; node = node->next_) ++count;
    return count;
}

int QzMUndoController::AddUndoObject(QzMUndoObject* snapshot) {
    snapshot->previous_ = snapshot->next_ = nullptr;
    if (!current_) {
        oldest_ = newest_ = current_ = snapshot;
        return 1;
    }
    DeleteRedoObjects();
    // With 10 steps in place the oldest goes, leaving 9, and the append below makes 10 again; the
    // chain then holds 11 snapshots.
    if (GetUndoCount() >= kMaxUndoSteps) DeleteUndoObject(oldest_);
    snapshot->previous_ = newest_;
    newest_->next_ = snapshot;
    newest_ = current_ = snapshot;
    return 1;
}

int QzMUndoController::DeleteUndoObject(QzMUndoObject* snapshot) {
    if (!snapshot || snapshot == current_) return 0;
    // The end pointers move off the node before it is unlinked and deleted, so neither is left
    // dangling.
    if (snapshot == newest_) newest_ = snapshot->previous_;
    if (snapshot == oldest_) oldest_ = snapshot->next_;
    if (snapshot->previous_) snapshot->previous_->next_ = snapshot->next_;
    if (snapshot->next_) snapshot->next_->previous_ = snapshot->previous_;
    delete snapshot;
    return 1;
}

void QzMUndoController::DeleteRedoObjects() {
    while (newest_ && newest_ != current_) DeleteUndoObject(newest_);
}

void QzMUndoController::DeleteUndoObjects() {
    while (oldest_ && oldest_ != current_) DeleteUndoObject(oldest_);
}

QzMUndoObject* QzMUndoController::Undo() {
    if (!current_ || !current_->previous_) return nullptr;
    current_ = current_->previous_;
    return current_;
}

QzMUndoObject* QzMUndoController::Redo() {
    if (!current_ || !current_->next_) return nullptr;
    current_ = current_->next_;
    return current_;
}

int QzMUndoController::ReleaseUndoMemory() {
    for (QzMUndoController* controller : UndoControllerList()) {
        if (!controller || !controller->current_ || controller == g_activeUndoController) continue;
        // Other controllers may lose every step but keep current_; undo steps go before redo
        // steps, each from the far end of the chain.
        if (controller->GetUndoCount() > kMinStepsOther)
            return controller->DeleteUndoObject(controller->oldest_);
        if (controller->GetRedoCount() > kMinStepsOther)
            return controller->DeleteUndoObject(controller->newest_);
    }
    QzMUndoController* active = g_activeUndoController;
    if (!active || !active->current_) return 0;
    if (active->GetUndoCount() > kMinStepsActive) return active->DeleteUndoObject(active->oldest_);
    if (active->GetRedoCount() > kMinStepsActive) return active->DeleteUndoObject(active->newest_);
    return 0;
}
