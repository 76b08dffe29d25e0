// The application's UI context and a printer job: Cancel in the progress
// dialog reaches the job through the check the context gives the printer.
#include "framework/app/QzXApplicationUIContext.h"
#include "framework/controls/QzCProgressDlg.h"
#include "framework/controls/QzXProgress.h"
#include "framework/drawing/QzXPrintDC.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include "framework/drawing/QzDrawConstants.h"
#include "platform/ui/QzDC.h"
#include "tests/framework/support/DrawingTestSupport.h"

namespace {

TEST(QzXApplicationUIContextPrinting, CancelInTheDialogStopsTheSpoolingJob) {
    drawing_test::EnsureApplication();
    QzXApplicationUIContext app;
    // Creating the context is enough to make it the default one.
    ASSERT_EQ(QzXUIContext::GetDefault(), &app);

    QzXPrintDC unattached;
    EXPECT_EQ(app.AttachPrintDC(&unattached), 0) << "no printer to give the check to";

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(300);
    QzDC dc(&printer);
    QzXPrintDC context;
    context.Attach(&dc);
    ASSERT_EQ(app.AttachPrintDC(&context), 1);

    const QzString title("job");
    ASSERT_EQ(context.StartDoc(&title), kQzPrintOk);
    // The level is tied to the application context and not to the printer, so the dialog and the
    // job are linked only through the check that AttachPrintDC installed.
    QzXProgress level(&app);  // the print operation's level: makes the dialog
    ASSERT_NE(app.GetDialog(), nullptr);
    auto picture = drawing_test::PlainPicture(40, 30, 9, 9, 9);
    ASSERT_EQ(context.StartPage(), kQzPrintOk);
    ASSERT_EQ(context.DrawImage(QzRect(0, 0, 400, 300), picture.get(), &level), kQzOk);
    ASSERT_EQ(context.EndPage(), kQzPrintOk) << "nobody cancelled yet";

    // No event loop runs here, so the cancel is only noted now and shows at the job's next call,
    // StartPage.
    app.GetDialog()->reject();  // the user presses Cancel
    EXPECT_EQ(context.StartPage(), kQzPrintFailed);
    EXPECT_EQ(context.EndPage(), kQzPrintFailed);
    // A cancelled job still has to be closed, and EndDoc reports success even though both page
    // calls before it failed.
    EXPECT_EQ(context.EndDoc(1), kQzPrintOk);
    EXPECT_FALSE(QFile::exists(pdf)) << "the cancelled job leaves no file";
    // The print context is a local that is destroyed before the application context, so the link
    // is taken off while both still exist.
    EXPECT_EQ(app.DetachPrintDC(), 1);
}

}  // namespace
