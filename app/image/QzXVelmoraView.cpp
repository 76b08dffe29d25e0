/*
 * Prints the top picture of the image view through the print dialog, and sizes and titles the
 * picture windows. Print() runs the dialog and passes its page to PrintImagePage, the routine the
 * dialog's page filler calls too, so the page content has one source. The frame's fitting methods
 * share state: GetIdealRect notes that the framework did the fitting, SetFittedRect stores the
 * zoom of that moment, and NeedsFit checks the window against both.
 */
#include "app/image/QzXVelmoraView.h"

#include <QDialog>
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
#include "framework/drawing/QzXPrintDC.h"
#include "framework/text/QzExifDateTime.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "media/dialogs/QzRecordDlg.h"
#include "resources/QzCommandIds.h"

QzXPrintDialog* QzXVelmoraView::CreatePrintDialog() {
    return new QzCVelmoraPrintDialog(QzCVelmoraPrintDialog::kKindImage);
}

// The filler captures the view and the dialog as plain pointers, so both must outlive its last
// call. A dialog of another type gets no filler, and the result of PrintImagePage is dropped here.
void QzXVelmoraView::AttachPrintInfo(QzXPrintDialog* dialog) {
    auto* program = dynamic_cast<QzCVelmoraPrintDialog*>(dialog);
    if (!program) return;
    // The preview fills its pages the way the printout does.
    program->SetPageFiller(
        [this, program](VelmoraPrintPage& page, int) { PrintImagePage(*program, page); });
}

int QzXVelmoraView::RecordSoundClip(QzXDocumentFile* file) {
    QzRecordDlg dialog(file, this);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

QString QzXVelmoraFrameWindow::GetTitleSuffix(QzXView* view) const {
    if (!view) return QString();
    int numerator = 1;
    int denominator = 1;
    view->GetZoom(&numerator, &denominator);
    // Avoids a division by zero. The percentage below is cut, not rounded: a zoom of 2/3 gives 200
    // / 3, shown as 66%.
    if (denominator <= 0) return QString();
    return QStringLiteral(" (%1%)").arg(static_cast<int16_t>(numerator * 100 / denominator));
}

QzXView* QzXVelmoraFrameWindow::ActiveView() const {
    return dynamic_cast<QzXView*>(GetActiveView());
}

// Without an application object or configuration the answer is true, so windows are then fitted.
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
    // The 1:1 zoom is set before the document rectangle is read, because the window is cut from
    // that rectangle.
    if (!SettingFits()) {
        view->SetZoom(1, 1);
        const QzRect& doc = view->GetDocRect();
        // QRect::right() is the last column inside, so 1 is added to compare edges and taken off
        // again for the result. With source.left() 100, a document 900 wide and a limit covering 0
        // to 799, right is min(1000, 800) = 800 and the window spans 100 to 799, 700 wide.
        const int right = std::min(source.left() + doc.Width(), limit.right() + 1);
        const int bottom = std::min(source.top() + doc.Height(), limit.bottom() + 1);
        *out = QRect(QPoint(source.left(), source.top()), QPoint(right - 1, bottom - 1));
        // The title carries the zoom, which SetZoom has just changed.
        OnUpdateFrameTitle(true);
        return 1;
    }
    const int result = QzXImageFrameWindow::GetIdealRect(source, limit, out);
    // Set whatever the framework answered; NeedsFit uses it up.
    frameworkFitted_ = true;
    return result;
}

void QzXVelmoraFrameWindow::SetFittedRect(const QRect& rect) {
    QzXImageFrameWindow::SetFittedRect(rect);
    // Read after the base class has taken the rectangle, as the reference for NeedsFit. Without a
    // view the earlier zoom stays stored.
    if (QzXView* view = ActiveView()) view->GetZoom(&fitNumerator_, &fitDenominator_);
}

// Asking changes state although the method is const: a call that passes the size and zoom checks
// clears frameworkFitted_. After a framework fit that call answers 0, and a second one under the
// same conditions answers 1 if the setting asks for fitting. Calls that return earlier leave the
// flag alone.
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
    if (QzXApplication* app = QzXApplication::Get()) {
        app->SetPrinterCheckStale();
        if (!app->HasDefaultPrinter()) return;
    }
    QzXImageDocument* document = GetImageDocument();
    QzXImage* picture = document ? document->GetTopImage() : nullptr;
    if (!picture) return;
    // The dialog is owned here until the function ends. The printer context comes from it and is
    // not deleted here, so the dialog has to stay alive past EndDoc and the detach.
    std::unique_ptr<QzXPrintDialog> made(CreatePrintDialog());
    auto* dialog = dynamic_cast<QzCVelmoraPrintDialog*>(made.get());
    if (!dialog) return;
    // Filler and picture must be in place before DoModal, since the preview is drawn while the
    // dialog is open.
    AttachPrintInfo(dialog);
    dialog->SetPictureFromImage(picture);
    if (!dialog->DoModal(1, 0)) return;
    QzXPrintDC* dc = dialog->GetPrintDC();
    QzXUIContext* context = QzXUIContext::GetDefault();
    if (!dc || !context) return;
    auto* appContext = dynamic_cast<QzXApplicationUIContext*>(context);
    // Nothing returns between here and the detach below, so the two stay paired even when the job
    // fails.
    if (appContext) appContext->AttachPrintDC(dc);
    const QzString title(document->GetTitle().toUtf8().constData());
    bool ok = dc->StartDoc(&title) == kQzPrintOk;
    if (ok) {
        // The page lives only in this block and is destroyed before EndDoc closes the job on its
        // context.
        std::unique_ptr<VelmoraPrintPage> page(dialog->CreatePrintPage(dc));
        ok = page && PrintImagePage(*dialog, *page) == 0;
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
    // Drops lines left from an earlier filling, so that the date is not stamped twice on the same
    // page object.
    page.ClearCaptionLines();
    if (dialog.choices.layout == kQzPrintOnePicture && dialog.choices.date) {
        // The shooting date, or an empty line when the file does not say.
        QString date;
        auto* file = dynamic_cast<QzXImageDocFile*>(document->GetDocFile());
        const QzXImageFileProperty* p =
            file ? file->GetProperty(QzProp::kDateTimeOriginal) : nullptr;
        const uint8_t* text = nullptr;
        if (p && p->GetData(&text) == 0 && text) {
            // The property's bytes need not end in a zero, so the scan stops at GetCount(). The
            // string copy then supplies the terminator that c_str() promises.
            const std::string raw(reinterpret_cast<const char*>(text),
                                  strnlen(reinterpret_cast<const char*>(text), p->GetCount()));
            date = QzFormatExifDateTime(raw.c_str(), 0);
        }
        page.AddCaptionLine(QzString(date.toUtf8().constData()));
    }
    if (!page.PrintItem(picture, nullptr) || !page.FinishPrinting()) return kPrintFailed;
    return 0;
}
