/*
 * Turns a page described in inches into device rectangles and passes pictures through it.
 * StartPrinting resets the position, each PrintItem sends one picture to the next layout, whose
 * frames fit and draw it, and FinishPrinting closes a partly filled page. Layouts and frames copy
 * their parent's inches when they are built, and the page's Recalc does not reach down to them, so
 * margins and borders have to be settled before the children are made.
 */
#include "framework/printing/QzXPrintPage.h"

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzXProgress.h"
#include "framework/drawing/QzXDisplayContext.h"

namespace {

// The casts narrow to 16 bits, so device coordinates must stay within -32768 to 32767; 11 inches
// at 1200 dots an inch is 13200.
QzRect MakeRect(int left, int top, int right, int bottom) {
    return QzRect(int16_t(left), int16_t(top), int16_t(right), int16_t(bottom));
}

}  // namespace

// ---- page ----

QzXPrintPage::QzXPrintPage(QzXDisplayContext* context) : context_(context) {
    const int dpi = context ? context->GetResolution() : 0;
    resolution_ = int16_t(dpi > 0 ? dpi : kDefaultResolution);
    if (context && dpi > 0) {
        // One resolution serves both directions: 5100 device units across at 600 an inch make 8.5
        // inches.
        paperHeight_ = double(context->GetPhysicalHeight()) / dpi;
        paperWidth_ = double(context->GetPhysicalWidth()) / dpi;
    } else {
        paperHeight_ = kDefaultPaperHeight;
        paperWidth_ = kDefaultPaperWidth;
    }
    // During construction this runs the base Recalc even when a derived class overrides it; such a
    // class has to call its own afterwards.
    Recalc();
}

QzXPrintPage::~QzXPrintPage() {
    for (QzXPrintLayout* layout : layouts_) delete layout;
}

void QzXPrintPage::SetMargins(double left, double right, double top, double bottom) {
    left_ = left, right_ = right, top_ = top, bottom_ = bottom;
}

void QzXPrintPage::SetHeaderFooter(double header, double footer) {
    headerHeight_ = header, footerHeight_ = footer;
}

void QzXPrintPage::Recalc() {
    bodyX_ = left_;
    bodyY_ = top_ + headerHeight_;
    bodyWidth_ = paperWidth_ - (right_ + left_);
    // On 11 inch paper with 0.5 top and bottom margins and 0.25 for header and footer, the body
    // starts at 0.75 and is 9.5 high.
    bodyHeight_ = paperHeight_ - (footerHeight_ + bottom_ + top_ + headerHeight_);
    // The printable area's corner is the device origin: the paper starts
    // before it by the offsets.
    int physicalWidth, physicalHeight, offsetX = 0, offsetY = 0;
    if (context_ && context_->GetResolution() > 0) {
        physicalWidth = context_->GetPhysicalWidth();
        physicalHeight = context_->GetPhysicalHeight();
        offsetX = context_->GetPhysicalOffsetX();
        offsetY = context_->GetPhysicalOffsetY();
    } else {
        physicalWidth = int(paperWidth_ * resolution_);
        physicalHeight = int(paperHeight_ * resolution_);
    }
    paper_ = MakeRect(-offsetX, -offsetY, -offsetX + physicalWidth, -offsetY + physicalHeight);
    // InchToDeviceX and InchToDeviceY use paper_ and these factors, so both must be set before the
    // rectangles below. Taking them from the whole-unit paper size makes the full paper width land
    // exactly on the paper's right edge.
    unitsX_ = paperWidth_ > 0 ? paper_.Width() / paperWidth_ : 0;
    unitsY_ = paperHeight_ > 0 ? paper_.Height() / paperHeight_ : 0;
    header_ = MakeRect(InchToDeviceX(left_), InchToDeviceY(top_),
                       InchToDeviceX(paperWidth_ - right_), InchToDeviceY(top_ + headerHeight_));
    footer_ = MakeRect(header_.left, InchToDeviceY(paperHeight_ - (footerHeight_ + bottom_)),
                       header_.right, InchToDeviceY(paperHeight_ - bottom_));
    // The body reuses the header's and footer's edges, so rounding leaves no gap or overlap
    // between them.
    body_ = MakeRect(header_.left, header_.bottom, header_.right, footer_.top);
}

int QzXPrintPage::InchToDeviceX(double inches) const {
    // Adding 0.5 rounds non-negative inches to the nearest unit before the shift: 0.5 inch at 600
    // units with a paper offset of 100 gives 300 - 100 = 200.
    return int(inches * unitsX_ + 0.5) + paper_.left;
}

int QzXPrintPage::InchToDeviceY(double inches) const {
    return int(inches * unitsY_ + 0.5) + paper_.top;
}

// The destructor deletes every entry, so a layout must come from new and be added once.
void QzXPrintPage::AddLayout(QzXPrintLayout* layout, int recalc) {
    layouts_.push_back(layout);
    if (recalc) Recalc();
}

QzXPrintLayout* QzXPrintPage::GetCurrentLayout() const {
    return next_ >= 0 && size_t(next_) < layouts_.size() ? layouts_[size_t(next_)] : nullptr;
}

int QzXPrintPage::StartPrinting(int first) {
    // Only the counters change here. The first PrintItem opens the page, so a series without
    // pictures prints none.
    next_ = 0;
    pageNumber_ = int16_t(first);
    return 1;
}

int QzXPrintPage::PrintItem(QzXImage* picture, const QzRect* source) {
    if (!picture) return 0;
    // A position of 0 means that no page is open yet.
    if (next_ == 0) {
        if (context_) context_->StartPage();
        OnBeginPage(context_, paper_);
        DrawHeader(context_, header_);
        DrawBody(context_, body_);
    }
    QzXPrintLayout* layout = GetCurrentLayout();
    if (!layout) return 0;
    const int result = layout->Print(picture, source);
    // A picture that failed to draw still uses up its layout, so the following one does not land
    // on top of it.
    ++next_;
    // Ending a full page at once sets the position back to 0, so FinishPrinting adds no blank
    // page. With two layouts and five pictures, pages end after the second and fourth, and
    // FinishPrinting ends the third page.
    if (size_t(next_) >= layouts_.size()) EndThePage();
    return result;
}

int QzXPrintPage::FinishPrinting() {
    if (next_ > 0) EndThePage();
    return 1;
}

void QzXPrintPage::EndThePage() {
    OnBeforeEndPage(context_, body_);
    DrawFooter(context_, footer_);
    OnEndPage(context_, paper_);
    if (context_) context_->EndPage();
    // The number goes up only after the hooks, so the footer still sees its own page's number.
    ++pageNumber_;
    next_ = 0;
}

// ---- layout ----

QzXPrintLayout::QzXPrintLayout(QzXPrintPage* page)
    : page_(page),
      x_(page->GetBodyX()),
      y_(page->GetBodyY()),
      width_(page->GetBodyWidth()),
      height_(page->GetBodyHeight()) {
    Recalc();
}

QzXPrintLayout::~QzXPrintLayout() {
    for (QzXPrintFrame* frame : frames_) delete frame;
}

void QzXPrintLayout::SetGeometry(double x, double y, double width, double height) {
    x_ = x, y_ = y, width_ = width, height_ = height;
    Recalc();
}

// Stores the inches only. The strips change at the next Recalc, and a frame reads the borders when
// it is built, so set them before making frames.
void QzXPrintLayout::SetBorders(double left, double right, double top, double bottom) {
    leftBorder_ = left, rightBorder_ = right, topBorder_ = top, bottomBorder_ = bottom;
}

void QzXPrintLayout::AddFrame(QzXPrintFrame* frame, int recalc) {
    frames_.push_back(frame);
    if (recalc) Recalc();
}

void QzXPrintLayout::Recalc() {
    auto X = [this](double inches) { return page_->InchToDeviceX(inches); };
    auto Y = [this](double inches) { return page_->InchToDeviceY(inches); };
    // Both edges are converted from absolute inches, not as a start plus a converted width, so
    // neighbours that share an edge in inches share it in device units too.
    layout_ = MakeRect(X(x_), Y(y_), X(x_ + width_), Y(y_ + height_));
    if (arrangement_ == kAcross) {
        // Here the top and bottom strips take the corners and the side strips fit between them; in
        // the other branch the side strips take the corners.
        topStrip_ = MakeRect(layout_.left, layout_.top, layout_.right, Y(y_ + topBorder_));
        bottomStrip_ =
            MakeRect(layout_.left, Y(y_ + height_ - bottomBorder_), layout_.right, layout_.bottom);
        leftStrip_ = MakeRect(layout_.left, Y(y_ + topBorder_), X(x_ + leftBorder_),
                              Y(y_ + height_ - bottomBorder_));
        rightStrip_ = MakeRect(X(x_ + width_ - rightBorder_), leftStrip_.top, X(x_ + width_),
                               leftStrip_.bottom);
    } else {
        leftStrip_ = MakeRect(layout_.left, layout_.top, X(x_ + leftBorder_), layout_.bottom);
        rightStrip_ =
            MakeRect(X(x_ + width_ - rightBorder_), layout_.top, X(x_ + width_), layout_.bottom);
        topStrip_ = MakeRect(leftStrip_.right, layout_.top, rightStrip_.left, Y(y_ + topBorder_));
        bottomStrip_ = MakeRect(leftStrip_.right, Y(y_ + height_ - bottomBorder_), rightStrip_.left,
                                layout_.bottom);
    }
    inner_ = MakeRect(leftStrip_.right, topStrip_.bottom, rightStrip_.left, bottomStrip_.top);
}

int QzXPrintLayout::Print(QzXImage* picture, const QzRect* source) {
    QzXDisplayContext* dc = page_->GetContext();
    OnBeginLayout(dc, layout_);
    DrawLeftBorder(dc, leftStrip_);
    DrawRightBorder(dc, rightStrip_);
    DrawTopBorder(dc, topStrip_);
    DrawBottomBorder(dc, bottomStrip_);
    OnBeginContent(dc, inner_);
    int result = 0;
    for (QzXPrintFrame* frame : frames_) {
        result = frame->Draw(picture, source);
        // A failed frame ends the loop but not the method, so the closing hooks still match the
        // opening ones.
        if (!result) break;
    }
    OnEndContent(dc, inner_);
    OnEndLayout(dc, layout_);
    return result;
}

// ---- frame ----

QzXPrintFrame::QzXPrintFrame(QzXPrintLayout* layout)
    : layout_(layout),
      page_(layout->GetPage()),
      x_(layout->GetX() + layout->GetLeftBorder()),
      y_(layout->GetY() + layout->GetTopBorder()),
      width_(layout->GetWidth() - (layout->GetRightBorder() + layout->GetLeftBorder())),
      height_(layout->GetHeight() - (layout->GetBottomBorder() + layout->GetTopBorder())) {
    Recalc();
}

void QzXPrintFrame::SetGeometry(double x, double y, double width, double height) {
    x_ = x, y_ = y, width_ = width, height_ = height;
    Recalc();
}

void QzXPrintFrame::Recalc() {
    frame_ = MakeRect(page_->InchToDeviceX(x_), page_->InchToDeviceY(y_),
                      page_->InchToDeviceX(x_ + width_), page_->InchToDeviceY(y_ + height_));
}

int QzXPrintFrame::Draw(QzXImage* picture, const QzRect* source) {
    if (!picture) return 0;
    const QzRect src = source ? *source : picture->GetBounds();
    QzRect target = frame_;
    target.FitAspect(src.Width(), src.Height());
    target.AlignTo(&frame_, 2, 2);
    // The hook receives the fitted target by reference, and all drawing below uses what it leaves
    // there. It runs even when the page has no context.
    OnPrepareFrame(frame_, target);
    QzXDisplayContext* dc = page_->GetContext();
    if (!dc) return 0;
    OnBeforeDraw(dc, target);
    int drawn = kQzNotSupported;
    {
        // The inner block ends the progress object's life before OnAfterDraw is called.
        QzXProgress progress(QzXUIContext::GetDefault());
        drawn = dc->BeginDraw(target);
        // EndDraw is paired only with a BeginDraw that succeeded, while OnAfterDraw runs either
        // way.
        if (drawn == kQzOk) {
            drawn = dc->DrawImagePart(target, picture, src, &progress);
            dc->EndDraw();
        }
    }
    OnAfterDraw(dc, target);
    return drawn == kQzOk ? 1 : 0;
}
