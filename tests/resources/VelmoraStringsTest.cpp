// The program's texts: every text id the code names is in the resource
// module, and the code names its texts by those ids only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "resources/QzResourceModule.h"

namespace {

std::string ReadSource(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The ids the ids header names: each constant's number, and the numbers of
// the ranges its comments give ("Compression 1 .. 6 are 7101 .. 7106",
// "macro 0, 1: 7310, 7311"). A constant the reading does not understand is a
// fault of its own, so that no id slips past.
struct NamedIds {
    std::set<unsigned> ids;
    std::vector<std::string> unread;
};

NamedIds ReadNamedIds(const std::string& header) {
    NamedIds named;
    std::map<std::string, unsigned> byName;
    const std::regex number(R"(^constexpr unsigned (kIds\w+) = (\d+);)");
    const std::regex alias(R"(^constexpr unsigned (kIds\w+) = (kIds\w+);)");
    const std::regex range(R"((\d+) \.\. (\d+) are (\d+) \.\. (\d+))");
    const std::regex pair(R"((\d+), (\d+): (\d+), (\d+))");
    // A function that picks among the named ids names none of its own.
    const std::regex function(R"(^constexpr [\w ]+ \w+\()");
    std::istringstream lines(header);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_search(line, m, number)) {
            byName[m[1]] = unsigned(std::stoul(m[2]));
            named.ids.insert(unsigned(std::stoul(m[2])));
        } else if (std::regex_search(line, m, alias)) {
            if (!byName.count(m[2])) named.unread.push_back(line);
        } else if (std::regex_search(line, m, function)) {
            continue;
        } else if (line.rfind("constexpr", 0) == 0) {
            named.unread.push_back(line);
            continue;
        }
        for (const std::regex* ids : {&range, &pair}) {
            if (!std::regex_search(line, m, *ids)) continue;
            for (unsigned id = unsigned(std::stoul(m[3])); id <= unsigned(std::stoul(m[4])); ++id)
                named.ids.insert(id);
        }
    }
    return named;
}

}  // namespace

// An id the code loads without a text in the module would show the bare
// number to the user.
TEST(VelmoraStrings, EveryNamedTextIsInTheModule) {
    std::unique_ptr<QzResourceModule> module(QzResourceModule::OpenProgramModule());
    ASSERT_NE(module, nullptr);
    const NamedIds named =
        ReadNamedIds(ReadSource(std::filesystem::path(VP_SOURCE_DIR) / "resources/QzStringIds.h"));
    EXPECT_TRUE(named.unread.empty()) << ::testing::PrintToString(named.unread);
    ASSERT_GT(named.ids.size(), 300u);
    std::vector<unsigned> missing;
    for (unsigned id : named.ids)
        if (!module->FindString(id)) missing.push_back(id);
    EXPECT_TRUE(missing.empty()) << "no text for " << ::testing::PrintToString(missing);
}

// The code asks for a text by a named id, never by a bare number, so that
// the check above sees every text it asks for.
TEST(VelmoraStrings, CodeNamesItsTextsByTheirIds) {
    const std::regex bare(
        R"(\b(LoadText|QzLoadString|QzFindResourceString|LoadResourceString|FormatResource|)"
        R"(SetTextId|SetStatusTextId|QzBrowserText|QzShowMessageId)\(\s*[0-9])");
    std::vector<std::string> found;
    const std::filesystem::path top(VP_SOURCE_DIR);
    for (const char* folder : {"app", "browser", "camera", "editing", "framework", "imagefiles",
                               "media", "servers", "core", "platform", "panorama"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            std::istringstream lines(ReadSource(entry.path()));
            std::string line;
            for (int n = 1; std::getline(lines, line); ++n)
                if (std::regex_search(line, bare))
                    found.push_back(entry.path().lexically_relative(top).string() + ":" +
                                    std::to_string(n) + ": " + line);
        }
    }
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}
