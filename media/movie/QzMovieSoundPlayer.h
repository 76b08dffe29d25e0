// The sound player the views, the slide show and the picture windows get
// from QzXSoundPlayer::Create: the movie wrapper without a controller.
// Install makes it the factory's answer; the application calls it once at
// start-up.
#pragma once

#include "framework/services/QzXSoundPlayer.h"
#include "media/movie/CBaseQuickTime.h"

class QzMovieSoundPlayer : public QzXSoundPlayer
{
public:
    static void Install();

    int OpenMovie(const QString& path, int visible) override;
    int Play(int loop) override;
    int IsDone() override;
    void Stop() override;
    void Close() override;

private:
    CBaseQuickTime m_movie;
};
