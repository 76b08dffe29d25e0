// The mount table decides what the folder tree lists. Whatever its lines
// hold, the parser answers only entries with an absolute mount point and a
// file-system type, and every entry gets a kind and, when shown, a text
// that names where it is mounted.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/shell/QzVolumes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto removable = [](const QString& device) { return device.endsWith(QLatin1Char('1')); };
    for (const QzMountEntry& mount : QzParseMountInfo(text)) {
        FUZZ_CHECK(mount.mountPoint.startsWith(QLatin1Char('/')));
        const QzVolumeKind kind = QzVolumeKindOf(mount, removable);
        if (kind == QzVolumeKind::Hidden) continue;
        for (bool readable : {false, true}) {
            const QString shown = QzVolumeText(mount, kind, QStringLiteral("Label"), readable);
            FUZZ_CHECK(shown.contains(mount.mountPoint));
        }
    }
    QzVolumeSources sources;
    sources.mountInfo = text;
    sources.removable = removable;
    for (const QzVolume& volume : QzListVolumes(sources))
        FUZZ_CHECK(volume.kind != QzVolumeKind::Hidden);
    return 0;
}
