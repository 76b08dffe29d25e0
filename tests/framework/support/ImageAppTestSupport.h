// An image application for tests: a plain main frame, fixed memory and
// free-space figures in place of the machine's, and a record of how the
// tiled memory was started.
#pragma once

#include <string>

#include "core/tiled/QzTmm.h"
#include "framework/app/QzXImageApplication.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzDocTemplate.h"
#include "platform/ui/QzMainFrame.h"
#include "platform/ui/QzView.h"

namespace image_app_test {

class FakeMachineApp : public QzXImageApplication
{
public:
    uint64_t physicalBytes = 64ull << 20;
    uint64_t freeBytes = 1ull << 40;
    uint64_t startedBudget = 0;
    QzTmmSpillFileSpec startedSpill;
    int startCalls = 0;

    uint64_t GetPhysicalMemoryBytes() const override { return physicalBytes; }
    uint64_t GetFreeBytes(const std::string&) const override { return freeBytes; }
    int InitializeTiledMemory(uint64_t budgetBytes, const QzTmmSpillFileSpec& spill) override {
        ++startCalls;
        startedBudget = budgetBytes;
        startedSpill = spill;
        return QzXImageApplication::InitializeTiledMemory(budgetBytes, spill);
    }
    QzMainFrame* CreateMainFrame() override {
        auto* frame = new QzMainFrame;
        frame->resize(800, 600);
        return frame;
    }
    int AddDocTemplates() override {
        AddDocTemplate(new QzDocTemplate(
                           0, [] { return static_cast<QzDocument*>(nullptr); },
                           [] { return new QzChildFrame; }, [] { return new QzView; }),
                       0x10000);
        return 1;
    }
};

}  // namespace image_app_test
