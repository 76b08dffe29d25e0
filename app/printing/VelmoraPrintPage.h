// The program's printed page: a page with a title in its header and the page
// number in its footer, a layout that prints caption lines beside or below
// its picture, a one-picture layout whose caption is a single text, a frame
// that centres its picture and a frame that stamps the one-picture caption
// over the lower right corner of the picture. The same objects print to the
// printer and draw the print dialog's preview, since both are display
// contexts. All lengths are inches until the page turns them into device
// units.
#pragma once

#include <memory>
#include <vector>

#include "core/base/QzString.h"
#include "framework/printing/QzXPrintPage.h"
#include "framework/text/QzXFontInfo.h"

class VelmoraPrintPage : public QzXPrintPage
{
public:
    static constexpr int kTextPointSize = 80;  // tenths of a point

    explicit VelmoraPrintPage(QzXDisplayContext* dc);

    // The title, centred in the header.
    void DrawHeader(QzXDisplayContext* dc, const QzRect& header) override;
    // "Page n", centred in the footer.
    void DrawFooter(QzXDisplayContext* dc, const QzRect& footer) override;

    void SetTitle(const QzString& title) { title_ = title; }
    const QzString& GetTitle() const { return title_; }
    const QzXFontInfo& GetFont() const { return font_; }
    // Caption lines of the layout the next picture goes to.
    void AddCaptionLine(const QzString& line);
    void ClearCaptionLines();

private:
    QzString title_;
    QzXFontInfo font_;
};

class VelmoraPrintLayout : public QzXPrintLayout
{
public:
    static constexpr int kCaptionPointSize = 80;          // tenths of a point
    static constexpr double kCaptionLineHeight = 0.1;     // inches
    static constexpr double kBesideCaptionIndent = 0.25;  // inches from the picture

    explicit VelmoraPrintLayout(QzXPrintPage* page);

    // Caption lines left-aligned beside the picture, as one block centred
    // between the strip's top and bottom.
    void DrawRightBorder(QzXDisplayContext* dc, const QzRect& strip) override;
    // Caption lines centred below the picture, from the strip's top.
    void DrawBottomBorder(QzXDisplayContext* dc, const QzRect& strip) override;

    virtual void ClearCaptionLines();
    virtual void AddCaptionLine(const QzString& line);

    const std::vector<std::unique_ptr<QzString>>& GetCaptionLines() const { return lines_; }
    const QzXFontInfo& GetCaptionFont() const { return captionFont_; }
    // Set by whoever composes the page, right after making the layout.
    int captionPointSize = kCaptionPointSize;       // tenths of a point
    double captionLineHeight = kCaptionLineHeight;  // inches

private:
    // The caption font at the layout's size and the context's resolution.
    void PrepareFont(QzXDisplayContext* dc);

    std::vector<std::unique_ptr<QzString>> lines_;
    QzXFontInfo captionFont_;
};

// One picture per page; its one caption is stamped on the picture by
// VelmoraSingleImagePrintFrame, so the borders stay empty.
class VelmoraSingleImagePrintLayout : public VelmoraPrintLayout
{
public:
    explicit VelmoraSingleImagePrintLayout(QzXPrintPage* page) : VelmoraPrintLayout(page) {}

    void ClearCaptionLines() override { caption_ = QzString(); }
    // The line replaces the caption.
    void AddCaptionLine(const QzString& line) override { caption_ = line; }
    const QzString& GetCaption() const { return caption_; }

private:
    QzString caption_;
};

class VelmoraPrintFrame : public QzXPrintFrame
{
public:
    explicit VelmoraPrintFrame(QzXPrintLayout* layout) : QzXPrintFrame(layout) {}
    // The picture centred in the frame both ways.
    void OnPrepareFrame(const QzRect& frame, QzRect& target) override;
};

class VelmoraSingleImagePrintFrame : public QzXPrintFrame
{
public:
    explicit VelmoraSingleImagePrintFrame(QzXPrintLayout* layout) : QzXPrintFrame(layout) {}
    // The layout's caption in blue with a white outline, 5 % of the picture
    // high, at its lower right corner.
    void OnAfterDraw(QzXDisplayContext* dc, const QzRect& target) override;

    // The stamp's size for a picture height in device units at a resolution:
    // its font in tenths of a point and the height of its text band.
    struct StampSize {
        int pointSize;
        int bandHeight;
    };
    static StampSize StampSizeFor(int pictureHeight, int resolution);
};
