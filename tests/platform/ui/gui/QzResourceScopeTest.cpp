// The resource module guard: within it every text comes from its module,
// nested guards included, and the module before comes back however the call
// ends.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/QzCommandAction.h"
#include "resources/QzCommandIds.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace {

// Looks text 2 up afresh on every call, so the result tells which module is in use at that moment.
// A null result becomes "(none)", as a std::string must not be made from a null pointer.
std::string ApplicationName() {
    const char* text = QzFindResourceString(2);
    return text != nullptr ? text : "(none)";
}

TEST(QzResourceScopeTest, TextsComeFromTheModuleInUseForTheLengthOfTheCall) {
    ui_test::EnsureUiApplication();
    ASSERT_NE(ui_test::ProgramModule(), nullptr);
    ASSERT_NE(ui_test::FixtureModule(), nullptr);
    QzResourceModule* before = QzResourceModule::Current();
    QzResourceModule::SetCurrent(ui_test::ProgramModule());
    EXPECT_EQ(ApplicationName(), "Velmora Pixenta");
    {
        QzResourceScope fixture(ui_test::FixtureModule());
        EXPECT_EQ(ApplicationName(), "Fixture Program");
        EXPECT_EQ(QzCommandAction(kIdFileSave, nullptr).toolTip(), "Save");
        {
            // A null module is a setting of its own: it hides the fixture module instead of
            // falling back to it.
            QzResourceScope none(nullptr);
            EXPECT_EQ(ApplicationName(), "(none)");
        }
        EXPECT_EQ(ApplicationName(), "Fixture Program");
        try {
            QzResourceScope program(ui_test::ProgramModule());
            // Unwinding destroys the inner guard before the catch is entered, so the fixture
            // module is back by the next check.
            throw std::runtime_error("the call fails");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(ApplicationName(), "Fixture Program");
    }
    EXPECT_EQ(ApplicationName(), "Velmora Pixenta");
    QzResourceModule::SetCurrent(before);
}

}  // namespace
