// The folder index commands' tests: the folder document over the real
// folder server, with recording views and its dialogs answered by the test.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzTmmConstants.h"
#include "platform/broker/QzXCatalogServer.h"
#include "platform/ui/QzCmdTarget.h"
#include "tests/browser/index/IndexTestSupport.h"

namespace CommandsTest {

// The folder document with recording views, its dialogs answered by the
// test and its settings from a map.
class RewriteIndex : public VelmoraDiskContactSheetDocument
{
public:
    std::function<int(QDialog*)> answer;
    IndexTest::RecordingView sheet;
    IndexTest::RecordingView table;
    int dialogs = 0;

    RewriteIndex() {
        sheet.shown = true;
        SetViews(&sheet, &table);
    }
    bool Open(const std::string& folder) {
        QzString location(folder.c_str());
        return OpenLocation(&location, 0);
    }
    int32_t KeyNamed(const std::string& wanted) const {
        for (int position = 0; position < GetCount(); ++position) {
            QzString name;
            QzCS_ImageFileName(GetKeyAt(position), &name);
            if (wanted == name.GetText()) return GetKeyAt(position);
        }
        return -1;
    }
    void Select(std::initializer_list<const char*> names) {
        ClearSelection();
        for (const char* name : names) AddToSelection(KeyNamed(name));
    }
    void Run(unsigned id) { OnCmdMsg(id, QzCmdCode::kCommand, nullptr); }

protected:
    int RunDialog(QDialog* dialog) override {
        ++dialogs;
        return answer ? answer(dialog) : QDialog::Rejected;
    }
    bool IncludeSubFolders() override { return false; }
};

// The tiled memory the working pictures live in, started for a test (the
// program starts it at start-up) and stopped after.
class TiledMemory
{
public:
    TiledMemory() : started_(!TmmIsStarted()) {
        if (started_) TmmInitialize(0, 512 * kTmmTileBytes, 0, nullptr, nullptr);
    }
    ~TiledMemory() {
        if (started_) TmmTerminate();
    }
    TiledMemory(const TiledMemory&) = delete;
    TiledMemory& operator=(const TiledMemory&) = delete;

private:
    bool started_;
};

}  // namespace CommandsTest
