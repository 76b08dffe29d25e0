// The print dialog's preview: the page composed on a preview context that
// scales printer units into a rectangle of the dialog.
#include <QImage>
#include <QPainter>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "framework/drawing/QzXPrintDC.h"
#include "framework/drawing/QzXPrintPreviewDC.h"
#include "platform/ui/QzDC.h"

namespace {

constexpr int kShadow = 6;  // pixels of the page's shadow
const QColor kMarginColour(192, 192, 192);

}  // namespace

QzCVelmoraPrintDialog::QzCVelmoraPrintDialog() = default;

QzCVelmoraPrintDialog::~QzCVelmoraPrintDialog() {
    previewPage_.reset();
    previewContext_.reset();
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
        if (previewPage_ && choices.layout != kQzPrintPhotoSizes) {
            // The margins: the body with its header and footer.
            QzRect body(previewPage_->GetHeaderRect().left, previewPage_->GetHeaderRect().top,
                        previewPage_->GetFooterRect().right, previewPage_->GetFooterRect().bottom);
            previewContext_->MapToPreview(body);
            painter.setPen(kMarginColour);
            painter.drawRect(QRect(body.left, body.top, body.Width() - 1, body.Height() - 1));
        }
    }
    // Painting may be asked for again while the filler draws; once is enough.
    if (!previewPage_ || !filler_ || painting_ || setup.currentPage < 1) return;
    painting_ = true;
    QzDC dc(&surface);
    previewContext_->Attach(&dc);
    try {
        filler_(*previewPage_, setup.currentPage);
    } catch (...) {
        // A preview that cannot be drawn stays blank; the dialog goes on.
    }
    previewContext_->Detach();
    painting_ = false;
}
