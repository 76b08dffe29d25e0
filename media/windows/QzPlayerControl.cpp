/*
 * Builds a row of playback controls as Qt child widgets at fixed pixel places and links them to an
 * owner. Create makes the parts, dresses them from a table and wires them up; before it the part
 * pointers are null, which the other methods allow for. User clicks and slider actions go out to
 * the owner, and the owner's calls set state, position, range and time text. The checked button
 * and the slider's value are themselves the state; no copy is kept.
 */
#include "media/windows/QzPlayerControl.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QSlider>

#include "framework/controls/CStateBitmapButton.h"
#include "media/dialogs/QzMediaBitmaps.h"
#include "resources/QzResourceModule.h"

namespace {

// right and bottom are exclusive: PartRect subtracts, so the slider's 7..157 by 5..30 becomes 150
// x 25 pixels.
struct PlayerPartRow {
    int id;
    int left, top, right, bottom;  // right -1: the bar's width
    int up, down, disabled;        // pictures; 0: none
};

// Each button made in Create needs a row here, because Create uses the row without a null check.
// The five large buttons are 51 pixels square and step by 62, leaving gaps of 11.
constexpr PlayerPartRow kPlayerParts[] = {
    {QzPlayerControl::kIdSlider, 7, 5, 157, 30, 0, 0, 0},
    {QzPlayerControl::kIdTimeText, 158, 5, 295, 30, 0, 0, 0},
    {QzPlayerControl::kIdExport, 295, 5, 320, 30, kQzBmpExport, kQzBmpExportDown, 0},
    {QzPlayerControl::kIdPlay, 12, 43, 63, 94, kQzBmpPlay, kQzBmpPlayDown, kQzBmpPlayDisabled},
    {QzPlayerControl::kIdPause, 74, 43, 125, 94, kQzBmpPause, kQzBmpPauseDown, kQzBmpPauseDisabled},
    {QzPlayerControl::kIdStop, 136, 43, 187, 94, kQzBmpStop, kQzBmpStopDown, kQzBmpStopDisabled},
    {QzPlayerControl::kIdStepBack, 198, 43, 249, 94, kQzBmpStepBack, kQzBmpStepBackDown,
     kQzBmpStepBackDisabled},
    {QzPlayerControl::kIdStepForward, 260, 43, 311, 94, kQzBmpStepForward, kQzBmpStepForwardDown,
     kQzBmpStepForwardDisabled},
};

const PlayerPartRow* PlayerPart(int id) {
    for (const PlayerPartRow& row : kPlayerParts)
        if (row.id == id) return &row;
    return nullptr;
}

// Which control each part bit stands for.
constexpr std::pair<unsigned, int> kPartBits[] = {
    {QzPlayerControl::kPartPlay, QzPlayerControl::kIdPlay},
    {QzPlayerControl::kPartPause, QzPlayerControl::kIdPause},
    {QzPlayerControl::kPartStop, QzPlayerControl::kIdStop},
    {QzPlayerControl::kPartStepForward, QzPlayerControl::kIdStepForward},
    {QzPlayerControl::kPartStepBack, QzPlayerControl::kIdStepBack},
    {QzPlayerControl::kPartExport, QzPlayerControl::kIdExport},
    {QzPlayerControl::kPartTimeText, QzPlayerControl::kIdTimeText},
    {QzPlayerControl::kPartSlider, QzPlayerControl::kIdSlider},
};

// The frame's rectangle: from 8 above the bar, so that its title line
// lies outside.
constexpr int kFrameTop = -8;

}  // namespace

QzPlayerControl::QzPlayerControl(QWidget* parent) : QWidget(parent) {}

// Id 0 means the frame. Its rectangle is built from two inclusive corners, so a 320 x 100 bar
// gives 320 x 108 starting at y -8. Other ids ignore the bar's size, and an unknown id gives a
// null QRect.
QRect QzPlayerControl::PartRect(int id, int barWidth, int barHeight) {
    if (id == 0) return QRect(QPoint(0, kFrameTop), QPoint(barWidth - 1, barHeight - 1));
    const PlayerPartRow* row = PlayerPart(id);
    if (!row) return QRect();
    return QRect(row->left, row->top, row->right - row->left, row->bottom - row->top);
}

// Call it once per bar, since a second call would build a second set of children. owner is kept as
// a plain pointer that clicks and slider moves call through, so it must outlive them. Changing its
// parent hides a Qt widget; showing the bar is left to the caller.
bool QzPlayerControl::Create(const QRect& rect, QWidget* parent, Owner* owner, int id) {
    m_ownerWindow = parent;
    m_owner = owner;
    if (parent) {
        setParent(parent);
        setFont(parent->font());
    }
    setObjectName(QString::number(id));
    setGeometry(rect);

    m_frame = new QGroupBox(this);
    m_frame->setGeometry(PartRect(0, rect.width(), rect.height()));
    m_frame->lower();
    m_slider = new QSlider(Qt::Horizontal, this);
    m_time = new QLabel(QString::fromLatin1(kFirstTimeText), this);
    m_time->setAlignment(Qt::AlignCenter);
    QPalette timePalette = m_time->palette();
    timePalette.setColor(QPalette::WindowText, QColor(0, 255, 255));
    m_time->setPalette(timePalette);
    // The label paints no ground of its own; paintEvent fills black beneath it.
    m_time->setAttribute(Qt::WA_TranslucentBackground);

    // The three state buttons are consecutive children, one group from PLAY.
    m_play = new CStateBitmapButton(this);
    m_pause = new CStateBitmapButton(this);
    m_stop = new CStateBitmapButton(this);
    CStateBitmapButton::SetGroupStart(m_play, true);
    m_stepBack = new QzCBitmapButton(this);
    CStateBitmapButton::SetGroupStart(m_stepBack, true);
    m_stepForward = new QzCBitmapButton(this);
    m_export = new QzCBitmapButton(this);

    const std::pair<QzCBitmapButton*, int> buttons[] = {
        {m_play, kIdPlay},
        {m_pause, kIdPause},
        {m_stop, kIdStop},
        {m_stepBack, kIdStepBack},
        {m_stepForward, kIdStepForward},
        {m_export, kIdExport},
    };
    for (const auto& [button, buttonId] : buttons) {
        const PlayerPartRow* row = PlayerPart(buttonId);
        const QRect r = PartRect(buttonId, rect.width(), rect.height());
        button->LoadBitmaps(
            QzMediaBitmap(row->up, r.width(), r.height()),
            QzMediaBitmap(row->down, r.width(), r.height()), QPixmap(),
            row->disabled ? QzMediaBitmap(row->disabled, r.width(), r.height()) : QPixmap());
        button->setGeometry(r);
        button->setObjectName(QString::number(buttonId));
        const char* tip = QzFindResourceString(unsigned(buttonId));
        button->setToolTip(tip ? QString::fromUtf8(tip) : QString());
        if (parent) button->setFont(parent->font());
        // A plain copy, because a lambda cannot capture a structured binding before C++20.
        const int command = buttonId;
        connect(button, &QAbstractButton::clicked, this, [this, command] { Command(command); });
    }
    m_slider->setGeometry(PartRect(kIdSlider, rect.width(), rect.height()));
    m_slider->setObjectName(QString::number(kIdSlider));
    m_time->setGeometry(PartRect(kIdTimeText, rect.width(), rect.height()));
    m_time->setObjectName(QString::number(kIdTimeText));
    if (parent) m_time->setFont(parent->font());
    // actionTriggered comes from user actions and not from setValue, so SetPosition does not send
    // the owner's own moves back to it.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int) {
        // The action has moved the slider's position but not yet its value.
        if (m_owner) m_owner->OnPlayerSlider(m_slider->sliderPosition());
    });

    m_stepBack->setEnabled(false);
    m_stop->SetCheck(1);
    m_background = QzMediaBitmap(kQzBmpBackground, 64, 64);
    return true;
}

void QzPlayerControl::Command(int id) {
    if (m_owner) m_owner->OnPlayerCommand(id);
}

QWidget* QzPlayerControl::Part(int id) const {
    switch (id) {
    case kIdPlay:
        return m_play;
    case kIdPause:
        return m_pause;
    case kIdStop:
        return m_stop;
    case kIdStepForward:
        return m_stepForward;
    case kIdStepBack:
        return m_stepBack;
    case kIdExport:
        return m_export;
    case kIdTimeText:
        return m_time;
    case kIdSlider:
        return m_slider;
    default:
        return nullptr;
    }
}

// Sets all eight parts at once: a part whose bit is missing is hidden. The value 5 shows PLAY and
// Stop and hides the other six.
void QzPlayerControl::ShowParts(unsigned bits) {
    for (const auto& [bit, id] : kPartBits)
        if (QWidget* part = Part(id)) part->setVisible((bits & bit) != 0);
}

// Takes a single bit, not a mask: 24, both step buttons together, matches no case and changes
// nothing.
void QzPlayerControl::EnablePart(unsigned bit, bool enable) {
    int id = 0;
    switch (bit) {
    case kPartStepForward:
        id = kIdStepForward;
        break;
    case kPartStepBack:
        id = kIdStepBack;
        break;
    case kPartExport:
        id = kIdExport;
        break;
    case kPartSlider:
        id = kIdSlider;
        break;
    default:
        return;
    }
    QWidget* part = Part(id);
    if (!part) return;
    // Read before setEnabled, because Qt takes the focus away from a widget that is being
    // disabled.
    const bool hadFocus = part->hasFocus();
    part->setEnabled(enable);
    if (!enable && hadFocus && m_ownerWindow) m_ownerWindow->setFocus();
}

void QzPlayerControl::SetState(int state) {
    CStateBitmapButton* button = state == kStatePlay    ? m_play
                                 : state == kStatePause ? m_pause
                                 : state == kStateStop  ? m_stop
                                                        : nullptr;
    if (button) button->SetCheck(1);
}

int QzPlayerControl::GetState() const {
    if (m_play && m_play->GetCheck()) return kStatePlay;
    if (m_pause && m_pause->GetCheck()) return kStatePause;
    if (m_stop && m_stop->GetCheck()) return kStateStop;
    return 0;
}

// Testing the slider is enough to know that m_play and m_stop exist, as Create makes them
// together. With a range of 0 to 100 and PLAY checked, position 100 checks Stop and 99 does not.
void QzPlayerControl::SetPosition(int position) {
    if (!m_slider) return;
    m_slider->setValue(position);
    if (position == m_slider->maximum() && m_play->GetCheck()) m_stop->SetCheck(1);
}

int QzPlayerControl::GetPosition() const { return m_slider ? m_slider->value() : 0; }

void QzPlayerControl::SetRange(int minimum, int maximum) {
    if (m_slider) m_slider->setRange(minimum, maximum);
}

void QzPlayerControl::SetTimeText(const QString& text) {
    if (!m_time) return;
    m_time->setText(text);
    // repaint draws at once instead of waiting for the event loop, so a time set during a long
    // task still shows.
    m_time->repaint();
}

QString QzPlayerControl::GetTimeText() const { return m_time ? m_time->text() : QString(); }

// Paints what lies under the children. The picture is stretched to one pixel inside the edges; the
// dark right and bottom lines are drawn after the light ones and so win the two shared corners.
void QzPlayerControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const QPalette& pal = palette();
    p.drawPixmap(r.adjusted(1, 1, -1, -1), m_background);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    if (m_time) p.fillRect(m_time->geometry(), Qt::black);
}
