// The player bar under a movie: a slider, a time text and the buttons PLAY,
// Pause, Stop (one of the three down at a time), Step Back, Step Forward and
// Export. Its commands and the slider's moves go to its owner, which drives
// the movie; the bar itself only shows.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

class CStateBitmapButton;
class QGroupBox;
class QLabel;
class QSlider;
class QzCBitmapButton;

class QzPlayerControl : public QWidget
{
    Q_OBJECT
public:
    // What the bar tells its owner: a command of a button (first to the
    // owner; true when it took it), and the slider's new position after a
    // move by the user (the owner's message 0x423).
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual bool OnPlayerCommand(int id) = 0;
        virtual void OnPlayerSlider(int position) = 0;
    };

    static constexpr int kIdPlay = 1421;
    static constexpr int kIdStop = 1422;
    static constexpr int kIdPause = 1423;
    static constexpr int kIdStepForward = 1425;
    static constexpr int kIdStepBack = 1426;
    static constexpr int kIdExport = 1427;
    static constexpr int kIdTimeText = 1428;
    static constexpr int kIdSlider = 1429;
    // The owner's message number of a slider move.
    static constexpr unsigned kMsgSliderMoved = 0x423;

    // Part bits for ShowParts and EnablePart.
    static constexpr unsigned kPartPlay = 1;
    static constexpr unsigned kPartPause = 2;
    static constexpr unsigned kPartStop = 4;
    static constexpr unsigned kPartStepForward = 8;
    static constexpr unsigned kPartStepBack = 16;
    static constexpr unsigned kPartExport = 32;
    static constexpr unsigned kPartTimeText = 64;
    static constexpr unsigned kPartSlider = 128;
    static constexpr unsigned kAllParts = 255;

    // States for SetState.
    static constexpr int kStatePlay = 1;
    static constexpr int kStatePause = 2;
    static constexpr int kStateStop = 4;

    static constexpr int kHeight = 100;
    static constexpr const char* kFirstTimeText = "00:00:00 / 00:00:00";

    explicit QzPlayerControl(QWidget* parent = nullptr);

    // Places the bar at rect in parent, takes the parent's font, builds its
    // parts, disables Step Back and checks Stop. owner may be null.
    bool Create(const QRect& rect, QWidget* parent, Owner* owner, int id);

    // The rectangle of a part (by control id) in a bar of that size.
    static QRect PartRect(int id, int barWidth, int barHeight = kHeight);

    void ShowParts(unsigned bits);
    // Step Forward, Step Back, Export or the slider; disabling the part
    // with the focus gives the focus to the owner window.
    void EnablePart(unsigned bit, bool enable);
    // Checks PLAY (1), Pause (2) or Stop (4).
    void SetState(int state);
    // The checked one of the three, 0 when none.
    int GetState() const;
    // Moves the slider; reaching its maximum while playing checks Stop.
    void SetPosition(int position);
    int GetPosition() const;
    void SetRange(int minimum, int maximum);
    void SetTimeText(const QString& text);
    QString GetTimeText() const;

    // The part of control id, or null.
    QWidget* Part(int id) const;
    QSlider* Slider() const { return m_slider; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Command(int id);

    CStateBitmapButton* m_play = nullptr;
    CStateBitmapButton* m_pause = nullptr;
    CStateBitmapButton* m_stop = nullptr;
    QzCBitmapButton* m_stepForward = nullptr;
    QzCBitmapButton* m_stepBack = nullptr;
    QzCBitmapButton* m_export = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_time = nullptr;
    QGroupBox* m_frame = nullptr;
    QPixmap m_background;
    QWidget* m_ownerWindow = nullptr;
    Owner* m_owner = nullptr;
};
