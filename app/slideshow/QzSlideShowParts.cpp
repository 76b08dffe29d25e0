/*
 * Supplies the program's own sound player and clock, which the slide show's constructor takes as
 * defaults; the player passes each call straight to a movie object it owns.
 */
#include "app/slideshow/QzSlideShowParts.h"

#include <chrono>

#include "media/movie/CBaseQuickTime.h"

QzSlideDisplay::~QzSlideDisplay() = default;
QzSlideSoundPlayer::~QzSlideSoundPlayer() = default;

namespace {

class MovieSlideSoundPlayer final : public QzSlideSoundPlayer
{
public:
    int Open(const char* path) override { return m_movie.OpenMovie(path, 0); }
    int Play(int looping) override { return m_movie.Play(looping); }
    void Stop() override { m_movie.Stop(); }
    int IsDone() override { return m_movie.IsDone(); }
    void Close() override { m_movie.Close(); }

private:
    CBaseQuickTime m_movie;
};

}  // namespace

std::unique_ptr<QzSlideSoundPlayer> MakeMovieSoundPlayer() {
    return std::make_unique<MovieSlideSoundPlayer>();
}

int64_t QzSlideSteadyTicks() {
    using namespace std::chrono;
    // Steady time is not moved by changes to the system clock; only differences between readings
    // mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
