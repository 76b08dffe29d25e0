// The undo chain and the display lists it holds: the limit of 10 steps, the
// redo branch cut by a new edit, memory given back across documents, and
// items that keep their ids (and their contents) through snapshot copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/app/QzMIdleEventHandler.h"
#include "framework/documents/QzXDisplayList.h"
#include "framework/drawing/QzXDisplayContext.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace {

// A snapshot that writes its name into a log when it is deleted.
class NamedSnapshot : public QzMUndoObject
{
public:
    // The log is borrowed, not owned. The tests declare the vector before their controllers, so it
    // is destroyed after them and a snapshot deleted at the very end can still write to it.
    NamedSnapshot(std::vector<std::string>* log, std::string name)
        : log_(log), name_(std::move(name)) {}
    // The log holds names in the order of deletion, so comparing it shows both which snapshots
    // were dropped and which went first.
    ~NamedSnapshot() override { log_->push_back(name_); }
    const std::string& Name() const { return name_; }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// The cast is unchecked, so this may only be given snapshots from controllers filled with
// NamedSnapshot. Null becomes the text "null", which turns an unexpected null into a readable
// mismatch instead of a crash.
std::string NameOf(QzMUndoObject* snapshot) {
    return snapshot ? static_cast<NamedSnapshot*>(snapshot)->Name() : "null";
}

// A controller with snapshots name0 .. name(undo + redo), the current one
// undo steps from the oldest.
void Fill(QzMUndoController& controller, std::vector<std::string>* log, const std::string& name,
          int undo, int redo) {
    // One more snapshot is added than there are steps, because the first is the starting state.
    // With undo 3 and redo 2 this adds name0 to name5, and the two Undo calls then go back from
    // name5 to name3.
    for (int i = 0; i <= undo + redo; ++i)
        controller.AddUndoObject(new NamedSnapshot(log, name + std::to_string(i)));
    for (int i = 0; i < redo; ++i) controller.Undo();
}

}  // namespace

TEST(QzMUndoControllerTest, ElevenEditsKeepTenAndANewEditCutsTheRedoBranch) {
    std::vector<std::string> deleted;
    QzMUndoController controller;
    controller.AddUndoObject(new NamedSnapshot(&deleted, "s0"));
    // With s0 this makes twelve snapshots. Ten undo steps and the current state hold eleven, so
    // exactly one has to go.
    for (int i = 1; i <= 11; ++i)
        controller.AddUndoObject(new NamedSnapshot(&deleted, "s" + std::to_string(i)));
    EXPECT_EQ(controller.GetUndoCount(), 10);
    EXPECT_EQ(deleted, std::vector<std::string>{"s0"});  // the state before the first edit
    EXPECT_EQ(NameOf(controller.GetOldest()), "s1");

    // Undo returns the snapshot that has become current, not the one it leaves: from s11 the first
    // call gives s10.
    EXPECT_EQ(NameOf(controller.Undo()), "s10");
    EXPECT_EQ(NameOf(controller.Undo()), "s9");
    EXPECT_EQ(controller.GetRedoCount(), 2);
    // The current state is s9, with s10 and s11 ahead of it. The new edit deletes those two from
    // the newest end, s11 before s10, and leaves s1 to s9 behind "t", which makes nine undo steps.
    controller.AddUndoObject(new NamedSnapshot(&deleted, "t"));
    EXPECT_EQ(deleted, (std::vector<std::string>{"s0", "s11", "s10"}));
    EXPECT_EQ(controller.GetRedoCount(), 0);
    EXPECT_EQ(controller.GetUndoCount(), 9);
    EXPECT_EQ(controller.Redo(), nullptr);
    EXPECT_EQ(NameOf(controller.GetCurrent()), "t");

    // Nine steps lead from "t" through s9 down to s1.
    for (int i = 0; i < 9; ++i) ASSERT_NE(controller.Undo(), nullptr);
    EXPECT_EQ(controller.Undo(), nullptr);  // at the oldest: nothing changes
    EXPECT_EQ(NameOf(controller.GetCurrent()), "s1");
    // The current snapshot is refused and the answer is 0, since deleting it would leave the
    // controller without a state to stand on.
    EXPECT_EQ(controller.DeleteUndoObject(controller.GetCurrent()), 0);
}

// ReleaseUndoMemory is called on the class and not on one controller, so it works across the
// controllers that exist and picks the one that gives up a snapshot.
TEST(QzMUndoControllerTest, MemoryIsTakenFromOtherDocumentsFirstAndTheActiveKeepsOneEachWay) {
    std::vector<std::string> deleted;
    QzMUndoController active, second, third;
    Fill(active, &deleted, "a", 3, 2);  // a0 a1 a2 [a3] a4 a5
    Fill(second, &deleted, "b", 2, 1);  // b0 b1 [b2] b3
    Fill(third, &deleted, "c", 0, 1);   // [c0] c1
    // This has to come before the release loop, because the active controller is served last and
    // keeps a step in each direction.
    active.Activate();
    int freed = 0;
    while (QzMUndoController::ReleaseUndoMemory()) ++freed;
    // Others in the order they were made, oldest first, then redo; the
    // active one down to one undo and one redo step.
    const std::vector<std::string> expected{"b0", "b1", "b3", "c1", "a0", "a1", "a5"};
    // The current b2 and c0 are not given up. The active controller stands on a3 and keeps a2 and
    // a4 beside it, so only a0, a1 and a5 go. Seven names for seven calls means one snapshot per
    // call.
    EXPECT_EQ(deleted, expected);
    EXPECT_EQ(freed, 7);
    EXPECT_EQ(active.GetUndoCount(), 1);
    EXPECT_EQ(active.GetRedoCount(), 1);
    EXPECT_EQ(NameOf(active.GetCurrent()), "a3");
    EXPECT_EQ(second.GetUndoCount() + second.GetRedoCount(), 0);
}

TEST(QzMUndoControllerTest, WithNoActiveDocumentOnlyOthersGiveMemory) {
    std::vector<std::string> deleted;
    QzMUndoController only;
    Fill(only, &deleted, "x", 1, 0);
    // No controller was activated, so this one counts as an other and loses even its last undo
    // step. Only the current x1 is left, and the second call finds nothing to free.
    EXPECT_EQ(QzMUndoController::ReleaseUndoMemory(), 1);
    EXPECT_EQ(QzMUndoController::ReleaseUndoMemory(), 0);
    EXPECT_EQ(deleted, std::vector<std::string>{"x0"});
}

namespace {
class CountingIdleHandler : public QzMIdleEventHandler
{
public:
    // The victim is passed as the address of the caller's pointer, so it can be filled in after
    // this handler is built.
    explicit CountingIdleHandler(std::vector<int>* calls, int name, CountingIdleHandler** victim)
        : calls_(calls), name_(name), victim_(victim) {}
    void OnIdleEvent() override {
        calls_->push_back(name_);
        // The caller's pointer is cleared after the delete, so a further dispatch would not delete
        // the same handler twice.
        if (victim_ && *victim_) {
            delete *victim_;
            *victim_ = nullptr;
        }
    }

private:
    std::vector<int>* calls_;
    int name_;
    CountingIdleHandler** victim_;
};
}  // namespace

TEST(QzMIdleEventHandlerTest, HandlersAreCalledInOrderAndNeverAfterTheyAreGone) {
    std::vector<int> calls;
    CountingIdleHandler* second = nullptr;
    // The handlers take part just by being constructed, in that order. The second must come from
    // new, since the first one deletes it while the dispatch is under way.
    CountingIdleHandler first(&calls, 1, &second);
    second = new CountingIdleHandler(&calls, 2, nullptr);
    CountingIdleHandler third(&calls, 3, nullptr);
    QzMIdleEventHandler::DispatchIdleEvents();
    // The first one deletes the second before its turn.
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

class QzXDisplayListTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        // Tiled pictures need the tile memory running. The locals of a test body are destroyed
        // before TearDown, so lists and pictures are gone by the time it is ended.
        ASSERT_EQ(TmmInitialize(0, 64 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }

    // The caller gets ownership. EXPECT is used here because ASSERT can't be used in a function
    // that returns a value.
    static QzXTmmImage* Picture(int width, int height) {
        auto* picture = new QzXTmmImage;
        EXPECT_EQ(picture->Create(kQzPixRGB, width, height, nullptr), kQzOk);
        return picture;
    }
};

TEST_F(QzXDisplayListTest, ItemsKeepTheirIdsAndContentsInSnapshotCopies) {
    // The id counter is shared by all items, so it is set back to 1 to make the ids below
    // independent of earlier tests.
    QzXDisplayListItem::SetNextId(1);
    QzXDisplayList list;
    auto* base = new QzXImageDisplayItem(Picture(8, 8));
    auto* text = new QzXTextDisplayItem;
    auto* floating = new QzXImageDisplayItem(Picture(4, 4));
    list.Append(base);
    list.Append(text);
    list.Append(floating);
    EXPECT_EQ(base->GetId(), 1);
    EXPECT_EQ(text->GetId(), 2);
    EXPECT_EQ(floating->GetId(), 3);
    text->GetText().SetText(QzString("Kept\r\nacross"));
    text->SetRect(QzRect(1, 2, 30, 40));

    // The copy makes new item objects but keeps their ids, so an id finds the same item in any
    // snapshot while a pointer does not.
    QzXDisplayList snapshot(list);
    ASSERT_EQ(snapshot.GetCount(), 3);
    for (int id = 1; id <= 3; ++id) {
        QzXDisplayListItem* copy = snapshot.FindItemById(id);
        ASSERT_NE(copy, nullptr) << id;
        EXPECT_NE(copy, list.FindItemById(id));
        EXPECT_EQ(copy->GetType(), list.FindItemById(id)->GetType());
    }
    auto* textCopy = static_cast<QzXTextDisplayItem*>(snapshot.FindItemById(2));
    EXPECT_STREQ(textCopy->GetText().GetText().GetText(), "Kept\r\nacross");
    EXPECT_EQ(textCopy->GetRect().right, 30);
    auto* baseCopy = static_cast<QzXImageDisplayItem*>(snapshot.FindItemById(1));
    ASSERT_NE(baseCopy->GetImage(), nullptr);
    EXPECT_NE(baseCopy->GetImage(), base->GetImage());
    EXPECT_EQ(baseCopy->GetImage()->GetWidth(), 8);
    EXPECT_EQ(QzXDisplayListItem::PeekNextId(), 4u) << "copies take no new ids";

    // Null starts at the beginning of the list. A given item is only the starting point: the
    // search from base skips base, itself a picture, and finds floating. An item of another list,
    // such as baseCopy, finds nothing even though its id matches.
    EXPECT_EQ(list.FindNextItemOfType(nullptr, QzXDisplayListItem::kText), text);
    EXPECT_EQ(list.FindNextItemOfType(base, QzXDisplayListItem::kPicture), floating);
    EXPECT_EQ(list.FindNextItemOfType(floating, QzXDisplayListItem::kPicture), nullptr);
    EXPECT_EQ(list.FindNextItemOfType(baseCopy, QzXDisplayListItem::kPicture), nullptr);
    EXPECT_EQ(list.FindItemById(99), nullptr);
    EXPECT_EQ(list.GetItem(3), nullptr);

    // The item must leave the list before it is deleted, or the list would keep a pointer to freed
    // memory.
    list.RemoveItem(floating);
    EXPECT_EQ(list.GetCount(), 2);
    delete floating;  // removing left it to us
}

namespace {
class IdentityCoordinates : public QzXImageCoordinates
{
public:
    // Client and image coordinates are the same here, so the rectangles expected below can be
    // worked out directly.
    QzRect ClientToImageRect(const QzRect& client) const override { return client; }
    QzRect ImageToClientRect(const QzRect& image) const override { return image; }
};

class RecordingContext : public QzXDisplayContext
{
public:
    QzXDCImage* GetImage() override { return nullptr; }
    int DrawImagePart(const QzRect& dst, QzXImage*, const QzRect& src, QzXProgress*) override {
        calls.push_back(
            {dst.left, dst.top, dst.right, dst.bottom, src.left, src.top, src.right, src.bottom});
        return 0;
    }
    std::vector<std::vector<int>> calls;
};
}  // namespace

TEST_F(QzXDisplayListTest, APictureItemDrawsOnlyWhatMeetsTheArea) {
    QzXImageDisplayItem item(Picture(200, 100));
    item.SetRect(QzRect(100, 50, 300, 150));
    IdentityCoordinates oneToOne;
    RecordingContext dc;
    EXPECT_EQ(item.Draw(nullptr, oneToOne, &dc, QzRect(0, 0, 150, 100)), 0);
    ASSERT_EQ(dc.calls.size(), 1u);
    // The area meets the item in (100, 50, 150, 100). Taking off the item's corner (100, 50) gives
    // the source part (0, 0, 50, 50).
    EXPECT_EQ(dc.calls[0], (std::vector<int>{100, 50, 150, 100, 0, 0, 50, 50}));
    // This area ends at (100, 50), where the item begins. Right and bottom edges are exclusive, so
    // they share no pixel, and drawing nothing still counts as success.
    EXPECT_EQ(item.Draw(nullptr, oneToOne, &dc, QzRect(0, 0, 100, 50)), 0);
    EXPECT_EQ(dc.calls.size(), 1u) << "nothing of the item lies there";
}
