// The print dialog's own page as the user works it: units and rounding of
// the fields, the preview built after a pause on an injected clock, pages of
// the preview, a turned paper, the picture's size following its shape, and
// the page inside the system dialog with the choices kept between jobs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/printing/QzVelmoraPrintOptions.h"
#include "framework/controls/QzMessageBox.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace print_options_test {

using Options = QzVelmoraPrintOptions;

inline void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    // The program's own application class, whichever test comes first.
    ui_test::EnsureUiApplication();
}

// Letter paper on a 300-dpi PDF printer with the margins given (inches) as
// its unprintable margins.
inline std::unique_ptr<QPrinter> LetterPrinter(double left, double top, double right,
                                               double bottom) {
    EnsureGuiApplication();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(300);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setPageMargins(QMarginsF(left, top, right, bottom), QPageLayout::Inch);
    return printer;
}

// A page of the options with a clock the test moves.
struct Page {
    explicit Page(uint32_t kind = QzCVelmoraPrintDialog::kKindContactSheet, int count = 1,
                  double aspect = 1.0, double margin = 0)
        : dialog(kind), printer(LetterPrinter(margin, margin, margin, margin)) {
        EnsureGuiApplication();
        EXPECT_TRUE(strings.IsOpen());
        dialog.choices.pictureCount = count;
        dialog.choices.aspect = aspect;
        dialog.choices.layout =
            kind == QzCVelmoraPrintDialog::kKindImage ? kQzPrintOnePicture : kQzPrintGrid;
        dialog.setup.unit = kQzUnitInch;
        options = std::make_unique<Options>(dialog, *printer);
        options->SetClock([this] { return now; });
        options->resize(700, 420);
    }
    QLineEdit* Edit(int id) const { return options->ControlAs<QLineEdit>(id); }
    QString Text(int id) const { return Edit(id)->text(); }
    // What the user types replaces the field's text.
    void Type(int id, const QString& text) const {
        QLineEdit* edit = Edit(id);
        edit->selectAll();
        edit->insert(text);  // as typing: textEdited follows
        emit edit->textEdited(edit->text());
    }
    void ChooseUnit(int unit) const {
        auto* combo = options->ControlAs<QComboBox>(Options::kIdUnit);
        combo->setCurrentIndex(unit);
        emit combo->activated(unit);
    }
    void ChooseLayout(int item) const {
        auto* combo = options->ControlAs<QComboBox>(Options::kIdLayout);
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
    // Lets the pause pass and the timer tick.
    void Pause() {
        now += Options::kPreviewDelayMs;
        options->OnTimer();
    }

    app_test::ProgramStrings strings;
    QzCVelmoraPrintDialog dialog;
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<Options> options;
    int64_t now = 1000;
};

}  // namespace print_options_test

using PrintOptions = print_options_test::Options;
using PrintOptionsPage = print_options_test::Page;

TEST(QzVelmoraPrintOptions, FieldsShowMarginsCutToTheUnitsStep) {
    // Each field shows the inches cut (not rounded) to a hundredth of an inch
    // or a tenth of a millimetre, whatever was typed; the inches stay as
    // typed, so switching back and forth loses nothing.
    struct Case {
        const char* typed;  // in inches
        const char* inches;
        const char* millimetres;
    };
    const Case cases[] = {
        {"0.25", "0.25", "6.3"},    // 0.25 x 25.4 = 6.35
        {"0.257", "0.25", "6.5"},   // 6.5278
        {"1", "1.00", "25.4"},      // 25.4
        {"1.999", "1.99", "50.7"},  // 50.7746
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        PrintOptionsPage page;
        page.Type(PrintOptions::kIdLeft, QString::fromLatin1(c.typed));
        page.ChooseUnit(kQzUnitMillimetre);
        EXPECT_EQ(page.Text(PrintOptions::kIdLeft).toStdString(), c.millimetres);
        page.ChooseUnit(kQzUnitInch);
        EXPECT_EQ(page.Text(PrintOptions::kIdLeft).toStdString(), c.inches);
        EXPECT_DOUBLE_EQ(page.dialog.choices.leftMargin, std::atof(c.typed));
    }
}

TEST(QzVelmoraPrintOptions, MarginsStartAtThePrintersUnprintableMarginsAndTurnWithThePaper) {
    PrintOptionsPage page;
    // Whole points, so that the printer's dots are exact: 75, 150, 225
    // and 300 dots at 300 dpi.
    page.printer->setPageMargins(QMarginsF(0.25, 0.5, 0.75, 1.0), QPageLayout::Inch);
    page.options = std::make_unique<PrintOptions>(page.dialog, *page.printer);
    EXPECT_EQ(page.Text(PrintOptions::kIdLeft).toStdString(), "0.25");
    EXPECT_EQ(page.Text(PrintOptions::kIdTop).toStdString(), "0.50");
    EXPECT_EQ(page.Text(PrintOptions::kIdRight).toStdString(), "0.75");
    EXPECT_EQ(page.Text(PrintOptions::kIdBottom).toStdString(), "1.00");

    page.Type(PrintOptions::kIdLeft, "1.5");
    page.Type(PrintOptions::kIdTop, "2");
    ASSERT_DOUBLE_EQ(page.dialog.choices.leftMargin, 1.5);
    page.options->ControlAs<QRadioButton>(PrintOptions::kIdLandscape)->click();
    EXPECT_EQ(page.dialog.choices.orientation, 1);
    // The typed margins are gone: each is the turned paper's unprintable
    // margin as the printer itself reports it in its dots.
    const QRectF paper = page.printer->paperRect(QPrinter::DevicePixel);
    const QRectF printable = page.printer->pageRect(QPrinter::DevicePixel);
    const double dpi = page.printer->resolution();
    ASSERT_GT(paper.width(), paper.height());
    // One dot of slack: the context counts whole dots.
    const double dot = 1.0 / dpi;
    EXPECT_NEAR(page.dialog.choices.leftMargin, (printable.left() - paper.left()) / dpi, dot);
    EXPECT_NEAR(page.dialog.choices.topMargin, (printable.top() - paper.top()) / dpi, dot);
    EXPECT_NEAR(page.dialog.choices.rightMargin, (paper.right() - printable.right()) / dpi, dot);
    EXPECT_NEAR(page.dialog.choices.bottomMargin, (paper.bottom() - printable.bottom()) / dpi, dot);
    EXPECT_LT(page.dialog.choices.leftMargin, 1.5);
    EXPECT_LT(page.dialog.choices.topMargin, 2);
    // And the limits are of the turned paper: 0.4 of 11 inches across.
    EXPECT_NEAR(page.dialog.setup.maxMargin[QzVelmoraPrintSetup::kLeft], 4.4, 0.005);
    EXPECT_TRUE(page.options->IsPreviewDue());
}

TEST(QzVelmoraPrintOptions, PreviewIsBuiltOnlyAfterThePause) {
    PrintOptionsPage page(QzCVelmoraPrintDialog::kKindContactSheet, 4);
    ASSERT_NE(page.dialog.GetPreviewPage(), nullptr);  // the page opens with its preview
    page.Type(PrintOptions::kIdLeft, "1");
    EXPECT_EQ(page.dialog.GetPreviewPage(), nullptr);
    page.now += PrintOptions::kPreviewDelayMs - 1;
    page.options->OnTimer();
    EXPECT_EQ(page.dialog.GetPreviewPage(), nullptr);
    EXPECT_TRUE(page.options->IsPreviewDue());
    // Another key starts the pause again.
    page.Type(PrintOptions::kIdLeft, "1.2");
    page.now += 10;
    page.options->OnTimer();
    EXPECT_EQ(page.dialog.GetPreviewPage(), nullptr);
    page.now += PrintOptions::kPreviewDelayMs - 10;
    page.options->OnTimer();
    ASSERT_NE(page.dialog.GetPreviewPage(), nullptr);
    EXPECT_FALSE(page.options->IsPreviewDue());
    EXPECT_DOUBLE_EQ(page.dialog.GetPreviewPage()->GetBodyX(), 1.2);

    // Text that is no number keeps the margin but still waits for a pause.
    page.Type(PrintOptions::kIdLeft, "1.2x");
    EXPECT_DOUBLE_EQ(page.dialog.choices.leftMargin, 1.2);
    EXPECT_TRUE(page.options->IsPreviewDue());

    // The unit shows the same margins otherwise: nothing to build again.
    page.Type(PrintOptions::kIdLeft, "1.2");
    page.Pause();
    page.ChooseUnit(kQzUnitMillimetre);
    EXPECT_FALSE(page.options->IsPreviewDue());
    EXPECT_NE(page.dialog.GetPreviewPage(), nullptr);
}

TEST(QzVelmoraPrintOptions, ValueOutsideItsLimitsKeepsThePreviewAsItWas) {
    PrintOptionsPage page(QzCVelmoraPrintDialog::kKindContactSheet, 4);
    QString told;
    QzSetMessageBoxHandler([&](const QzMessageBoxRequest& r) {
        told = r.text;
        return QMessageBox::Ok;
    });
    // 0.4 of 8.5 inches is the most a side margin can be.
    page.Type(PrintOptions::kIdRight, "3.5");
    page.Pause();
    QzSetMessageBoxHandler({});
    EXPECT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.contains("3.4")) << told.toStdString();
    EXPECT_EQ(page.dialog.GetPreviewPage(), nullptr);
    // Rows are 1 to 12.
    page.Type(PrintOptions::kIdRight, "3.4");
    page.Type(PrintOptions::kIdRows, "13");
    told.clear();
    QzSetMessageBoxHandler([&](const QzMessageBoxRequest& r) {
        told = r.text;
        return QMessageBox::Ok;
    });
    EXPECT_FALSE(page.options->TakeData());
    QzSetMessageBoxHandler({});
    EXPECT_FALSE(told.isEmpty());
}

TEST(QzVelmoraPrintOptions, FivePicturesInTwoByTwoAreTwoPages) {
    PrintOptionsPage page(QzCVelmoraPrintDialog::kKindContactSheet, 5);
    page.Type(PrintOptions::kIdRows, "2");
    page.Type(PrintOptions::kIdColumns, "2");
    page.Pause();
    auto* indicator = page.options->ControlAs<QLabel>(PrintOptions::kIdPageIndicator);
    auto* previous = page.options->ControlAs<QToolButton>(PrintOptions::kIdPrevious);
    auto* next = page.options->ControlAs<QToolButton>(PrintOptions::kIdNext);
    EXPECT_EQ(indicator->text().toStdString(), "1 / 2");
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    next->click();
    EXPECT_EQ(indicator->text().toStdString(), "2 / 2");
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    // A page count that changes starts at page 1 again: 3 x 3 holds all five.
    page.Type(PrintOptions::kIdRows, "3");
    page.Type(PrintOptions::kIdColumns, "3");
    page.Pause();
    EXPECT_EQ(indicator->text().toStdString(), "1 / 1");
    EXPECT_FALSE(next->isEnabled());
}

TEST(QzVelmoraPrintOptions, OnePicturesSizeKeepsItsShape) {
    // Aspect 1.5 on Letter with half-inch margins: a body of 7.5 x 10
    // inches holds at most 7.5 x 7.5 / 1.5 = 5 inches.
    PrintOptionsPage page(QzCVelmoraPrintDialog::kKindImage, 1, 1.5, 0.5);
    page.options->ControlAs<QCheckBox>(PrintOptions::kIdCustomSize)->click();
    EXPECT_EQ(page.Text(PrintOptions::kIdWidth).toStdString(), "7.50");
    EXPECT_EQ(page.Text(PrintOptions::kIdHeight).toStdString(), "5.00");
    EXPECT_TRUE(page.Edit(PrintOptions::kIdWidth)->isEnabled());
    // The other side follows at once, before any pause.
    page.Type(PrintOptions::kIdWidth, "6");
    EXPECT_EQ(page.Text(PrintOptions::kIdHeight).toStdString(), "4.00");
    page.Type(PrintOptions::kIdHeight, "3");
    EXPECT_EQ(page.Text(PrintOptions::kIdWidth).toStdString(), "4.50");
    page.Pause();
    ASSERT_NE(page.dialog.GetPreviewPage(), nullptr);
    EXPECT_DOUBLE_EQ(page.dialog.choices.pictureWidth, 4.5);
    EXPECT_DOUBLE_EQ(page.dialog.choices.pictureHeight, 3);
}

TEST(QzVelmoraPrintOptions, SeveralPicturesHaveNoSizeOfTheirOwn) {
    PrintOptionsPage page(QzCVelmoraPrintDialog::kKindContactSheet, 3);
    page.ChooseLayout(0);
    EXPECT_EQ(page.options->GetLayout(), kQzPrintOnePicture);
    EXPECT_FALSE(page.options->Control(PrintOptions::kIdCustomSize)->isEnabled());
    EXPECT_FALSE(page.Edit(PrintOptions::kIdWidth)->isEnabled());
    // Photo sizes bring their own margins; the grid's boxes go.
    page.ChooseLayout(2);
    EXPECT_FALSE(page.Edit(PrintOptions::kIdLeft)->isEnabled());
    EXPECT_TRUE(page.options->Control(PrintOptions::kIdPaper)->isEnabled());
    EXPECT_TRUE(page.options->Control(PrintOptions::kIdPhotoEach)->isEnabled());
    EXPECT_TRUE(page.options->Control(PrintOptions::kIdOnePictureGroup)->isHidden());
    EXPECT_TRUE(page.options->Control(PrintOptions::kIdGridGroup)->isHidden());
    EXPECT_FALSE(page.options->Control(PrintOptions::kIdPhotoGroup)->isHidden());
}

TEST(QzCVelmoraPrintDialogTab, OpensByKindAndKeepsTheChoicesForTheNextJob) {
    print_options_test::EnsureGuiApplication();
    app_test::ProgramStrings strings;
    QzCVelmoraPrintDialog::StoredChoices() = QzVelmoraPrintChoices{};
    QzCVelmoraPrintDialog::SetPrinterCheck([] { return true; });
    QTemporaryDir dir;
    struct Seen {
        int items = 0, layout = -1;
        QString rows;
    } seen;
    QString typedRows;
    QzXPrintDialog::SetRunner([&](QPrintDialog& dialog, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("job.pdf"));
        auto* options = dialog.findChild<QzVelmoraPrintOptions*>();
        if (!options) return int(QDialog::Rejected);
        seen.items = options->ControlAs<QComboBox>(PrintOptions::kIdLayout)->count();
        seen.layout = options->GetLayout();
        seen.rows = options->ControlAs<QLineEdit>(PrintOptions::kIdRows)->text();
        if (!typedRows.isEmpty()) {
            auto* rows = options->ControlAs<QLineEdit>(PrintOptions::kIdRows);
            rows->setText(typedRows);
            emit rows->textEdited(typedRows);
        }
        return int(QDialog::Accepted);
    });
    {
        // A picture window: one picture or photo sizes, no grid.
        QzCVelmoraPrintDialog picture(QzCVelmoraPrintDialog::kKindImage);
        ASSERT_EQ(picture.DoModal(1, 0), 1);
        EXPECT_EQ(seen.items, 2);
        EXPECT_EQ(seen.layout, kQzPrintOnePicture);
    }
    {
        QzCVelmoraPrintDialog sheet(QzCVelmoraPrintDialog::kKindContactSheet);
        typedRows = "3";
        ASSERT_EQ(sheet.DoModal(8, 0), 1);
        EXPECT_EQ(seen.items, 3);
        EXPECT_EQ(seen.layout, kQzPrintGrid);
        EXPECT_EQ(seen.rows.toStdString(), "6");
        EXPECT_EQ(sheet.choices.rows, 3);
        EXPECT_NE(sheet.GetPrintDC(), nullptr);
    }
    {
        QzCVelmoraPrintDialog sheet(QzCVelmoraPrintDialog::kKindContactSheet);
        typedRows.clear();
        ASSERT_EQ(sheet.DoModal(8, 0), 1);
        EXPECT_EQ(seen.rows.toStdString(), "3");
    }
    QzXPrintDialog::SetRunner({});
    QzCVelmoraPrintDialog::SetPrinterCheck({});
    QzCVelmoraPrintDialog::StoredChoices() = QzVelmoraPrintChoices{};
}

TEST(QzCVelmoraPrintDialogTab, OkWithAValueOutsideItsLimitsKeepsTheDialogOpen) {
    print_options_test::EnsureGuiApplication();
    app_test::ProgramStrings strings;
    QzCVelmoraPrintDialog::SetPrinterCheck([] { return true; });
    QTemporaryDir dir;
    int told = 0;
    QzSetMessageBoxHandler([&](const QzMessageBoxRequest&) {
        ++told;
        return QMessageBox::Ok;
    });
    bool stayed = false;
    QzXPrintDialog::SetRunner([&](QPrintDialog& dialog, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("job.pdf"));
        auto* options = dialog.findChild<QzVelmoraPrintOptions*>();
        if (!options) return int(QDialog::Rejected);
        auto* rows = options->ControlAs<QLineEdit>(PrintOptions::kIdRows);
        rows->setText("0");
        dialog.accept();
        stayed = dialog.result() != QDialog::Accepted;
        rows->setText("2");
        dialog.accept();
        return dialog.result();
    });
    QzCVelmoraPrintDialog sheet(QzCVelmoraPrintDialog::kKindContactSheet);
    EXPECT_EQ(sheet.DoModal(4, 0), 1);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(sheet.choices.rows, 2);
    QzXPrintDialog::SetRunner({});
    QzSetMessageBoxHandler({});
    QzCVelmoraPrintDialog::SetPrinterCheck({});
    QzCVelmoraPrintDialog::StoredChoices() = QzVelmoraPrintChoices{};
}

TEST(QzCVelmoraPrintDialogTab, MarginsFitThePaperChosenInTheSystemDialog) {
    print_options_test::EnsureGuiApplication();
    app_test::ProgramStrings strings;
    QzCVelmoraPrintDialog::SetPrinterCheck([] { return true; });
    QTemporaryDir dir;
    QzXPrintDialog::SetRunner([&](QPrintDialog& dialog, QPrinter& printer) {
        auto* options = dialog.findChild<QzVelmoraPrintOptions*>();
        if (!options) return int(QDialog::Rejected);
        auto* unit = options->ControlAs<QComboBox>(PrintOptions::kIdUnit);
        unit->setCurrentIndex(kQzUnitInch);
        emit unit->activated(kQzUnitInch);
        for (auto [id, text] : {std::pair{PrintOptions::kIdLeft, "0.5"},
                                {PrintOptions::kIdRight, "1.5"},
                                {PrintOptions::kIdTop, "2.5"},
                                {PrintOptions::kIdBottom, "0.5"}}) {
            auto* edit = options->ControlAs<QLineEdit>(id);
            edit->setText(QString::fromLatin1(text));
            emit edit->textEdited(edit->text());
        }
        // Then the user picks a 5 x 5 inch card that cannot be printed
        // within an inch of its edges.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("card.pdf"));
        printer.setResolution(100);
        printer.setPageSize(QPageSize(QSizeF(5, 5), QPageSize::Inch));
        printer.setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Inch);
        return int(QDialog::Accepted);
    });
    QzCVelmoraPrintDialog sheet(QzCVelmoraPrintDialog::kKindContactSheet);
    ASSERT_EQ(sheet.DoModal(4, 0), 1);
    QzXPrintDialog::SetRunner({});
    QzCVelmoraPrintDialog::SetPrinterCheck({});
    QzCVelmoraPrintDialog::StoredChoices() = QzVelmoraPrintChoices{};
    // Each margin lies between the card's unprintable inch and 0.4 of its
    // 5 inches: 0.5 becomes 1, 1.5 stays, 2.5 becomes 2.
    EXPECT_DOUBLE_EQ(sheet.choices.leftMargin, 1);
    EXPECT_DOUBLE_EQ(sheet.choices.rightMargin, 1.5);
    EXPECT_DOUBLE_EQ(sheet.choices.topMargin, 2);
    EXPECT_DOUBLE_EQ(sheet.choices.bottomMargin, 1);
}
