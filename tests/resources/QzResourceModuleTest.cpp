/*
 * Checks how a resource module is found and opened, which files are refused, and how texts are
 * copied out of it. Opening gives either a module, which the caller owns, or null with the reason
 * in the error string. Text loading takes no module argument: it reads from the current one, so
 * SetCurrent has to come before QzLoadString. Destroying that module also clears the current one.
 */
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

TEST(QzResourceModule, OpensTheModuleNamedByTheProgramsString3) {
    // The file name is needed before a module can be opened, so it is asked of the class and not
    // of a module.
    const char* name = QzResourceModule::ProgramString(kIdsResourceModuleFile);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(QzResourceModule::ProgramString(kIdsApplicationName),
              nullptr);  // that one is the module's

    std::string error;
    std::unique_ptr<QzResourceModule> module(QzResourceModule::OpenProgramModule(&error));
    ASSERT_NE(module, nullptr) << error;
    // From the program's own folder, which is where the tests run from.
    EXPECT_EQ(module->Path(), std::string(VP_BINARY_DIR) + "/" + name);
    EXPECT_EQ(QzResourceModule::InstallFolder(), VP_BINARY_DIR);
    // The module holds the same text under the same id, so the two copies must agree.
    ASSERT_NE(module->FindString(kIdsResourceModuleFile), nullptr);
    EXPECT_STREQ(module->FindString(kIdsResourceModuleFile), name);
}

TEST(QzResourceModule, RefusesWhatIsNotAPlainModuleOfTheInstallFolder) {
    // A name with a folder in it must fail with the plain-name reason and not with "does not
    // load", so the two kinds of refusal stay distinct.
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {
        {nullptr, "plain file name"},
        {"", "plain file name"},
        {".", "plain file name"},
        {"..", "plain file name"},
        {"../bin/VelmoraResources.so", "plain file name"},
        {"/tmp/VelmoraResources.so", "plain file name"},
        {"NoSuchModule.so", "does not load"},
        {"libqzresources.so", "no string table"},  // a library, but no resource module
        {"TestDuplicateIds.so", "string 7 is given twice"},
        {"TestMenuLoop.so", "menu 10 contains itself"},
        {"TestMenuMissing.so", "menu 10 item 12 opens a menu that is not there"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case keeps an earlier reason from satisfying a later check.
        std::string error;
        std::unique_ptr<QzResourceModule> module(QzResourceModule::Open(c.name, &error));
        EXPECT_EQ(module, nullptr) << (c.name ? c.name : "null");
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The result is the number of characters copied, without the terminator: size 5 gives "JPEG" and
// 4.
TEST(QzResourceModule, StringLoader) {
    std::unique_ptr<QzResourceModule> module(QzResourceModule::OpenProgramModule());
    ASSERT_NE(module, nullptr);
    QzResourceModule::SetCurrent(module.get());

    struct Case {
        unsigned id;
        int size;
        const char* want;  // null: no text, the buffer stays as it was
    } cases[] = {
        // The file-kind texts and the program's name, byte for byte.
        {kIdsKindJpeg, 64, "JPEG Images (*.jpg)"},
        {kIdsKindTiff, 64, "TIFF Images (*.tif)"},
        {kIdsKindBmp, 64, "BMP Images (*.bmp)"},
        {kIdsApplicationName, 64, "Velmora Pixenta"},
        {kIdsKindJpeg, 5, "JPEG"},  // cut to size - 1 and terminated
        {kIdsKindJpeg, 1, ""},
        {0, 64, nullptr},
        {64999, 64, nullptr},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The filler shows whether the buffer was touched. Size 1 and an unknown id both return 0,
        // but the first writes a terminator at buffer[0] and the second leaves '#'. The zero at
        // the end keeps string comparison within the buffer.
        std::memset(buffer, '#', sizeof(buffer));
        buffer[63] = '\0';
        const int n = QzLoadString(c.id, buffer, c.size);
        if (c.want == nullptr) {
            EXPECT_EQ(n, 0) << c.id;
            EXPECT_EQ(buffer[0], '#') << c.id;
            EXPECT_EQ(QzFindResourceString(c.id), nullptr);
        } else {
            EXPECT_EQ(n, static_cast<int>(std::strlen(c.want))) << c.id;
            EXPECT_STREQ(buffer, c.want) << c.id;
        }
    }
    // A null buffer gives 0 even though the id has a text.
    EXPECT_EQ(QzLoadString(kIdsKindJpeg, nullptr, 10), 0);

    // Once the current module goes, no id has a text.
    module.reset();
    EXPECT_EQ(QzResourceModule::Current(), nullptr);
    char buffer[8] = "keep";
    // With no current module a known id behaves like an unknown one: 0 is returned and the buffer
    // keeps its content.
    EXPECT_EQ(QzLoadString(kIdsKindJpeg, buffer, 8), 0);
    EXPECT_STREQ(buffer, "keep");
}

}  // namespace
