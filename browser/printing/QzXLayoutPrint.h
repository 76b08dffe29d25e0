// The grid layout of the framework's thumbnail view printing: a page of rows
// x columns cells chosen by the print dialog's grid kind and the paper's
// orientation, each cell the largest square picture that fits it with its
// caption lines below it or beside it. The page has a header with the title
// and a footer with the page number, a quarter inch each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/QzString.h"
#include "framework/printing/QzXPrintPage.h"
#include "framework/text/QzXFontInfo.h"

class QzXLayoutPrintPage : public QzXPrintPage
{
public:
    static constexpr double kBandHeight = 0.25;  // header and footer, inches
    static constexpr int kTitlePointSize = 80;   // tenths of a point

    explicit QzXLayoutPrintPage(QzXDisplayContext* dc);
    void DrawHeader(QzXDisplayContext* dc, const QzRect& header) override;
    void DrawFooter(QzXDisplayContext* dc, const QzRect& footer) override;
    void SetTitle(const QzString& title) { title_ = title; }

private:
    QzString title_;
    QzXFontInfo font_;
};

class QzXLayoutPrint : public QzXPrintLayout
{
public:
    static constexpr double kCellGap = 0.5;       // inches between cells
    static constexpr int kCaptionPointSize = 80;  // tenths of a point
    // One caption line: the font's size plus a fifth, in inches.
    static constexpr double kCaptionLine = 8 * 1.2 / 72;
    // Room for the lines below a picture: five and a quarter lines.
    static constexpr double kCaptionsBelow = 5.25 * kCaptionLine;
    // Room for the lines beside a picture.
    static constexpr double kCaptionsBeside = 2.0;

    struct Grid {
        int rows = 0, columns = 0;
        bool beside = false;  // captions beside the pictures, else below
    };
    // The grid of kind 3, 4 or 6 on a portrait or landscape page; false for
    // any other kind.
    static bool GridFor(int kind, bool landscape, Grid* grid);
    // Fills page with the cells of kind (landscape when the paper is wider
    // than high); false for any other kind, the page left as it was.
    static bool LayOut(QzXPrintPage* page, int kind);

    QzXLayoutPrint(QzXPrintPage* page, bool beside);

    // The lines printed with the next picture.
    void SetCaptionLines(std::vector<QzString> lines) { lines_ = std::move(lines); }
    const std::vector<QzString>& GetCaptionLines() const { return lines_; }

    void DrawRightBorder(QzXDisplayContext* dc, const QzRect& strip) override;
    void DrawBottomBorder(QzXDisplayContext* dc, const QzRect& strip) override;

private:
    void DrawLines(QzXDisplayContext* dc, const QzRect& strip, int align);

    bool beside_;
    std::vector<QzString> lines_;
    QzXFontInfo font_;
};

class QzXContactSheetDocument;

// Prints the pictures among keys (movies take no place) with the grid layout
// of kind on dc, each with its name and shot date when captions is set, the
// document's title in the header. 0, the image status code of a picture that
// cannot be read, or 4 when the kind is unknown or the page fails.
int QzXPrintGridLayout(QzXContactSheetDocument* document, const std::vector<int32_t>& keys,
                       QzXDisplayContext* dc, int kind, bool captions);
