// The program, its libraries and its plug-ins as built resolve every symbol
// they use: `ldd -r` (which binds all of them, as a camera action or a loaded
// catalog server would) reports none undefined. A library that linked
// nothing of what it used passed every test that linked it by hand, and the
// program ended at the first call into it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace {

// The program and what it brings: its shared libraries, the catalog servers
// and the resource modules it loads, all built beside it.
QStringList ProgramFiles() {
    const QDir bin(QStringLiteral(VP_BINARY_DIR));
    QStringList files{bin.filePath(QStringLiteral("velmora-pixenta"))};
    for (const QString& name :
         bin.entryList({QStringLiteral("lib*.so"), QStringLiteral("Velmora*Server.so"),
                        QStringLiteral("*Resources.so")},
                       QDir::Files, QDir::Name))
        files << bin.filePath(name);
    return files;
}

TEST(ProgramLinkTest, NothingTheProgramLoadsLeavesASymbolUndefined) {
    const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
    if (ldd.isEmpty()) GTEST_SKIP() << "needs ldd";
    const QStringList files = ProgramFiles();
    ASSERT_TRUE(QFileInfo::exists(files.front())) << "the program is not built";
    // The catalog servers and the camera library must be among them.
    for (const char* needed :
         {"/VelmoraCameraServer.so", "/VelmoraDiskServer.so", "/libDravlink.so", "/libqzcamera.so"})
        EXPECT_TRUE(files.filter(QLatin1String(needed)).size() == 1) << needed;
    for (const QString& file : files) {
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(ldd, {QStringLiteral("-r"), file});
        ASSERT_TRUE(run.waitForFinished(120000)) << file.toStdString();
        const QString report = QString::fromLocal8Bit(run.readAll());
        EXPECT_EQ(run.exitCode(), 0) << file.toStdString() << "\n" << report.toStdString();
        for (const QString& line : report.split('\n'))
            EXPECT_FALSE(line.contains(QStringLiteral("undefined symbol")) ||
                         line.contains(QStringLiteral("not found")))
                << QFileInfo(file).fileName().toStdString() << ": " << line.toStdString();
    }
}

}  // namespace
