// A text block's measured rectangle holds its lines as they are drawn: a
// line of several words stays one line, however the glyph advances round.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QWidget>
#include <cmath>

#include "framework/text/QzXText.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace text_measure_test {

TEST(QzXTextMeasure, ALineOfSeveralWordsIsMeasuredAsOneLine) {
    ui_test::EnsureUiApplication();
    QWidget window;
    const char* faces[] = {"Liberation Sans", "Liberation Serif", "Liberation Mono"};
    const char* lines[] = {"Velmora text", "a b c d e f g", "Holiday 2026, day one", "Wi fi"};
    for (const char* face : faces)
        for (int tenths = 80; tenths <= 400; tenths += 15)
            for (const char* line : lines) {
                SCOPED_TRACE(std::string(face) + " " + std::to_string(tenths) + " " + line);
                QzXFontInfo font;
                font.SetFaceName(QzString(face));
                font.SetResolution(96);
                font.SetPointSize(tenths);
                QzXText text;
                text.SetFont(font);
                text.SetText(QzString(line));
                text.UpdateExtent(&window);
                QFont qfont;
                ASSERT_TRUE(font.GetLogFont().MakeFont(qfont));
                const QFontMetricsF metrics(qfont);
                const QzRect& r = text.GetMeasuredRect();
                // One line high (two would be twice the font's height), and at
                // least as wide as the line's advance.
                const QFontMetrics whole(qfont);
                ASSERT_GE(r.Height(), whole.height());
                ASSERT_LE(r.Height(), whole.lineSpacing() + 1) << r.Width();
                ASSERT_GE(r.Width(), metrics.horizontalAdvance(QString::fromUtf8(line)));
            }
}

}  // namespace text_measure_test
