// The framework's part of a print dialog: it keeps the size of the picture
// to print in inches, runs the system print dialog (no selection, no page
// range, no print-to-file choice) and, on OK, makes a printer display
// context on the printer the user chose. The program's print dialog derives
// from it. Tests hand in their own way of running the dialog (SetRunner),
// which can point the printer at a PDF file.
#pragma once

#include <functional>
#include <memory>

class QPrintDialog;
class QPrinter;
class QWidget;
class QzDC;
class QzXImage;
class QzXPrintDC;

class QzXPrintDialog
{
public:
    // Shows the dialog and answers its result (QDialog::Accepted or not).
    using Runner = std::function<int(QPrintDialog& dialog, QPrinter& printer)>;

    QzXPrintDialog();
    // The printer context, then the printer.
    virtual ~QzXPrintDialog();
    QzXPrintDialog(const QzXPrintDialog&) = delete;
    QzXPrintDialog& operator=(const QzXPrintDialog&) = delete;

    // Runs the dialog for count pictures; 1 when the user chose a printer and
    // its context was made, else 0 (no context then).
    virtual int DoModal(int count, int option);

    // Inches are pixels / resolution (72 when the resolution is 0).
    void SetPictureSize(int width, int height, int resolution);
    void SetPictureFromImage(QzXImage* picture);
    // 0 without a printer context; else the picture's inches and 1.
    int GetPictureSize(double* width, double* height) const;
    double GetAspect() const { return aspect_; }

    QzXPrintDC* GetPrintDC() const { return printContext_.get(); }
    QPrinter* GetPrinter() const { return printer_.get(); }
    int GetCount() const { return count_; }
    int GetOption() const { return option_; }
    // The caption lines the image view's printing leaves room for.
    int titleLine = 0;
    int secondLine = 0;
    int dateLine = 0;

    // How every print dialog runs from now on; empty restores the real one.
    static void SetRunner(Runner runner);

protected:
    // A page of the derived dialog's own choices, shown as a tab of the
    // system dialog (which owns it) on printer. [none]
    virtual QWidget* CreateOptionTab(QPrinter& printer) {
        (void)printer;
        return nullptr;
    }
    // OK was pressed: whether the tab's values may be taken; false keeps the
    // dialog open (the tab has told the user why). [true]
    virtual bool CanAcceptOptionTab(QWidget* tab) {
        (void)tab;
        return true;
    }
    // The dialog ended with result while its tab still exists. [nothing]
    virtual void OnOptionTabClosed(QWidget* tab, int result) { (void)tab, (void)result; }

private:
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QzDC> printerDc_;
    std::unique_ptr<QzXPrintDC> printContext_;
    double width_ = 0, height_ = 0, aspect_ = 0;
    int count_ = 1;
    int option_ = 0;
};
