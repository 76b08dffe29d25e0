// The view template: mouse messages reach the numbered hooks, and the
// shared sound player is polled by timer 19000 until its clip ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/services/QzXSoundPlayer.h"
#include "framework/windows/QzXView.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace view_test {
struct PlayerState {
    std::vector<std::string> calls;
    bool done = false;
    bool opens = true;
};
}  // namespace view_test

namespace {

using view_test::PlayerState;

class FakeSoundPlayer : public QzXSoundPlayer
{
public:
    explicit FakeSoundPlayer(PlayerState* state) : state_(state) {}
    ~FakeSoundPlayer() override { state_->calls.push_back("deleted"); }
    int OpenMovie(const QString& path, int) override {
        state_->calls.push_back("open " + path.toStdString());
        return state_->opens ? 1 : 0;
    }
    int Play(int) override {
        state_->calls.push_back("play");
        return 1;
    }
    int IsDone() override { return state_->done ? 1 : 0; }
    void Stop() override { state_->calls.push_back("stop"); }
    void Close() override { state_->calls.push_back("close"); }

private:
    PlayerState* state_;
};

class HookView : public QzXView
{
public:
    std::vector<std::string> log;
    int captureAnswer = 0;

    void OnInitialDocument() override { log.push_back("initial document"); }
    void Draw(QzDC*, const QRect&) override {}
    void RecalcSizes() override {}
    uint32_t GetDocumentKind() override { return 0x10000; }
    int OnButtonDown(QPoint p, int message, int modifiers) override {
        log.push_back("down " + std::to_string(p.x()) + "," + std::to_string(p.y()) + " " +
                      std::to_string(message) + " " + std::to_string(modifiers));
        return captureAnswer;
    }
    void OnButtonUp(QPoint, int) override { log.push_back("up"); }
    void OnDoubleClick(QPoint, int message, int) override {
        log.push_back("double " + std::to_string(message));
    }
    void OnMouseMove(QPoint, int) override { log.push_back("move"); }
    void OnMouseEnter() override {
        log.push_back("enter");
        QzXView::OnMouseEnter();
    }
    void OnTimerEvent(int id) override { log.push_back("timer " + std::to_string(id)); }
    void OnSoundStopped() override { log.push_back("sound stopped"); }
};

}  // namespace

class QzXViewTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        QzXSoundPlayer::SetFactory([this] { return new FakeSoundPlayer(&player_); });
    }
    void TearDown() override { QzXSoundPlayer::SetFactory({}); }

    view_test::PlayerState player_;
};

TEST_F(QzXViewTest, MouseMessagesReachTheHooks) {
    HookView view;
    EXPECT_FALSE(view.OnMouseMessage(kQzMouseMove, QPoint(3, 4), 0));
    EXPECT_FALSE(view.OnMouseMessage(kQzMouseMove, QPoint(5, 4), 0));
    view.captureAnswer = 1;
    EXPECT_TRUE(view.OnMouseMessage(kQzLButtonDown, QPoint(7, 8), kQzModShift | kQzModControl));
    view.OnMouseMessage(kQzLButtonUp, QPoint(7, 8), 0);
    view.OnMouseMessage(kQzLButtonDblClk, QPoint(7, 8), 0);
    EXPECT_EQ(view.log, (std::vector<std::string>{"enter", "move", "move", "down 7,8 513 5120",
                                                  "up", "double 515"}));
}

TEST_F(QzXViewTest, TheSoundTimerStopsThePlayerWhenTheClipHasEnded) {
    auto* view = new HookView;
    ASSERT_NE(QzXView::GetSharedPlayer(), nullptr);
    EXPECT_EQ(view->PlaySound("/clips/a.wav"), 1);
    EXPECT_EQ(player_.calls, (std::vector<std::string>{"open /clips/a.wav", "play"}));
    view->OnTimer(QzXView::kSoundTimer);  // still playing
    EXPECT_EQ(view->log, std::vector<std::string>{"timer 19000"});
    player_.done = true;
    view->OnTimer(QzXView::kSoundTimer);
    EXPECT_EQ(view->log, (std::vector<std::string>{"timer 19000", "sound stopped", "timer 19000"}));
    EXPECT_EQ(player_.calls.back(), "close");
    // The timer was killed: killing it again finds none.
    EXPECT_FALSE(view->KillTimer(QzXView::kSoundTimer));

    player_.opens = false;
    EXPECT_EQ(view->PlaySound("/clips/missing.wav"), 0);
    EXPECT_FALSE(view->KillTimer(QzXView::kSoundTimer)) << "no timer for a clip that cannot open";

    player_.calls.clear();
    delete view;  // closing any view ends the shared player
    EXPECT_EQ(player_.calls, (std::vector<std::string>{"close", "deleted"}));
    EXPECT_EQ(QzXView::GetSharedPlayer(), nullptr);
}
