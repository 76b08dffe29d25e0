/*
 * Records a sound clip for a picture, plays it back and saves it as a WAVE file. The state kIdle,
 * kRecording or kPlaying decides what the buttons, the timer and closing may do. OnRecord and
 * OnPlay enter a state and start the timer, whose ticks give the recorder its processing time and
 * refresh the display; OnStop, or a tick that finds the end, returns to kIdle. UpdateControls
 * derives the buttons and the display from the state, so the state must be set before it is
 * called. Start must have made the recorder before the commands have an effect.
 */
#include "media/dialogs/QzRecordDlg.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

#include "core/base/QzString.h"
#include "framework/controls/CStateBitmapButton.h"
#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "media/dialogs/QzClipRecorder.h"
#include "media/dialogs/QzGrayGroup.h"
#include "media/dialogs/QzMediaBitmaps.h"
#include "media/movie/CQuickTime.h"
#include "platform/movies/QzSoundCapture.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

QString RecordDlgString(unsigned id) {
    const char* text = QzFindResourceString(id);
    return text ? QString::fromUtf8(text) : QString();
}

// A null document gives an empty path, so the delegating constructor below can pass the pointer on
// unchecked.
std::string PathOfDocument(const QzXDocumentFile* picture) {
    if (!picture) return std::string();
    QzString name;
    picture->GetFileName(&name);
    return name.GetText();
}

}  // namespace

QzRecordDlg::QzRecordDlg(const std::string& picturePath, QWidget* parent)
    : QDialog(parent), QzWnd(this), m_picturePath(picturePath) {
    // Just the maker is stored here; Start runs it. That leaves room to replace the factory or the
    // clock between construction and Start.
    m_factory = [] { return std::make_unique<QzClipRecorder>(); };
    m_clock = [] {
        return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
    };
    Build();
}

QzRecordDlg::QzRecordDlg(const QzXDocumentFile* picture, QWidget* parent)
    : QzRecordDlg(PathOfDocument(picture), parent) {}

QzRecordDlg::~QzRecordDlg() {
    KillTimer(kTimerId);
    m_recorder.reset();
}

void QzRecordDlg::Build() {
    auto* outer = new QVBoxLayout(this);
    m_group = new QzGrayGroup(this);
    m_group->setObjectName(QString::number(kIdGroup));
    auto* inside = new QVBoxLayout(m_group);
    inside->setContentsMargins(10, 16, 10, 10);
    m_progress = new QProgressBar(m_group);
    m_progress->setObjectName(QString::number(kIdProgress));
    m_progress->setTextVisible(false);
    m_progress->setRange(0, kLongestTakeSeconds);
    m_progress->setValue(0);
    m_time = new QLabel(QStringLiteral("00:00"), m_group);
    m_time->setObjectName(QString::number(kIdTimeText));
    m_time->setAlignment(Qt::AlignCenter);
    m_time->setStyleSheet(QStringLiteral("color: #00FFFF; font-weight: bold;"));
    auto* row = new QHBoxLayout;
    inside->addWidget(m_progress);
    inside->addWidget(m_time);
    inside->addLayout(row);

    // The three buttons are one group: one of them is down at a time.
    struct ButtonRow {
        CStateBitmapButton** button;
        int id, up, down, disabled;
    };
    // Each row holds the address of a member pointer, so the loop below fills in m_play, m_stop
    // and m_record as it makes the buttons.
    const ButtonRow buttons[] = {
        {&m_play, kIdPlay, kQzBmpPlay, kQzBmpPlayDown, kQzBmpPlayDisabled},
        {&m_stop, kIdStop, kQzBmpStop, kQzBmpStopDown, kQzBmpStopDisabled},
        {&m_record, kIdRecord, kQzBmpRecord, kQzBmpRecordDown, kQzBmpRecordDisabled},
    };
    for (const ButtonRow& b : buttons) {
        auto* button = new CStateBitmapButton(m_group);
        button->setObjectName(QString::number(b.id));
        button->LoadBitmaps(QzMediaBitmap(b.up), QzMediaBitmap(b.down), QPixmap(),
                            QzMediaBitmap(b.disabled));
        button->SizeToContent();
        row->addWidget(button);
        *b.button = button;
    }
    CStateBitmapButton::SetGroupStart(m_play, true);
    connect(m_record, &QAbstractButton::clicked, this, [this] { OnRecord(); });
    connect(m_play, &QAbstractButton::clicked, this, [this] { OnPlay(); });
    connect(m_stop, &QAbstractButton::clicked, this, [this] { OnStop(); });
    outer->addWidget(m_group);

    auto* actions = new QHBoxLayout;
    m_ok = new QPushButton(tr("OK"), this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    actions->addStretch();
    actions->addWidget(m_ok);
    actions->addWidget(m_cancel);
    outer->addLayout(actions);
    connect(m_ok, &QPushButton::clicked, this, &QzRecordDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QzRecordDlg::reject);
}

// Fails with a message when there is no sound input, and silently when the factory is empty or
// returns null. On either failure exec() returns Rejected without showing the dialog.
bool QzRecordDlg::Start() {
    m_started = true;
    if (!QzSoundCapture::HasDevice()) {
        ShowString(kIdsNoWaveInput);
        return false;
    }
    m_recorder = m_factory ? m_factory() : nullptr;
    if (!m_recorder) return false;
    m_play->setToolTip(RecordDlgString(kIdsTipPlay));
    m_stop->setToolTip(RecordDlgString(kIdsTipStop));
    m_record->setToolTip(RecordDlgString(kIdsTipRecord));
    m_play->setEnabled(false);
    m_ok->setDefault(true);
    UpdateControls();
    return true;
}

int QzRecordDlg::exec() {
    if (!m_started && !Start()) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void QzRecordDlg::ShowString(unsigned id) {
    QzMessageBoxRequest request;
    request.owner = this;
    request.text = RecordDlgString(id);
    request.icon = QMessageBox::Warning;
    QzMessageBox(request);
}

// Whole seconds, rounded down: 59999 ms after the start still counts as 59.
int QzRecordDlg::SecondsSinceStart() const { return int((m_clock() - m_startTime) / 1000); }

// Minutes and seconds with two digits each: 75 seconds gives 75 / 60 = 1 and 75 % 60 = 15, shown
// as "01:15".
void QzRecordDlg::SetTimeText(int seconds) {
    m_time->setText(QString::asprintf("%.2d:%.2d", seconds / 60, seconds % 60));
}

// The state changes only after the recorder has both prepared and started, so a failed start
// leaves an earlier take's m_recorded flag as it was.
void QzRecordDlg::OnRecord() {
    if (!m_recorder || m_state == kRecording) return;
    if (m_recorder->PrepareRecording() && m_recorder->StartRecording()) {
        m_recorder->RecordIdle();
        m_progress->setRange(0, kLongestTakeSeconds);
        m_progress->setValue(0);
        m_state = kRecording;
        // Must be set before UpdateControls, which computes the elapsed time from it.
        m_startTime = m_clock();
        SetTimer(kTimerId, kTimerMilliseconds);
        m_recorded = true;
        UpdateControls();
    } else {
        // The click has put Record down; checking Stop brings the button group back in line with
        // the state.
        m_stop->SetCheck(1);
        ShowString(kIdsRecordNotStarted);
    }
}

void QzRecordDlg::OnPlay() {
    if (!m_recorder || m_state == kPlaying) return;
    if (m_recorder->OpenRecordedMovie()) {
        m_progress->setValue(0);
        // The bar counts whole seconds, so a take of 12.7 seconds gets a maximum of 12.
        m_progress->setRange(0, int(m_recorder->GetDurationSeconds()));
        m_record->setEnabled(false);
        m_state = kPlaying;
        m_recorder->SetCurrentSeconds(0);
        m_recorder->Play(0);
        UpdateControls();
    } else {
        m_stop->SetCheck(1);
    }
    SetTimer(kTimerId, kTimerMilliseconds);
}

void QzRecordDlg::StopRecording() {
    // A recorder busy with its last block may refuse once or twice; give it
    // processing time between the tries.
    bool stopped = false;
    // Ends at the first success, and after kStopTries refusals the user is told.
    for (int i = 0; i < kStopTries && !stopped; ++i) {
        stopped = m_recorder->StopRecording() != 0;
        if (!stopped) m_recorder->RecordIdle();
    }
    if (!stopped) ShowString(kIdsRecordNotStopped);
}

void QzRecordDlg::OnStop() {
    if (m_recorder) {
        if (m_state == kRecording)
            StopRecording();
        else if (m_state == kPlaying)
            m_recorder->Stop();
    }
    // Set before UpdateControls, so that its idle branch runs: that one loads the finished take
    // and enables Play and Record again.
    m_state = kIdle;
    KillTimer(kTimerId);
    UpdateControls();
}

void QzRecordDlg::OnTimer(int id) {
    if (id != kTimerId) return;
    if (!m_recorder) {
        KillTimer(kTimerId);
        return;
    }
    if (m_state == kRecording) {
        const bool going = m_recorder->RecordIdle() != 0;
        // The take ends when the recorder reports that it has stopped or when the limit is
        // reached. With a start at 5000, a tick at 64999 goes on and one at 65000 stops.
        if (!going || m_clock() - m_startTime >= int64_t(kLongestTakeSeconds) * 1000) {
            // Written before OnStop because the idle branch of UpdateControls leaves the time
            // alone; the final reading therefore stays visible.
            SetTimeText(SecondsSinceStart());
            OnStop();
        }
        UpdateControls();
    } else if (m_state == kPlaying) {
        m_recorder->Idle();
        if (m_recorder->IsDone()) {
            SetTimeText(int(m_recorder->GetCurrentSeconds()));
            m_state = kIdle;
            // Fills the bar at the end of playback, as the last tick may have left it short of the
            // maximum. The state is already kIdle, so UpdateControls does not overwrite it.
            m_progress->setValue(m_progress->maximum());
            KillTimer(kTimerId);
        }
        UpdateControls();
    } else {
        // A tick with nothing running ends the timer, for example after OnPlay could not open the
        // take but had started the timer.
        m_state = kIdle;
        KillTimer(kTimerId);
    }
}

void QzRecordDlg::UpdateControls() {
    switch (m_state) {
    case kPlaying: {
        m_record->setEnabled(false);
        const int seconds = m_recorder ? int(m_recorder->GetCurrentSeconds()) : 0;
        m_progress->setValue(seconds);
        SetTimeText(seconds);
        break;
    }
    case kRecording: {
        m_play->setEnabled(false);
        const int seconds = SecondsSinceStart();
        m_progress->setValue(seconds);
        SetTimeText(seconds);
        break;
    }
    default:
        // Has a side effect: when no movie is loaded, it tries to open the recorded take, and Play
        // is enabled only if that works.
        m_play->setEnabled(m_recorder &&
                           (m_recorder->HasMovie() || m_recorder->OpenRecordedMovie()));
        m_record->setEnabled(true);
        m_stop->SetCheck(1);
        break;
    }
    // Both buttons wait for kIdle, so a running take or playback has to be stopped before they can
    // be clicked. OK also needs a take to have been started.
    m_ok->setEnabled(m_state == kIdle && m_recorded);
    m_cancel->setEnabled(m_state == kIdle);
}

// "/a.b/pic.jpg" becomes "/a.b/pic.wav". In "/a.b/pic" the last dot lies before the name, and in
// "/p/.jpg" it is the name's first character, so ".wav" is appended to both. Pictures differing
// only in extension, such as pic.jpg and pic.png, share one clip path.
std::string QzRecordDlg::WavePathFor(const std::string& picturePath) {
    const size_t slash = picturePath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = picturePath.rfind('.');
    if (dot != std::string::npos && dot > nameStart) return picturePath.substr(0, dot) + ".wav";
    return picturePath + ".wav";
}

void QzRecordDlg::accept() {
    if (m_state == kRecording) return;
    if (m_state == kPlaying) OnStop();
    if (!m_recorder || !m_recorded) {
        // Nothing was recorded, so nothing is written.
        QDialog::reject();
        return;
    }
    m_wavePath = WavePathFor(m_picturePath);
    // The user is asked here, which is why SaveAsWave below is called with refuseExisting 0.
    // Cancelling the question closes the whole dialog as rejected, not just the question.
    if (QFileInfo::exists(QString::fromStdString(m_wavePath))) {
        QzMessageBoxRequest ask;
        ask.owner = this;
        ask.text = RecordDlgString(kIdsWaveExists);
        ask.icon = QMessageBox::Question;
        ask.buttons = QMessageBox::Ok | QMessageBox::Cancel;
        if (QzMessageBox(ask) == QMessageBox::Cancel) {
            QDialog::reject();
            return;
        }
    }
    // A failed save has shown its own message; the caller hears that no
    // clip was written.
    if (m_recorder->SaveAsWave(m_wavePath.c_str(), 0))
        QDialog::accept();
    else
        QDialog::reject();
}

// Escape and closing the window also arrive here, even while Cancel is disabled. They are ignored
// during a recording, while playback is stopped first.
void QzRecordDlg::reject() {
    if (m_state == kRecording) return;
    if (m_state == kPlaying) OnStop();
    QDialog::reject();
}
