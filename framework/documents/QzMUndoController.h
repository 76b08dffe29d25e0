// The undo history of a document: a chain of complete snapshots (display
// lists in practice) with the one the document shows as the current one. At
// most 10 undo steps are kept; a new snapshot cuts off what could be redone.
// When the tiled memory runs short it asks ReleaseUndoMemory, which gives
// back one snapshot at a time: first those of documents not being worked
// on, then from the active document while it keeps one undo and one redo
// step.
#pragma once

// One snapshot in a chain.
class QzMUndoObject
{
public:
    QzMUndoObject() = default;
    virtual ~QzMUndoObject() = default;
    QzMUndoObject(const QzMUndoObject&) = delete;
    QzMUndoObject& operator=(const QzMUndoObject&) = delete;

    QzMUndoObject* GetPrevious() const { return previous_; }
    QzMUndoObject* GetNext() const { return next_; }

private:
    friend class QzMUndoController;
    QzMUndoObject* previous_ = nullptr;
    QzMUndoObject* next_ = nullptr;
};

class QzMUndoController
{
public:
    static constexpr int kMaxUndoSteps = 10;
    // What trimming leaves the active controller, and every other one.
    static constexpr int kMinStepsActive = 1;
    static constexpr int kMinStepsOther = 0;

    QzMUndoController();
    // Deletes every snapshot.
    virtual ~QzMUndoController();
    QzMUndoController(const QzMUndoController&) = delete;
    QzMUndoController& operator=(const QzMUndoController&) = delete;

    // This controller's document is the one being worked on.
    void Activate();
    static QzMUndoController* GetActive();

    int GetUndoCount() const;
    int GetRedoCount() const;
    bool CanUndo() const { return GetUndoCount() > 0; }
    bool CanRedo() const { return GetRedoCount() > 0; }

    // snapshot (owned from here on) becomes the newest and current one, after
    // the redo tail is dropped and, at 10 undo steps, the oldest. 1.
    int AddUndoObject(QzMUndoObject* snapshot);
    // Deletes a snapshot of the chain; 0 (nothing done) for the current one.
    int DeleteUndoObject(QzMUndoObject* snapshot);
    void DeleteRedoObjects();
    void DeleteUndoObjects();
    // The snapshot before (after) the current one becomes current and is
    // answered; null and no change at the end of the chain.
    QzMUndoObject* Undo();
    QzMUndoObject* Redo();

    QzMUndoObject* GetCurrent() const { return current_; }
    QzMUndoObject* GetOldest() const { return oldest_; }
    QzMUndoObject* GetNewest() const { return newest_; }

    // The tiled memory's low-memory callback: frees at most one snapshot; 1
    // when it did.
    static int ReleaseUndoMemory();

private:
    QzMUndoObject* oldest_ = nullptr;
    QzMUndoObject* newest_ = nullptr;
    QzMUndoObject* current_ = nullptr;
};
