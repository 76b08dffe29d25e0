// The image document: how a filter's flag words decide snapshots, lifting
// the selection, dropping and adding floating pictures and recording; undo
// and the views it tells; clearing floaters; the recent-filter commands;
// command routing to filters and tools; loading and saving with properties.
#include <gtest/gtest.h>

#include <QAction>
#include <memory>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzResourceScope.h"
#include "resources/QzCommandIds.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"
#include "tests/framework/support/ImageDocTestSupport.h"

using image_doc_test::DocumentOf;
using image_doc_test::FixedView;
using image_doc_test::ImageDocWorld;
using image_doc_test::LoggingTool;
using image_doc_test::MakeTmmPicture;
using image_doc_test::RgbAt;
using image_doc_test::ScriptedFilter;
using image_doc_test::SelectRect;

namespace image_doc_test {

// Filters in these tests use this id or one of the next two. The alternate command lies 1000
// higher, at 41100, clear of the tool ids 41000, 41001 and 41007.
constexpr unsigned kFilterCommand = 40100;
constexpr int kFilterName = 4100;

// A picture file whose header and pixels the test gives and whose writes
// are recorded: the pixel at (0, 0), the size and the properties written.
class RecordingPictureFile : public QzXImageDocFile
{
public:
    RecordingPictureFile(int width, int height, uint32_t kind) : width_(width), height_(height) {
        SetKind(kind);
    }
    // A clone carries only the size and the kind. Its records start empty and its write code is 0,
    // so a test must look at the very object it passed to SaveToFile.
    QzXDocumentFile* Clone() const override {
        return new RecordingPictureFile(width_, height_, GetKind());
    }
    int ReadHeader(QzProgress*) override {
        SetHeader(width_, height_, kQzPixRGB, 72, 72);
        return 0;
    }
    int ReadImage(QzXImage* target, QzProgress*) override {
        const uint8_t colour[3] = {10, 20, 30};
        return target->FillColor(colour, target->GetBounds(), kQzChanThree, 0);
    }
    int WriteImage(QzXImage* source, QzProgress*) override {
        // The write is counted before its result is known, so a write that is told to fail still
        // shows up in the count.
        ++writes;
        writtenSize = {source->GetWidth(), source->GetHeight()};
        writtenPixel = RgbAt(source, 0, 0);
        writtenIds.clear();
        // A file may have no property set; the list of written ids then stays empty.
        if (QzXImageFilePropertySet* set = GetPropertySet())
            for (QzXImageFileProperty* p = set->GetFirst(); p; p = set->GetNext(p))
                writtenIds.push_back(p->GetId());
        return writeCode;
    }

    int writes = 0;
    int writeCode = 0;
    std::vector<int> writtenSize;
    std::vector<int> writtenPixel;
    std::vector<uint32_t> writtenIds;

private:
    int width_, height_;
};

}  // namespace image_doc_test

using image_doc_test::kFilterCommand;
using image_doc_test::kFilterName;
using image_doc_test::RecordingPictureFile;

class QzXImageDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(world_.Started()); }
    // The pending picture is static, so one left over would pass into the next test.
    void TearDown() override { QzXImageDocument::SetPendingImage(nullptr); }

    // A document over a 40 x 30 grey base picture, seen by one view.
    void MakeGreyDocument() {
        // The old view goes first, while its document still exists; the assignment below deletes
        // that document.
        view_.reset();
        document_ = DocumentOf(MakeTmmPicture(40, 30, 100, 100, 100));
        view_ = std::make_unique<FixedView>();
        document_->AddView(view_.get());
    }
    // A floating red picture of 10 x 10 at (x, y).
    QzXImage* AddFloater(int16_t x, int16_t y, uint8_t red = 250) {
        QzXImage* picture = MakeTmmPicture(10, 10, red, 0, 0);
        auto* item = new QzXImageDisplayItem(picture);
        item->SetRect(QzRect(x, y, int16_t(x + 10), int16_t(y + 10)));
        item->SetFloating(1);
        document_->AddItem(item, 0);
        // The item holds the picture. The pointer is returned so that tests can recognise the
        // picture, not so that they can delete it.
        return picture;
    }
    // The result says only that some handler took the command. A filter that fails or is cancelled
    // still gives 1.
    int Run(unsigned command = kFilterCommand) {
        return document_->OnCmdMsg(command, QzCmdCode::kCommand, nullptr) ? 1 : 0;
    }

    // Destruction runs in reverse, so the view goes before the document and the document before
    // the world that both of them need.
    ImageDocWorld world_;
    std::unique_ptr<QzXImageDocument> document_;
    std::unique_ptr<FixedView> view_;
};

TEST_F(QzXImageDocumentTest, AFailedOrCancelledSnapshotFilterLeavesNoTrace) {
    struct Case {
        const char* what;
        uint16_t flags1;
        bool selection;
    };
    // The three rows cover the ways a filter can change the document before it runs: taking a
    // snapshot, lifting the selection into a floating item, and clearing the selection for the
    // whole picture. Each must be taken back.
    const Case cases[] = {
        {"snapshot", QzXImageFilter::kSnapshot, false},
        {"snapshot after lifting the selection",
         QzXImageFilter::kSnapshot | QzXImageFilter::kLiftedSelection, true},
        {"snapshot of the whole picture", QzXImageFilter::kSnapshot | QzXImageFilter::kWholePicture,
         true},
    };
    ScriptedFilter* filter = world_.AddFilter(kFilterCommand, kFilterName, 0, 0);
    // The filter paints its target before it gives up, as a cancel half-way does.
    filter->run = [](ScriptedFilter& f) {
        const uint8_t black[3] = {0, 0, 0};
        f.target->FillColor(black, f.target->GetBounds(), kQzChanThree, 0);
        // A result other than 0 means the filter failed or was cancelled.
        return 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeGreyDocument();
        if (c.selection) SelectRect(document_->GetBaseImage(), QzRect(5, 5, 15, 15));
        // Recording is switched on so that the empty recent list below comes from the failure and
        // not from a flag that was never set.
        filter->flags1 = c.flags1 | QzXImageFilter::kRecording;
        // The filter is shared by the cases and its count keeps growing, so each case compares
        // with the count before its own run.
        const int runs = filter->runs;
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(filter->runs, runs + 1);
        EXPECT_EQ(document_->GetUndoCount(), 0);
        // Going back to the snapshot must not leave a redo step, or the user could redo into the
        // half-painted picture.
        EXPECT_EQ(document_->GetRedoCount(), 0);
        EXPECT_EQ(document_->GetDisplayList()->GetCount(), 1);
        // The point (7, 7) lies inside the selection 5 to 15, so it was painted black in every
        // case before the picture was restored.
        EXPECT_EQ(RgbAt(document_->GetBaseImage(), 7, 7), (std::vector<int>{100, 100, 100}));
        EXPECT_EQ(document_->GetBaseImage()->HasMask(), c.selection ? 1 : 0);
        EXPECT_FALSE(document_->IsModified());
        EXPECT_EQ(world_.App().GetRecentFilterCount(), 0);
    }
}

TEST_F(QzXImageDocumentTest, ASelectionFilterLiftsTheSelectionAndWorksOnACopyOfIt) {
    MakeGreyDocument();
    const uint8_t blue[3] = {0, 0, 200};
    world_.App().SetBackgroundColor(blue);
    QzXImage* base = document_->GetBaseImage();
    const uint8_t green[3] = {0, 180, 0};
    // The area that will be selected is painted green, so the lifted pixels can be told from the
    // grey around them.
    base->FillColor(green, QzRect(10, 5, 20, 15), kQzChanThree, 0);
    SelectRect(base, QzRect(10, 5, 20, 15));
    ScriptedFilter* filter =
        world_.AddFilter(kFilterCommand, kFilterName,
                         QzXImageFilter::kSnapshot | QzXImageFilter::kLiftedSelection, 0);
    std::vector<int> sourcePixel;
    filter->run = [&](ScriptedFilter& f) {
        // The source is sampled before the target is painted. Were both the same picture, reading
        // afterwards would give white whatever had been lifted.
        sourcePixel = RgbAt(f.source, 0, 0);
        const uint8_t white[3] = {255, 255, 255};
        return f.target->FillColor(white, f.target->GetBounds(), kQzChanThree, 0);
    };
    const int updates = view_->updates;
    ASSERT_EQ(Run(), 1);

    // The lifted selection has become an item of its own above the base, and the filter worked on
    // that item only.
    QzXImageDisplayItem* top = document_->GetTopImageItem();
    ASSERT_NE(top->GetImage(), document_->GetBaseImage());
    EXPECT_EQ(filter->target, top->GetImage());
    EXPECT_NE(filter->source, filter->target);
    EXPECT_EQ(sourcePixel, (std::vector<int>{0, 180, 0}));  // the lifted pixels, untouched
    EXPECT_TRUE(QzRect::IsEqual(top->GetRect(), QzRect(10, 5, 20, 15)));
    EXPECT_TRUE(top->IsFloating());
    // The point (3, 3) of the floating item lies over (13, 8) of the base, since its corner is at
    // (10, 5).
    EXPECT_EQ(RgbAt(top->GetImage(), 3, 3), (std::vector<int>{255, 255, 255}));
    // The hole left in the base is the background colour; the rest is as it was.
    EXPECT_EQ(RgbAt(document_->GetBaseImage(), 12, 7), (std::vector<int>{0, 0, 200}));
    EXPECT_EQ(RgbAt(document_->GetBaseImage(), 0, 0), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(document_->GetBaseImage()->HasMask(), 0);
    // Lifting the selection and running the filter share one snapshot, so a single Undo takes back
    // both.
    EXPECT_EQ(document_->GetUndoCount(), 1);
    EXPECT_TRUE(document_->IsModified());
    EXPECT_GT(view_->updates, updates);
    // The base keeps its size, so the view is asked to redraw but not to adapt to a new size.
    EXPECT_EQ(view_->sizeChanged, 0);

    // Undo brings back the unlifted picture with its selection.
    document_->Undo();
    EXPECT_EQ(document_->GetDisplayList()->GetCount(), 1);
    EXPECT_EQ(RgbAt(document_->GetBaseImage(), 12, 7), (std::vector<int>{0, 180, 0}));
}

TEST_F(QzXImageDocumentTest, AWholePictureFilterMergesTheFloaterOrClearsTheSelection) {
    ScriptedFilter* filter =
        world_.AddFilter(kFilterCommand, kFilterName, QzXImageFilter::kWholePicture, 0);
    uint16_t flagsSeen = 0;
    std::vector<int> sourcePixel;
    filter->run = [&](ScriptedFilter& f) {
        // The flags are read while the filter runs, because the document adjusts them for that
        // run.
        flagsSeen = f.flags1;
        sourcePixel = RgbAt(f.source, 7, 7);
        return 0;
    };

    MakeGreyDocument();
    // The floater covers 5 to 15 both ways, so (7, 7) turns from grey to red once it is merged.
    AddFloater(5, 5);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(document_->GetDisplayList()->GetCount(), 1);
    EXPECT_EQ(filter->target, document_->GetBaseImage());
    // After a merge the filter gets a source apart from its target, already holding the merged
    // pixels. In the second half, where only a selection is cleared, source and target are the
    // same picture.
    EXPECT_NE(filter->source, filter->target);
    EXPECT_EQ(sourcePixel, (std::vector<int>{250, 0, 0}));
    EXPECT_EQ(RgbAt(document_->GetBaseImage(), 7, 7), (std::vector<int>{250, 0, 0}));
    // The floater is merged before the filter runs, so the filter must not be told that one still
    // exists.
    EXPECT_EQ(flagsSeen & QzXImageFilter::kFloatingExists, 0);

    MakeGreyDocument();
    SelectRect(document_->GetBaseImage(), QzRect(0, 0, 4, 4));
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(filter->target, document_->GetBaseImage());
    EXPECT_EQ(filter->source, document_->GetBaseImage());
    EXPECT_EQ(document_->GetBaseImage()->HasMask(), 0);
}

TEST_F(QzXImageDocumentTest, AFilterOnAFloaterIsToldThatOneFloats) {
    ScriptedFilter* filter = world_.AddFilter(kFilterCommand, kFilterName, 0, 0);
    uint16_t flagsSeen = 0;
    filter->run = [&](ScriptedFilter& f) {
        flagsSeen = f.flags1;
        return 0;
    };
    MakeGreyDocument();
    // With neither the snapshot nor the whole-picture flag the floater stays as it is, and the
    // filter works straight on it instead of on the base.
    QzXImage* floater = AddFloater(5, 5);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(filter->target, floater);
    EXPECT_NE(flagsSeen & QzXImageFilter::kFloatingExists, 0);
    EXPECT_EQ(filter->dialogWasOn, 1);

    // Once nothing floats the flag is cleared again.
    document_->ClearFloatingItems();
    // The filter object keeps its flag word between runs, so the document has to clear the bit as
    // well as set it.
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(flagsSeen & QzXImageFilter::kFloatingExists, 0);
}

TEST_F(QzXImageDocumentTest, ANewPictureIsAddedFloatingInTheMiddleOfWhatTheViewShows) {
    struct Case {
        const char* what;
        bool view;
        int16_t left, top;
        QzRect expected;
    };
    // 100 x 50 centred on (left, top, left + 400, top + 300): left + 150, top + 125.
    const Case cases[] = {
        {"view at the origin", true, 0, 0, QzRect(150, 125, 250, 175)},
        {"scrolled view", true, 200, 40, QzRect(350, 165, 450, 215)},
        {"no view: the top-left corner", false, 0, 0, QzRect(0, 0, 100, 50)},
    };
    std::vector<std::string> log;
    QzXToolManager tools;
    // Two tools are registered so that the switch can be seen: the first is active at the start,
    // and adding a floating picture must activate the mover.
    tools.RegisterTool(new LoggingTool(0x10001, 41000, &log));
    tools.RegisterTool(new LoggingTool(QzXImageDocument::kMoverToolKind, 41001, &log));
    ScriptedFilter* filter =
        world_.AddFilter(kFilterCommand, kFilterName, QzXImageFilter::kSnapshot,
                         QzXImageFilter::kNewPicture | QzXImageFilter::kAddAsFloating);
    // The target has no pixels until the filter creates them, and the size chosen here is what
    // gets centred.
    filter->run = [](ScriptedFilter& f) { return f.target->Create(kQzPixRGB, 100, 50, nullptr); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left the mover active, so the other tool is selected again; otherwise
        // the check at the end would prove nothing.
        tools.SelectTool(tools.FindToolByKind(0x10001));
        log.clear();
        document_ = DocumentOf(MakeTmmPicture(800, 600, 100, 100, 100));
        view_ = std::make_unique<FixedView>();
        view_->left = c.left;
        view_->top = c.top;
        view_->SetClient(400, 300);
        if (c.view) document_->AddView(view_.get());
        ASSERT_EQ(Run(), 1);
        QzXImageDisplayItem* top = document_->GetTopImageItem();
        // The picture the filter filled is itself placed in the document, not a copy of it.
        EXPECT_EQ(top->GetImage(), filter->target);
        EXPECT_TRUE(top->IsFloating());
        // In the scrolled case the view shows 200 to 600 across and 40 to 340 down. The free space
        // is 300 by 250; half of it, 150 and 125, added to the corner gives (350, 165).
        EXPECT_TRUE(QzRect::IsEqual(top->GetRect(), c.expected))
            << top->GetRect().left << "," << top->GetRect().top;
        ASSERT_NE(tools.GetActiveTool(), nullptr);
        EXPECT_EQ(tools.GetActiveTool()->GetKind(), QzXImageDocument::kMoverToolKind);
    }
}

TEST_F(QzXImageDocumentTest, UndoAcrossAResizeTellsTheViewsAColourChangeOnlyRedraws) {
    MakeGreyDocument();
    ScriptedFilter* resize =
        world_.AddFilter(kFilterCommand, kFilterName, QzXImageFilter::kSnapshot,
                         QzXImageFilter::kNewPicture | QzXImageFilter::kSizeMayChange);
    // The resizing filter puts its new picture in place of the old one.
    resize->run = [](ScriptedFilter& f) {
        // The new picture enters the document only if it could be created. On failure the old one
        // stays and the code is passed on.
        const int rc = f.target->Create(kQzPixRGB, 20, 10, nullptr);
        if (rc == kQzOk)
            QzXImageDocument::GetFilterTargetDocument()->GetTopImageItem()->SetImage(f.target);
        return rc;
    };
    // The second filter sets no size flag and paints in place, so it stands for an edit after
    // which redrawing is enough.
    ScriptedFilter* paint =
        world_.AddFilter(kFilterCommand + 1, kFilterName, QzXImageFilter::kSnapshot, 0);
    paint->run = [](ScriptedFilter& f) {
        const uint8_t red[3] = {200, 0, 0};
        return f.target->FillColor(red, f.target->GetBounds(), kQzChanThree, 0);
    };

    ASSERT_EQ(Run(kFilterCommand), 1);
    EXPECT_EQ(document_->GetBaseImage()->GetWidth(), 20);
    EXPECT_EQ(view_->sizeChanged, 1);
    ASSERT_EQ(Run(kFilterCommand + 1), 1);
    // The count stays at 1 because the colour change keeps the picture at 20 by 10.
    EXPECT_EQ(view_->sizeChanged, 1);
    EXPECT_EQ(document_->GetUndoCount(), 2);

    int updates = view_->updates;
    document_->Undo();  // the colour change
    EXPECT_EQ(view_->sizeChanged, 1);
    EXPECT_GT(view_->updates, updates);
    // The resized picture as it was made: new tiled pictures start white.
    EXPECT_EQ(RgbAt(document_->GetBaseImage(), 1, 1), (std::vector<int>{255, 255, 255}));

    // This step goes from 20 back to 40 pixels wide, and the Redo below from 40 to 20. Each
    // crossing of the resize tells the view once, in either direction, which takes the count from
    // 1 to 3.
    document_->Undo();  // the resize
    EXPECT_EQ(view_->sizeChanged, 2);
    EXPECT_EQ(document_->GetBaseImage()->GetWidth(), 40);
    document_->Redo();
    EXPECT_EQ(view_->sizeChanged, 3);
}

TEST_F(QzXImageDocumentTest, OnlyFiltersThatAskToBeRecordedAreRecorded) {
    struct Case {
        uint16_t flags1;
        bool record;
        bool recorded;
    };
    // A run is recorded only when three things hold: the filter has kRecording, it lacks
    // kNoRecording, and the caller asks for recording. Each of the last three rows breaks one of
    // them.
    const Case cases[] = {
        {QzXImageFilter::kRecording, true, true},
        {QzXImageFilter::kRecording | QzXImageFilter::kNoRecording, true, false},
        {QzXImageFilter::kRecording, false, false},
        {0, true, false},
    };
    ScriptedFilter* filter = world_.AddFilter(kFilterCommand, kFilterName, 0, 0);
    filter->parameters = {7, 8, 9, 10};
    MakeGreyDocument();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags1);
        // The list is started afresh for each case, so the count afterwards is 0 or 1 and not a
        // sum over the cases.
        world_.App().InitRecentFilters(4);
        filter->flags1 = c.flags1;
        EXPECT_EQ(document_->ApplyFilter(kFilterCommand, nullptr, c.record ? 1 : 0), 1);
        ASSERT_EQ(world_.App().GetRecentFilterCount(), c.recorded ? 1 : 0);
        if (!c.recorded) continue;
        unsigned command = 0;
        int name = 0;
        const uint8_t* block = nullptr;
        world_.App().GetRecentFilter(0, &command, &name, &block);
        EXPECT_EQ(command, kFilterCommand);
        EXPECT_EQ(name, kFilterName);
        // The block comes back as a bare pointer without a length, so the 4 here must match the
        // number of parameter bytes set above.
        EXPECT_EQ(std::vector<uint8_t>(block, block + 4), (std::vector<uint8_t>{7, 8, 9, 10}));
    }
}

TEST_F(QzXImageDocumentTest, RecentFilterCommandsNameAndRunTheRecentFilters) {
    // The items read the filters' names from the program's texts.
    std::unique_ptr<QzResourceModule> program(QzResourceModule::OpenProgramModule());
    ASSERT_NE(program, nullptr);
    // The scope uses the module, which is declared before it and therefore destroyed after it.
    QzResourceScope texts(program.get());
    MakeGreyDocument();
    ScriptedFilter* filters[3];
    // These are real text ids, since the menu entries are built from the names stored in the
    // program.
    const int names[3] = {kIdsFilterBlur, kIdsFilterSharpen, kIdsFilterEmboss};
    for (int i = 0; i < 3; ++i) {
        filters[i] =
            world_.AddFilter(kFilterCommand + unsigned(i), names[i], QzXImageFilter::kRecording, 0);
        filters[i]->parameters = {uint8_t(i), uint8_t(i)};
        // The filters run as Blur, Sharpen, Emboss. The newest comes first in the menu, so Emboss
        // gets number 1 and Blur number 3.
        ASSERT_EQ(Run(kFilterCommand + unsigned(i)), 1);
    }
    struct Case {
        unsigned command;
        bool enabled;
        QString text;
    };
    // The repeat command is enabled but leaves the text of its action alone. The last entry has no
    // filter behind it, because only three have run, so it is disabled.
    const Case cases[] = {
        {QzXImageDocument::kIdRepeatFilter, true, QString()},
        {QzImageCmd::kRecentFilterFirst, true, QStringLiteral("&1. Emboss")},
        {QzImageCmd::kRecentFilterFirst + 1, true, QStringLiteral("&2. Sharpen")},
        {QzImageCmd::kRecentFilterFirst + 2, true, QStringLiteral("&3. Blur")},
        {QzImageCmd::kRecentFilterLast, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QAction action;
        QzCmdUI ui(c.command, &action);
        ASSERT_TRUE(document_->OnCmdMsg(c.command, QzCmdCode::kUpdateCommandUI, &ui));
        EXPECT_EQ(ui.IsEnabled(), c.enabled);
        EXPECT_EQ(action.text(), c.text);
    }
    // The third most recent runs with its stored parameters, without its
    // dialog, and becomes the most recent.
    filters[0]->parameters = {0, 0};
    // This reaches Blur, the first filter that was run, and takes its run count from 1 to 2.
    ASSERT_TRUE(document_->OnCmdMsg(33412, QzCmdCode::kCommand, nullptr));
    EXPECT_EQ(filters[0]->runs, 2);
    EXPECT_EQ(filters[0]->dialogWasOn, 0);
    unsigned newest = 0;
    // The recent list is indexed from the oldest, the reverse of the menu, so the newest of three
    // entries is at 2. Results that are not wanted may be passed as null.
    world_.App().GetRecentFilter(2, &newest, nullptr, nullptr);
    EXPECT_EQ(newest, kFilterCommand);
    // Running a recent filter moves its entry to the newest place and adds no second one.
    EXPECT_EQ(world_.App().GetRecentFilterCount(), 3);
    // A filter that does not accept the picture disables its entry.
    filters[0]->applicable = 0;
    // Blur is now the newest, so the first menu entry stands for it and follows its answer about
    // the picture.
    QzCmdUI ui(33410);
    document_->OnCmdMsg(33410, QzCmdCode::kUpdateCommandUI, &ui);
    EXPECT_FALSE(ui.IsEnabled());
}

TEST_F(QzXImageDocumentTest, CommandsGoToFiltersThenToolsThenTheDocumentsMap) {
    MakeGreyDocument();
    std::vector<std::string> log;
    QzXToolManager tools;
    tools.RegisterTool(new LoggingTool(0x10007, 41007, &log));
    ScriptedFilter* filter = world_.AddFilter(kFilterCommand, kFilterName, 0, 0);

    // The alternate command of a filter is handled without running it.
    EXPECT_TRUE(document_->OnCmdMsg(kFilterCommand + 1000, QzCmdCode::kCommand, nullptr));
    EXPECT_EQ(filter->runs, 0);
    EXPECT_TRUE(document_->OnCmdMsg(kFilterCommand, QzCmdCode::kCommand, nullptr));
    EXPECT_EQ(filter->runs, 1);
    // This code only asks whether somebody would take the command, so it must not run the filter a
    // second time.
    EXPECT_TRUE(document_->OnCmdMsg(kFilterCommand, QzCmdCode::kHasHandler, nullptr));
    EXPECT_EQ(filter->runs, 1);

    // No filter has this id, so the command passes on to the tools, and the one that owns it
    // becomes active.
    EXPECT_TRUE(document_->OnCmdMsg(41007, QzCmdCode::kCommand, nullptr));
    ASSERT_NE(tools.GetActiveTool(), nullptr);
    EXPECT_EQ(tools.GetActiveTool()->GetCommandId(), 41007u);
    QzCmdUI toolUi(41007);
    EXPECT_TRUE(document_->OnCmdMsg(41007, QzCmdCode::kUpdateCommandUI, &toolUi));
    EXPECT_TRUE(toolUi.IsEnabled());
    // The check mark follows the active tool, so its button looks pressed.
    EXPECT_EQ(toolUi.GetCheck(), 1);

    filter->applicable = 0;
    QzCmdUI filterUi(kFilterCommand);
    // The filter still answers for its command when it can't be applied. The result is true and
    // only the enabled state changes.
    EXPECT_TRUE(document_->OnCmdMsg(kFilterCommand, QzCmdCode::kUpdateCommandUI, &filterUi));
    EXPECT_FALSE(filterUi.IsEnabled());

    // Neither: the document's own map answers, or nothing does.
    QzCmdUI undoUi(kIdEditUndo);
    // The document knows the undo command even with no history; it answers and disables it. An id
    // that nobody knows gives false instead.
    EXPECT_TRUE(document_->OnCmdMsg(kIdEditUndo, QzCmdCode::kUpdateCommandUI, &undoUi));
    EXPECT_FALSE(undoUi.IsEnabled());
    EXPECT_FALSE(document_->OnCmdMsg(49999, QzCmdCode::kCommand, nullptr));
}

TEST_F(QzXImageDocumentTest, AFloaterMovedOffThePictureStaysFloating) {
    MakeGreyDocument();
    // The floater covers 35 to 45 across and 25 to 35 down and so reaches past the right and
    // bottom edges of the 40 by 30 picture.
    QzXImage* inside = AddFloater(35, 25);
    EXPECT_EQ(document_->DropFloatingItem(), kQzOk);
    EXPECT_EQ(document_->GetDisplayList()->GetCount(), 1);
    // Only the part over the picture is merged: (35..39, 25..29).
    EXPECT_EQ(RgbAt(document_->GetBaseImage(), 39, 29), (std::vector<int>{250, 0, 0}));
    // This point lies one pixel left of the merged part, which shows that the merge did not
    // spread.
    EXPECT_EQ(RgbAt(document_->GetBaseImage(), 34, 29), (std::vector<int>{100, 100, 100}));
    (void)inside;

    // Nothing of this one lies over the picture. Merging it would lose its pixels without a trace,
    // so it is kept on top, still floating.
    QzXImage* outside = AddFloater(100, 100);
    EXPECT_EQ(document_->DropFloatingItem(), 0);
    EXPECT_EQ(document_->GetDisplayList()->GetCount(), 2);
    EXPECT_EQ(document_->GetTopImage(), outside);
    EXPECT_TRUE(document_->GetTopImageItem()->IsFloating());
}

TEST_F(QzXImageDocumentTest, ClearingTwoFloatersIsOneUndoStep) {
    MakeGreyDocument();
    AddFloater(1, 1);
    AddFloater(20, 10);
    // The same object is used for both queries, so the second one must actively disable a command
    // that the first enabled.
    QzCmdUI ui(kIdEditClear);
    document_->OnCmdMsg(kIdEditClear, QzCmdCode::kUpdateCommandUI, &ui);
    EXPECT_TRUE(ui.IsEnabled());
    ASSERT_TRUE(document_->OnCmdMsg(kIdEditClear, QzCmdCode::kCommand, nullptr));
    EXPECT_EQ(document_->GetDisplayList()->GetCount(), 1);
    // One snapshot is taken for the whole command and not one for each item, so a single Undo
    // brings back both floaters above the base.
    EXPECT_EQ(document_->GetUndoCount(), 1);
    document_->OnCmdMsg(kIdEditClear, QzCmdCode::kUpdateCommandUI, &ui);
    EXPECT_FALSE(ui.IsEnabled());
    document_->Undo();
    EXPECT_EQ(document_->GetDisplayList()->GetCount(), 3);
}

TEST_F(QzXImageDocumentTest, InvertColoursIsOneUndoStepOverTheWholePicture) {
    document_ = DocumentOf(MakeTmmPicture(37, 19, 10, 200, 30));  // 19 rows: a short last block
    // The small selection is there to be ignored: two of the three points checked below lie
    // outside it and must be inverted too.
    SelectRect(document_->GetBaseImage(), QzRect(0, 0, 2, 2));
    ASSERT_TRUE(
        document_->OnCmdMsg(QzXImageDocument::kIdInvertColours, QzCmdCode::kCommand, nullptr));
    // Each channel becomes 255 minus itself, so (10, 200, 30) gives (245, 55, 225). The points are
    // the first pixel, the last pixel of the 37 by 19 picture and one in its lower rows.
    for (auto [x, y] : {std::pair{0, 0}, {36, 18}, {20, 16}})
        EXPECT_EQ(RgbAt(document_->GetBaseImage(), x, y), (std::vector<int>{245, 55, 225}));
    EXPECT_EQ(document_->GetUndoCount(), 1);
    EXPECT_TRUE(document_->IsModified());
}

TEST_F(QzXImageDocumentTest, ANewDocumentTakesThePendingPictureOrFails) {
    QzXImageDocument empty;
    // The documents in this test live on the stack, so they must not delete themselves.
    empty.SetAutoDelete(false);
    // With no picture pending there is nothing to show, and the new document refuses to start.
    EXPECT_EQ(empty.InitNewDocument(), 0);
    QzXImageDocument::SetPendingImage(MakeTmmPicture(4, 4, 1, 2, 3));
    QzXImageDocument document;
    document.SetAutoDelete(false);
    EXPECT_EQ(document.InitNewDocument(), 1);
    // The picture is handed over and the static pointer cleared, so the next new document can't
    // take the same one again.
    EXPECT_EQ(QzXImageDocument::GetPendingImage(), nullptr);
    // The picture has never been saved, so the document counts as modified, yet there is no
    // earlier state to go back to and the history is empty.
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(document.GetBaseImage()->GetWidth(), 4);
    EXPECT_EQ(document.GetUndoCount(), 0);
    EXPECT_EQ(document.GetUntitledBaseName(), QStringLiteral("Image"));
    // The numbers are drawn from a count that other documents may already have moved on, so only
    // the step from one to the next is checked.
    const int first = document.NextUntitledNumber();
    EXPECT_EQ(document.NextUntitledNumber(), first + 1);
}

TEST_F(QzXImageDocumentTest, SavingWritesThePictureWithItsPropertiesAndEndsTheHistory) {
    struct Case {
        const char* what;
        bool resize;
        std::vector<uint32_t> written;
    };
    // The camera-type tag stays only while the size is the loaded one; the
    // maker note's raw block is never written back.
    const Case cases[] = {
        {"unchanged size", false, {QzProp::kMake, QzProp::kMakerTemplateTag}},
        {"resized", true, {QzProp::kMake}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QzXImageDocument document;
        document.SetAutoDelete(false);
        RecordingPictureFile source(40, 30, 0x10001);
        // The document takes its file from this static place, which is why the path given to
        // OnOpenDocument can be empty.
        QzXDocumentFile::SetOpeningDocumentFile(source.Clone());
        ASSERT_TRUE(document.OnOpenDocument(QString()));
        EXPECT_EQ(document.GetStoredWidth(), 40);
        EXPECT_EQ(RgbAt(document.GetBaseImage(), 5, 5), (std::vector<int>{10, 20, 30}));
        auto* set = new QzXImageFilePropertySet;
        const uint8_t bytes[4] = {1, 2, 3, 4};
        // The length 4 counts the three letters and the closing zero.
        set->SetValue(QzProp::kMake, 2, 4, "Vel");
        set->SetValue(QzProp::kMakerTemplateTag, 7, 4, bytes);
        set->SetValue(QzProp::kMakerNote, 7, 4, bytes);
        document.SetPropertySet(set);
        if (c.resize) {
            // The picture is swapped after a snapshot, as an edit would do it. The size then
            // differs from the loaded 40 by 30, which decides whether the size-bound tag is
            // written.
            document.PushUndoSnapshot();
            document.GetTopImageItem()->SetImage(MakeTmmPicture(20, 20, 1, 1, 1));
        }
        // A floater over the picture is merged before writing.
        document.PushUndoSnapshot();
        // The floater is red and covers the corner, so the pixel written for (0, 0) shows whether
        // it was merged before the write.
        auto* item = new QzXImageDisplayItem(MakeTmmPicture(5, 5, 250, 0, 0));
        item->SetRect(QzRect(0, 0, 5, 5));
        item->SetFloating(1);
        document.AddItem(item, 1);

        // The target is only written to, never read, so its own size plays no part.
        RecordingPictureFile target(0, 0, 0x10002);
        EXPECT_EQ(document.SaveToFile(&target), 0);
        EXPECT_EQ(target.writes, 1);
        EXPECT_EQ(target.writtenIds, c.written);
        EXPECT_EQ(target.writtenPixel, (std::vector<int>{250, 0, 0}));
        // The size written is that of the picture as it is now, 20 by 20 after the swap, and not
        // the one that was loaded.
        EXPECT_EQ(target.writtenSize, (std::vector<int>{c.resize ? 20 : 40, c.resize ? 20 : 30}));
        EXPECT_FALSE(document.IsModified());
        // Snapshots were pushed above, so the empty history comes from the save itself: it drops
        // undo and redo along with the modified flag.
        EXPECT_FALSE(document.CanUndo());
        EXPECT_FALSE(document.CanRedo());
        EXPECT_EQ(document.GetDisplayList()->GetCount(), 1);
        // The document keeps its own properties whole.
        EXPECT_NE(document.GetPropertySet()->Find(QzProp::kMakerNote), nullptr);
    }
}

TEST_F(QzXImageDocumentTest, SavingIntoAFileThatIsNoPictureFailsAndKeepsTheDocumentModified) {
    MakeGreyDocument();
    document_->SetModified(true);
    RecordingPictureFile movie(0, 0, 0x200002);
    // This file is turned away because of its kind, before any write is tried, so its count stays
    // at 0.
    EXPECT_NE(document_->SaveToFile(&movie), 0);
    EXPECT_EQ(movie.writes, 0);
    RecordingPictureFile failing(0, 0, 0x10002);
    failing.writeCode = 7;
    // The kind is accepted here and the write itself fails. Its code comes back unchanged, so the
    // caller can choose a message by it.
    EXPECT_EQ(document_->SaveToFile(&failing), 7);
    // The flag must survive a failed save, or the document could be closed without asking and the
    // changes lost.
    EXPECT_TRUE(document_->IsModified());
}

TEST_F(QzXImageDocumentTest, AFileThatCannotBeReadOpensNoDocument) {
    class Unreadable : public RecordingPictureFile
    {
    public:
        Unreadable() : RecordingPictureFile(8, 8, 0x10001) {}
        // Without its own Clone a copy would be a plain RecordingPictureFile, whose pixels can be
        // read.
        QzXDocumentFile* Clone() const override { return new Unreadable; }
        // The header is still read successfully, so the failure comes only once the size is known
        // and the pixels are due.
        int ReadImage(QzXImage*, QzProgress*) override { return 7; }
    };
    QzXImageDocument document;
    document.SetAutoDelete(false);
    QzXDocumentFile::SetOpeningDocumentFile(new Unreadable);
    EXPECT_FALSE(document.OnOpenDocument(QString()));
    // No half-loaded picture may stay behind in the document after the failure.
    EXPECT_EQ(document.GetBaseImage(), nullptr);
}
