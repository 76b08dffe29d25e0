// Running the print dialog: the last job's choices in, the program's page as
// a tab of the system dialog, the choices kept for the next job.
#include "app/printing/QzCVelmoraPrintDialog.h"

#include <QDialog>
#include <QLocale>
#include <QPrinterInfo>

#include "app/printing/QzVelmoraPrintOptions.h"
#include "framework/app/QzXApplication.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/drawing/QzXPrintDC.h"
#include "framework/drawing/QzXPrintPreviewDC.h"
#include "platform/ui/QzDC.h"
#include "resources/QzStringIds.h"

namespace {

std::function<bool()>& PrinterCheck() {
    static std::function<bool()> check;
    return check;
}

// The program's answer to whether a printer is set up, which is the one its
// commands are enabled by; without a program, the system's.
bool HasPrinter() {
    if (PrinterCheck()) return PrinterCheck()();
    if (QzXApplication* app = QzXApplication::Get()) return app->HasDefaultPrinter() != 0;
    return !QPrinterInfo::defaultPrinterName().isEmpty();
}

}  // namespace

void QzCVelmoraPrintDialog::SetPrinterCheck(std::function<bool()> check) {
    PrinterCheck() = std::move(check);
}

QzVelmoraPrintChoices& QzCVelmoraPrintDialog::StoredChoices() {
    static QzVelmoraPrintChoices stored;
    return stored;
}

int& QzCVelmoraPrintDialog::StoredUnit() {
    static int unit =
        QLocale().measurementSystem() == QLocale::MetricSystem ? kQzUnitMillimetre : kQzUnitInch;
    return unit;
}

int QzCVelmoraPrintDialog::DoModal(int count, int option) {
    if (!HasPrinter()) {
        QzString text;
        text.LoadResourceString(kIdsNoDefaultPrinter);
        QzShowMessage(QString::fromUtf8(text.GetText()));
        return 0;
    }
    // The margins and the orientation come from the printer's paper when the
    // page opens; everything else as the last job left it.
    const QzVelmoraPrintChoices& stored = StoredChoices();
    choices.paper = stored.paper;
    choices.header = stored.header;
    choices.footer = stored.footer;
    choices.rows = stored.rows;
    choices.columns = stored.columns;
    for (int i = 0; i < 3; ++i) choices.captionFlags[i] = stored.captionFlags[i];
    choices.photoMode = stored.photoMode;
    choices.date = stored.date;
    choices.customSize = count > 1 ? 0 : stored.customSize;
    setup.pictureWidth = choices.pictureWidth = stored.pictureWidth;
    setup.pictureHeight = choices.pictureHeight = stored.pictureHeight;
    setup.unit = StoredUnit();
    choices.pictureCount = count;
    choices.layout = kind_ == kKindImage ? kQzPrintOnePicture : kQzPrintGrid;
    if (GetAspect() > 0) choices.aspect = GetAspect();

    if (!QzXPrintDialog::DoModal(count, option)) return 0;

    QzVelmoraPrintChoices& keep = StoredChoices();
    keep.layout = choices.layout;
    keep.paper = choices.paper;
    keep.orientation = choices.orientation;
    keep.header = choices.header;
    keep.footer = choices.footer;
    keep.leftMargin = choices.leftMargin;
    keep.rightMargin = choices.rightMargin;
    keep.topMargin = choices.topMargin;
    keep.bottomMargin = choices.bottomMargin;
    StoredUnit() = setup.unit;
    switch (choices.layout) {
    case kQzPrintOnePicture:
        keep.date = choices.date;
        if (count == 1) {
            keep.customSize = choices.customSize;
            keep.pictureWidth = choices.pictureWidth;
            keep.pictureHeight = choices.pictureHeight;
        }
        dateLine = choices.date;
        break;
    case kQzPrintGrid:
        keep.rows = choices.rows;
        keep.columns = choices.columns;
        for (int i = 0; i < 3; ++i) keep.captionFlags[i] = choices.captionFlags[i];
        dateLine = choices.captionFlags[0];
        break;
    default:
        keep.photoMode = choices.photoMode;
        break;
    }
    return 1;
}

QWidget* QzCVelmoraPrintDialog::CreateOptionTab(QPrinter& printer) {
    auto* tab = new QzVelmoraPrintOptions(*this, printer);
    tab->setWindowTitle(QStringLiteral("Page Layout"));
    return tab;
}

bool QzCVelmoraPrintDialog::CanAcceptOptionTab(QWidget* tab) {
    auto* options = qobject_cast<QzVelmoraPrintOptions*>(tab);
    return !options || options->TakeData();
}

void QzCVelmoraPrintDialog::OnOptionTabClosed(QWidget* tab, int result) {
    auto* options = qobject_cast<QzVelmoraPrintOptions*>(tab);
    // OK has checked the values already; a dialog closed some other way
    // keeps what can be taken.
    if (options && result == QDialog::Accepted) {
        options->TakeData(false);
        options->FitToPrinter();
    }
    // The preview's printer context is of the tab's printer, which goes now.
    previewPage_.reset();
    previewContext_.reset();
    previewPrinter_.reset();
    previewPrinterDc_.reset();
}
