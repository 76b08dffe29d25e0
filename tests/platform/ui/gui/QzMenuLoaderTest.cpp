// Menus made from the program's resource module.
#include "platform/ui/QzMenuLoader.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <memory>
#include <vector>

#include "browser/index/QzIndexCommandIds.h"
#include "platform/ui/QzCmdTarget.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzCommandAction.h"
#include "resources/QzCommandIds.h"
#include "resources/QzMenuIds.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

// A context menu is the first pop-up of its resource; each time it opens its
// items ask the target, so a command without a handler, or one its update
// handler turns off, is disabled; choosing an item runs the command.
TEST(QzMenuLoader, AContextMenuIsItsFirstPopUpKeptUpToDateThroughItsTarget) {
    ui_test::EnsureUiApplication();
    // LoadContextMenu is given no module and works from the current one, which is shared state;
    // the module in use before is kept here and put back at the end.
    QzResourceModule* previous = QzResourceModule::Current();
    QzResourceModule::SetCurrent(ui_test::ProgramModule());
    ASSERT_NE(QzResourceModule::Current(), nullptr);

    QzCmdTarget target;
    int opened = 0;
    target.AddCommand(kIdFileOpen, [&] { ++opened; });
    // kDelete gets a handler as well as an update handler, so that its disabled state below can
    // come only from the update handler, while kProperties is left without a handler.
    target.AddCommand(QzIndexCmd::kDelete, [] {});
    target.AddUpdateCommandUI(QzIndexCmd::kDelete, [](QzCmdUI* ui) { ui->Enable(false); });

    std::unique_ptr<QMenu> menu(
        QzMenuLoader::LoadContextMenu(kMenuFolderContextOne, &target, nullptr));
    ASSERT_NE(menu, nullptr);
    std::vector<unsigned> ids;
    for (QAction* action : menu->actions()) ids.push_back(QzCommandAction::IdOf(action));
    // Separators have no command, and IdOf gives 0 for them: the first 0 is at index 3, after
    // three commands, which the isSeparator check below confirms.
    EXPECT_EQ(ids, (std::vector<unsigned>{kIdFileOpen,
                                          QzIndexCmd::kProperties,
                                          QzIndexCmd::kSlideShow,
                                          0,
                                          QzIndexCmd::kPlaySound,
                                          QzIndexCmd::kRecordSound,
                                          QzIndexCmd::kDeleteSound,
                                          0,
                                          QzIndexCmd::kRotateLeft,
                                          QzIndexCmd::kRotateRight,
                                          QzIndexCmd::kRotate180,
                                          QzIndexCmd::kConvert,
                                          QzIndexCmd::kResize,
                                          0,
                                          QzIndexCmd::kRenamePicture,
                                          QzIndexCmd::kBatchRename,
                                          QzIndexCmd::kDelete,
                                          0,
                                          kIdFilePrint,
                                          QzIndexCmd::kMail,
                                          QzIndexCmd::kSetWallpaper,
                                          QzIndexCmd::kSendToCamera}));
    EXPECT_TRUE(menu->actions()[3]->isSeparator());

    // Stands in for opening the menu. The items are brought up to date on this signal, so the
    // enabled states below must not be read before it.
    emit menu->aboutToShow();
    // Finds an item by its command id, or gives null when there is none. The cast gives both
    // returns the same type, which a lambda without a written return type needs.
    const auto item = [&](unsigned id) {
        for (QAction* action : menu->actions())
            if (QzCommandAction::IdOf(action) == id) return action;
        return static_cast<QAction*>(nullptr);
    };
    EXPECT_TRUE(item(kIdFileOpen)->isEnabled());
    EXPECT_FALSE(item(QzIndexCmd::kDelete)->isEnabled());      // turned off
    EXPECT_FALSE(item(QzIndexCmd::kProperties)->isEnabled());  // no handler
    EXPECT_EQ(item(kIdFileOpen)->text(), QStringLiteral("&Open"));
    // QAction::trigger does nothing on a disabled action, so the count of 1 also depends on the
    // update above having left the item enabled.
    item(kIdFileOpen)->trigger();
    EXPECT_EQ(opened, 1);

    // A menu the module does not have.
    EXPECT_EQ(QzMenuLoader::LoadContextMenu(1, &target, nullptr), nullptr);
    QzResourceModule::SetCurrent(previous);
}
