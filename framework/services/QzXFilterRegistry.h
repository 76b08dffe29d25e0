// Filter commands as the framework sees them: a filter with its flag words
// and the operations the image document calls, and the registry that finds
// a filter by its command id. Editing supplies the filters.
#pragma once

#include <cstdint>
#include <vector>

class QzRect;
class QzXImage;
class QzXUIContext;

class QzXImageFilter
{
public:
    // First flag word.
    static constexpr uint16_t kDialogOn = 0x0040;
    static constexpr uint16_t kNoRecording = 0x0100;
    static constexpr uint16_t kRecording = 0x0200;  // recorded unless kNoRecording is set too
    static constexpr uint16_t kWholePicture = 0x0400;
    static constexpr uint16_t kFloatingExists = 0x0800;
    static constexpr uint16_t kSnapshot = 0x1000;
    static constexpr uint16_t kLiftedSelection = 0x2000;
    static constexpr uint16_t kResetFeedback = 0xC000;  // both bits: the outline is rebuilt
    // Second flag word.
    static constexpr uint16_t kNewPicture = 0x0001;
    static constexpr uint16_t kAddAsFloating = 0x0002;
    static constexpr uint16_t kRemoveTarget = 0x000C;  // both bits: the target's item goes
    static constexpr uint16_t kSizeMayChange = 0x0010;

    virtual ~QzXImageFilter() = default;

    // 0 on success, non-zero when it failed or was cancelled.
    virtual int Execute() = 0;
    // Non-zero when the command can run on picture.
    virtual int IsApplicable(QzXImage* picture, int floatingExists) = 0;
    virtual void ResetState() {}
    virtual int GetParameterSize() { return 0; }
    virtual void SaveParameters(void* block) { (void)block; }
    virtual void LoadParameters(const void* block) { (void)block; }
    // A picture and a rectangle of it, or null for the whole picture.
    virtual void SetSource(QzXImage* picture, const QzRect* rect) = 0;
    virtual void SetTarget(QzXImage* picture, const QzRect* rect) = 0;
    void EnableDialog(int on) {
        flags1 = static_cast<uint16_t>(on ? flags1 | kDialogOn : flags1 & ~kDialogOn);
    }

    uint16_t flags1 = 0;
    uint16_t flags2 = 0;
    QzXUIContext* uiContext = nullptr;  // set by the document before a run
};

class QzXFilterRegistry
{
public:
    QzXFilterRegistry() = default;
    ~QzXFilterRegistry() = default;
    QzXFilterRegistry(const QzXFilterRegistry&) = delete;
    QzXFilterRegistry& operator=(const QzXFilterRegistry&) = delete;

    // Appends a filter (not owned until DeleteFilters) under its command ids;
    // 1.
    int Add(QzXImageFilter* filter, int nameStringId, unsigned commandId, unsigned alternateId);
    // The filter whose command id or alternate id is commandId; secondId 1
    // when the alternate matched; nameStringId its name, -1 when none.
    QzXImageFilter* Find(unsigned commandId, int* secondId, int* nameStringId) const;
    // Deletes every registered filter once (a filter under several entries
    // too).
    void DeleteFilters();
    void FreeNodes() { nodes_.clear(); }
    int GetCount() const { return static_cast<int>(nodes_.size()); }

private:
    struct Node {
        QzXImageFilter* filter;
        int nameStringId;
        unsigned commandId;
        unsigned alternateId;
    };
    std::vector<Node> nodes_;
};
