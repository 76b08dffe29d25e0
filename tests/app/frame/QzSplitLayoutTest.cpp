// The trees' sizes read back from "SplitInfo": stored sizes count only when
// they were stored on a screen no larger than this one.
#include "app/frame/QzSplitLayout.h"

#include <gtest/gtest.h>

TEST(QzSplitLayout, StoredSizesOrTheDefaults) {
    // The client area of a 1024 x 768 window: defaults are 1000 / 5 and 700 / 2.
    const QSize client(1000, 700);
    struct Case {
        const char* stored;
        QSize screen;
        int column;
        int row;
    };
    const Case cases[] = {
        {"*", {1024, 768}, 200, 350},                     // first start
        {"1280 1024 300 400", {1024, 768}, 200, 350},     // stored on a larger screen
        {"1280 1024 300 400", {1600, 1200}, 300, 400},    // on a larger one: kept
        {"1280 1024 300 400", {1280, 1024}, 300, 400},    // the same screen
        {"1280 1024 300 400", {1600, 1000}, 200, 350},    // lower, though wider
        {"1280 1024 10 20", {1280, 1024}, 50, 50},        // never under the minimum
        {"1280 1024 300", {1280, 1024}, 200, 350},        // too few numbers
        {"1280 1024 3x0 400", {1280, 1024}, 200, 350},    // not a number
        {"1280 1024 300 400 5", {1280, 1024}, 200, 350},  // too many
    };
    for (const Case& c : cases) {
        const QzSplitSizes sizes =
            QzSplitSizesFromProfile(QString::fromLatin1(c.stored), c.screen, client);
        EXPECT_EQ(sizes.columnWidth, c.column) << c.stored << " on " << c.screen.width();
        EXPECT_EQ(sizes.rowHeight, c.row) << c.stored << " on " << c.screen.width();
    }
    // A tiny window still gives panes of the minimum.
    const QzSplitSizes tiny = QzSplitSizesFromProfile(QStringLiteral("*"), {1024, 768}, {120, 60});
    EXPECT_EQ(tiny.columnWidth, 50);
    EXPECT_EQ(tiny.rowHeight, 50);
}

TEST(QzSplitLayout, WrittenTextReadsBack) {
    const QzSplitSizes sizes{234, 345};
    const QString text = QzSplitInfoText({1600, 1200}, sizes);
    EXPECT_EQ(text, QStringLiteral("1600 1200 234 345"));
    const QzSplitSizes back = QzSplitSizesFromProfile(text, {1600, 1200}, {800, 600});
    EXPECT_EQ(back.columnWidth, 234);
    EXPECT_EQ(back.rowHeight, 345);
}
