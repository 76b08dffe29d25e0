// The program's help: a page per window kind, installed beside the program,
// that names every menu and command the window offers.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "resources/QzMenuIds.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

// The page's text with its runs of white space made one blank, as a
// browser shows it.
std::string ReadPage(const std::string& name) {
    std::ifstream in(QzResourceModule::InstallFolder() + "/help/" + name);
    std::stringstream text;
    text << in.rdbuf();
    std::string shown;
    for (char c : text.str()) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank)
            shown += c;
        else if (!shown.empty() && shown.back() != ' ')
            shown += ' ';
    }
    return shown;
}

// A menu text as the user reads it: without its mnemonic mark, its key and
// the dots of a command that asks first.
std::string Readable(const char* text) {
    std::string readable;
    for (const char* c = text; *c && *c != '\t'; ++c)
        if (*c != '&') readable += *c;
    while (!readable.empty() && readable.back() == '.') readable.pop_back();
    return readable;
}

// The texts of menu's items and of its pop-ups', that the page does not name.
void Unnamed(const QzResourceModule& module, unsigned menu, const std::string& page,
             std::vector<std::string>* out) {
    for (const QzMenuItem& item : module.MenuItems(menu)) {
        if (item.kind == kQzMenuSeparator) continue;
        const std::string text = Readable(item.text);
        // The recent filters' items are numbers until they take a name.
        const bool number = text.size() == 1 && text[0] >= '1' && text[0] <= '9';
        if (!number && page.find(text) == std::string::npos) out->push_back(text);
        if (item.kind == kQzMenuPopup) Unnamed(module, item.id, page, out);
    }
}

}  // namespace

TEST(VelmoraHelp, EachWindowKindsPageNamesItsCommands) {
    std::unique_ptr<QzResourceModule> module(QzResourceModule::OpenProgramModule());
    ASSERT_NE(module, nullptr);
    using namespace qzvelmora;
    const struct {
        const char* page;
        std::vector<unsigned> menus;
    } pages[] = {
        {"main-window.html", {kResMainFrame, kMenuDriveTreeContext}},
        {"folder-index.html",
         {kResFolderIndexTemplate, kMenuFolderContextOne, kMenuFolderContextSeveral,
          kMenuFolderContextNone}},
        {"camera-index.html",
         {kResCameraIndexTemplate, kMenuCameraContextOne, kMenuCameraContextSeveral,
          kMenuCameraContextNone}},
        {"picture-window.html", {kResImageTemplate, kMenuImageContext}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const std::string page = ReadPage(p.page);
        ASSERT_FALSE(page.empty()) << "not installed";
        std::vector<std::string> unnamed;
        for (unsigned menu : p.menus) {
            const std::vector<QzMenuItem> items = module->MenuItems(menu);
            ASSERT_FALSE(items.empty()) << menu;
            // A context menu is its first pop-up, whose title nobody sees.
            if (menu != kResMainFrame && menu != kResFolderIndexTemplate &&
                menu != kResCameraIndexTemplate && menu != kResImageTemplate)
                Unnamed(*module, items.front().id, page, &unnamed);
            else
                Unnamed(*module, menu, page, &unnamed);
        }
        EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);
    }
}

// Help Topics opens the page string 61498 names in the program folder; it
// leads to every window's page, the movie window's included.
TEST(VelmoraHelp, TheFirstPageLeadsToEveryWindow) {
    std::unique_ptr<QzResourceModule> module(QzResourceModule::OpenProgramModule());
    ASSERT_NE(module, nullptr);
    const char* first = module->FindString(kIdsHelpFile);
    ASSERT_NE(first, nullptr);
    const std::string page = ReadPage(std::string(first).substr(std::string("help/").size()));
    ASSERT_FALSE(page.empty()) << first;
    for (const char* link : {"main-window.html", "folder-index.html", "camera-index.html",
                             "picture-window.html", "movie-window.html"}) {
        EXPECT_NE(page.find(std::string("href=\"") + link + "\""), std::string::npos) << link;
        EXPECT_FALSE(ReadPage(link).empty()) << link;
    }
}
