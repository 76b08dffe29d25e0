/*
 * Turns a zoom ratio and a scroll position into what is seen of a picture, and passes commands and
 * mouse input on. A zoom command asks the zoom configuration for the next ratio; SetZoom stores it
 * and RecalcSizes derives the document, client and visible rectangles, which the coordinate
 * conversions and ZoomAroundPoint then read. Draw clips the area and gives it to DrawDisplayList,
 * whole or in tiles, where the items draw themselves with the view as their coordinate converter.
 * Printing stands apart: it takes the document's top image and works out its place from inches and
 * printer density, not from the zoom.
 */
#include "framework/windows/QzXImageView.h"

#include <QElapsedTimer>
#include <QMenu>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/image/QzXImage.h"
#include "framework/app/QzXApplicationUIContext.h"
#include "framework/app/QzXImageApplication.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzXProgress.h"
#include "framework/documents/QzSoundClip.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/drawing/QzCursor.h"
#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXDisplayContext.h"
#include "framework/drawing/QzXPrintDC.h"
#include "framework/drawing/QzXScreenDC.h"
#include "framework/drawing/QzXScreenXDC.h"
#include "framework/printing/QzXPrintDialog.h"
#include "framework/services/QzXToolManager.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzContextMenu.h"
#include "resources/QzCommandIds.h"
#include "resources/QzMenuIds.h"
#include "resources/QzStringIds.h"

namespace {

// Null when there is no tool manager, so callers need one test for a missing manager or a missing
// tool.
QzXImageTool* ActiveTool() {
    QzXToolManager* tools = QzXToolManager::Get();
    return tools ? tools->GetActiveTool() : nullptr;
}

// The caption line of printing: a 9.6-point line at the printer's density.
int CaptionLineHeight(int dpi) { return int(dpi / 72.0 * 9.6 + 0.5); }

}  // namespace

QzXImageView::QzXImageView() : QzXView(kScrollView) {
    AddCommand(kIdZoomIn, [this] { ZoomIn(); });
    // An application and a non-empty picture are the same two conditions on which ZoomIn returns
    // early, so the item and the action agree.
    AddUpdateCommandUI(kIdZoomIn, [this](QzCmdUI* ui) {
        QzXImageApplication* app = QzXImageApplication::Get();
        const QSize size = GetPictureSize();
        ui->Enable(app && !size.isEmpty() &&
                   app->GetZoomConfig().CanZoomIn(size.width(), size.height(), numerator_,
                                                  denominator_, 0));
    });
    AddCommand(kIdZoomOut, [this] { ZoomOut(); });
    AddUpdateCommandUI(kIdZoomOut, [this](QzCmdUI* ui) {
        QzXImageApplication* app = QzXImageApplication::Get();
        const QSize size = GetPictureSize();
        ui->Enable(app && !size.isEmpty() &&
                   app->GetZoomConfig().CanZoomOut(size.width(), size.height(), numerator_,
                                                   denominator_, 0));
    });
    // Shared by the play and delete commands. It captures just this, so the handlers do not depend
    // on a local that ends with the constructor.
    auto hasSound = [this](QzCmdUI* ui) {
        QzXImageDocument* document = GetImageDocument();
        ui->Enable(document && !QzSoundClipPath(document->GetDocFile()).isEmpty());
    };
    // The path is looked up again when the command runs, so a clip that went after the last update
    // of the menu plays nothing.
    AddCommand(kIdPlaySound, [this] {
        QzXImageDocument* document = GetImageDocument();
        const QString path = document ? QzSoundClipPath(document->GetDocFile()) : QString();
        if (!path.isEmpty()) PlaySound(path);
    });
    AddUpdateCommandUI(kIdPlaySound, hasSound);
    AddCommand(kIdStopSound, [this] { StopSound(); });
    AddCommand(kIdRecordSound, [this] { RecordSound(); });
    AddUpdateCommandUI(kIdRecordSound, [this](QzCmdUI* ui) {
        // The clip is written beside the picture's own file on disk.
        QzXImageDocument* document = GetImageDocument();
        QzXDocumentFile* file = document ? document->GetDocFile() : nullptr;
        // The cast gives null for a missing file as well as for one of another kind, so either
        // case leaves recording disabled.
        ui->Enable(file && dynamic_cast<QzXDiskFile*>(file->GetFile()));
    });
    AddCommand(kIdDeleteSound, [this] { DeleteSound(); });
    AddUpdateCommandUI(kIdDeleteSound, hasSound);
    AddUpdateCommandUI(kIdStatusPictureSize, [this](QzCmdUI* ui) {
        const QSize size = GetPictureSize();
        ui->SetText(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
    });
    AddCommand(kIdFilePrint, [this] { Print(); });
    AddUpdateCommandUI(kIdFilePrint, [](QzCmdUI* ui) {
        QzXApplication* app = QzXApplication::Get();
        ui->Enable(app && app->HasDefaultPrinter());
    });
}

QzXImageView::~QzXImageView() {
    if (QzXToolManager* tools = QzXToolManager::Get()) tools->ViewDestroyed(this);
}

// Null when there is no document or it is of another class; callers test for both at once.
QzXImageDocument* QzXImageView::GetImageDocument() const {
    return dynamic_cast<QzXImageDocument*>(GetDocument());
}

// The fallback clock starts on its first use and so counts from about 0. The result has 32 bits
// and starts again at 0 after 2^32 ms, about 49.7 days, which OnIdleEvent allows for.
uint32_t QzXImageView::Now() {
    if (QzXApplication* app = QzXApplication::Get()) return app->TickCount();
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return uint32_t(clock.elapsed());
}

// ---- zoom and coordinates ----

void QzXImageView::SetZoom(int numerator, int denominator) {
    // Both parts are kept at 1 or more because both serve as divisors: numerator_ in
    // ClientToImagePoint, denominator_ in ImageToClientPoint. They are stored in 16 bits, so
    // neither part may exceed 32767.
    numerator_ = int16_t(std::max(1, numerator));
    denominator_ = int16_t(std::max(1, denominator));
    RecalcSizes();
}

void QzXImageView::GetZoom(int* numerator, int* denominator) const {
    if (numerator) *numerator = numerator_;
    if (denominator) *denominator = denominator_;
}

// Without a document or base image the result is a default QSize, for which isEmpty holds; the
// zoom methods and RecalcSizes rely on that test.
QSize QzXImageView::GetPictureSize() const {
    QzXImageDocument* document = GetImageDocument();
    QzXImage* base = document ? document->GetBaseImage() : nullptr;
    return base ? QSize(base->GetWidth(), base->GetHeight()) : QSize();
}

QzPoint QzXImageView::ClientToImagePoint(QzPoint point, bool roundUp) const {
    // Adding numerator_ - 1 before the division turns truncation into rounding up for values from
    // 0. At 3/1 with visible.left 0, client x 10 gives 10 / 3 = 3, or (10 + 2) / 3 = 4 with
    // roundUp. The visible origin is added before scaling because it is in zoomed pixels.
    const int up = roundUp ? numerator_ - 1 : 0;
    const QzRect& visible = GetVisibleRect();
    return QzPoint{int16_t(((visible.left + point.x) * denominator_ + up) / numerator_),
                   int16_t(((visible.top + point.y) * denominator_ + up) / numerator_)};
}

QzPoint QzXImageView::ImageToClientPoint(QzPoint point, bool roundUp) const {
    // Here the scaling comes first and the visible origin is taken off last, again because that
    // origin is in zoomed pixels. At 1/4 with visible.left 20, picture x 101 gives 25 - 20 = 5, or
    // (101 + 3) / 4 - 20 = 6 with roundUp.
    const int up = roundUp ? denominator_ - 1 : 0;
    const QzRect& visible = GetVisibleRect();
    return QzPoint{int16_t((point.x * numerator_ + up) / denominator_ - visible.left),
                   int16_t((point.y * numerator_ + up) / denominator_ - visible.top)};
}

QzRect QzXImageView::ClientToImageRect(const QzRect& client) const {
    // Rounds outward, so picture pixels only partly inside the client rectangle are included. At
    // 3/1, unscrolled, client 4 to 10 becomes picture 1 to 4, which converts back to 3 to 12 and
    // still covers the start.
    const QzPoint topLeft = ClientToImagePoint({client.left, client.top}, false);
    const QzPoint bottomRight = ClientToImagePoint({client.right, client.bottom}, true);
    return QzRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

QzRect QzXImageView::ImageToClientRect(const QzRect& image) const {
    // Rounding outward keeps a thin rectangle visible when zoomed out: at 1/4, unscrolled, picture
    // 5 to 6 becomes client 1 to 2 rather than an empty 1 to 1.
    const QzPoint topLeft = ImageToClientPoint({image.left, image.top}, false);
    const QzPoint bottomRight = ImageToClientPoint({image.right, image.bottom}, true);
    return QzRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void QzXImageView::RecalcSizes() {
    const QSize size = GetPictureSize();
    // With no picture the document is as large as the client area, so there is nothing to scroll
    // to and no ratio is applied.
    if (size.isEmpty()) {
        SetDocRect(GetClientRect());
        SetVisibleRect(GetClientRect());
        return;
    }
    // The product is formed in double so that a wide picture times a large numerator does not
    // overflow an int; the result is cut down, 101 at 1/4 giving 25. ZoomAroundPoint later reads
    // the rectangle set from these values.
    const int zoomedWidth = int(double(size.width()) * numerator_ / denominator_);
    const int zoomedHeight = int(double(size.height()) * numerator_ / denominator_);
    SetDocRect(QzRect(0, 0, int16_t(zoomedWidth), int16_t(zoomedHeight)));
    // From the whole client area: a zoom that enlarges a small picture
    // widens the client rectangle again.
    QzRect client = GetFullClientRect();
    // A picture smaller than the window shrinks the client rectangle to its own size, anchored at
    // the left and top: 300 zoomed pixels in a client width of 500 leave 300.
    if (client.Width() > zoomedWidth) client.right = int16_t(client.left + zoomedWidth);
    if (client.Height() > zoomedHeight) client.bottom = int16_t(client.top + zoomedHeight);
    SetClientRect(client);
    const QzRect& old = GetVisibleRect();
    int left = old.left, top = old.top;
    const int width = client.Width(), height = client.Height();
    // The old scroll position stays unless the view would pass the document's end; then it moves
    // back by the excess. Left 400, width 300 and a zoomed width of 600 give 400 - 100 = 300. As
    // the client was cut to the zoomed size above, this step alone does not take a valid position
    // below 0.
    if (left + width > zoomedWidth) left -= left + width - zoomedWidth;
    if (top + height > zoomedHeight) top -= top + height - zoomedHeight;
    left = std::max(0, left);
    top = std::max(0, top);
    SetVisibleRect(
        QzRect(int16_t(left), int16_t(top), int16_t(left + width), int16_t(top + height)));
}

// The point is in picture pixels, not client ones. The new ratio has to be in place first, because
// the visible and document rectangles read below must already have their new sizes; after that
// only the position of the visible rectangle is chosen.
void QzXImageView::ZoomAroundPoint(QzPoint point, int numerator, int denominator) {
    SetZoom(numerator, denominator);
    // The base version is called by name, so the title is not renewed here; ZoomIn and ZoomOut
    // call the view's own DocumentSizeChanged afterwards for that.
    QzXView::DocumentSizeChanged();
    const int x = point.x * numerator / denominator;
    const int y = point.y * numerator / denominator;
    const QzRect& visible = GetVisibleRect();
    const QzRect& document = GetDocRect();
    const int width = visible.Width(), height = visible.Height();
    // Half the visible size is taken off to centre the point, then the result is held inside the
    // document. In a document 1000 wide with 400 visible, x 900 gives left 700, which is pulled
    // back to 600; x 100 gives -100, which becomes 0.
    int left = x - width / 2, top = y - height / 2;
    if (left < document.left)
        left = document.left;
    else if (left + width > document.right)
        left = document.right - width;
    if (top < document.top)
        top = document.top;
    else if (top + height > document.bottom)
        top = document.bottom - height;
    SetVisibleRect(
        QzRect(int16_t(left), int16_t(top), int16_t(left + width), int16_t(top + height)));
    UpdateScrollBars();
    InvalidateRect(nullptr);
}

void QzXImageView::ZoomIn() {
    QzXImageApplication* app = QzXImageApplication::Get();
    const QSize size = GetPictureSize();
    if (!app || size.isEmpty()) return;
    // Starting from the current ratio means that a step which leaves these untouched is seen below
    // as no change.
    int num = numerator_, den = denominator_;
    QzXZoomConfig& zoom = app->GetZoomConfig();
    zoom.ZoomInStep(size.width(), size.height(), numerator_, denominator_, &num, &den, 0);
    // Cross multiplication compares the ratios without dividing, so 2/4 equals 1/2 and an
    // unchanged zoom causes no new layout.
    if (num * denominator_ == den * numerator_) return;
    if (zoom.GetKeepCentre()) {
        const QzRect& v = GetVisibleRect();
        // The centre must be turned into picture pixels with the old ratio, before SetZoom
        // replaces it. At 1/2, a visible range of 100 to 300 has its centre at 200, which is
        // picture pixel 400.
        const QzPoint centre{int16_t((v.left + v.right) / 2 * denominator_ / numerator_),
                             int16_t((v.top + v.bottom) / 2 * denominator_ / numerator_)};
        ZoomAroundPoint(centre, num, den);
    } else {
        // Here RecalcSizes keeps the scroll offset in zoomed pixels, so in a scrolled view another
        // picture point comes to the top left corner.
        SetZoom(num, den);
    }
    DocumentSizeChanged();
}

// Works as ZoomIn does, with the step going the other way. Once the whole picture fits, the
// visible rectangle is as large as the document and ZoomAroundPoint brings its position to 0,
// whatever the centre was.
void QzXImageView::ZoomOut() {
    QzXImageApplication* app = QzXImageApplication::Get();
    const QSize size = GetPictureSize();
    if (!app || size.isEmpty()) return;
    int num = numerator_, den = denominator_;
    QzXZoomConfig& zoom = app->GetZoomConfig();
    zoom.ZoomOutStep(size.width(), size.height(), numerator_, denominator_, &num, &den, 0);
    if (num * denominator_ == den * numerator_) return;
    if (zoom.GetKeepCentre()) {
        const QzRect& v = GetVisibleRect();
        const QzPoint centre{int16_t((v.left + v.right) / 2 * denominator_ / numerator_),
                             int16_t((v.top + v.bottom) / 2 * denominator_ / numerator_)};
        ZoomAroundPoint(centre, num, den);
    } else {
        SetZoom(num, den);
    }
    DocumentSizeChanged();
}

// ---- drawing ----

void QzXImageView::ToolFeedback() {
    if (QzXImageTool* tool = ActiveTool()) tool->DrawFeedback();
}

void QzXImageView::Draw(QzXDisplayContext* dc, const QzRect& rect) {
    ToolFeedback();
    // Without a context the method runs again with one attached to the view's own device context,
    // for the length of that call only.
    if (!dc) {
        QzXScreenXDC own;
        own.Attach(GetDC());
        Draw(&own, rect);
        own.Detach();
        return;
    }
    // A pixel more all round covers the edge pixels a zoomed picture
    // shares with its neighbours; the surface ends at the window.
    QzRect area = rect;
    area.Inflate(1, 1);
    area.Intersect(QzRect(0, 0, int16_t(width()), int16_t(height())));
    if (area.IsEmpty()) return ToolFeedback();
    if (DrawDisplayList(dc, area) != 0) {
        // One pass over the whole area could not be had (a buffer that
        // large, say): the same again in tiles.
        for (int top = area.top; top < area.bottom; top += kTileSide)
            for (int left = area.left; left < area.right; left += kTileSide) {
                // Tiles start at the area's own corner and the last ones are cut to it: an area
                // 600 wide is drawn in widths of 256, 256 and 88.
                QzRect tile(int16_t(left), int16_t(top), int16_t(left + kTileSide),
                            int16_t(top + kTileSide));
                tile.Intersect(area);
                DrawDisplayList(dc, tile);
            }
    }
    ToolFeedback();
}

int QzXImageView::DrawDisplayList(QzXDisplayContext* dc, const QzRect& rect) {
    QzXImageDocument* document = GetImageDocument();
    QzXDisplayList* list = document ? document->GetDisplayList() : nullptr;
    // Nothing to draw counts as success; another answer would send Draw through its tiles for no
    // purpose.
    if (!list) return 0;
    // One picture with nothing laid over it goes into the window in one
    // pass, without the off-screen picture composing needs.
    if (auto* buffered = dynamic_cast<QzXScreenXDC*>(dc)) {
        // Text items are not counted, since they are drawn after EndDraw and need no composing.
        // The flag is set both ways on each call, before BeginDraw, so a context used again does
        // not keep an earlier answer.
        int pictures = 0;
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItem(i)->GetType() == QzXDisplayListItem::kPicture) ++pictures;
        buffered->SetSinglePicture(pictures == 1);
    }
    const int begun = dc->BeginDraw(rect);
    // Leaves before an item has drawn and without EndDraw, which lets Draw try again with smaller
    // rectangles.
    if (begun != 0) return begun;
    bool first = true;
    for (int i = 0; i < list->GetCount(); ++i) {
        QzXDisplayListItem* item = list->GetItem(i);
        if (item->GetType() != QzXDisplayListItem::kPicture) continue;
        // The first picture gets a mode of its own. A flag is used instead of the index because
        // text items may stand before the first picture in the list.
        dc->SetCompositeMode(first ? 0 : 1);
        first = false;
        item->Draw(this, *this, dc, rect);
    }
    dc->EndDraw();
    // Text waits for a second pass after EndDraw, so it lies over the pictures whatever its place
    // in the list.
    for (int i = 0; i < list->GetCount(); ++i) {
        QzXDisplayListItem* item = list->GetItem(i);
        if (item->GetType() == QzXDisplayListItem::kText) item->Draw(this, *this, dc, rect);
    }
    return 0;
}

void QzXImageView::DrawFeedback(QzXDisplayContext* dc, const QzRect& rect) {
    QzXImageDocument* document = GetImageDocument();
    QzXDisplayList* list = document ? document->GetDisplayList() : nullptr;
    if (!list || !dc) return;
    dc->BeginDraw(rect);
    for (int i = 0; i < list->GetCount(); ++i) list->GetItem(i)->DrawFeedback(this);
    dc->EndDraw();
}

void QzXImageView::OnIdleEvent() {
    // The difference is unsigned, so the second test is what detects a wrap: from tick 4294967290
    // to 20 the difference is 26, below 100, but now is the smaller number and the redraw goes
    // ahead.
    const uint32_t now = Now();
    // A clock that wrapped round counts as due.
    if (now - feedbackTick_ < kFeedbackMs && now >= feedbackTick_) return;
    QzXScreenDC dc;
    dc.Attach(GetDC());
    DrawFeedback(&dc, GetClientRect());
    dc.Detach();
    // This is the time read before drawing, so the interval runs from the start of one redraw to
    // the start of the next.
    feedbackTick_ = now;
}

// ---- hooks ----

void QzXImageView::OnInitialDocument() {
    // Starting the interval here puts off the first idle redraw until kFeedbackMs have passed.
    feedbackTick_ = Now();
    if (GetImageDocument()) RecalcSizes();
}

void QzXImageView::DocumentSizeChanged() {
    QzXView::DocumentSizeChanged();
    // The title follows the zoom.
    if (QzXImageDocument* document = GetImageDocument()) document->SetPathName(QString(), false);
}

int QzXImageView::OnSetCursor(QPoint point, int modifiers) {
    QzXImageTool* tool = ActiveTool();
    // A nonzero answer from the tool is passed on as it is. Otherwise the view sets cursor 0
    // itself and answers 1, so the caller does not get 0 from here.
    const int answer = tool ? tool->OnSetCursor(this, point, modifiers) : 0;
    if (answer) return answer;
    QzSetCursor(0);
    return 1;
}

void QzXImageView::OnDoubleClick(QPoint point, int, int modifiers) {
    if (QzXImageTool* tool = ActiveTool()) tool->OnDoubleClick(this, point, modifiers);
}

int QzXImageView::OnButtonDown(QPoint point, int, int modifiers) {
    QzXImageTool* tool = ActiveTool();
    return tool ? tool->OnButtonDown(this, point, modifiers) : 0;
}

void QzXImageView::OnMouseMove(QPoint point, int modifiers) {
    if (QzXImageTool* tool = ActiveTool()) {
        tool->OnMouseMove(this, point, modifiers);
        // The move may have changed what the tool shows, so it is asked for the cursor again. Its
        // answer is dropped, and the view's fallback cursor is not set on this path.
        tool->OnSetCursor(this, point, modifiers);
    }
}

void QzXImageView::OnButtonUp(QPoint point, int modifiers) {
    if (QzXImageTool* tool = ActiveTool()) tool->OnButtonUp(this, point, modifiers);
}

void QzXImageView::OnActivate() {
    QzXView::OnActivate();
    // Taking the keyboard focus sends key input to the view that has become active.
    setFocus();
    if (QzXToolManager* tools = QzXToolManager::Get()) tools->ViewActivated(this);
    if (QzXImageDocument* document = GetImageDocument()) document->Activate();
}

void QzXImageView::OnDeactivate() {
    QzXView::OnDeactivate();
    if (QzXToolManager* tools = QzXToolManager::Get()) tools->ViewDeactivated(this);
}

// ---- sound ----

void QzXImageView::RecordSound() {
    // Playing stops before the document is even looked up, so it ends also when no clip is
    // recorded afterwards.
    StopSound();
    QzXImageDocument* document = GetImageDocument();
    QzXDocumentFile* file = document ? document->GetDocFile() : nullptr;
    // The file looks for its clip again only after one was saved. The base RecordSoundClip answers
    // 0, so this takes effect only in a derived view with a recorder.
    if (file && RecordSoundClip(file) == 1) file->FindSoundFile();
}

void QzXImageView::DeleteSound() {
    QzXImageDocument* document = GetImageDocument();
    QzXDocumentFile* file = document ? document->GetDocFile() : nullptr;
    // The clip may be the one that plays.
    QzDeleteSoundClip(file, this, [this] { StopSound(); });
}

// ---- context menu ----

void QzXImageView::OnRightButtonDown(QPoint point) {
    // The main window routes to the active picture window, which the click
    // has made this one; a view outside a main window takes them itself.
    QzChainedCmdTarget target(QzWindowCmdTarget(this), this);
    // The menu is given a pointer to the local target and must not outlive it; being declared
    // later, it is destroyed first.
    std::unique_ptr<QMenu> menu = QzLoadContextMenu(
        kMenuImageContext, &target, this, QStringLiteral("ImageMenu%1").arg(kMenuImageContext));
    if (menu) QzRunContextMenu(*menu, mapToGlobal(point));
}

// ---- printing ----

QzXPrintDialog* QzXImageView::CreatePrintDialog() { return new QzXPrintDialog; }

QzRect QzXImageView::PicturePlacement(int dpi, double inchesWide, double inchesHigh, int pageWidth,
                                      int pageHeight, int titleLine, int secondLine, int dateLine) {
    int width = int(dpi * inchesWide);
    int height = int(dpi * inchesHigh);
    const int line = CaptionLineHeight(dpi);
    const int gap = line / 2;
    // Each caption line takes a gap and a line from the page; the title's
    // is above the picture.
    int titleOffset = 0;
    if (titleLine) {
        pageHeight -= gap + line;
        titleOffset = gap + line;
    }
    if (secondLine) pageHeight -= gap + line;
    if (dateLine) pageHeight -= gap + line;
    if (width > pageWidth || height > pageHeight) {
        // The smaller of the two factors fits both sides and keeps the proportions: 3000 x 2000 on
        // a page of 2400 x 3000 is scaled by 0.8 to 2400 x 1600. A picture that already fits is
        // not enlarged.
        const double scale = std::min(double(pageWidth) / width, double(pageHeight) / height);
        width = int(width * scale);
        height = int(height * scale);
    }
    const int left = (pageWidth - width) / 2;
    // The height was already reduced for the captions, so centring leaves their room at the
    // bottom; the offset moves the title's share to the top.
    const int top = (pageHeight - height) / 2 + titleOffset;
    return QzRect(int16_t(left), int16_t(top), int16_t(left + width), int16_t(top + height));
}

void QzXImageView::Print() {
    QzXApplication* app = QzXApplication::Get();
    if (app) {
        // The default printer may have changed since the command was last enabled, so the question
        // is asked afresh.
        app->SetPrinterCheckStale();
        if (!app->HasDefaultPrinter()) return;
    }
    QzXImageDocument* document = GetImageDocument();
    QzXImage* picture = document ? document->GetTopImage() : nullptr;
    if (!picture) return;
    std::unique_ptr<QzXPrintDialog> dialog(CreatePrintDialog());
    // A derived view can return null from CreatePrintDialog, and then nothing is printed.
    if (!dialog) return;
    AttachPrintInfo(dialog.get());
    dialog->SetPictureFromImage(picture);
    if (!dialog->DoModal(1, 0)) return;
    QzXPrintDC* dc = dialog->GetPrintDC();
    QzXUIContext* context = QzXUIContext::GetDefault();
    if (!dc || !context) return;
    auto* appContext = dynamic_cast<QzXApplicationUIContext*>(context);
    // Keep returns out of the code from here to DetachPrintDC at the end; a failure is carried in
    // ok so that the context is detached on each path.
    if (appContext) appContext->AttachPrintDC(dc);
    const QzString title(document->GetTitle().toUtf8().constData());
    // StartPage is tried only when StartDoc has succeeded.
    bool ok = dc->StartDoc(&title) == kQzPrintOk && dc->StartPage() == kQzPrintOk;
    if (ok) {
        double inchesWide = 0, inchesHigh = 0;
        dialog->GetPictureSize(&inchesWide, &inchesHigh);
        // Both sides at 0 mean that the dialog holds no size, so it is set from the picture once
        // more and read again.
        if (inchesWide == 0 && inchesHigh == 0) {
            dialog->SetPictureFromImage(picture);
            dialog->GetPictureSize(&inchesWide, &inchesHigh);
        }
        const int dpi = dc->GetResolution();
        const int line = CaptionLineHeight(dpi);
        const int gap = line / 2;
        const QzRect at =
            PicturePlacement(dpi, inchesWide, inchesHigh, dc->GetWidth(), dc->GetHeight(),
                             dialog->titleLine, dialog->secondLine, dialog->dateLine);
        const int width = at.Width();
        {
            // The enclosing block destroys the progress display before the page and the document
            // are ended.
            QzXProgress progress(context);
            const QString text = QzXApplication::LoadText(kIdsPrintingPicture)
                                     .replace(QStringLiteral("%1"), document->GetTitle());
            progress.SetText(text.toUtf8().constData());
            ok = dc->DrawImage(at, picture, &progress) == 0;
            if (ok) {
                if (dialog->titleLine)
                    dc->DrawTitle(title,
                                  QzRect(at.left, int16_t(at.top - gap - line), at.right, at.top),
                                  8, 1);
                if (dialog->dateLine) {
                    QzString date;
                    // A file of another class, or one without the property, leaves the date as
                    // constructed, and the line is still drawn with it.
                    auto* file = dynamic_cast<QzXImageDocFile*>(document->GetDocFile());
                    if (QzXImageFileProperty* p =
                            file ? file->GetProperty(QzProp::kShotDate) : nullptr) {
                        const uint8_t* text = nullptr;
                        // The property's text need not end in a zero byte, so strnlen stops at the
                        // count: 20 bytes holding 19 characters and a zero give 19. The
                        // std::string then supplies the terminator that c_str needs.
                        if (p->GetData(&text) == 0 && text)
                            date = QzString(std::string(reinterpret_cast<const char*>(text),
                                                        strnlen(reinterpret_cast<const char*>(text),
                                                                p->GetCount()))
                                                .c_str());
                    }
                    // The date takes the right half of the picture's width, one gap below it: a
                    // picture from 600 to 1800 with its bottom at 2430 gets a rectangle from 1200
                    // to 1800 across and 2450 to 2490 down.
                    dc->DrawTitle(date,
                                  QzRect(int16_t(at.right - width / 2), int16_t(at.bottom + gap),
                                         at.right, int16_t(at.bottom + gap + line)),
                                  8, 2);
                }
                progress.SetTextId(int(kIdsPrintingDone));
            }
        }
        // A finished picture ends the page and then the document. A failure in starting or drawing
        // skips EndPage and goes to EndDoc(1) instead; ok does not change between the two tests,
        // so only one of the endings runs.
        if (ok) {
            dc->EndPage();
            dc->EndDoc(0);
        }
    }
    if (!ok) dc->EndDoc(1);
    if (appContext) appContext->DetachPrintDC();
}
