// Command routing and the state of command items: a command goes from the
// main frame to the active document window's view, that view's document, the
// document window, the main frame and the application, the first handler
// wins; items are enabled only where something handles them, update handlers
// set their check, option and text, menus bring their items up to date as
// they open and tool bars on idle pass 0; prompts and tips come from the
// command's string.
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzCommandAction.h"
#include "resources/QzCommandIds.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace {

using ui_test::TraceWorld;

class QzCommandRoutingTest : public ::testing::Test
{
protected:
    void SetUp() override { ui_test::EnsureUiApplication(); }
};

// The targets of the active document window's route, in route order.
struct RouteLevels {
    std::vector<QzCmdTarget*> targets;
    std::vector<std::string> names;
};

RouteLevels LevelsOf(TraceWorld& world, QzDocument* document) {
    QzView* view = TraceWorld::ViewOf(document);
    return {{view, document, view->GetParentFrame(), world.main, &world.app},
            {"view", "document", "child frame", "main frame", "application"}};
}

TEST_F(QzCommandRoutingTest, FirstLevelOfTheRouteWithAHandlerTakesTheCommand) {
    TraceWorld world;
    QzDocument* document = world.NewDocument();
    ASSERT_NE(document, nullptr);
    const RouteLevels levels = LevelsOf(world, document);

    // Case k: every level from k on has a handler; only level k may run.
    for (size_t first = 0; first < levels.targets.size(); ++first) {
        const unsigned id = 40000 + unsigned(first);
        std::vector<std::string> ran;
        for (size_t level = first; level < levels.targets.size(); ++level) {
            levels.targets[level]->AddCommand(
                id, [&ran, &levels, level] { ran.push_back(levels.names[level]); });
            levels.targets[level]->AddUpdateCommandUI(id, [&levels, level](QzCmdUI* cmdUI) {
                cmdUI->SetText(QString::fromStdString(levels.names[level]));
            });
        }
        EXPECT_TRUE(world.main->OnCommand(id));
        EXPECT_EQ(ran, std::vector<std::string>{levels.names[first]});

        QAction action;
        QzCmdUI cmdUI(id, &action);
        EXPECT_TRUE(cmdUI.DoUpdate(world.main));
        EXPECT_EQ(action.text().toStdString(), levels.names[first]) << "update of case " << first;
    }
    EXPECT_FALSE(world.main->OnCommand(40999)) << "nobody handles it";
}

TEST_F(QzCommandRoutingTest, CommandsGoToTheActiveDocumentWindow) {
    TraceWorld world;
    QzDocument* first = world.NewDocument();
    QzDocument* second = world.NewDocument();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    std::vector<std::string> ran;
    for (QzDocument* document : {first, second}) {
        auto* view = TraceWorld::ViewOf(document);
        view->AddCommand(41000, [&ran, view] { ran.push_back(view->Name()); });
    }
    EXPECT_EQ(world.main->MDIGetActive(), TraceWorld::FrameOf(second)) << "the newest is active";
    world.main->OnCommand(41000);
    world.main->MDIActivate(TraceWorld::FrameOf(first));
    world.main->OnCommand(41000);
    EXPECT_EQ(ran, (std::vector<std::string>{"view2", "view1"}));

    // With no document window left, the command reaches the main frame.
    for (QzDocument* document : {first, second}) TraceWorld::FrameOf(document)->close();
    EXPECT_EQ(world.main->MDIGetActive(), nullptr);
    world.main->AddCommand(41000, [&ran] { ran.push_back("main frame"); });
    world.main->OnCommand(41000);
    EXPECT_EQ(ran.back(), "main frame");
}

TEST_F(QzCommandRoutingTest, ItemsFollowTheirHandlers) {
    TraceWorld world;
    QzDocument* document = world.NewDocument();
    ASSERT_NE(document, nullptr);
    bool canPaste = true;
    // 42001: nothing handles it. 42002: the document handles it, no update
    // handler. 42003: handled, its update handler disables it. 42004: the
    // update handler only checks it, the application handles it. 42005:
    // only checked, nobody handles it. 42006: text and option mark. 42007:
    // enabled by its update handler though nobody handles it.
    document->AddCommand(42002, [] {});
    document->AddCommand(42003, [] {});
    document->AddUpdateCommandUI(42003, [&canPaste](QzCmdUI* cmdUI) { cmdUI->Enable(!canPaste); });
    document->AddUpdateCommandUI(42004, [](QzCmdUI* cmdUI) { cmdUI->SetCheck(1); });
    world.app.AddCommand(42004, [] {});
    document->AddUpdateCommandUI(42005, [](QzCmdUI* cmdUI) { cmdUI->SetCheck(1); });
    world.main->AddUpdateCommandUI(42006, [](QzCmdUI* cmdUI) {
        cmdUI->SetText("Zoom 200%");
        cmdUI->SetRadio(true);
    });
    world.app.AddCommand(42006, [] {});
    world.main->AddUpdateCommandUI(42007, [](QzCmdUI* cmdUI) { cmdUI->Enable(true); });

    QMenu* menu = world.main->menuBar()->addMenu("View");
    QMenu* sub = menu->addMenu("More");
    std::map<unsigned, QzCommandAction*> items;
    for (unsigned id = 42001; id <= 42007; ++id) {
        items[id] = new QzCommandAction(id, world.main, "item", id == 42007 ? sub : menu);
        (id == 42007 ? sub : menu)->addAction(items[id]);
    }
    emit menu->aboutToShow();
    emit sub->aboutToShow();

    struct Case {
        unsigned id;
        bool enabled;
        bool checked;
    } cases[] = {
        {42001, false, false}, {42002, true, false}, {42003, false, false}, {42004, true, true},
        {42005, false, true},  {42006, true, true},  {42007, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(items[c.id]->isEnabled(), c.enabled) << c.id;
        EXPECT_EQ(items[c.id]->isChecked(), c.checked) << c.id;
    }
    EXPECT_EQ(items[42006]->text(), "Zoom 200%");
    ASSERT_NE(items[42006]->actionGroup(), nullptr) << "drawn as an option";
    EXPECT_TRUE(items[42006]->actionGroup()->isExclusive());

    // The state follows the handlers the next time the menu opens.
    canPaste = false;
    emit menu->aboutToShow();
    EXPECT_TRUE(items[42003]->isEnabled());
    // Without the document the item whose handler it had is disabled.
    TraceWorld::FrameOf(document)->close();
    emit menu->aboutToShow();
    EXPECT_FALSE(items[42002]->isEnabled());
}

TEST_F(QzCommandRoutingTest, ACommandDisabledSinceItsItemWasUpdatedDoesNotRun) {
    TraceWorld world;
    bool allowed = true;
    int runs = 0;
    world.app.AddCommand(43000, [&runs] { ++runs; });
    world.app.AddUpdateCommandUI(43000, [&allowed](QzCmdUI* cmdUI) { cmdUI->Enable(allowed); });
    QzCommandAction item(43000, world.main, "Go");
    QzCmdUI::UpdateActions({&item}, world.main);
    ASSERT_TRUE(item.isEnabled());

    item.trigger();
    EXPECT_EQ(runs, 1);
    allowed = false;  // the item still shows it enabled, as a key press finds it
    item.trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(QzCommandRoutingTest, ToolBarsAndKeyedItemsAreBroughtUpToDateOnIdlePassZero) {
    TraceWorld world;
    bool on = false;
    world.app.AddCommand(44000, [] {});
    world.app.AddUpdateCommandUI(44000, [&on](QzCmdUI* cmdUI) { cmdUI->SetCheck(on ? 1 : 0); });
    world.app.AddCommand(44002, [] {});
    world.app.AddUpdateCommandUI(44002, [&on](QzCmdUI* cmdUI) { cmdUI->Enable(on); });
    QToolBar* bar = world.main->addToolBar("Tools");
    auto* handled = new QzCommandAction(44000, world.main, "Handled", bar);
    auto* unhandled = new QzCommandAction(44001, world.main, "Unhandled", bar);
    bar->addAction(handled);
    bar->addAction(unhandled);
    // Menu items: one with a key, whose key Qt ignores while it is disabled,
    // and one without.
    QMenu* menu = world.main->menuBar()->addMenu("Edit");
    auto* keyed = new QzCommandAction(44002, world.main, "Paste", menu);
    keyed->setShortcut(QKeySequence("Ctrl+V"));
    auto* plain = new QzCommandAction(44002, world.main, "Paste Special", menu);
    menu->addActions({keyed, plain});
    keyed->setEnabled(false);
    plain->setEnabled(false);

    on = true;
    world.app.OnIdle(1);
    EXPECT_FALSE(handled->isChecked()) << "pass 1 leaves the items alone";
    EXPECT_TRUE(unhandled->isEnabled());
    EXPECT_FALSE(keyed->isEnabled());
    world.app.OnIdle(0);
    EXPECT_TRUE(handled->isChecked());
    EXPECT_TRUE(handled->isEnabled());
    EXPECT_FALSE(unhandled->isEnabled());
    EXPECT_TRUE(keyed->isEnabled());
    EXPECT_FALSE(plain->isEnabled()) << "waits until its menu opens";
}

TEST_F(QzCommandRoutingTest, PromptsAndTipsComeFromTheCommandsString) {
    QzResourceScope strings(ui_test::FixtureModule());
    struct Case {
        unsigned id;
        const char* prompt;
        const char* tip;
    } cases[] = {
        {kIdFileSave, "Save the picture under its name", "Save"},
        {kIdFileSaveAs, "Save the picture under a new name", "Save As"},  // no tip: the text
        {kIdFileClose, "", "Close"},                                      // no string
    };
    for (const Case& c : cases) {
        const QString text = c.id == kIdFileSave     ? "Save"
                             : c.id == kIdFileSaveAs ? "Save As"
                                                     : "Close";
        QzCommandAction item(c.id, nullptr, text);
        EXPECT_EQ(item.statusTip().toStdString(), c.prompt) << c.id;
        EXPECT_EQ(item.toolTip().toStdString(), c.tip) << c.id;
        EXPECT_EQ(QzCommandAction::IdOf(&item), c.id);
    }
    QAction plain;
    EXPECT_EQ(QzCommandAction::IdOf(&plain), 0u);
}

}  // namespace
