// A real print job: the program's page printed through the print dialog to a
// PDF-writing CUPS queue on a CUPS daemon of the test's own (its own socket,
// spool and configuration in a temporary folder), and the PDF the queue
// wrote read back with poppler. The queue's backend keeps its settings
// under /etc/cups and runs only for a daemon started as root, so the test
// needs root; it skips without it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <memory>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/printing/VelmoraPrintPage.h"
#include "core/image/QzXMemoryImage.h"
#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXPrintDC.h"

namespace print_cups_test {

constexpr char kCupsd[] = "/usr/sbin/cupsd";
constexpr char kBackend[] = "/usr/lib/cups/backend/cups-pdf";
constexpr char kPpd[] = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd";
constexpr char kConfigFolder[] = "/etc/cups";

inline void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "print_cups_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
}

inline bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

// A CUPS daemon on a socket in a folder of its own, with one queue that
// writes PDF files into the folder's out/; stopped and forgotten at the end.
class PdfQueue
{
public:
    bool Start(QString* why) {
        if (!dir_.isValid()) return *why = "no temporary folder", false;
        root_ = dir_.path();
        // The filters run as the daemon's user: they must reach the folder
        // and write their temporary files.
        ::chmod(root_.toUtf8().constData(), 0755);
        for (const char* sub : {"spool", "tmp", "state", "cache", "etc", "log", "out"})
            QDir(root_).mkpath(sub);
        ::chmod((root_ + "/tmp").toUtf8().constData(), 01777);
        ::chmod((root_ + "/out").toUtf8().constData(), 0777);
        socket_ = root_ + "/cups.sock";
        name_ = QStringLiteral("VelmoraTestPdf%1").arg(::getpid());
        const QString daemon = QStringLiteral(
                                   "Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                   "DefaultAuthType None\n<Location />\n  Order allow,deny\n"
                                   "  Allow all\n</Location>\n")
                                   .arg(socket_);
        const QString files =
            QStringLiteral(
                "ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/tmp\nStateDir %1/state\n"
                "CacheDir %1/cache\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                "PageLog %1/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                "SystemGroup root\n")
                .arg(root_);
        if (!WriteText(root_ + "/cupsd.conf", daemon) ||
            !WriteText(root_ + "/cups-files.conf", files))
            return *why = "cannot write the daemon's configuration", false;
        // The backend takes the settings named by its device URI.
        backendConfig_ = QStringLiteral("%1/cups-pdf-%2.conf").arg(kConfigFolder, name_);
        if (!WriteText(backendConfig_,
                       QStringLiteral("Out %1/out\nAnonDirName %1/out\nSpool %1/pdfspool\n"
                                      "Log %1/log\n")
                           .arg(root_)))
            return *why = "cannot write the backend's settings", false;

        daemon_.setProgram(kCupsd);
        daemon_.setArguments({"-f", "-c", root_ + "/cupsd.conf", "-s", root_ + "/cups-files.conf"});
        daemon_.setProcessChannelMode(QProcess::MergedChannels);
        daemon_.start();
        if (!daemon_.waitForStarted(-1)) return *why = "cupsd does not start", false;
        // However long it takes, unless cupsd ends first.
        while (!QFile::exists(socket_) && daemon_.state() != QProcess::NotRunning)
            QThread::msleep(50);
        if (!QFile::exists(socket_)) return *why = "cupsd opens no socket", false;
        ::setenv("CUPS_SERVER", socket_.toUtf8().constData(), 1);
        QProcess admin;
        admin.start("lpadmin", {"-p", name_, "-E", "-v", "cups-pdf:/" + name_, "-P", kPpd});
        if (!admin.waitForFinished(-1) || admin.exitCode() != 0)
            return *why = "lpadmin: " + admin.readAllStandardError(), false;
        return true;
    }

    ~PdfQueue() {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(10000)) daemon_.kill();
            daemon_.waitForFinished(5000);
        }
        if (!backendConfig_.isEmpty()) QFile::remove(backendConfig_);
        ::unsetenv("CUPS_SERVER");
    }

    // The first PDF the queue wrote, once it is complete (it ends with the
    // PDF end mark), however long the queue takes.
    QString WaitForPdf() const {
        for (;;) {
            const QStringList found = QDir(root_ + "/out").entryList({"*.pdf"}, QDir::Files);
            if (!found.isEmpty()) {
                QFile file(root_ + "/out/" + found.first());
                if (file.open(QIODevice::ReadOnly) && file.size() > 0 &&
                    file.readAll().trimmed().endsWith("%%EOF"))
                    return file.fileName();
            }
            QThread::msleep(100);
        }
    }

    const QString& Name() const { return name_; }
    QString Log() const {
        QFile log(root_ + "/log/error_log");
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(2000))
                                             : QString();
    }

private:
    QTemporaryDir dir_;
    QString root_, socket_, name_, backendConfig_;
    QProcess daemon_;
};

// The smallest rectangle holding the picture's red.
inline QRect RedExtent(const QImage& page) {
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) box |= QRect(x, y, 1, 1);
        }
    return box;
}

}  // namespace print_cups_test

TEST(QzCVelmoraPrintDialogCups, JobThroughAPdfQueueLandsWithThePictureOnIt) {
    using namespace print_cups_test;
    if (::geteuid() != 0) GTEST_SKIP() << "the PDF queue's backend runs only under root";
    for (const char* needed : {kCupsd, kBackend, kPpd})
        if (!QFile::exists(needed))
            GTEST_SKIP() << needed << " is missing (cups, printer-driver-cups-pdf)";
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty() ||
        QStandardPaths::findExecutable("lpadmin").isEmpty())
        GTEST_SKIP() << "poppler-utils or the CUPS client is missing";
    PdfQueue queue;
    QString why;
    ASSERT_TRUE(queue.Start(&why)) << why.toStdString();
    EnsureGuiApplication();

    // The picture window's print: one picture per page, as large as the
    // body allows at the picture's shape, here 3 : 2 in margins of an inch.
    QzCVelmoraPrintDialog::SetPrinterCheck([] { return true; });
    QzXPrintDialog::SetRunner([&](QPrintDialog&, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(queue.Name());
        printer.setPageSize(QPageSize(QPageSize::A4));
        return int(QDialog::Accepted);
    });
    QzCVelmoraPrintDialog dialog(QzCVelmoraPrintDialog::kKindImage);
    QzXMemoryImage picture;
    ASSERT_EQ(picture.Create(kQzPixRGB, 300, 200, nullptr), 0);
    const uint8_t red[3] = {255, 0, 0};
    picture.FillColor(red, picture.GetBounds(), kQzChanThree, 0);
    dialog.SetPictureFromImage(&picture);
    const int ran = dialog.DoModal(1, 0);
    QzXPrintDialog::SetRunner({});
    QzCVelmoraPrintDialog::SetPrinterCheck({});
    ASSERT_EQ(ran, 1);
    ASSERT_EQ(dialog.GetPrinter()->printerName().toStdString(), queue.Name().toStdString());
    dialog.choices.leftMargin = dialog.choices.rightMargin = 1;
    dialog.choices.topMargin = dialog.choices.bottomMargin = 1;
    QzXPrintDC* dc = dialog.GetPrintDC();
    ASSERT_NE(dc, nullptr);
    std::unique_ptr<VelmoraPrintPage> page(dialog.CreatePrintPage(dc));
    ASSERT_NE(page, nullptr);
    const QzString title("cups job");
    ASSERT_EQ(dc->StartDoc(&title), kQzPrintOk);
    page->StartPrinting(1);
    EXPECT_EQ(page->PrintItem(&picture, nullptr), 1);
    page->FinishPrinting();
    ASSERT_EQ(dc->EndDoc(0), kQzPrintOk);

    const QString pdf = queue.WaitForPdf();
    ASSERT_FALSE(pdf.isEmpty()) << queue.Log().toStdString();
    QTemporaryDir render;
    QProcess tool;
    tool.start("pdftoppm", {"-r", "50", "-singlefile", pdf, render.filePath("page")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QImage rendered =
        QImage(render.filePath("page.ppm")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(rendered.isNull());
    // A4 at 50 dpi: 413 x 585 pixels.
    EXPECT_NEAR(rendered.width(), 8.27 * 50, 2);
    EXPECT_NEAR(rendered.height(), 11.69 * 50, 2);
    // The body is 6.27 x 9.69 inches from an inch in: the picture 6.27 x
    // 4.18 inches, centred down the body, so from (1, 1 + (9.69 - 4.18) / 2)
    // = (1, 3.755) inches, each side within a pixel or two of 50 dpi.
    const QRect got = RedExtent(rendered);
    ASSERT_FALSE(got.isEmpty());
    const double w = 210 / 25.4 - 2, h = 297 / 25.4 - 2;
    EXPECT_NEAR(got.left(), 1 * 50, 2);
    EXPECT_NEAR(got.right() + 1, (1 + w) * 50, 2);
    EXPECT_NEAR(got.top(), (1 + (h - w / 1.5) / 2) * 50, 2);
    EXPECT_NEAR(got.bottom() + 1, (1 + (h + w / 1.5) / 2) * 50, 2);
}
