/*
 * Adds OK and Cancel under the panorama view of its base dialog and reports the choice as accepted
 * or rejected. Start replaces the base version: it opens the movie in a provisional rectangle,
 * sizes the window from the movie, then places the view and buttons in the resulting client area.
 */
#include "media/dialogs/QzSaveVRMovieDlg.h"

#include <QFrame>
#include <QPushButton>

#include "media/dialogs/QzMovieDialogGeometry.h"
#include "media/vr/QzVRPanoramaView.h"

QzSaveVRMovieDlg::QzSaveVRMovieDlg(const std::string& path, QWidget* parent)
    : QzPlayVRMovieDlg(path, kTemplate, parent) {
    setWindowTitle(tr("Save VR Movie"));
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName("1");
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName("2");
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool QzSaveVRMovieDlg::Start() {
    m_started = true;
    if (m_path.empty()) return false;
    QSize movie;
    OpenMovie(QRect(0, 0, 320, 240), &movie);
    // The sizes are the window's, its frame included; the buttons sit in
    // the client area that is left.
    const QSize extra = Decorations();
    const QzMovieDialogGeometry::SaveVRLayout first =
        QzMovieDialogGeometry::SaveVRLayoutFor(movie.width(), movie.height(), width(), height());
    // Read before the resize and restored after it, so the window keeps its top-left corner.
    const QPoint corner = frameGeometry().topLeft();
    resize(first.windowWidth - extra.width(), first.windowHeight - extra.height());
    move(corner);
    // Computed again because width() and height() now give the resized client area. The first
    // result supplies just the window size.
    const QzMovieDialogGeometry::SaveVRLayout l =
        QzMovieDialogGeometry::SaveVRLayoutFor(movie.width(), movie.height(), width(), height());
    SetMovieRect(l.movie);
    m_ok->setGeometry(l.ok);
    m_cancel->setGeometry(l.cancel);
    return true;
}
