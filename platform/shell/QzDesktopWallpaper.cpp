#include "platform/shell/QzDesktopWallpaper.h"

#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace {

// gsettings answers at once; a desktop that hangs it should not hang us.
constexpr int kGsettingsTimeoutMs = 10000;

// Runs gsettings with arguments; false when it could not start, timed out
// or failed. output gets what it printed.
bool RunGsettings(const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("gsettings"), arguments);
    if (!process.waitForStarted(kGsettingsTimeoutMs)) return false;
    if (!process.waitForFinished(kGsettingsTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output) *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

QString QzWallpaperOption(int position) {
    switch (position) {
    case QzWallpaper::kCentre:
        return QStringLiteral("centered");
    case QzWallpaper::kStretch:
        return QStringLiteral("stretched");
    default:
        return QStringLiteral("wallpaper");
    }
}

QzWallpaperResult QzSetDesktopWallpaper(const QString& path, int position) {
    const QString schema = QString::fromLatin1(QzWallpaper::kSchema);
    QByteArray keys;
    if (!RunGsettings({QStringLiteral("list-keys"), schema}, &keys))
        return QzWallpaperResult::kNoSetting;
    const QList<QByteArray> listed = keys.split('\n');
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QStringList names = {QStringLiteral("picture-uri")};
    // Older desktops have no separate picture for the dark style.
    if (listed.contains("picture-uri-dark")) names << QStringLiteral("picture-uri-dark");
    for (const QString& name : names)
        if (!RunGsettings({QStringLiteral("set"), schema, name, uri}))
            return QzWallpaperResult::kFailed;
    if (!RunGsettings({QStringLiteral("set"), schema, QStringLiteral("picture-options"),
                       QzWallpaperOption(position)}))
        return QzWallpaperResult::kFailed;
    return QzWallpaperResult::kDone;
}
