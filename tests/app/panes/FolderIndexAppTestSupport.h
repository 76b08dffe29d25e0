// The program started as it starts for a user (no splash, a fresh
// configuration, its own caches), with a folder shown in its index window:
// what the folder index's end-to-end tests share.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFileInfo>
#include <memory>
#include <string>
#include <vector>

#include "app/application/QzXVelmoraApplication.h"
#include "app/frame/QzXVelmoraAppFrameWindow.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "browser/tree/QzXDriveView.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/broker/QzXCatalogServer.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"

namespace folder_index_test {

class IndexApp : public QzXVelmoraApplication
{
public:
    QString serverName;
    QString InstanceServerName() const override { return serverName; }
    QStringList CommandLineArguments() const override {
        return {QStringLiteral("velmora-pixenta"), QStringLiteral("-nosplash")};
    }
    void LoadProfileSettings() override {}
};

// Selects the one picture named name, as a click on it does; false when
// the index does not list it.
inline bool SelectOnly(VelmoraDiskContactSheetDocument* index, const QString& name) {
    for (int position = 0; position < index->GetCount(); ++position) {
        QzString shown;
        QzCS_ImageFileName(index->GetKeyAt(position), &shown);
        if (name != QString::fromUtf8(shown.GetText())) continue;
        index->ClearSelection();
        index->SelectKey(index->GetKeyAt(position));
        return true;
    }
    return false;
}

// Starts the program; every message box is kept in messages_ and answered OK.
class FolderIndexApp : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        QzSetMessageBoxHandler([this](const QzMessageBoxRequest& r) {
            messages_.push_back(r.text.toStdString());
            return QMessageBox::Ok;
        });
        app_ = std::make_unique<IndexApp>();
        app_->serverName = QStringLiteral("velmora-index-%1").arg(::getpid());
        ASSERT_TRUE(app_->InitInstance());
        started_ = true;
        app_->GetAppFrame()->GetDriveView()->SetOpenFolderHandler(nullptr);
    }
    void TearDown() override {
        QzSetMessageBoxHandler({});
        if (started_) app_->ExitInstance();
        app_.reset();
    }

    // Shows the folder in the index window; null when it did not come up.
    VelmoraDiskContactSheetDocument* ShowFolder(const std::string& folder) {
        app_->ShowFolderInIndex(QFileInfo(QString::fromStdString(folder)).absoluteFilePath());
        return app_->GetFolderIndexDocument();
    }

    std::vector<std::string> messages_;
    TestConfigHome configHome_;
    TestTempDir cache_;
    TestTempDir runtime_;
    ScopedEnvVar cacheEnv_{"XDG_CACHE_HOME", cache_.path()};
    ScopedEnvVar runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
    std::unique_ptr<IndexApp> app_;
    bool started_ = false;
};

}  // namespace folder_index_test
