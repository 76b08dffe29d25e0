// A drop of a folder of pictures onto another file system through the
// program's folder transfer (every file through the file operations, the
// progress dialog of a drop pumped at every step) against `cp -r` of the
// same folder, alternated in one run:
//   folder_transfer FROM_PARENT TO_PARENT [FILES [KILOBYTES [RUNS]]]
// (defaults 1000 files of 2048 KB, 5 runs). The pictures are made under
// FROM_PARENT and everything made is removed at the end. The page cache
// cannot be emptied, so every run reads sources that the one before read:
// the runs alternate (ours first, then the peer's first) and each side's
// range is printed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchPeers.h"
#include "browser/tree/QzFolderTransfer.h"
#include "platform/shell/QzShellPrompter.h"

extern char** environ;

namespace {

// What the drive tree gives a drop: a progress dialog with cancel that the
// transfer asks at every step, the events pumped so that it draws.
class BenchDropPrompter : public QzShellPrompter
{
public:
    BenchDropPrompter() : progress_(QStringLiteral("Copying"), QStringLiteral("Cancel"), 0, 0) {
        progress_.setMinimumDuration(500);
        progress_.setValue(0);
    }
    bool Ask(Question, const std::string&) override { return false; }
    bool Continue(int) override {
        ++steps;
        QCoreApplication::processEvents();
        return !progress_.wasCanceled();
    }
    long steps = 0;

private:
    QProgressDialog progress_;
};

bool RemoveTree(const QString& path) {
    return !QDir(path).exists() || QDir(path).removeRecursively();
}

bool MakePictures(const QString& folder, int files, size_t bytes) {
    if (!QDir().mkpath(folder)) return false;
    std::mt19937_64 random(20261217);
    std::vector<uint64_t> words((bytes + 7) / 8);
    for (int i = 0; i < files; ++i) {
        for (uint64_t& w : words) w = random();
        const QString path = folder + QStringLiteral("/P%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) return false;
        const bool written =
            ::write(fd, words.data(), bytes) == static_cast<ssize_t>(bytes) && ::close(fd) == 0;
        if (!written) return false;
    }
    return true;
}

bool Spawn(std::vector<QByteArray> words) {
    std::vector<char*> args;
    for (QByteArray& word : words) args.push_back(word.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// cp -r, and with sync set the target's file system flushed after it: the
// copies then are on the disk, as the transfer's are when it ends.
bool CopyWithCp(const QString& from, const QString& to, bool sync) {
    return Spawn({"cp", "-r", QFile::encodeName(from), QFile::encodeName(to)}) &&
           (!sync || Spawn({"sync", "-f", QFile::encodeName(to)}));
}

int Arg(int argc, char** argv, int i, int fallback) {
    return argc > i ? std::atoi(argv[i]) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FROM_PARENT TO_PARENT [FILES [KILOBYTES [RUNS]]]\n",
                     argv[0]);
        return 2;
    }
    const int files = Arg(argc, argv, 3, 1000);
    const int kilobytes = Arg(argc, argv, 4, 2048);
    const int runs = Arg(argc, argv, 5, 5);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString stamp = QString::number(::getpid());
    const QString source =
        QString::fromLocal8Bit(argv[1]) + QStringLiteral("/vp-drop-src-") + stamp;
    const QString into = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/vp-drop-dst-") + stamp;
    const QString ours = into + QStringLiteral("/ours"), peer = into + QStringLiteral("/peer"),
                  synced = into + QStringLiteral("/synced");
    const auto cleanUp = [&] {
        RemoveTree(source);
        RemoveTree(into);
    };
    if (!MakePictures(source, files, static_cast<size_t>(kilobytes) * 1024) ||
        !QDir().mkpath(ours) || !QDir().mkpath(peer) || !QDir().mkpath(synced)) {
        std::fprintf(stderr, "cannot make the pictures or the targets\n");
        cleanUp();
        return 1;
    }
    const QString name = QDir(source).dirName();
    bool ok = true;
    long steps = 0;
    const auto runOurs = [&] {
        RemoveTree(ours + QLatin1Char('/') + name);
        BenchDropPrompter prompter;
        const double start = BenchSeconds();
        const QzFolderTransfer::Outcome outcome =
            QzFolderTransfer(&prompter).Run({source}, ours, false);
        const double seconds = BenchSeconds() - start;
        steps = prompter.steps;
        if (outcome.done != files + 1 || !outcome.failed.isEmpty() || !outcome.skipped.isEmpty())
            ok = false;
        return seconds;
    };
    const auto runPeer = [&](const QString& folder, bool sync) {
        RemoveTree(folder + QLatin1Char('/') + name);
        const double start = BenchSeconds();
        if (!CopyWithCp(source, folder, sync)) ok = false;
        return BenchSeconds() - start;
    };
    // Each run starts with the disk idle, so that one side's writes still
    // on their way to the disk do not slow the next.
    const auto settle = [&] { Spawn({"sync", "-f", QFile::encodeName(into)}); };
    runOurs();  // first touches, not timed
    runPeer(peer, false);
    std::vector<double> a, b, c;
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 3; ++k) {
            settle();
            switch ((i + k) % 3) {
            case 0:
                a.push_back(runOurs());
                break;
            case 1:
                b.push_back(runPeer(peer, false));
                break;
            default:
                c.push_back(runPeer(synced, true));
                break;
            }
        }
    }
    const bool same =
        ok && QDir(ours + QLatin1Char('/') + name).entryList(QDir::Files).size() == files;
    cleanUp();
    if (!same) {
        std::printf("the transfer failed or left files out\n");
        return 1;
    }
    const auto range = [](const std::vector<double>& v) {
        const auto [low, high] = std::minmax_element(v.begin(), v.end());
        return QStringLiteral("%1..%2 s").arg(*low, 0, 'f', 2).arg(*high, 0, 'f', 2);
    };
    // The transfer copies file after file on the calling thread, as cp does
    // in its one process.
    const BenchThreads threads{1, 1};
    std::printf(
        "%d files x %d KB %s -> %s (%ld progress steps): ours %.2f s (%s);"
        " cp -r %.2f s (%s), ours/that %.2f; cp -r and sync -f %.2f s (%s), ours/that"
        " %.2f; threads %d/%d\n",
        files, kilobytes, argv[1], argv[2], steps, Median(a), qPrintable(range(a)), Median(b),
        qPrintable(range(b)), Median(a) / Median(b), Median(c), qPrintable(range(c)),
        Median(a) / Median(c), threads.ours, threads.peer);
    return 0;
}
