// The life of documents, frames and views: a template makes each document
// with its frame and view, updates the view once and shows the frame; a
// document's frames are titled ":1", ":2" while it has several; a close the
// document refuses changes nothing; the document goes with its last view.
#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>

#include "resources/QzCommandIds.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace {

using ui_test::Trace;
using ui_test::TraceDocument;
using ui_test::TraceWorld;

// Drives a TraceWorld through its template, its menu commands and direct closes or deletes of
// windows, then compares world.trace, into which the documents and views write what happens to
// them, in order. The fixture makes sure a UI application exists before a test builds windows.
// Several tests clear the trace after their set-up, so that the expected list holds just the steps
// under test.
class QzDocumentLifeCycleTest : public ::testing::Test
{
protected:
    void SetUp() override { ui_test::EnsureUiApplication(); }
};

TEST_F(QzDocumentLifeCycleTest, NewAndOpenedDocumentsComeWithAFrameAndAView) {
    TraceWorld world;
    TraceDocument* made = world.NewDocument();
    ASSERT_NE(made, nullptr);
    const std::string relative = "pictures/p 1.jpg";
    auto* opened = static_cast<TraceDocument*>(
        world.pictures->OpenDocumentFile(QString::fromStdString(relative)));
    ASSERT_NE(opened, nullptr);
    // A view gets its initial update before it is activated, and the first view stays active until
    // the second has been updated. The trace shows the path as it was passed in, still relative,
    // while GetPathName below gives the absolute one.
    EXPECT_EQ(world.trace,
              (Trace{"doc1 new", "view1 initial update", "view1 activated", "doc2 open " + relative,
                     "view2 initial update", "view1 deactivated", "view2 activated"}));

    // The new document is named from the template's document string.
    EXPECT_EQ(made->GetTitle(), "Picture1");
    EXPECT_TRUE(made->GetPathName().isEmpty());
    // The opened one keeps an absolute path and is titled by the file name.
    const QString absolute = QDir::currentPath() + "/" + QString::fromStdString(relative);
    EXPECT_EQ(opened->GetPathName(), absolute);
    EXPECT_EQ(opened->GetTitle(), "p 1.jpg");

    for (TraceDocument* document : {made, opened}) {
        QzChildFrame* frame = TraceWorld::FrameOf(document);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetActiveView(), TraceWorld::ViewOf(document));
        EXPECT_EQ(frame->windowTitle(), document->GetTitle());
        EXPECT_FALSE(frame->isHidden());
        EXPECT_EQ(frame->GetResourceId(), ui_test::kPictureDocString);
        EXPECT_EQ(document->GetDocTemplate(), world.pictures);
    }
    EXPECT_EQ(world.main->MDIGetActive(), TraceWorld::FrameOf(opened));
    EXPECT_EQ(world.main->windowTitle(), "Fixture Frame - p 1.jpg");
    // A maximised window's title is shown once, by the MDI area.
    TraceWorld::FrameOf(opened)->showMaximized();
    QCoreApplication::processEvents();
    // Qt itself adds a maximised subwindow's title to the main window's title, so a title that
    // already names the document could show it twice.
    EXPECT_EQ(world.main->windowTitle().count("p 1.jpg"), 1)
        << world.main->windowTitle().toStdString();
    TraceWorld::FrameOf(opened)->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(world.main->windowTitle(), "Fixture Frame - p 1.jpg");
    EXPECT_EQ(world.pictures->GetDocuments(), (std::vector<QzDocument*>{made, opened}));
}

TEST_F(QzDocumentLifeCycleTest, AFailedOpenLeavesNothingBehind) {
    TraceWorld world;
    world.pictures = new QzDocTemplate(
        ui_test::kPictureDocString,
        [&world] {
            auto* document = new TraceDocument(&world.trace, "bad");
            document->openAnswer = false;
            return document;
        },
        [] { return new QzChildFrame; },
        [&world] { return new ui_test::TraceView(&world.trace, "view"); });
    world.app.AddDocTemplate(world.pictures);
    EXPECT_EQ(world.pictures->OpenDocumentFile(std::nullopt), nullptr);
    EXPECT_EQ(world.pictures->OpenDocumentFile(QString("/nowhere/x.jpg")), nullptr);
    EXPECT_TRUE(world.pictures->GetDocuments().empty());
    // std::nullopt asks for a new document and a path for an opened one, hence the two different
    // first entries. After either failure the document is closed, then deleted, and with no view
    // entry in the list no view got as far as its initial update.
    EXPECT_EQ(world.trace, (Trace{"bad new", "bad closed", "bad deleted", "bad open /nowhere/x.jpg",
                                  "bad closed", "bad deleted"}));
    ui_test::DeleteTakenWindows();
    EXPECT_TRUE(world.main->GetChildFrames().empty());
}

TEST_F(QzDocumentLifeCycleTest, SeveralWindowsOfADocumentAreNumbered) {
    TraceWorld world;
    TraceDocument* document = world.NewDocument();
    ASSERT_NE(document, nullptr);
    QzChildFrame* first = TraceWorld::FrameOf(document);
    EXPECT_EQ(first->windowTitle(), "Picture1");

    ASSERT_TRUE(world.main->OnCommand(kIdWindowNew));
    ASSERT_EQ(document->GetViews().size(), 2u);
    QzChildFrame* second = TraceWorld::FrameOf(document, 1);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->windowTitle(), "Picture1:1");
    EXPECT_EQ(second->windowTitle(), "Picture1:2");
    EXPECT_EQ(world.main->MDIGetActive(), second);

    // A third, then the middle one goes: the others are numbered again.
    ASSERT_TRUE(world.main->OnCommand(kIdWindowNew));
    QzChildFrame* third = TraceWorld::FrameOf(document, 2);
    EXPECT_EQ(third->windowTitle(), "Picture1:3");
    second->close();
    EXPECT_EQ(first->windowTitle(), "Picture1:1");
    // Numbers follow the place among the windows still open, so the third moves from 3 to 2 when
    // the middle one goes.
    EXPECT_EQ(third->windowTitle(), "Picture1:2");
    // A new title reaches every window.
    document->SetTitle("Renamed");
    EXPECT_EQ(first->windowTitle(), "Renamed:1");
    EXPECT_EQ(third->windowTitle(), "Renamed:2");
    third->close();
    EXPECT_EQ(first->windowTitle(), "Renamed");
    EXPECT_EQ(world.main->MDIGetActive(), first);
}

TEST_F(QzDocumentLifeCycleTest, ARefusedCloseKeepsEverything) {
    TraceWorld world;
    TraceDocument* document = world.NewDocument();
    TraceDocument* other = world.NewDocument();
    ASSERT_TRUE(document != nullptr && other != nullptr);
    document->SetModifiedFlag();
    // The document answers the question on closing with a refusal, so each of the three attempts
    // below stops there.
    document->saveAnswer = false;
    QzChildFrame* frame = TraceWorld::FrameOf(document);
    QzView* view = TraceWorld::ViewOf(document);
    world.trace.clear();

    frame->close();  // the document's only window
    // The refusal of doc1 is enough to end the exit: the trace holds no question to doc2.
    world.main->OnCommand(kIdAppExit);
    // The other document was made last and its window is still active, so this one has to be
    // brought forward for kIdFileClose to reach it. That gives the pair view2 deactivated, view1
    // activated between the second and third question.
    world.main->MDIActivate(frame);
    world.main->OnCommand(kIdFileClose);
    ui_test::DeleteTakenWindows();

    // Each time the document was asked, refused, and nothing was closed.
    EXPECT_EQ(world.trace, (Trace{"doc1 asked", "doc1 asked", "view2 deactivated",
                                  "view1 activated", "doc1 asked"}));
    EXPECT_FALSE(frame->IsDestroyed());
    EXPECT_FALSE(frame->isHidden());
    EXPECT_EQ(view->GetDocument(), document);
    EXPECT_EQ(world.main->GetChildFrames().size(), 2u);
    EXPECT_EQ(world.pictures->GetDocuments().size(), 2u);
    EXPECT_EQ(world.app.GetMainWnd(), world.main);
    EXPECT_FALSE(world.main->isHidden());

    // With the other window of the same document, that window closes without asking.
    ASSERT_TRUE(world.main->OnCommand(kIdWindowNew));
    world.trace.clear();
    TraceWorld::FrameOf(document, 1)->close();
    // This is the third view made in this world, after one for each document, hence view3.
    EXPECT_EQ(world.trace, (Trace{"view3 deactivated", "view1 activated"}));
}

TEST_F(QzDocumentLifeCycleTest, TheDocumentGoesWithItsLastView) {
    TraceWorld world;
    TraceDocument* document = world.NewDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(world.main->OnCommand(kIdWindowNew));
    // QPointer turns null when its object is deleted, which lets the end of the test check that
    // windows and views are really gone.
    QPointer<QzView> firstView = TraceWorld::ViewOf(document, 0);
    QPointer<QzView> secondView = TraceWorld::ViewOf(document, 1);
    QPointer<QzChildFrame> firstFrame = firstView->GetParentFrame();
    QPointer<QzChildFrame> secondFrame = secondView->GetParentFrame();
    world.trace.clear();

    firstFrame->close();
    EXPECT_TRUE(world.trace.empty()) << "neither asked nor closed, and not the active window";
    EXPECT_EQ(document->GetViews(), (std::vector<QzView*>{secondView}));
    world.trace.clear();
    secondFrame->close();
    // The document is closed while its view is still the active one, and is deleted after that
    // view is deactivated.
    EXPECT_EQ(world.trace,
              (Trace{"doc1 asked", "doc1 closed", "view2 deactivated", "doc1 deleted"}));
    EXPECT_TRUE(world.pictures->GetDocuments().empty());
    // The view outlives its document here, already detached from it; it can still be asked because
    // the closed window's view is not deleted before the DeleteTakenWindows call below.
    EXPECT_EQ(secondView->GetDocument(), nullptr);
    EXPECT_EQ(world.main->MDIGetActive(), nullptr);
    ui_test::DeleteTakenWindows();
    EXPECT_TRUE(firstFrame.isNull() && secondFrame.isNull() && firstView.isNull() &&
                secondView.isNull());
}

// Deleting a window outright takes its views away as closing does, without
// asking the document.
TEST_F(QzDocumentLifeCycleTest, ADeletedWindowLeavesItsDocumentAsAClosedOne) {
    TraceWorld world;
    TraceDocument* document = world.NewDocument();
    ASSERT_NE(document, nullptr);
    document->SetModifiedFlag();
    // A question would be refused, so the windows going all the same shows that none stood in the
    // way.
    document->saveAnswer = false;
    ASSERT_TRUE(world.main->OnCommand(kIdWindowNew));
    QzChildFrame* first = TraceWorld::FrameOf(document, 0);
    QzChildFrame* second = TraceWorld::FrameOf(document, 1);
    world.trace.clear();

    // The second window is the active one, so this leaves no trace entry, though the title below
    // loses its number.
    delete first;
    EXPECT_EQ(document->GetViews().size(), 1u);
    EXPECT_EQ(second->windowTitle(), "Picture1");
    delete second;  // the active one
    // Unlike a close, there is no question, and the view is deactivated before the document is
    // closed.
    EXPECT_EQ(world.trace, (Trace{"view2 deactivated", "doc1 closed", "doc1 deleted"}));
    EXPECT_TRUE(world.main->GetChildFrames().empty());
    EXPECT_EQ(world.main->MDIGetActive(), nullptr);
}

}  // namespace
