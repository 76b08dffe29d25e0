// Shared by the printing tests: a paper context that records what is drawn
// on it instead of drawing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/image/QzXImage.h"
#include "framework/app/QzXUIContext.h"
#include "framework/drawing/QzXMemoryDC.h"
#include "framework/text/QzXFontInfo.h"

namespace print_test {

struct DrawnText {
    std::string text;
    QzRect rect;
    int pointSize, resolution, align, bold, backgroundMode;
    int r, g, b;
};

// Paper of width x height dots at dpi, no unprintable offset.
class RecordingPaper : public QzXMemoryDC
{
public:
    RecordingPaper(int dpi, double widthInches, double heightInches)
        : dpi_(dpi), width_(int(widthInches * dpi + 0.5)), height_(int(heightInches * dpi + 0.5)) {}

    std::vector<DrawnText> texts;
    std::vector<QzRect> pictures;  // where each picture was drawn
    int pages = 0;

    int GetResolution() override { return dpi_; }
    int GetPhysicalWidth() override { return width_; }
    int GetPhysicalHeight() override { return height_; }
    int GetPhysicalOffsetX() override { return 0; }
    int GetPhysicalOffsetY() override { return 0; }
    int StartPage() override { return ++pages, 1; }
    int EndPage() override { return 1; }
    int BeginDraw(const QzRect&) override { return 0; }
    int EndDraw() override { return 0; }
    int DrawImagePart(const QzRect& dst, QzXImage*, const QzRect&, QzXProgress*) override {
        pictures.push_back(dst);
        return 0;
    }
    void DrawText(const QzString& text, const QzRect& rect, QzXFontInfo* font, int align) override {
        const uint8_t* c = font->GetTextColor();
        texts.push_back({text.GetText(), rect, font->GetPointSize(), font->GetResolution(), align,
                         font->GetBold(), font->GetBackgroundMode(), c[0], c[1], c[2]});
    }

private:
    int dpi_, width_, height_;
};

// A progress context that shows nothing: it keeps the texts of the
// outermost level and answers a cancel when cancel says so.
class ProgressRecorder : public QzXUIContext
{
public:
    void Begin() override {}
    void SetText(int level, const char* text) override {
        if (level == 1 && text && *text) texts.push_back(text);
    }
    int IsCancelled() override { return cancel && cancel() ? 1 : 0; }

    std::vector<std::string> texts;
    std::function<bool()> cancel;
};

inline bool SameRect(const QzRect& a, int left, int top, int right, int bottom) {
    return a.left == left && a.top == top && a.right == right && a.bottom == bottom;
}

}  // namespace print_test
