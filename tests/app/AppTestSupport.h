// Helpers shared by the application shell's tests.
#pragma once

#include <QCoreApplication>
#include <memory>
#include <string>

#include "resources/QzResourceModule.h"

namespace app_test {

// The tests of one program share one application, whoever makes it first.
inline void EnsureCoreApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "app_test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // lives as long as the test program
}

// The program's resource module as the current one while the object lives.
class ProgramStrings
{
public:
    ProgramStrings()
        : m_previous(QzResourceModule::Current()), m_module(QzResourceModule::OpenProgramModule()) {
        QzResourceModule::SetCurrent(m_module.get());
    }
    ~ProgramStrings() { QzResourceModule::SetCurrent(m_previous); }
    ProgramStrings(const ProgramStrings&) = delete;
    ProgramStrings& operator=(const ProgramStrings&) = delete;

    bool IsOpen() const { return m_module != nullptr; }
    // The text of the id, empty when the module has none.
    static std::string Text(unsigned id) {
        const char* text = QzFindResourceString(id);
        return text ? text : "";
    }

private:
    QzResourceModule* m_previous;
    std::unique_ptr<QzResourceModule> m_module;
};

}  // namespace app_test
