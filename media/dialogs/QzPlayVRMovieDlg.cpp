/*
 * Shows a panorama movie in a framed view and fits the window around it. Start opens the movie in
 * a provisional 320 x 240 rectangle, since the real view size is known only after OpenMovie has
 * read it, then resizes, pulls the window back on the screen and centres the view. An unreadable
 * movie gives 0 x 0, which shrinks the dialog to its margins and hides the view. The frame and
 * view stay null until OpenMovie runs.
 */
#include "media/dialogs/QzPlayVRMovieDlg.h"

#include <QFileInfo>
#include <QFrame>
#include <QScreen>
#include <algorithm>

#include "media/vr/QzVRPanoramaView.h"

namespace {

// The VR dialog's own size before it fits itself to the movie.
constexpr int kVRTemplateWidth = 334;
constexpr int kVRTemplateHeight = 274;

}  // namespace

QzPlayVRMovieDlg::QzPlayVRMovieDlg(const std::string& path, int templateId, QWidget* parent)
    : QDialog(parent), m_path(path), m_templateId(templateId ? templateId : kTemplate) {
    resize(kVRTemplateWidth, kVRTemplateHeight);
    // Named after the movie it shows, as the movie dialog is.
    setWindowTitle(QFileInfo(QString::fromStdString(path)).fileName());
}

// Corrects the left and top edges alone, so a large window may still hang over on the right or
// below. With a screen area starting at (0, 25), a frame at (-10, 5) goes to (0, 25).
QPoint QzPlayVRMovieDlg::KeptOnScreen(const QRect& frame, const QRect& screen) {
    return QPoint(std::max(frame.left(), screen.left()), std::max(frame.top(), screen.top()));
}

QSize QzPlayVRMovieDlg::Decorations() const {
    const QSize extra = frameGeometry().size() - size();
    return QSize(std::max(extra.width(), 0), std::max(extra.height(), 0));
}

void QzPlayVRMovieDlg::KeepOnScreen() {
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry();
        if (frame.left() < area.left() || frame.top() < area.top()) move(KeptOnScreen(frame, area));
    }
}

void QzPlayVRMovieDlg::OpenMovie(const QRect& rect, QSize* size) {
    m_frame = new QFrame(this);
    m_frame->setObjectName(QString::number(kIdMovieFrame));
    // A one-pixel frame in the shadow colour around the movie.
    m_frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_frame->setLineWidth(1);
    m_frame->setForegroundRole(QPalette::Dark);
    m_view = new QzVRPanoramaView(m_frame);
    SetMovieRect(rect);
    const bool read = m_view->Open(m_path) == QzVRPanorama::kOk;
    *size =
        read ? QSize(m_view->Panorama().ViewWidth(), m_view->Panorama().ViewHeight()) : QSize(0, 0);
    m_frame->show();
    m_view->setFocus();
}

// The rectangle is in the dialog's client coordinates. The frame is one pixel larger on each side
// to hold its line: (7, 7, 320, 240) gives a frame at (6, 6) of 322 x 242, with the view at (1, 1)
// inside it.
void QzPlayVRMovieDlg::SetMovieRect(const QRect& rect) {
    m_frame->setGeometry(rect.adjusted(-1, -1, 1, 1));
    m_view->setGeometry(1, 1, rect.width(), rect.height());
    m_view->setVisible(!rect.isEmpty());
}

QRect QzPlayVRMovieDlg::MovieRect() const {
    return m_view ? QRect(m_frame->pos() + m_view->pos(), m_view->size()) : QRect();
}

bool QzPlayVRMovieDlg::Start() {
    m_started = true;
    if (m_path.empty()) return false;
    // At the constructor's width of 334 this gives a border of 7.
    const int b = (width() - 320) / 2;
    QSize movie;
    OpenMovie(QRect(b, b, 320, 240), &movie);
    resize(movie.width() + 2 * kMarginX, movie.height() + 2 * kMarginY);
    KeepOnScreen();
    SetMovieRect(QRect((width() - movie.width()) / 2, (height() - movie.height()) / 2,
                       movie.width(), movie.height()));
    return true;
}

int QzPlayVRMovieDlg::exec() {
    if (!m_started && !Start()) return QDialog::Rejected;
    return QDialog::exec();
}

void QzPlayVRMovieDlg::moveEvent(QMoveEvent* event) {
    if (m_view) m_view->update();
    QDialog::moveEvent(event);
}
