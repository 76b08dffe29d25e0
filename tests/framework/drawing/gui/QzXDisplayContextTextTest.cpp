// Text through display contexts, with the Liberation fonts so measures repeat:
// FitText shortens a character a round behind the abbreviation mark, DrawText
// places one line by its alignment and background mode, and the printer's
// DrawCaption wraps and places a caption inside its rectangle.
#include "framework/drawing/QzXDisplayContext.h"
#include "framework/drawing/QzXPrintDC.h"
#include "framework/drawing/QzXScreenDC.h"
#include "framework/text/QzXFontInfo.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <memory>
#include <string>

#include "framework/drawing/QzDrawConstants.h"
#include "platform/ui/QzDC.h"
#include "resources/QzResourceModule.h"
#include "tests/framework/support/DrawingTestSupport.h"

namespace {

using namespace drawing_test;

const QRgb kPaper = qRgb(255, 255, 255);

// A new fixture object is made for each test, so changes a test makes to font_ do not reach the
// next one.
class QzXTextTest : public ::testing::Test
{
protected:
    // The application has to exist before any font is used, because Qt's font classes depend on
    // it.
    void SetUp() override {
        EnsureApplication();
        std::string error;
        module_.reset(QzResourceModule::OpenProgramModule(&error));
        ASSERT_TRUE(module_) << error;
        // The current module is set as a plain pointer, while module_ keeps the ownership.
        QzResourceModule::SetCurrent(module_.get());
        font_.SetFaceName("Liberation Sans");
        font_.SetResolution(96);
        // Sizes are in tenths of a point: (96 x 150 + 360) / 720 is 20.5, cut to 20.
        font_.SetPointSize(150);  // 20 pixels
    }
    // Runs before the members are destroyed, so the current module never points to a deleted one.
    void TearDown() override { QzResourceModule::SetCurrent(nullptr); }

    std::unique_ptr<QzResourceModule> module_;
    QzXFontInfo font_;
};

// The rectangle of the pixels that are not paper.
QRect Ink(const QImage& image, QRgb paper = kPaper) {
    // Starts empty and grows by one pixel at a time, so an untouched image gives an empty
    // rectangle. Faint edge pixels of smoothed letters count as ink too. QRect's right and bottom
    // are inclusive, unlike those of QzRect.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != paper) ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST_F(QzXTextTest, FontInfoBuildsItsFontFromSizeAndResolution) {
    QzXFontInfo info;
    info.SetResolution(96);
    EXPECT_STREQ(info.GetLogFont().faceName, "Times New Roman");
    // No size has been set yet, so this also fixes the default of 180, 18 points: 17640 / 720 is
    // 24.5, cut to 24. The minus sign marks a character height, not a cell height.
    EXPECT_EQ(info.GetLogFont().height, -24) << "(96 x 180 + 360) / 720";
    EXPECT_EQ(info.GetLogFont().weight, 400);
    info.SetBold(1);
    info.SetResolution(300);
    info.SetPointSize(100);
    EXPECT_EQ(info.GetLogFont().weight, 700);
    EXPECT_EQ(info.GetLogFont().height, -42) << "(300 x 100 + 360) / 720";
    info.SetTextColor(1, 2, 3);
    // Red sits in the lowest byte and blue in the third, so 1, 2, 3 reads backwards in
    // hexadecimal.
    EXPECT_EQ(info.GetTextColorRef(), 0x030201u);
    EXPECT_EQ(info.GetBackColorRef(), 0xFFFFFFu);
    // A copy takes the built font, not the other settings.
    QzXFontInfo copy(info);
    EXPECT_EQ(copy.GetLogFont().height, -42);
    EXPECT_EQ(copy.GetTextColorRef(), 0u);
}

TEST_F(QzXTextTest, FitTextShortensBehindTheMark) {
    // Nothing is drawn here; the small surface only gives the context something to measure
    // against.
    QImage surface = Surface(10, 10, kPaper);
    QzDC dc(&surface);
    QzXScreenDC context;
    context.Attach(&dc);
    QFont qfont;
    // The expected widths come from the same font description and surface that FitText is given,
    // so both sides measure alike.
    ASSERT_TRUE(font_.GetLogFont().MakeFont(qfont));
    const QFontMetrics metrics(qfont, &surface);
    const auto width = [&](const QString& s) { return metrics.horizontalAdvance(s); };
    const QString mark = QString::fromUtf8("\u2026");

    struct Case {
        const char* name;
        const char* text;
        int width;  // < 0: this much less than the whole text's width
        bool withMark;
    } cases[] = {
        {"fits", "Hello world", 1000, true},
        {"one short", "Hello world", -1, true},
        {"half", "Hello world", -50, true},
        {"multibyte", "Gr\u00fc\u00dfe aus K\u00f6ln", -40, true},
        {"nothing fits", "Hello", 0, true},
        {"barely more than the mark", "Hello", 12, true},
        {"without a mark in the resources", "Hello world", -30, false},
    };
    for (const Case& c : cases) {
        // Set anew in each round, since the mark is taken from the current module and the last
        // case has to run without one.
        QzResourceModule::SetCurrent(c.withMark ? module_.get() : nullptr);
        const QString text = QString::fromUtf8(c.text);
        // With -50 the limit is the measured width less 50, so the case does not depend on exact
        // glyph widths.
        const int w = c.width < 0 ? width(text) + c.width : c.width;
        QzString out;
        context.FitText(out, QzString(c.text), int16_t(w), &font_);
        const QString got = QString::fromUtf8(out.GetText());
        // A cut inside a multibyte character would decode to a replacement character, and encoding
        // that again would give other bytes.
        ASSERT_EQ(got.toUtf8(), QByteArray(out.GetText())) << c.name << ": whole characters only";
        const QString tail = c.withMark ? mark : QString();
        if (width(text) <= w) {
            EXPECT_EQ(got, text) << c.name;
            continue;
        }
        // An empty answer is accepted only when it was unavoidable, as with the width of 0.
        if (got.isEmpty()) {
            // Even one character and the mark would be too wide.
            EXPECT_GT(width(text.left(1) + tail), w) << c.name;
            continue;
        }
        // The result must be an unchanged beginning of the text followed by the mark, or by
        // nothing when there is no module.
        ASSERT_TRUE(got.endsWith(tail)) << c.name << ": " << got.toStdString();
        const QString body = got.left(got.size() - tail.size());
        ASSERT_TRUE(text.startsWith(body)) << c.name;
        EXPECT_LE(width(got), w) << c.name;
        // One character more, as the round before had it, was too wide.
        // The round before: the first round drops the mark's room as well.
        const QString before = body.size() + 1 <= text.size() - 1 - tail.size()
                                   ? text.left(body.size() + 1) + tail
                                   : text;
        // For the 11 characters of "Hello world" and a mark of one, the limit is 9. A body of 9
        // came from the first round, so the whole text is what was too wide; a body of 8 is
        // checked as 9 characters and the mark. This proves that no more was cut than needed.
        EXPECT_GT(width(before), w) << c.name << ": " << before.toStdString();
    }
    QzString out;
    // A width of 3 would force shortening if a font were given.
    context.FitText(out, QzString("Hello world"), 3, nullptr);
    EXPECT_STREQ(out.GetText(), "Hello world") << "without a font the text stays";
}

TEST_F(QzXTextTest, DrawTextPlacesOneLineByItsAlignment) {
    const QzRect rect(20, 10, 220, 40);
    struct Case {
        const char* name;
        int align;
        int mode;  // background mode of the font
    } cases[] = {
        {"left", kQzAlignLeft, kQzBackTransparent},
        {"centre", kQzAlignCenter, kQzBackTransparent},
        {"right", kQzAlignRight, kQzBackTransparent},
        {"3 is left", 3, kQzBackTransparent},
        {"opaque", kQzAlignLeft, 0},
    };
    for (const Case& c : cases) {
        // A fresh surface for each case, so the ink measured belongs to that case alone.
        QImage surface = Surface(240, 60, kPaper);
        QzDC dc(&surface);
        QzXScreenDC context;
        context.Attach(&dc);
        font_.SetTextColor(0, 0, 0);
        font_.SetBackColor(255, 0, 0);
        font_.SetBackgroundMode(c.mode);
        context.DrawText(QzString("Hamburg"), rect, &font_, c.align);
        // In the opaque case the red background counts as ink as well, so the edges checked below
        // are then those of the background.
        const QRect ink = Ink(surface);
        ASSERT_FALSE(ink.isEmpty()) << c.name;
        EXPECT_GE(ink.top(), rect.top) << c.name;
        // The limit is row 35, still above the rectangle's bottom at 40, so text placed in the
        // middle or at the bottom of a taller area would not pass unnoticed as easily as with the
        // rectangle itself.
        EXPECT_LT(ink.bottom(), rect.top + 25) << c.name << ": one line at the top";
        // The centre is expected at (20 + 220) / 2 = 120 and the right edge at 219. The value 3
        // falls through to the left check. Three pixels of tolerance allow for the blank space
        // beside the glyphs.
        if (c.align == kQzAlignCenter)
            EXPECT_NEAR(ink.center().x(), (rect.left + rect.right) / 2, 3) << c.name;
        else if (c.align == kQzAlignRight)
            EXPECT_NEAR(ink.right(), rect.right - 1, 3) << c.name;
        else
            EXPECT_NEAR(ink.left(), rect.left, 3) << c.name;
        // One pure red pixel within the ink is enough to prove that a background was filled.
        bool red = false;
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                red = red || surface.pixel(x, y) == qRgb(255, 0, 0);
        EXPECT_EQ(red, c.mode != kQzBackTransparent) << c.name << ": background";
    }

    // Too long for its rectangle: shortened, the mark drawn last inside it.
    QImage surface = Surface(240, 60, kPaper);
    QzDC dc(&surface);
    QzXScreenDC context;
    context.Attach(&dc);
    font_.SetBackgroundMode(kQzBackTransparent);
    context.DrawText(QzString("A caption far too long for sixty pixels"), QzRect(20, 10, 80, 40),
                     &font_, kQzAlignLeft);
    const QRect ink = Ink(surface);
    // The rectangle covers columns 20 to 79; one pixel more on either side allows for smoothed
    // edges.
    EXPECT_GE(ink.left(), 19);
    EXPECT_LE(ink.right(), 80);
}

TEST_F(QzXTextTest, CaptionsWrapAndSitWhereAsked) {
    const QzRect rect(100, 100, 700, 400);
    const char* text = "A caption long enough to wrap onto a second line of text";
    struct Case {
        const char* name;
        int horizontal, vertical;
    } cases[] = {
        {"top left", 0, 0},
        {"bottom right", kQzAlignRight, kQzCaptionBottom},
        {"centred", kQzAlignCenter, kQzCaptionMiddle},
    };
    for (const Case& c : cases) {
        QImage page = Surface(800, 500, kPaper);
        // 11811 dots per metre times 0.0254 is 299.9994, the 300 dots per inch expected below. It
        // is set before the context is attached to the page.
        page.setDotsPerMeterX(11811);
        page.setDotsPerMeterY(11811);
        QzDC dc(&page);
        QzXPrintDC context;
        context.Attach(&dc);
        ASSERT_EQ(context.GetResolution(), 300);
        // The size is in whole points here, not in tenths as for SetPointSize: 300 x 10 / 72 is
        // 41.67.
        context.DrawCaption(text, rect, 10, c.horizontal, c.vertical);  // 41 dots high
        const QRect ink = Ink(page);
        ASSERT_FALSE(ink.isEmpty()) << c.name;
        // QRect takes a width and a height, so this is the same area as rect: columns 100 to 699
        // and rows 100 to 399.
        EXPECT_TRUE(QRect(100, 100, 600, 300).contains(ink)) << c.name;
        // A single line of about 41 dots stays below 60, so the lower bound proves the wrap and
        // the upper one limits the line count.
        EXPECT_GT(ink.height(), 60) << c.name << ": two lines";
        EXPECT_LT(ink.height(), 120) << c.name << ": two lines";
        // The horizontal value differs in each case, so it also tells which vertical placement to
        // expect.
        if (c.horizontal == 0) {
            EXPECT_NEAR(ink.left(), 100, 6) << c.name;
            // The vertical tolerance is wider because a line has blank space above and below its
            // letters.
            EXPECT_NEAR(ink.top(), 100, 15) << c.name;
        } else if (c.horizontal == kQzAlignRight) {
            EXPECT_NEAR(ink.right(), 699, 6) << c.name;
            EXPECT_NEAR(ink.bottom(), 399, 15) << c.name;
        } else {
            // The middle of the rectangle is (100 + 700) / 2 = 400 across and (100 + 400) / 2 =
            // 250 down.
            EXPECT_NEAR(ink.center().x(), 400, 6) << c.name;
            EXPECT_NEAR(ink.center().y(), 250, 12) << c.name;
        }
    }

    // A caption taller than its rectangle is cut to it.
    QImage page = Surface(800, 500, kPaper);
    page.setDotsPerMeterX(11811);
    QzDC dc(&page);
    QzXPrintDC context;
    context.Attach(&dc);
    // The text needs several lines at a width of 200, while a height of 50 has room for only one.
    context.DrawCaption(text, QzRect(100, 100, 300, 150), 10, 0, kQzCaptionBottom);
    // An empty ink rectangle is not contained in any other, so this also fails when nothing is
    // drawn.
    EXPECT_TRUE(QRect(100, 100, 200, 50).contains(Ink(page)));
    // Screens draw no captions.
    QzXScreenDC screen;
    screen.Attach(&dc);
    // A QImage copy keeps its pixels when the other image is painted on, so this holds the page
    // with the cut caption.
    QImage before = page;
    screen.DrawCaption(text, rect, 10, 0, 0);
    EXPECT_TRUE(page == before);
}

}  // namespace
