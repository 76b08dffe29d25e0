// The slide-show controller without a screen: navigation with and without
// looping, the three-prepared-pictures rule, timing by an injected clock,
// the background-sound list and the painting of a slide.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/slideshow/QzXSlide.h"
#include "app/slideshow/QzXSlideShow.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "tests/app/slideshow/SlideShowTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace slideshow_test {

// Records what a slide paints.
class RecordingDisplay : public QzSlideDisplay
{
public:
    void FillBackground(const QzRect& rect) override { fills.push_back(rect); }
    // Each draw appends to both lists, so sources[i] and targets[i] belong to the same call, and a
    // test can compare where a piece was taken from with where it was put.
    void DrawPicture(QzXImage*, const QzRect& source, const QzRect& target) override {
        sources.push_back(source);
        targets.push_back(target);
    }
    void EndFrame(int, int total) override {
        ++frames;
        // Keeps only the latest total, so comparing it with frames afterwards tells whether the
        // announced number of frames was delivered.
        framesAnnounced = total;
    }
    std::vector<QzRect> fills, sources, targets;
    int frames = 0;
    int framesAnnounced = 0;
};

// A player that records its calls; "ended" is set by the test.
struct SoundLog {
    // Kept apart from the player because the show owns the player; the log stays readable in the
    // fixture whatever the show does with it.
    std::vector<std::string> calls;
};

// Replaces playback with one flag: it starts as done, Open and Play clear it, Stop and Close set
// it, and a test sets it to pretend that a sound has run out. Close writes nothing to the log, so
// expected call lists have no entry for it.
class FakeSoundPlayer : public QzSlideSoundPlayer
{
public:
    explicit FakeSoundPlayer(SoundLog* log) : log_(log) {}
    int Open(const char* path) override {
        log_->calls.push_back(std::string("open ") + path);
        done = false;
        return 1;
    }
    int Play(int looping) override {
        log_->calls.push_back("play " + std::to_string(looping));
        done = false;
        return 1;
    }
    void Stop() override {
        log_->calls.push_back("stop");
        done = true;
    }
    int IsDone() override { return done ? 1 : 0; }
    void Close() override { done = true; }
    bool done = true;

private:
    // Not owned; the log must outlive the player.
    SoundLog* log_;
};

// Builds a running show: clock, screen, display and sound factory are in place before the slides
// are added and Start is called. Start alone shows nothing, so a test calls OnTick to reach slide
// 0. Two of the callbacks hold this, so the fixture must stay where it was constructed.
struct ShowFixture {
    explicit ShowFixture(int slides, int looping = 0) {
        for (int i = 0; i < slides; ++i)
            files.push_back(std::make_unique<slideshow_support::FlatPictureFile>(40, 30));
        // The clock reads the member at each call, so a test moves time just by assigning now, in
        // milliseconds.
        show.SetClock([this] { return now; });
        show.SetScreenRect(QzRect(0, 0, 64, 48));
        show.SetDisplay(&display);
        show.SetSoundFactory([this] {
            auto player = std::make_unique<FakeSoundPlayer>(&sounds);
            // The pointer is noted before ownership passes to the show, so a test can set done
            // later. It is valid only while the show keeps the player.
            players.push_back(player.get());
            return player;
        });
        // EXPECT instead of ASSERT, because a failing ASSERT returns from the function and
        // GoogleTest does not allow that in a constructor.
        EXPECT_EQ(show.SetOptions(looping, 0, 1), 0);
        for (auto& file : files) EXPECT_EQ(show.AddSlide(file.get()), 0);
        show.Start();
    }
    int IndexOf(QzXSlide* slide) const {
        int index = 0;
        for (QzXSlide* s = show.GetFirst(); s; s = s->GetNext(), ++index)
            if (s == slide) return index;
        // Also the answer for nullptr, which the loop never compares, so Current() gives -1 while
        // no slide is shown.
        return -1;
    }
    int Current() const { return IndexOf(show.GetCurrent()); }
    // Walks the whole list and not just the neighbours of the current slide, so a picture left
    // prepared after a jump is counted too.
    int Prepared() const {
        int count = 0;
        for (QzXSlide* s = show.GetFirst(); s; s = s->GetNext()) count += s->GetPrepared() ? 1 : 0;
        return count;
    }
    std::vector<std::unique_ptr<slideshow_support::FlatPictureFile>> files;
    RecordingDisplay display;
    SoundLog sounds;
    std::vector<FakeSoundPlayer*> players;
    int64_t now = 0;
    QzXSlideShow show;  // last: its slides go before the files
};

}  // namespace slideshow_test

using slideshow_support::FlatPictureFile;
using slideshow_test::FakeSoundPlayer;
using slideshow_test::ShowFixture;
using QzXSlideShowTest = slideshow_support::TiledMemoryTest;

TEST_F(QzXSlideShowTest, OptionsAcceptOnlyTheShowsTransitions) {
    QzXSlideShow show;
    // The three values differ from those of the refused calls below (0 and 3), so a call that
    // stored part of its arguments before refusing would be noticed.
    ASSERT_EQ(show.SetOptions(1, 7, 13), 0);
    for (int refused : {0, 5, 6, 9, 10, 11, 12, 14, -2}) {
        EXPECT_EQ(show.SetOptions(0, 3, refused), 11) << refused;
        EXPECT_EQ(show.GetLooping(), 1);
        EXPECT_EQ(show.GetInterval(), 7);
        EXPECT_EQ(show.GetTransition(), 13);
    }
    for (int accepted : {1, 2, 3, 4, 7, 8, -1}) {
        EXPECT_EQ(show.SetOptions(0, 3, accepted), 0);
        EXPECT_EQ(show.GetTransition(), accepted);
    }
    EXPECT_EQ(show.AddSlide(nullptr), 11);
    EXPECT_EQ(show.Run(), 11);  // no slides
}

TEST_F(QzXSlideShowTest, SlideFallsBackToTheShowsIntervalAndTransition) {
    ShowFixture f(1);
    // Set after the slide was added with interval 0 and transition 1, so a slide that merely kept
    // the values from AddSlide would fail here.
    ASSERT_EQ(f.show.SetOptions(0, 5, 7), 0);
    QzXSlide* slide = f.show.GetFirst();
    EXPECT_EQ(slide->GetInterval(), 5);
    EXPECT_EQ(slide->GetTransition(), 7);
    // Once a slide has values of its own, they win over the show's 5 and 7.
    slide->SetInterval(2);
    slide->SetTransition(3);
    EXPECT_EQ(slide->GetInterval(), 2);
    EXPECT_EQ(slide->GetTransition(), 3);
}

TEST_F(QzXSlideShowTest, NavigationWithoutLoopingEndsAtEitherEnd) {
    ShowFixture f(3);
    EXPECT_EQ(f.show.GetCurrent(), nullptr);  // nothing before the first tick
    f.show.OnTick();
    EXPECT_EQ(f.Current(), 0);
    f.show.Back();  // nothing before the first slide
    EXPECT_FALSE(f.show.IsRunning());

    // A new fixture, because going back from the first slide has ended the show above.
    ShowFixture g(3);
    g.show.OnTick();
    g.show.Advance();
    g.show.Advance();
    EXPECT_EQ(g.Current(), 2);
    EXPECT_TRUE(g.show.IsRunning());
    g.show.Advance();
    EXPECT_FALSE(g.show.IsRunning());
    // Running off the end stops the show but leaves the last slide current.
    EXPECT_EQ(g.Current(), 2);

    // With one slide the first is also the last, so a single Advance ends the show.
    ShowFixture one(1);
    one.show.OnTick();
    EXPECT_EQ(one.Current(), 0);
    one.show.Advance();
    EXPECT_FALSE(one.show.IsRunning());
}

TEST_F(QzXSlideShowTest, NavigationWithLoopingWrapsRound) {
    ShowFixture f(3, 1);
    f.show.OnTick();
    EXPECT_EQ(f.Current(), 0);
    f.show.Back();
    EXPECT_EQ(f.Current(), 2);
    f.show.Advance();
    EXPECT_EQ(f.Current(), 0);
    f.show.ShowLast();
    EXPECT_EQ(f.Current(), 2);
    f.show.Advance();
    EXPECT_EQ(f.Current(), 0);
    f.show.ShowFirst();
    EXPECT_EQ(f.Current(), 0);
    // From slide 0 of 3 the neighbours are 2, by wrapping, and 1.
    EXPECT_EQ(f.IndexOf(f.show.GetPrevious()), 2);
    EXPECT_EQ(f.IndexOf(f.show.GetNextSlide()), 1);
    EXPECT_TRUE(f.show.IsRunning());
}

TEST_F(QzXSlideShowTest, NeverMoreThanThreePreparedSlides) {
    for (int looping : {0, 1}) {
        ShowFixture f(7, looping);
        f.show.OnTick();
        // A fixed walk that visits both ends and jumps.
        const char walk[] = "AAAABBAAALFBBBBAAAFLBBAAAAAAAA";
        // The range includes the string's terminating zero, which takes the default branch and
        // only repeats the checks.
        for (const char step : walk) {
            // Without looping the walk goes 0 to 4, back to 2, on to 5, then to 6 and 0 by the
            // jumps, and the next B ends the show. The steps after that are reached only with
            // looping.
            if (!f.show.IsRunning()) break;
            switch (step) {
            case 'A':
                f.show.Advance();
                break;
            case 'B':
                f.show.Back();
                break;
            case 'F':
                f.show.ShowFirst();
                break;
            case 'L':
                f.show.ShowLast();
                break;
            default:
                break;
            }
            EXPECT_LE(f.Prepared(), 3) << "looping " << looping << " at step " << step;
            // The limit of three alone would also hold if nothing were prepared, so the current
            // slide must have its picture.
            if (f.show.GetCurrent()) {
                EXPECT_NE(f.show.GetCurrent()->GetPrepared(), nullptr);
            }
        }
    }
}

TEST_F(QzXSlideShowTest, TimedAdvanceCountsWholeSecondMarks) {
    ShowFixture f(3);
    ASSERT_EQ(f.show.SetOptions(0, 2, 1), 0);
    f.now = 1999;
    f.show.OnTick();  // first slide drawn at 1999
    ASSERT_EQ(f.Current(), 0);
    f.now = 2001;
    EXPECT_EQ(f.show.GetElapsedSeconds(), 2 - 1);  // marks at 2000 passed: 2001/1000 - 1999/1000
    f.show.OnTick();
    EXPECT_EQ(f.Current(), 0);
    f.now = 2999;  // 2 - 1 = 1 < 2
    f.show.OnTick();
    EXPECT_EQ(f.Current(), 0);
    // Only 1001 ms have passed since the slide was drawn at 1999, yet two second marks (2000 and
    // 3000) were crossed. An interval of n can therefore last little more than n - 1 seconds.
    f.now = 3000;  // 3 - 1 = 2
    f.show.OnTick();
    EXPECT_EQ(f.Current(), 1);
    // Interval 0 advances only by hand.
    ASSERT_EQ(f.show.SetOptions(0, 0, 1), 0);
    f.now = 100000;
    f.show.OnTick();
    EXPECT_EQ(f.Current(), 1);
}

TEST_F(QzXSlideShowTest, BackwardDirectionKeepsGoingBackByTime) {
    ShowFixture f(3, 1);
    ASSERT_EQ(f.show.SetOptions(1, 1, 1), 0);
    f.show.OnTick();
    f.show.Back();  // to the last slide, direction backward
    ASSERT_EQ(f.Current(), 2);
    f.now += 1000;
    // One second mark has passed, which meets the interval of 1. Moving forward from slide 2 would
    // wrap to 0, so reaching 1 proves that the direction was kept.
    f.show.OnTick();
    EXPECT_EQ(f.Current(), 1);
}

TEST_F(QzXSlideShowTest, PicturesAreReducedToTheScreenNeverEnlarged) {
    struct Case {
        int screenW, screenH, w, h, wantW, wantH;
    };
    // 3000 x 1000 on 1024 x 768 is limited by the width: 1024 x (1024 * 1000 / 3000).
    const Case cases[] = {
        {1024, 768, 3000, 1000, 1024, 1024 * 1000 / 3000},
        {1024, 768, 1000, 3000, 768 * 1000 / 3000, 768},
        {1024, 768, 800, 600, 800, 600},
        {1024, 768, 2048, 1536, 1024, 768},
        {1024, 768, 32767, 1, 1024, 1},  // never below one pixel
    };
    for (const Case& c : cases) {
        // Copies, because FitToScreen changes its last two arguments in place. For 32767 x 1 the
        // scaled height 1024 * 1 / 32767 is 0 in integers and has to come out as 1.
        int w = c.w, h = c.h;
        QzXSlide::FitToScreen(c.screenW, c.screenH, w, h);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h;
    }
    // Declared before the show, so that it is destroyed after it. Load is then called directly,
    // without Start or a tick, and must prepare the picture at the reduced size of 128 x 42.
    FlatPictureFile big(300, 100);
    QzXSlideShow show;
    show.SetScreenRect(QzRect(0, 0, 128, 96));
    ASSERT_EQ(show.AddSlide(&big), 0);
    ASSERT_EQ(show.GetFirst()->Load(), 0);
    EXPECT_EQ(show.GetFirst()->GetPrepared()->GetWidth(), 128);
    EXPECT_EQ(show.GetFirst()->GetPrepared()->GetHeight(), 128 * 100 / 300);
}

TEST_F(QzXSlideShowTest, DrawCoversThePictureCentredInFewFrames) {
    for (int transition : {1, 2, 3, 4, 7, 8, 13}) {
        ShowFixture f(2);
        ASSERT_EQ(f.show.SetOptions(0, 0, transition), 0);
        f.show.OnTick();
        // 40 x 30 centred on 64 x 48: left (64 - 40) / 2, top (48 - 30) / 2.
        const int left = (64 - 40) / 2, top = (48 - 30) / 2;
        // Counts how often each screen pixel is drawn; the background fill is recorded separately
        // and does not count.
        std::vector<int> hits(64 * 48, 0);
        for (size_t i = 0; i < f.display.targets.size(); ++i) {
            const QzRect& t = f.display.targets[i];
            const QzRect& s = f.display.sources[i];
            // The target is the source moved by the centring offset: a piece drawn at (12, 9) must
            // come from (0, 0) of the picture.
            EXPECT_EQ(t.left - left, s.left);
            EXPECT_EQ(t.top - top, s.top);
            for (int y = t.top; y < t.bottom; ++y)
                for (int x = t.left; x < t.right; ++x) ++hits[y * 64 + x];
        }
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inside = x >= left && x < left + 40 && y >= top && y < top + 30;
                // Tests for more than zero and not for exactly one, so a transition may paint a
                // pixel again, but it may not miss one inside or touch one outside.
                ASSERT_EQ(hits[y * 64 + x] > 0, inside) << transition << " at " << x << "," << y;
            }
        EXPECT_GE(f.display.frames, 1);
        // The limit holds for each transition in the list, however many rectangles it hands out.
        EXPECT_LE(f.display.frames, 45);
        EXPECT_EQ(f.display.frames, f.display.framesAnnounced);
    }
}

TEST_F(QzXSlideShowTest, BackgroundListLoopsOneFileAndCyclesSeveral) {
    TestTempDir dir;
    const std::string a = dir.Path("a.wav"), b = dir.Path("b.wav");
    // One byte is enough, since the fake player never reads the file; only its existence matters.
    // The temporary stream closes the file at the end of the statement.
    std::ofstream(a) << "x";
    std::ofstream(b) << "x";
    {
        ShowFixture f(1);
        // The star separates the paths. The missing file is dropped, which leaves a list of one.
        const std::string list = a + "*" + dir.Path("missing.wav");
        EXPECT_EQ(f.show.SetBackgroundSound(QzString(list.c_str())), 1);
        EXPECT_EQ(f.show.GetBackgroundSoundCount(), 1);
        // The runner takes the place of the show's loop and returns at once, so the log holds just
        // what Run does around it.
        f.show.SetRunner([](QzXSlideShow&) { return 0; });
        EXPECT_EQ(f.show.Run(), 0);
        ASSERT_GE(f.sounds.calls.size(), 2u);
        EXPECT_EQ(f.sounds.calls[0], "open " + a);
        // A single file is played with looping on, so the player repeats it by itself; with two
        // files looping is off and PumpSounds starts the next one.
        EXPECT_EQ(f.sounds.calls[1], "play 1");
    }
    {
        ShowFixture f(1);
        const std::string list = a + "*" + b;
        EXPECT_EQ(f.show.SetBackgroundSound(QzString(list.c_str())), 1);
        // The first pump finds a.wav still playing, the second opens b.wav, and the third wraps
        // round to a.wav. Open and Play clear done each time, so it must be set again before the
        // next pump.
        f.show.SetRunner([&f](QzXSlideShow& show) {
            show.PumpSounds();  // still playing: nothing
            f.players[0]->done = true;
            show.PumpSounds();
            f.players[0]->done = true;
            show.PumpSounds();
            return 0;
        });
        EXPECT_EQ(f.show.Run(), 0);
        // The final stop comes from Run after the runner has returned, since the runner itself
        // never stops the sound.
        const std::vector<std::string> want = {"open " + a, "play 0", "open " + b, "play 0",
                                               "open " + a, "play 0", "stop"};
        EXPECT_EQ(f.sounds.calls, want);
    }
    ShowFixture none(1);
    // An empty list is accepted, whereas a list in which no file exists gives 0.
    EXPECT_EQ(none.show.SetBackgroundSound(QzString("")), 1);
    EXPECT_EQ(none.show.SetBackgroundSound(QzString((dir.Path("nothing")).c_str())), 0);
}
