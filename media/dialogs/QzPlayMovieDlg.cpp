/*
 * Plays one movie in a dialog with a player bar and can turn the current frame into a new picture
 * document. Start builds the bar and the movie window, fits the dialog to the movie and begins
 * playing. Bar commands, slider moves, keys and a timer then act on the movie window, and
 * UpdateControls copies its position back to the bar. UpdateControls enables the parts by
 * m_playing, so that flag has to change before it is called.
 */
#include "media/dialogs/QzPlayMovieDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSlider>

#include "core/base/QzRect.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/app/QzXApplication.h"
#include "framework/documents/QzXImageDocument.h"
#include "media/windows/QzMovieFrameWnd.h"

QzPlayMovieDlg::QzPlayMovieDlg(const std::string& path, QWidget* parent)
    : QDialog(parent),
      QzWnd(this),
      m_path(path),
      m_export([](const QImage& frame) { OpenAsNewPicture(frame); }) {}

// The caller owns the result. Sides above 32767 are refused because the row rectangles below hold
// int16_t coordinates.
QzXImage* QzPlayMovieDlg::PictureFromFrame(const QImage& frame) {
    if (frame.isNull() || frame.width() > 32767 || frame.height() > 32767) return nullptr;
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    auto* picture = new QzXTmmImage;
    if (picture->Create(kQzPixRGB, rgb.width(), rgb.height(), nullptr) != kQzOk) {
        delete picture;
        return nullptr;
    }
    // Goes row by row because QImage pads each row to a multiple of 4 bytes: 101 pixels are 303
    // bytes of colour in a 304 byte row, and only the 303 are passed on.
    for (int y = 0; y < rgb.height(); ++y)
        picture->PutPixels(rgb.constScanLine(y), size_t(rgb.width()) * 3,
                           QzRect(0, int16_t(y), int16_t(rgb.width()), int16_t(y + 1)),
                           kQzChanThree, 1, 0);
    return picture;
}

bool QzPlayMovieDlg::OpenAsNewPicture(const QImage& frame) {
    QzXImage* picture = PictureFromFrame(frame);
    QzXApplication* app = QzXApplication::Get();
    if (!picture) return false;
    // Ownership passes through the pending slot. If the slot still holds the picture afterwards,
    // also when there is no application, it is still ours: the slot is cleared first, so that it
    // keeps no dangling pointer, and the picture is deleted.
    QzXImageDocument::SetPendingImage(picture);
    const bool opened = app && app->NewDocument(kQzKindPictures) != nullptr;
    if (QzXImageDocument::GetPendingImage() == picture) {
        // No document took it.
        QzXImageDocument::SetPendingImage(nullptr);
        delete picture;
        return false;
    }
    return opened;
}

// A movie narrower than the bar gets the bar's width; Start then centres both.
QSize QzPlayMovieDlg::ClientSizeFor(int movieWidth, int movieHeight) {
    const int width = std::max(movieWidth + 2 * kMargin, kBarWidth + 2 * kMargin);
    return QSize(width, movieHeight + QzPlayerControl::kHeight + 2 * 10);
}

// Corrects the left and top edges only: a frame at (-20, 50) on a screen starting at (0, 0) goes
// to (0, 50), while one past the right or bottom edge stays put.
QPoint QzPlayMovieDlg::KeptOnScreen(const QRect& frame, const QRect& screen) {
    return QPoint(std::max(frame.left(), screen.left()), std::max(frame.top(), screen.top()));
}

// An empty path fails before any child is made, and exec then returns Rejected without showing the
// dialog.
bool QzPlayMovieDlg::Start() {
    m_started = true;
    if (m_path.empty()) return false;
    m_bar = new QzPlayerControl;
    m_bar->Create(QRect(0, 0, kBarWidth, QzPlayerControl::kHeight), this, this, kIdPlayerBar);
    m_frame = new QzMovieFrameWnd;
    m_frame->Create(QRect(kMargin, kMargin, 320, 240), this, kIdMovieFrame);
    m_frame->Open(m_path.c_str());
    m_frame->setFocusPolicy(Qt::StrongFocus);
    // The size is asked for after Open, so the 320 x 240 given to Create only serves until
    // SetMovieRect.
    int16_t w = 0, h = 0;
    m_frame->GetMovieSize(&w, &h);

    const QSize client = ClientSizeFor(w, h);
    resize(client);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry();
        if (frame.left() < area.left() || frame.top() < area.top()) move(KeptOnScreen(frame, area));
    }
    m_frame->SetMovieRect(QRect((client.width() - w) / 2, kMargin, w, h));
    m_bar->move((client.width() - kBarWidth) / 2, h + 2 * kMargin);

    // Keys reach the dialog before the control with the focus.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    m_bar->ShowParts(QzPlayerControl::kAllParts);
    // UpdateControls reads the duration and the total text, so both are set before its first call.
    m_duration = m_frame->GetDurationSeconds();
    m_total = TimeText(m_duration);
    m_bar->SetTimeText(TimeText(0) + " / " + m_total);
    // The slider counts tenths of a second: 12.5 seconds give a range of 0 to 125.
    m_bar->SetRange(0, int(m_duration * 10));
    UpdateControls();
    m_bar->SetState(QzPlayerControl::kStatePlay);
    Play();
    return true;
}

int QzPlayMovieDlg::exec() {
    if (!m_started && !Start()) return QDialog::Rejected;
    return QDialog::exec();
}

// Fractions are dropped: 3725.9 seconds show as 01:02:05.
QString QzPlayMovieDlg::TimeText(double seconds) const {
    const int s = int(seconds);
    return QString::asprintf("%.2d:%.2d:%.2d", s / 3600, s / 60 % 60, s % 60);
}

void QzPlayMovieDlg::Play() {
    m_frame->Play(0);
    m_playing = true;
    UpdateControls();
    // While the movie runs, the timer moves the slider and notices the end; Pause and Stop kill
    // it.
    SetTimer(kTimerId, kTimerMilliseconds);
}

void QzPlayMovieDlg::Pause() {
    m_frame->Pause();
    m_playing = false;
    KillTimer(kTimerId);
    UpdateControls();
}

void QzPlayMovieDlg::Stop() {
    m_frame->Stop();
    m_playing = false;
    KillTimer(kTimerId);
    UpdateControls();
}

// Does not set the bar's state, so code that starts or pauses without a bar button, such as Start
// and eventFilter, calls SetState itself. False means the id is not handled here.
bool QzPlayMovieDlg::OnPlayerCommand(int id) {
    switch (id) {
    case QzPlayerControl::kIdPlay:
        Play();
        break;
    case QzPlayerControl::kIdPause:
        Pause();
        break;
    case QzPlayerControl::kIdStop:
        Stop();
        break;
    case QzPlayerControl::kIdStepForward:
        m_frame->StepForward();
        UpdateControls();
        break;
    case QzPlayerControl::kIdStepBack:
        m_frame->StepBackward();
        UpdateControls();
        break;
    case QzPlayerControl::kIdExport:
        Export();
        break;
    default:
        return false;
    }
    return true;
}

void QzPlayMovieDlg::OnPlayerSlider(int position) {
    m_frame->SetCurrentSeconds(float(position * 0.1));
    UpdateControls();
}

void QzPlayMovieDlg::OnTimer(int id) {
    if (id != kTimerId) return;
    // No button is pressed when the movie runs out, so the bar is told here, and clearing the flag
    // lets UpdateControls enable the slider and export again.
    if (m_frame->IsDone()) {
        m_bar->SetState(QzPlayerControl::kStateStop);
        KillTimer(kTimerId);
        m_playing = false;
    }
    UpdateControls();
}

void QzPlayMovieDlg::UpdateControls() {
    if (!m_bar) return;
    const double current = m_frame->GetCurrentSeconds();
    // The 0.05 makes up for rounding in the time: 2.29999 seconds would truncate to 22, but with
    // it gives 23.
    const int position = int(current * 10 + 0.05);
    m_bar->SetPosition(position);
    m_bar->EnablePart(QzPlayerControl::kPartExport, !m_playing);
    m_bar->EnablePart(QzPlayerControl::kPartSlider, !m_playing);
    if (m_playing) {
        m_bar->EnablePart(QzPlayerControl::kPartStepBack, false);
        m_bar->EnablePart(QzPlayerControl::kPartStepForward, false);
    } else {
        // Stepping is offered only while not playing, and not past either end, compared in the
        // slider's tenths.
        m_bar->EnablePart(QzPlayerControl::kPartStepBack, position != 0);
        m_bar->EnablePart(QzPlayerControl::kPartStepForward, position != int(m_duration * 10));
    }
    m_bar->SetTimeText(TimeText(current) + " / " + m_total);
}

void QzPlayMovieDlg::Export() {
    const QImage picture = m_frame->GetCurrentPicture();
    if (picture.isNull()) return;
    if (m_export) m_export(picture);
}

// Left and Right step the movie whichever child has the focus, except the slider, which keeps its
// own arrow keys. A playing movie is paused first, with the bar's state set to match.
bool QzPlayMovieDlg::eventFilter(QObject* watched, QEvent* event) {
    if (!m_bar || !m_frame) return QDialog::eventFilter(watched, event);
    const bool onSlider = watched == m_bar->Slider();
    if (event->type() == QEvent::KeyPress && !onSlider) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            if (m_playing) {
                m_bar->SetState(QzPlayerControl::kStatePause);
                Pause();
            }
            OnPlayerCommand(key == Qt::Key_Left ? QzPlayerControl::kIdStepBack
                                                : QzPlayerControl::kIdStepForward);
            return true;
        }
    }
    // Space counts only on the movie itself, so a focused button still gets it. It starts playing
    // and does not toggle.
    if (event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        (watched == m_frame || watched == m_frame->MovieWindow())) {
        m_bar->SetState(QzPlayerControl::kStatePlay);
        Play();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void QzPlayMovieDlg::moveEvent(QMoveEvent* event) {
    // A move can arrive before Start has made the movie window, hence the test.
    if (m_frame) m_frame->MovieWindow()->update();
    QDialog::moveEvent(event);
}

// QDialog's accept and reject both come through here, so the timer and the movie halt however the
// dialog is ended.
void QzPlayMovieDlg::done(int result) {
    KillTimer(kTimerId);
    if (m_frame) m_frame->Pause();
    QDialog::done(result);
}
