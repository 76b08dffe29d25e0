#include "app/image/QzXVelmoraView.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "app/application/QzXVelmoraApplication.h"
#include "app/config/QzXVelmoraConfig.h"
#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/printing/VelmoraPrintPage.h"
#include "core/image/QzXImage.h"
#include "framework/app/QzXApplication.h"
#include "framework/app/QzXApplicationUIContext.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXDisplayContext.h"
#include "framework/drawing/QzXPrintDC.h"
#include "framework/text/QzExifDateTime.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "resources/QzCommandIds.h"

namespace {

int16_t ClampCoordinate(long value) {
    return static_cast<int16_t>(std::clamp<long>(value, -32768, 32767));
}

}  // namespace

QzXVelmoraView::QzXVelmoraView() {
    AddCommand(kIdFilePrint, [this] { Print(); });
}

QzXImageDocument* QzXVelmoraView::GetImageDocument() const {
    return dynamic_cast<QzXImageDocument*>(GetDocument());
}

void QzXVelmoraView::OnInitialDocument() { RecalcSizes(); }

void QzXVelmoraView::OnUpdate(QzView*, long, void*) {
    RecalcSizes();
    UpdateScrollBars();
    InvalidateRect(nullptr);
}

QSize QzXVelmoraView::GetPictureSize() const {
    QzXImageDocument* document = GetImageDocument();
    QzXImage* picture = document ? document->GetBaseImage() : nullptr;
    return picture ? QSize(picture->GetWidth(), picture->GetHeight()) : QSize();
}

void QzXVelmoraView::GetZoom(int* numerator, int* denominator) const {
    if (numerator) *numerator = numerator_;
    if (denominator) *denominator = denominator_;
}

void QzXVelmoraView::SetZoom(int numerator, int denominator) {
    if (numerator <= 0 || denominator <= 0) return;
    numerator_ = numerator;
    denominator_ = denominator;
    RecalcSizes();
    UpdateScrollBars();
    InvalidateRect(nullptr);
}

void QzXVelmoraView::RecalcSizes() {
    const QSize picture = GetPictureSize();
    SetDocRect(QzRect(0, 0, ClampCoordinate(long(picture.width()) * numerator_ / denominator_),
                      ClampCoordinate(long(picture.height()) * numerator_ / denominator_)));
    const QzRect& client = GetClientRect();
    const QzRect& visible = GetVisibleRect();
    SetVisibleRect(QzRect(visible.left, visible.top, ClampCoordinate(visible.left + client.Width()),
                          ClampCoordinate(visible.top + client.Height())));
}

QzRect QzXVelmoraView::ImageToClientRect(const QzRect& image) const {
    const QzRect& visible = GetVisibleRect();
    auto map = [this](int value, int offset) {
        return ClampCoordinate(long(value) * numerator_ / denominator_ - offset);
    };
    return QzRect(map(image.left, visible.left), map(image.top, visible.top),
                  map(image.right, visible.left), map(image.bottom, visible.top));
}

QzRect QzXVelmoraView::ClientToImageRect(const QzRect& client) const {
    const QzRect& visible = GetVisibleRect();
    auto down = [this](int value, int offset) {
        return ClampCoordinate((long(value) + offset) * denominator_ / numerator_);
    };
    auto up = [this](int value, int offset) {
        const long scaled = (long(value) + offset) * denominator_;
        return ClampCoordinate((scaled + numerator_ - 1) / numerator_);
    };
    return QzRect(down(client.left, visible.left), down(client.top, visible.top),
                  up(client.right, visible.left), up(client.bottom, visible.top));
}

int QzXVelmoraView::DrawPass(QzXDisplayContext* dc, const QzRect& rect) {
    QzXImageDocument* document = GetImageDocument();
    QzXDisplayList* list = document ? document->GetDisplayList() : nullptr;
    if (!list) return 0;
    int status = dc->BeginDraw(rect);
    for (int i = 0; status == 0 && i < list->GetCount(); ++i)
        if (QzXDisplayListItem* item = list->GetItem(i)) status = item->Draw(this, *this, dc, rect);
    dc->EndDraw();
    return status;
}

void QzXVelmoraView::Draw(QzXDisplayContext* dc, const QzRect& rect) {
    // Only the picture's part of the window is drawn; the rest is the
    // background the base paints.
    QzRect area = rect;
    QzRect picture = GetDocRect();
    picture.Offset(static_cast<int16_t>(-GetVisibleRect().left),
                   static_cast<int16_t>(-GetVisibleRect().top));
    if (!area.Intersect(picture)) return;
    if (DrawPass(dc, area) == 0) return;
    // One pass over a large area may not get the memory it needs; tiles do.
    constexpr int kTile = 256;
    for (int top = area.top; top < area.bottom; top += kTile)
        for (int left = area.left; left < area.right; left += kTile)
            DrawPass(dc, QzRect(static_cast<int16_t>(left), static_cast<int16_t>(top),
                                static_cast<int16_t>(std::min<int>(left + kTile, area.right)),
                                static_cast<int16_t>(std::min<int>(top + kTile, area.bottom))));
}

QString QzXVelmoraFrameWindow::GetTitleSuffix(QzXView* view) const {
    if (!view) return QString();
    int numerator = 1;
    int denominator = 1;
    view->GetZoom(&numerator, &denominator);
    if (denominator <= 0) return QString();
    return QStringLiteral(" (%1%)").arg(static_cast<int16_t>(numerator * 100 / denominator));
}

QzXView* QzXVelmoraFrameWindow::ActiveView() const {
    return dynamic_cast<QzXView*>(GetActiveView());
}

bool QzXVelmoraFrameWindow::SettingFits() {
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    const QzXVelmoraConfig* config = app ? app->GetConfig() : nullptr;
    return !config || config->imageWindowSize != 0;
}

int QzXVelmoraFrameWindow::GetIdealRect(const QRect& source, const QRect& limit, QRect* out) {
    QzXView* view = ActiveView();
    if (!view || !view->GetDocument() || view->GetPictureSize().isEmpty() || limit.width() <= 0 ||
        limit.height() <= 0)
        return 0;
    if (!SettingFits()) {
        view->SetZoom(1, 1);
        const QzRect& doc = view->GetDocRect();
        const int right = std::min(source.left() + doc.Width(), limit.right() + 1);
        const int bottom = std::min(source.top() + doc.Height(), limit.bottom() + 1);
        *out = QRect(QPoint(source.left(), source.top()), QPoint(right - 1, bottom - 1));
        OnUpdateFrameTitle(true);
        return 1;
    }
    const int result = QzXImageFrameWindow::GetIdealRect(source, limit, out);
    frameworkFitted_ = true;
    return result;
}

void QzXVelmoraFrameWindow::SetFittedRect(const QRect& rect) {
    QzXImageFrameWindow::SetFittedRect(rect);
    if (QzXView* view = ActiveView()) view->GetZoom(&fitNumerator_, &fitDenominator_);
}

int QzXVelmoraFrameWindow::NeedsFit() const {
    if (QzXImageFrameWindow::NeedsFit()) return 1;
    const QRect& fitted = GetFittedRect();
    if (fitted.isEmpty() || fitted.size() != size()) return 0;
    QzXView* view = ActiveView();
    if (!view) return 0;
    int numerator = 0;
    int denominator = 0;
    view->GetZoom(&numerator, &denominator);
    if (numerator != fitNumerator_ || denominator != fitDenominator_) return 0;
    const bool fit = !frameworkFitted_ && SettingFits();
    frameworkFitted_ = false;
    return fit ? 1 : 0;
}

void QzXVelmoraView::Print() {
    if (QzXApplication* app = QzXApplication::Get()) app->SetPrinterCheckStale();
    QzXImageDocument* document = GetImageDocument();
    QzXImage* picture = document ? document->GetTopImage() : nullptr;
    if (!picture) return;
    QzCVelmoraPrintDialog dialog(QzCVelmoraPrintDialog::kKindImage);
    dialog.SetPageFiller(
        [this, &dialog](VelmoraPrintPage& page, int) { PrintImagePage(dialog, page); });
    dialog.SetPictureFromImage(picture);
    if (!dialog.DoModal(1, 0)) return;
    QzXPrintDC* dc = dialog.GetPrintDC();
    QzXUIContext* context = QzXUIContext::GetDefault();
    if (!dc || !context) return;
    auto* appContext = dynamic_cast<QzXApplicationUIContext*>(context);
    if (appContext) appContext->AttachPrintDC(dc);
    const QzString title(document->GetTitle().toUtf8().constData());
    bool ok = dc->StartDoc(&title) == kQzPrintOk;
    if (ok) {
        std::unique_ptr<VelmoraPrintPage> page(dialog.CreatePrintPage(dc));
        ok = page && PrintImagePage(dialog, *page) == 0;
    }
    // A failed job is abandoned without a word of its own: the printer
    // context has said what went wrong.
    dc->EndDoc(ok ? 0 : 1);
    if (appContext) appContext->DetachPrintDC();
}

int QzXVelmoraView::PrintImagePage(QzCVelmoraPrintDialog& dialog, VelmoraPrintPage& page) {
    QzXImageDocument* document = GetImageDocument();
    QzXImage* picture = document ? document->GetTopImage() : nullptr;
    if (!picture || !page.StartPrinting(1)) return kPrintFailed;
    if (dialog.choices.header) page.SetTitle(QzString(document->GetTitle().toUtf8().constData()));
    page.ClearCaptionLines();
    if (dialog.choices.layout == kQzPrintOnePicture && dialog.choices.date) {
        // The shooting date, or an empty line when the file does not say.
        QString date;
        auto* file = dynamic_cast<QzXImageDocFile*>(document->GetDocFile());
        const QzXImageFileProperty* p =
            file ? file->GetProperty(QzProp::kDateTimeOriginal) : nullptr;
        const uint8_t* text = nullptr;
        if (p && p->GetData(&text) == 0 && text) {
            const std::string raw(reinterpret_cast<const char*>(text),
                                  strnlen(reinterpret_cast<const char*>(text), p->GetCount()));
            date = QzFormatExifDateTime(raw.c_str(), 0);
        }
        page.AddCaptionLine(QzString(date.toUtf8().constData()));
    }
    if (!page.PrintItem(picture, nullptr) || !page.FinishPrinting()) return kPrintFailed;
    return 0;
}
