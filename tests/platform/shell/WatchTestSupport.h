// What the tests of the mount and folder watchers share: one application for
// the event loop they report through.
#pragma once

#include <QCoreApplication>

namespace shell_test {

// The tests of one program share one application, whoever makes it first.
inline void EnsureEventLoop() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "shell_test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // lives as long as the test program
}

}  // namespace shell_test
