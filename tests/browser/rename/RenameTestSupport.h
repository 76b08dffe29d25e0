// What the rename tests share: an application for the dialogs, the
// program's texts, message boxes answered from a script, and a folder of
// small distinct files.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "browser/QzBrowserText.h"
#include "framework/controls/QzMessageBox.h"
#include "resources/QzResourceModule.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestTempDir.h"

namespace rename_test {

inline void EnsureApplication() {
    static std::unique_ptr<QzResourceModule> module;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "rename_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the test program
    }
    if (!QzResourceModule::Current()) {
        module.reset(QzResourceModule::OpenProgramModule());
        QzResourceModule::SetCurrent(module.get());
    }
}

// Answers message boxes from a list (OK when it runs out) and keeps their
// texts; the real boxes come back when it goes.
class ScriptedBoxes
{
public:
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<QString> texts;

    ScriptedBoxes() {
        previous_ = QzSetMessageBoxHandler([this](const QzMessageBoxRequest& request) {
            texts.push_back(request.text);
            if (answers.empty()) return QMessageBox::Ok;
            const QMessageBox::StandardButton answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~ScriptedBoxes() { QzSetMessageBoxHandler(previous_); }

private:
    QzMessageBoxHandler previous_;
};

// Files with contents of their own, so that a mix-up shows.
inline void MakeFiles(const std::string& folder, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        QFile file(QString::fromStdString(folder + "/" + name));
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray("contents of ") + name);
    }
}

inline QStringList FilesIn(const std::string& folder) {
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name);
}

}  // namespace rename_test
