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
#include "tests/app/panes/gui/FolderIndexAppSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"

namespace folder_index_test {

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
class FolderIndexApp : public folder_index_app::FolderIndexAppTest
{
protected:
    void SetUp() override {
        QzSetMessageBoxHandler([this](const QzMessageBoxRequest& r) {
            messages_.push_back(r.text.toStdString());
            return QMessageBox::Ok;
        });
        folder_index_app::FolderIndexAppTest::SetUp();
    }

    // Shows the folder in the index window; null when it did not come up.
    VelmoraDiskContactSheetDocument* ShowFolder(const std::string& folder) {
        return folder_index_app::FolderIndexAppTest::ShowFolder(
            QFileInfo(QString::fromStdString(folder)).absoluteFilePath());
    }

    std::vector<std::string> messages_;
};

}  // namespace folder_index_test
