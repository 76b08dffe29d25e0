/*
 * Connects a movie object to a widget: playback calls are passed to the movie, and pictures come
 * back through ShowPicture, which stores them for paintEvent. Create must come first, as it makes
 * and attaches the movie; before it, calls do nothing or answer with zeros or a null image. Play
 * starts a timer whose ticks ask the movie to show its picture of the moment, and the timer ends
 * with Stop, Pause or the movie's end.
 */
#include "media/windows/QzMovieWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstring>

#include "media/movie/CQuickTime.h"
#include "platform/movies/QzMovieFile.h"

namespace {

// Copies the frame into an image that owns its pixels, or gives a null image when the sizes are
// not positive or the data is too short. Rows are copied singly because QImage pads each to a
// multiple of 4 bytes: a width of 5 takes 15 bytes in the frame but 16 in the image.
QImage MovieFrameImage(const QzMovieFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgb.size() < size_t(frame.width) * 3 * size_t(frame.height))
        return QImage();
    QImage image(frame.width, frame.height, QImage::Format_RGB888);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(image.scanLine(y), frame.rgb.data() + size_t(y) * 3 * size_t(frame.width),
                    size_t(frame.width) * 3);
    return image;
}

// How often a playing movie's time is looked at: well under a frame of the
// fastest movies the program makes (15 a second).
constexpr int kPlayingTickMs = 10;

}  // namespace

QzMovieWindow::QzMovieWindow(QWidget* parent) : QWidget(parent) {
    m_playing.setInterval(kPlayingTickMs);
    connect(&m_playing, &QTimer::timeout, this, [this] { OnPlayingTick(); });
}

QzMovieWindow::~QzMovieWindow() {
    m_playing.stop();
    // Members are destroyed after this body, m_picture before m_movie, so a picture handed over
    // that late would be written to a dead image.
    if (m_movie) m_movie->DetachWindow();
}

bool QzMovieWindow::Create(const QRect& rect, QWidget* parent, int id) {
    if (parent) setParent(parent);
    setGeometry(rect);
    if (id != -1) setObjectName(QString::number(id));
    m_movie = std::make_unique<CQuickTime>();
    m_movie->AttachWindow(this);
    return true;
}

int QzMovieWindow::Open(const char* path) {
    if (!m_movie) return 0;
    const int opened = m_movie->OpenMovie(path, 0);
    m_movie->Preroll();
    // Fetched only on success; after a failed open the earlier picture stays in place.
    if (opened) m_picture = GetCurrentPicture();
    update();
    return opened;
}

int QzMovieWindow::Play(int looping) {
    update();
    const int playing = m_movie ? m_movie->Play(looping) : 0;
    // The timer runs only if the movie reports that it plays, so a refused Play leaves no new
    // ticking behind.
    if (playing) m_playing.start();
    return playing;
}

void QzMovieWindow::Stop() {
    m_playing.stop();
    if (!m_movie) return;
    m_movie->Stop();
    m_movie->SetCurrentSeconds(0);
}

void QzMovieWindow::Pause() {
    m_playing.stop();
    if (!m_movie) return;
    m_movie->Stop();
    // With the timer stopped no tick will bring the picture up to date, so it is asked for once
    // here.
    m_movie->ShowPlayingPicture();
}

void QzMovieWindow::OnPlayingTick() {
    if (!m_movie) {
        m_playing.stop();
        return;
    }
    // Done is read first: the picture shown after it is then the last one.
    const bool done = m_movie->IsDone();
    m_movie->ShowPlayingPicture();
    // A movie that ends just after done was read is caught by the next tick.
    if (done) m_playing.stop();
}

void QzMovieWindow::StepForward() {
    if (m_movie) m_movie->StepForward();
}

void QzMovieWindow::StepBackward() {
    if (m_movie) m_movie->StepBackward();
}

double QzMovieWindow::GetCurrentSeconds() { return m_movie ? m_movie->GetCurrentSeconds() : 0.0; }

double QzMovieWindow::GetDurationSeconds() { return m_movie ? m_movie->GetDurationSeconds() : 0.0; }

void QzMovieWindow::SetCurrentSeconds(float seconds) {
    if (m_movie) m_movie->SetCurrentSeconds(seconds);
}

void QzMovieWindow::GetMovieSize(int16_t* width, int16_t* height) {
    if (m_movie) {
        m_movie->GetMovieSize(width, height);
        return;
    }
    if (width) *width = 0;
    if (height) *height = 0;
}

// Without a movie object the answer is 0, the same as for a movie not yet done.
int QzMovieWindow::IsDone() { return m_movie ? m_movie->IsDone() : 0; }

QImage QzMovieWindow::GetCurrentPicture() {
    QzMovieFrame frame;
    if (!m_movie || !m_movie->GetCurrentPicture(&frame)) return QImage();
    return MovieFrameImage(frame);
}

void QzMovieWindow::SetMovieTitle(const QString& title) {
    setWindowTitle(title);
    // The window sits inside a dialog: the title the user sees is the
    // dialog's, and it names the movie shown.
    if (QWidget* top = window(); top != this && !title.isEmpty()) top->setWindowTitle(title);
}

void QzMovieWindow::SizeToMovie(int, int) {
    // The dialog that holds the window places and sizes it.
}

// A frame that cannot be converted leaves a null picture, which paintEvent shows as black.
void QzMovieWindow::ShowPicture(const QzMovieFrame& frame) {
    m_picture = MovieFrameImage(frame);
    update();
}

void QzMovieWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_picture.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(rect(), m_picture);
}

// QWidget's own mouse handlers ignore the event, and Qt would then pass it to the parent.
void QzMovieWindow::mousePressEvent(QMouseEvent* event) { event->accept(); }
void QzMovieWindow::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void QzMovieWindow::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
