// The program's menus as its resource module gives them.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/application/QzVelmoraIds.h"
#include "resources/QzMenuIds.h"
#include "resources/QzResourceModule.h"

namespace {

// The letter after the single '&' of text, 0 when there is none.
char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&' && text[i + 1] != '&')
            return static_cast<char>(std::tolower(text[i + 1]));
    return 0;
}

struct MenuWalk {
    const QzResourceModule& module;
    std::map<std::string, unsigned> keys;  // key -> command, over one menu bar
    std::vector<std::string> faults;

    void Walk(unsigned menu, const std::string& path) {
        std::set<char> mnemonics;
        for (const QzMenuItem& item : module.MenuItems(menu)) {
            if (item.kind == kQzMenuSeparator) continue;
            std::string text = item.text;
            const size_t tab = text.find('\t');
            const std::string key = tab == std::string::npos ? "" : text.substr(tab + 1);
            text = text.substr(0, tab);
            const std::string where = path + " > " + text;
            const char mnemonic = MnemonicOf(text);
            if (mnemonic == 0)
                faults.push_back(where + ": no mnemonic");
            else if (!mnemonics.insert(mnemonic).second)
                faults.push_back(where + ": mnemonic '" + mnemonic + "' taken twice");
            if (item.kind == kQzMenuPopup) {
                Walk(item.id, where);
                continue;
            }
            if (key.empty()) continue;
            // One key may name one command only: a second item with the same
            // command (Tool Bar in two menus) is fine.
            const auto [at, added] = keys.emplace(key, item.id);
            if (!added && at->second != item.id)
                faults.push_back(where + ": key " + key + " taken twice");
        }
    }
};

}  // namespace

// Each window kind has a menu bar; within it every item has its own
// mnemonic among its neighbours, and no key names two commands.
TEST(VelmoraMenus, EveryWindowKindHasMenusWithDistinctMnemonicsAndKeys) {
    std::unique_ptr<QzResourceModule> module(QzResourceModule::OpenProgramModule());
    ASSERT_NE(module, nullptr);
    using namespace qzvelmora;
    for (unsigned bar :
         {kResMainFrame, kResImageTemplate, kResFolderIndexTemplate, kResCameraIndexTemplate}) {
        SCOPED_TRACE(bar);
        EXPECT_TRUE(module->HasMenu(bar));
        MenuWalk walk{*module, {}, {}};
        walk.Walk(bar, std::to_string(bar));
        EXPECT_TRUE(walk.faults.empty()) << ::testing::PrintToString(walk.faults);
        EXPECT_FALSE(walk.keys.empty());
    }
}

// A context menu shows its first pop-up, whose items follow the same rules.
TEST(VelmoraMenus, ContextMenusHaveTheirItemsInAFirstPopUp) {
    std::unique_ptr<QzResourceModule> module(QzResourceModule::OpenProgramModule());
    ASSERT_NE(module, nullptr);
    for (unsigned menu : {kMenuFolderContextOne, kMenuFolderContextSeveral, kMenuFolderContextNone,
                          kMenuCameraContextOne, kMenuCameraContextSeveral, kMenuCameraContextNone,
                          kMenuDriveTreeContext}) {
        SCOPED_TRACE(menu);
        const std::vector<QzMenuItem> items = module->MenuItems(menu);
        ASSERT_FALSE(items.empty());
        ASSERT_EQ(items.front().kind, kQzMenuPopup);
        MenuWalk walk{*module, {}, {}};
        walk.Walk(items.front().id, std::to_string(menu));
        EXPECT_TRUE(walk.faults.empty()) << ::testing::PrintToString(walk.faults);
        EXPECT_FALSE(module->MenuItems(items.front().id).empty());
    }
}
