// A message box asked for where there is no widget application (tools,
// tests without windows) goes to the log instead of aborting the program.
#include <gtest/gtest.h>

#include <QApplication>

#include "framework/controls/QzMessageBox.h"

namespace {

TEST(QzMessageBoxWithoutWindows, AnswersNoButton) {
    ASSERT_EQ(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    QzMessageBoxRequest request;
    request.text = QStringLiteral("Replace the file?");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    EXPECT_EQ(QzMessageBox(request), QMessageBox::NoButton);
}

}  // namespace
