// Shared by the image document and image view tests: an image application
// with the tiled memory running, filters whose flag words and answers a test
// sets, tools that log what they are asked, a view that shows a fixed part of
// the picture at 1:1, and pixel helpers.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/image/QzImageTypes.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/documents/QzXDisplayList.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/services/QzXFilterRegistry.h"
#include "framework/services/QzXToolManager.h"
#include "framework/windows/QzXView.h"
#include "tests/framework/support/ImageAppTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace image_doc_test {

// A filter whose flags, run and parameter block the test decides; it logs
// what the document handed it.
class ScriptedFilter : public QzXImageFilter
{
public:
    std::function<int(ScriptedFilter&)> run = [](ScriptedFilter&) { return 0; };
    QzXImage* source = nullptr;  // as set for the last run
    QzXImage* target = nullptr;
    int runs = 0;
    int applicable = 1;
    int dialogWasOn = -1;
    std::vector<uint8_t> parameters{1, 2, 3};
    std::vector<uint8_t> loaded;

    int Execute() override {
        ++runs;
        dialogWasOn = (flags1 & kDialogOn) ? 1 : 0;
        return run(*this);
    }
    int IsApplicable(QzXImage*, int) override { return applicable; }
    int GetParameterSize() override { return int(parameters.size()); }
    void SaveParameters(void* block) override {
        std::copy(parameters.begin(), parameters.end(), static_cast<uint8_t*>(block));
    }
    void LoadParameters(const void* block) override {
        const auto* bytes = static_cast<const uint8_t*>(block);
        loaded.assign(bytes, bytes + parameters.size());
    }
    void SetSource(QzXImage* picture, const QzRect*) override {
        if (picture) source = picture;
    }
    void SetTarget(QzXImage* picture, const QzRect*) override { target = picture; }
};

class LoggingTool : public QzXImageTool
{
public:
    LoggingTool(uint32_t kind, unsigned command, std::vector<std::string>* log)
        : kind_(kind), command_(command), log_(log) {}
    uint32_t GetKind() const override { return kind_; }
    uint32_t GetKindFamily() const override { return kind_ & 0xFFFF0000u; }
    unsigned GetCommandId() const override { return command_; }
    void Activate(QzView*) override { log_->push_back("activate " + std::to_string(kind_)); }
    void Cancel(QzView*) override { log_->push_back("cancel " + std::to_string(kind_)); }

private:
    uint32_t kind_;
    unsigned command_;
    std::vector<std::string>* log_;
};

// Shows the base picture at 1:1 from (left, top) of the picture, over a
// client area the test sets; counts what the document tells it.
class FixedView : public QzXView, public QzXImageCoordinates
{
public:
    int sizeChanged = 0;
    int updates = 0;
    int16_t left = 0;
    int16_t top = 0;

    void SetClient(int16_t width, int16_t height) { SetClientRect(QzRect(0, 0, width, height)); }
    void OnInitialDocument() override {}
    void Draw(QzXDisplayContext*, const QzRect&) override {}
    void RecalcSizes() override {}
    uint32_t GetDocumentKind() override { return 0x10000; }
    void DocumentSizeChanged() override { ++sizeChanged; }
    void OnUpdate(QzView*, long, void*) override { ++updates; }
    QzRect ClientToImageRect(const QzRect& client) const override {
        QzRect r = client;
        r.Offset(left, top);
        return r;
    }
    QzRect ImageToClientRect(const QzRect& image) const override {
        QzRect r = image;
        r.Offset(int16_t(-left), int16_t(-top));
        return r;
    }
};

// The image application with a clock the test steps and a default printer
// the test decides.
class ClockedApp : public image_app_test::FakeMachineApp
{
public:
    uint32_t tick = 0;
    bool hasPrinter = false;
    uint32_t TickCount() const override { return tick; }
    bool ProbeDefaultPrinter() const override { return hasPrinter; }
};

// The application of the document tests, with the tiled memory started in
// a private cache folder and an empty filter registry.
class ImageDocWorld
{
public:
    ImageDocWorld() {
        ui_test::EnsureUiApplication();
        ::setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
        started_ = app_.StartTiledMemory() == 1;
        registry_ = new QzXFilterRegistry;
        app_.SetFilterRegistry(registry_);
        app_.InitRecentFilters(4);
    }
    ~ImageDocWorld() {
        app_.SetFilterRegistry(nullptr);
        app_.DeleteRecentFilters();
        app_.StopTiledMemory();
    }
    bool Started() const { return started_; }
    ClockedApp& App() { return app_; }
    // Filters added here are deleted by the application with the registry.
    QzXFilterRegistry* Registry() { return registry_; }
    // The registry deletes the filter when the world ends.
    ScriptedFilter* AddFilter(unsigned command, int nameId, uint16_t flags1, uint16_t flags2) {
        auto* filter = new ScriptedFilter;
        filter->flags1 = flags1;
        filter->flags2 = flags2;
        registry_->Add(filter, nameId, command, command + 1000);
        return filter;
    }

private:
    TestTempDir cache_;
    ClockedApp app_;
    QzXFilterRegistry* registry_ = nullptr;  // owned by the application
    bool started_ = false;
};

// An RGB tiled picture filled with one colour.
inline QzXTmmImage* MakeTmmPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    auto* picture = new QzXTmmImage;
    if (picture->Create(kQzPixRGB, width, height, nullptr) != kQzOk) {
        delete picture;
        return nullptr;
    }
    const uint8_t colour[3] = {r, g, b};
    picture->FillColor(colour, picture->GetBounds(), kQzChanThree, 0);
    return picture;
}

inline std::vector<int> RgbAt(QzXImage* picture, int x, int y) {
    uint8_t pixel[3] = {0, 0, 0};
    picture->GetPixels(pixel, 3, QzRect(int16_t(x), int16_t(y), int16_t(x + 1), int16_t(y + 1)),
                       kQzChanThree, 1);
    return {pixel[0], pixel[1], pixel[2]};
}

// Selects rect of picture: mask 255 inside, 0 elsewhere.
inline void SelectRect(QzXImage* picture, const QzRect& rect) {
    picture->FillValue(0, picture->GetBounds(), kQzChanMask, 0);
    picture->FillValue(255, rect, kQzChanMask, 0);
    picture->SetHasMask(1);
}

// A document holding picture as its base, not deleted with its last view.
inline std::unique_ptr<QzXImageDocument> DocumentOf(QzXImage* picture) {
    QzXImageDocument::SetPendingImage(picture);
    auto document = std::make_unique<QzXImageDocument>();
    document->SetAutoDelete(false);
    document->InitNewDocument();
    document->SetModified(false);
    return document;
}

}  // namespace image_doc_test
