#include "media/dialogs/QzCreateMovieDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "core/base/QzRect.h"
#include "media/movie/CQuickTime.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/media/dialogs/CreateMovieTestSupport.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using create_movie_test::FlatPicture;
using create_movie_test::PictureList;
using media_dialog_test::MessageCatcher;

// The RGB of one pixel of a prepared frame.
std::array<uint8_t, 3> FramePixel(QzXImage* frame, int x, int y) {
    std::array<uint8_t, 3> rgb{};
    frame->GetPixels(rgb.data(), 3, QzRect(int16_t(x), int16_t(y), int16_t(x + 1), int16_t(y + 1)),
                     kQzChanThree, 1);
    return rgb;
}

class CreateMovieDlgTest : public ::testing::Test
{
protected:
    CreateMovieDlgTest() { MediaTest::UseAlsaTestDevices(); }

    // A dialog over list whose clock the test sets.
    std::unique_ptr<QzCreateMovieDlg> Make(PictureList& list) {
        auto dialog = std::make_unique<QzCreateMovieDlg>(list.Data(), list.Count());
        dialog->SetClock([this] { return now_; });
        return dialog;
    }

    MessageCatcher catcher_;
    create_movie_test::TiledMemoryScope tiled_;
    TestTempDir dir_;
    int64_t now_ = 1000000;
};

TEST_F(CreateMovieDlgTest, LayoutFollowsTheOptionsAreaAndTheDialogGrowsForTheBar) {
    PictureList list = PictureList::Greys(2);
    auto dialog = Make(list);
    ASSERT_TRUE(dialog->Start());
    // The options area starts at L = 340: preview (9, 9)-(329, 249), 320 x
    // 240 = (3 x 340 - 60) / 4; the bar's centre (340 - 2) / 2 = 169, so its
    // left edge is 169 - 322 / 2 = 8, its top 249 + 7.
    EXPECT_EQ(dialog->GetPreviewRect(), QRect(9, 9, 320, 240));
    EXPECT_EQ(dialog->Control(QzCreateMovieDlg::kIdPreview)->geometry(), QRect(7, 7, 324, 244));
    EXPECT_EQ(dialog->Bar()->geometry(), QRect(8, 256, 322, 100));
    // The bar's bottom 356 plus the OK button's 23 plus 14: 393 high; the
    // buttons moved down by 93, the options area reaches 7 above the bottom.
    EXPECT_EQ(dialog->height(), 393);
    EXPECT_EQ(dialog->Control(1)->y(), 300 - 7 - 23 + 93);
    EXPECT_EQ(dialog->Control(QzCreateMovieDlg::kIdOptions)->y(), 300 - 7 - 23 + 93);
    EXPECT_EQ(dialog->Control(QzCreateMovieDlg::kIdOptionsArea)->geometry().bottom(), 393 - 1 - 7);
    // Every part of the bar but Export.
    EXPECT_FALSE(dialog->Bar()->Part(QzPlayerControl::kIdExport)->isVisibleTo(dialog->Bar()));
    EXPECT_TRUE(dialog->Bar()->Part(QzPlayerControl::kIdPlay)->isVisibleTo(dialog->Bar()));
}

TEST_F(CreateMovieDlgTest, OptionsToggleWidensAndEnables) {
    PictureList list = PictureList::Greys(2);
    auto dialog = Make(list);
    ASSERT_TRUE(dialog->Start());
    auto* toggle = static_cast<QPushButton*>(dialog->Control(QzCreateMovieDlg::kIdOptions));
    const QString caption = toggle->text();
    const int sizes = QzCreateMovieDlg::kIdFrameSize, rates = QzCreateMovieDlg::kIdFrameRate,
              noSound = QzCreateMovieDlg::kIdNoSound, edit = QzCreateMovieDlg::kIdSoundPath,
              choose = QzCreateMovieDlg::kIdChooseSound;

    // Each state: the width, the caption, and which option controls are on.
    const struct {
        const char* step;
        bool withSound;
        int width;
        bool full;
        bool sizesOn, noSoundOn, editOn, chooseOn;
    } steps[] = {
        {"reduced at start", false, 340, false, false, false, false, false},
        {"full, no sound", false, 560, true, true, true, false, false},
        {"reduced again", false, 340, false, false, false, false, false},
        {"full with sound", true, 560, true, true, true, true, true},
    };
    bool first = true;
    for (const auto& s : steps) {
        if (!first) {
            dialog->OnSoundChoice(s.withSound);
            dialog->OnOptions();
        }
        first = false;
        EXPECT_EQ(dialog->width(), s.width) << s.step;
        EXPECT_EQ(dialog->IsFull(), s.full) << s.step;
        EXPECT_EQ(toggle->text(), s.full ? QString("<<") : caption) << s.step;
        EXPECT_EQ(dialog->Control(sizes)->isEnabled(), s.sizesOn) << s.step;
        EXPECT_EQ(dialog->Control(rates)->isEnabled(), s.sizesOn) << s.step;
        EXPECT_EQ(dialog->Control(noSound)->isEnabled(), s.noSoundOn) << s.step;
        EXPECT_EQ(dialog->Control(edit)->isEnabled(), s.editOn) << s.step;
        EXPECT_EQ(dialog->Control(choose)->isEnabled(), s.chooseOn) << s.step;
    }
    // Turning the sound off disables the path and its button again.
    dialog->OnSoundChoice(false);
    EXPECT_FALSE(dialog->Control(edit)->isEnabled());
    EXPECT_FALSE(dialog->Control(choose)->isEnabled());
}

TEST_F(CreateMovieDlgTest, PicturesAreLetterboxedOnBlackAndUnreadableOnesLeftOut) {
    PictureList list;
    list.Add(new FlatPicture(300, 200, {200, 100, 50}));  // 640 x 426 at top 27
    list.Add(new FlatPicture(50, 50, {1, 2, 3}, true));
    list.Add(new FlatPicture(200, 300, {10, 220, 30}));  // 320 x 480 at left 160
    auto dialog = Make(list);
    ASSERT_TRUE(dialog->Start());
    ASSERT_EQ(dialog->GetCount(), 2);
    EXPECT_EQ(dialog->Bar()->Slider()->maximum(), 2);

    // Enlarging bilinearly blends the far rows and columns towards white,
    // so the colour itself is checked inside; at the edges of the placed
    // picture it is enough that the picture starts and ends there.
    using Rgb = std::array<uint8_t, 3>;
    const Rgb black{0, 0, 0}, wide{200, 100, 50}, tall{10, 220, 30}, any{1, 1, 1};
    const struct {
        int picture, x, y;
        Rgb rgb;  // any: not black
    } pixels[] = {
        {0, 320, 26, black}, {0, 320, 27, wide},   {0, 0, 240, wide},    {0, 320, 452, any},
        {0, 639, 240, any},  {0, 320, 453, black}, {1, 159, 240, black}, {1, 160, 0, tall},
        {1, 300, 240, tall}, {1, 479, 479, any},   {1, 480, 240, black},
    };
    for (const auto& p : pixels) {
        QzXImage* frame = dialog->GetPicture(p.picture);
        ASSERT_EQ(frame->GetWidth(), 640);
        ASSERT_EQ(frame->GetHeight(), 480);
        const Rgb got = FramePixel(frame, p.x, p.y);
        if (p.rgb == any)
            EXPECT_NE(got, black) << "picture " << p.picture << " at " << p.x << "," << p.y;
        else
            EXPECT_EQ(got, p.rgb) << "picture " << p.picture << " at " << p.x << "," << p.y;
    }
}

TEST_F(CreateMovieDlgTest, CancellingThePreparationCancelsTheDialog) {
    MediaTest::CancellingContext cancelling(1);
    if (QzXUIContext::GetDefault() != &cancelling) GTEST_SKIP() << "another context is the default";
    PictureList list = PictureList::Greys(4);
    auto dialog = Make(list);
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_EQ(cancelling.Queries(), 1);
}

TEST_F(CreateMovieDlgTest, RateSetsTheTotalAndTheClockCountsFromThePlayedPicture) {
    PictureList list = PictureList::Greys(10);
    auto dialog = Make(list);
    ASSERT_TRUE(dialog->Start());
    auto* rates = static_cast<QComboBox*>(dialog->Control(QzCreateMovieDlg::kIdFrameRate));
    EXPECT_EQ(rates->currentIndex(), 2);  // 1 f/s
    EXPECT_EQ(dialog->Bar()->GetTimeText(), "00:00:00 / 00:00:10");
    rates->setCurrentIndex(0);  // 1/3 f/s: 10 x 3 s
    EXPECT_FLOAT_EQ(dialog->GetRate(), 0.3333333f);
    EXPECT_EQ(dialog->Bar()->GetTimeText(), "00:00:00 / 00:00:30");

    // Picture 4 at 1/3 f/s is 12 s in; playing counts on from there.
    dialog->OnPlayerSlider(4);
    EXPECT_EQ(dialog->Bar()->GetTimeText(), "00:00:12 / 00:00:30");
    dialog->OnPlayerCommand(QzPlayerControl::kIdPlay);
    EXPECT_TRUE(dialog->IsTimerSet(QzCreateMovieDlg::kTimerNextPicture));
    EXPECT_TRUE(dialog->IsTimerSet(QzCreateMovieDlg::kTimerClock));
    now_ += 7500;
    dialog->OnTimer(QzCreateMovieDlg::kTimerClock);
    EXPECT_EQ(dialog->Bar()->GetTimeText(), "00:00:19 / 00:00:30");
    // While playing the slider, the combos and both steps are off.
    EXPECT_FALSE(dialog->Bar()->Slider()->isEnabled());
    EXPECT_FALSE(rates->isEnabled());
    EXPECT_FALSE(dialog->Bar()->Part(QzPlayerControl::kIdStepBack)->isEnabled());
    EXPECT_FALSE(dialog->Bar()->Part(QzPlayerControl::kIdStepForward)->isEnabled());

    // Pause keeps the picture; the clock's timer ends itself.
    dialog->OnPlayerCommand(QzPlayerControl::kIdPause);
    EXPECT_FALSE(dialog->IsTimerSet(QzCreateMovieDlg::kTimerNextPicture));
    dialog->OnTimer(QzCreateMovieDlg::kTimerClock);
    EXPECT_FALSE(dialog->IsTimerSet(QzCreateMovieDlg::kTimerClock));
    EXPECT_EQ(dialog->GetIndex(), 4);
    EXPECT_TRUE(rates->isEnabled());
}

TEST_F(CreateMovieDlgTest, PlayingFromPicture40SeeksTheSoundAndStopsAtTheEnd) {
    const std::string wave = dir_.Path("long.wav");
    create_movie_test::WriteQuietWave(wave, 50);
    PictureList list = PictureList::Greys(41, 8, 6);
    auto dialog = Make(list);
    dialog->SetSoundChooser([&](QWidget*, const QString&) { return QString::fromStdString(wave); });
    ASSERT_TRUE(dialog->Start());
    dialog->OnSoundChoice(true);
    dialog->OnChooseSound();
    ASSERT_NE(dialog->GetSoundPreview(), nullptr);
    EXPECT_EQ(dialog->GetSoundPath(), wave);

    dialog->OnPlayerSlider(40);
    dialog->Bar()->SetState(QzPlayerControl::kStatePlay);
    dialog->OnPlayerCommand(QzPlayerControl::kIdPlay);
    const double soundAt = dialog->GetSoundPreview()->GetCurrentSeconds();
    EXPECT_GE(soundAt, 40.0);
    EXPECT_LT(soundAt, 41.0);
    EXPECT_EQ(dialog->Bar()->GetTimeText(), "00:00:40 / 00:00:41");

    // The next picture is one past the last: the end, playing over; the
    // next tick ends both timers and the sound, and the bar shows Stop.
    dialog->OnTimer(QzCreateMovieDlg::kTimerNextPicture);
    EXPECT_TRUE(dialog->IsAtEnd());
    EXPECT_FALSE(dialog->IsPlaying());
    dialog->OnTimer(QzCreateMovieDlg::kTimerNextPicture);
    EXPECT_FALSE(dialog->IsTimerSet(QzCreateMovieDlg::kTimerNextPicture));
    EXPECT_FALSE(dialog->IsTimerSet(QzCreateMovieDlg::kTimerClock));
    EXPECT_TRUE(dialog->GetSoundPreview()->IsDone());
    EXPECT_EQ(dialog->Bar()->GetPosition(), 41);
    EXPECT_EQ(dialog->Bar()->GetState(), QzPlayerControl::kStateStop);

    // Play from the end starts over at picture 0 and the sound at 0 s.
    dialog->OnPlayerCommand(QzPlayerControl::kIdPlay);
    EXPECT_EQ(dialog->GetIndex(), 0);
    EXPECT_LT(dialog->GetSoundPreview()->GetCurrentSeconds(), 1.0);
    dialog->OnPlayerCommand(QzPlayerControl::kIdStop);
    EXPECT_FALSE(dialog->IsPlaying());
}

TEST_F(CreateMovieDlgTest, SteppingEntersAndLeavesTheEnd) {
    PictureList list = PictureList::Greys(3);
    auto dialog = Make(list);
    ASSERT_TRUE(dialog->Start());
    QWidget* back = dialog->Bar()->Part(QzPlayerControl::kIdStepBack);
    QWidget* forward = dialog->Bar()->Part(QzPlayerControl::kIdStepForward);
    // Each step: the command, then index, at-end, slider position and which
    // step buttons are on.
    const struct {
        int command, index;
        bool atEnd;
        int position;
        bool backOn, forwardOn;
    } steps[] = {
        {QzPlayerControl::kIdStepForward, 1, false, 1, true, true},
        {QzPlayerControl::kIdStepForward, 2, false, 2, true, true},
        {QzPlayerControl::kIdStepForward, 2, true, 3, true, false},  // the end
        {QzPlayerControl::kIdStepBack, 2, false, 2, true, true},     // the last picture
        {QzPlayerControl::kIdStepBack, 1, false, 1, true, true},
        {QzPlayerControl::kIdStepBack, 0, false, 0, false, true},
    };
    int n = 0;
    for (const auto& s : steps) {
        dialog->OnPlayerCommand(s.command);
        EXPECT_EQ(dialog->GetIndex(), s.index) << "step " << n;
        EXPECT_EQ(dialog->IsAtEnd(), s.atEnd) << "step " << n;
        EXPECT_EQ(dialog->Bar()->GetPosition(), s.position) << "step " << n;
        EXPECT_EQ(back->isEnabled(), s.backOn) << "step " << n;
        EXPECT_EQ(forward->isEnabled(), s.forwardOn) << "step " << n;
        ++n;
    }
}

TEST_F(CreateMovieDlgTest, FrameSizeComboChoosesTheWrittenSize) {
    PictureList list = PictureList::Greys(2);
    auto dialog = Make(list);
    ASSERT_TRUE(dialog->Start());
    auto* sizes = static_cast<QComboBox*>(dialog->Control(QzCreateMovieDlg::kIdFrameSize));
    const struct { int row, w, h; } rows[] = {{1, 320, 240}, {0, 160, 120}, {2, 640, 480}};
    for (const auto& r : rows) {
        sizes->setCurrentIndex(r.row);
        EXPECT_EQ(dialog->GetFrameWidth(), r.w);
        EXPECT_EQ(dialog->GetFrameHeight(), r.h);
    }
}

}  // namespace
