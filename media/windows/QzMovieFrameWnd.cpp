/*
 * Keeps a movie window inset by one pixel in a slightly larger widget and draws the frame in the
 * border left free.
 */
#include "media/windows/QzMovieFrameWnd.h"

#include <QPainter>

QzMovieFrameWnd::QzMovieFrameWnd(QWidget* parent)
    : QWidget(parent), m_movie(new QzMovieWindow(this)) {}

bool QzMovieFrameWnd::Create(const QRect& rect, QWidget* parent, int id) {
    if (parent) setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect.adjusted(-1, -1, 1, 1));
    // Child coordinates start at the frame's corner, hence 1, 1; the id -1 leaves the movie window
    // unnamed.
    return m_movie->Create(QRect(1, 1, rect.width(), rect.height()), this, -1);
}

void QzMovieFrameWnd::SetMovieRect(const QRect& rect) {
    setGeometry(rect.adjusted(-1, -1, 1, 1));
    m_movie->setGeometry(1, 1, rect.width(), rect.height());
}

QRect QzMovieFrameWnd::MovieRect() const { return geometry().adjusted(1, 1, -1, -1); }

void QzMovieFrameWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
