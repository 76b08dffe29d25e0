// The program as built, run as a user runs it: its own executable and
// libraries in a process of their own, with a fresh home folder, driven on an
// X display by the X server's test input (xdotool) and watched through its
// windows. Waits end on what the program shows, never on a clock: the time
// limits only stop a test that would otherwise hang.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <string>

#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestTempDir.h"
#include "tests/support/TestWait.h"

namespace program_test {

// A wait lasts as long as the program takes: what never comes ends the
// run at its time-out, and a busy machine fails no correct program.
constexpr int kPatienceMs = test_wait::kAsLongAsItTakes;

inline QString BinaryFolder() { return QStringLiteral(VP_BINARY_DIR); }
inline QString ProgramPath() { return BinaryFolder() + QStringLiteral("/velmora-pixenta"); }

// Polls until done() holds; false when the patience ran out first.
inline bool WaitUntil(const std::function<bool()>& done, int patienceMs = kPatienceMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > patienceMs) return false;
        QThread::msleep(50);
    }
    return true;
}

// A user's home as a first start finds it: empty settings, data, cache and
// Pictures folders, and a runtime folder only the user may enter.
class ProgramHome
{
public:
    ProgramHome() {
        for (const QString& folder : {Config(), Data(), Cache(), Pictures(), Runtime()})
            QDir().mkpath(folder);
        ::chmod(QFile::encodeName(Runtime()).constData(), 0700);
    }
    QString Root() const { return QString::fromStdString(dir_.path()); }
    QString Home() const { return Root() + QStringLiteral("/home"); }
    QString Config() const { return Home() + QStringLiteral("/.config"); }
    QString Data() const { return Home() + QStringLiteral("/.local/share"); }
    QString Cache() const { return Home() + QStringLiteral("/.cache"); }
    QString Pictures() const { return Home() + QStringLiteral("/Pictures"); }
    QString Runtime() const { return Root() + QStringLiteral("/run"); }
    // A scratch folder beside the home for the test's own files.
    QString Scratch() const {
        const QString folder = Root() + QStringLiteral("/scratch");
        QDir().mkpath(folder);
        return folder;
    }
    // The program's settings file, as its settings layer names it.
    QString SettingsFile() const {
        return Config() + QStringLiteral("/Velmora Japan/Velmora Pixenta.ini");
    }
    // Writes the settings file whole (the settings layer's INI form).
    void WriteSettings(const QString& text) const {
        QDir().mkpath(Config() + QStringLiteral("/Velmora Japan"));
        QFile file(SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // The environment of a start in this home; the rest is the test's own.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Config());
        env.insert(QStringLiteral("XDG_DATA_HOME"), Data());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), Cache());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime());
        env.insert(QStringLiteral("TMPDIR"), Scratch());
        return env;
    }

private:
    TestTempDir dir_;
};

// One start of the program.
class RunningProgram
{
public:
    RunningProgram() { process_.setProcessChannelMode(QProcess::MergedChannels); }
    ~RunningProgram() { Kill(); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Start(const QProcessEnvironment& env, const QStringList& args = {}) {
        process_.setProcessEnvironment(env);
        process_.start(ProgramPath(), args);
        return process_.waitForStarted(kPatienceMs);
    }
    bool IsRunning() {
        // The process's end is noticed only when it is waited for.
        if (process_.state() != QProcess::NotRunning) process_.waitForFinished(0);
        Drain();
        return process_.state() != QProcess::NotRunning;
    }
    qint64 Pid() const { return process_.processId(); }
    // What the program wrote on its standard output and error so far.
    std::string Output() {
        Drain();
        return output_.toStdString();
    }
    // Waits for the end; true when it ended normally with code 0.
    bool EndedCleanly() {
        if (!WaitForEnd()) return false;
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    bool WaitForEnd() {
        const bool ended = WaitUntil([this] { return !IsRunning(); });
        Drain();
        return ended;
    }
    // How it ended: "exit N" or "crash".
    std::string Ending() const {
        return process_.exitStatus() == QProcess::CrashExit
                   ? std::string("crash")
                   : "exit " + std::to_string(process_.exitCode());
    }
    void Kill() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(kPatienceMs);
    }

    // ---- on an X display ----

    // The program's visible top-level windows whose title matches pattern.
    QStringList Windows(const QString& pattern = QStringLiteral(".*")) {
        QStringList found;
        if (Pid() <= 0) return found;
        const QString ids = Run({QStringLiteral("search"), QStringLiteral("--all"),
                                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(Pid()), QStringLiteral("--name"), pattern});
        for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) found << id.trimmed();
        return found;
    }
    // Waits for a visible window whose title matches pattern; its id.
    QString WaitForWindow(const QString& pattern) {
        QString id;
        WaitUntil([&] {
            const QStringList windows = Windows(pattern);
            if (!windows.isEmpty()) id = windows.front();
            return !id.isEmpty() || !IsRunning();
        });
        return id;
    }
    // Waits until no visible window's title matches pattern.
    bool WaitForNoWindow(const QString& pattern) {
        return WaitUntil([&] { return Windows(pattern).isEmpty() || !IsRunning(); });
    }
    static QString WindowTitle(const QString& id) {
        return Run({QStringLiteral("getwindowname"), id}).trimmed();
    }
    // Waits until the window's title matches pattern; true when it did.
    bool WaitForTitle(const QString& id, const QRegularExpression& pattern) {
        return WaitUntil(
                   [&] { return pattern.match(WindowTitle(id)).hasMatch() || !IsRunning(); }) &&
               IsRunning();
    }
    // Waits until the window's title matches pattern, answering with Return
    // every window that comes up beside those in shown, as a user reads and
    // closes the messages on the way; true when the title matched.
    bool WaitForTitleAnswering(const QString& id, const QRegularExpression& pattern,
                               const QStringList& shown) {
        return WaitUntil([&] {
                   if (!IsRunning() || pattern.match(WindowTitle(id)).hasMatch()) return true;
                   for (const QString& window : Windows()) {
                       if (shown.contains(window)) continue;
                       Focus(window);
                       Keys({QStringLiteral("Return")});
                   }
                   return false;
               }) &&
               IsRunning();
    }
    // Chooses a command of the main window's menu bar by the mnemonics of the
    // menu and of its item; the item's key goes only once the menu is open.
    void Menu(const QString& mainWindow, const QString& menu, const QString& item) {
        Focus(mainWindow);
        const QStringList before = Windows();
        Keys({QStringLiteral("alt+") + menu});
        WaitUntil([&] {
            for (const QString& window : Windows())
                if (!before.contains(window)) return true;
            return !IsRunning();
        });
        Keys({item});
    }
    // Gives a window the keyboard: with no window manager on the display,
    // nobody else does.
    static void Focus(const QString& id) {
        Run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    }
    // Key presses as xdotool names them ("alt+c", "Escape"), one after
    // another, to the window that has the keyboard.
    static void Keys(const QStringList& keys) {
        Run(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} +
            keys);
    }
    static void Type(const QString& text) {
        Run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }
    static void Click(QPoint at) {
        Run({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    }
    // Where a window lies on the screen.
    static QRect WindowRect(const QString& id) {
        const QString shell =
            Run({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        int x = 0, y = 0, w = 0, h = 0;
        for (const QString& line : shell.split('\n')) {
            if (line.startsWith(QStringLiteral("X="))) x = line.mid(2).toInt();
            if (line.startsWith(QStringLiteral("Y="))) y = line.mid(2).toInt();
            if (line.startsWith(QStringLiteral("WIDTH="))) w = line.mid(6).toInt();
            if (line.startsWith(QStringLiteral("HEIGHT="))) h = line.mid(7).toInt();
        }
        return QRect(x, y, w, h);
    }

    // True on an X display with xdotool: the tests that drive windows run.
    static bool CanDrive() {
        ui_test::EnsureUiApplication();  // the screen is read through it
        return QGuiApplication::platformName() == QLatin1String("xcb") &&
               !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    }
    // With VP_SCREENSHOT_DIR set (by hand, never in CI) the screen is saved
    // there as <name>.png, for looking at the windows.
    static void Screenshot(const char* name) {
        const QByteArray folder = qgetenv("VP_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        QThread::sleep(3);  // for the eye only: the windows finish painting
        Screen().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) +
                      QStringLiteral(".png"));
    }
    // The whole screen as it is now.
    static QImage Screen() {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->grabWindow(0).toImage() : QImage();
    }

private:
    static QString Run(const QStringList& args) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), args);
        tool.waitForFinished(kPatienceMs);
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }
    void Drain() { output_ += process_.readAll(); }

    QProcess process_;
    QByteArray output_;
};

// The simulated camera on a pseudo-terminal, in a process of its own.
class CameraOnLine
{
public:
    ~CameraOnLine() { Stop(); }
    // Starts it with these simulator arguments; true once its line is there.
    bool Start(const QString& link, const QStringList& args) {
        link_ = link;
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(BinaryFolder() + QStringLiteral("/camsim-pty"),
                       QStringList{QStringLiteral("--link"), link} + args);
        if (!process_.waitForStarted(kPatienceMs)) return false;
        QByteArray said;
        WaitUntil([&] {
            process_.waitForReadyRead(100);
            said += process_.readAllStandardOutput();
            return said.contains('\n') || process_.state() == QProcess::NotRunning;
        });
        return said.startsWith("ready ");
    }
    const QString& Link() const { return link_; }
    void Stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(kPatienceMs)) process_.kill();
    }

private:
    QString link_;
    QProcess process_;
};

}  // namespace program_test
