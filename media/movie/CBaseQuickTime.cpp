#include "media/movie/CBaseQuickTime.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cmath>
#include <exception>

#include "media/movie/QzMovieHost.h"

CBaseQuickTime::CBaseQuickTime() = default;

CBaseQuickTime::~CBaseQuickTime() { Close(); }

int CBaseQuickTime::LoadMovieFile(const char* path) {
    if (!path || !*path) return 0;
    Close();
    m_path = path;
    std::unique_ptr<QzMoviePlayer> movie;
    bool loaded = false;
    try {
        movie = std::make_unique<QzMoviePlayer>();
        loaded = movie->Load(path);
    } catch (const std::exception&) {
        // Out of memory inside the decoder's tables: not a movie we can show.
        loaded = false;
    }
    if (!loaded) {
        UpdateTitle();
        return 0;
    }
    m_movie = std::move(movie);
    m_open = 1;
    UpdateTitle();
    return 1;
}

int CBaseQuickTime::OpenMovie(const char* path, int controllerVisible) {
    const int loaded = LoadMovieFile(path);
    if (!loaded) return 0;
    m_controller = true;
    if (m_window) {
        m_window->SizeToMovie(m_movie->GetWidth(), m_movie->GetHeight());
        m_window->ShowController(controllerVisible != 0);
    }
    ShowCurrentPicture();
    return loaded;
}

int CBaseQuickTime::Play(int looping) {
    if (!m_movie) return 0;
    return m_movie->Start(looping != 0) ? 1 : 0;
}

void CBaseQuickTime::Stop() {
    if (m_movie) m_movie->Stop();
}

int CBaseQuickTime::IsDone() { return !m_movie || m_movie->IsDone() ? 1 : 0; }

void CBaseQuickTime::Preroll() {
    if (m_movie && !m_movie->IsPlaying()) m_movie->SetTime(0);
}

void CBaseQuickTime::StepForward() {
    if (m_movie && m_controller && m_movie->Step(1)) ShowCurrentPicture();
}

void CBaseQuickTime::StepBackward() {
    if (m_movie && m_controller && m_movie->Step(-1)) ShowCurrentPicture();
}

double CBaseQuickTime::GetCurrentSeconds() {
    if (!m_movie || m_movie->GetTimeScale() == 0) return 0;
    return double(m_movie->GetTime()) / m_movie->GetTimeScale();
}

double CBaseQuickTime::GetDurationSeconds() {
    if (!m_movie || m_movie->GetTimeScale() == 0) return 0;
    return double(m_movie->GetDuration()) / m_movie->GetTimeScale();
}

void CBaseQuickTime::SetCurrentSeconds(float seconds) {
    if (!m_movie || !m_controller) return;
    // The time scale times the seconds, truncated, in the movie's scale.
    const double units = double(m_movie->GetTimeScale()) * double(seconds);
    if (!std::isfinite(units)) return;
    if (m_movie->SetTime(int64_t(units))) ShowCurrentPicture();
}

void CBaseQuickTime::GetMovieSize(int16_t* width, int16_t* height) {
    const int w = m_movie ? m_movie->GetWidth() : 0, h = m_movie ? m_movie->GetHeight() : 0;
    if (width) *width = int16_t(w);
    if (height) *height = int16_t(h);
}

bool CBaseQuickTime::GetCurrentPicture(QzMovieFrame* out) {
    return m_movie && out && m_movie->GetPicture(out) == QzMovieFile::kOk;
}

QzMoviePlayer* CBaseQuickTime::GetMovie() { return m_movie.get(); }

void CBaseQuickTime::Close() {
    SetEndCallback(nullptr, nullptr);
    if (m_open) {
        Stop();
        m_open = 0;
        m_controller = false;
        m_movie.reset();
        m_shownPicture = -1;
    }
    m_path.clear();
    UpdateTitle();
}

int CBaseQuickTime::HandleWindowMessage(void*, unsigned, uintptr_t, intptr_t) {
    if (m_controller) return 0;
    // A movie that is loaded and not at its end keeps the answer "handled";
    // the player thread gives it its time.
    return m_movie && m_movie->GetTime() < m_movie->GetDuration() ? 1 : 0;
}

void CBaseQuickTime::AttachWindow(QzMovieHost* window) {
    if (!window) return;
    m_window = window;
    UpdateTitle();
}

void CBaseQuickTime::DetachWindow() {
    Close();
    m_window = nullptr;
}

void CBaseQuickTime::SetEndCallback(EndCallback procedure, void* reference) {
    // The old receiver goes first: a report already queued for it is
    // dropped with it.
    if (m_movie) m_movie->SetEndHandler({});
    m_endReceiver.reset();
    m_endProc = nullptr;
    m_endReference = nullptr;
    if (!m_movie || !procedure) return;
    m_endProc = procedure;
    m_endReference = reference;
    m_endReceiver = std::make_unique<QObject>();
    // The player never runs a handler while SetEndHandler replaces it, so
    // the receiver outlives every call below; a call still queued when the
    // receiver goes is dropped with it.
    QObject* receiver = m_endReceiver.get();
    m_movie->SetEndHandler([receiver, procedure, reference] {
        // On the player thread: only a queued call crosses to ours.
        QMetaObject::invokeMethod(
            receiver, [procedure, reference] { procedure(reference); }, Qt::QueuedConnection);
    });
}

int CBaseQuickTime::IsVRAvailable() { return 1; }

QString CBaseQuickTime::TitleOf() const {
    if (!m_movie) return QString();
    const size_t slash = m_path.find_last_of("/\\");
    return QString::fromStdString(slash == std::string::npos ? m_path : m_path.substr(slash + 1));
}

void CBaseQuickTime::UpdateTitle() {
    if (m_window) m_window->SetMovieTitle(TitleOf());
}

void CBaseQuickTime::ShowCurrentPicture() {
    if (!m_window || !m_movie || !m_movie->HasPictures()) return;
    QzMovieFrame frame;
    if (m_movie->GetPicture(&frame) != QzMovieFile::kOk) return;
    m_shownPicture = m_movie->GetPictureIndex();
    m_window->ShowPicture(frame);
}

void CBaseQuickTime::ShowPlayingPicture() {
    if (m_movie && m_movie->GetPictureIndex() != m_shownPicture) ShowCurrentPicture();
}
