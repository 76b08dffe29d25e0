// The trees' sizes come back from "SplitInfo" in the user's settings file,
// which anyone may edit. What each answer must be: never a pane under the
// minimum, either the defaults of the client or the stored numbers, and a
// value the program writes reads back as itself on the same screen.
#include <QSize>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "app/frame/QzSplitLayout.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // The first four bytes make the screen and the client, the rest is the text.
    const QSize screen(640 + data[0] * 8, 480 + data[1] * 8);
    const QSize client(data[2] * 6, data[3] * 5);
    const QString stored = QString::fromUtf8(reinterpret_cast<const char*>(data + 4),
                                             static_cast<qsizetype>(size - 4));
    const QzSplitSizes sizes = QzSplitSizesFromProfile(stored, screen, client);
    FUZZ_CHECK(sizes.columnWidth >= kQzMinimumPaneSize);
    FUZZ_CHECK(sizes.rowHeight >= kQzMinimumPaneSize);
    const QzSplitSizes defaults{std::max(client.width() / 5, kQzMinimumPaneSize),
                                std::max(client.height() / 2, kQzMinimumPaneSize)};
    const bool isDefault =
        sizes.columnWidth == defaults.columnWidth && sizes.rowHeight == defaults.rowHeight;
    if (!isDefault)
        FUZZ_CHECK(stored.contains(QString::number(sizes.columnWidth)) ||
                   sizes.columnWidth == kQzMinimumPaneSize);

    const QzSplitSizes back =
        QzSplitSizesFromProfile(QzSplitInfoText(screen, sizes), screen, client);
    FUZZ_CHECK(back.columnWidth == sizes.columnWidth);
    FUZZ_CHECK(back.rowHeight == sizes.rowHeight);
    return 0;
}
