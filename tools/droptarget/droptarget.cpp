// A window in a program of its own that takes file drops, as a file manager
// would: it reads the dropped list (text/uri-list) only at the drop, copies
// every local file into the folder named on its command line and prints one
// line per file, "<sha256> <copied path>", then "done <count>".
//
//   vp-droptarget <folder> [x y width height]
//
// It prints "ready" once its window is first painted; with --once it ends
// after the first drop.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DropWindow : public QWidget
{
public:
    DropWindow(const QString& folder, bool once) : folder_(folder), once_(once) {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Drop target"));
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(200, 230, 200));
        setPalette(colours);
    }

protected:
    // The first paint: the window is mapped and can take a drop.
    void paintEvent(QPaintEvent*) override {
        if (painted_) return;
        painted_ = true;
        std::printf("ready\n");
        std::fflush(stdout);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        // The list itself is asked for only at the drop: a source may make
        // its files when the list is first read.
        if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        int count = 0;
        for (const QUrl& url : event->mimeData()->urls()) {
            if (!url.isLocalFile()) continue;
            const QString from = url.toLocalFile();
            const QString to = QDir(folder_).filePath(QFileInfo(from).fileName());
            QFile::remove(to);
            if (!QFile::copy(from, to)) {
                std::printf("failed %s\n", qPrintable(from));
                continue;
            }
            QFile file(to);
            QByteArray hash;
            if (file.open(QIODevice::ReadOnly))
                hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
            std::printf("%s %s\n", hash.constData(), qPrintable(to));
            ++count;
        }
        std::printf("done %d\n", count);
        std::fflush(stdout);
        event->acceptProposedAction();
        if (once_) QTimer::singleShot(0, qApp, &QApplication::quit);
    }

private:
    QString folder_;
    bool once_;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool once = args.removeAll(QStringLiteral("--once")) > 0;
    if (args.isEmpty() || !QDir(args.first()).exists()) {
        std::fprintf(stderr, "usage: vp-droptarget [--once] <folder> [x y width height]\n");
        return 2;
    }
    DropWindow window(args.first(), once);
    if (args.size() >= 5)
        window.setGeometry(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt());
    else
        window.resize(300, 300);
    window.show();
    return app.exec();
}
