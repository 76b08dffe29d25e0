// The picture clipboard against another program under a private X server
// (Xvfb): xclip reads the image/bmp this program promises (a 24-bit BMP of
// the picture's size), and a PNG that xclip put on the clipboard pastes.
// The program's side runs in a child process of this test binary on the X
// server, since this process already runs offscreen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "framework/app/QzXClipboard.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace xclip_test {

// Parent and child are the same binary and share these sizes. An odd width gives rows of 111
// bytes, so the BMP padding is put to the test as well.
constexpr int kWidth = 37;
constexpr int kHeight = 23;

// Pixel (x, y) of the copied picture: (x * 7, y * 11, x + y).
inline QRgb Expected(int x, int y) { return qRgb(x * 7 % 256, y * 11 % 256, x + y); }

inline QByteArray Env(const char* name) { return qgetenv(name); }

// Waits for the file however long the other program takes.
inline bool WaitForFile(const QString& path) {
    while (!QFile::exists(path)) {
        // The child answers clipboard requests from its event loop. If this wait did not process
        // events, xclip would ask for the picture and get no reply.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the wait from using a whole processor.
        QThread::msleep(20);
    }
    return true;
}

}  // namespace xclip_test

// ---- the program's side, run only as the child ----

TEST(QzXImageClipboardXclipChild, Run) {
    // In an ordinary run the variable is not set and this test skips itself. The parent test
    // starts the binary again with it set to "copy" or "paste".
    const QByteArray mode = xclip_test::Env("VP_CLIPBOARD_CHILD");
    if (mode.isEmpty()) GTEST_SKIP() << "runs as the child of the xclip test";
    const QString folder = QString::fromUtf8(xclip_test::Env("VP_CLIPBOARD_FOLDER"));
    image_doc_test::ImageDocWorld world;
    ASSERT_TRUE(world.Started());
    if (mode == "copy") {
        auto* picture = new QzXTmmImage;
        picture->Create(kQzPixRGB, xclip_test::kWidth, xclip_test::kHeight, nullptr);
        for (int y = 0; y < xclip_test::kHeight; ++y)
            for (int x = 0; x < xclip_test::kWidth; ++x) {
                const QRgb c = xclip_test::Expected(x, y);
                const uint8_t rgb[3] = {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))};
                // The rectangle's right and bottom edges are exclusive, so x + 1 and y + 1 cover a
                // single pixel.
                picture->PutPixels(rgb, 3,
                                   QzRect(int16_t(x), int16_t(y), int16_t(x + 1), int16_t(y + 1)),
                                   kQzChanThree, 1, 0);
            }
        auto* clipboard = new QzXImageClipboard;
        clipboard->CopyImage(picture);
        // The picture goes away before xclip has asked for anything, so what is served later must
        // not depend on the caller's object.
        delete picture;
        ASSERT_EQ(QzXClipboard::GetCurrent(), clipboard);
        // The message is the file's existence; it stays empty. It is made only after the copy, so
        // the parent cannot ask for the clipboard too early.
        QFile(folder + "/ready").open(QIODevice::WriteOnly);
        // Serves the clipboard until the other side has read it.
        EXPECT_TRUE(xclip_test::WaitForFile(folder + "/done"));
    } else {
        auto* paste = new QzXImageClipboard;
        // The parent makes this file before it starts the pasting child, once xclip holds the
        // selection.
        ASSERT_TRUE(xclip_test::WaitForFile(folder + "/offered"));
        // Word of another program's selection reaches Qt as X events, so they are processed until
        // the offered picture shows up.
        while (!QzXImageClipboard::IsPictureAvailable())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(paste->Paste(), kQzOk);
        EXPECT_EQ(paste->GetImage()->GetWidth(), 5);
        EXPECT_EQ(paste->GetImage()->GetHeight(), 3);
        EXPECT_EQ(image_doc_test::RgbAt(paste->GetImage(), 4, 2), (std::vector<int>{200, 100, 50}));
        EXPECT_EQ(image_doc_test::RgbAt(paste->GetImage(), 1, 1), (std::vector<int>{10, 20, 30}));
    }
    // Takes the clipboard object from the application before world is destroyed at the end of the
    // scope.
    world.App().SetClipboard(nullptr, 1);
}

// ---- the test ----

class QzXImageClipboardXclip : public ::testing::Test
{
protected:
    void SetUp() override {
        // The child runs this same binary and must not start a server and a child of its own.
        if (!xclip_test::Env("VP_CLIPBOARD_CHILD").isEmpty()) GTEST_SKIP() << "the child";
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xclip").isEmpty())
            GTEST_SKIP() << "Xvfb and xclip are not installed";
        ASSERT_TRUE(folder_.isValid());
        // A display number no other server holds.
        for (int n = 50 + getpid() % 200; n < 400; ++n)
            if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
                !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                display_ = QStringLiteral(":%1").arg(n);
                break;
            }
        server_.start("Xvfb", {display_, "-screen", "0", "320x240x24", "-nolisten", "tcp"});
        ASSERT_TRUE(server_.waitForStarted(10000));
        // A started process is not yet a listening server, so the test waits for the socket.
        // mid(1) drops the colon: ":195" becomes "195".
        ASSERT_TRUE(xclip_test::WaitForFile("/tmp/.X11-unix/X" + display_.mid(1)));
    }
    void TearDown() override {
        // The clients are stopped before the server they are connected to. The copy of xclip that
        // went to the background is not tracked by xclip_; it ends when it loses its display.
        for (QProcess* p : {&child_, &xclip_}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        if (server_.state() != QProcess::NotRunning) {
            // A polite end lets Xvfb remove its lock and socket files, which the search for a free
            // display looks at. It is killed only if it takes longer than 5 seconds.
            server_.terminate();
            if (!server_.waitForFinished(5000)) server_.kill();
        }
    }

    QProcessEnvironment ChildEnvironment(const char* mode) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        // Replaces the offscreen platform that the child would otherwise inherit; without xcb it
        // would never reach the X server's clipboard.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("VP_CLIPBOARD_CHILD", mode);
        env.insert("VP_CLIPBOARD_FOLDER", folder_.path());
        return env;
    }
    void StartChild(const char* mode) {
        child_.setProcessEnvironment(ChildEnvironment(mode));
        // The child's own test output appears in this run, so a failed check there can be read
        // here.
        child_.setProcessChannelMode(QProcess::ForwardedChannels);
        // The link resolves to the running test binary, and the filter picks out the one test that
        // plays the program's side.
        child_.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                     {"--gtest_filter=QzXImageClipboardXclipChild.Run"});
        ASSERT_TRUE(child_.waitForStarted(10000));
    }
    QByteArray Xclip(const QStringList& args) {
        QProcess xclip;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        xclip.setProcessEnvironment(env);
        xclip.start("xclip", args);
        // The error text stands in for the output; it names no target and has the wrong size for
        // the BMP, so the caller's checks fail on it.
        if (!xclip.waitForFinished(20000)) return "xclip did not finish";
        return xclip.readAllStandardOutput();
    }

    QTemporaryDir folder_;
    QString display_;
    // child_ serves both directions one after the other, so the first run must have finished
    // before StartChild is called again.
    QProcess server_, child_, xclip_;
};

TEST_F(QzXImageClipboardXclip, XclipReadsOurBmpAndWePasteItsPng) {
    StartChild("copy");
    ASSERT_TRUE(xclip_test::WaitForFile(folder_.filePath("ready")));
    // TARGETS is the X selection's own list of the formats its owner offers.
    const QByteArray targets = Xclip({"-selection", "clipboard", "-t", "TARGETS", "-o"});
    EXPECT_TRUE(targets.contains("image/bmp")) << targets.toStdString();
    EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
    const QByteArray bmp = Xclip({"-selection", "clipboard", "-t", "image/bmp", "-o"});
    // Made only after both reads: the child stops serving once it sees this file, and its promised
    // formats go with it.
    QFile(folder_.filePath("done")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(child_.waitForFinished(30000));
    // The child's failed checks reach this test only through its exit code.
    EXPECT_EQ(child_.exitCode(), 0);

    // A 24-bit BMP of 37 x 23: 54 header bytes, rows of 111 bytes padded to 112.
    ASSERT_EQ(bmp.size(), 54 + 112 * xclip_test::kHeight);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(bmp, "BMP"));
    EXPECT_EQ(decoded.size(), QSize(xclip_test::kWidth, xclip_test::kHeight));
    // Qt may unpack the file to 24 or 32 bits per pixel, so the file's own depth is read from byte
    // 28 below.
    EXPECT_EQ(decoded.depth() == 32 || decoded.depth() == 24, true);
    EXPECT_EQ(uint8_t(bmp[28]), 24);
    // Counting gives one failure with a number in it instead of up to 37 * 23 = 851 separate ones.
    int wrong = 0;
    for (int y = 0; y < xclip_test::kHeight; ++y)
        for (int x = 0; x < xclip_test::kWidth; ++x)
            if (decoded.pixel(x, y) != xclip_test::Expected(x, y)) ++wrong;
    EXPECT_EQ(wrong, 0);

    // The other way: xclip offers a PNG and keeps serving it in the background.
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    image.setPixel(4, 2, qRgb(200, 100, 50));
    const QString png = folder_.filePath("offer.png");
    ASSERT_TRUE(image.save(png, "PNG"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    xclip_.setProcessEnvironment(env);
    xclip_.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-i", png});
    ASSERT_TRUE(xclip_.waitForFinished(20000));  // it forks to serve
    // Written before the child starts, so the child's wait for it ends at once.
    QFile(folder_.filePath("offered")).open(QIODevice::WriteOnly);
    StartChild("paste");
    ASSERT_TRUE(child_.waitForFinished(60000));
    EXPECT_EQ(child_.exitCode(), 0);
}
