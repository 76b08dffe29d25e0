// The program's picture window walked as a user works in it: each case
// opens a picture as File > Open does, gives its commands from the window's
// own menus, keys and context menu, and checks what they did to the zoom,
// the title, the selection, the pixels and the status bar; the sound
// commands play, stop, record and delete the picture's clip.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/tools/fill/QzXToolRedEye.h"
#include "editing/tools/select/QzXToolSelectBoxes.h"
#include "editing/tools/select/QzXToolSelectPaths.h"
#include "editing/tools/text/QzXToolSimpleText.h"
#include "editing/tools/transform/QzXToolPan.h"
#include "editing/tools/transform/QzXToolRotate.h"
#include "framework/controls/CStateBitmapButton.h"
#include "framework/text/QzXAddTextDialog.h"
#include "framework/windows/QzXImageView.h"
#include "media/dialogs/QzClipRecorder.h"
#include "media/dialogs/QzRecordDlg.h"
#include "platform/ui/QzCommandAction.h"
#include "resources/QzCommandIds.h"
#include "tests/app/image/PictureWindowTestSupport.h"
#include "tests/media/MediaTestSupport.h"

namespace picture_walk_test {

using picture_window_test::AllPixels;
using picture_window_test::PictureWindow;

constexpr unsigned kZoomIn = QzXImageView::kIdZoomIn;
constexpr unsigned kZoomOut = QzXImageView::kIdZoomOut;

// A picture whose every pixel differs from its neighbours.
QzXTmmImage* Pattern(int w, int h) {
    QzXTmmImage* picture = picture_window_test::FilledPicture(w, h, 0, 0, 0);
    // Rows are packed without padding, three bytes a pixel, so the row length handed to PutPixels
    // below is exactly w * 3.
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            // The values wrap at 256, so x = 37, y = 0 gives 259 - 256 = 3. One step across still
            // changes this byte by 7 and one step down changes it by 1, which is what lets a case
            // tell a pixel from the one beside it.
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(y * 5 + x * 3);
            p[2] = uint8_t(x ^ y);
        }
    picture->PutPixels(rgb.data(), size_t(w) * 3, picture->GetBounds(), kQzChanThree, 1, 0);
    return picture;
}

// The command item of id among menu's items and sub-menus, or null.
QzCommandAction* FindItem(QMenu* menu, unsigned id) {
    // Searches depth first in menu order, so the first match wins when an id occurs twice. It
    // looks at the items as they stand and does not bring their enabled state up to date; Choose
    // and Enabled do that themselves.
    for (QAction* action : menu->actions()) {
        // The cast has no check of its own: it rests on IdOf giving a command id only for a
        // QzCommandAction.
        if (QzCommandAction::IdOf(action) == id) return static_cast<QzCommandAction*>(action);
        if (action->menu())
            if (QzCommandAction* found = FindItem(action->menu(), id)) return found;
    }
    return nullptr;
}

// The mask holds one byte a pixel, row after row, and w must be the width of the whole picture: in
// a 120 wide picture (40, 30) is byte 30 * 120 + 40 = 3640. The point has to lie inside the
// picture, as nothing here checks it.
int MaskAt(const std::vector<uint8_t>& mask, int w, int x, int y) {
    return mask[size_t(y) * w + x];
}

// The cases' own steps: what each walk does in the window.
class PictureWindowWalk : public ::testing::Test
{
public:
    // A fatal failure here keeps the test body from running, so the walks can count on a started
    // window.
    void SetUp() override { ASSERT_TRUE(w_.Started()); }

    // Chooses the item of command id from the menu bar as a user does: its
    // menu opens (the items come up to date), the item must be there and
    // enabled, and it is clicked.
    void Choose(unsigned id) {
        QzCommandAction* item = nullptr;
        for (QAction* top : w_.MainFrame()->menuBar()->actions())
            if (top->menu() && (item = FindItem(top->menu(), id))) {
                // No menu is really shown, so the signal Qt sends before showing one is sent by
                // hand. It has to come before the isEnabled check, which would otherwise read the
                // state left from an earlier moment. Sub-menus get the same signal, one level
                // down.
                emit top->menu()->aboutToShow();
                for (QAction* inner : top->menu()->actions())
                    if (inner->menu()) emit inner->menu()->aboutToShow();
                break;
            }
        // A failed ASSERT leaves only Choose, not the case that called it; the caller goes on with
        // its next step.
        ASSERT_NE(item, nullptr) << "no menu item for " << id;
        ASSERT_TRUE(item->isEnabled()) << "menu item " << id << " is disabled";
        // QAction::trigger does nothing on a disabled item, so without the check above a disabled
        // command would pass silently here and fail later in a less obvious place.
        item->trigger();
    }
    // Whether the menu bar's item of id is enabled as its menu opens.
    bool Enabled(unsigned id) {
        for (QAction* top : w_.MainFrame()->menuBar()->actions())
            if (top->menu())
                if (QzCommandAction* item = FindItem(top->menu(), id)) {
                    emit top->menu()->aboutToShow();
                    for (QAction* inner : top->menu()->actions())
                        if (inner->menu()) emit inner->menu()->aboutToShow();
                    return item->isEnabled();
                }
        // ASSERT_ macros cannot be used in a function that returns a value, so a missing item is
        // recorded as a non-fatal failure and reported to the caller as disabled.
        ADD_FAILURE() << "no menu item for " << id;
        return false;
    }
    // Gives the zoom in percent, not the bare numerator: 2/1 becomes 200 and 1/2 becomes 50.
    // Multiplying before the integer division matters, since 1 / 2 alone would be 0. GetZoom must
    // set d, which starts at 0.
    int Numerator() {
        int n = 0, d = 0;
        w_.View()->GetZoom(&n, &d);
        return n * 100 / d;
    }
    QString Title() { return w_.View()->GetParentFrame()->windowTitle(); }
    // Looks the pane up by its object name at each call. A missing pane gives an empty text, so
    // the comparison in the case fails instead of a null pointer being followed.
    QString PaneText() {
        auto* pane = w_.MainFrame()->statusBar()->findChild<QLabel*>(QStringLiteral("StatusPane1"));
        return pane ? pane->text() : QString();
    }

    // Public, as the table's lambdas are handed a PictureWindowWalk& and reach the window through
    // it from outside the class.
    PictureWindow w_;
};

// Runs a table of independent walks through one window. Each walk opens its own picture, and the
// loop at the end closes it again, so a new case must not count on the tool, zoom or selection of
// the one before it.
TEST_F(PictureWindowWalk, EachCommandDoesItsWorkInThePictureWindow) {
    struct Case {
        const char* what;
        std::function<void(PictureWindowWalk&)> walk;
    };
    const Case cases[] = {
        {"Zoom In doubles the zoom and says so in the title",
         [](PictureWindowWalk& t) {
             t.w_.Open(Pattern(400, 300), 300, 200);
             EXPECT_TRUE(t.Title().endsWith(QStringLiteral(" (100%)"))) << t.Title().toStdString();
             t.Choose(kZoomIn);
             EXPECT_EQ(t.Numerator(), 200);
             EXPECT_TRUE(t.Title().endsWith(QStringLiteral(" (200%)"))) << t.Title().toStdString();
             // Each picture pixel is two window pixels now: a client pixel
             // whose picture point starts there shows it twice across and down.
             auto* view = dynamic_cast<QzXImageView*>(t.w_.View());
             ASSERT_NE(view, nullptr);
             const QImage shown = t.w_.Repainted();
             // At 200 % a picture pixel starts at an even distance from the scrolled origin, so an
             // odd scroll offset is evened out by one. With left = 13, x is 41 and 41 + 13 = 54 =
             // 2 * 27, the first of the two columns of picture column 27.
             const int x = 40 + (view->GetVisibleRect().left & 1);
             const int y = 30 + (view->GetVisibleRect().top & 1);
             const QzPoint at = view->ClientToImagePoint({int16_t(x), int16_t(y)}, false);
             const std::vector<int> want =
                 picture_window_test::RgbAt(t.w_.Document()->GetBaseImage(), at.x, at.y);
             const QRgb pixel = shown.pixel(x, y);
             EXPECT_EQ(std::vector<int>({qRed(pixel), qGreen(pixel), qBlue(pixel)}), want);
             // One step right and down is still inside the same 2 x 2 block; two steps right is
             // the next picture pixel, whose first channel Pattern makes differ by 7.
             EXPECT_EQ(pixel, shown.pixel(x + 1, y + 1));
             EXPECT_NE(pixel, shown.pixel(x + 2, y));
         }},
        {"Zoom Out halves it, back to where it was",
         [](PictureWindowWalk& t) {
             // The last two arguments open the picture at 2 : 1, so the first Zoom Out lands on
             // 100 % and the second goes below it.
             t.w_.Open(Pattern(400, 300), 300, 200, 2, 1);
             t.Choose(kZoomOut);
             EXPECT_EQ(t.Numerator(), 100);
             t.Choose(kZoomOut);
             EXPECT_EQ(t.Numerator(), 50);
             EXPECT_TRUE(t.Title().endsWith(QStringLiteral(" (50%)"))) << t.Title().toStdString();
         }},
        {"a rectangle drag selects and enables Crop, and Crop crops",
         [](PictureWindowWalk& t) {
             t.w_.Open(Pattern(120, 90));
             // Copied out before the crop, because afterwards the document's base image is the
             // cropped one and there would be nothing left to compare with.
             const std::vector<uint8_t> before = AllPixels(t.w_.Document()->GetBaseImage());
             EXPECT_FALSE(t.Enabled(QzFilterCmd::kCrop));
             t.Choose(QzXToolSelectRectangle::kCommand);
             // Both end points belong to the selection: 10 to 49 is 40 columns and 8 to 37 is 30
             // rows, the size checked after the crop.
             t.w_.Drag({10, 8}, {49, 37});
             EXPECT_EQ(t.w_.Document()->GetTopImage()->HasMask(), 1);
             ASSERT_TRUE(t.Enabled(QzFilterCmd::kCrop));
             t.Choose(QzFilterCmd::kCrop);
             // The base image is asked for again after the command rather than kept from before
             // it.
             QzXImage* cropped = t.w_.Document()->GetBaseImage();
             // Fatal checks, as the loops below index the pixels as 40 x 30 and would read the
             // wrong places at another size.
             ASSERT_EQ(cropped->GetWidth(), 40);
             ASSERT_EQ(cropped->GetHeight(), 30);
             const std::vector<uint8_t> now = AllPixels(cropped);
             int wrong = 0;
             // Pixel (x, y) of the crop must equal (x + 10, y + 8) of the old 120 wide picture;
             // the crop's first byte, for one, is compared with byte (8 * 120 + 10) * 3 = 2910.
             // Differences are counted so that a bad crop gives one failure, not thousands.
             for (int y = 0; y < 30; ++y)
                 for (int x = 0; x < 40; ++x)
                     for (int c = 0; c < 3; ++c)
                         wrong += now[(size_t(y) * 40 + x) * 3 + c] !=
                                  before[(size_t(y + 8) * 120 + x + 10) * 3 + c];
             EXPECT_EQ(wrong, 0);
             // The window follows the new size.
             EXPECT_EQ(t.w_.View()->GetDocRect().right, 40);
             // The pane's text is read after an idle pass, as in the status bar case further down.
             t.w_.Idle();
             EXPECT_EQ(t.PaneText(), QStringLiteral("40 x 30"));
         }},
        {"an ellipse drag selects its round inside",
         [](PictureWindowWalk& t) {
             t.w_.Open(Pattern(120, 90));
             t.Choose(QzXToolSelectEllipse::kCommand);
             t.w_.Drag({10, 10}, {70, 50});
             const std::vector<uint8_t> mask = t.w_.Mask();
             EXPECT_EQ(MaskAt(mask, 120, 40, 30), 255);  // the centre
             // The box is 60 x 40 about (40, 30). For (12, 12) the ellipse's sum is (28/30)² +
             // (18/20)², about 1.68; above 1 is outside, though the point is inside the box.
             EXPECT_EQ(MaskAt(mask, 120, 12, 12), 0);    // a corner of the box
             EXPECT_EQ(MaskAt(mask, 120, 100, 80), 0);
         }},
        {"a free-hand path selects what it encloses",
         [](PictureWindowWalk& t) {
             t.w_.Open(Pattern(120, 90));
             t.Choose(QzXToolSelectLasso::kCommand);
             t.w_.Press({10, 10});
             for (QPoint p : {QPoint(60, 10), QPoint(60, 60), QPoint(10, 60)}) t.w_.Move(p);
             // The path ends at the lower left corner, so its left side, from (10, 60) back to
             // (10, 10), is never drawn: the tool has to close it for (35, 35) to be enclosed.
             t.w_.Release({10, 60});
             const std::vector<uint8_t> mask = t.w_.Mask();
             EXPECT_EQ(MaskAt(mask, 120, 35, 35), 255);
             EXPECT_EQ(MaskAt(mask, 120, 90, 35), 0);
         }},
        {"a polygon of clicks closed by a double click selects its inside",
         [](PictureWindowWalk& t) {
             t.w_.Open(Pattern(120, 90));
             t.Choose(QzXToolSelectPolygon::kCommand);
             // The first edge is dragged, the next corner clicked, the last
             // double-clicked.
             t.w_.Press({20, 10});
             // With the press at (20, 10), the drag lays the top edge; the click and the double
             // click add the two lower corners, giving a box from (20, 10) to (100, 80) with (60,
             // 45) at its centre.
             t.w_.Move({60, 10});
             t.w_.Move({100, 10});
             t.w_.Release({100, 10});
             t.w_.Click({100, 80});
             t.w_.DoubleClick({20, 80});
             const std::vector<uint8_t> mask = t.w_.Mask();
             EXPECT_EQ(MaskAt(mask, 120, 60, 45), 255);
             EXPECT_EQ(MaskAt(mask, 120, 110, 45), 0);
         }},
        {"the magic wand selects the colour it is clicked on",
         [](PictureWindowWalk& t) {
             QzXTmmImage* picture = picture_window_test::FilledPicture(120, 90, 40, 40, 200);
             const uint8_t red[3] = {200, 30, 30};
             // Only the left half, columns 0 to 59, turns red; the right half stays blue. The
             // click at (20, 20) must therefore take in (30, 45) and leave out (90, 45).
             picture->FillColor(red, QzRect(0, 0, 60, 90), kQzChanThree, 0);
             t.w_.Open(picture);
             t.Choose(QzXToolSelectWand::kCommand);
             t.w_.Click({20, 20});
             const std::vector<uint8_t> mask = t.w_.Mask();
             EXPECT_GE(MaskAt(mask, 120, 30, 45), 253);
             EXPECT_EQ(MaskAt(mask, 120, 90, 45), 0);
         }},
        {"free rotate turns the picture and its canvas grows",
         [](PictureWindowWalk& t) {
             t.w_.Open(picture_window_test::FilledPicture(120, 80, 200, 30, 30), 300, 240);
             t.Choose(QzXToolRotate::kCommand);
             auto* rotate = dynamic_cast<QzXToolRotate*>(t.w_.Tools()->GetActiveTool());
             ASSERT_NE(rotate, nullptr);
             // The drag starts where the tool says its handle is, so the case does not depend on
             // how the tool lays its handles out.
             const QzPoint spoke = rotate->GetHandle(4);
             t.w_.Press({spoke.x, spoke.y});
             t.w_.Move({80, 10});
             t.w_.Release({80, 10});
             // Without a turn the click on the centre would have nothing to fix, and the size
             // checks below would fail for a misleading reason.
             ASSERT_NE(rotate->GetTotalAngle(), 0);
             // Asked for only after the drag, so the click meets the handle where it is now.
             const QzPoint centre = rotate->GetHandle(6);
             t.w_.Click({centre.x, centre.y});  // fixes the turn
             QzXImage* turned = t.w_.Document()->GetBaseImage();
             // A turned rectangle needs a larger upright box: 120 x 80 turned by 30 degrees, for
             // example, needs about 144 x 129.
             EXPECT_GT(turned->GetWidth(), 120);
             EXPECT_GT(turned->GetHeight(), 80);
             // The corners the turn uncovered are no longer the picture's red.
             EXPECT_NE(picture_window_test::RgbAt(turned, 0, 0), std::vector<int>({200, 30, 30}));
         }},
        {"pan scrolls the picture with the mouse",
         [](PictureWindowWalk& t) {
             t.w_.Open(Pattern(600, 450), 200, 150);
             t.Choose(QzXToolPan::kCommand);
             // Starting at 0 makes the later values plain drag distances: 150 - 110 = 40 across
             // and 120 - 90 = 30 down. Dragging left and up shows what lies further right and
             // below.
             ASSERT_EQ(t.w_.View()->GetVisibleRect().left, 0);
             t.w_.Drag({150, 120}, {110, 90});
             EXPECT_EQ(t.w_.View()->GetVisibleRect().left, 40);
             EXPECT_EQ(t.w_.View()->GetVisibleRect().top, 30);
         }},
        {"text puts its letters on the picture",
         [](PictureWindowWalk& t) {
             t.w_.Open(picture_window_test::FilledPicture(200, 120, 255, 255, 255), 220, 140);
             // Stands in for the user at the text dialog, which would otherwise wait for input;
             // returning 1 accepts it. The earlier runner is kept and put back once the tool has
             // been chosen.
             auto old = QzXToolSimpleText::SetDialogRunner([](QzXAddTextDialog& dialog) {
                 dialog.SetText(QzString("Walk"));
                 const uint8_t black[3] = {0, 0, 0};
                 dialog.SetTextColor(black);
                 return 1;
             });
             t.Choose(QzXToolSimpleText::kCommand);
             QzXToolSimpleText::SetDialogRunner(old);
             auto* text = dynamic_cast<QzXToolSimpleText*>(t.w_.Tools()->GetActiveTool());
             ASSERT_NE(text, nullptr);
             // Read while the text is still being placed, because the next click fixes it into the
             // picture.
             const QzRect at = text->GetTextRect();
             t.w_.Click({190, 110});  // outside the text: it is fixed
             const std::vector<uint8_t> pixels = AllPixels(t.w_.Document()->GetBaseImage());
             int dark = 0;
             // The picture is white, so a first channel below 128 can only come from the black
             // letters. More than ten such pixels are asked for, rather than an exact shape, which
             // would vary with the fonts installed.
             for (int y = at.top; y < at.bottom; ++y)
                 for (int x = at.left; x < at.right; ++x)
                     dark += pixels[(size_t(y) * 200 + x) * 3] < 128;
             EXPECT_GT(dark, 10);
         }},
        {"red-eye mends a red pupil",
         [](PictureWindowWalk& t) {
             QzXTmmImage* face = picture_window_test::FilledPicture(120, 90, 220, 170, 140);
             const uint8_t red[3] = {200, 40, 40};
             // The pupil is a 12 x 12 square, 54 to 65 by 39 to 50, around the click at (60, 45).
             // The pixel at (5, 5) lies far outside it and must keep the skin colour exactly.
             face->FillColor(red, QzRect(54, 39, 66, 51), kQzChanThree, 0);
             t.w_.Open(face);
             t.Choose(QzXToolRedEye::kCommand);
             t.w_.Click({60, 45});
             const std::vector<int> mended =
                 picture_window_test::RgbAt(t.w_.Document()->GetBaseImage(), 60, 45);
             EXPECT_LT(mended[0], 200);
             EXPECT_EQ(picture_window_test::RgbAt(t.w_.Document()->GetBaseImage(), 5, 5),
                       std::vector<int>({220, 170, 140}));
         }},
        {"a right click on the picture shows its menu, whose items work",
         [](PictureWindowWalk& t) {
             t.w_.Open(Pattern(400, 300), 300, 200);
             QString shown;
             // The runner holds references to this case's locals, so it has to be taken out again
             // before the case ends. It triggers the item itself in place of a user's choice.
             QzSetContextMenuRunner([&](QMenu& menu, QPoint) {
                 shown = menu.objectName();
                 QzCommandAction* item = FindItem(&menu, kZoomIn);
                 ASSERT_NE(item, nullptr);
                 ASSERT_TRUE(item->isEnabled());
                 item->trigger();
             });
             t.w_.RightClick({50, 50});
             QzSetContextMenuRunner({});
             EXPECT_EQ(shown, QStringLiteral("ImageMenu948"));
             EXPECT_EQ(t.Numerator(), 200);
         }},
        {"the status bar shows the picture's size",
         [](PictureWindowWalk& t) {
             t.w_.Open(Pattern(123, 45));
             t.w_.Idle();
             EXPECT_EQ(t.PaneText(), QStringLiteral("123 x 45"));
         }},
    };
    // A failed ASSERT inside a walk returns from that lambda only, so the picture is still closed
    // and the remaining cases still run, each failure carrying the case's text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.walk(*this);
        w_.Close();
    }
}

TEST_F(PictureWindowWalk, TheZoomKeysWork) {
    w_.Open(Pattern(400, 300), 300, 200);
    // Key shortcuts reach only an active window, so the test waits for the main frame to become
    // active before it sends any.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w_.MainFrame()));
    // The keys follow their items' state from the idle pass on.
    w_.Idle();
    QTest::keySequence(w_.Window(), QKeySequence(QStringLiteral("Ctrl++")));
    EXPECT_EQ(Numerator(), 200);
    w_.Idle();
    QTest::keySequence(w_.Window(), QKeySequence(QStringLiteral("Ctrl+-")));
    EXPECT_EQ(Numerator(), 100);
}

// A picture with a clip beside it, and sound devices that are files.
class PictureWindowSound : public PictureWindowWalk
{
protected:
    // The clip has to be on disk before the picture is opened, since the document is expected to
    // know its sound straight after Open. The base SetUp comes first because the clip is written
    // into the started window's folder.
    void SetUp() override {
        PictureWindowWalk::SetUp();
        devices_ = &MediaTest::UseAlsaTestDevices();
        // Two seconds of a tone at 8000 Hz, 8 bits.
        std::string samples(16000, '\0');
        // Unsigned 8-bit sound has its silence at 128; a swing of 100 keeps the samples within 28
        // to 228, so none wraps. The 16000 samples at 8000 a second make the two seconds.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = char(128 + 100 * std::sin(double(i) * 0.3));
        clip_ = w_.Folder().Path("picture1.wav");
        MediaTest::WriteWhole(
            clip_, MediaTest::RiffFile(
                       "WAVE", MediaTest::RiffChunk("fmt ", MediaTest::PcmFormat(1, 8000, 8)) +
                                   MediaTest::RiffChunk("data", samples)));
        w_.Open(Pattern(120, 90));
        ASSERT_NE(w_.Document()->GetDocFile(), nullptr);
        ASSERT_TRUE(w_.Document()->GetDocFile()->HasSound());
    }
    // Points at files owned by the test support, and is null until SetUp has run.
    const MediaTest::AlsaTestFiles* devices_ = nullptr;
    std::string clip_;
};

// Takes one clip through its whole life, so the order matters: the clip is removed by hand to make
// recording start from none, and the delete at the end works on the take just recorded.
TEST_F(PictureWindowSound, PlayStopRecordAndDeleteTheClip) {
    // The desktop's trash in a folder of the test's own.
    TestTempDir data;
    // Declared after the folder, so the variable is put back before the folder is removed.
    ScopedEnvVar dataHome("XDG_DATA_HOME", data.path());
    // Play: the clip goes to the sound device.
    MediaTest::WriteWhole(devices_->played, "");
    Choose(QzXImageView::kIdPlaySound);
    QzXSoundPlayer* player = QzXView::GetSharedPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->IsDone(), 0);
    // Stop: it ends at once.
    Choose(QzXImageView::kIdStopSound);
    EXPECT_NE(player->IsDone(), 0);

    // Record: the recorder opens for the picture; a take is recorded and kept.
    std::string take(4000, '\0');
    for (size_t i = 0; i < take.size(); ++i) take[i] = char(i & 0xFF);
    MediaTest::WriteWhole(devices_->captured, take);
    bool recorded = false;
    // The record command below does not return until its dialog closes, so the dialog is answered
    // from a timer that fires inside the dialog's own event loop. The timer is created and started
    // before the command for that reason.
    auto* answer = new QTimer;
    answer->setInterval(10);
    QObject::connect(answer, &QTimer::timeout, answer, [&recorded, answer, &take] {
        auto* dialog = dynamic_cast<QzRecordDlg*>(QApplication::activeModalWidget());
        // The timer may fire before the dialog is up; it then tries again 10 ms later.
        if (!dialog) return;
        // Stopped first, so that it cannot answer twice, and deleted later rather than at once,
        // because this code is running from the timer's own signal.
        answer->stop();
        answer->deleteLater();
        QTest::mouseClick(dialog->RecordButton(), Qt::LeftButton);
        auto* recorder = dynamic_cast<QzClipRecorder*>(dialog->GetRecorder());
        if (recorder) {
            // The capture reads the whole file; wait until it has, however
            // long a busy machine takes.
            while (recorder->Movie().GetRecordedFrames() < take.size()) {
                // This loop keeps the event loop from running, so the dialog's timer step is
                // called by hand to let the recording move on.
                dialog->OnTimer(QzRecordDlg::kTimerId);
                QThread::msleep(2);
            }
        }
        QTest::mouseClick(dialog->StopButton(), Qt::LeftButton);
        // Read before accept, which closes the dialog and lets the record command return.
        recorded = dialog->OkButton()->isEnabled();
        dialog->accept();
    });
    answer->start();
    ASSERT_TRUE(std::remove(clip_.c_str()) == 0);
    // The document keeps what it knew about the clip until it looks again; this makes it notice
    // that the file is gone, so Play is disabled.
    w_.Document()->GetDocFile()->FindSoundFile();
    EXPECT_FALSE(Enabled(QzXImageView::kIdPlaySound));
    Choose(QzXImageView::kIdRecordSound);
    EXPECT_TRUE(recorded);
    EXPECT_TRUE(std::filesystem::exists(clip_));
    EXPECT_TRUE(w_.Document()->GetDocFile()->HasSound());
    EXPECT_TRUE(Enabled(QzXImageView::kIdPlaySound));

    // Delete: the clip goes to the trash, where it can be taken back.
    Choose(QzXImageView::kIdDeleteSound);
    EXPECT_FALSE(std::filesystem::exists(clip_));
    // The desktop's trash lies in Trash/files under XDG_DATA_HOME, which points at the test's own
    // folder here.
    EXPECT_TRUE(std::filesystem::exists(data.Path("Trash/files/picture1.wav")));
    EXPECT_FALSE(w_.Document()->GetDocFile()->HasSound());
    EXPECT_FALSE(Enabled(QzXImageView::kIdDeleteSound));
}

}  // namespace picture_walk_test
