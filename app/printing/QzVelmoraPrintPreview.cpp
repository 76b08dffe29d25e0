// The print dialog's preview: the page composed on a preview context that
// scales printer units into a rectangle of the dialog.
#include <QImage>
#include <QPainter>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "framework/app/QzXUIContext.h"
#include "framework/drawing/QzXPrintDC.h"
#include "framework/drawing/QzXPrintPreviewDC.h"
#include "platform/ui/QzDC.h"

namespace {

constexpr int kShadow = 6;  // pixels of the page's shadow
const QColor kMarginColour(192, 192, 192);

}  // namespace

QzCVelmoraPrintDialog::QzCVelmoraPrintDialog(uint32_t kind) : kind_(kind) {}

QzCVelmoraPrintDialog::~QzCVelmoraPrintDialog() {
    previewPage_.reset();
    previewContext_.reset();
    previewPrinter_.reset();
    previewPrinterDc_.reset();
}

QzXPrintDC* QzCVelmoraPrintDialog::MakePreviewPrinter(QPrinter* printer) {
    previewPage_.reset();
    previewContext_.reset();
    previewPrinter_.reset();
    previewPrinterDc_.reset();
    if (!printer) return nullptr;
    previewPrinterDc_ = std::make_unique<QzDC>(printer);
    previewPrinter_ = std::make_unique<QzXPrintDC>();
    previewPrinter_->Attach(previewPrinterDc_.get());
    if (previewPrinter_->GetResolution() <= 0 || previewPrinter_->GetPhysicalWidth() <= 0 ||
        previewPrinter_->GetPhysicalHeight() <= 0) {
        previewPrinter_.reset();
        previewPrinterDc_.reset();
    }
    return previewPrinter_.get();
}

void QzCVelmoraPrintDialog::RebuildPreview(QzXPrintDC* printer, const QzRect& area) {
    previewPage_.reset();
    previewContext_ = printer ? std::make_unique<QzXPrintPreviewDC>(printer, area) : nullptr;
    RebuildPreview(previewContext_.get());
}

const QzRect& QzCVelmoraPrintDialog::GetPreviewPageRect() const {
    static const QzRect kNone;
    return previewContext_ ? previewContext_->GetPageRect() : kNone;
}

void QzCVelmoraPrintDialog::PaintPreview(QImage& surface) {
    if (!previewContext_) return;
    const QzRect& r = previewContext_->GetPageRect();
    const QRect page(r.left, r.top, r.Width(), r.Height());
    {
        QPainter painter(&surface);
        painter.fillRect(page.translated(kShadow, kShadow), Qt::black);
        painter.fillRect(page, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(page.adjusted(0, 0, -1, -1));
        const int dpi = previewContext_->GetResolution();
        if (choices.layout != kQzPrintPhotoSizes && dpi > 0 &&
            previewContext_->GetPhysicalWidth() > 0 && previewContext_->GetPhysicalHeight() > 0) {
            // The margins as they are typed, before the page is made anew.
            const double paperWidth = double(previewContext_->GetPhysicalWidth()) / dpi;
            const double paperHeight = double(previewContext_->GetPhysicalHeight()) / dpi;
            const double sx = r.Width() / paperWidth, sy = r.Height() / paperHeight;
            const int left = r.left + int(sx * choices.leftMargin);
            const int right = r.left + int(sx * (paperWidth - choices.rightMargin) + 0.5);
            const int top = r.top + int(sy * choices.topMargin);
            const int bottom = r.top + int(sy * (paperHeight - choices.bottomMargin) + 0.5);
            painter.setPen(kMarginColour);
            painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
        }
    }
    // Painting may be asked for again while the filler draws; once is enough.
    if (!previewPage_ || !filler_ || painting_ || setup.currentPage < 1) return;
    painting_ = true;
    QzDC dc(&surface);
    previewContext_->Attach(&dc);
    // The preview is drawn while the dialog is painted: no progress window
    // may come up over it.
    QzXUIContext* ui = QzXUIContext::GetDefault();
    const int wasSuppressed = ui ? ui->SetSuppressUI(1) : 0;
    try {
        filler_(*previewPage_, setup.currentPage);
    } catch (...) {
        // A preview that cannot be drawn stays blank; the dialog goes on.
    }
    if (ui) ui->SetSuppressUI(wasSuppressed);
    previewContext_->Detach();
    painting_ = false;
}
