/*
 * Runs a print session: DoModal makes a fresh high-resolution printer, shows the system dialog
 * with the derived class's tab and, on OK, builds a device context on the printer and a print
 * context on that. Each depends on the one before, so they are released in reverse, in the
 * destructor and before a new run. The picture's inches are kept apart from the run but given out
 * only while a print context exists.
 */
#include "framework/printing/QzXPrintDialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include "core/image/QzXImage.h"
#include "framework/drawing/QzXPrintDC.h"
#include "platform/ui/QzDC.h"

namespace {

// The system dialog, asking its owner before it closes with OK so that the
// owner's own tab can refuse values outside their limits.
class QzCheckedPrintDialog : public QPrintDialog
{
public:
    QzCheckedPrintDialog(QPrinter* printer, std::function<bool()> check)
        : QPrintDialog(printer), check_(std::move(check)) {}

    void accept() override {
        // Returning before the base call keeps the dialog open.
        if (check_ && !check_()) return;
        QPrintDialog::accept();
    }

private:
    std::function<bool()> check_;
};

QzXPrintDialog::Runner& CurrentRunner() {
    static QzXPrintDialog::Runner runner;
    return runner;
}

constexpr int kDefaultInchPixels = 72;

}  // namespace

QzXPrintDialog::QzXPrintDialog() = default;

QzXPrintDialog::~QzXPrintDialog() {
    printContext_.reset();
    printerDc_.reset();
    printer_.reset();
}

void QzXPrintDialog::SetRunner(Runner runner) { CurrentRunner() = std::move(runner); }

void QzXPrintDialog::SetPictureSize(int width, int height, int resolution) {
    // A negative resolution falls back to 72 as well: 144 pixels then make 2 inches.
    const double dpi = resolution > 0 ? resolution : kDefaultInchPixels;
    width_ = width / dpi;
    height_ = height / dpi;
    aspect_ = height_ > 0 ? width_ / height_ : 0;
}

void QzXPrintDialog::SetPictureFromImage(QzXImage* picture) {
    if (picture)
        SetPictureSize(picture->GetWidth(), picture->GetHeight(), picture->GetResolution());
}

int QzXPrintDialog::GetPictureSize(double* width, double* height) const {
    if (!printContext_) return 0;
    if (width) *width = width_;
    if (height) *height = height_;
    return 1;
}

int QzXPrintDialog::DoModal(int count, int option) {
    count_ = count;
    option_ = option;
    // The contexts must go first, because assigning printer_ below destroys the old printer they
    // draw on.
    printContext_.reset();
    printerDc_.reset();
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setCopyCount(1);
    printer_->setFromTo(0, 0);
    QWidget* tab = CreateOptionTab(*printer_);
    QzCheckedPrintDialog dialog(printer_.get(), [this, tab] { return CanAcceptOptionTab(tab); });
    if (tab) dialog.setOptionTabs({tab});
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    const int result = CurrentRunner() ? CurrentRunner()(dialog, *printer_) : dialog.exec();
    // Called on cancel too, and before dialog leaves scope and takes the tab with it. The tab is
    // null when CreateOptionTab made none.
    OnOptionTabClosed(tab, result);
    if (result != QDialog::Accepted) {
        printer_.reset();
        return 0;
    }
    printerDc_ = std::make_unique<QzDC>(printer_.get());
    printContext_ = std::make_unique<QzXPrintDC>();
    printContext_->Attach(printerDc_.get());
    return 1;
}
