// A printed page as three nested objects whose geometry is kept in inches and
// turned into device units by the page: the page owns its layouts in order,
// each layout owns its frames, and each frame draws one picture. Printing a
// series hands the pictures one by one to the page; each goes to the next
// layout, which draws it through all its frames; a page is started before
// its first layout and ended after its last. Hooks at the beginning and end
// of page, body, layout, content and frame let derived pages draw titles,
// page numbers, borders and captions. The page works on any display context:
// a printer's, or a preview's.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/QzRect.h"

class QzXDisplayContext;
class QzXImage;
class QzXPrintLayout;
class QzXPrintFrame;

class QzXPrintPage
{
public:
    // Without a context the paper is 8.5 x 11 inches at 150 dots an inch.
    static constexpr int kDefaultResolution = 150;
    static constexpr double kDefaultPaperWidth = 8.5;
    static constexpr double kDefaultPaperHeight = 11.0;

    // The paper of context (not owned; may be null), no margins.
    explicit QzXPrintPage(QzXDisplayContext* context);
    // Deletes the layouts.
    virtual ~QzXPrintPage();
    QzXPrintPage(const QzXPrintPage&) = delete;
    QzXPrintPage& operator=(const QzXPrintPage&) = delete;

    // The hooks. [nothing]
    virtual void OnBeginPage(QzXDisplayContext* dc, const QzRect& paper) { (void)dc, (void)paper; }
    virtual void OnEndPage(QzXDisplayContext* dc, const QzRect& paper) { (void)dc, (void)paper; }
    virtual void DrawFooter(QzXDisplayContext* dc, const QzRect& footer) { (void)dc, (void)footer; }
    virtual void DrawHeader(QzXDisplayContext* dc, const QzRect& header) { (void)dc, (void)header; }
    // At the start of each page.
    virtual void DrawBody(QzXDisplayContext* dc, const QzRect& body) { (void)dc, (void)body; }
    // At the end of each page, before the footer.
    virtual void OnBeforeEndPage(QzXDisplayContext* dc, const QzRect& body) {
        (void)dc, (void)body;
    }
    // Recomputes the body and the device rectangles from the inches.
    virtual void Recalc();

    // Appends layout (owned from here on).
    void AddLayout(QzXPrintLayout* layout, int recalc);
    // The layout the next picture goes to, or null.
    QzXPrintLayout* GetCurrentLayout() const;
    int GetLayoutCount() const { return int(layouts_.size()); }
    // Starts a series at page number first; 1.
    int StartPrinting(int first);
    // The next picture (source rectangle, or null for all of it) through the
    // next layout, beginning and ending pages around the layouts; 1 when it
    // was drawn.
    int PrintItem(QzXImage* picture, const QzRect* source);
    // Ends a page that is partly filled; 1.
    int FinishPrinting();

    int InchToDeviceX(double inches) const;
    int InchToDeviceY(double inches) const;

    QzXDisplayContext* GetContext() const { return context_; }
    int GetPageNumber() const { return pageNumber_; }
    int GetResolution() const { return resolution_; }
    double GetPaperWidth() const { return paperWidth_; }
    double GetPaperHeight() const { return paperHeight_; }
    double GetUnitsPerInchX() const { return unitsX_; }
    double GetUnitsPerInchY() const { return unitsY_; }
    double GetBodyX() const { return bodyX_; }
    double GetBodyY() const { return bodyY_; }
    double GetBodyWidth() const { return bodyWidth_; }
    double GetBodyHeight() const { return bodyHeight_; }
    const QzRect& GetHeaderRect() const { return header_; }
    const QzRect& GetFooterRect() const { return footer_; }
    const QzRect& GetBodyRect() const { return body_; }
    const QzRect& GetPaperRect() const { return paper_; }
    // Margins and the header's and footer's heights, in inches; Recalc
    // applies them.
    void SetMargins(double left, double right, double top, double bottom);
    void SetHeaderFooter(double header, double footer);

private:
    void EndThePage();

    QzXDisplayContext* context_;  // not owned
    int16_t pageNumber_ = 1;
    int16_t next_ = 0;  // the layout the next picture goes to
    int16_t resolution_;
    double paperHeight_, paperWidth_;
    double left_ = 0, right_ = 0, top_ = 0, bottom_ = 0, headerHeight_ = 0, footerHeight_ = 0;
    double bodyX_ = 0, bodyY_ = 0, bodyWidth_ = 0, bodyHeight_ = 0;
    double unitsX_ = 0, unitsY_ = 0;
    QzRect header_, footer_, body_, paper_;
    std::vector<QzXPrintLayout*> layouts_;  // owned
};

class QzXPrintLayout
{
public:
    // Top and bottom border strips span the whole width (0), or the side
    // strips span the whole height (1).
    enum Arrangement { kAcross = 0, kDown = 1 };

    // Covers the page's body.
    explicit QzXPrintLayout(QzXPrintPage* page);
    // Deletes the frames.
    virtual ~QzXPrintLayout();
    QzXPrintLayout(const QzXPrintLayout&) = delete;
    QzXPrintLayout& operator=(const QzXPrintLayout&) = delete;

    // Draws the picture through every frame, stopping after one that fails;
    // the last frame's answer (0 without frames).
    virtual int Print(QzXImage* picture, const QzRect* source);
    virtual void OnBeginLayout(QzXDisplayContext* dc, const QzRect& r) { (void)dc, (void)r; }
    virtual void OnEndLayout(QzXDisplayContext* dc, const QzRect& r) { (void)dc, (void)r; }
    virtual void OnBeginContent(QzXDisplayContext* dc, const QzRect& r) { (void)dc, (void)r; }
    virtual void OnEndContent(QzXDisplayContext* dc, const QzRect& r) { (void)dc, (void)r; }
    virtual void DrawLeftBorder(QzXDisplayContext* dc, const QzRect& r) { (void)dc, (void)r; }
    virtual void DrawRightBorder(QzXDisplayContext* dc, const QzRect& r) { (void)dc, (void)r; }
    virtual void DrawTopBorder(QzXDisplayContext* dc, const QzRect& r) { (void)dc, (void)r; }
    virtual void DrawBottomBorder(QzXDisplayContext* dc, const QzRect& r) { (void)dc, (void)r; }
    virtual void Recalc();

    void SetGeometry(double x, double y, double width, double height);
    void SetBorders(double left, double right, double top, double bottom);
    void SetArrangement(int arrangement) { arrangement_ = arrangement; }
    // Appends frame (owned from here on).
    void AddFrame(QzXPrintFrame* frame, int recalc);

    QzXPrintPage* GetPage() const { return page_; }
    double GetX() const { return x_; }
    double GetY() const { return y_; }
    double GetWidth() const { return width_; }
    double GetHeight() const { return height_; }
    double GetLeftBorder() const { return leftBorder_; }
    double GetRightBorder() const { return rightBorder_; }
    double GetTopBorder() const { return topBorder_; }
    double GetBottomBorder() const { return bottomBorder_; }
    const QzRect& GetLayoutRect() const { return layout_; }
    const QzRect& GetInnerRect() const { return inner_; }
    const QzRect& GetLeftStrip() const { return leftStrip_; }
    const QzRect& GetRightStrip() const { return rightStrip_; }
    const QzRect& GetTopStrip() const { return topStrip_; }
    const QzRect& GetBottomStrip() const { return bottomStrip_; }

private:
    QzXPrintPage* page_;                  // not owned
    std::vector<QzXPrintFrame*> frames_;  // owned
    int arrangement_ = kAcross;
    double leftBorder_ = 0, rightBorder_ = 0, topBorder_ = 0, bottomBorder_ = 0;
    double x_, y_, width_, height_;
    QzRect layout_, leftStrip_, rightStrip_, topStrip_, bottomStrip_, inner_;
};

class QzXPrintFrame
{
public:
    // Covers the layout's inner area.
    explicit QzXPrintFrame(QzXPrintLayout* layout);
    virtual ~QzXPrintFrame() = default;
    QzXPrintFrame(const QzXPrintFrame&) = delete;
    QzXPrintFrame& operator=(const QzXPrintFrame&) = delete;

    // The hook may move or shrink target within frame (room for captions).
    virtual void OnPrepareFrame(const QzRect& frame, QzRect& target) { (void)frame, (void)target; }
    // Draws source of picture (null: all of it) at its own shape, centred in
    // the frame; 1 when it was drawn.
    virtual int Draw(QzXImage* picture, const QzRect* source);
    virtual void OnBeforeDraw(QzXDisplayContext* dc, const QzRect& target) {
        (void)dc, (void)target;
    }
    virtual void OnAfterDraw(QzXDisplayContext* dc, const QzRect& target) {
        (void)dc, (void)target;
    }
    virtual void Recalc();

    void SetGeometry(double x, double y, double width, double height);
    const QzRect& GetFrameRect() const { return frame_; }
    QzXPrintLayout* GetLayout() const { return layout_; }

private:
    QzXPrintLayout* layout_;  // not owned
    QzXPrintPage* page_;      // not owned
    double x_, y_, width_, height_;
    QzRect frame_;
};
