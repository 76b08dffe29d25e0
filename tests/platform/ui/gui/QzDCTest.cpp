// The drawing surfaces: geometry of images, windows and printers, blocks
// drawn with pixel replication, the window surface that is drawn outside
// paint events, and printer documents whose failures are reported and that
// ask their abort check whether to go on.
#include "platform/ui/QzDC.h"
#include "platform/ui/QzWindowSurface.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPaintEvent>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

#include <vector>

namespace {

class QzDCTest : public ::testing::Test
{
protected:
    void SetUp() override { ui_test::EnsureUiApplication(); }
};

// A 2 x 2 block of four colours.
QImage FourColours() {
    QImage block(2, 2, QImage::Format_RGB32);
    block.setPixel(0, 0, qRgb(255, 0, 0));
    block.setPixel(1, 0, qRgb(0, 255, 0));
    block.setPixel(0, 1, qRgb(0, 0, 255));
    block.setPixel(1, 1, qRgb(255, 255, 0));
    return block;
}

TEST_F(QzDCTest, BlocksAreReplicatedNeverBlended) {
    struct Case {
        const char* name;
        QRect dst;
    } cases[] = {
        {"one to one", QRect(5, 4, 2, 2)},
        {"three times", QRect(1, 2, 6, 6)},
        {"stretched unevenly", QRect(0, 0, 5, 3)},
    };
    const QImage block = FourColours();
    for (const Case& c : cases) {
        QImage image(12, 12, QImage::Format_RGB32);
        image.fill(qRgb(1, 2, 3));
        {
            QzDC dc(&image);
            dc.DrawBlock(c.dst, block);
        }
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                QRgb want = qRgb(1, 2, 3);
                if (c.dst.contains(x, y)) {
                    // Every device pixel takes exactly one block pixel.
                    const int bx = (x - c.dst.left()) * 2 / c.dst.width();
                    const int by = (y - c.dst.top()) * 2 / c.dst.height();
                    want = block.pixel(bx, by);
                }
                ASSERT_EQ(image.pixel(x, y), want) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(QzDCTest, ImagesAnswerTheirSizeAndResolution) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.setDotsPerMeterX(11811);  // 300 dpi
    image.setDotsPerMeterY(11811);
    QzDC dc(&image);
    EXPECT_EQ(dc.GetKind(), QzDC::kMemory);
    EXPECT_EQ(dc.GetWidth(), 640);
    EXPECT_EQ(dc.GetHeight(), 480);
    EXPECT_EQ(dc.GetResolution(), 300);
    EXPECT_EQ(dc.GetPhysicalWidth(), 640);
    EXPECT_EQ(dc.GetPhysicalHeight(), 480);
    EXPECT_EQ(dc.GetPhysicalOffsetX(), 0);
    EXPECT_EQ(dc.GetPhysicalOffsetY(), 0);
    EXPECT_FALSE(dc.IsMonochrome());
    EXPECT_TRUE(dc.StartDoc("x") && dc.StartPage() && dc.EndPage() && dc.EndDoc(false))
        << "documents are a printer's business; images just draw";
    QImage none;
    QzDC empty(&none);
    EXPECT_EQ(empty.GetPainter(), nullptr);
    empty.DrawBlock(QRect(0, 0, 2, 2), FourColours());  // must not crash
}

class SurfaceWindow : public QWidget
{
public:
    SurfaceWindow() : surface(this, qRgb(10, 20, 30)) {}
    QzWindowSurface surface;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        QPainter painter(this);
        surface.Paint(painter, event->rect());
    }
    void resizeEvent(QResizeEvent*) override { surface.Resize(); }
};

TEST_F(QzDCTest, WindowSurfaceIsDrawnOutsidePaintEventsAndBlitted) {
    SurfaceWindow window;
    window.resize(40, 30);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(window.surface.GetImage().size(), QSize(40, 30));
    EXPECT_EQ(window.surface.GetDC()->GetKind(), QzDC::kWindow);

    // Drawn from outside any paint event, as mouse feedback is.
    window.surface.GetDC()->DrawBlock(QRect(10, 10, 4, 4), FourColours());
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(13, 13), qRgb(255, 255, 0));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(10, 20, 30));

    // Growing keeps what was drawn and fills the new part.
    window.resize(60, 50);
    QCoreApplication::processEvents();
    ASSERT_EQ(window.surface.GetImage().size(), QSize(60, 50));
    EXPECT_EQ(window.surface.GetImage().pixel(12, 10), qRgb(0, 255, 0));
    EXPECT_EQ(window.surface.GetImage().pixel(55, 45), qRgb(10, 20, 30));
    window.surface.GetDC()->DrawBlock(QRect(50, 40, 2, 2), FourColours());
    EXPECT_EQ(window.grab().toImage().pixel(51, 41), qRgb(255, 255, 0));
}

// A PDF printer at 300 dpi on a 4 x 3 inch page with margins of 0.5 inch left
// and right and 0.25 inch top and bottom.
void SetUpPdf(QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QSizeF(4, 3), QPageSize::Inch));
    printer.setPageMargins(QMarginsF(0.5, 0.25, 0.5, 0.25), QPageLayout::Inch);
}

TEST_F(QzDCTest, PrinterOriginIsThePrintableArea) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdf(printer, dir.filePath("page.pdf"));
    QzDC dc(&printer);
    EXPECT_EQ(dc.GetKind(), QzDC::kPrinter);
    EXPECT_EQ(dc.GetResolution(), 300);
    EXPECT_EQ(dc.GetPhysicalWidth(), 1200);
    EXPECT_EQ(dc.GetPhysicalHeight(), 900);
    EXPECT_EQ(dc.GetPhysicalOffsetX(), 150);
    EXPECT_EQ(dc.GetPhysicalOffsetY(), 75);
    EXPECT_EQ(dc.GetWidth(), 900);
    EXPECT_EQ(dc.GetHeight(), 750);
    EXPECT_EQ(dc.GetPainter(), nullptr) << "no painter outside a document";
}

TEST_F(QzDCTest, PrinterDocumentsReportWhatHappened) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QString path;
        bool abort;
        bool startDoc;
        bool endDoc;
    } cases[] = {
        {"written whole", dir.filePath("ok.pdf"), false, true, true},
        {"aborted", dir.filePath("aborted.pdf"), true, true, true},
        {"folder missing", dir.filePath("no/such/folder/x.pdf"), false, false, false},
        // Every write fails as on a full disk; the end must not look finished.
        {"device full", QStringLiteral("/dev/full"), false, true, false},
    };
    for (const Case& c : cases) {
        if (c.path == QStringLiteral("/dev/full") && !QFile::exists(c.path)) continue;
        QPrinter printer(QPrinter::HighResolution);
        SetUpPdf(printer, c.path);
        QzDC dc(&printer);
        ASSERT_EQ(dc.StartDoc(QStringLiteral("test")), c.startDoc) << c.name;
        if (!c.startDoc) {
            EXPECT_FALSE(dc.StartPage()) << c.name;
            EXPECT_FALSE(dc.EndDoc(false)) << c.name;
            continue;
        }
        for (int page = 0; page < 2; ++page) {
            ASSERT_TRUE(dc.StartPage()) << c.name << " page " << page;
            ASSERT_NE(dc.GetPainter(), nullptr) << c.name;
            dc.DrawBlock(QRect(0, 0, 20, 20), FourColours());
            EXPECT_TRUE(dc.EndPage()) << c.name;
        }
        EXPECT_EQ(dc.EndDoc(c.abort), c.endDoc) << c.name;
        EXPECT_FALSE(dc.IsInDocument()) << c.name;
        if (c.abort) {
            EXPECT_FALSE(QFile::exists(c.path)) << "an aborted PDF is not left behind";
        } else if (c.endDoc) {
            EXPECT_GT(QFile(c.path).size(), 100) << c.name;
        }
    }
}

// The abort check of the test below: records the codes it is asked with and
// answers 0 (stop) at call number stopAt.
struct AbortCheckScript {
    int stopAt = 0;  // 0: never stops
    std::vector<int> codes;
};
AbortCheckScript g_abortCheckScript;

int ScriptedAbortCheck(int code) {
    g_abortCheckScript.codes.push_back(code);
    return int(g_abortCheckScript.codes.size()) == g_abortCheckScript.stopAt ? 0 : 1;
}

TEST_F(QzDCTest, PrinterDocumentsAskTheAbortCheckAtEveryStep) {
    // Each page asks at StartPage, at its one block and at EndPage: asks 1 to
    // 3 are page 1's, 4 to 6 page 2's.
    struct Case {
        const char* name;
        int stopAt;
        bool page1, page2;  // StartPage, the block and EndPage all went on
        int asked;          // the check is not asked again once it said stop
    } cases[] = {
        {"never stopped", 0, true, true, 6},
        {"stopped at the first StartPage", 1, false, false, 1},
        {"stopped at the second page's block", 5, true, false, 5},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        g_abortCheckScript = AbortCheckScript{c.stopAt, {}};
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(c.stopAt));
        QPrinter printer(QPrinter::HighResolution);
        SetUpPdf(printer, path);
        QzDC dc(&printer);
        dc.SetAbortCheck(&ScriptedAbortCheck);
        ASSERT_TRUE(dc.StartDoc(QStringLiteral("test"))) << c.name;
        for (int page = 0; page < 2; ++page) {
            bool goesOn = dc.StartPage();
            dc.DrawBlock(QRect(0, 0, 20, 20), FourColours());
            goesOn = dc.EndPage() && goesOn;
            EXPECT_EQ(goesOn, page == 0 ? c.page1 : c.page2) << c.name << " page " << page;
        }
        EXPECT_EQ(int(g_abortCheckScript.codes.size()), c.asked) << c.name;
        EXPECT_EQ(g_abortCheckScript.codes, std::vector<int>(c.asked, 0))
            << c.name << ": asked with 0 while the printer is well";
        if (c.stopAt == 0) {
            EXPECT_TRUE(dc.EndDoc(false)) << c.name;
        } else {
            EXPECT_TRUE(dc.EndDoc(true)) << c.name;
            EXPECT_FALSE(QFile::exists(path)) << c.name << ": the stopped job is cancelled";
        }
    }

    // Windows and memory images have no job to stop: they never ask.
    g_abortCheckScript = AbortCheckScript{1, {}};
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    QzDC memory(&image);
    memory.SetAbortCheck(&ScriptedAbortCheck);
    memory.DrawBlock(QRect(0, 0, 2, 2), FourColours());
    memory.EndPainting();
    EXPECT_TRUE(g_abortCheckScript.codes.empty());
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 0));
}

}  // namespace
