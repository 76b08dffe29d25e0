#include "media/movie/QzMovieSoundPlayer.h"

void QzMovieSoundPlayer::Install() {
    QzXSoundPlayer::SetFactory([]() -> QzXSoundPlayer* { return new QzMovieSoundPlayer; });
}

int QzMovieSoundPlayer::OpenMovie(const QString& path, int /*visible*/) {
    // A sound has nothing to show: no host window, so no controller.
    return m_movie.LoadMovieFile(path.toUtf8().constData());
}

int QzMovieSoundPlayer::Play(int loop) {
    m_movie.Preroll();
    return m_movie.Play(loop);
}

int QzMovieSoundPlayer::IsDone() { return m_movie.IsDone(); }

void QzMovieSoundPlayer::Stop() { m_movie.Stop(); }

void QzMovieSoundPlayer::Close() { m_movie.Close(); }
